/* expected: each function has its own label l1, i == 6 at the end
   (bug-2627, pr63641); tovra18: (3205) "_l1" is defined more than once. */
#include <testfwk.h>

int i;

void f(void)
{
l1:
  if (++i < 3)
    goto l1;
}

void g(void)
{
l1:
  if (++i < 6)
    goto l1;
}

void testLabels(void)
{
  f();
  g();
  ASSERT(i == 6);
}
