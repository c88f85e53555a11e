/* The exact-width integer types of a target with 16-bit int and 32-bit
   long, for csmith's programs: the same text serves tovra18 and the 16-bit
   reference compiler, so both read every type alike. It is the one that
   scripts/regress gives SDCC's tests. */
#include "../regress/stdint.h"
