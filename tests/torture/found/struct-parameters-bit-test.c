/* Six struct parameters of two longs each, compared in one || chain, make the assembler refuse a bit test of the parameters (3222: "(_f$1)&7": the bit number must be an absolute value); 20000808-1. */
extern void abort(void);

typedef struct {
  long x, y;
} Point;

void f(Point p0, Point p1, Point p2, Point p3, Point p4, Point p5)
{
  if (p0.x != 0 || p0.y != 0 || p1.x != 1 || p1.y != -1 || p2.x != 2 || p2.y != -2 || p3.x != 3 || p3.y != -3 || p4.x != 4 || p4.y != -4 || p5.x != 5 || p5.y != -5)
    abort();
}

int main(void)
{
  Point p[6];

  p[0].x = 0;
  p[0].y = 0;
  p[1].x = 1;
  p[1].y = -1;
  p[2].x = 2;
  p[2].y = -2;
  p[3].x = 3;
  p[3].y = -3;
  p[4].x = 4;
  p[4].y = -4;
  p[5].x = 5;
  p[5].y = -5;
  f(p[0], p[1], p[2], p[3], p[4], p[5]);
  return 0;
}
