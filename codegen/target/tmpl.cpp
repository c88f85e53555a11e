/*
 * Splits template text into items one at a time. tmpl_next resets a tmpl_item, records where it
 * starts, and hands the text to the code-grammar or substitution-grammar reader. That reader fills
 * the item's fields and returns the pointer just past it, or null with an error. tmpl_check and
 * tmpl_names_register both call tmpl_next in a loop from the start of a text up to its terminating
 * null, so every successful read must consume at least one character. In the code grammar,
 * upper-case letters go to read_macro, which reads a letter, optional part digits, modifiers in
 * any order, and a closing selector.
 */
#include "codegen/target/tmpl.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// Reads digits into `out`; false when there are none or too many.
bool read_number(const char *&p, uint32_t *out) {
  // With no digit here it fails without moving p, so callers can try other readings at the same
  // place.
  if (!is_digit(*p)) return false;
  uint32_t n = 0;
  while (is_digit(*p)) {
    n = n * 10 + uint32_t(*p - '0');
    // Checked after each digit, so n never gets near uint32 overflow. "16777215" reads, "16777216"
    // fails at its last digit, and p is left inside the number.
    if (n > 0xFFFFFF) return false;
    p++;
  }
  *out = n;
  return true;
}

const char *fail(std::string *error, const std::string &what) {
  *error = what;
  return nullptr;
}

// The `c &&` test is needed because strchr also finds the terminator when asked for '\0'.
bool is_macro_letter(char c) { return c && strchr("ABCDEGHINOPQSTVWXYZ", c); }

// The characters that end a run of plain text (its end included): every
// expansion reads its template again, so each character is looked up once.
struct plain_stops {
  bool stop[256] = {};
  plain_stops() {
    // The view's length of 7 includes the '\0', so the text's terminator also ends a plain run and
    // the scan cannot pass the end.
    for (unsigned char c : std::string_view("\n\r `;~\0", 7)) stop[c] = true;
    // Every upper-case letter ends a run, so macro letters and invalid letters are always read as
    // items of their own.
    for (char c = 'A'; c <= 'Z'; c++) stop[static_cast<unsigned char>(c)] = true;
  }
};
bool ends_plain(char c) {
  static const plain_stops stops;
  return stops.stop[static_cast<unsigned char>(c)];
}

// letter [parts] {modifier} selector, from the letter on.
const char *read_macro(const char *p, tmpl_item *item, std::string *error) {
  char letter = *p++;
  item->letter = letter;
  if (letter == 'D' && *p == 'D') {
    item->double_d = true;
    p++;
  }
  if (letter == 'G' || letter == 'X' || letter == 'Y') {
    size_t n = 0;
    while (is_digit(*p)) {
      // Keeps one byte for the terminator, which is already zero because tmpl_next
      // value-initialises the item, so at most 7 digits fit.
      if (n + 1 >= sizeof item->parts) return fail(error, std::string("too many part digits after ") + letter);
      item->parts[n++] = *p++;
    }
  }
  for (;;) {
    uint32_t n = 0;
    if (*p == '+' || *p == '-') {
      if (item->sign) return fail(error, std::string("two offsets on macro ") + letter);
      item->sign = *p++;
      // "+!" sets sign_bang. A "+" or "-" followed by neither digits nor "!" keeps the sign with
      // has_offset false. "-3" gives offset -3.
      if (*p == '!') {
        item->sign_bang = true;
        p++;
      } else if (read_number(p, &n)) {
        item->has_offset = true;
        item->offset = item->sign == '-' ? -int32_t(n) : int32_t(n);
      }
    } else if (*p == '<' || *p == '>') {
      item->run = *p;
      while (*p == item->run) {
        item->run_length++;
        p++;
      }
    } else if (*p == '!') {
      item->bang = true;
      p++;
    } else if (*p == '=') {
      p++;
      bool negative = *p == '-';
      if (negative) p++;
      // "=-5" gives equals with number -5, and "=" with no digits fails.
      if (!read_number(p, &n)) return fail(error, std::string("\"=\" without a number on macro ") + letter);
      item->equals = true;
      item->number = negative ? -int32_t(n) : int32_t(n);
    } else if (is_digit(*p)) {
      // is_digit has just guaranteed at least one digit, so the result is not checked.
      read_number(p, &n);
      item->has_number = true;
      item->number = int32_t(n);
    } else if (*p == '/') {
      p++;
      // A zero divisor is refused the same way as a missing one.
      if (!read_number(p, &n) || n == 0)
        return fail(error, std::string("\"/\" without a divisor on macro ") + letter);
      item->divisor = n;
    } else {
      break;
    }
  }
  // Only a selector ends a macro; any other character after the modifiers fails.
  switch (*p) {
    case 'N':
    case 'L':
    case 'R':
    case 'U':
      item->selector = *p++;
      return p;
    case 'J': {
      item->selector = *p++;
      size_t n = 0;
      // The path after J is made of '0' and '1' digits: at least one and at most 15, leaving room
      // for the terminator.
      while (*p == '0' || *p == '1') {
        if (n + 1 >= sizeof item->path) return fail(error, "path after J too long");
        item->path[n++] = *p++;
      }
      if (n == 0) return fail(error, "J without a path");
      return p;
    }
  }
  return fail(error, std::string("macro ") + letter + " lacks an operand selector (N, L, R, U or J)");
}

