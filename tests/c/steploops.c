/* Loops whose element addresses step with their counter: a[i], a[i + 1],
   o[i].x, m[r][c], a[j - 1] going down, by bytes and words and structures,
   0, 1, 255, 256 and 300 times, across 256-byte pages and past the access
   bank, with calls inside that use pointers of their own, break, continue
   and a goto into the loop, counters stepped by 2 and 3, signed counters,
   and index arithmetic that wraps on purpose, pointers to const in RAM.
   A count up to a bound the loop does not change is counted down, down
   to a bound of 0. */
typedef unsigned char u8;
typedef signed char s8;
typedef unsigned int u16;

volatile u8 rb[24];
volatile u16 rw[16];

u8 big[300];    /* past the access bank, across pages */
u8 small[40];
u16 words[48];
u8 grid[6][7];

struct cell {
	int x, y;
	s8 dx, dy;
	u8 hits;
	u16 n;
} cells[10];

u8 sum_bytes(const u8 *p, u8 n)
{
	u8 s = 0;
	while (n--)
		s += *p++;
	return s;
}

/* Byte counter, bound a parameter: 0, 1 and 255 passes. */
u8 fill(u8 *a, u8 n, u8 v)
{
	u8 i;
	for (i = 0; i < n; i++)
		a[i] = (u8)(v + i * 3);
	return i;
}

/* Word counter: 256 and 300 passes, reading beside the element. */
u16 neighbours(u16 n)
{
	u16 i, t = 0;
	for (i = 1; i < n - 1; i++)
		t += (u16)(big[i - 1] ^ big[i + 1]) + big[i];
	return t;
}

/* Bubble sort: a[j] against a[j + 1], the bound shrinking, 0 included. */
u16 bubble(u8 *a, u8 n)
{
	u8 i, j, t;
	u16 swaps = 0;
	for (i = 0; i < n; i++)
		for (j = 0; j < n - 1 - i; j++)
			if (a[j] > a[j + 1]) {
				t = a[j];
				a[j] = a[j + 1];
				a[j + 1] = t;
				swaps++;
			}
	return swaps;
}

/* Insertion sort: a[j - 1] down to j = 1, a byte index and a word one. */
void insertion(u8 *a, u8 n)
{
	u8 i, j, v;
	for (i = 1; i < n; i++) {
		v = a[i];
		j = i;
		while (j != 0 && a[j - 1] > v) {
			a[j] = a[j - 1];
			j--;
		}
		a[j] = v;
	}
}

void insertion_wide(u8 *a, u16 n)
{
	u16 i, j;
	u8 v;
	for (i = 1; i < n; i++) {
		v = a[i];
		j = i;
		while (j != 0 && a[j - 1] > v) {
			a[j] = a[j - 1];
			j--;
		}
		a[j] = v;
	}
}

/* Members of structures, a call inside the loop. */
u16 move_cells(u8 rounds)
{
	u8 r, i;
	u16 turns = 0;
	for (r = 0; r < rounds; r++)
		for (i = 0; i < 10; i++) {
			cells[i].x += cells[i].dx;
			if (cells[i].x < 0 || cells[i].x > 90) {
				cells[i].dx = (s8)-cells[i].dx;
				cells[i].hits++;
				turns++;
			}
			cells[i].y += cells[i].dy;
			cells[i].n += sum_bytes(small + i, 3);
		}
	return turns;
}

/* Rows and columns: the inner counter steps by one element, the outer by a row. */
u16 grid_sums(void)
{
	u8 r, c;
	u16 t = 0;
	for (r = 0; r < 6; r++)
		for (c = 0; c < 7; c++)
			grid[r][c] = (u8)(r * 10 + c);
	for (c = 0; c < 7; c++)
		for (r = 0; r < 6; r++)
			t = (u16)(t * 3 + grid[r][c]);
	return t;
}

/* Steps of 2 and 3, and a signed counter. */
u16 strides(void)
{
	u8 i;
	s8 k;
	u16 t = 0;
	for (i = 0; i < 40; i += 2)
		t += small[i] * 3u + words[i];
	for (i = 2; i < 250; i += 3)
		t ^= big[i] + (u16)i;
	for (k = -5; k <= 5; k++)
		t += small[k + 10] * (u16)(k + 6);
	return t;
}

/* break, continue and a goto into the loop. */
u8 jumps(u8 from, u8 start)
{
	u8 i = start, t = 0;
	if (from & 1)
		goto inside;
	for (i = 0; i < 40; i++) {
		if (small[i] == 0x55)
			break;
		if (small[i] & 1)
			continue;
	inside:
		t += small[i] ^ i;
	}
	return t;
}

/* Read through pointers to const that reach RAM alone: counted up to a
   bound, and counted down from a constant set above a do ... while. */
signed char mem_cmp(const u8 *p, const u8 *q, u8 n)
{
	u8 i;
	for (i = 0; i < n; i++)
		if (p[i] != q[i])
			return p[i] < q[i] ? -1 : 1;
	return 0;
}

u8 top_ge(const u8 *a, const u8 *b)
{
	u8 i = 20;
	do {
		i--;
		if (a[i] != b[i])
			return a[i] > b[i];
	} while (i != 0);
	return 1;
}

/* A counter whose index arithmetic wraps in its byte on purpose. */
u16 wraps(void)
{
	u8 i;
	u16 t = 0;
	for (i = 250; i != 4; i++)
		t += big[(u8)(i + 10)] + small[(u8)(i + 10) & 31];
	return t;
}

void main(void)
{
	u8 k;

	rb[0] = fill(big, 0, 9);
	rb[1] = fill(big, 1, 9);
	rb[2] = fill(big, 255, 7);
	rb[3] = fill(big + 255, 45, 1);
	rb[4] = fill(small, 40, 11);
	rw[0] = neighbours(256);
	rw[1] = neighbours(300);
	rw[2] = bubble(small, 40);
	rw[3] = bubble(small, 0);
	rw[4] = bubble(small, 1);
	for (k = 0; k < 40; k++)
		small[k] = (u8)(k * 37 + 5);
	insertion(small, 40);
	rb[5] = small[0];
	rb[6] = small[39];
	rb[7] = small[17];
	insertion_wide(big + 20, 200);
	rb[8] = big[20];
	rb[9] = big[219];
	rb[10] = big[120];
	for (k = 0; k < 10; k++) {
		cells[k].x = k * 9;
		cells[k].y = 50 - k;
		cells[k].dx = (s8)(k * 3 - 13);
		cells[k].dy = (s8)(k - 4);
	}
	rw[5] = move_cells(30);
	rw[6] = (u16)cells[3].x + (u16)cells[7].y + cells[9].n + cells[0].hits;
	rw[7] = grid_sums();
	for (k = 0; k < 48; k++)
		words[k] = (u16)k * 301u;
	rw[8] = strides();
	rb[11] = jumps(0, 0);
	rb[12] = jumps(1, 3);
	small[13] = 0x55;
	rb[13] = jumps(0, 0);
	rw[9] = wraps();
	rw[10] = sum_bytes(big, 255) + (u16)sum_bytes(big + 255, 45);
	rb[14] = (u8)mem_cmp(small, small, 40);
	rb[15] = (u8)mem_cmp(big, small, 0);
	rb[16] = (u8)mem_cmp(small, big + 1, 30);
	rb[17] = (u8)mem_cmp(big + 1, small, 30);
	rb[18] = top_ge(small, big);
	rb[19] = top_ge(big, small);
	rb[20] = top_ge(small + 3, small + 3);
	for (;;)
		continue;
}
