/* A wide character constant is refused: L'b' reads as an undefined identifier L (192); 20010325-1, widechar-2. */
extern void abort(void);

int main(void)
{
  if (L'b' != 'b')
    abort();
  return 0;
}
