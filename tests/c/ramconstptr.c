/* Pointers to const given only RAM: on a chip whose program memory passes
   64K such a pointer takes three bytes, and reads through it go to RAM. */
struct pair {
	int f0;
	int f1;
};
volatile int ri[4];
volatile long rl;

int deref(const int *p) { return *p; }
long derefl(const long *p) { return *p; }
int through(const struct pair *q) { return q->f0 * 10 + q->f1; }
unsigned char second(const unsigned char *p) { return p[1]; }

void main(void)
{
	int x = 1234;
	long y = 0x1020304L;
	struct pair p = {3, 4};
	unsigned char b[3] = {5, 6, 7};
	ri[0] = deref(&x);
	rl = derefl(&y);
	ri[1] = through(&p);
	ri[2] = second(b);
	ri[3] = deref(&p.f1);
	for (;;)
		continue;
}
