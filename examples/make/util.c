/*
 * scale multiplies each reading by 1, 2, 4 or 8, chosen by factor's low two bits, and adds 100. It
 * adds the result to a running total and counts the call. average divides the total by the count.
 */
#include "util.h"

unsigned int total;
unsigned char count;
static const unsigned char weights[4] = {1, 2, 4, 8};
static unsigned int offset = 100;

static unsigned int weigh(unsigned int v, unsigned char k)
{
	return v * weights[k & 3];
}

unsigned int scale(unsigned int reading, unsigned char factor)
{
	unsigned int v = weigh(reading, factor) + offset;
	total += v;
	count++;
	return v;
}

unsigned int average(void)
{
	return count ? total / count : 0;
}
