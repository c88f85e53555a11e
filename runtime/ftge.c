#include "fpcore.h"

/* The order of 24-bit floats a and b: bit 0 set when a >= b, bit 1 when
 * a <= b (see __flge), on their own 24-bit patterns. */
unsigned char __ftge(__ft a, __ft b)
{
	if (FT_IS_NAN(a) || FT_IS_NAN(b))
		return 0;
	if (FT_EXP(a) == 0)
		FT_BITS(a) = 0;
	if (FT_EXP(b) == 0)
		FT_BITS(b) = 0;
	if (FT_BITS(a) == FT_BITS(b))
		return 3;
	if ((FP32_BYTE(FT_BITS(a), 2) ^ FP32_BYTE(FT_BITS(b), 2)) & 0x80)
		return (FP32_BYTE(FT_BITS(b), 2) & 0x80) ? 1 : 2;
	if (FP32_BYTE(FT_BITS(a), 2) & 0x80)
		return FT_BITS(a) < FT_BITS(b) ? 1 : 2;
	return FT_BITS(a) > FT_BITS(b) ? 1 : 2;
}
