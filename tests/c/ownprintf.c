/* A program that defines its own printf, passing the format on to the
   library's vsprintf, and calls the library's sprintf as well: the
   library's printf stays out, and the formats of the program's printf
   calls still reach the library's formatting. */
#include <stdio.h>
#include <stdarg.h>

char out[16];
char more[8];
unsigned char n[2];

int printf(const char *format, ...)
{
	va_list ap;
	int count;

	va_start(ap, format);
	count = vsprintf(out, format, ap);
	va_end(ap);
	return count;
}

void main(void)
{
	n[0] = printf("x=%d,%05u", -42, 17u);
	n[1] = sprintf(more, "%u-%c", 7u, 'q');
	for (;;)
		continue;
}
