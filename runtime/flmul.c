#include "fpcore.h"

/* Product of 32-bit floats. An operand with exponent field 0 is a zero of
 * its sign. The 24-bit mantissas make nine byte products of the hardware
 * multiplier: the three of equal bytes stored where they fall, the six
 * others added in place into the bytes at and above theirs, with no
 * product copied. The two lowest bytes go into the sticky bit; the product is normalized, rounded and packed here. */
__fl __flmul(__fl a, __fl b)
{
	unsigned char ea, eb, sign;
	int exp;
	/* The 48-bit product of the mantissas, bytes 2 to 5 the mantissa kept;
	 * bytes 6 and 7, 0, let the sums at byte 3 and the store at byte 4 be
	 * of four bytes. */
	union {
		unsigned char b[8];
		unsigned int w0;
		struct {
			unsigned char pad[4];
			__fp32 x;
		} FP_PACKED at4;
		struct {
			unsigned char pad;
			__fp32 x;
		} FP_PACKED at1;
		struct {
			unsigned char pad[2];
			__fp32 x;
		} FP_PACKED at2;
		struct {
			unsigned char pad[3];
			__fp32 x;
		} FP_PACKED at3;
	} p;
#define A(i) FP32_BYTE(FL_BITS(a), i)
#define B(i) FP32_BYTE(FL_BITS(b), i)
#define M(i) p.b[2 + (i)]
#define E(i) (((unsigned char *)&exp)[i])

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
		/* The products of the low two bytes of each first: their sum is
		 * below 2^32 and leaves bytes 4 and 5 0 for a2 b2 to be stored
		 * over, with byte 6 0. */
		p.w0 = (unsigned int)A(0) * B(0);
		p.at2.x = (unsigned int)A(1) * B(1);
		p.at1.x += (unsigned int)A(0) * B(1);
		p.at1.x += (unsigned int)A(1) * B(0);
		p.at4.x = (unsigned int)A(2) * B(2);
		p.at2.x += (unsigned int)A(0) * B(2);
		p.at2.x += (unsigned int)A(2) * B(0);
		p.at3.x += (unsigned int)A(1) * B(2);
		p.at3.x += (unsigned int)A(2) * B(1);
		if (p.b[0] | p.b[1])
			M(0) |= 1;
		/* The product of two mantissas of [1, 2) is below 4: its leading
		 * 1 is at bit 31 or 30 of the mantissa kept, and up a place in the second case
		 * (eb, at least 1, can give the exponent the 1 less). */
		if (!(M(3) & 0x80)) {
			p.at2.x <<= 1;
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
}
