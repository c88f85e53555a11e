/* expected: strtol and strtoul store the end of the number through their
   second argument, e == s + 2 (strto); tovra18: e is left as it was, a
   null pointer. */
#include <testfwk.h>
#include <stdlib.h>

char s[] = "12x";

void testEnd(void)
{
  char *e = 0;
  ASSERT(strtol(s, &e, 10) == 12);
  ASSERT(e == s + 2);
  e = 0;
  ASSERT(strtoul(s, &e, 10) == 12);
  ASSERT(e == s + 2);
}
