/* tinyprintf, a small printf: formats of int, unsigned, long, hex,
   octal, characters and strings with widths and zero padding, through
   tfp_sprintf, tfp_snprintf (cut short) and tfp_printf (into the
   wrapper's output function); the texts kept as checksums, a few bytes in
   full. */
#include "tinyprintf.h"
#include <string.h>
#include "result.h"

static char out[80];
static unsigned char put_count;
static unsigned int put_sum;

static void put(void *p, char c)
{
  put_count++;
  put_sum = put_sum * 31u + (unsigned char)c + *(unsigned char *)p;
}

static void keep(int n)
{
  result_u8((unsigned char)n);
  result_sum(out, (unsigned)strlen(out));
}

int main(void)
{
  unsigned char tag = 5;
  int n;

  keep(tfp_sprintf(out, "[%d|%5d|%-5d|%05d|%d]", -42, 42, 42, -42, 32767));
  keep(tfp_sprintf(out, "[%u|%x|%X|%04x|%o]", 65535u, 0xBEEFu, 0xBEEFu, 0x1Fu, 8u));
  keep(tfp_sprintf(out, "[%ld|%lu|%lx|%08lX|%ld]", -1234567890L, 4000000000UL, 0xDEADBEEFUL, 0xC0FFEEUL,
                   -2147483647L - 1));
  keep(tfp_sprintf(out, "[%c%c|%s|%10s|%-6s|%%|%zu]", 'o', 'k', "abc", "right", "left", sizeof out));
  n = tfp_snprintf(out, 12, "%s and %d more", "one", 12345);
  keep(n);
  result_u8((unsigned char)out[10]);
  init_printf(&tag, put);
  tfp_printf("sum=%d, hex=%04x, str=%s\n", 3 + 4, 0x1aU, "ok");
  result_u8(put_count);
  result_u16(put_sum);
  tfp_sprintf(out, "%d:%x:%s", -1, 0xABCu, "end");
  result_u8((unsigned char)out[0]);
  result_u8((unsigned char)out[3]);
  result_u8((unsigned char)out[5]);
  result_done();
  return 0;
}
