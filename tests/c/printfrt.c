/* printf, sprintf and vsprintf with formats that are not literals at the
   call: in tables in program memory, built in RAM, passed to functions
   of the program's own. Such a format may hold any flag, width and
   precision, whatever its arguments' types. The strings are what C gives
   (the host's C library, with the 16-bit int and 32-bit long in mind);
   each float is exact in 24 bits. Built with FLOATS, the float
   conversions, whose arguments are floats alone, and %n, whose are
   pointers to RAM alone; else everything else. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#pragma printf_check(format_into) const

/* Cases passed per group; the first wrong output. */
volatile unsigned char passed[6];
volatile char bad[24];

char buf[40];
char out[40];
unsigned char out_len;

void putch(char c)
{
	if (out_len < sizeof out - 1)
		out[out_len++] = c;
}

static void check(unsigned char group, const char *want, int n)
{
	unsigned char i;

	if (strcmp(buf, want) == 0 && n == (int)strlen(want)) {
		passed[group]++;
		return;
	}
	if (bad[0])
		return;
	for (i = 0; i < sizeof bad - 1 && buf[i]; i++)
		bad[i] = buf[i];
	if (i == 0)
		bad[0] = '?';
}

/* A printf-like function of the program's own: its calls are checked. */
int format_into(char *s, const char *f, ...)
{
	va_list ap;
	int n;

	va_start(ap, f);
	n = vsprintf(s, f, ap);
	va_end(ap);
	return n;
}

#ifdef FLOATS
struct float_case {
	const char *format;
	double v;
	const char *want;
};

static const struct float_case floats[] = {
	{"%f", 2.5, "2.500000"},
	{"%+f", 2.5, "+2.500000"},
	{"% f", 2.5, " 2.500000"},
	{"%010.2f", -2.5, "-000002.50"},
	{"%-10.1f|", 2.5, "2.5       |"},
	{"%.0f", 2.5, "2"},
	{"%#.0f", 3.0, "3."},
	{"%e", 1234.5, "1.234500e+03"},
	{"%E", 1234.5, "1.234500E+03"},
	{"%.2e", -0.375, "-3.75e-01"},
	{"%+.3E", 0.125, "+1.250E-01"},
	{"%g", 1234.5, "1234.5"},
	{"%G", 1.52587890625e-05, "1.52588E-05"},
	{"%g", 100000.0, "100000"},
	{"%g", 1000000.0, "1e+06"},
	{"%#g", 2.5, "2.50000"},
	{"%-+12.3g|", 1234.5, "+1.23e+03   |"},
	{"%Lf", 2.5, "2.500000"},
	{"%.3Le", 0.125, "1.250e-01"},
	{"%LG", 1000000.0, "1E+06"},
	{"%5.1f", 0.0625, "  0.1"},
	{"% 08.3f", 2.5, " 002.500"},
	{"%+g", 0.0, "+0"},
	{"%e", 0.0, "0.000000e+00"},
	{"% E", -0.0625, "-6.250000E-02"},
	{"%012.3e", 1234.5, "0001.234e+03"},
	{"%#.3g", 1.0, "1.00"},
	{"%-#9.0e|", 10000.0, "1.e+04   |"},
	{"%+.1f%%", 0.75, "+0.8%"},
};


const char *float_format = "%+08.2f|%-#7.0e|%LG";
int count;
short shorter;
long longer;

void main(void)
{
	unsigned char i;
	int n;
	char fmt[8];

	for (i = 0; i < sizeof floats / sizeof *floats; i++) {
		n = sprintf(buf, floats[i].format, floats[i].v);
		check(0, floats[i].want, n);
	}
	n = format_into(buf, float_format, 2.5, 10000.0, 0.125);
	check(1, "+0002.50|1.e+04 |0.125", n);
	out_len = 0;
	n = printf(float_format, -0.375, 3.0, 1e6);
	strcpy(buf, out);
	check(1, "-0000.38|3.e+00 |1E+06", n);

	/* %n, %hn and %ln count what is written so far. */
	strcpy(fmt, "ab%ncd");
	n = sprintf(buf, fmt, &count);
	check(2, "abcd", n);
	if (count == 2)
		passed[2]++;
	strcpy(fmt, "xyz%hn|");
	n = sprintf(buf, fmt, &shorter);
	check(2, "xyz|", n);
	if (shorter == 3)
		passed[2]++;
	strcpy(fmt, "%%%ln");
	n = sprintf(buf, fmt, &longer);
	check(2, "%", n);
	if (longer == 1)
		passed[2]++;
	for (;;)
		continue;
}
#else
struct int_case {
	const char *format;
	int v;
	const char *want;
};

