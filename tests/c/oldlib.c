/* A program as old portable C writes it: the string functions called
   without <string.h>, and a printf of the program's own that the command
   line renames (-Dprintf=report) so that the library's keeps its name; the
   library's vsprintf, compiled with the program, does the formatting. */
#include <stdarg.h>
#include <stdio.h>

char name[12];
char pad[8];
volatile unsigned char r[12];
volatile unsigned int lens[2];
char line[8];
volatile unsigned char written;

int printf(const char *format, ...)
{
	va_list ap;
	int n;

	va_start(ap, format);
	n = vsprintf(line, format, ap);
	va_end(ap);
	return n;
}

void main(void)
{
	unsigned i;

	strcpy(name, "pic18");
	memset(pad, '-', 5);
	lens[0] = strlen(name);
	lens[1] = strlen(pad);
	strcpy(name + lens[0], pad);
	for (i = 0; i < sizeof r; i++)
		r[i] = name[i];
	written = printf("%s=%u", "n", lens[0]);
	for (;;)
		continue;
}
