/*
 * Timer 0's interrupt counts ticks and sets ticked. tick_start must run first to enable the timer
 * and the interrupts.
 */
#include <tovra18.h>
#include "tick.h"

volatile unsigned char ticks;
volatile bit ticked;

static void count_tick(void)
{
	ticks++;
}

void interrupt on_timer(void)
{
	if (TMR0IF) {
		TMR0IF = 0;
		count_tick();
		ticked = 1;
	}
}

void tick_start(void)
{
	T0CON = 0xC0;	/* on, 8 bits, prescaler 1:2 */
	TMR0IE = 1;
	GIE = 1;
}
