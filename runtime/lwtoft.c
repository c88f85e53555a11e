#include "fpcore.h"

/* Unsigned word to a 24-bit float, exactly. */
__ft __lwtoft(unsigned int v)
{
	return __ftround(0, 150, v);
}
