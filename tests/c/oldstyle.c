/* Functions defined old-style, called without a prototype: the arguments
   come promoted (a char as an int, a float as a double) and each parameter
   takes its own type. */
volatile int r[6];
volatile long rl;
float fv = 4;
unsigned char cv = 200;

float inc(x)
	float x;
{
	return x + 1;
}

int low(c)
	unsigned char c;
{
	return c + 1;
}

long mix(a, b, s)
	char a;
	long b;
	float s;
{
	return a + b + (long)(s * 2);
}

void main(void)
{
	r[0] = (int)inc(fv);
	r[1] = (int)inc(4.0);
	r[2] = low(cv);
	r[3] = low(0x1234);
	rl = mix(3, 100000L, fv);
	r[4] = (int)mix('a', 1L, 0.5);
	r[5] = inc(fv) == 5;
	for (;;)
		continue;
}
