#include "fpcore.h"

/* Unsigned byte to a 24-bit float, exactly. */
__ft __lbtoft(unsigned char v)
{
	return __ftround(0, 150, v);
}
