/* expected: a[1] == &a[0] (an array of unknown size may name itself in
   its initialiser; bug-2123); tovra18: (240) too many initialisers. */
#include <testfwk.h>

void *a[] = { 0, &a[0] };

void testSelf(void)
{
  ASSERT(sizeof a == 2 * sizeof (void *));
  ASSERT(a[1] == (void *)&a[0]);
}
