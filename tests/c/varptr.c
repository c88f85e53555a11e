/* Variadic functions called only through pointers: a global one, a local
   one, an element of a table. Each call binds its arguments in the area
   the pointer's targets share, which must hold them all. */
#include <stdarg.h>

volatile int r[3];
volatile long rl;

int sum(int n, ...)
{
	va_list ap;
	int s = 0;

	va_start(ap, n);
	while (n-- > 0)
		s += va_arg(ap, int);
	va_end(ap);
	return s;
}

long lsum(int n, ...)
{
	va_list ap;
	long s = 0;

	va_start(ap, n);
	while (n-- > 0)
		s += va_arg(ap, long);
	va_end(ap);
	return s;
}

int (*to)(int, ...) = sum;
long (*const ltable[2])(int, ...) = {lsum, lsum};
volatile unsigned char k = 1;

void main(void)
{
	int (*local)(int, ...) = sum;

	r[0] = to(3, 100, 20, 3);
	r[1] = local(4, 1, 2, 3, -4);
	r[2] = to(1, -5);
	rl = ltable[k](2, 100000L, 23L);
	for (;;)
		continue;
}
