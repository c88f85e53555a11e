extern unsigned long __lldivk(unsigned long x, unsigned long m, unsigned char shift);

/* A long's remainder by the constant d (its magnitude for a signed one),
 * x less the quotient (__lldivk, without the divisor's sign) times d: the
 * remainder of a signed x keeps the sign of x. */
unsigned long __llmodk(unsigned long x, unsigned long m, unsigned char shift, unsigned long d)
{
	return x - __lldivk(x, m, shift & 0xBF) * d;
}
