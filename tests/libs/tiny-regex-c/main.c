/* tiny-regex-c, a small regular-expression matcher behind an opaque
   handle (re_t): patterns compiled and matched against texts; each match
   position and length kept. */
#include "re.h"
#include "result.h"

static const char *const patterns[] = {
  "\\d+", "^[a-z]+@[a-z]+\\.com$", "ab*c", "colou?r", "[^0-9 ]+", "\\s\\w+\\s", "^$", "x.y", "[A-Fa-f0-9]+$",
};
static const char *const texts[] = {
  "order 4711 shipped", "bob@example.com", "xxabbbbcyy", "the color red", "12 34abc 56", "go to bed now",
  "", "x\ny", "value: 0x1Fe",
};

int main(void)
{
  unsigned char i;
  int length;
  re_t re;
  for (i = 0; i < sizeof patterns / sizeof patterns[0]; i++) {
    length = 0;
    result_u8((unsigned char)re_match(patterns[i], texts[i], &length));
    result_u8((unsigned char)length);
  }
  re = re_compile("[0-9]+\\.[0-9]*");
  result_u8(re != 0);
  length = 0;
  result_u8((unsigned char)re_matchp(re, "pi is 3.14159!", &length));
  result_u8((unsigned char)length);
  length = 0;
  result_u8((unsigned char)re_matchp(re, "no number", &length));
  result_u8((unsigned char)length);
  result_done();
  return 0;
}
