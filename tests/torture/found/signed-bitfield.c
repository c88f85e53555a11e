/* A signed int bit-field is made unsigned (warning 369): -1 stored in it reads back as 7; bf-sign-1, bitfld-1. */
extern void abort(void);

struct s {
  signed int f : 3;
} x;

int main(void)
{
  x.f = -1;
  if (x.f != -1)
    abort();
  return 0;
}
