/* The MD2 part of the wrapper, apart: each header of the library defines
   BYTE, which one file may not define twice in C90. */
#include "md2.h"

void md2_of(const unsigned char *data, unsigned int len, unsigned char hash[16])
{
  MD2_CTX ctx;
  md2_init(&ctx);
  md2_update(&ctx, data, len / 2);
  md2_update(&ctx, data + len / 2, len - len / 2);
  md2_final(&ctx, hash);
}
