/* A wide character constant in #if is refused (117: a value follows a value); widechar-1. */
extern void abort(void);

#if L'a' == 'a'
#define SAME 1
#else
#define SAME 0
#endif

int main(void)
{
  if (!SAME)
    abort();
  return 0;
}
