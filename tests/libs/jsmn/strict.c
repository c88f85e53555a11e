/* jsmn again, in strict mode with parent links: a second copy of its
   functions (static), with its own token type. */
#define JSMN_STATIC
#define JSMN_STRICT
#define JSMN_PARENT_LINKS
#include "jsmn.h"

static jsmntok_t tokens[40];

int strict_parse(const char *js, unsigned int len, unsigned char *parents, unsigned int n)
{
  jsmn_parser p;
  int r, i;
  jsmn_init(&p);
  r = jsmn_parse(&p, js, len, tokens, n);
  for (i = 0; i < r; i++)
    parents[i] = (unsigned char)tokens[i].parent;
  return r;
}
