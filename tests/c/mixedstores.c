/* Stores through pointers that may reach RAM or program memory, each
   chosen at run time: C defines a store only where the pointer holds a RAM
   address, and there it is made; where it holds a const object's, the
   object keeps its value. Through a pointer, an element, a member, a
   bit-field and a parameter: plain stores, steps, assignment operators, a
   float's, a structure's, and one whose value is used. */
struct rec { char tag; int count; long total; unsigned f : 3; unsigned g : 4; };
const char rom[4] = "abc";
const struct rec rom_rec = {'r', 1, 2L, 1, 2};
const long rom_longs[2] = {7L, 8L};
const float rom_floats[2] = {3.5f, 4.5f};
char ram[4] = "xyz";
struct rec ram_rec = {'m', 10, 20L, 3, 4};
struct rec other = {'o', 7, 8L, 5, 6};
long longs[2] = {5L, 6L};
float floats[2] = {1.5f, 2.5f};
volatile unsigned char pick = 1;
volatile char rc[8];
volatile int ri[12];
volatile long rl[4];

void put(char *p, char c) { *p = c; }
void bump(struct rec *q) { q->count += 5; q->total = q->total * 3 + q->count; q->tag++; }

void main(void)
{
	char *p, *cp;
	struct rec *q;
	long *lp;
	float *fp;
	unsigned char k;
	for (k = 0; k < 2; k++) {
		p = pick == k ? ram : (char *)rom;
		q = pick == k ? &ram_rec : (struct rec *)&rom_rec;
		lp = pick == k ? longs : (long *)rom_longs;
		fp = pick == k ? floats : (float *)rom_floats;
		cp = pick == k ? &ram_rec.tag : (char *)&rom_rec.tag;
		*p = 'q';
		p[1] += 2;
		put(p + 2, 'e');
		rc[4 * k] = *p++;
		*p++ = 'v';
		rc[4 * k + 1] = ram[1];
		rc[4 * k + 2] = ram[2];
		rc[4 * k + 3] = *(p - 2);
		bump(q);
		ri[6 * k] = ram_rec.count;
		ri[6 * k + 1] = q->count;
		*lp ^= 0x10001L;
		lp[1] = lp[0] + 1;
		rl[2 * k] = longs[1];
		rl[2 * k + 1] = lp[1];
		q->f = 6;
		q->g += 1;
		*fp += 1.0f;
		ri[6 * k + 2] = (*cp = 'z') + 1;
		ri[6 * k + 3] = (int)(*fp * 2);
		ri[6 * k + 4] = q->f + q->g * 10;
		*q = other;
		ri[6 * k + 5] = ram_rec.count + ram_rec.tag;
	}
	for (;;)
		continue;
}