struct long_case {
	const char *format;
	long v;
	const char *want;
};

struct star_case {
	const char *format;
	int a, b, c;
	const char *want;
};

struct string_case {
	const char *format;
	const char *s;
	const char *want;
};

static const struct int_case ints[] = {
	{"%d", 5, "5"},
	{"%+d", 5, "+5"},
	{"%+6d", 5, "    +5"},
	{"%-+8d|", 5, "+5      |"},
	{"% d", 42, " 42"},
	{"% d", -42, "-42"},
	{"%+d", -7, "-7"},
	{"%+ d", 3, "+3"},
	{"% +d", 3, "+3"},
	{"%05d", -42, "-0042"},
	{"%-05d|", 42, "42   |"},
	{"%.3d", 7, "007"},
	{"%8.3d", -7, "    -007"},
	{"%08.3d", 7, "     007"},
	{"%.0d", 0, ""},
	{"%+.0d", 0, "+"},
	{"% .0d", 0, " "},
	{"%i", -32768, "-32768"},
	{"%+i", 32767, "+32767"},
	{"%-+6i|", -3, "-3    |"},
	{"%hd", -1, "-1"},
	{"%+hd", 12, "+12"},
	{"%u", -1, "65535"},
	{"%+u", 5, "5"},
	{"% u", 5, "5"},
	{"%hu", -1, "65535"},
	{"%6u", -25536, " 40000"},
	{"%o", 8, "10"},
	{"%#o", 8, "010"},
	{"%#o", 0, "0"},
	{"%#.3o", 8, "010"},
	{"%#.0o", 0, "0"},
	{"%-#6o|", 64, "0100  |"},
	{"%x", -16657, "beef"},
	{"%X", -16657, "BEEF"},
	{"%#x", 255, "0xff"},
	{"%#X", 255, "0XFF"},
	{"%#x", 0, "0"},
	{"%#08x", 255, "0x0000ff"},
	{"%-#8x|", 255, "0xff    |"},
	{"%#.0x", 0, ""},
	{"[%6.4x]", 171, "[  00ab]"},
	{"% x", 5, "5"},
	{"%+X", 10, "A"},
	{"%hx", 4660, "1234"},
	{"%c", 65, "A"},
	{"%-3c|", 65, "A  |"},
	{"%3c", 65, "  A"},
	{"%+c", 66, "B"},
	{"%%%d%%", 9, "%9%"},
	{"%5d%%", -1, "   -1%"},
};
static const struct long_case longs[] = {
	{"%ld", 100000L, "100000"},
	{"%+6ld", 5L, "    +5"},
	{"%+ld", -2147483647L - 1, "-2147483648"},
	{"%lu", -1L, "4294967295"},
	{"%lx", -559038737L, "deadbeef"},
	{"%#lX", -559038737L, "0XDEADBEEF"},
	{"%lo", 8L, "10"},
	{"%#lo", 511L, "0777"},
	{"%-+12li|", 123456789L, "+123456789  |"},
	{"%012ld", -1L, "-00000000001"},
	{"%.8lx", 2748L, "00000abc"},
	{"% ld", 70000L, " 70000"},
	{"% 09ld", -70000L, "-00070000"},
	{"%-#12lx|", 19088743L, "0x1234567   |"},
	{"%.0lu", 0L, ""},
};
static const struct star_case stars[] = {
	{"%*d", 6, 42, 0, "    42"},
	{"%*d|%d", -6, 42, 1, "42    |1"},
	{"%-*d|%d", 6, 42, 2, "42    |2"},
	{"%.*d|%d", 4, 7, 3, "0007|3"},
	{"%.*d|%d", -1, 7, 4, "7|4"},
	{"%0*d|%d", 5, -3, 5, "-0003|5"},
	{"%+*d|%d", 5, 3, 6, "   +3|6"},
	{"%*.*d", 8, 4, -12, "   -0012"},
	{"%-*.*x|", 8, 3, 171, "0ab     |"},
	{"%#*.*o", 6, 2, 8, "   010"},
	{"%*c|%d", 3, 120, 7, "  x|7"},
	{"% *.*i", 7, 3, 5, "    005"},
};
static const struct string_case strings[] = {
	{"%s", "abc", "abc"},
	{"%5s", "abc", "  abc"},
	{"%-5s|", "abc", "abc  |"},
	{"%.2s", "abc", "ab"},
	{"%5.1s", "abc", "    a"},
	{"%+s", "abc", "abc"},
	{"% s", "abc", "abc"},
	{"%-s", "abc", "abc"},
	{"%.0s|", "abc", "|"},
	{"%10.4s", "abcdefgh", "      abcd"},
	{"%-+6.2s|", "xyz", "xy    |"},
	{"[%s]", "", "[]"},
};

