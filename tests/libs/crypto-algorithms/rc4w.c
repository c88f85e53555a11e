/* The ARCFOUR part of the wrapper, apart (see md2w.c). */
#include "arcfour.h"

static BYTE state[256];

void rc4_of(const unsigned char *key, int key_len, unsigned char *out, unsigned int len)
{
  arcfour_key_setup(state, key, key_len);
  arcfour_generate_stream(state, out, len);
}
