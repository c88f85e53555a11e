#include "fpcore.h"

/* The order of 32-bit floats a and b: bit 0 set when a >= b, bit 1 when
 * a <= b, so 3 when they are equal and 0 when either is a NaN, on their
 * own patterns. Zeros of both signs, and patterns of exponent field 0,
 * are equal. */
unsigned char __flge(__fl a, __fl b)
{
#define A(i) FP32_BYTE(FL_BITS(a), i)
#define B(i) FP32_BYTE(FL_BITS(b), i)

	/* An exponent field of 255 is one of the top byte's 7Fh and the next
	 * byte's top bit; a NaN's has a fraction too. */
	if ((A(3) & 0x7F) == 0x7F && (A(2) & 0x80) && FL_FRAC(a))
		return 0;
	if ((B(3) & 0x7F) == 0x7F && (B(2) & 0x80) && FL_FRAC(b))
		return 0;
	if (!(A(3) & 0x7F) && !(A(2) & 0x80))
		FL_BITS(a) = 0;
	if (!(B(3) & 0x7F) && !(B(2) & 0x80))
		FL_BITS(b) = 0;
	if (FL_BITS(a) == FL_BITS(b))
		return 3;
	if ((A(3) ^ B(3)) & 0x80)
		return (B(3) & 0x80) ? 1 : 2;
	if (A(3) & 0x80)
		return FL_BITS(a) < FL_BITS(b) ? 1 : 2;
	return FL_BITS(a) > FL_BITS(b) ? 1 : 2;
#undef A
#undef B
}
