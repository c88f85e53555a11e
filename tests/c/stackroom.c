/* An 8-point transform of a block's rows and columns through one function
   that multiplies 16-bit values into 32-bit sums: its frame grows once the
   registers of the multiply routines are known, after the small globals
   were placed right after the compiled stack in the access bank. The
   stack keeps its room there and the program runs. */
const int cosines[8][4] = {
	{ 2896, 2896, 2896, 2896 },
	{ 4017, 3406, 2276, 799 },
	{ 3784, 1567, -1567, -3784 },
	{ 3406, -799, -4017, -2276 },
	{ 2896, -2896, -2896, 2896 },
	{ 2276, -4017, 799, 3406 },
	{ 1567, -3784, 3784, -1567 },
	{ 799, -2276, 3406, -4017 },
};

int blocks[2][64];
volatile int dc;
volatile unsigned long energy;
volatile unsigned int weighted;

void transform(int *v, unsigned char stride)
{
	int sum[4], diff[4];
	long acc;
	unsigned char k, u;

	for (k = 0; k < 4; k++) {
		sum[k] = v[k * stride] + v[(7 - k) * stride];
		diff[k] = v[k * stride] - v[(7 - k) * stride];
	}
	for (u = 0; u < 8; u += 2) {
		acc = 0;
		for (k = 0; k < 4; k++)
			acc += (long)sum[k] * cosines[u][k];
		v[u * stride] = (int)((acc + 2048) >> 12);
		acc = 0;
		for (k = 0; k < 4; k++)
			acc += (long)diff[k] * cosines[u + 1][k];
		v[(u + 1) * stride] = (int)((acc + 2048) >> 12);
	}
}

void main(void)
{
	unsigned char b, x, y;

	for (b = 0; b < 2; b++)
		for (y = 0; y < 8; y++)
			for (x = 0; x < 8; x++)
				blocks[b][y * 8 + x] = (int)((unsigned char)(x * 29 + y * 13 + x * y * 7 + b * 90) >> 1) - 64;
	for (b = 0; b < 2; b++) {
		for (y = 0; y < 8; y++)
			transform(&blocks[b][y * 8], 1);
		for (x = 0; x < 8; x++)
			transform(&blocks[b][x], 8);
	}
	dc = blocks[0][0];
	energy = (unsigned long)blocks[1][9] << 16 | (unsigned int)blocks[0][63];
	weighted = blocks[1][0];
	for (;;)
		continue;
}
