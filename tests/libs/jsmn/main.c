/* jsmn, a JSON tokenizer: a configuration text and a few broken ones
   tokenized, the tokens (type, start, end, size) summed; the same texts
   again in strict mode with parent links (strict.c). */
#define JSMN_STATIC
#include "jsmn.h"
#include <string.h>
#include "result.h"

int strict_parse(const char *js, unsigned int len, unsigned char *parents, unsigned int n);

static const char config[] =
  "{\"name\": \"pump-7\", \"id\": 4711, \"on\": true, \"ratio\": -0.75,\n"
  " \"tags\": [\"water\", \"main\", null], \"limits\": {\"lo\": 12, \"hi\": [300, 310]},\n"
  " \"note\": \"a \\\"quoted\\\" word\\n\\u00e9\", \"empty\": {}, \"list\": []}";

static jsmntok_t tokens[40];

static void tokens_out(int n)
{
  unsigned char bytes[4 * 40];
  int i;
  for (i = 0; i < n; i++) {
    bytes[4 * i] = (unsigned char)tokens[i].type;
    bytes[4 * i + 1] = (unsigned char)tokens[i].start;
    bytes[4 * i + 2] = (unsigned char)tokens[i].end;
    bytes[4 * i + 3] = (unsigned char)tokens[i].size;
  }
  result_sum(bytes, 4 * (unsigned)n);
}

static int parse(const char *js, unsigned int len, unsigned int count)
{
  jsmn_parser p;
  jsmn_init(&p);
  return jsmn_parse(&p, js, len, tokens, count);
}

/* The value of the key named, as a number, found by walking the tokens. */
static long number_of(const char *js, int n, const char *key)
{
  int i;
  long v = 0;
  for (i = 1; i + 1 < n; i++) {
    if (tokens[i].type == JSMN_STRING && (int)strlen(key) == tokens[i].end - tokens[i].start
        && strncmp(js + tokens[i].start, key, tokens[i].end - tokens[i].start) == 0) {
      const char *c = js + tokens[i + 1].start;
      int neg = *c == '-';
      if (neg)
        c++;
      while (*c >= '0' && *c <= '9')
        v = v * 10 + (*c++ - '0');
      return neg ? -v : v;
    }
  }
  return -1;
}

int main(void)
{
  int n;
  unsigned char parents[40];
  unsigned int len = sizeof config - 1;

  n = parse(config, len, 40);
  result_u8((unsigned char)n);
  if (n > 0)
    tokens_out(n);
  result_u8((unsigned char)tokens[5].type);
  result_u8((unsigned char)tokens[5].start);
  result_u8((unsigned char)tokens[5].end);
  result_u32((unsigned long)number_of(config, n, "id"));
  result_u32((unsigned long)number_of(config, n, "lo"));

  /* Count only (no tokens), too few tokens, a cut text, a bad one. */
  {
    jsmn_parser p;
    jsmn_init(&p);
    result_u8((unsigned char)jsmn_parse(&p, config, len, NULL, 0));
  }
  result_u8((unsigned char)parse(config, len, 5));
  result_u8((unsigned char)parse(config, 40, 40));
  result_u8((unsigned char)parse("{\"a\": [1, 2}", 12, 40));
  result_u8((unsigned char)parse("[\"\\x\"]", 6, 40));

  n = strict_parse(config, len, parents, 40);
  result_u8((unsigned char)n);
  if (n > 0)
    result_sum(parents, (unsigned)n);
  result_u8((unsigned char)strict_parse("{\"a\": tru}", 10, parents, 40));
  result_u8((unsigned char)strict_parse("{\"a\" 1}", 7, parents, 40));
  result_u8((unsigned char)strict_parse("[1, 2, {\"k\": false}]", 20, parents, 40));
  result_u8(parents[4]);
  result_done();
  return 0;
}
