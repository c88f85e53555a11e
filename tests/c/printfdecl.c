/* The library's printf family declared by the program itself, as C90
   lets it, without <stdio.h>: sprintf called with formats the analysis
   reads, vsprintf called from a function of the program's own, whose
   formats it cannot read, and sprintf called through a pointer. Strings
   given to %s lie in RAM. */
#include <stdarg.h>

extern int sprintf(char *s, const char *format, ...);
extern int vsprintf(char *s, const char *format, va_list args);

char word[] = "qr";
char plain[8], viav[16], viap[8];
volatile unsigned char r[12];

int format(char *s, const char *f, ...)
{
	va_list ap;
	int n;

	va_start(ap, f);
	n = vsprintf(s, f, ap);
	va_end(ap);
	return n;
}

void main(void)
{
	int (*through)(char *, const char *, ...) = sprintf;
	char fmt[6];

	r[0] = sprintf(plain, "ab%d", 12);
	r[1] = plain[1];
	r[2] = plain[3];
	r[3] = format(viav, "%5s.%-3u|", word, 7);
	r[4] = viav[4];
	r[5] = viav[10];
	fmt[0] = '%';
	fmt[1] = 'x';
	fmt[2] = '|';
	fmt[3] = '%';
	fmt[4] = 'c';
	fmt[5] = 0;
	r[6] = through(viap, fmt, 255, 'z');
	r[7] = viap[3];
	r[8] = sprintf(plain, "%s%c", word, '!');
	r[9] = plain[2];
	r[10] = format(viav, "%X:%o", 0xBEEF, 8);
	r[11] = viav[6];
	for (;;)
		continue;
}
