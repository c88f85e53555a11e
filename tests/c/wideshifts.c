/* Words and longs shifted by counts known only at run time, every count
   from 0 to the width less one, signed and unsigned, as values and in
   place: the counts of eight and more move whole bytes first. Then
   rotations of longs, by constants and by counts in variables. */
volatile unsigned long ul[32], sl[32], ll[32], il[32];
volatile unsigned int uw[16], sw[16], lw[16];
volatile unsigned long rot[24];
unsigned long ua = 0xC3A51E87ul;
long sa = -0x3C5A1E79l;
unsigned int wa = 0xB5C3;
int swa = -12345;
unsigned char counts[32];

unsigned long rotl(unsigned long x, unsigned char n)
{
	return x << n | x >> (32 - n);
}

unsigned long rotr(unsigned long x, unsigned char n)
{
	return x >> n | x << (32 - n);
}

void main(void)
{
	unsigned char i, n;
	unsigned long x;
	long y;

	for (i = 0; i < 32; i++)
		counts[i] = i;
	for (i = 0; i < 32; i++) {
		n = counts[i];
		ul[i] = ua >> n;
		sl[i] = (unsigned long)(sa >> n);
		ll[i] = ua << n;
		x = ua;
		x <<= n;
		y = sa;
		y >>= n;
		il[i] = x ^ (unsigned long)y;
	}
	for (i = 0; i < 16; i++) {
		n = counts[i];
		uw[i] = wa >> n;
		sw[i] = (unsigned int)(swa >> n);
		lw[i] = wa << n;
	}
	x = ua;
	x = x << 7 | x >> 25; rot[0] = x;
	x = x << 8 | x >> 24; rot[1] = x;
	x = x << 13 | x >> 19; rot[2] = x;
	x = x << 16 | x >> 16; rot[3] = x;
	x = x << 22 | x >> 10; rot[4] = x;
	x = x << 31 | x >> 1; rot[5] = x;
	x = x >> 5 | x << 27; rot[6] = x;
	x = x >> 12 | x << 20; rot[7] = x;
	x = x >> 24 | x << 8; rot[8] = x;
	x = x << 1 | x >> 31; rot[9] = x;
	x = x << 29 | x >> 3; rot[10] = x;
	x = x >> 19 | x << 13; rot[11] = x;
	for (i = 0; i < 6; i++) {
		n = counts[i * 5 + 1];
		rot[12 + i] = rotl(ua, n);
		rot[18 + i] = rotr(ua, n);
	}
	for (;;)
		continue;
}
