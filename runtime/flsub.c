#include "fpcore.h"

/* Difference of 32-bit floats: the sum with b's sign inverted. */
__fl __flsub(__fl a, __fl b)
{
	FP32_BYTE(FL_BITS(b), 3) ^= 0x80;
	return __fladd(a, b);
}
