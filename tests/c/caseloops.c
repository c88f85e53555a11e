/* case and default labels inside loops, ifs and blocks within their switch:
   Duff's device, the countdown, a protothread whose LC_SET puts
   case __LINE__: inside its loops, and a nested switch whose cases stay its
   own. A break inside such a loop leaves the loop, not the switch. */
volatile unsigned char copied[24];
volatile unsigned int trail[16];
volatile unsigned char thread_out[16];
volatile unsigned int mixed[6];

unsigned char src[24], dst[24];

/* Duff's device: count bytes (at least one) copied eight to a pass. */
void duff(unsigned char *to, const unsigned char *from, unsigned int count)
{
	unsigned int n = (count + 7) / 8;
	switch (count % 8) {
	case 0: do { *to++ = *from++;
	case 7:      *to++ = *from++;
	case 6:      *to++ = *from++;
	case 5:      *to++ = *from++;
	case 4:      *to++ = *from++;
	case 3:      *to++ = *from++;
	case 2:      *to++ = *from++;
	case 1:      *to++ = *from++;
		} while (--n > 0);
	}
}

/* The form: where the loop is entered depends on n. */
unsigned int countdown(unsigned int n)
{
	unsigned int r = 0, steps = 0;
	switch (n & 3) {
	case 0: do { r = 1; steps += 1;
	case 3: r = 2; steps += 10;
	case 2: r = 3; steps += 100;
	case 1: r = 4; steps += 1000;
		} while (--n > 3);
	}
	return r * 10000u + steps;
}

/* A protothread: the local continuation is the line to resume at. */
struct pt {
	unsigned int lc;
};
#define PT_BEGIN(p)	switch ((p)->lc) { case 0:
#define LC_SET(p)	(p)->lc = __LINE__; case __LINE__:
#define PT_YIELD(p)	do { (p)->lc = __LINE__; return 0; case __LINE__:; } while (0)
#define PT_WAIT_UNTIL(p, c)	do { LC_SET(p) if (!(c)) return 0; } while (0)
#define PT_END(p)	} (p)->lc = 0; return 1

unsigned char ticks, produced;

unsigned char worker(struct pt *p)
{
	static unsigned char i, j;
	PT_BEGIN(p);
	for (i = 0; i < 3; i++) {
		PT_WAIT_UNTIL(p, ticks & 1);
		for (j = 0; j < 2; j++) {
			thread_out[produced++] = (unsigned char)(i * 16 + j + ticks);
			PT_YIELD(p);
		}
	}
	while (produced < 10) {
		thread_out[produced++] = ticks;
		PT_YIELD(p);
	}
	PT_END(p);
}

/* Cases in a for loop (its first test passed over), in an if, in a
   while whose break leaves only the loop; default inside a loop too; a
   switch within keeps its own cases. */
unsigned int entries(unsigned char k)
{
	unsigned int r = 0;
	unsigned char i = 1;
	switch (k) {
	case 0:
		for (i = 0; i < 3; i++) {
			r += 1;
	case 1:
			r += 10;
			if (r > 100) {
	case 2:
				r += 200;
			}
		}
		break;
	case 3:
		while (r < 1000) {
			r += 300;
			if (r == 900)
				break;
	default:
			r += 7;
			switch (r & 3) {
			case 0:
				r += 4000;
				break;
			case 3:
				continue;
			}
			r += 5;
		}
		r += 20000;
	}
	return r;
}

void main(void)
{
	unsigned char n, k;
	struct pt p;

	for (n = 0; n < 24; n++)
		src[n] = (unsigned char)(n * 7 + 1);
	for (n = 1; n <= 20; n++) {
		for (k = 0; k < 24; k++)
			dst[k] = 0;
		duff(dst + 2, src, n);
		for (k = 0; k < 24; k++)
			copied[n] += dst[k];
	}
	copied[21] = dst[1];
	copied[22] = dst[22];
	copied[23] = dst[21];

	for (n = 0; n < 16; n++)
		trail[n] = countdown(n + 1u);

	p.lc = 0;
	for (ticks = 0; ticks < 40; ticks++)
		if (worker(&p))
			break;
	thread_out[14] = produced;
	thread_out[15] = ticks;

	for (k = 0; k < 6; k++)
		mixed[k] = entries(k);
	for (;;)
		;
}
