/* Function pointers that are also given a null pointer, from each place a
   pointer's value comes from: an assignment, a return, an argument, an
   initialiser, either side of a choice, a cast of 0 or of a null pointer
   to void. A call through one passes its arguments where its targets read
   them; a null one is tested, never called. */
#define NULL ((void *)0)

volatile unsigned int r[14];

/* Set to null in a function of its own, as an event queue's start does. */
typedef void (*evt_fn)(unsigned char e, unsigned long bp);
static evt_fn fn;
static unsigned int s;
static void on_evt(unsigned char e, unsigned long bp) { s = (unsigned int)(s * 3u + e * 17u + (unsigned int)bp); }
void clear(void) { fn = 0; }
void put(unsigned long n) { if (fn != 0) fn(1, n); }

/* Returned null, directly and from a choice. */
int f2(int a, int b) { return a * 10 + b; }
int (*f1(int a))(int, int) { if (a) return f2; return 0; }
typedef unsigned int (*fn_t)(unsigned int a, unsigned int b);
static unsigned int mul(unsigned int a, unsigned int b) { return a * b; }
static unsigned int dif(unsigned int a, unsigned int b) { return a - b; }
static fn_t choose(unsigned char c) { return c ? 0 : dif; }
static fn_t choose2(unsigned char c) { return c == 2 ? mul : 0; }

/* Passed null, alone and from a choice. */
typedef void (*cb_t)(unsigned int v);
static unsigned int got;
static void on_ev(unsigned int v) { got += v; }
static void reg(cb_t cb, unsigned int v) { if (cb) cb(v); }
static unsigned int call(fn_t f, unsigned int a) { return f ? f(a, 3) : 5; }

/* Null in initialisers: of a variable, of a table, of a member, of a local. */
typedef unsigned char (*op_fn)(unsigned char a, unsigned char b);
static unsigned char add(unsigned char a, unsigned char b) { return a + b; }
static unsigned char sub(unsigned char a, unsigned char b) { return a - b; }
static op_fn init_null = 0;
static op_fn table[3] = { add, 0, sub };
struct handler { unsigned char id; op_fn run; };
static struct handler handlers[2] = { { 1, NULL }, { 2, sub } };

unsigned int by_initialisers(void)
{
	op_fn local = (op_fn)0;
	unsigned int t = 0;
	unsigned char k;
	if (!init_null) init_null = add;
	t += init_null(40, 2);
	for (k = 0; k < 3; k++)
		if (table[k]) t += table[k](100, k);
	for (k = 0; k < 2; k++)
		if (handlers[k].run != NULL) t += handlers[k].run(handlers[k].id, 1);
	if (local == 0) local = sub;
	t += local(9, 3);
	return t;
}

/* Null on either side of a choice, cast, and as a null pointer to void. */
typedef long (*wide_fn)(long a, unsigned char b);
static long shl(long a, unsigned char b) { return a << b; }
static long shr(long a, unsigned char b) { return a >> b; }
static wide_fn pick, pick2;

long by_choices(unsigned char c)
{
	long t = 0;
	pick = c ? 0 : shl;
	if (pick) t += pick(3, 4);
	pick = c ? shr : (wide_fn)0;
	if (pick) t += pick(-256, 2);
	pick2 = (void *)0;
	if (pick2 == (wide_fn)(void *)0) pick2 = c > 1 ? shr : shl;
	t += pick2(1000, 1);
	return t;
}

/* A pointer that may also hold a function at a fixed address, outside
   the program: its calls pass their arguments to the program's function. */
typedef unsigned int (*fixed_fn)(unsigned int a, unsigned int b);
static unsigned int ratio(unsigned int a, unsigned int b) { return a / b; }
static fixed_fn fixed;
void never_called(void) { fixed = (fixed_fn)0x1234; }

void main(void)
{
	unsigned char i, c;
	int (*g)(int, int);
	fn_t h;
	clear();
	fn = on_evt;
	for (i = 0; i < 8; i++)
		put(i + 3u);
	r[0] = s;
	g = f1(1);
	r[1] = g(2, 3);
	r[2] = f1(1)(4, 5);
	r[3] = f1(0) == 0;
	reg(0, 5);
	reg(on_ev, 1699);
	reg(NULL, 7);
	r[4] = got;
	r[5] = by_initialisers();
	r[6] = (unsigned int)by_choices(0);
	r[7] = (unsigned int)by_choices(1);
	r[8] = (unsigned int)by_choices(2);
	for (c = 0; c < 3; c++) {
		r[9] += call(c ? 0 : mul, c + 10);
		h = choose(c);
		if (h) r[10] += h(50, c);
		h = choose2(c);
		if (h != 0) r[11] += h(50, c);
	}
	fixed = ratio;
	r[12] = fixed(1000, 7);
	for (;;)
		continue;
}
