/* Products of words widened to longs added into and taken from a long in
   place (acc += (long)a * b), which the code generator adds a byte product
   at a time into the long: signed and unsigned words, constants, factors
   read from arrays and program memory, the edges of both ranges and a
   pseudo-random walk; and factors that are part of the long itself, which
   must be read before the long changes. */
volatile unsigned long hm[6];

unsigned long fold(unsigned long h, unsigned long v) { return (h << 7 | h >> 25) ^ v; }

const int cw[] = {0, 1, -1, 2, 127, -128, 255, 256, 0x7FFF, -0x7FFF - 1, 0x1234, -0x2345};
unsigned int uw[] = {0, 1, 2, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x1234, 0xABCD, 0xFF00, 0x00FF};

union parts {
	long l;
	int w[2];
};

void main(void)
{
	long s = 0x12345678, t = -5;
	unsigned long u = 0xFEDCBA98ul, v = 1;
	unsigned long r = 2463534242ul;
	union parts p;
	unsigned char i, j;
	int a, b;
	unsigned int c, d;

	for (i = 0; i < 30; i++) {
		if (i < sizeof cw / sizeof cw[0]) {
			a = cw[i];
			c = uw[i];
		} else {
			r ^= r << 13;
			r ^= r >> 17;
			r ^= r << 5;
			a = (int)r;
			c = (unsigned int)(r >> 16);
		}
		for (j = 0; j < sizeof cw / sizeof cw[0]; j++) {
			b = cw[j];
			d = uw[j];
			s += (long)a * b;
			t -= (long)a * cw[j];
			u += (unsigned long)c * d;
			v -= (unsigned long)c * uw[j];
			s += (long)b * 45;
			u -= (unsigned long)d * 0x1234;
			t += (long)a * 255;
			v += (unsigned long)c * 0xFF01;
		}
		hm[0] = fold(hm[0], (unsigned long)s);
		hm[1] = fold(hm[1], (unsigned long)t);
		hm[2] = fold(hm[2], u);
		hm[3] = fold(hm[3], v);
		/* The long's own low word as a factor, directly and through a union. */
		t += (long)(int)t * a;
		u -= (unsigned long)(unsigned int)u * c;
		p.l = s;
		p.l += (long)p.w[0] * p.w[1];
		p.l -= (long)p.w[1] * 3;
		hm[4] = fold(hm[4], (unsigned long)t ^ u);
		hm[5] = fold(hm[5], (unsigned long)p.l);
	}
	for (;;)
		continue;
}
