/* A call of a function defined old-style with a float parameter is refused (702 "ID" for a float argument, "FCONST" for a constant); 930603-1. */
extern void abort(void);

float inc(x)
     float x;
{
  return x + 1;
}

float v = 4;

int main(void)
{
  if (inc(v) != 5)
    abort();
  if (inc(4.0) != 5)
    abort();
  return 0;
}
