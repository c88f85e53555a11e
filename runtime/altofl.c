#include "fpcore.h"

/* Long to a 32-bit float, rounded to the nearest (ties to even). */
__fl __altofl(__fps32 v)
{
	unsigned char sign = 0;
	__fp32 m = (__fp32)v;

	if (v == 0)
		return *(__fl *)&v;
	if (v < 0) {
		sign = 0x80;
		m = -m; /* unsigned, so that the most negative long has its magnitude */
	}
	return __flround(sign, 158, m);
}
