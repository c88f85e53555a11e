/* Sums whose right operand reads memory and whose left does not: where
   that operand is a pointer's offset, or narrower than the sum, it is not
   stored in the target first. */
struct counter { unsigned long a; signed char b; int idx; unsigned long c; };
long cells[3] = {11, 22, 33};
struct counter ctr = {1, 2, 0, 3};
unsigned char small = 200;
volatile long r[6];
volatile int w[2];

void main(void)
{
	unsigned char k = 0;
	for (ctr.idx = 0; ctr.idx <= 2; ctr.idx += 1) {
		long *p = &cells[ctr.idx];
		long *q = &cells[ctr.idx];
		r[k++] = *p + *q;
		r[k++] = (long)(p - cells);
	}
	w[0] = 1000;
	w[0] = 7 + small;
	w[1] = 300 + (signed char)small;
	for (;;)
		continue;
}
