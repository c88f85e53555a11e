/* A store through a pointer that can only point to program memory (a string literal, a const object) is refused (702 "*U"), though it never runs; 20051104-1, 20031215-1. */
struct s {
  int len;
  char ch[3];
};

const struct s ao = { 2, "OK" };
const struct s *const a = &ao;
char *name;
int len;

int main(void)
{
  name = "";
  if (name[len] != 0)
    name[len] = 0;
  if (a->ch[a->len])
    ((char *)a->ch)[a->len] = 0;
  return 0;
}
