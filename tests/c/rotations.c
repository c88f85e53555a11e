/* Rotations written as two shifts and an or (or xor, or sum), done in place:
   longs, words and bytes by every count known only at run time, left and right,
   into another object, into the object itself and returned; by every
   constant count; with the count read from the parameter a returned value
   lies over; and shapes that only look like rotations. */
volatile unsigned long lv[31], rv[31], cl[31], cr[31], own[4], odd[4];
volatile unsigned int wl[15], wr[15], wc[15];
volatile unsigned char bl[7], br[7], bc[2];
unsigned long la = 0xC3A51E87ul;
unsigned int wa = 0xB5C3;
unsigned char ba = 0x96;
unsigned char counts[32];

/* The count first: the returned long lies over it. */
unsigned long rotl_count_first(unsigned char n, unsigned long x)
{
	return x << n | x >> (32 - n);
}

unsigned long rotr_sum(unsigned long x, unsigned char n)
{
	return (x >> n) + (x << (32 - n));
}

unsigned int rotl_word(unsigned int x, unsigned char n)
{
	return x << n ^ x >> (16 - n);
}

#define CONSTANT_LEFT(k) cl[k - 1] = la << k | la >> (32 - k)
#define CONSTANT_RIGHT(k) cr[k - 1] = la >> k | la << (32 - k)
#define BOTH(k) CONSTANT_LEFT(k); CONSTANT_RIGHT(k)

void main(void)
{
	unsigned char i, n;
	unsigned long y;
	unsigned int w;
	unsigned char b;

	for (i = 0; i < 32; i++)
		counts[i] = i;
	for (i = 1; i < 32; i++) {
		n = counts[i];
		y = la << n | la >> (32 - n);
		lv[i - 1] = y;
		rv[i - 1] = rotr_sum(la, n) ^ rotl_count_first(n, la);
	}
	for (i = 1; i < 16; i++) {
		n = counts[i];
		w = wa >> n | wa << (16 - n);
		wr[i - 1] = w;
		wl[i - 1] = rotl_word(wa, n);
		w = wa;
		w = w << (n + 0) | w >> (16 - n);
		wc[i - 1] = w;
	}
	for (i = 1; i < 8; i++) {
		n = counts[i];
		b = (unsigned char)(ba << n | ba >> (8 - n));
		bl[i - 1] = b;
		b = ba;
		b = (unsigned char)(b >> n | b << (8 - n));
		br[i - 1] = b;
	}
	b = ba;
	b = (unsigned char)(b << 3 | b >> 5);
	bc[0] = b;
	b = (unsigned char)(ba >> 4 | ba << 4);
	bc[1] = b;
	BOTH(1); BOTH(2); BOTH(3); BOTH(4); BOTH(5); BOTH(6); BOTH(7); BOTH(8);
	BOTH(9); BOTH(10); BOTH(11); BOTH(12); BOTH(13); BOTH(14); BOTH(15); BOTH(16);
	BOTH(17); BOTH(18); BOTH(19); BOTH(20); BOTH(21); BOTH(22); BOTH(23); BOTH(24);
	BOTH(25); BOTH(26); BOTH(27); BOTH(28); BOTH(29); BOTH(30); BOTH(31);
	/* In place, the count an expression. */
	y = la;
	n = counts[3];
	y = y >> (n * 3) | y << (32 - n * 3);
	own[0] = y;
	y = y << (n + 1) | y >> (32 - (n + 1));
	own[1] = y;
	/* The count read from the object rotated. */
	y = 0x12345605ul;
	y = y << (unsigned char)y | y >> (32 - (unsigned char)y);
	own[2] = y;
	y = la;
	y = y << counts[31] | y >> (32 - counts[31]);
	own[3] = y;
	/* Not rotations: the counts do not make up the width, or the shifted
	   values differ. */
	n = counts[5];
	odd[0] = la << n | la >> (31 - n);
	odd[1] = la << n | la >> (32 - counts[6]);
	odd[2] = la << n | (la + 1) >> (32 - n);
	odd[3] = la << 3 | la >> 28;
	for (;;)
		continue;
}
