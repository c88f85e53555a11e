/* Unsigned long remainder of a division by ten, without the quotient: 256
 * leaves 1 over by five, so the sum of the dividend's bytes leaves what it
 * leaves by five; of the two remainders by ten with that remainder by five,
 * the one of the dividend's parity. */
unsigned long __llmod10(unsigned long x)
{
#define B(i) (((unsigned char *)&x)[i])
	unsigned int sum = B(0);
	unsigned char r;

	sum += B(1);
	sum += B(2);
	sum += B(3);
	/* The sum is below 400h: its high byte adds to its low byte's remainder. */
	r = (unsigned char)((unsigned char)sum % 5 + (unsigned char)(sum >> 8));
	if (r >= 5)
		r -= 5;
	if ((r ^ B(0)) & 1)
		r += 5;
	return r;
#undef B
}
