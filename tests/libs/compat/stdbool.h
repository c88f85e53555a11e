/* <stdbool.h>, which the toolchain's headers do not offer (nor _Bool), as
   a user of tovra18 supplies it for a library that includes it. Given to
   tovra18 only; avr-gcc uses its own. */
#ifndef LIBS_STDBOOL_H
#define LIBS_STDBOOL_H
#define bool unsigned char
#define true 1
#define false 0
#define __bool_true_false_are_defined 1
#endif
