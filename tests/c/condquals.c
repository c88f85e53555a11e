/* A conditional between pointers to a target in RAM and to the same
   target, const, in program memory points to a const target: read through
   it, each arm reaches its own object. */
struct S {
	int a;
	char b;
};
struct S s1 = {1, 'r'};
const struct S cs = {2, 'c'};
const char rom_text[] = "rom";
char ram_text[] = "ram";
volatile unsigned char k[2] = {1, 0};
volatile int r[4];

void main(void)
{
	const struct S *p = k[0] ? &s1 : &cs;
	const struct S *q = k[1] ? &s1 : &cs;
	const char *t = k[1] ? ram_text : rom_text;
	r[0] = p->a + p->b;
	r[1] = q->a + q->b;
	r[2] = (k[0] ? &cs : &s1)->a;
	r[3] = t[0] + (k[0] ? ram_text : rom_text)[1];
	for (;;)
		continue;
}
