/* Integer 8x8 forward DCT of two image blocks, rows then columns: each
   8-point line split into sums and differences, then 16-bit values times
   16-bit cosines (4096 is 1.0) summed in 32 bits, as a camera's JPEG
   encoder transforms its blocks.
   RESULTS: dc:2 energy:4 weighted:2 */
#ifdef HOST_CHECK
#include <stdio.h>
typedef short s16;
typedef unsigned short u16;
typedef int s32;
typedef unsigned int u32;
#else
typedef int s16;
typedef unsigned int u16;
typedef long s32;
typedef unsigned long u32;
void bench_done(void) { for (;;) continue; }
#endif
typedef unsigned char u8;

#define BLOCKS 2
#define SHIFT 12

/* cos((2k + 1) u pi / 16) * 4096 for u = 0..7, k = 0..3; row 0 times 1/sqrt(2). */
const s16 cosines[8][4] = {
	{ 2896, 2896, 2896, 2896 },
	{ 4017, 3406, 2276, 799 },
	{ 3784, 1567, -1567, -3784 },
	{ 3406, -799, -4017, -2276 },
	{ 2896, -2896, -2896, 2896 },
	{ 2276, -4017, 799, 3406 },
	{ 1567, -3784, 3784, -1567 },
	{ 799, -2276, 3406, -4017 },
};

s16 blocks[BLOCKS][64];
volatile s16 dc;
volatile u32 energy;
volatile u16 weighted;

/* The first pass: each of the eight rows transformed in place. */
void dct_rows(s16 *v)
{
	s16 sum[4], diff[4];
	s32 acc;
	u8 line, k, u;

	for (line = 0; line < 8; line++, v += 8) {
		for (k = 0; k < 4; k++) {
			sum[k] = v[k] + v[7 - k];
			diff[k] = v[k] - v[7 - k];
		}
		for (u = 0; u < 8; u += 2) {
			acc = 0;
			for (k = 0; k < 4; k++)
				acc += (s32)sum[k] * cosines[u][k];
			v[u] = (s16)((acc + (1 << (SHIFT - 1))) >> SHIFT);
			acc = 0;
			for (k = 0; k < 4; k++)
				acc += (s32)diff[k] * cosines[u + 1][k];
			v[u + 1] = (s16)((acc + (1 << (SHIFT - 1))) >> SHIFT);
		}
	}
}

/* The second pass: each of the eight columns transformed in place. */
void dct_columns(s16 *v)
{
	s16 sum[4], diff[4];
	s32 acc;
	u8 line, k, u;

	for (line = 0; line < 8; line++, v += 1) {
		for (k = 0; k < 4; k++) {
			sum[k] = v[k * 8] + v[(7 - k) * 8];
			diff[k] = v[k * 8] - v[(7 - k) * 8];
		}
		for (u = 0; u < 8; u += 2) {
			acc = 0;
			for (k = 0; k < 4; k++)
				acc += (s32)sum[k] * cosines[u][k];
			v[u * 8] = (s16)((acc + (1 << (SHIFT - 1))) >> SHIFT);
			acc = 0;
			for (k = 0; k < 4; k++)
				acc += (s32)diff[k] * cosines[u + 1][k];
			v[(u + 1) * 8] = (s16)((acc + (1 << (SHIFT - 1))) >> SHIFT);
		}
	}
}

#ifdef HOST_CHECK
int main(void)
#else
void main(void)
#endif
{
	u8 b, x, y, i;
	u32 e = 0;
	u16 w = 0;
	s16 c;

	/* A gradient with a ripple, different in each block. */
	for (b = 0; b < BLOCKS; b++)
		for (y = 0; y < 8; y++)
			for (x = 0; x < 8; x++)
				blocks[b][y * 8 + x] = (s16)((u8)(x * 29 + y * 13 + x * y * 7 + b * 90) >> 1) - 64;
	for (b = 0; b < BLOCKS; b++) {
		dct_rows(blocks[b]);
		dct_columns(blocks[b]);
	}
	for (b = 0; b < BLOCKS; b++)
		for (i = 0; i < 64; i++) {
			c = blocks[b][i];
			e += (u32)(c < 0 ? -c : c);
			w += (u16)c * (u16)(i + 1);
		}
	dc = blocks[0][0];
	energy = e;
	weighted = w;
#ifdef HOST_CHECK
	printf("dc=%u\nenergy=%u\nweighted=%u\n", (u16)dc, energy, weighted);
	return 0;
#else
	bench_done();
#endif
}
