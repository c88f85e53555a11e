/* A label after a goto, reached only by a jump back, is left undefined at link time (499); 980506-1. */
extern void abort(void);

int n;

void f(int p)
{
  goto test;
again:
  n++;
  p--;
test:
  if (p)
    goto again;
}

int main(void)
{
  f(2);
  if (n != 2)
    abort();
  return 0;
}
