#include "fpcore.h"

/* Unsigned byte to a 32-bit float, exactly: the byte normalized, its
 * leading 1 replaced by the exponent's lowest bit. */
__fl __lbtofl(unsigned char v)
{
	__fp32 r;
	unsigned char exp;
#define R(i) FP32_BYTE(r, i)

	r = 0;
	if (v != 0) {
		exp = 127 + 7;
		while (!(v & 0x80)) {
			v <<= 1;
			exp--;
		}
		R(2) = v & 0x7F;
		if (exp & 1)
			R(2) |= 0x80;
		R(3) = exp >> 1;
	}
	return *(__fl *)&r;
#undef R
}
