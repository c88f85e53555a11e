/* A tentative definition followed by the definition with an initialiser is refused as "defined twice" (237); 20020611-1. */
extern void abort(void);

unsigned int n;
unsigned int n = 30;

int main(void)
{
  if (n != 30)
    abort();
  return 0;
}
