/* Two and three pointers walked side by side, where a statement of the
   loop (a compare of *a with *b, a copy from one to the other, a sum of
   two into a third) would copy each into a pair of its own were they in
   memory: the pointers then live in the pairs those copies took. Beside
   them in the loop stand accesses that still need a pair of their own (an
   element indexed from memory), calls of functions walking pointers of
   their own or dividing, and divisions by a variable. */
typedef unsigned char u8;
typedef unsigned int u16;

volatile u8 r[20];
volatile u16 rw[8];

u8 left[40], right[40], out[40];
u16 wa[12], wb[12];
u8 table[8];
u8 k_mem;

/* -1, 0 or 1 as the first differing byte orders the two strings. */
signed char cmp(const char *a, const char *b)
{
	while (*a && *a == *b) {
		a++;
		b++;
	}
	if ((u8)*a < (u8)*b)
		return -1;
	return *a != *b;
}

u8 differ(const u8 *a, const u8 *b, u8 n)
{
	u8 d = 0;
	while (n--) {
		if (*a != *b)
			d++;
		a++;
		b++;
	}
	return d;
}

void swap(u8 *a, u8 *b, u8 n)
{
	u8 t;
	while (n--) {
		t = *a;
		*a++ = *b;
		*b++ = t;
	}
}

void add3(u8 *d, const u8 *a, const u8 *b, u8 n)
{
	while (n--)
		*d++ = (u8)(*a++ + *b++);
}

/* An element indexed from memory needs a pair beside the walked ones. */
u8 mixed(const u8 *a, const u8 *b, u8 n)
{
	u8 s = 0;
	while (n--) {
		table[k_mem & 7] += *a;
		k_mem++;
		s ^= (u8)(*a++ - *b++);
	}
	return s;
}

u8 count_to(const u8 *p, u8 stop)
{
	u8 n = 0;
	while (*p && *p != stop) {
		p++;
		n++;
	}
	return n;
}

/* The callee walks a pointer of its own in a pair. */
u16 calls_inside(const u8 *a, const u8 *b, u8 n)
{
	u16 t = 0;
	while (n--) {
		t += count_to(a, *b);
		a++;
		b++;
	}
	return t;
}

u8 divided(const u8 *a, const u8 *b, u8 n)
{
	u8 s = 0;
	while (n--) {
		if (*b)
			s += *a / *b + *a % *b;
		a++;
		b++;
	}
	return s;
}

u16 words_equal(const u16 *a, const u16 *b, u8 n)
{
	u16 same = 0;
	while (n--) {
		if (*a == *b)
			same += *a;
		a++;
		b++;
	}
	return same;
}

/* The callees walk pairs of their own and divide (a routine that counts
   in a pair's byte): the pointers kept across the calls stay out of them. */
u8 wrapped_mod(u8 x, u8 y)
{
	return y ? x % y : x;
}

u16 calls_walkers(const u8 *a, const u8 *b, u8 n)
{
	u16 t = 0;
	while (n--) {
		if (*a != *b)
			t += differ(a, b, 3) + wrapped_mod(*a, *b);
		a++;
		b++;
	}
	return t;
}

static const char *const strings[] = {"", "a", "ab", "abc", "abd", "b", "\xff", "\x80z"};

void main(void)
{
	u8 i, j, n = 0;

	for (i = 0; i < 40; i++) {
		left[i] = (u8)(i * 7 + 3);
		right[i] = (u8)(i & 3 ? i * 7 + 3 : i);
	}
	for (i = 0; i < 12; i++) {
		wa[i] = (u16)(i * 0x1111);
		wb[i] = (u16)(i & 1 ? i * 0x1111 : i);
	}
	/* Every ordered pair of strings, each result kept as 0, 1 or 2. */
	for (i = 0; i < 8; i++)
		for (j = 0; j < 8; j++)
			n = (u8)(n * 3 + (u8)(cmp(strings[i], strings[j]) + 1));
	r[0] = n;
	r[1] = differ(left, right, 40);
	r[2] = differ(left, right, 0);
	r[3] = differ(left + 1, left, 39);
	swap(left + 2, right + 5, 11);
	r[4] = left[2];
	r[5] = right[15];
	r[6] = differ(left, right, 40);
	add3(out, left, right, 40);
	r[7] = out[0];
	r[8] = out[39];
	add3(out + 1, out, out, 30);
	r[9] = out[30];
	k_mem = 5;
	r[10] = mixed(left, right, 40);
	r[11] = table[0];
	r[12] = table[5];
	r[13] = k_mem;
	r[14] = mixed(left, right, 0);
	right[39] = 0;
	left[39] = 0;
	rw[0] = calls_inside(left, right + 1, 20);
	r[15] = divided(left, right, 40);
	r[16] = divided(right, left, 40);
	rw[1] = words_equal(wa, wb, 12);
	rw[2] = words_equal(wa + 1, wa, 11);
	rw[3] = wa[11];
	r[17] = out[20];
	r[18] = left[13];
	r[19] = right[12];
	out[39] = 0;
	rw[4] = calls_inside(out, out + 3, 10);
	rw[5] = (u16)(cmp("walk", "walked") * 100 + cmp("walks", "walk"));
	rw[6] = calls_walkers(left, right, 30);
	rw[7] = calls_walkers(out, left, 20);
	for (;;)
		continue;
}
