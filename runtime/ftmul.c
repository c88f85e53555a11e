#include "fpcore.h"

/* Product of 24-bit floats. An operand with exponent field 0 is a zero of
 * its sign. The 16-bit mantissas make four byte products of the hardware
 * multiplier; the product's lowest byte goes into the sticky bit. */
__ft __ftmul(__ft a, __ft b)
{
	unsigned char ea, eb, sign;
	unsigned int low;
	int exp;
	__fp32 mant;
#define A(i) FP32_BYTE(FT_BITS(a), i)
#define B(i) FP32_BYTE(FT_BITS(b), i)

	ea = FT_EXP(a);
	eb = FT_EXP(b);
	sign = (A(2) ^ B(2)) & 0x80;
	if (ea == 255 || eb == 255) {
		if (FT_IS_NAN(a) || FT_IS_NAN(b) || ea == 0 || eb == 0) {
			FT_BITS(a) = FT_NAN; /* a NaN, or infinity times zero */
			return a;
		}
		FT_BITS(a) = FT_INF;
	} else if (ea == 0 || eb == 0) {
		FT_BITS(a) = 0;
	} else {
		A(1) |= 0x80;
		B(1) |= 0x80;
		mant = (unsigned int)A(1) * B(1);
		mant <<= 8;
		mant += (unsigned int)A(1) * B(0);
		mant += (unsigned int)A(0) * B(1);
		low = (unsigned int)A(0) * B(0);
		mant += (unsigned char)(low >> 8);
		if ((unsigned char)low)
			FP32_BYTE(mant, 0) |= 1;
		exp = ea;
		exp += eb;
		exp -= 126;
		return __ftround(sign, exp, mant);
	}
	A(2) |= sign;
	return a;
#undef A
#undef B
}
