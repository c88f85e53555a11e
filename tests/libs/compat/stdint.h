/* <stdint.h>, which the toolchain's headers do not offer, as a user of
   tovra18 supplies it for a library that includes it: the types of a
   target with 8-bit char, 16-bit int and 32-bit long (no 64-bit types).
   Given to tovra18 only; avr-gcc uses its own. */
#include "../../regress/stdint.h"
