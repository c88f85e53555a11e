/* Structures and arrays copied whole at every size about the byte count:
   255, 256, 257, 300, 512 and 513 bytes, and (with LARGE, on a chip with
   the RAM for it) 1100 and 1900 bytes from RAM and 3800, nearly all of
   RAM, from program memory. Each copy goes into a buffer of 0EEh bytes;
   the checksum of the copy and of the byte after it shows a short, a long
   or a shifted copy. Sources: objects in RAM through pointers, constant
   ones in program memory by name and as elements of a constant array. */
typedef unsigned char u8;
typedef unsigned int u16;

#define V(n) (u8)((n) * 7 + 1)
#define R10(n) V(n), V((n) + 1), V((n) + 2), V((n) + 3), V((n) + 4), \
	V((n) + 5), V((n) + 6), V((n) + 7), V((n) + 8), V((n) + 9)
#define R100(n) R10(n), R10((n) + 10), R10((n) + 20), R10((n) + 30), R10((n) + 40), \
	R10((n) + 50), R10((n) + 60), R10((n) + 70), R10((n) + 80), R10((n) + 90)

struct s255 { u8 b[255]; };
struct s256 { u8 b[256]; };
struct s257 { u8 b[257]; };
struct s300 { u8 b[300]; };
struct s512 { u8 b[512]; };
struct s513 { u8 b[513]; };

#ifdef LARGE
struct s1100 { u8 b[1100]; };
struct s1900 { u8 b[1900]; };
struct s3800 { u8 b[3800]; };
const struct s3800 rom3800 = {{R100(0), R100(100), R100(200), R100(300), R100(400),
	R100(500), R100(600), R100(700), R100(800), R100(900), R100(1000), R100(1100),
	R100(1200), R100(1300), R100(1400), R100(1500), R100(1600), R100(1700),
	R100(1800), R100(1900), R100(2000), R100(2100), R100(2200), R100(2300),
	R100(2400), R100(2500), R100(2600), R100(2700), R100(2800), R100(2900),
	R100(3000), R100(3100), R100(3200), R100(3300), R100(3400), R100(3500),
	R100(3600), R100(3700)}};
#endif

const struct s300 rom300 = {{R100(0), R100(100), R100(200)}};
const struct s513 rom513[2] = {
	{{R100(0), R100(100), R100(200), R100(300), R100(400), R10(500), V(510), V(511), V(512)}},
	{{R100(3), R100(103), R100(203), R100(303), R100(403), R10(503), V(513), V(514), V(515)}}};
const struct s257 rom257 = {{R100(5), R100(105), R10(205), R10(215), R10(225), R10(235), R10(245),
	V(255), V(256), V(257), V(258), V(259), V(260), V(261)}};

/* The source lies above the largest copy from RAM (with LARGE in the
   same buffer, which the copy from program memory fills whole). */
#ifdef LARGE
#define SOURCE 1900
u8 dst[3801];
#define src (dst + 1901)
#else
#define SOURCE 514
u8 src[SOURCE], dst[514];
#endif
volatile u8 k;
volatile u16 sums[16];

/* The copy of n bytes and the one after it, as one checksum; the buffers
   are made ready for the next copy. */
u16 check(u16 n)
{
	u16 i, h = 0;
	for (i = 0; i <= n; i++)
		h = h * 31 + dst[i];
	for (i = 0; i < sizeof dst; i++)
		dst[i] = 0xEE;
	for (i = 0; i < SOURCE; i++)
		src[i] = (u8)(i * 13 + (i >> 8));
	return h;
}

void main(void)
{
	u8 *p;
	check(0);

	/* From RAM through constant addresses. */
	*(struct s255 *)dst = *(struct s255 *)src;
	sums[0] = check(255);
	*(struct s256 *)dst = *(struct s256 *)src;
	sums[1] = check(256);
	*(struct s257 *)dst = *(struct s257 *)src;
	sums[2] = check(257);
	*(struct s300 *)dst = *(struct s300 *)(src + 1);
	sums[3] = check(300);
	*(struct s512 *)dst = *(struct s512 *)src;
	sums[4] = check(512);
	*(struct s513 *)dst = *(struct s513 *)src;
	sums[5] = check(513);
	/* Through pointers known only when the program runs. */
	p = dst + k;
	*(struct s513 *)p = *(struct s513 *)(src + k);
	sums[6] = check(513);
	/* Arrays of structures, the element chosen when the program runs. */
	((struct s257 *)dst)[k] = *(struct s257 *)(src + 257);
	sums[7] = check(257);
	*(struct s257 *)dst = ((struct s257 *)src)[k + 1];
	sums[14] = check(257);

	/* From program memory: by name, and an element chosen at run time. */
	*(struct s300 *)dst = rom300;
	sums[8] = check(300);
	*(struct s513 *)dst = rom513[k + 1];
	sums[9] = check(513);
	*(struct s257 *)dst = rom257;
	sums[10] = check(257);

#ifdef LARGE
	*(struct s1100 *)dst = *(struct s1100 *)src;
	sums[11] = check(1100);
	*(struct s1900 *)(dst + k) = *(struct s1900 *)src;
	sums[12] = check(1900);
	*(struct s3800 *)dst = rom3800;
	sums[13] = check(3800);
#endif
	for (;;)
		continue;
}
