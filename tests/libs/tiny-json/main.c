/* tiny-json, a JSON parser into a static pool of nodes: a sensor report
   parsed in place, walked (names, types, values, children), properties
   looked up; then parsed again through a pool of the wrapper's own (the
   callback interface), and a broken text and a too-small pool refused. */
#include "tiny-json.h"
#include <string.h>
#include "result.h"

/* Parses a sensor report with tiny-json, first into mem and then into a pool served by my_init and
   my_alloc, and reports a hash of the whole tree along with selected property values. Parsing
   writes into the buffer, so text is refilled from report before each json_create. Later parses
   check that a pool of 6 nodes and a text with an empty array element are both refused. */
static const char report[] =
  "{ \"device\": \"th-12\", \"seq\": 4711, \"ok\": true, \"battery\": null,\n"
  "  \"readings\": [ { \"t\": 21.5, \"h\": 48 }, { \"t\": -3.25, \"h\": 91 } ],\n"
  "  \"tags\": [\"roof\", \"north\"], \"note\": \"say \\\"hi\\\"\\t\\u0041\" }";

static char text[sizeof report];
/* The report needs 16 nodes: the root, four scalars, two arrays, two objects of two members each,
   two tags and note. */
static json_t mem[24];
static unsigned int walk_sum;
static unsigned char nodes;

static void walk(json_t const *j)
{
  /* An explicit stack: the tree is walked without recursion. */
  json_t const *stack[8];
  unsigned char depth = 0;
  for (;;) {
    while (j) {
      char const *name = json_getName(j);
      jsonType_t type = json_getType(j);
      nodes++;
      walk_sum = walk_sum * 5u + (unsigned)type;
      if (name)
        walk_sum += result_crc(name, (unsigned)strlen(name));
      if (type == JSON_OBJ || type == JSON_ARRAY) {
        /* Pushing the sibling lets the walk resume after a container's children; the report never
           pushes more than three. */
        if (depth < 8)
          stack[depth++] = json_getSibling(j);
        j = json_getChild(j);
      } else {
        /* Only primitives reach here, so the value is the text of a number, string, boolean or
           null. */
        walk_sum += result_crc(json_getValue(j), (unsigned)strlen(json_getValue(j)));
        j = json_getSibling(j);
      }
    }
    if (!depth)
      return;
    j = stack[--depth];
  }
}

/* The wrapper's own pool, handed out through the callbacks. */
struct my_pool {
  jsonPool_t pool;
  json_t nodes[20];
  unsigned char used;
  unsigned char calls;
};

static json_t *my_init(jsonPool_t *pool)
{
  struct my_pool *p = json_containerOf(pool, struct my_pool, pool);
  /* A new parse restarts the pool; node 0 is the root, so used counts it. */
  p->used = 1;
  p->calls++;
  return &p->nodes[0];
}

static json_t *my_alloc(jsonPool_t *pool)
{
  struct my_pool *p = json_containerOf(pool, struct my_pool, pool);
  p->calls++;
  /* Returning null once all 20 nodes are out tells the parser the pool is exhausted. */
  if (p->used >= sizeof p->nodes / sizeof p->nodes[0])
    return 0;
  return &p->nodes[p->used++];
}

static struct my_pool own;

int main(void)
{
  json_t const *root, *p, *first;
  char const *v;

  memcpy(text, report, sizeof report);
  root = json_create(text, mem, sizeof mem / sizeof mem[0]);
  result_u8(root != 0);
  if (root) {
    walk(root);
    result_u8(nodes);
    result_u16(walk_sum);
    v = json_getPropertyValue(root, "device");
    result_sum(v, (unsigned)strlen(v));
    p = json_getProperty(root, "seq");
    result_u8((unsigned char)json_getType(p));
    result_sum(json_getValue(p), (unsigned)strlen(json_getValue(p)));
    p = json_getProperty(root, "ok");
    result_u8((unsigned char)json_getBoolean(p));
    p = json_getProperty(root, "readings");
    first = json_getChild(p);
    result_u8((unsigned char)json_getType(json_getProperty(first, "t")));
    v = json_getPropertyValue(json_getSibling(first), "t");
    result_sum(v, (unsigned)strlen(v));
    v = json_getPropertyValue(root, "note");
    result_u8((unsigned char)strlen(v));
    result_sum(v, (unsigned)strlen(v));
    result_u8(json_getProperty(root, "missing") == 0);
  }

  own.pool.init = my_init;
  own.pool.alloc = my_alloc;
  memcpy(text, report, sizeof report);
  root = json_createWithPool(text, &own.pool);
  result_u8(root != 0);
  result_u8(own.used);
  result_u8(own.calls);

  memcpy(text, report, sizeof report);
  /* Six nodes cannot hold the 16 that the report needs. */
  result_u8(json_create(text, mem, 6) == 0);
  strcpy(text, "{\"a\": [1, 2,, 3]}");
  /* The empty element between two commas makes the parse fail. */
  result_u8(json_create(text, mem, 24) == 0);
  strcpy(text, "[ 1e3, -0.5, 17, \"x\" ]");
  root = json_create(text, mem, 24);
  result_u8(root != 0);
  if (root)
    result_u8((unsigned char)json_getType(json_getChild(root)));
  result_done();
  return 0;
}
