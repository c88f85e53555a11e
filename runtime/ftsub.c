#include "fpcore.h"

/* Difference of 24-bit floats: the sum with b's sign inverted. */
__ft __ftsub(__ft a, __ft b)
{
	FP32_BYTE(FT_BITS(b), 2) ^= 0x80;
	return __ftadd(a, b);
}
