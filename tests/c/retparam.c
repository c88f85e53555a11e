/* Functions that return a parameter after changing it. A value returned
   through the parameter area lies over the first parameter, so returning
   that one moves nothing; returning any other parameter, part of one, a
   volatile one or one through a pointer call must still move its bytes. */
typedef unsigned char u8;
typedef unsigned long u32;
volatile u32 rl[6];
volatile unsigned int rw[4];
volatile u8 ok[5];

long first(long a, long b) { a += b; return a; }
long second(long a, long b) { b -= a; return b; }
long either(long a, long b) { if (a > b) return a; a = b * 2; return a; }
long keep(long a, long b) { long r = first(b, a); rl[5] = r; return a; }
unsigned int wfirst(unsigned int a, u8 k) { a <<= k; return a; }
unsigned int wlow(long a) { a >>= 4; return (unsigned int)a; }
unsigned int wsecond(u8 k, unsigned int a) { a += k; return a; }
long vol(volatile long a) { a ^= 0x5A5A5A5AL; return a; }
float ffirst(float a, float b) { if (b > a) a = b; return a; }
float fsecond(float a, float b) { b -= a; return b; }
double dfirst(double a, double b) { a *= b; return a; }
long (*pick)(long, long) = first;

void main(void)
{
	rl[0] = first(100000L, -7L);
	rl[1] = second(3L, 0x12345678L);
	rl[2] = either(5L, 9L) + either(-1L, -2L);
	rl[3] = keep(0x01020304L, 0x10203040L);
	rl[4] = pick(-70000L, 1L) + vol(0x11111111L);
	rw[0] = wfirst(0x0123u, 4);
	rw[1] = wlow(0x00ABCDEFL);
	rw[2] = wsecond(7, 0xFFFEu);
	rw[3] = wfirst(wsecond(1, 2), 1);
	ok[0] = ffirst(1.5, 2.25) == 2.25;
	ok[1] = ffirst(-3.0, -4.0) == -3.0;
	ok[2] = fsecond(0.5, 8.0) == 7.5;
	ok[3] = dfirst(1.5, -2.5) == -3.75;
	ok[4] = dfirst(dfirst(0.5, 0.5), 8.0) == 2.0;
	for (;;)
		continue;
}
