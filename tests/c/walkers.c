/* Pointers walked through arrays, as loops keep them in FSR pairs: up and
   down, by bytes and by words, 0, 1, 255 and 256 times, across 256-byte
   pages, changed in place through the pointer, with calls that walk
   pointers of their own inside the loop, and with break, continue, a goto
   into the loop and a switch whose cases sit in it. */
typedef unsigned char u8;
typedef unsigned int u16;

volatile u8 rb[16];
volatile u16 rw[16];

u8 big[300];    /* past the access bank, across pages */
u16 words[40];
u8 small[8];

u8 sum(const u8 *p, u16 n)
{
	u8 s = 0;
	while (n != 0) {
		s += *p;
		p++;
		n--;
	}
	return s;
}

void fill(u8 *p, u8 n, u8 v)
{
	while (n--) {
		*p++ = v;
		v += 3;
	}
}

/* Down, reading one pointer and writing through another. */
void reverse(u8 *to, const u8 *from, u8 n)
{
	from += n;
	while (n--)
		*to++ = *--from;
}

/* Words stepped by two, read, written and changed in place. */
u16 words_walk(u16 *p, u8 n)
{
	u16 t = 0;
	u8 k;
	for (k = 0; k < n; k++) {
		*p += k;
		t += *p;
		*p++ ^= 0x5A5A;
	}
	return t;
}

/* Bytes changed in place through the pointer, each after another moved
   through it. */
void add_into(u8 *p, const u8 *q, u8 n)
{
	while (n--) {
		*p += *q++;
		*p++ += 1;
	}
}

/* A call inside the loop that walks pointers of its own. */
u8 calls_inside(u8 *p, u8 n)
{
	u8 t = 0;
	while (n--) {
		t += sum(small, 8);
		*p++ = t;
		t ^= *p;
	}
	return t;
}

/* break, continue and a goto into the loop. */
u8 jumps(const u8 *p, u8 n)
{
	u8 t = 0;
	if (n & 1)
		goto inside;
	while (n--) {
		if (*p == 7)
			break;
		if (*p & 1) {
			p++;
			continue;
		}
	inside:
		t += *p++;
	}
	return t;
}

/* The cases of a switch inside its loop. */
u8 cases(const u8 *p, u8 n)
{
	u8 t = 0;
	switch (n & 1) {
	case 0:
		do {
			t += *p++;
		case 1:
			t ^= *p++;
		} while (n-- > 1);
	}
	return t;
}

void main(void)
{
	u8 k;

	fill(big, 255, 1);
	fill(big + 255, 45, 200);
	rb[0] = sum(big, 300);
	rb[1] = sum(big + 250, 0);
	rb[2] = sum(big + 255, 1);
	rb[3] = sum(big, 256);
	rb[4] = sum(big + 1, 255);
	fill(small, 8, 5);
	reverse(big + 100, big + 240, 40);
	rb[5] = sum(big + 90, 60);
	reverse(small, small, 0);
	for (k = 0; k < 40; k++)
		words[k] = (u16)k * 1000u + 7;
	rw[0] = words_walk(words, 40);
	rw[1] = words_walk(words + 39, 1);
	rw[2] = words[0] + words[39] + words[20];
	add_into(big + 240, big + 10, 30);
	rb[6] = sum(big + 230, 50);
	rb[7] = calls_inside(big + 200, 20);
	rb[8] = sum(big + 200, 21);
	rb[9] = jumps(big, 100);
	rb[10] = jumps(big + 3, 9);
	rb[11] = cases(big, 10);
	rb[12] = cases(big + 1, 7);
	rw[3] = (u16)sum(big, 300) * 7u + sum(small, 8);
	for (;;)
		continue;
}
