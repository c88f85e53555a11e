/* A recursive call is refused (1089: parameters and autos live at fixed addresses); 20000205-1, 20000412-2, 20021111-1, 981001-1, pr21964-1, pr42231. */
extern void abort(void);

int sum(int n)
{
  return n ? n + sum(n - 1) : 0;
}

int main(void)
{
  if (sum(3) != 6)
    abort();
  return 0;
}
