/* Bytes reached off a pointer kept in an FSR pair: a loop's stepped pointer
   and the element beside it (a[j - 1], a[j + 1]), through pointer
   parameters to small arrays whose indexes are cut to a byte, one pointing
   into the middle of its array; members and member arrays of a structure
   through a pointer parameter, indexed by bytes worked out from other
   members, stepped by one up and down; word members read and written; a
   delay line of words; indexes the program itself wraps into a signed
   byte or reads as signed, which must stay so. */
typedef unsigned char u8;
typedef signed char s8;
typedef unsigned int u16;

volatile u8 r[50];

u8 keys[24];
u8 mid[60];
u16 line[10];

struct ring {
	u8 head, tail, count;
	u8 data[8];
	u8 hits[4];
};

struct ring rg;

struct pt {
	u8 tag;
	u16 x, y;
} pts[3];

/* Insertion sort: a[j] held, a[j - 1] beside it. */
void sort(u8 *a, u8 n)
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

/* Bubble sort: a[j] = a[j + 1] off one held pointer. */
u8 bubble(u8 *a, u8 n)
{
	u8 i, j, t, s = 0;
	for (i = 0; i + 1 < n; i++)
		for (j = 0; j < n - 1 - i; j++)
			if (a[j] > a[j + 1]) {
				t = a[j];
				a[j] = a[j + 1];
				a[j + 1] = t;
				s++;
			}
	return s;
}

/* Differences of neighbours, going up. */
u8 rises(const u8 *a, u8 n)
{
	u8 j, c = 0;
	for (j = 0; j + 1 < n; j++)
		if (a[j + 1] > a[j])
			c++;
	return c;
}

/* A pointer into the middle of its array: negative distances. */
u8 around(u8 *p, u8 n)
{
	u8 j, s = 0;
	for (j = 2; j < n; j++) {
		s = (u8)(s + p[j - 12] * 3 + p[j]);
		p[j - 12] = s;
	}
	return s;
}

/* The program's own wrap: (s8)(j + 200) is j - 56. */
u8 wrapped(u8 *p)
{
	u8 j, s = 0;
	for (j = 60; j < 80; j++)
		s = (u8)(s ^ (p[(s8)(j + 200)] + j));
	return s;
}

/* A byte index the program reads as signed: (s8)j is j - 256 here. */
u8 signs(const u8 *p)
{
	u8 j, s = 0;
	for (j = 200; j < 220; j++)
		s = (u8)(s * 3 + p[(s8)j + 40]);
	return s;
}

u8 put(struct ring *q, u8 v)
{
	if (q->count == 8)
		return 0;
	q->data[q->head] = v;
	q->hits[q->head & 3]++;
	q->head = (u8)((q->head + 1) & 7);
	q->count++;
	return 1;
}

int get(struct ring *q)
{
	u8 v;
	if (q->count == 0)
		return -1;
	v = q->data[q->tail];
	q->hits[(q->tail + 1) & 3]--;
	q->tail = (u8)((q->tail + 1) & 7);
	q->count--;
	return v;
}

/* A delay line of words: d[k] = d[k - 1] off one held pointer. */
u16 shift_words(u16 *d, u16 x)
{
	u8 k;
	for (k = 9; k != 0; k--)
		d[k] = d[k - 1];
	d[0] = x;
	return (u16)(d[9] ^ d[5]);
}

/* Word members off a pointer kept in a pair, read and written. */
u16 swap_xy(struct pt *p)
{
	u16 t;
	if (p->tag == 0)
		return 0;
	t = p->x;
	p->x = p->y;
	p->y = (u16)(t + 3);
	p->tag++;
	return (u16)(p->x - p->y);
}

/* Members and member bytes tested against zero and summed with constants. */
u8 zeros(struct ring *q)
{
	u8 i, n = 0;
	for (i = 0; i < 8; i++) {
		if (q->hits[i & 3] == 0)
			n++;
		if (q->data[i & 7] != 0)
			n = (u8)(n + 2);
		if (q->tail == 0)
			n = (u8)(n + 4);
		if (q->count != 0)
			n = (u8)(n + 8);
	}
	return (u8)(n + (u8)(5 + q->hits[(q->head + 3) & 3]));
}

void main(void)
{
	u8 i, x = 5, k = 0;
	int v;

	for (i = 0; i < sizeof keys; i++) {
		x = (u8)(x * 13 + 7);
		keys[i] = x;
	}
	r[0] = rises(keys, sizeof keys);
	sort(keys, sizeof keys);
	for (i = 0; i < 8; i++)
		r[1 + i] = keys[i * 3];
	r[9] = rises(keys, sizeof keys);
	r[10] = rises(keys, 1);
	for (i = 0; i < sizeof mid; i++)
		mid[i] = (u8)(i * 7 + 1);
	r[11] = around(mid + 30, 20);
	r[12] = mid[30];
	r[13] = mid[47];
	r[14] = wrapped(mid + 30);
	r[15] = signs(mid + 30);
	for (i = 0; i < 30; i++) {
		if (!put(&rg, (u8)(i * 5 + 1)))
			k++;
		if (i % 3 == 0) {
			v = get(&rg);
			if (v >= 0)
				r[16 + i / 3] = (u8)v;
		}
	}
	r[26] = k;
	r[27] = rg.head;
	r[28] = rg.tail;
	r[29] = rg.count;
	for (i = 0; i < 4; i++)
		r[30 + i] = rg.hits[i];
	for (i = 0; i < 4; i++)
		r[34 + i] = (u8)get(&rg);
	r[38] = zeros(&rg);
	r[39] = bubble(mid, 40);
	r[40] = mid[0];
	r[41] = mid[39];
	for (i = 0; i < 12; i++)
		v = (int)shift_words(line, (u16)(i * 1000 + 7));
	r[42] = (u8)v;
	r[43] = (u8)((u16)v >> 8);
	r[44] = (u8)(line[0] + line[4] + (line[9] >> 8));
	for (i = 0; i < 3; i++) {
		pts[i].tag = i;
		pts[i].x = (u16)(i * 700 + 5);
		pts[i].y = (u16)(40000 - i * 300);
	}
	v = 0;
	for (i = 0; i < 7; i++)
		v = (int)((u16)v + swap_xy(&pts[i % 3]));
	r[45] = (u8)v;
	r[46] = (u8)((u16)v >> 8);
	r[47] = (u8)(pts[1].x >> 8);
	r[48] = (u8)pts[2].y;
	r[49] = pts[2].tag;
	for (;;)
		continue;
}
