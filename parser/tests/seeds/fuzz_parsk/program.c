
# 1 "program.c"
struct s { int a : 3; unsigned char b[4]; struct s *next; };
typedef union { long l; float f; } u;
enum e { A = 1, B, C = A + 5 };
static const char table[] = "abc" "def";
extern int f(int, ...);
int g(int x, char *p) {
  int i, sum = 0;
  for (i = 0; i < x; i++) { sum += p[i] * (i << 2) ? 1 : 2; }
  switch (x) { case 1: return -1; default: break; }
  while (sum > 10) sum /= 3;
  do { sum--; } while (sum);
  goto done;
done:
  return sum && x || !p;
}
#pragma inline(g)
void main(void) { struct s v; v.a = 1; f(1, 2.5, 'c', g(3, table)); }
