/* Bytes widened to words and shifted left by constants: every count, two
   such shifts in one expression, a call's value shifted, signed bytes
   (sign-extended first), and a sum over every byte value. */
volatile unsigned int r[26];
volatile int s[2];
unsigned char b = 0xB7, c = 0x5A;
signed char sc = -77;

unsigned char next(unsigned char x) { return (unsigned char)(x + 1); }

void main(void)
{
	unsigned char v = 0;
	unsigned int sum = 0, mix = 0;

	r[0] = (unsigned int)b << 1; r[1] = (unsigned int)b << 2; r[2] = (unsigned int)b << 3;
	r[3] = (unsigned int)b << 4; r[4] = (unsigned int)b << 5; r[5] = (unsigned int)b << 6;
	r[6] = (unsigned int)b << 7; r[7] = (unsigned int)b << 8; r[8] = (unsigned int)b << 9;
	r[9] = (unsigned int)b << 10; r[10] = (unsigned int)b << 11; r[11] = (unsigned int)b << 12;
	r[12] = (unsigned int)b << 13; r[13] = (unsigned int)b << 14; r[14] = (unsigned int)b << 15;
	r[15] = (unsigned int)b << 3 | (unsigned int)c << 5;
	r[16] = (unsigned int)(b & 0x1F) << 11 | (unsigned int)(c & 0x3F) << 5 | (b >> 3);
	r[17] = (unsigned int)next(b) << 4;
	r[18] = ((unsigned int)b << 9) + ((unsigned int)c << 2);
	r[19] = ((unsigned int)b << 6) ^ ((unsigned int)next(c) << 12);
	r[20] = (unsigned int)b * 3 + ((unsigned int)c << 6);
	s[0] = (int)sc << 3;
	s[1] = (int)sc << 10;
	do {
		sum += (unsigned int)v << 5;
		mix ^= (unsigned int)(v & 0x1F) << 11 | (unsigned int)(v & 0x3F) << 5 | (v >> 3);
		mix += (unsigned int)next(v) << 7;
		v++;
	} while (v != 0);
	r[21] = sum;
	r[22] = mix;
	r[23] = (unsigned int)v << 15;
	r[24] = (unsigned int)(unsigned char)(b + c) << 8;
	r[25] = 1;
	for (;;)
		continue;
}
