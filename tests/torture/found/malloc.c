/* malloc is undefined at link time (499 _malloc): the library has no heap, as stdlib.h says; 920810-1, 941014-2. */
#include <stdlib.h>
extern void abort(void);

int main(void)
{
  char *p = malloc(2);
  if (p == 0)
    abort();
  p[1] = 1;
  if (p[1] != 1)
    abort();
  return 0;
}
