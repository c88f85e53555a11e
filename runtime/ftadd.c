#include "fpcore.h"

/* Sum of 24-bit floats. An operand with exponent field 0 is a zero of its
 * sign. The mantissas take bits 23 to 8 of a long, the guard byte below and
 * room for a carry above. */
__ft __ftadd(__ft a, __ft b)
{
	unsigned char ea, eb, shift, sign;
	__fp32 ma, mb;
#define A(i) FP32_BYTE(FT_BITS(a), i)
#define B(i) FP32_BYTE(FT_BITS(b), i)
#define MA(i) FP32_BYTE(ma, i)
#define MB(i) FP32_BYTE(mb, i)

	ea = FT_EXP(a);
	eb = FT_EXP(b);
	if (ea == 255 || eb == 255) {
		if (FT_IS_NAN(a) || FT_IS_NAN(b))
			FT_BITS(a) = FT_NAN;
		else if (ea != 255)
			a = b;
		else if (eb == 255 && ((A(2) ^ B(2)) & 0x80))
			FT_BITS(a) = FT_NAN; /* infinities of opposite signs */
		return a;
	}
	if (eb == 0) {
		if (ea == 0) { /* the sum of two zeros is -0 only when both are */
			A(2) &= B(2) & 0x80;
			A(1) = 0;
			A(0) = 0;
		}
		return a;
	}
	if (ea == 0)
		return b;
	/* ma is the operand of the larger exponent, mb the other, shifted
	 * down to it; the sum takes ma's sign. */
	MA(3) = 0;
	MA(0) = 0;
	MB(3) = 0;
	MB(0) = 0;
	if (ea >= eb) {
		MA(2) = A(1) | 0x80;
		MA(1) = A(0);
		MB(2) = B(1) | 0x80;
		MB(1) = B(0);
		sign = A(2) & 0x80;
		shift = ea - eb;
	} else {
		MA(2) = B(1) | 0x80;
		MA(1) = B(0);
		MB(2) = A(1) | 0x80;
		MB(1) = A(0);
		sign = B(2) & 0x80;
		shift = eb - ea;
		ea = eb;
	}
	if (shift >= 24) {
		mb = 1; /* only the sticky bit is left */
	} else {
		/* Whole bytes first, their bits gathered into the sticky bit. */
		while (shift >= 8) {
			if (MB(0)) {
				mb >>= 8;
				MB(0) |= 1;
			} else {
				mb >>= 8;
			}
			shift -= 8;
		}
		while (shift != 0) {
			if (MB(0) & 1) {
				mb >>= 1;
				MB(0) |= 1;
			} else {
				mb >>= 1;
			}
			shift--;
		}
	}
	if ((A(2) ^ B(2)) & 0x80) {
		ma -= mb;
		if (ma == 0) {
			FT_BITS(a) = 0; /* x - x is +0 */
			return a;
		}
		/* Only equal exponents can leave the second the larger. */
		if (MA(3)) {
			ma = 0 - ma;
			sign ^= 0x80;
		}
	} else {
		ma += mb;
	}
	return __ftround(sign, ea, ma);
#undef A
#undef B
#undef MA
#undef MB
}
