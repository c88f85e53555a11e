/* Three files, built with make either way (see Makefile): the readings
   weighed by util.c, the ticks of tick.c's interrupt. After 300000
   cycles: result holds 3858 (the average), 2102, 4108 and 8124, seen 1. */
#include "util.h"
#include "tick.h"

volatile unsigned int result[4];
volatile unsigned char seen;

void main(void)
{
	unsigned char i;
	tick_start();
	for (i = 0; i < 4; i++)
		result[i] = scale(1000 + i, i);
	while (ticks < 3)
		continue;
	seen = ticked;
	result[0] = average();
	for (;;)
		continue;
}
