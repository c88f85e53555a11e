/* mpaland's printf: a set of formats (integers of each size and base,
   widths, precisions, flags, strings, characters, floats in f)
   through sprintf, snprintf (cut short), printf (into _putchar) and
   fctprintf (into a callback); the texts kept as checksums, a few in
   full. */
#include "printf.h"
#include <string.h>
#include "result.h"

static char out[96];
static unsigned char put_count;
static unsigned int put_sum;

void _putchar(char character)
{
  put_count++;
  put_sum = put_sum * 31u + (unsigned char)character;
}

static unsigned int fct_sum;

static void to_sum(char character, void *arg)
{
  fct_sum = fct_sum * 7u + (unsigned char)character + *(unsigned char *)arg;
}

static void keep(int n)
{
  result_u8((unsigned char)n);
  result_sum(out, (unsigned)strlen(out));
}

int main(void)
{
  unsigned char extra = 3;
  int n;

  keep(sprintf(out, "[%d|%5d|%-5d|%05d|%+d|% d]", -42, 42, 42, -42, 7, 7));
  keep(sprintf(out, "[%u|%x|%X|%#x|%o|%#o|%b]", 65535u, 0xBEEFu, 0xBEEFu, 255u, 8u, 8u, 10u));
  keep(sprintf(out, "[%ld|%lu|%lx|%08lX]", -1234567890L, 4000000000UL, 0xDEADBEEFUL, 0xC0FFEEUL));
  keep(sprintf(out, "[%hhd|%hd|%hu|%c%c|%%]", 200, -3, 40000u, 'o', 'k'));
  keep(sprintf(out, "[%s|%10s|%-10s|%.3s|%*d|%.*d]", "abc", "right", "left", "truncated", 6, 99, 4, 7));
  keep(sprintf(out, "[%f|%.2f|%8.3f|%-8.1f|%.0f]", 3.14159, -2.5, 1000.0625, 0.05, 2.5));
  n = snprintf(out, 12, "%s and %d more", "one", 12345);
  keep(n);
  result_u8((unsigned char)out[10]);
  n = printf("sum=%d, hex=%04x, str=%s\n", 3 + 4, 0x1aU, "ok");
  result_u8((unsigned char)n);
  result_u8(put_count);
  result_u16(put_sum);
  n = fctprintf(to_sum, &extra, "%d-%s-%c", 1699, "fct", 'z');
  result_u8((unsigned char)n);
  result_u16(fct_sum);
  sprintf(out, "%d:%x:%s", -1, 0xABCu, "end");
  result_u8((unsigned char)out[0]);
  result_u8((unsigned char)out[3]);
  result_u8((unsigned char)out[5]);
  result_done();
  return 0;
}
