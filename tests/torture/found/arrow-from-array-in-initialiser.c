/* &items->b, the address of a member reached by -> from an array's name, is refused in a static initialiser (981: operand is not a pointer); const-addr-expr-1. */
extern void abort(void);

struct foo {
  int a, b;
} items[2] = { { 1, 2 }, { 3, 4 } };

int *p = &items->b;

int main(void)
{
  if (*p != 2)
    abort();
  return 0;
}
