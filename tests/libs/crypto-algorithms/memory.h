/* <memory.h>, an old name for the memory functions of <string.h>, which
   two of the library's sources include: neither tovra18 nor avr-libc has
   it, so the wrapper gives it to both. */
#include <string.h>
