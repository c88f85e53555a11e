/* Rotations written back into the object they read, where that object is
   an array element, a member reached through a pointer, an element's
   member or an object a pointer points to: left and right, by constant
   counts and counts known at run time, written with or, xor and a sum, at
   every width. Each is checked against a rotation done one bit at a time. */
volatile unsigned char ok[5 * 4];
unsigned char counts[2] = { 5, 0 };

#define PLACES(T, W, N, TOP, seed)                                           \
	T N##_m[3];                                                          \
	struct N##_s { unsigned char c; T x; } N##_a[3], *N##_p = &N##_a[2]; \
	T *N##_q = &N##_m[0];                                                \
	T N##_g = seed;                                                      \
	T N##_slow(T x, unsigned char n, unsigned char left)                 \
	{                                                                    \
		n %= W;                                                      \
		if (!left) n = (W - n) % W;                                  \
		while (n--) x = (T)(x << 1) + ((x & TOP) != 0);              \
		return x;                                                    \
	}                                                                    \
	void N##_run(unsigned char i, unsigned char *r)                      \
	{                                                                    \
		unsigned char n = counts[0];                                 \
		T want;                                                      \
		N##_m[i] = seed;                                             \
		want = N##_slow(N##_m[i], 1, 1);                             \
		N##_m[i] = (N##_m[i] << 1) | (N##_m[i] >> (W - 1));          \
		r[0] = N##_m[i] == want;                                     \
		N##_p->x = (T)(seed + 3);                                    \
		want = N##_slow(N##_p->x, 3, 0);                             \
		N##_p->x = (N##_p->x >> 3) | (N##_p->x << (W - 3));          \
		r[1] = N##_p->x == want;                                     \
		*N##_q = (T)(seed ^ 0x5A);                                   \
		want = N##_slow(*N##_q, n, 1);                               \
		*N##_q = (*N##_q << n) ^ (*N##_q >> (W - n));                \
		r[2] = *N##_q == want;                                       \
		N##_a[i].x = (T)~seed;                                       \
		want = N##_slow(N##_a[i].x, n, 0);                           \
		N##_a[i].x = (N##_a[i].x >> n) + (N##_a[i].x << (W - n));    \
		r[3] = N##_a[i].x == want;                                   \
		want = N##_slow(N##_g, 2, 1);                                \
		N##_m[i] = (N##_g << 2) | (N##_g >> (W - 2));                \
		r[4] = N##_m[i] == want && N##_a[i].c == 0;                  \
	}

PLACES(unsigned char, 8, b, 0x80, 0x96)
PLACES(unsigned int, 16, w, 0x8000u, 0xB5C3u)
PLACES(unsigned short long, 24, t, 0x800000ul, 0xA51E87ul)
PLACES(unsigned long, 32, l, 0x80000000ul, 0xC3A51E87ul)

void main(void)
{
	unsigned char r[5], k;
	b_run(1, r);
	for (k = 0; k < 5; k++) ok[k] = r[k];
	w_run(1, r);
	for (k = 0; k < 5; k++) ok[5 + k] = r[k];
	t_run(2, r);
	for (k = 0; k < 5; k++) ok[10 + k] = r[k];
	l_run(0, r);
	for (k = 0; k < 5; k++) ok[15 + k] = r[k];
	for (;;)
		continue;
}
