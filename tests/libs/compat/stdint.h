/* <stdint.h>, which the toolchain's headers do not offer, as a user of
   tovra18 supplies it for a library that includes it: the types of a
   target with 8-bit char, 16-bit int and 32-bit long. Given to tovra18
   only; avr-gcc uses its own. */
#ifndef LIBS_STDINT_H
#define LIBS_STDINT_H
#include "../../regress/stdint.h"
/* long long is 32 bits here, as the toolchain documents: these let a
   header that declares 64-bit functions build; no wrapper calls them. */
typedef long long int64_t;
typedef unsigned long long uint64_t;
#endif
