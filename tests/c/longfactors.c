/* Longs times constants of magnitude 2 to 255, which the code generator
   multiplies in line, a byte product for each byte: signed and unsigned,
   positive and negative constants, as values and in place (x *= k), on
   the edges of the range and a pseudo-random walk; and words and bytes
   widened and stored into or added to longs. */
volatile unsigned long hp[4], hw[2];

unsigned long fold(unsigned long h, unsigned long v) { return (h << 5 | h >> 27) ^ v; }

const unsigned long edges[] = {0, 1, 2, 0xFF, 0x100, 0xFFFF, 0x10000, 0x7FFFFFFFul, 0x80000000ul,
	0x80000001ul, 0xFFFFFFFFul, 0x12345678ul, 0xDEADBEEFul};
unsigned int words[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF};

void main(void)
{
	unsigned long h0 = 0, h1 = 0, h2 = 0, h3 = 0, u, t, v = 2463534242ul;
	long s, c;
	unsigned char i;
	unsigned int w;
	int n;

	for (i = 0; i < 45; i++) {
		if (i < sizeof edges / sizeof edges[0]) {
			u = edges[i];
		} else {
			v ^= v << 13;
			v ^= v >> 17;
			v ^= v << 5;
			u = v >> (v & 15);
		}
		s = (long)u;
		h0 = fold(h0, u * 3);
		h0 = fold(h0, u * 45);
		h0 = fold(h0, u * 255);
		h1 = fold(h1, (unsigned long)(s * 125));
		h1 = fold(h1, (unsigned long)(s * -3));
		h1 = fold(h1, (unsigned long)(s * -255));
		t = u;
		t *= 100;
		h2 = fold(h2, t);
		c = s;
		c *= -7;
		h3 = fold(h3, (unsigned long)c);
	}
	hp[0] = h0;
	hp[1] = h1;
	hp[2] = h2;
	hp[3] = h3;
	h0 = h1 = 0;
	for (i = 0; i < sizeof words / sizeof words[0]; i++) {
		w = words[i];
		n = (int)w;
		u = w;
		h0 = fold(h0, u);
		s = n;
		h0 = fold(h0, (unsigned long)s);
		u = (unsigned char)w;
		h0 = fold(h0, u);
		t = 0xFFFF0000ul;
		t += w;
		t -= (unsigned char)w;
		c = 100000l;
		c += n;
		h1 = fold(fold(h1, t), (unsigned long)c);
	}
	hw[0] = h0;
	hw[1] = h1;
	for (;;)
		continue;
}
