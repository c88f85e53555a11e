/* Switches on values widened before the switch (a char, an enum or a
   bit-field promoted to int, a byte cast wider) with cases the narrower
   value can and cannot take, as compare chains and as jump tables, over
   every value of the byte. */
volatile unsigned int r[9];

enum colour { RED, GREEN = 5, BLUE = 200 };
struct fields {
	unsigned lo : 3, hi : 5;
} f;

unsigned char on_uchar(unsigned char v)
{
	switch (v) {
	case 0: return 1;
	case 128: return 2;
	case 255: return 3;
	case 256: return 4;
	case -1: return 5;
	case 0x1FF: return 6;
	default: return 7;
	}
}

unsigned char on_schar(signed char v)
{
	switch (v) {
	case -128: return 1;
	case -1: return 2;
	case 0: return 3;
	case 127: return 4;
	case 128: return 5;
	case 255: return 6;
	case -129: return 7;
	default: return 8;
	}
}

/* Dense cases: a jump table, with a case beyond the byte among them. */
unsigned char dense(unsigned char v)
{
	switch (v) {
	case 1: return 11; case 2: return 12; case 3: return 13; case 4: return 14;
	case 5: return 15; case 6: return 16; case 7: return 17; case 8: return 18;
	case 9: return 19; case 10: return 20; case 11: return 21; case 12: return 22;
	case 13: return 23; case 14: return 24; case 15: return 25; case 16: return 26;
	case 17: return 27; case 18: return 28; case 19: return 29; case 20: return 30;
	case 0x101: return 31;
	default: return 0;
	}
}

unsigned char widened(unsigned char u, signed char s)
{
	unsigned char k = 0;

	switch ((unsigned int)u) {
	case 0xFFFF: k += 1; break;
	case 0x00FF: k += 2; break;
	case 0x0100: k += 3; break;
	case 7: k += 4; break;
	}
	switch ((long)s) {
	case -1: k += 8; break;
	case 0xFF: k += 16; break;
	case -200: k += 24; break;
	case 100: k += 32; break;
	}
	/* A signed byte made unsigned keeps no range of its own. */
	switch ((unsigned int)s) {
	case 0xFFFF: k += 40; break;
	case 0xFF80: k += 48; break;
	case 0x0080: k += 56; break;
	case 0x007F: k += 64; break;
	}
	switch ((unsigned long)u) {
	case 0xFFFFFFFFUL: k += 72; break;
	case 0x80: k += 80; break;
	}
	return k;
}

unsigned char on_enum(enum colour c)
{
	switch (c) {
	case RED: return 1;
	case GREEN: return 2;
	case BLUE: return 3;
	}
	return 4;
}

unsigned char on_field(void)
{
	switch (f.hi) {
	case 0: return 1;
	case 31: return 2;
	case 32: return 3;
	default: return 4;
	}
}

void main(void)
{
	unsigned char v = 0;
	static const enum colour colours[4] = {RED, GREEN, BLUE, GREEN};

	do {
		r[0] += (unsigned int)on_uchar(v) * (v + 1u);
		r[1] += (unsigned int)on_schar((signed char)v) * (v + 1u);
		r[2] += (unsigned int)dense(v) * (v + 1u);
		r[3] += (unsigned int)widened(v, (signed char)v) * (v + 1u);
		r[4] += (unsigned int)on_enum(colours[v & 3]) * (v + 1u);
		r[5] += (unsigned int)on_enum((enum colour)v) * (v + 1u);
		f.hi = v;
		f.lo = v >> 5;
		r[6] += (unsigned int)on_field() * (v + 1u);
		r[7] += f.lo;
		v++;
	} while (v != 0);
	r[8] = 1;
	for (;;)
		continue;
}
