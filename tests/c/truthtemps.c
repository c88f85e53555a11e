/* Truth values worked out into temporaries (a long chain of || over
   structure parameters, && and || and ?: of comparisons as values): each
   temporary is a byte, not a bit, as locals have no bit address. */
typedef struct {
	long x, y;
} point;

volatile unsigned char r[8];
point p[6];
long big = 70000L;
int small = -3;

unsigned char off(point p0, point p1, point p2, point p3, point p4, point p5)
{
	if (p0.x != 0 || p0.y != 0 || p1.x != 1 || p1.y != -1 || p2.x != 2 || p2.y != -2 || p3.x != 3 ||
	    p3.y != -3 || p4.x != 4 || p4.y != -4 || p5.x != 5 || p5.y != -5)
		return 1;
	return 0;
}

unsigned char sums(long a, int b, unsigned char c)
{
	return (a > 5 || b < 0) + (a < 5 && b < 0) * 2 + (c ? a > b : b > a) * 4;
}

void main(void)
{
	unsigned char i;
	for (i = 0; i < 6; i++) {
		p[i].x = i;
		p[i].y = -(long)i;
	}
	r[0] = off(p[0], p[1], p[2], p[3], p[4], p[5]);
	p[5].y = 5;
	r[1] = off(p[0], p[1], p[2], p[3], p[4], p[5]);
	r[2] = sums(big, small, 1);
	r[3] = sums(1, small, 0);
	r[4] = sums(-big, 4, 0);
	r[5] = (big > 1 || small > 1) && (small < 0 ? big < 0 : big > 0);
	for (;;)
		continue;
}
