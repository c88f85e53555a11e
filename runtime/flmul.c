#include "fpcore.h"

/* Product of 32-bit floats. An operand with exponent field 0 is a zero of
 * its sign. The 24-bit mantissas make nine byte products of the hardware
 * multiplier, summed a column of bytes at a time in words that cannot
 * overflow: a whole product and two bytes at most, the high byte going on
 * as the next column's carry. The two lowest bytes go into the sticky
 * bit; the product is normalized, rounded and packed here. */
__fl __flmul(__fl a, __fl b)
{
	unsigned char ea, eb, sign;
	unsigned int w0, w1, w2, x2, w3, x3, t;
	int exp;
	__fp32 mant;
#define A(i) FP32_BYTE(FL_BITS(a), i)
#define B(i) FP32_BYTE(FL_BITS(b), i)
#define M(i) FP32_BYTE(mant, i)
#define E(i) (((unsigned char *)&exp)[i])
#define LO(w) (((unsigned char *)&w)[0])
#define HI(w) (((unsigned char *)&w)[1])

	ea = A(3) + A(3);
	if (A(2) & 0x80)
		ea++;
	eb = B(3) + B(3);
	if (B(2) & 0x80)
		eb++;
	sign = (A(3) ^ B(3)) & 0x80;
	/* Exponent fields 0 and 255 both lie outside 1 to 254. */
	if ((unsigned char)(ea - 1) >= 254 || (unsigned char)(eb - 1) >= 254) {
		if ((ea == 255 && FL_FRAC(a)) || (eb == 255 && FL_FRAC(b)) ||
		    ((ea == 255 || eb == 255) && (ea == 0 || eb == 0))) {
			FL_BITS(a) = FP32_NAN; /* a NaN, or infinity times zero */
			return a;
		}
		if (ea == 255 || eb == 255)
			FL_BITS(a) = FP32_INF;
		else
			FL_BITS(a) = 0;
	} else {
		A(2) |= 0x80;
		B(2) |= 0x80;
		w0 = (unsigned int)A(0) * B(0);
		w1 = (unsigned int)A(1) * B(0);
		w1 += HI(w0);
		t = (unsigned int)A(0) * B(1);
		w1 += LO(t);
		w2 = (unsigned int)A(2) * B(0);
		w2 += HI(w1);
		w2 += HI(t);
		x2 = (unsigned int)A(1) * B(1);
		x2 += LO(w2);
		t = (unsigned int)A(0) * B(2);
		x2 += LO(t);
		w3 = (unsigned int)A(2) * B(1);
		w3 += HI(w2);
		w3 += HI(x2);
		x3 = (unsigned int)A(1) * B(2);
		x3 += LO(w3);
		x3 += HI(t);
		t = (unsigned int)A(2) * B(2);
		t += HI(w3);
		t += HI(x3);
		M(0) = LO(x2);
		if (LO(w0) | LO(w1))
			M(0) |= 1;
		M(1) = LO(x3);
		M(2) = LO(t);
		M(3) = HI(t);
		/* The product of two mantissas of [1, 2) is below 4: its leading
		 * 1 is at bit 31 or 30 of mant, and up a place in the second case
		 * (eb, at least 1, can give the exponent the 1 less). */
		if (!(M(3) & 0x80)) {
			mant <<= 1;
			eb--;
		}
		exp = ea;
		exp += eb;
		exp -= 126;
		/* The guard byte against half the last place kept. */
		if ((M(0) & 0x80) && ((M(0) & 0x7F) || (M(1) & 1))) {
			M(1)++;
			if (M(1) == 0) {
				M(2)++;
				if (M(2) == 0) {
					M(3)++;
					if (M(3) == 0) {
						M(3) = 0x80;
						exp++;
					}
				}
			}
		}
		/* Outside 1 to 254 (by its bytes: no 16-bit compare), zero when
		 * too small for a normal number, for there are no denormals, and
		 * infinity when too large. */
		if (E(1) != 0 || E(0) == 0 || E(0) == 255) {
			if ((E(1) & 0x80) || (E(1) == 0 && E(0) == 0))
				FL_BITS(a) = 0;
			else
				FL_BITS(a) = FP32_INF;
		} else {
			/* The exponent's lowest bit replaces the leading 1. */
			A(0) = M(1);
			A(1) = M(2);
			A(2) = M(3) & 0x7F;
			if (E(0) & 1)
				A(2) |= 0x80;
			A(3) = E(0) >> 1;
		}
	}
	A(3) |= sign;
	return a;
#undef A
#undef B
#undef M
#undef E
#undef LO
#undef HI
}
