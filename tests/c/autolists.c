/* Automatic aggregates initialised by lists whose elements are not all
   constants, as C99 allows and C90 compilers take (a printf's wrapper of
   its output function and argument, a parser's state): parameters,
   function pointers, calls and sums among constants, in nested structures,
   a union (its first member), an array of structures, structures given a
   whole structure's value in place of their list, and lists that leave
   elements out, which are 0. Each function runs twice, so that the
   values of one call never stand for the next's. */
volatile unsigned int r[8];
volatile int rw[6];
volatile unsigned char rb[24];
unsigned char calls;

struct wrap {
	void (*fct)(unsigned int v);
	unsigned int arg;
};

struct point {
	signed char x, y;
};

struct shape {
	unsigned char kind;
	struct point corner[2];
	unsigned int area;
	unsigned char tail[3];
};

union number {
	unsigned int word;
	unsigned char bytes[2];
};

static void set(unsigned int v)
{
	r[0] = v + 1;
}

static void add(unsigned int v)
{
	r[1] += v;
}

static unsigned char next(void)
{
	return ++calls;
}

static void call(void (*fct)(unsigned int v), unsigned int arg)
{
	const struct wrap w = {fct, arg};
	w.fct(w.arg);
}

static unsigned int shapes(signed char x, signed char y, unsigned char at)
{
	struct shape s = {7, {{x, 2}, {3, (signed char)(y + x)}}, (unsigned int)(x * y), {next(), 9}};
	struct point line[3] = {{1, y}, {x}};
	union number n = {(unsigned int)(x + 256 * y)};
	unsigned char partial[5] = {at, (unsigned char)(at + 1)};

	rb[at] = s.kind;
	rb[at + 1] = (unsigned char)s.corner[0].x;
	rb[at + 2] = (unsigned char)s.corner[0].y;
	rb[at + 3] = (unsigned char)s.corner[1].y;
	rb[at + 4] = s.tail[0];
	rb[at + 5] = s.tail[1];
	rb[at + 6] = s.tail[2];
	rb[at + 7] = (unsigned char)(line[0].y + line[1].x + line[1].y + line[2].x + line[2].y);
	rb[at + 8] = n.bytes[0];
	rb[at + 9] = n.bytes[1];
	rb[at + 10] = (unsigned char)(partial[0] + partial[1] + partial[2] + partial[4]);
	s.corner[1].x = 0;
	line[2].y = 5;
	return s.area;
}

struct pair {
	int a, b;
};

struct holder {
	struct pair p;
	int c;
};

struct nest {
	int k;
	struct holder h[2];
};

static struct pair make(int v)
{
	struct pair m = {v, v + 1};
	return m;
}

static void wholes(struct pair x, int n)
{
	struct holder o = {x, 3};
	struct holder q = {n, 4, 5};
	struct nest d = {1, {{make(7), n}, x}};

	rw[0] = o.p.b + o.c;
	rw[1] = q.p.a + q.p.b + q.c;
	rw[2] = d.h[0].p.a + d.h[0].p.b + d.k;
	rw[3] = d.h[0].c;
	rw[4] = d.h[1].p.b;
	rw[5] = d.h[1].c;
	o.c = 0;
	d.h[1].c = 9;
}

void main(void)
{
	call(set, 1699);
	call(add, 20);
	call(add, 22);
	r[2] = shapes(4, 5, 0);
	r[3] = shapes(-3, 6, 12);
	wholes(make(1), 10);
	wholes(make(-4), 20);
	for (;;)
		continue;
}
