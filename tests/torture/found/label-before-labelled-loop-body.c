/* A label jumped to is left undefined at link time (499 _bd) when a later loop's body has a label of its own; 20191023-1. */
int n = 1;
long e;

void a(void)
{
  goto bd;
bd:
  n = 0;
  while (0 < e)
  bh: {
  }
}

int main(void)
{
  a();
  return n;
}
