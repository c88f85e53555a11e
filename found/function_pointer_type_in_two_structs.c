/* expected: the call through u.s reaches set, n == 1 (bug1908493);
   tovra18: (1097) bad type string "F<n>" from the codrel pass. It needs the
   typedef used in the struct its parameter points to, that struct never
   made into an object, and the typedef used in a second struct. */
#include <testfwk.h>

struct T;
typedef void (*S)(struct T *);
struct T {
  S s;
};
struct U {
  S s;
} u;
int n;

void set(struct T *p)
{
  n += p == 0;
}

void testTypes(void)
{
  u.s = set;
  u.s(0);
  ASSERT(n == 1);
}
