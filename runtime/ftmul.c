#include "fpcore.h"

/* Product of 24-bit floats. An operand with exponent field 0 is a zero of
 * its sign. The 16-bit mantissas make four byte products of the hardware
 * multiplier, summed in place; the product's lowest byte goes into the
 * sticky bit. */
__ft __ftmul(__ft a, __ft b)
{
	unsigned char ea, eb, sign;
	int exp;
	/* The 32-bit product of the mantissas: bytes 1 to 4 the mantissa
	 * rounded, byte 5 (0) lets the store at byte 2 be of four bytes. */
	union {
		unsigned char b[6];
		unsigned int w0;
		struct {
			unsigned char pad;
			__fp32 x;
		} FP_PACKED at1;
		struct {
			unsigned char pad[2];
			__fp32 x;
		} FP_PACKED at2;
	} p;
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
		/* The products of equal bytes stored where they fall, the two
		 * others added in place; the sum is below 2^32, so byte 4 stays
		 * 0. */
		p.w0 = (unsigned int)A(0) * B(0);
		p.at2.x = (unsigned int)A(1) * B(1);
		p.at1.x += (unsigned int)A(0) * B(1);
		p.at1.x += (unsigned int)A(1) * B(0);
		if (p.b[0])
			p.b[1] |= 1;
		exp = ea;
		exp += eb;
		exp -= 126;
		return __ftround(sign, exp, p.at1.x);
	}
	A(2) |= sign;
	return a;
#undef A
#undef B
}
