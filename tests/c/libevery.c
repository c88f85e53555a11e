/* A call of every function of the C library, each pointer argument once
   into RAM and once into program memory where the function takes one: the
   library's sources are compiled for the chip of the program, and this
   builds them all. */
#include <assert.h>
#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Each result is added into these volatile sums, so every call's value is used. */
volatile unsigned long sink;
volatile double dsink;
/* ram and rom hold the same text, one in RAM and one as const, so a function can be given a
   pointer of each kind. */
char ram[32] = "12.5e1 abc,def";
char out[40];
const char rom[] = "12.5e1 abc,def";
char *end;
jmp_buf jump;

void putch(char c)
{
	sink += (unsigned char)c;
}

/* Compares single bytes by subtraction; qsort and bsearch below use it on elements one byte wide. */
static int by_char(const void *a, const void *b)
{
	return *(const char *)a - *(const char *)b;
}

static int print_into(char *to, const char *format, ...)
{
	va_list ap;
	int n;

	va_start(ap, format);
	n = vsprintf(to, format, ap);
	va_end(ap);
	/* vsprintf has already walked ap, so ap is ended and started again before vprintf reads the
	   same arguments from the first one. */
	va_start(ap, format);
	n += vprintf(format, ap);
	va_end(ap);
	return n;
}

static void blocks(void)
{
	sink += (unsigned long)memcpy(out, rom, 4) + (unsigned long)memcpy(out, ram, 4);
	/* In memmove(out + 1, out, 4) the source and destination overlap by three bytes. */
	sink += (unsigned long)memmove(out, rom, 4) + (unsigned long)memmove(out + 1, out, 4);
	sink += (unsigned long)memset(out, 'x', 3);
	sink += memcmp(ram, rom, 4) + memcmp(out, ram, 4);
	sink += (unsigned long)memchr(ram, 'a', 10) + (unsigned long)memchr(rom, 'a', 10);
}

static void strings(void)
{
	sink += (unsigned long)strcpy(out, rom) + (unsigned long)strncpy(out, ram, 5);
	sink += (unsigned long)strcat(out, rom + 10) + (unsigned long)strncat(out, ram, 2);
	sink += strcmp(ram, rom) + strncmp(rom, out, 3) + strcoll(ram, rom) + strxfrm(out, rom, 5);
	sink += (unsigned long)strchr(ram, ',') + (unsigned long)strchr(rom, ',');
	sink += (unsigned long)strrchr(ram, 'e') + (unsigned long)strrchr(rom, 'e');
	sink += strspn(ram, "0123456789") + strspn(rom, ram) + strcspn(ram, ",") + strcspn(rom, out);
	sink += (unsigned long)strpbrk(ram, ",.") + (unsigned long)strpbrk(rom, out);
	sink += (unsigned long)strstr(ram, "abc") + (unsigned long)strstr(rom, out);
	/* The call with 0 goes on in out from where the first strtok stopped, with its delimiters
	   taken from rom + 6. */
	sink += (unsigned long)strtok(out, ",") + (unsigned long)strtok(0, rom + 6);
	sink += strlen(ram) + strlen(rom) + (unsigned long)strerror(errno);
}

static void utilities(void)
{
	div_t d = div(7, 2);
	ldiv_t ld = ldiv(7L, 2L);

	sink += abs(-3) + labs(-4L) + d.quot + ld.rem;
	sink += atoi(ram) + atol(rom);
	/* Base 0 lets strtol take the base from the text's prefix; strtoul is given no end pointer to
	   set. */
	sink += strtol(ram, &end, 10) + strtol(rom, &end, 0) + strtoul(ram, &end, 16) + strtoul(rom, 0, 8);
	dsink = atof(ram) + atof(rom) + strtod(ram, &end) + strtod(rom, &end);
	srand(3);
	sink += rand();
	/* qsort sorts the first four bytes of out in place, which is the order bsearch needs. */
	qsort(out, 4, 1, by_char);
	sink += (unsigned long)bsearch(ram, out, 4, 1, by_char) + (unsigned long)bsearch(rom, out, 4, 1, by_char);
	sink += isalnum(ram[0]) + isalpha(ram[1]) + iscntrl(ram[2]) + isdigit(rom[0]) + isgraph(rom[1]);
	sink += islower(ram[3]) + isprint(ram[4]) + ispunct(ram[5]) + isspace(ram[6]) + isupper(ram[7]);
	sink += isxdigit(ram[8]) + tolower(ram[9]) + toupper(rom[9]);
}

static void mathematics(void)
{
	int e;
	double whole;

	/* Each line starts from the dsink the previous line left. frexp's exponent in e goes on to
	   ldexp, and modf's whole part goes on to pow. */
	dsink = acos(dsink) + asin(dsink) + atan(dsink) + atan2(dsink, 1.0) + cos(dsink) + sin(dsink) + tan(dsink);
	dsink = cosh(dsink) + sinh(dsink) + tanh(dsink) + exp(dsink) + frexp(dsink, &e) + ldexp(dsink, e);
	dsink = log(dsink) + log10(dsink) + modf(dsink, &whole) + pow(dsink, whole) + sqrt(dsink) + ceil(dsink);
	dsink = fabs(dsink) + floor(dsink) + fmod(dsink, 2.0);
}

static void output(void)
{
	sink += putchar('a') + puts(rom) + puts(ram) + printf(rom) + printf("%s%s%f", ram, rom, dsink);
	sink += sprintf(out, "%d %s %s", 5, rom, ram) + print_into(out, "%u%s", 7u, rom);
}

void main(void)
{
	blocks();
	strings();
	utilities();
	mathematics();
	output();
	/* setjmp returns 0 the first time, so longjmp runs once; the second return, with 2, skips the
	   call. */
	if (setjmp(jump) == 0)
		longjmp(jump, 2);
	assert(sink != 1);
	for (;;)
		continue;
}
