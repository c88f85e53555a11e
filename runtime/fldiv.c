#include "fpcore.h"

/* Quotient of 32-bit floats. An operand with exponent field 0 is a zero of
 * its sign. The 24-bit mantissas divide without restoring: what is left
 * of the dividend after each quotient bit is kept less the divisor, so
 * that its sign gives the next bit and one addition or subtraction of the
 * divisor a bit does. The bits gather a byte at a time; the round bit and
 * whether anything remains make the guard byte. */
__fl __fldiv(__fl a, __fl b)
{
	unsigned char ea, eb, sign, bytes, bits, q;
	int exp;
	__fp32 rest, divisor, mant;
#define A(i) FP32_BYTE(FL_BITS(a), i)
#define B(i) FP32_BYTE(FL_BITS(b), i)
#define R(i) FP32_BYTE(rest, i)
#define D(i) FP32_BYTE(divisor, i)
#define M(i) FP32_BYTE(mant, i)

	ea = A(3) + A(3);
	if (A(2) & 0x80)
		ea++;
	eb = B(3) + B(3);
	if (B(2) & 0x80)
		eb++;
	sign = (A(3) ^ B(3)) & 0x80;
	/* A NaN operand (only an exponent field of 255 can be one), infinity
	 * over infinity and zero over zero give the NaN, without a sign. */
	if ((ea == 255 && FL_FRAC(a)) || (eb == 255 && FL_FRAC(b)) || (ea == 255 && eb == 255) ||
	    (ea == 0 && eb == 0)) {
		FL_BITS(a) = FP32_NAN;
		return a;
	}
	if (ea == 255 || eb == 0)
		FL_BITS(a) = FP32_INF;
	else if (ea == 0 || eb == 255)
		FL_BITS(a) = 0;
	else {
		R(3) = 0;
		R(2) = A(2) | 0x80;
		R(1) = A(1);
		R(0) = A(0);
		D(3) = 0;
		D(2) = B(2) | 0x80;
		D(1) = B(1);
		D(0) = B(0);
		exp = ea;
		exp -= eb;
		exp += 127;
		/* A quotient of the mantissas below 1: the dividend doubled. */
		if (rest < divisor) {
			rest <<= 1;
			exp--;
		}
		rest -= divisor;
		mant = 0;
		q = 0;
		bytes = 3;
		do {
			bits = 8;
			do {
				q <<= 1;
				if (R(3) & 0x80) {
					rest <<= 1;
					rest += divisor;
				} else {
					q |= 1;
					rest <<= 1;
					rest -= divisor;
				}
			} while (--bits != 0);
			mant <<= 8;
			M(0) = q;
		} while (--bytes != 0);
		mant <<= 8;
		/* The next bit rounds; the true remainder after it is what is
		 * left, or that plus the divisor when it went below zero. */
		if (R(3) & 0x80) {
			rest += divisor;
		} else {
			M(0) = 0x80;
		}
		if (R(3) | R(2) | R(1) | R(0))
			M(0) |= 1;
		return __flround(sign, exp, mant);
	}
	A(3) |= sign;
	return a;
#undef A
#undef B
#undef R
#undef D
#undef M
}
