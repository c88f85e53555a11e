/* Automatic aggregates with initialisers, whose initial values are read
   from program memory at each entry: arrays of bytes, words and longs
   written and read again between calls (each call starts from the
   initial values), a string, a structure holding a pointer to RAM and a
   pointer to a constant, an array of pointers, a volatile array, and a
   block larger than a bank together with other locals. */
volatile unsigned char r[12];
volatile int ri[8];
volatile long rl[2];
unsigned char k, calls;
char name[] = "ram";
const char label[] = "rom";

struct entry {
	char tag;
	int weight;
	char *where;
	const char *what;
};

int words(unsigned char i)
{
	int t[40] = {100, -2, 300, 4, 5};
	t[i] += 7;
	t[39] = t[i] * 2;
	return t[i] + t[39] + t[(unsigned char)(i + 1)];
}

long longs(unsigned char i)
{
	long v[3] = {70000, -1, 0x12345678};
	v[i] <<= 1;
	return v[i] + v[2];
}

char text(unsigned char i)
{
	char s[] = "hello";
	char *p[3] = {name, name + 1, name + 2};
	s[0] = 'j';
	return p[i][0] + s[i];
}

int record(unsigned char i)
{
	struct entry e[2] = {{'a', 300, name, label}, {'b', -5, name + 2, label + 1}};
	volatile unsigned char seen[3] = {9, 8, 7};
	e[i].weight += seen[i];
	return e[i].weight + e[i].where[0] + e[i].what[0];
}

unsigned char wide(unsigned char i)
{
	unsigned char big[300 - 60] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
	unsigned char small[4] = {11, 12, 13, 14};
	unsigned char n;
	big[239] = small[i];
	for (n = 0; n < 10; n++)
		big[200 + n] = big[n] + small[n & 3];
	calls++;
	return big[i] + big[239] + big[200 + i] + big[150];
}

void main(void)
{
	k = 1;
	ri[0] = words(0);
	ri[1] = words(k);
	ri[2] = words(0);
	ri[3] = words(4);
	rl[0] = longs(0);
	rl[1] = longs(k);
	r[0] = text(0);
	r[1] = text(k);
	r[2] = text(2);
	ri[4] = record(0);
	ri[5] = record(k);
	ri[6] = record(0);
	r[3] = wide(0);
	r[4] = wide(3);
	r[5] = wide(k);
	r[6] = calls;
	ri[7] = words(38);
	for (;;)
		continue;
}
