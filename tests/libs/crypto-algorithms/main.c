/* crypto-algorithms (Brad Conte's), its byte-wide parts: MD2 of the
   RFC 1319 examples ("" gives 8350e5a3e24c153df2275c9f80692773, "abc"
   da853b0d3f88d99b30283a69e6ded6bb), the ARCFOUR keystream of "Key"
   (eb9f7781b734ca72a719...), base64 both ways with and without line
   breaks, and ROT-13. Its SHA-1, SHA-256 and MD5 are left out: their
   32-bit words are "unsigned int" and they shift bytes promoted to int by
   24, which a 16-bit int does not hold. */
#include "base64.h"
#include "rot-13.h"
#include <string.h>
#include "result.h"

void md2_of(const unsigned char *data, unsigned int len, unsigned char hash[16]);
void rc4_of(const unsigned char *key, int key_len, unsigned char *out, unsigned int len);

static const char quote[] =
  "Any sufficiently advanced technology is indistinguishable from magic. -- A. C. Clarke, 1962";
static BYTE coded[160];
static BYTE plain[120];

int main(void)
{
  unsigned char hash[16], stream[32];
  char text[40];
  size_t n, m;
  unsigned char i;

  md2_of((const unsigned char *)"", 0, hash);
  for (i = 0; i < 4; i++)
    result_u8(hash[i]);
  result_sum(hash, 16);
  md2_of((const unsigned char *)"abc", 3, hash);
  for (i = 0; i < 4; i++)
    result_u8(hash[i]);
  result_sum(hash, 16);
  md2_of((const unsigned char *)quote, sizeof quote - 1, hash);
  result_sum(hash, 16);

  rc4_of((const unsigned char *)"Key", 3, stream, sizeof stream);
  for (i = 0; i < 4; i++)
    result_u8(stream[i]);
  result_sum(stream, sizeof stream);

  n = base64_encode((const BYTE *)quote, coded, sizeof quote - 1, 0);
  result_u8((unsigned char)n);
  result_sum(coded, (unsigned)n);
  m = base64_decode(coded, plain, n);
  result_u8((unsigned char)m);
  result_u8(m == sizeof quote - 1 && memcmp(plain, quote, m) == 0);
  n = base64_encode((const BYTE *)quote, coded, sizeof quote - 1, 1);
  result_u8((unsigned char)n);
  result_sum(coded, (unsigned)n);
  result_u8((unsigned char)base64_encode((const BYTE *)quote, NULL, 10, 0));
  m = base64_decode(coded, plain, n);
  result_u8((unsigned char)m);
  result_sum(plain, (unsigned)m);

  strcpy(text, "Hello, World! Zebra-42 xyz");
  rot13(text);
  result_sum(text, (unsigned)strlen(text));
  result_u8((unsigned char)text[0]);
  rot13(text);
  result_u8(strcmp(text, "Hello, World! Zebra-42 xyz") == 0);
  result_done();
  return 0;
}
