#include "fpcore.h"

/* Unsigned long to a 24-bit float, rounded to the nearest (ties to even). */
__ft __lltoft(__fp32 v)
{
	return __ftround(0, 150, v);
}
