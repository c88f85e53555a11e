/* Functions whose locals take more than a bank return longs, words, a
   float and a structure through their parameter areas; main's block is
   sized so that, laid out by their parameters and locals alone, the
   returned long's area would begin at 1FEh and end past 200h. The block
   is placed so that each returned value lies in one bank, as each store
   of one is made under one bank selection. */
volatile unsigned char z;
volatile long r[12];
long k = 0x01020304L;
int w = 0x1234;
struct pair { long a; int b; };
long f(unsigned char c)
{
	volatile unsigned char big[300];
	big[z] = c;
	if (c == 1) return 0;
	if (c == 2) return 0x12345678L;
	if (c == 3) return k;
	if (c == 4) return k + big[z];
	if (c == 5) return k << 3;
	if (c == 6) return -k;
	if (c == 7) return (long)w;
	if (c == 8) return k - w;
	if (c == 9) return k * 3;
	return ~k;
}
int g(unsigned char c)
{
	volatile unsigned char big[300];
	big[z] = c;
	if (c == 1) return 0;
	if (c == 2) return 0x1234;
	if (c == 3) return w + 1;
	return w << c;
}
float h(unsigned char c)
{
	volatile unsigned char big[300];
	big[z] = c;
	if (c == 1) return 0;
	return big[z] * 1.5f;
}
struct pair s(unsigned char c)
{
	struct pair p;
	volatile unsigned char big[300];
	big[z] = c;
	p.a = k + c; p.b = w - c;
	return p;
}
void main(void)
{
	volatile unsigned char pad[227];
	unsigned char i;
	struct pair q;
	long acc = 0;
	pad[z] = 1;
	for (i = 1; i <= 10; i++) { acc = acc * 7 + f(i); r[i] = f(i); }
	r[0] = acc;
	r[11] = g(1) + ((long)g(2) << 16);
	acc = 0;
	for (i = 1; i <= 5; i++) acc = acc * 5 + g(i) + (long)h(i);
	q = s(3);
	r[1] ^= acc + q.a + q.b;
	for (;;) continue;
}
