/* A call through a function pointer that returns a struct of more than 4 bytes is refused (702 "*U"); a direct call agrees; struct-ret-1. */
extern void abort(void);

typedef struct {
  char c[4], c1;
} X;

X xr = { "rv", 'R' };

X f(char b)
{
  X r;

  r = xr;
  r.c1 = b;
  return r;
}

X (*fp)(char) = &f;

int main(void)
{
  X x;

  x = (*fp)('a');
  if (x.c1 != 'a' || x.c[0] != 'r')
    abort();
  return 0;
}
