#include "fpcore.h"

/* A float's 32-bit pattern to a long, the fraction cut off. Below 2^32 in
 * magnitude the result is the value modulo 2^32, so that the same bits
 * serve unsigned long; beyond, it is 7FFFFFFFh for positive values and
 * 80000000h for negative ones; a NaN gives 0. The mantissa, the value
 * times 2^(150 - exp), moves by whole bytes, then bits: five bits or more
 * right as the rest up and a byte down, the top byte being free. */
__fps32 __fptol(__fp32 f)
{
	unsigned char exp, sign, shift;
#define F(i) FP32_BYTE(f, i)

	exp = F(3) + F(3);
	if (F(2) & 0x80)
		exp++;
	sign = F(3) & 0x80;
	if (exp < 127)
		return 0;
	if (exp >= 127 + 32) {
		if (exp == 255 && ((F(2) & 0x7F) | F(1) | F(0)))
			return 0; /* a NaN */
		return sign ? (__fps32)FP32_SIGN : (__fps32)0x7FFFFFFF;
	}
	F(3) = 0;
	F(2) |= 0x80;
	if (exp > 150) {
		shift = exp - 150;
		do
			f <<= 1;
		while (--shift != 0);
	} else {
		shift = 150 - exp;
		while (shift >= 8) {
			f >>= 8;
			shift -= 8;
		}
		if (shift >= 5) {
			do
				f <<= 1;
			while (++shift != 8);
			f >>= 8;
		} else if (shift != 0) {
			do
				f >>= 1;
			while (--shift != 0);
		}
	}
	if (sign)
		f = 0 - f;
	return (__fps32)f;
#undef F
}
