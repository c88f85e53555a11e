/* Built with --strict: the toolchain's own words are names like any other. */
volatile unsigned char r[8];
unsigned char calls;

typedef unsigned char bdata;
struct far { bdata near; bdata persistent; };

static void f(signed char bank1) { calls += bank1; }
static int interrupt(int bank2, int bank3) { return bank2 - bank3; }

void main(void)
{
	struct far bit = { 3, 4 };
	unsigned char low_priority = 9;

	f(2);
	f(5);
	r[0] = calls;
	r[1] = interrupt(10, 3);
	r[2] = bit.near + bit.persistent;
	r[3] = low_priority;
	for (;;)
		continue;
}
