#include "fpcore.h"

/* Quotient of 24-bit floats. An operand with exponent field 0 is a zero of
 * its sign. Restoring division of the 16-bit mantissas, one quotient bit at
 * a time: the kept fraction, a round bit and a spare (the quotient of the
 * mantissas may be below 1), then whether anything remains as the sticky
 * bit. */
__ft __ftdiv(__ft a, __ft b)
{
	unsigned char ea, eb, sign, count;
	__fp24 remainder, divisor, quotient;
	int exp;
#define A(i) FP32_BYTE(FT_BITS(a), i)
#define B(i) FP32_BYTE(FT_BITS(b), i)

	ea = FT_EXP(a);
	eb = FT_EXP(b);
	sign = (A(2) ^ B(2)) & 0x80;
	/* A NaN operand (only an exponent field of 255 can be one), infinity
	 * over infinity and zero over zero give the NaN, without a sign. */
	if (((ea == 255 || eb == 255) && (FT_IS_NAN(a) || FT_IS_NAN(b))) || (ea == 255 && eb == 255) ||
	    (ea == 0 && eb == 0)) {
		FT_BITS(a) = FT_NAN;
		return a;
	}
	if (ea == 255)
		FT_BITS(a) = FT_INF;
	else if (ea == 0)
		FT_BITS(a) = 0;
	else if (eb == 255)
		FT_BITS(a) = 0;
	else if (eb == 0)
		FT_BITS(a) = FT_INF;
	else {
		remainder = FT_BITS(a) & 0x7FFF;
		remainder |= 0x8000;
		divisor = FT_BITS(b) & 0x7FFF;
		divisor |= 0x8000;
		quotient = 0;
		count = 18;
		do {
			quotient <<= 1;
			if (remainder >= divisor) {
				remainder -= divisor;
				FP32_BYTE(quotient, 0) |= 1;
			}
			remainder <<= 1;
		} while (--count != 0);
		quotient <<= 1;
		if (remainder != 0)
			FP32_BYTE(quotient, 0) |= 1;
		exp = ea;
		exp -= eb;
		exp += 132;
		return __ftround(sign, exp, (__fp32)quotient);
	}
	A(2) |= sign;
	return a;
#undef A
#undef B
}
