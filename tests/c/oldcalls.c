/* Calls through declarations of no prototype whose values are dropped:
   the parameters take the kinds of the arguments passed, and the results
   are returned in the kinds they hold, whether of the program or of the
   library; through a pointer of no prototype too. Functions whose
   addresses are taken but which are never called build, with pointer
   parameters of data and of functions; and a pointer never set may be
   called where the program never gets. A function nothing names leaves
   the pointers its body stores to as they are. */
#include <stddef.h>
#include <stdlib.h>

volatile unsigned char r[16];
volatile int ri[5];

char *same();
int *next();
const char *first();
struct pair { char *p; char n; };
struct pair wrap();
typedef void (*action)(void);
action pass();
char *late();
char *late(char *p);
extern char *strcpy();
extern void *memset();

char buf[6] = "xyz", other[4];
int words[3] = {10, 20, 30};
const char table[] = "TAB";
unsigned char ticks;
void tick(void) { ticks++; }

void sortit(int *a, int n, int (*c)(int, int))
{
	int i, t;
	for (i = 1; i < n; i++)
		if (c(a[i - 1], a[i]) > 0) {
			t = a[i];
			a[i] = a[i - 1];
			a[i - 1] = t;
		}
}

long (*fp)(const char *, char **, int);
void (*fq)(void *, size_t, size_t, int (*)(const void *, const void *));
void (*fs)(int *, int, int (*)(int, int));
char *(*loose)();
void (*never)(int);
struct ops {
	void (*f)(int);
	int n;
} ops;
void (*table_of[2])(int);
volatile unsigned char zero;

long held;
long *at_held = &held;
long **at_at_held = &at_held;
void unnamed(long **pp, long *p, const char *s, const char **end)
{
	*pp = p;
	*at_at_held = *pp;
	*end = s;
}

void main(void)
{
	same(buf);
	same(other);
	next(words);
	first(table);
	wrap(buf);
	pass(tick);
	late(buf);
	strcpy(other, "ab");
	memset(buf + 3, 'm', (size_t)2);
	loose = same;
	loose(buf + 1);
	fp = strtol;
	fq = qsort;
	fs = sortit;
	if (zero) {
		never(3);
		ops.f(4);
		table_of[zero](5);
	}
	r[0] = same(buf) == buf;
	r[1] = *same(buf + 2);
	r[2] = other[0];
	r[3] = other[1];
	r[4] = other[2];
	r[5] = buf[3];
	r[6] = buf[4];
	r[7] = buf[5];
	r[8] = *first(table + 1);
	r[9] = wrap(other).n;
	r[10] = *wrap(buf).p;
	r[11] = fp == strtol;
	r[12] = fq == qsort;
	r[13] = fs == sortit;
	r[14] = *late(other + 1);
	pass(tick)();
	r[15] = ticks;
	ri[0] = *next(words);
	ri[1] = next(words)[1];
	ri[2] = *(int *)loose(words);
	ri[3] = (int)(same(other + 2) - other);
	*at_held = 5;
	ri[4] = (int)held;
	for (;;)
		continue;
}

char *same(char *p) { return p; }
int *next(int *p) { return p + 1; }
const char *first(const char *p) { return p; }
struct pair wrap(char *p)
{
	struct pair w;
	w.p = p;
	w.n = *p + 1;
	return w;
}
action pass(action a) { return a; }
char *late(char *p) { return p; }
