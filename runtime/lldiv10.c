#include "div10.h"

/* Unsigned long quotient by ten, without a division loop. */
unsigned long __lldiv10(unsigned long x)
{
#define B(i) (((unsigned char *)&x)[i])
	unsigned int mid;
	unsigned char q, r = 0;

	/* Each quotient byte takes the place of the dividend's byte its step
	 * has read for the last time. */
	DIV10_FIRST(B(3), q, r, mid);
	B(3) = q;
	DIV10_STEP(B(2), q, r, mid);
	B(2) = q;
	DIV10_STEP(B(1), q, r, mid);
	B(1) = q;
	DIV10_STEP(B(0), q, r, mid);
	B(0) = q;
	return x;
#undef B
}
