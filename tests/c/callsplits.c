/* x = f() op b, and x = a << n with n known only at run time, worked out
   as x = f(); x op= b and x = a; x <<= n: words and longs, the right
   operand a byte, a word or another call's value. Forms that must stay
   whole: the count or the right operand reads x (by name, through a
   pointer, in a called function), a byte call's value. */
volatile unsigned int rw[10];
volatile unsigned long rl[3];
volatile unsigned char rb[2];
unsigned int g = 0x1234;
unsigned long gl = 0x89ABCDEFul;

unsigned int rot(unsigned int v, unsigned char n)
{
	return (unsigned int)(v << n | v >> (16 - n));
}

unsigned long grow(unsigned long v)
{
	return v * 3 + 1;
}

unsigned char five(unsigned char v)
{
	return (unsigned char)(v * 5);
}

unsigned int read_g(void)
{
	return g;
}

void main(void)
{
	unsigned char i, b = 0x5A;
	unsigned int x = 0, y = 0, *p = &y;
	unsigned long l = 7;

	for (i = 1; i < 9; i++) {
		x = rot(0x1234 + i, i) ^ b;
		rw[0] += x;
		y = rot(x, (unsigned char)(i + 3)) + x;
		rw[1] ^= y;
		y = (unsigned int)b << (i & 7);
		rw[2] += y;
		y = x >> i;
		rw[3] += y;
		l = grow(l) + rot(x, i);
		rl[0] += l;
		l = grow(l) - y;
		rl[1] ^= l;
		l = (unsigned long)x << (i + 7);
		rl[2] += l;
	}
	y = 0x0F0F;
	y = *p << (i & 3);
	rw[4] = y;
	x = 3;
	x = g << x;
	rw[5] = x;
	g = rot(g, 5) - g;
	rw[6] = g;
	g = rot(g, 3) ^ read_g();
	rw[7] = g;
	y = 0x4001;
	y = rot(y, 2) | rot(*p, 1);
	rw[8] = y;
	gl = grow(gl) ^ gl;
	rw[9] = (unsigned int)gl;
	rb[0] = five(b) ^ b;
	rb[1] = five(rb[0]) + b;
	for (;;)
		continue;
}
