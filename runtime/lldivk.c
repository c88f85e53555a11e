/* A long's quotient by a constant divisor, from the reciprocal m the code
 * generator works out for it (codegen/target/arith.cpp): the high word of
 * the 64-bit product x m, to which x is added when the reciprocal has 33
 * bits (bit 7 of shift; the sum's carry is its 33rd bit), shifted right by
 * the low five bits of shift. A signed dividend (bit 5) is divided by its
 * magnitude and the quotient negated when it is negative or, by bit 6, the
 * divisor is, but not both. The product's columns are summed
 * from the low one up, each byte product added in where it falls and the
 * sum moved down a byte at each column's end: only the carries of the low
 * four columns are kept. */
#define X(i) (((unsigned char *)&x)[i])
#define M(i) (((unsigned char *)&m)[i])
#define P(i, j) ((unsigned int)X(i) * M(j))

unsigned long __lldivk(unsigned long x, unsigned long m, unsigned char shift)
{
	unsigned long sum, high;
	unsigned char negative = shift & 0x40;

	if ((shift & 0x20) && (X(3) & 0x80)) {
		x = ~x;
		x++;
		negative ^= 0x40;
	}
	sum = P(0, 1);
	sum += P(1, 0);
	sum += (unsigned char)(P(0, 0) >> 8);
	sum >>= 8;
	sum += P(0, 2);
	sum += P(1, 1);
	sum += P(2, 0);
	sum >>= 8;
	sum += P(0, 3);
	sum += P(1, 2);
	sum += P(2, 1);
	sum += P(3, 0);
	sum >>= 8;
	sum += P(1, 3);
	sum += P(2, 2);
	sum += P(3, 1);
	((unsigned char *)&high)[0] = (unsigned char)sum;
	sum >>= 8;
	sum += P(2, 3);
	sum += P(3, 2);
	((unsigned char *)&high)[1] = (unsigned char)sum;
	sum >>= 8;
	sum += P(3, 3);
	((unsigned char *)&high)[2] = (unsigned char)sum;
	((unsigned char *)&high)[3] = ((unsigned char *)&sum)[1];
	if (shift & 0x80) {
		/* (high + x) >> 1, as the halves' sum and the carry of their low bits */
		negative |= (unsigned char)high & X(0) & 1;
		high >>= 1;
		x >>= 1;
		high += x;
		high += negative & 1;
		shift--;
	}
	high >>= shift & 0x1F;
	if (negative & 0x40) {
		high = ~high;
		high++;
	}
	return high;
}
