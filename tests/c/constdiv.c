/* Quotients and remainders by constants, which the code generator works
   out in line from the divisor's reciprocal: bytes over every dividend,
   words over their edges, the dividends next to multiples of the divisor
   and pseudo-random ones; signed and unsigned, by divisors of every kind of
   sequence (plain and widened reciprocals, powers of two, divisors above
   half the range, negative ones), as values and in place. Each divisor's
   results are folded into a hash of their own. */
#ifdef __TOVRA18__
/* Configuration word 2 without the watchdog: the run takes millions of
   cycles. */
asm("\tGLOBAL\t__config2");
asm("__config2\tEQU\t0FEFFh");
#endif
volatile unsigned int hu8[12], hs8[12], hu16[16], hs16[16];

unsigned int fold(unsigned int h, unsigned int v) { return (h << 3 | h >> 13) ^ v; }

const unsigned int edges[] = {0, 1, 2, 3, 9, 10, 99, 100, 127, 128, 255, 256, 257, 999, 1000, 6999, 7000,
	32766, 32767, 32768, 32769, 39999, 40000, 65533, 65534, 65535};
#define EDGES (sizeof edges / sizeof edges[0])

#define BYTE_U(slot, K) \
	for (h = 0, i = 0;; i++) { \
		u = (unsigned char)i; \
		h = fold(h, (unsigned char)(u / K)); \
		h = fold(h, (unsigned char)(u % K)); \
		t = u; \
		t /= K; \
		h = fold(h, t); \
		t = u; \
		t %= K; \
		h = fold(h, t); \
		if (i == 255) \
			break; \
	} \
	hu8[slot] = h

#define BYTE_S(slot, K) \
	for (h = 0, i = 0;; i++) { \
		s = (signed char)i; \
		h = fold(h, (unsigned char)(signed char)(s / K)); \
		h = fold(h, (unsigned char)(signed char)(s % K)); \
		c = s; \
		c /= K; \
		h = fold(h, (unsigned char)c); \
		c = s; \
		c %= K; \
		h = fold(h, (unsigned char)c); \
		if (i == 255) \
			break; \
	} \
	hs8[slot] = h

/* The values a word divisor k is tried on: the edges, multiples of k
   (each an eighth or so above the last) and one either side, the same
   negated, and a pseudo-random walk. */
unsigned int values[300], count;

void values_for(unsigned int k)
{
	unsigned int j, m, v;

	count = 0;
	for (j = 0; j < EDGES; j++)
		values[count++] = edges[j];
	for (m = k; m <= 0xFFFFu - k && count < 230; m += m / 8 / k * k + k) {
		values[count++] = m - 1;
		values[count++] = m;
		values[count++] = m + 1;
		values[count++] = 0 - (m - 1);
		values[count++] = 0 - m;
		values[count++] = 0 - (m + 1);
	}
	for (v = 12345, j = 0; j < 64 && count < 300; j++) {
		v = v * 25173u + 13849u;
		values[count++] = v;
	}
}

#define WORD_VALUES(K, BODY) \
	values_for((K) < 0 ? 0u - (unsigned int)(K) : (unsigned int)(K)); \
	for (j = 0; j < count; j++) { \
		v = values[j]; \
		BODY; \
	}

#define WORD_U(slot, K) \
	h = 0; \
	WORD_VALUES(K, h = fold(h, v / K); h = fold(h, v % K); w = v; w /= K; h = fold(h, w); w = v; w %= K; \
		    h = fold(h, w)) \
	hu16[slot] = h

#define WORD_S(slot, K) \
	h = 0; \
	WORD_VALUES(K, n = (int)v; h = fold(h, (unsigned int)(n / K)); h = fold(h, (unsigned int)(n % K)); \
		    n /= K; h = fold(h, (unsigned int)n); n = (int)v; n %= K; h = fold(h, (unsigned int)n)) \
	hs16[slot] = h

void bytes(void)
{
	unsigned int h, i;
	unsigned char u, t;
	signed char s, c;

	BYTE_U(0, 3);
	BYTE_U(1, 5);
	BYTE_U(2, 7);
	BYTE_U(3, 10);
	BYTE_U(4, 12);
	BYTE_U(5, 37);
	BYTE_U(6, 100);
	BYTE_U(7, 127);
	BYTE_U(8, 129);
	BYTE_U(9, 200);
	BYTE_U(10, 255);
	BYTE_U(11, 6);
	BYTE_S(0, 2);
	BYTE_S(1, 3);
	BYTE_S(2, 7);
	BYTE_S(3, 10);
	BYTE_S(4, 64);
	BYTE_S(5, 127);
	BYTE_S(6, -2);
	BYTE_S(7, -3);
	BYTE_S(8, -7);
	BYTE_S(9, -100);
	BYTE_S(10, -128);
	BYTE_S(11, 8);
}

void unsigned_words(void)
{
	unsigned int h, j, v, w;

	WORD_U(0, 3);
	WORD_U(1, 7);
	WORD_U(2, 10);
	WORD_U(3, 60);
	WORD_U(4, 100);
	WORD_U(5, 255);
	WORD_U(6, 256);
	WORD_U(7, 641);
	WORD_U(8, 1000);
	WORD_U(9, 10000);
	WORD_U(10, 32767);
	WORD_U(11, 32769u);
	WORD_U(12, 40000u);
	WORD_U(13, 65535u);
	WORD_U(14, 12);
	WORD_U(15, 3600);
}

void signed_words(void)
{
	unsigned int h, j, v;
	int n;

	WORD_S(0, 2);
	WORD_S(1, 3);
	WORD_S(2, 7);
	WORD_S(3, 10);
	WORD_S(4, 256);
	WORD_S(5, 1000);
	WORD_S(6, 4096);
	WORD_S(7, 32767);
	WORD_S(8, -2);
	WORD_S(9, -3);
	WORD_S(10, -10);
	WORD_S(11, -1000);
	WORD_S(12, -32767);
	WORD_S(13, (-32767 - 1));
	WORD_S(14, 100);
	WORD_S(15, -256);
}

void main(void)
{
	bytes();
	unsigned_words();
	signed_words();
	for (;;)
		continue;
}
