/* Twelve objects in an array of structures, each moved by its velocity
   step by step and turned back at the edges, reached by index as a small
   game keeps them.
   RESULTS: x_sum:2 y_sum:2 turns:2 */
#ifdef HOST_CHECK
#include <stdio.h>
typedef short s16;
typedef unsigned short u16;
#else
typedef int s16;
typedef unsigned int u16;
void bench_done(void) { for (;;) continue; }
#endif
typedef unsigned char u8;
typedef signed char s8;

struct mover {
	s16 x, y;
	s8 dx, dy;
	u8 colour;
	u16 turns;
};

#define MOVERS 12
struct mover o[MOVERS];
volatile u16 x_sum, y_sum, turns;

#ifdef HOST_CHECK
int main(void)
#else
void main(void)
#endif
{
	u8 i, t;
	u16 sx = 0, sy = 0, n = 0;

	for (i = 0; i < MOVERS; i++) {
		o[i].x = (s16)(i * 17);
		o[i].y = (s16)(150 - i * 11);
		o[i].dx = (s8)(i * 3 - 17);
		o[i].dy = (s8)(5 - i);
		o[i].colour = i;
		o[i].turns = 0;
	}
	for (t = 0; t < 100; t++)
		for (i = 0; i < MOVERS; i++) {
			o[i].x += o[i].dx;
			if (o[i].x < 0 || o[i].x > 200) {
				o[i].dx = (s8)-o[i].dx;
				o[i].x += o[i].dx;
				o[i].turns++;
			}
			o[i].y += o[i].dy;
			if (o[i].y < 0 || o[i].y > 150) {
				o[i].dy = (s8)-o[i].dy;
				o[i].y += o[i].dy;
				o[i].turns++;
			}
		}
	for (i = 0; i < MOVERS; i++) {
		sx += (u16)o[i].x;
		sy += (u16)o[i].y;
		n += o[i].turns;
	}
	x_sum = sx;
	y_sum = sy;
	turns = n;
#ifdef HOST_CHECK
	printf("x_sum=%u\ny_sum=%u\nturns=%u\n", x_sum, y_sum, turns);
	return 0;
#else
	bench_done();
#endif
}
