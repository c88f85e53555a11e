/* Automatic arrays and structures of more than 256 bytes given initial
   values: whole lists, partial ones (the rest zero) and an object's value,
   set again at each call after the last call changed them. */
typedef unsigned char u8;
typedef unsigned int u16;

#define V(n) (u8)((n) * 7 + 1)
#define R10(n) V(n), V((n) + 1), V((n) + 2), V((n) + 3), V((n) + 4), \
	V((n) + 5), V((n) + 6), V((n) + 7), V((n) + 8), V((n) + 9)
#define R100(n) R10(n), R10((n) + 10), R10((n) + 20), R10((n) + 30), R10((n) + 40), \
	R10((n) + 50), R10((n) + 60), R10((n) + 70), R10((n) + 80), R10((n) + 90)

struct rec { u16 mid[100]; u8 head; u8 tail[101]; };  /* 302 bytes */
struct rec g;
volatile u8 k;
volatile u16 sums[12];

u16 hash(const u8 *p, u16 n)
{
	u16 i, h = 0;
	for (i = 0; i < n; i++)
		h = h * 31 + p[i];
	return h;
}

/* Each call sees the initial values whatever the last one left. */
void arrays(u8 round)
{
	u8 a[300] = {R100(0), R100(100), R100(200)};
	u8 z[260] = {1, 2};
	sums[round] = hash(a, 300) + hash(z, 260);
	a[k + 299] = 0;
	z[k + 259] = 9;
	sums[round + 2] = hash(a, 300) + hash(z, 260);
}

void records(u8 round)
{
	struct rec r = {{1000, 2000}, 7, {R10(0)}};
	struct rec s = g;
	sums[round + 4] = hash((u8 *)&r, sizeof r);
	sums[round + 6] = hash((u8 *)&s, sizeof s);
	r.tail[99] = s.tail[99] = 0x5A;
}

void main(void)
{
	u16 i;
	for (i = 0; i < sizeof g; i++)
		((u8 *)&g)[i] = (u8)(i * 11 + (i >> 8));
	arrays(0);
	arrays(1);
	records(0);
	records(1);
	sums[8] = sizeof(struct rec);
	for (;;)
		continue;
}
