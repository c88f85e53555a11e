#include "wordprod.h"

/* Signed words to their whole 32-bit product: the product of their bits,
 * less each operand times 2^16 where the other is negative (a negative
 * word's bits read 2^16 more than its value). */
WORD_PRODUCT(__awmul, long, int,
	if (multiplier < 0) high -= (unsigned int)multiplicand;
	if (multiplicand < 0) high -= (unsigned int)multiplier)
