/* expected: "struct tag2;" in a block declares a new tag that hides the
   outer one, so p points to the inner struct and p->c is its member, c ==
   9 (structscope); tovra18: (255) "c" is not a member of structure
   "tag2". */
#include <testfwk.h>

struct tag2 {
  int x;
};

void testScope(void)
{
  struct tag2;
  struct tag1 {
    struct tag2 *p;
  } a;
  struct tag2 {
    unsigned char c;
  } b;

  a.p = &b;
  a.p->c = 9;
  ASSERT(b.c == 9);
}
