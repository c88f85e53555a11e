#include "missing.h"
#ifdef A
#undef A
#endif
#define A(x) ((x)*(x))
A(A(2))
