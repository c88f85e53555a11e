/* A bit-field wider than 8 bits is refused (741), though int has 16; 20031201-1, 20100316-1, 921016-1, 960301-1, pr31169, pr71700. */
extern void abort(void);

struct s {
  unsigned int f : 9;
} x;

int main(void)
{
  x.f = 300;
  if (x.f != 300)
    abort();
  return 0;
}
