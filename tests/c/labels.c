/* Labels of the source reached only by jumps: several in one function,
   one after a goto reached by a jump back, one inside an if (0), one
   before a loop whose body has a label of its own; one name in two
   functions. */
volatile unsigned char r[7];
unsigned char n;
long e;

void counted(unsigned char p)
{
	goto test;
again:
	n++;
	p--;
test:
	if (p)
		goto again;
}

unsigned char hidden(unsigned char k)
{
	unsigned char t = 0;
	if (0) {
inside:
		t += 10;
		k--;
	}
	if (k > 1)
		goto inside;
	return t;
}

unsigned char nested(void)
{
	unsigned char m = 1;
	goto bd;
bd:
	m = 5;
	while (0 < e)
	bh: {
		e--;
	}
	return m;
}

unsigned char chain(unsigned char x)
{
	if (x == 1)
		goto one;
	if (x == 2)
		goto two;
	goto three;
two:
	x += 20;
one:
	x += 10;
three:
	return x;
}

unsigned char again(unsigned char x)
{
	goto test;
again:
	x += 3;
test:
	if (x < 10)
		goto again;
	return x;
}

void main(void)
{
	counted(3);
	r[0] = n;
	r[1] = hidden(4);
	e = 2;
	r[2] = nested();
	r[3] = chain(1);
	r[4] = chain(2);
	r[5] = chain(7);
	r[6] = again(1);
	for (;;)
		continue;
}
