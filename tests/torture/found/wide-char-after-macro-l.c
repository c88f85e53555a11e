/* L'1' is one token, but with a macro L defined the preprocessor expands L and leaves '1' after it (372); 970214-1, 970214-2. */
extern void abort(void);

#define L 1

int main(void)
{
  if (L'1' != '1')
    abort();
  return 0;
}
