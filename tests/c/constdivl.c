/* Quotients and remainders of longs by constants, which the code generator
   works out from the divisor's reciprocal by a run-time routine: signed and
   unsigned, by divisors of every kind (plain and widened reciprocals, powers
   of two, the largest, negative ones), as values and in place, on the
   edges of the range, the dividends next to the largest multiples of the
   divisor and pseudo-random ones. Each divisor's results are folded into a
   hash of their own. */
#ifdef __TOVRA18__
/* Configuration word 2 without the watchdog: the run takes millions of
   cycles. */
asm("\tGLOBAL\t__config2");
asm("__config2\tEQU\t0FEFFh");
#endif
volatile unsigned long hu32[10], hs32[10];

unsigned long fold32(unsigned long h, unsigned long v) { return (h << 5 | h >> 27) ^ v; }

/* The values a divisor k is tried on: the edges, the dividends next to the
   four largest multiples of k and their halves, and a pseudo-random walk;
   above 2^31 they are negative values to the signed divisions. */
const unsigned long long_edges[] = {0, 1, 2, 6, 7, 8, 999, 1000, 65535, 65536, 0x7FFFFFFEul, 0x7FFFFFFFul,
	0x80000000ul, 0x80000001ul, 0xFFFFFFFEul, 0xFFFFFFFFul, 0x12345678ul, 0xDEADBEEFul};
unsigned long long_values[64];
unsigned char long_count;

void long_values_for(unsigned long k)
{
	unsigned long m, v;
	unsigned char j;

	long_count = 0;
	for (j = 0; j < sizeof long_edges / sizeof long_edges[0]; j++)
		long_values[long_count++] = long_edges[j];
	m = 0xFFFFFFFFul / k * k;
	for (j = 0; j < 4; j++, m -= k) {
		long_values[long_count++] = m - 1;
		long_values[long_count++] = m;
		long_values[long_count++] = m + 1;
		long_values[long_count++] = m / 2;
	}
	for (v = 2463534242ul; long_count < 64;) {
		v ^= v << 13;
		v ^= v >> 17;
		v ^= v << 5;
		long_values[long_count++] = v >> (v & 31);
	}
}

#define LONG_U(slot, K) \
	long_values_for(K); \
	for (h = 0, j = 0; j < long_count; j++) { \
		u = long_values[j]; \
		h = fold32(h, u / K); \
		h = fold32(h, u % K); \
		t = u; \
		t /= K; \
		h = fold32(h, t); \
		t = u; \
		t %= K; \
		h = fold32(h, t); \
	} \
	hu32[slot] = h

#define LONG_S(slot, K) \
	long_values_for((K) < 0 ? 0ul - (unsigned long)(K) : (unsigned long)(K)); \
	for (h = 0, j = 0; j < long_count; j++) { \
		s = (long)long_values[j]; \
		h = fold32(h, (unsigned long)(s / K)); \
		h = fold32(h, (unsigned long)(s % K)); \
		c = s; \
		c /= K; \
		h = fold32(h, (unsigned long)c); \
		c = s; \
		c %= K; \
		h = fold32(h, (unsigned long)c); \
	} \
	hs32[slot] = h

void longs(void)
{
	unsigned long h, u, t;
	long s, c;
	unsigned char j;

	LONG_U(0, 3ul);
	LONG_U(1, 7ul);
	LONG_U(2, 10ul);
	LONG_U(3, 60ul);
	LONG_U(4, 1000ul);
	LONG_U(5, 86400ul);
	LONG_U(6, 641ul);
	LONG_U(7, 65537ul);
	LONG_U(8, 123456789ul);
	LONG_U(9, 0x7FFFFFFFul);
	LONG_S(0, 3l);
	LONG_S(1, 7l);
	LONG_S(2, -7l);
	LONG_S(3, 10l);
	LONG_S(4, -1000l);
	LONG_S(5, 86400l);
	LONG_S(6, 2l);
	LONG_S(7, -65536l);
	LONG_S(8, 0x7FFFFFFFl);
	LONG_S(9, (-0x7FFFFFFFl - 1));
}

void main(void)
{
	longs();
	for (;;)
		continue;
}
