/*
 * Allocation that never hands back null, string builders on top of it, and a small language table.
 * Every failed allocation ends in alloc_out_of_memory, operator new's too through the handler set
 * at start-up; it first frees the reserved block so that reporting can still allocate. Each string
 * result is new xalloc storage that the caller releases with xfree.
 */
#include "common/alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/alert.h"

namespace {

enum { MSG_OUT_OF_MEMORY = 3341 };

// Set aside at start-up and let go when memory runs out, so that the
// message saying so (and the program's exit routine) still find some.
constexpr size_t RESERVE_BYTES = 1 << 20;
void *reserve;

// The C++ library's allocations (containers, strings) fail here instead of
// throwing std::bad_alloc, which nothing catches.
void new_failed() { alloc_out_of_memory(0); }

struct alloc_setup {
  alloc_setup() {
    reserve = malloc(RESERVE_BYTES);
    std::set_new_handler(new_failed);
  }
};
alloc_setup setup;

}  // namespace

void alloc_out_of_memory(size_t size) {
  // Should reporting fail to allocate and come back here, the flag skips a second report and goes
  // straight to the exit.
  static bool reported;
  free(reserve);
  reserve = nullptr;
  if (!reported) {
    reported = true;
    if (size) fprintf(stderr, "can't allocate %zu bytes of memory\n", size);
    msg(MSG_OUT_OF_MEMORY);
  }
  msg_exit_failure(1);
}

void *xalloc(size_t size) {
  // calloc(1, 0) may legally give null; callers never test the result.
  void *p = calloc(1, size ? size : 1);
  if (!p) alloc_out_of_memory(size);
  return p;
}

void xfree(void *p) { free(p); }

char *str_dup(const char *s) {
  if (!s) return nullptr;
  size_t n = strlen(s) + 1;
  char *copy = static_cast<char *>(xalloc(n));
  memcpy(copy, s, n);
  return copy;
}

char *vstrfmt(const char *format, va_list args) {
  char scratch[4096];
  // vsnprintf gives the length it wanted: 4096 or more means the text was cut to 4095 characters,
  // and below zero means a formatting error, which gives an empty string.
  int n = vsnprintf(scratch, sizeof scratch, format, args);
  if (n < 0)
    scratch[0] = '\0';
  else if (size_t(n) >= sizeof scratch)
    fputs("buffer overflow in vsnprintf", stderr);
  return str_dup(scratch);
}

char *strfmt(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *s = vstrfmt(format, args);
  va_end(args);
  return s;
}

// A null side counts as empty, so two nulls give a new empty string; the terminator comes from
// xalloc's zero fill.
char *str_concat(const char *a, const char *b) {
  size_t la = a ? strlen(a) : 0;
  size_t lb = b ? strlen(b) : 0;
  char *s = static_cast<char *>(xalloc(la + lb + 1));
  if (la) memcpy(s, a, la);
  if (lb) memcpy(s + la, b, lb);
  return s;
}

char *str_append(char *a, const char *b) {
  char *s = str_concat(a, b);
  // a is freed only after the copy is made, so b may point into a.
  xfree(a);
  return s;
}

char *str_quote(const char *text) {
  size_t n = 2;
  // Each character takes at most four bytes (\ooo): "a\nb" gives n = 14 and is written as "a\012b"
  // with its quotes in 8 bytes; the final terminator is xalloc's zero fill.
  for (const char *p = text; *p; p++) n += 4;
  char *q = static_cast<char *>(xalloc(n + 1));
  char *w = q;
  *w++ = '"';
  for (const char *p = text; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\' || c == '"') {
      *w++ = '\\';
      *w++ = char(c);
    } else if (c < ' ' || c == 0x7F) {
      // Writes four characters and a terminator that the next write covers; c is at most 0x7F, so
      // three octal digits always suffice.
      w += snprintf(w, 5, "\\%03o", c);
    } else {
      *w++ = char(c);
    }
  }
  *w++ = '"';
  return q;
}

char *str_unquote(const char *body, size_t length) {
  char *u = static_cast<char *>(xalloc(length + 1));
  char *w = u;
  for (size_t k = 0; k < length; k++) {
    char c = body[k];
    if (c == '\\' && k + 1 < length) {
      char e = body[k + 1];
      if (e == '\\' || e == '"') {
        *w++ = e;
        k++;
        continue;
      }
      if (e >= '0' && e <= '7') {
        int v = 0, digits = 0;
        // Up to three octal digits: \101 gives 65 and, after the k-- below, leaves k on the last
        // digit so that the outer k++ steps past it. An unknown escape such as \n falls through
        // and keeps its backslash.
        for (k++; digits < 3 && k < length && body[k] >= '0' && body[k] <= '7'; k++, digits++)
          v = v * 8 + (body[k] - '0');
        k--;
        *w++ = char(v);
        continue;
      }
    }
    *w++ = c;
  }
  return u;
}

namespace {

struct lang_row {
  uint32_t id;
  const char *names;  // alternatives separated by ";" or ","
  const char *code;
};

// The French name is stored in the Latin-1 code page, as the registry holds it.
const lang_row lang_table[] = {
    {7, "German;Deutsch", "de"},
    {9, "English", "en"},
    {12, "French;Fran\xe7" "ais", "fr"},
    {255, "English", "en"},
};

// Letter case folding over Latin-1, so accented capitals match too.
unsigned char fold_case(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  return c;
}

bool equal_fold(const char *a, size_t la, const char *b, size_t lb) {
  if (la != lb) return false;
  for (size_t i = 0; i < la; i++)
    if (fold_case(static_cast<unsigned char>(a[i])) != fold_case(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool row_has_name(const lang_row &row, const char *text, size_t len) {
  const char *name = row.names;
  while (true) {
    size_t n = strcspn(name, ";,");
    if (equal_fold(name, n, text, len)) return true;
    if (!name[n]) return false;
    name += n + 1;
  }
}

}  // namespace

// Per row in table order, a two-letter text is tried as the code before the row's names: "FR"
// gives 12 and "deutsch" gives 7.
uint32_t lang_lookup(const char *text) {
  if (!text) return 255;
  size_t len = strlen(text);
  for (const lang_row &row : lang_table) {
    if (len == 2 && equal_fold(text, 2, row.code, 2)) return row.id;
    if (row_has_name(row, text, len)) return row.id;
  }
  return 255;
}

const char *lang_code(uint32_t id) {
  for (const lang_row &row : lang_table)
    if (row.id == id) return row.code;
  return "en";
}

uint32_t lang_default_id() { return 9; }
