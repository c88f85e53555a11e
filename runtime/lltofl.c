#include "fpcore.h"

/* Unsigned long to a 32-bit float, rounded to the nearest (ties to even). */
__fl __lltofl(__fp32 v)
{
	if (v == 0)
		return *(__fl *)&v;
	return __flround(0, 158, v);
}