char word[] = "word";
char formats[3][8] = {"%+d", "%-+5d|", "% 05i"};

/* A format that is a parameter. */
static int put_int(char *s, const char *f, int v)
{
	return sprintf(s, f, v);
}

void main(void)
{
	unsigned char i;
	int n;
	char fmt[12];

	for (i = 0; i < sizeof ints / sizeof *ints; i++) {
		n = sprintf(buf, ints[i].format, ints[i].v);
		check(0, ints[i].want, n);
	}
	for (i = 0; i < sizeof longs / sizeof *longs; i++) {
		n = sprintf(buf, longs[i].format, longs[i].v);
		check(1, longs[i].want, n);
	}
	for (i = 0; i < sizeof stars / sizeof *stars; i++) {
		n = sprintf(buf, stars[i].format, stars[i].a, stars[i].b, stars[i].c);
		check(2, stars[i].want, n);
	}
	for (i = 0; i < sizeof strings / sizeof *strings; i++) {
		n = sprintf(buf, strings[i].format, strings[i].s);
		check(3, strings[i].want, n);
	}

	/* Formats in RAM: an array of them, and one built here. */
	n = sprintf(buf, formats[0], 5);
	check(4, "+5", n);
	n = sprintf(buf, formats[1], 5);
	check(4, "+5   |", n);
	n = sprintf(buf, formats[2], 42);
	check(4, " 0042", n);
	strcpy(fmt, "%+6ld|%");
	strcat(fmt, "-4s|");
	n = sprintf(buf, fmt, 5L, word);
	check(4, "    +5|word|", n);
	fmt[0] = '%';
	fmt[1] = '#';
	fmt[2] = '6';
	fmt[3] = 'x';
	fmt[4] = 0;
	n = put_int(buf, fmt, 255);
	check(4, "  0xff", n);
	n = put_int(buf, formats[0], -3);
	check(4, "-3", n);

	/* printf through putch; vsprintf in a function of the program's own. */
	out_len = 0;
	n = printf(formats[1], 7);
	out[out_len] = 0;
	strcpy(buf, out);
	check(5, "+7   |", n);
	n = format_into(buf, formats[2], -7);
	check(5, "-0007", n);
	n = format_into(buf, fmt, 10);
	check(5, "   0xa", n);

	/* %% takes nothing. */
	strcpy(fmt, "100%%");
	n = sprintf(buf, fmt);
	check(5, "100%", n);

	/* %p: as a literal format writes it. */
	strcpy(fmt, "%p");
	sprintf(out, "%p", (void *)word);
	n = sprintf(buf, fmt, (void *)word);
	check(5, out, n);
	for (;;)
		continue;
}
#endif
