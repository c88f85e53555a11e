/* Structures of more than 256 bytes (300, or 1100 with LARGE on a chip
   with the RAM for it, and 257) passed and returned by value: the callee
   works on a whole copy of its argument, and the caller gets the whole
   result, made in RAM or read from program memory; assigned along a
   chain; called through function pointers. */
typedef unsigned char u8;
typedef unsigned int u16;

#define V(n) (u8)((n) * 7 + 1)
#define R10(n) V(n), V((n) + 1), V((n) + 2), V((n) + 3), V((n) + 4), \
	V((n) + 5), V((n) + 6), V((n) + 7), V((n) + 8), V((n) + 9)
#define R100(n) R10(n), R10((n) + 10), R10((n) + 20), R10((n) + 30), R10((n) + 40), \
	R10((n) + 50), R10((n) + 60), R10((n) + 70), R10((n) + 80), R10((n) + 90)

#ifdef LARGE
#define N 1100
#else
#define N 300
#endif
struct big { u8 b[N]; };
struct s257 { u8 b[257]; };

const struct big rom_big = {{R100(0), R100(100), R100(200)}};
struct big g;
struct s257 t, u;
volatile u8 k;
volatile u16 sums[12];

u16 hash(const u8 *p, u16 n)
{
	u16 i, h = 0;
	for (i = 0; i < n; i++)
		h = h * 31 + p[i];
	return h;
}

/* The parameter is the callee's own copy: changing it leaves g alone. */
u16 take(struct big v)
{
	v.b[k] ^= 0x55;
	v.b[N - 1 - k] ^= 0xAA;
	return hash(v.b, N);
}

struct big give(u8 seed)
{
	struct big x;
	u16 i;
	for (i = 0; i < N; i++)
		x.b[i] = (u8)(seed + i * 3 + (i >> 8));
	return x;
}

struct big give_rom(void)
{
	return rom_big;
}

struct s257 step257(struct s257 v)
{
	v.b[0]++;
	v.b[256]--;
	return v;
}

struct big (*giver)(u8) = give;
u16 (*taker)(struct big) = take;

void main(void)
{
	u16 i;
	for (i = 0; i < N; i++)
		g.b[i] = (u8)(i * 5 + (i >> 8));
	for (i = 0; i < 257; i++)
		t.b[i] = (u8)(i + 1);
	sums[0] = take(g);
	sums[1] = hash(g.b, N);
	g = give(3);
	sums[2] = hash(g.b, N);
	g = give_rom();
	sums[3] = hash(g.b, N);
	u = step257(t);
	sums[4] = hash(u.b, 257);
	sums[5] = hash(t.b, 257);
	u = t = step257(u);
	sums[6] = hash(t.b, 257);
	sums[7] = hash(u.b, 257);
	g = giver(11);
	sums[8] = hash(g.b, N);
	sums[9] = taker(g);
	for (;;)
		continue;
}
