/* 32-bit arithmetic with compares, as an energy meter works on its
   samples: each raw value from a 32-bit generator is scaled by a ratio
   (a signed product and quotient), clamped between limits, the largest
   and smallest kept, its magnitude put into a bucket by a binary search
   of a table, its square root found bit by bit and its square summed.
   RESULTS: peak:4 trough:4 clamped:1 roots:4 rms:2 buckets:2 */
#ifdef HOST_CHECK
#include <stdio.h>
typedef unsigned short u16;
typedef int s32;
typedef unsigned int u32;
#else
typedef unsigned int u16;
typedef long s32;
typedef unsigned long u32;
void bench_done(void) { for (;;) continue; }
#endif
typedef unsigned char u8;

#define SAMPLES 64
#define LIMIT 60000000l

/* Upper bounds of the magnitude buckets, rising. */
const u32 bounds[16] = {
	1000ul, 3000ul, 10000ul, 30000ul, 100000ul, 300000ul, 1000000ul, 3000000ul,
	6000000ul, 10000000ul, 15000000ul, 20000000ul, 30000000ul, 40000000ul, 50000000ul, 60000000ul,
};

volatile s32 peak, trough;
volatile u8 clamped;
volatile u32 roots;
volatile u16 rms, buckets;

u16 root(u32 n)
{
	u32 r = 0, step = 1ul << 30;

	while (step > n)
		step >>= 2;
	while (step != 0) {
		if (n >= r + step) {
			n -= r + step;
			r = (r >> 1) + step;
		} else
			r >>= 1;
		step >>= 2;
	}
	return (u16)r;
}

u8 bucket(u32 v)
{
	u8 lo = 0, hi = 15, mid;

	while (lo < hi) {
		mid = (u8)((lo + hi) >> 1);
		if (v > bounds[mid])
			lo = mid + 1;
		else
			hi = mid;
	}
	return lo;
}

#ifdef HOST_CHECK
int main(void)
#else
void main(void)
#endif
{
	u32 x = 20261213ul, magnitude, squares = 0, root_sum = 0;
	s32 v, high = -LIMIT, low = LIMIT;
	u16 b = 0, q;
	u8 i, over = 0;

	for (i = 0; i < SAMPLES; i++) {
		x = x * 1103515245ul + 12345ul;
		v = (s32)(x >> 12 & 0xFFFFFul) - 0x80000l;
		v = v * 125 / 7;
		if (v > LIMIT / 8) {
			v = LIMIT / 8;
			over++;
		} else if (v < -LIMIT / 8) {
			v = -LIMIT / 8;
			over++;
		}
		if (v > high)
			high = v;
		if (v < low)
			low = v;
		magnitude = v < 0 ? (u32)-v : (u32)v;
		b += (u16)bucket(magnitude) * (i + 1);
		root_sum += root(magnitude);
		q = (u16)(magnitude >> 11);
		squares += (u32)q * q;
	}
	peak = high;
	trough = low;
	clamped = over;
	roots = root_sum;
	rms = root(squares / SAMPLES);
	buckets = b;
#ifdef HOST_CHECK
	printf("peak=%u\ntrough=%u\nclamped=%u\nroots=%u\nrms=%u\nbuckets=%u\n", (u32)peak, (u32)trough, clamped,
	       roots, rms, buckets);
	return 0;
#else
	bench_done();
#endif
}
