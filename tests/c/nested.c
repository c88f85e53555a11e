/* Structures nested in one another whose outer ones hold a single member,
   so that several have one size: each keeps its own members. Elements of
   an array of volatile pointers read by a variable index. */
struct in { long f0; unsigned char f1; };
struct mid { struct in f0; };
struct out { struct mid f0; };
struct top { struct out f0; };
struct out g2;
struct top g3;
int slots[3] = {10, 20, 30};
int *volatile table[3] = {&slots[0], &slots[1], &slots[2]};
volatile unsigned char idx = 2;
volatile unsigned char r[6];
volatile long rl;
volatile int rv[2];

unsigned char half(unsigned char a) { return a >> 1; }

void main(void)
{
	int *p;
	g2.f0.f0.f1 = 5;
	g2.f0.f0.f0 = 0x11223344L;
	g3.f0.f0.f0.f1 = 9;
	r[0] = g2.f0.f0.f1;
	r[1] = half(g2.f0.f0.f1 = 8);
	r[2] = g2.f0.f0.f1;
	r[3] = g3.f0.f0.f0.f1;
	r[4] = sizeof g3 == sizeof g2;
	rl = g2.f0.f0.f0;
	table[idx];
	p = table[idx];
	rv[0] = *p;
	rv[1] = *table[idx - 1];
	r[5] = p == &slots[2];
	for (;;)
		continue;
}
