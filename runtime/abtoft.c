#include "fpcore.h"

/* Signed byte to a 24-bit float, exactly. */
__ft __abtoft(signed char v)
{
	if (v < 0)
		return __ftround(0x80, 150, (unsigned char)-v);
	return __ftround(0, 150, (unsigned char)v);
}
