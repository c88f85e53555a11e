/* vsprintf in a printf-like function of the program's own whose calls
   are not checked: it takes a va_list, not "...", or (BYPOINTER) it is
   called only through a pointer. The formats it passes on cannot be read,
   so every feature must be in. The strings are what C gives. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

volatile unsigned char passed;
volatile char bad[16];

char buf[24];

#ifdef BYPOINTER
#pragma printf_check(format_into) const
#else
#pragma printf_check(vformat_into) const

int vformat_into(char *s, const char *f, va_list ap)
{
	return vsprintf(s, f, ap);
}
#endif

int format_into(char *s, const char *f, ...)
{
	va_list ap;
	int n;

	va_start(ap, f);
#ifdef BYPOINTER
	n = vsprintf(s, f, ap);
#else
	n = vformat_into(s, f, ap);
#endif
	va_end(ap);
	return n;
}

int (*to)(char *, const char *, ...) = format_into;

static void check(const char *want, int n)
{
	unsigned char i;

	if (strcmp(buf, want) == 0 && n == (int)strlen(want)) {
		passed++;
		return;
	}
	if (bad[0])
		return;
	for (i = 0; i < sizeof bad - 1 && buf[i]; i++)
		bad[i] = buf[i];
	if (i == 0)
		bad[0] = '?';
}

void main(void)
{
	check("+5", to(buf, "%+d", 5));
	check("  0x1f|", to(buf, "%#6x|", 31));
	check("-100000", to(buf, "%ld", -100000L));
	check("2.50  |", to(buf, "%-6.2f|", 2.5));
	check("ab", to(buf, "%.2s", "abc"));
	for (;;)
		continue;
}
