/* Loops whose byte counter only counts the passes, at the edges of a
   byte's range, with continue and with the counter read where it must keep
   its value; then members of array elements read, written and changed in
   place in neighbouring statements, on paths that join. */
volatile unsigned char out[12];
volatile unsigned int count[10];

struct cell {
	int v;
	signed char d;
	unsigned char hits;
	int w;
};
struct cell c[6];

unsigned int passes(void)
{
	unsigned char k;
	unsigned int n = 0;

	for (k = 199; k < 200; k++)
		n += 3;
	return n;
}

void main(void)
{
	unsigned char i, k, m, a, b, e, f, g, h;
	unsigned int n;

	/* The whole byte range but one, both tests, and the last start. */
	n = 0;
	for (a = 0; a < 255; a++)
		n++;
	count[0] = n;
	n = 0;
	for (b = 1; b <= 254; b++)
		n += 2;
	count[1] = n;
	count[2] = passes();
	/* continue still counts the pass. */
	n = 0;
	m = 0;
	for (e = 0; e < 10; e++) {
		m ^= 0x11;
		if (m & 1)
			continue;
		n += 5;
	}
	count[3] = n;
	/* Nested, each counter only counting. */
	n = 0;
	for (f = 0; f < 7; f++)
		for (g = 3; g < 9; g++)
			n++;
	count[4] = n;
	/* A counter read after the loop, one read in it, one two loops share. */
	n = 0;
	for (m = 0; m < 13; m++)
		n++;
	out[0] = m;
	n = 0;
	for (k = 2; k < 8; k++)
		n += k;
	for (k = 0; k < 4; k++)
		n += 100;
	count[5] = n;
	n = 0;
	for (h = 0; h < 6; h++)
		n += 7;
	count[7] = n;

	for (i = 0; i < 6; i++) {
		c[i].v = (int)(i * 40) - 90;
		c[i].d = (signed char)(i * 9 - 20);
		c[i].hits = 0;
		c[i].w = i;
	}
	for (h = 0; h < 5; h++)
		for (i = 0; i < 6; i++) {
			c[i].v += c[i].d;
			if (c[i].v < -50 || c[i].v > 120) {
				c[i].d = (signed char)-c[i].d;
				c[i].hits++;
			} else {
				c[i].w += c[i].v;
			}
			c[i].w -= c[i].hits;
			c[i].v <<= 1;
			c[i].v >>= 1;
		}
	n = 0;
	for (i = 0; i < 6; i++) {
		n += (unsigned int)c[i].v + (unsigned int)c[i].w;
		out[i + 1] = c[i].hits;
	}
	count[6] = n;
	for (;;)
		continue;
}
