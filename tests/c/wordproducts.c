/* Whole products of words widened to longs, signed and unsigned, for every
   pair of the words' edges and a few other values, and of widened words
   times constants (those a word routine takes and those it does not), as
   values and summed. */
volatile unsigned long uh[2], uc[6];
volatile long sh[2], sc[8];
unsigned int uv[12] = {0, 1, 2, 0xFF, 0x100, 0x1234, 0x7FFF, 0x8000, 0x8001, 0xABCD, 0xFFFE, 0xFFFF};
int sv[12] = {0, 1, -1, 2, -2, 255, -256, 0x1234, 32767, -32767, -32768, -12345};

void main(void)
{
	unsigned char i, j;
	unsigned long uacc = 0, ux = 0;
	long sacc = 0, sx = 0;

	for (i = 0; i < 12; i++)
		for (j = 0; j < 12; j++) {
			unsigned long p = (unsigned long)uv[i] * uv[j];
			long q = (long)sv[i] * sv[j];
			uacc += p;
			ux = (ux << 3 | ux >> 29) ^ p;
			sacc += q;
			sx = (long)((unsigned long)sx << 5 | (unsigned long)sx >> 27) ^ q;
		}
	uh[0] = uacc; uh[1] = ux;
	sh[0] = sacc; sh[1] = sx;
	uc[0] = (unsigned long)uv[11] * 45;
	uc[1] = (unsigned long)uv[10] * 65535u;
	uc[2] = (unsigned long)uv[9] * 256;
	uc[3] = (unsigned long)uv[7] * 1;
	uc[4] = (unsigned long)uv[11] * 70000ul;
	uc[5] = 3000ul * uv[5];
	sc[0] = (long)sv[10] * 45;
	sc[1] = (long)sv[8] * 255;
	sc[2] = (long)sv[9] * 256;
	sc[3] = (long)sv[11] * -3;
	sc[4] = (long)sv[10] * 40000l;
	sc[5] = (long)sv[2] * 1;
	sc[6] = 200l * sv[6];
	sc[7] = (long)sv[10] * (long)uv[11];
	for (;;)
		continue;
}
