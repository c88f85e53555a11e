/* An initialised automatic array takes its size twice in RAM (the initial values are kept as initialised data), so 2050 bytes do not fit (1254); 20040313-1. */
extern void abort(void);

int main(void)
{
  int t[1025] = { 1024 }, d;

  d = 0;
  d = t[d]++;
  if (t[0] != 1025 || d != 1024)
    abort();
  return 0;
}
