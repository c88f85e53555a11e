/* A label that follows a goto, reached only by a jump from elsewhere, is left undefined at link time (499 _again); 980506-1, pr49161 (l3, l4 after goto l4). */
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
