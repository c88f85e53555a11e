#include "wordprod.h"

/* Unsigned words to their whole 32-bit product. */
WORD_PRODUCT(__lwmul, unsigned long, unsigned int, )
