/* sprintf declared by the program, without <stdio.h>, is left undefined at link time (499 _sprintf); 20030626-1, 20030626-2, 20070201-1. */
extern void abort(void);
extern int sprintf(char *s, const char *format, ...);

char buf[4];

int main(void)
{
  if (sprintf(buf, "ab") != 2 || buf[1] != 'b')
    abort();
  return 0;
}
