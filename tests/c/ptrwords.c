/* Words reached through a pointer and at an object's address plus a
   constant: compares with constants (signed and unsigned, both sides of
   the bound and the ends of the range), tests against zero, and sums in
   place of constants and of signed bytes (negative ones, and carries and
   borrows across the byte boundary). */
struct item { int s; unsigned int u; signed char d; };
struct item items[8] = {
	{-32768, 0, -128}, {-1, 255, -1}, {0, 256, 0}, {199, 511, 1},
	{200, 65534, 127}, {201, 65535, -2}, {255, 32768, 2}, {32767, 1, -127},
};
struct item fixed = {300, 256, -1};
volatile unsigned char rs[4], ru[4], rz[2];
volatile int sums[8], diffs[8], steps[8];
volatile unsigned int usums[8], fixed_s, fixed_u;

void main(void)
{
	unsigned char k, mask;
	struct item *p;

	for (k = 0; k < 8; k++) {
		mask = 1 << k;
		p = &items[k];
		if (p->s < 200) rs[0] |= mask;
		if (p->s >= 200) rs[1] |= mask;
		if (p->s < -1) rs[2] |= mask;
		if (p->s >= 0) rs[3] |= mask;
		if (p->u < 256) ru[0] |= mask;
		if (p->u >= 65535) ru[1] |= mask;
		if (p->u < 32768) ru[2] |= mask;
		if (p->u >= 512) ru[3] |= mask;
		if (p->s == 0) rz[0] |= mask;
		if (p->u != 0) rz[1] |= mask;
		p->s += p->d;
		sums[k] = p->s;
		p->u += p->d;
		usums[k] = p->u;
		p->s -= p->d;
		p->s -= p->d;
		diffs[k] = p->s;
		p->s += 300;
		p->s -= 1;
		steps[k] = p->s;
	}
	fixed.s += fixed.d;
	fixed.s += 1000;
	fixed.u -= fixed.d;
	fixed_s = fixed.s;
	fixed_u = fixed.u;
	for (;;)
		continue;
}