const char *read_code_item(const char *p, tmpl_item *item, std::string *error) {
  switch (*p) {
    case '\n': item->kind = TK_NEWLINE; return p + 1;
    case '\r': item->kind = TK_RETURN; return p + 1;
    case ' ': item->kind = TK_BLANK; return p + 1;
    case '`': item->kind = TK_SEMICOLON; return p + 1;
    case ';':
      // ";;" is tested before ";", so a doubled stop is one item.
      if (p[1] == ';') {
        item->kind = TK_SEMI_STOP;
        return p + 2;
      }
      item->kind = TK_STOP;
      return p + 1;
    case '~': {
      const char *q = p + 1;
      if (*q == '~') {
        item->kind = TK_TILDE;
        return q + 1;
      }
      if (is_digit(*q)) {
        uint32_t index = 0, divisor = 0;
        read_number(q, &index);
        if (*q != '/') {
          // Without "/", only index 9 is valid and means the drop. "~9/10" instead selects part 9
          // of 10.
          if (index != 9) return fail(error, "byte selection without \"/\"");
          item->kind = TK_DROP_SELECT;
          return q;
        }
        q++;
        if (!read_number(q, &divisor) || divisor == 0) return fail(error, "byte selection without a divisor");
        // The index must be below the divisor: "~1/2" selects part 1, "~2/2" fails.
        if (index >= divisor) return fail(error, "byte selection past its divisor");
        item->kind = TK_BYTE_SELECT;
        item->byte_index = index;
        item->byte_divisor = divisor;
        return q;
      }
      item->kind = TK_MACRO;
      item->tilde = true;
      // "~L", "~R", "~N" and "~U" take no modifiers; the letter is its own selector. "~U" is the
      // only way to write the U form.
      if (*q == 'L' || *q == 'R' || *q == 'N' || *q == 'U') {
        item->letter = *q;
        item->selector = *q;
        return q + 1;
      }
      // read_macro does not clear fields, so tilde stays set on a "~G", "~X" or "~Y" macro.
      if (*q == 'G' || *q == 'X' || *q == 'Y') return read_macro(q, item, error);
      return fail(error, "\"~\" before neither a selection nor L, R, N, U, G, X or Y");
    }
  }
  // Bare L and R are tested before is_macro_letter because that list does not contain them.
  if (*p == 'L' || *p == 'R') {
    item->kind = TK_MACRO;
    item->letter = *p;
    item->selector = *p;
    return p + 1;
  }
  if (is_upper(*p)) {
    if (!is_macro_letter(*p)) return fail(error, std::string("no macro ") + *p);
    item->kind = TK_MACRO;
    return read_macro(p, item, error);
  }
  item->kind = TK_PLAIN;
  const char *q = p;
  while (!ends_plain(*q)) q++;
  return q;
}

const char *read_subst_item(const char *p, tmpl_item *item) {
  // The `*p &&` guard keeps strchr from matching the terminator.
  if (*p && strchr("TCANOQWZM", *p)) {
    const char *q = p + 1;
    // Only one digit is allowed. In "T12N", the '2' is not a selector, so only "T" is consumed, as
    // a plain item.
    char digit = is_digit(*q) ? *q++ : 0;
    if (*q == 'N' || *q == 'L' || *q == 'R') {
      item->kind = TK_MACRO;
      item->letter = *p;
      if (digit) {
        item->has_number = true;
        item->number = digit - '0';
      }
      item->selector = *q;
      return q + 1;
    }
  }
  // Every other character becomes a one-character plain item, so this reader never fails and never
  // sets the error.
  item->kind = TK_PLAIN;
  return p + 1;
}

}  // namespace

const char *tmpl_next(const char *text, tmpl_grammar grammar, tmpl_item *item, std::string *error) {
  *item = tmpl_item();
  item->start = text;
  const char *next;
  if (grammar == TMPL_SUBST)
    next = read_subst_item(text, item);
  else
    next = read_code_item(text, item, error);
  // length is set only on success; after a failure only kind and start are meaningful.
  if (next) item->length = uint32_t(next - text);
  return next;
}

bool tmpl_is_error_text(const char *text) { return strncmp(text, "#error", 6) == 0; }

bool tmpl_check(const char *text, tmpl_grammar grammar, std::string *error, uint32_t *offset) {
  // Only the code grammar treats "#error" texts as valid without reading them.
  if (grammar == TMPL_CODE && tmpl_is_error_text(text)) return true;
  tmpl_item item;
  for (const char *p = text; *p;) {
    const char *next = tmpl_next(p, grammar, &item, error);
    if (!next) {
      *offset = uint32_t(p - text);
      return false;
    }
    p = next;
  }
  return true;
}

bool tmpl_names_register(const char *text) {
  tmpl_item item;
  std::string error;
  for (const char *p = text; *p;) {
    const char *next = tmpl_next(p, TMPL_CODE, &item, &error);
    if (!next) return false;
    // This includes "~G", "~X" and "~Y" macros. A read error before any such macro gives false.
    if (item.kind == TK_MACRO && strchr("GSXY", item.letter)) return true;
    p = next;
  }
  return false;
}
