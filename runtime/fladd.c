#include "fpcore.h"

/* Sum of 32-bit floats. An operand with exponent field 0 is a zero of its
 * sign. The mantissas take the top three bytes of a long, the leading 1 at
 * bit 31, and a guard byte below (its lowest bit sticky); the sum is
 * normalized, rounded and packed here, by bytes. */
__fl __fladd(__fl a, __fl b)
{
	unsigned char ea, eb, shift, sign, sticky;
	__fp32 ma, mb;
#define A(i) FP32_BYTE(FL_BITS(a), i)
#define B(i) FP32_BYTE(FL_BITS(b), i)
#define MA(i) FP32_BYTE(ma, i)
#define MB(i) FP32_BYTE(mb, i)

	ea = A(3) + A(3);
	if (A(2) & 0x80)
		ea++;
	eb = B(3) + B(3);
	if (B(2) & 0x80)
		eb++;
	/* Exponent fields 0 and 255 both lie outside 1 to 254. */
	if ((unsigned char)(ea - 1) >= 254 || (unsigned char)(eb - 1) >= 254) {
		if (ea == 255 || eb == 255) {
			if ((ea == 255 && FL_FRAC(a)) || (eb == 255 && FL_FRAC(b)))
				FL_BITS(a) = FP32_NAN;
			else if (ea != 255)
				a = b;
			else if (eb == 255 && ((A(3) ^ B(3)) & 0x80))
				FL_BITS(a) = FP32_NAN; /* infinities of opposite signs */
		} else if (eb == 0) {
			if (ea == 0) { /* the sum of two zeros is -0 only when both are */
				A(3) &= B(3) & 0x80;
				A(2) = 0;
				A(1) = 0;
				A(0) = 0;
			}
		} else {
			a = b;
		}
		return a;
	}
	/* ma is the operand of the larger exponent, mb the other, to be shifted
	 * down to it; the sum takes ma's sign. An operand 26 places below the
	 * other is less than a quarter of its last place, and cannot change
	 * it once rounded. */
	if (ea >= eb) {
		shift = ea - eb;
		if (shift >= 26)
			return a;
		MA(3) = A(2) | 0x80;
		MA(2) = A(1);
		MA(1) = A(0);
		MB(3) = B(2) | 0x80;
		MB(2) = B(1);
		MB(1) = B(0);
		sign = A(3) & 0x80;
	} else {
		shift = eb - ea;
		if (shift >= 26)
			return b;
		MA(3) = B(2) | 0x80;
		MA(2) = B(1);
		MA(1) = B(0);
		MB(3) = A(2) | 0x80;
		MB(2) = A(1);
		MB(1) = A(0);
		sign = B(3) & 0x80;
		ea = eb;
	}
	MA(0) = 0;
	MB(0) = 0;
	/* Whole bytes first, then bits. Within a shift of less than a byte
	 * only the empty guard byte fills; past a byte, what falls out is kept
	 * as the sticky bit. */
	if (shift >= 8) {
		sticky = 0;
		do {
			sticky |= MB(0);
			mb >>= 8;
			shift -= 8;
		} while (shift >= 8);
		if (shift != 0) {
			do {
				if (MB(0) & 1)
					sticky = 1;
				mb >>= 1;
			} while (--shift != 0);
		}
		if (sticky)
			MB(0) |= 1;
	} else if (shift != 0) {
		do
			mb >>= 1;
		while (--shift != 0);
	}
	/* mb keeps its leading 1 at bit 31 only when the exponents are equal. */
	if ((A(3) ^ B(3)) & 0x80) {
		/* Only equal exponents can leave the second the larger, or the
		 * two equal. */
		if ((MB(3) & 0x80) && ma <= mb) {
			if (ma == mb) {
				FL_BITS(a) = 0; /* x - x is +0 */
				return a;
			}
			ma = mb - ma;
			sign ^= 0x80;
		} else {
			ma -= mb;
		}
		/* Normalized: the leading 1 back up to bit 31, the exponent down;
		 * a whole byte or more is lost only where no bit fell out, and
		 * the difference is exact. */
		if (!(MA(3) & 0x80)) {
			shift = 0;
			while (!MA(3)) {
				ma <<= 8;
				shift += 8;
			}
			while (!(MA(3) & 0x80)) {
				ma <<= 1;
				shift++;
			}
			/* Below exponent 0 whatever rounding does (only a shift of
			 * one place can follow an inexact difference). */
			if (shift > ea)
				goto zero;
			ea -= shift;
		}
	} else {
		ma += mb;
		/* A carry out of the top byte, which equal exponents always make
		 * and which otherwise leaves bit 31 clear: one place down, the
		 * carry as the leading 1, what falls out kept as the sticky
		 * bit. */
		if ((MB(3) & 0x80) || !(MA(3) & 0x80)) {
			sticky = MA(0) & 1;
			ma >>= 1;
			MA(3) |= 0x80;
			MA(0) |= sticky;
			if (++ea == 255)
				goto infinity;
		}
	}
	/* The guard byte against half the last place kept. */
	if ((MA(0) & 0x80) && ((MA(0) & 0x7F) || (MA(1) & 1))) {
		MA(1)++;
		if (MA(1) == 0) {
			MA(2)++;
			if (MA(2) == 0) {
				MA(3)++;
				if (MA(3) == 0) {
					MA(3) = 0x80;
					if (++ea == 255)
						goto infinity;
				}
			}
		}
	}
	/* No denormals: below the smallest normal number is zero. */
	if (ea == 0)
		goto zero;
	/* The exponent's lowest bit replaces the leading 1. */
	A(0) = MA(1);
	A(1) = MA(2);
	A(2) = MA(3) & 0x7F;
	if (ea & 1)
		A(2) |= 0x80;
	A(3) = ea >> 1;
	A(3) |= sign;
	return a;
infinity:
	FL_BITS(a) = FP32_INF;
	A(3) |= sign;
	return a;
zero:
	FL_BITS(a) = 0;
	A(3) = sign;
	return a;
#undef A
#undef B
#undef MA
#undef MB
}
