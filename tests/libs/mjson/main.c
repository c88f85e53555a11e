/* mjson, a JSON parser and printer with callbacks: a device description
   scanned by the callback interface, values found by JSON path (numbers,
   booleans, strings, hex, base64), the members walked with mjson_next, and
   a reply printed with mjson_printf into a fixed buffer (strings, numbers,
   booleans, hex, base64, a callback printer). */
#include "mjson.h"
#include "result.h"

static const char doc[] =
  "{\"id\": \"dev-7\", \"fw\": [1, 4, 2], \"temp\": -12.625, \"on\": true, \"off\": false,\n"
  " \"cfg\": {\"rate\": 115200, \"name\": \"a\\\"b\\u0041\\n\", \"key\": \"c0ffee\", \"b64\": \"aGVsbG8h\"},\n"
  " \"list\": [{\"x\": 1}, {\"x\": 2}, {\"x\": 30}]}";

static unsigned int events, event_sum;

static int scan(int ev, const char *buf, int off, int len, void *ud)
{
  events++;
  /* ud points at tag, so each event adds 9; the sum * 3 fold makes the order and the offsets of
     the events count. */
  event_sum = event_sum * 3u + (unsigned)ev + (unsigned)off * 7u + (unsigned)len + *(unsigned char *)ud;
  return 0;
}

static int print_pair(mjson_print_fn_t fn, void *fndata, va_list *ap)
{
  /* %M hands over a pointer to the caller's va_list, so these two va_arg calls take the 7 and -8
     that follow print_pair in the mjson_printf call, and the output is "[7,-8]". */
  int a = va_arg(*ap, int);
  int b = va_arg(*ap, int);
  return mjson_print_buf(fn, fndata, "[", 1) + mjson_print_int(fn, fndata, a, 1) + mjson_print_buf(fn, fndata, ",", 1)
    + mjson_print_int(fn, fndata, b, 1) + mjson_print_buf(fn, fndata, "]", 1);
}

int main(void)
{
  unsigned char tag = 9;
  int len = (int)sizeof doc - 1, n, b = 0;
  int koff, klen, voff, vlen, vtype, off;
  const char *p;
  double v;
  char buf[24], out[120];
  struct mjson_fixedbuf fb;

  result_u8((unsigned char)mjson(doc, len, scan, &tag));
  result_u16(events);
  result_u16(event_sum);
  /* Only the first 10 bytes are given, a cut text, and there is no callback. */
  result_u8((unsigned char)mjson(doc, 10, NULL, NULL));

  result_u8((unsigned char)mjson_find(doc, len, "$.fw[1]", &p, &n));
  result_u8((unsigned char)*p);
  result_u8((unsigned char)n);
  result_u8((unsigned char)mjson_find(doc, len, "$.list[2].x", &p, &n));
  /* The offset of the 30 in doc, since p points into doc itself. */
  result_u8((unsigned char)(p - doc));
  result_u8((unsigned char)mjson_get_number(doc, len, "$.temp", &v));
  /* -12.625 * 8 is exactly -101, which becomes 65435 through int to unsigned on a 16-bit int. */
  result_u16((unsigned)(int)(v * 8));
  result_u8((unsigned char)mjson_get_number(doc, len, "$.cfg.rate", &v));
  result_u32((unsigned long)v);
  result_u8((unsigned char)mjson_get_bool(doc, len, "$.on", &b));
  result_u8((unsigned char)b);
  result_u8((unsigned char)mjson_get_bool(doc, len, "$.off", &b));
  result_u8((unsigned char)b);
  n = mjson_get_string(doc, len, "$.cfg.name", buf, sizeof buf);
  result_u8((unsigned char)n);
  result_sum(buf, n > 0 ? (unsigned)n : 0u);
  /* Six hex digits, "c0ffee", decode to 3 bytes. */
  n = mjson_get_hex(doc, len, "$.cfg.key", buf, sizeof buf);
  result_u8((unsigned char)n);
  result_u8((unsigned char)buf[1]);
  n = mjson_get_base64(doc, len, "$.cfg.b64", buf, sizeof buf);
  result_u8((unsigned char)n);
  result_sum(buf, n > 0 ? (unsigned)n : 0u);
  result_u8((unsigned char)mjson_get_string(doc, len, "$.nothing", buf, sizeof buf));

  off = 0;
  n = 0;
  /* mjson_next returns the offset after each member and 0 after the last; starting at 0 walks the
     top-level members, giving each key's and value's offset and length and the value's type. */
  while ((off = mjson_next(doc, len, off, &koff, &klen, &voff, &vlen, &vtype)) != 0) {
    n = n * 5 + koff + klen + voff + vlen + vtype;
  }
  result_u16((unsigned)n);

  fb.ptr = out;
  fb.size = sizeof out;
  fb.len = 0;
  /* Each %Q takes a key; %s inserts "[1,2]" unquoted, %H and %V each take a length and then the
     bytes (3 and 5), and %M takes print_pair with its own two ints. */
  n = mjson_printf(mjson_print_fixed_buf, &fb, "{%Q:%d,%Q:%ld,%Q:%B,%Q:%s,%Q:%g,%Q:%H,%Q:%V,%Q:%M}",
                   "a", -1699, "b", 123456789L, "c", 1, "d", "[1,2]", "e", 2.5, "f", 3, "\x01\xab\xff",
                   "g", 5, "hello", "h", print_pair, 7, -8);
  /* n is mjson_printf's count, and fb.len is what out received. */
  result_u8((unsigned char)n);
  result_u8((unsigned char)fb.len);
  result_sum(out, (unsigned)fb.len);
  n = mjson_snprintf(buf, sizeof buf, "%Q", "tab\there \"q\"");
  result_u8((unsigned char)n);
  result_sum(buf, (unsigned)strlen(buf));
  result_done();
  return 0;
}
