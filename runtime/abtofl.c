#include "fpcore.h"

/* Signed byte to a 32-bit float, exactly: its magnitude normalized, its
 * leading 1 replaced by the exponent's lowest bit. */
__fl __abtofl(signed char v)
{
	__fp32 r;
	unsigned char exp, sign, m;
#define R(i) FP32_BYTE(r, i)

	r = 0;
	if (v != 0) {
		sign = 0;
		m = (unsigned char)v;
		if (v < 0) {
			sign = 0x80;
			m = -m; /* -128 stays 80h, its magnitude unsigned */
		}
		exp = 127 + 7;
		while (!(m & 0x80)) {
			m <<= 1;
			exp--;
		}
		R(2) = m & 0x7F;
		if (exp & 1)
			R(2) |= 0x80;
		R(3) = (exp >> 1) | sign;
	}
	return *(__fl *)&r;
#undef R
}
