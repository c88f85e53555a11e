/* Bubble sort of 48 bytes in RAM, the inner bound shrinking by one each
   pass, then a check that they are in order and a sum of the swaps.
   RESULTS: sorted_ok:1 swaps:2 */
#ifdef HOST_CHECK
#include <stdio.h>
typedef unsigned short u16;
#else
typedef unsigned int u16;
void bench_done(void) { for (;;) continue; }
#endif
typedef unsigned char u8;

#define N 48
volatile u8 sorted_ok;
volatile u16 swaps;
u8 data[N];

#ifdef HOST_CHECK
int main(void)
#else
void main(void)
#endif
{
	u8 i, j, t, x = 7;
	u16 n = 0;

	/* A scrambled start: a byte-wide linear congruential sequence. */
	for (i = 0; i < N; i++) {
		x = x * 13 + 41;
		data[i] = x;
	}
	for (i = 0; i < N - 1; i++)
		for (j = 0; j < N - 1 - i; j++)
			if (data[j] > data[j + 1]) {
				t = data[j];
				data[j] = data[j + 1];
				data[j + 1] = t;
				n++;
			}
	sorted_ok = 1;
	for (i = 1; i < N; i++)
		if (data[i - 1] > data[i])
			sorted_ok = 0;
	swaps = n;
#ifdef HOST_CHECK
	printf("sorted_ok=%u\nswaps=%u\n", sorted_ok, swaps);
	return 0;
#else
	bench_done();
#endif
}
