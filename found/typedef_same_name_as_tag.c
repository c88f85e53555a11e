/* expected: a typedef may take the name of the struct tag it names before
   the struct is complete, x.bar == 1 (bug1579664); tovra18: (983) storage
   class of "foo" conflicts with an earlier declaration, (1098). */
#include <testfwk.h>

typedef struct foo foo;
struct foo {
  foo *next;
  int bar;
};

foo x;

void testTypedef(void)
{
  x.bar = 1;
  x.next = &x;
  ASSERT(x.next->bar == 1);
}
