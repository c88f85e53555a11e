#include "fpcore.h"

/* Unsigned word to a 32-bit float, exactly: the word normalized by a byte,
 * then bits, its leading 1 replaced by the exponent's lowest bit. */
__fl __lwtofl(unsigned int v)
{
	__fp32 r;
	unsigned char exp;
#define V(i) (((unsigned char *)&v)[i])
#define R(i) FP32_BYTE(r, i)

	r = 0;
	if (v != 0) {
		exp = 127 + 15;
		if (!V(1)) {
			V(1) = V(0);
			V(0) = 0;
			exp -= 8;
		}
		while (!(V(1) & 0x80)) {
			v <<= 1;
			exp--;
		}
		R(1) = V(0);
		R(2) = V(1) & 0x7F;
		if (exp & 1)
			R(2) |= 0x80;
		R(3) = exp >> 1;
	}
	return *(__fl *)&r;
#undef V
#undef R
}
