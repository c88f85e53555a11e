/* Structures copied through a pointer that may point to RAM or to
   program memory, chosen when the program runs: 10 and 300 bytes, from
   each kind of memory. */
typedef unsigned char u8;
typedef unsigned int u16;

#define V(n) (u8)((n) * 7 + 1)
#define R10(n) V(n), V((n) + 1), V((n) + 2), V((n) + 3), V((n) + 4), \
	V((n) + 5), V((n) + 6), V((n) + 7), V((n) + 8), V((n) + 9)
#define R100(n) R10(n), R10((n) + 10), R10((n) + 20), R10((n) + 30), R10((n) + 40), \
	R10((n) + 50), R10((n) + 60), R10((n) + 70), R10((n) + 80), R10((n) + 90)

struct small { u8 b[10]; };
struct big { u8 b[300]; };
const struct small rom_small = {{R10(3)}};
const struct big rom_big = {{R100(0), R100(100), R100(200)}};
struct small ram_small, small_copy;
struct big ram_big, big_copy;
volatile u8 k;
volatile u16 sums[4];

u16 hash(u8 *p, u16 n)
{
	u16 i, h = 0;
	for (i = 0; i < n; i++)
		h = h * 31 + p[i];
	return h;
}

void copies(u8 from_rom, u8 round)
{
	const struct small *ps = from_rom ? &rom_small : (const struct small *)&ram_small;
	const struct big *pb = from_rom ? &rom_big : (const struct big *)&ram_big;
	small_copy = *ps;
	big_copy = *pb;
	sums[round] = hash(small_copy.b, sizeof small_copy) + hash(big_copy.b, sizeof big_copy);
}

void main(void)
{
	u16 i;
	for (i = 0; i < sizeof ram_big; i++)
		ram_big.b[i] = (u8)(i * 5 + (i >> 8));
	for (i = 0; i < sizeof ram_small; i++)
		ram_small.b[i] = (u8)(i + 40);
	copies(k, 0);
	copies(k + 1, 1);
	for (;;)
		continue;
}
