#include "fpcore.h"

/* Long to a 24-bit float, rounded to the nearest (ties to even). */
__ft __altoft(__fps32 v)
{
	if (v < 0)
		return __ftround(0x80, 150, 0 - (__fp32)v);
	return __ftround(0, 150, (__fp32)v);
}
