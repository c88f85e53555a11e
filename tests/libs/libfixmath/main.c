/* libfixmath, 16.16 fixed point without 64-bit arithmetic: arithmetic,
   square root, exponential and logarithm, trigonometry, conversion to and
   from text, over a few inputs each; every value kept, summed. */
#include "fixmath.h"
#include <string.h>
#include "result.h"

/* Eight 16.16 values, with the integer part in the upper 16 bits: 0x00028000 is 2 * 65536 + 32768,
   so 2.5. */
static const fix16_t inputs[] = {
  0x00010000L,      /* 1 */
  0x00028000L,      /* 2.5 */
  0x0003243FL,      /* pi */
  -0x00018000L,     /* -1.5 */
  0x00000100L,      /* 1/256 */
  0x00640000L,      /* 100 */
  0x7FFF0000L,      /* near the top */
  -0x000C4000L      /* -12.25 */
};

static unsigned long sum;

/* Folds each value into sum as sum * 31 + v, so the result depends on the order of the calls as
   well as on the values. */
static void keep(fix16_t v)
{
  sum = sum * 31u + (unsigned long)v;
}

int main(void)
{
  unsigned char i;
  char text[16];
  fix16_t a, b;

  for (i = 0; i < sizeof inputs / sizeof inputs[0]; i++) {
    a = inputs[i];
    /* b is the input three places on, wrapping around: i = 6 takes index 1, which is 2.5. */
    b = inputs[(i + 3) % (sizeof inputs / sizeof inputs[0])];
    keep(fix16_add(a, b));
    keep(fix16_sub(a, b));
    keep(fix16_mul(a, b));
    keep(fix16_div(a, b));
    keep(fix16_sadd(a, b));
    keep(fix16_smul(a, b));
    keep(fix16_mod(a, b));
    keep(fix16_sqrt(fix16_abs(a)));
    keep(fix16_sin(a));
    keep(fix16_cos(a));
    keep(fix16_atan2(a, b));
    keep(fix16_lerp8(a, b, 77));
    keep(fix16_to_int(a));
    /* exp runs only for -12 < a < 12, because e^12 is about 162755, beyond 32767, the top of
       16.16; log runs only for a > 0. */
    if (a < fix16_from_int(12) && a > fix16_from_int(-12))
      keep(fix16_exp(a));
    if (a > 0)
      keep(fix16_log(a));
  }
  result_u32(sum);
  result_u32((unsigned long)fix16_sqrt(fix16_from_int(2)));
  result_u32((unsigned long)fix16_exp(fix16_one));
  result_u32((unsigned long)fix16_sin(fix16_pi / 6));
  result_u32((unsigned long)fix16_atan2(fix16_one, -fix16_one));
  result_u32((unsigned long)fix16_div(fix16_from_int(1), fix16_from_int(3)));
  /* -300 * 300 = -90000 lies outside the 16.16 range, so this keeps what fix16_mul gives on
     overflow. */
  result_u32((unsigned long)fix16_mul(fix16_from_int(-300), fix16_from_int(300)));

  fix16_to_str(fix16_pi, text, 5);
  result_sum(text, strlen(text));
  result_u8((unsigned char)strlen(text));
  fix16_to_str(-0x000C4000L, text, 3);
  result_sum(text, strlen(text));
  result_u32((unsigned long)fix16_from_str("-12.25"));
  result_u32((unsigned long)fix16_from_str("  3.14159"));
  result_u32((unsigned long)fix16_from_str("32767.9"));
  result_done();
  return 0;
}
