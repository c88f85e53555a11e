#include "fpcore.h"

/* Signed word to a 24-bit float, exactly. */
__ft __awtoft(int v)
{
	if (v < 0)
		return __ftround(0x80, 150, (unsigned int)(0 - (unsigned int)v));
	return __ftround(0, 150, (unsigned int)v);
}
