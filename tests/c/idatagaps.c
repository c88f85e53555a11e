/* Initialised variables that no free run of RAM holds together: zeroed
   arrays of 200 bytes, placed first, take the start of every bank, and the
   initialised ones go into the rooms left at the banks' ends, each run
   loaded from the one ROM image in turn. */
typedef unsigned char u8;
typedef unsigned int u16;
typedef unsigned long u32;
volatile u8 r[12];
volatile u8 k;
u8 z0[200], z1[200], z2[200], z3[200], z4[200], z5[200], z6[200];
u8 z7[200], z8[200], z9[200], z10[200], z11[200], z12[200], z13[200];
#define T5(n) (n), (n) + 3, (n) + 9, (n) + 27, (n) + 81
#define T50(n) T5(n), T5((n) + 1), T5((n) + 2), T5((n) + 3), T5((n) + 4), T5((n) + 5), T5((n) + 6), T5((n) + 7), T5((n) + 8), T5((n) + 9)
u8 i0[50] = {T50(1)};
u8 i1[50] = {T50(2)};
u8 i2[50] = {T50(3)};
u8 i3[50] = {T50(4)};
u8 i4[50] = {T50(5)};
u8 i5[50] = {T50(6)};
u16 w[20] = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 65535, 1, 2, 3, 4, 5, 6, 7, 8, 0xBEEF};
u8 i6[50] = {T50(7)};
u32 l[10] = {0x11223344UL, 0x55667788UL, 0x99AABBCCUL, 1, 2, 3, 4, 5, 6, 0xDEADBEEFUL};
u8 i7[50] = {T50(8)};

u8 sum(const u8 *p, u8 n)
{
	u8 s = 0;
	while (n--)
		s = (u8)(s * 3 + *p++);
	return s;
}

void touch(u8 *p, u8 v)
{
	p[k] = v;
	p[199] = (u8)(v + p[k]);
}

void main(void)
{
	u8 i;
	u16 ws = 0;
	u32 ls = 0;
	k = 7;
	touch(z0, 1); touch(z1, 2); touch(z2, 3); touch(z3, 4); touch(z4, 5); touch(z5, 6); touch(z6, 7);
	touch(z7, 8); touch(z8, 9); touch(z9, 10); touch(z10, 11); touch(z11, 12); touch(z12, 13); touch(z13, 14);
	r[0] = sum(i0, 50);
	r[1] = sum(i1, 50);
	r[2] = sum(i2, 50);
	r[3] = sum(i3, 50);
	r[4] = sum(i4, 50) ^ sum(i5, 50);
	r[5] = sum(i6, 50) + sum(i7, 50);
	for (i = 0; i < 20; i++)
		ws += w[i] ^ i;
	for (i = 0; i < 10; i++)
		ls = ls * 3 + l[i];
	r[6] = (u8)ws;
	r[7] = (u8)(ws >> 8);
	r[8] = (u8)ls ^ (u8)(ls >> 24);
	r[9] = (u8)(ls >> 8) + (u8)(ls >> 16);
	r[10] = z0[206 - 199] + z13[199] + i7[k] + i0[49];
	r[11] = z6[199] + z7[7];
	for (;;) continue;
}
