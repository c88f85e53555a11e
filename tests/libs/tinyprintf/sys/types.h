/* <sys/types.h>, which tinyprintf includes for size_t: tovra18 has no
   such header and avr-libc's gives no size_t, so the wrapper gives its
   own to both compilers. */
#ifndef LIBS_SYS_TYPES_H
#define LIBS_SYS_TYPES_H
#include <stddef.h>
#endif
