#include "parser/lexer.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/escape.h"
#include "parser/icwriter.h"
#include "parser/messages.h"
#include "parser/parsk.h"
#include "parser/pragmas.h"
#include "parser/symbols.h"
#include "parser/types.h"
#include "parser/xref.h"

// The current token. Each scanner fills only the fields it uses; lex_next clears sym, keyword,
// value, tcode and wide first, but text keeps its old contents until a scanner rewrites it.
token tok;
int lex_lineno;
const char *lex_file;
const char *lex_input_name;
bool lex_two_byte;
// Counts every physical line read, and line markers do not reset it as they reset lex_lineno, so
// lex_echo_line can tell whether a line has already been echoed.
uint32_t lex_line_seq;
const char *lex_current_function;

namespace {

// A line number past what an int holds (a marker's, or counted on from
// one) stays at the last it can be; said once per run.
void line_number_clamped(int used) {
  // Shared by both callers, so after the first clamp no later marker or line reports again.
  static bool reported;
  if (!reported) msg(MSG_LINE_CLAMPED, INT_MAX, used);
  reported = true;
}

FILE *input;
// The newline stays in the line as read; line_end points just past the last byte read, before the
// NUL.
char *buf;           // current line, NUL-terminated
size_t buf_cap;
size_t buf_len;
const char *pos;     // read position
const char *line_start;
const char *line_end;
bool at_eof;
// lex_echo_line compares the file and function by pointer, so a new heading appears whenever
// either pointer changes.
uint32_t echoed_seq;  // line last echoed
const char *echoed_file;
const char *echoed_function;

// A text line queued while the source-comments option is on, with the base name of its file and
// its number at the time it was read; lex_flush_comments writes and drops them.
struct comment_line {
  std::string text;
  int line;
  std::string file;
};
std::deque<comment_line> comments;

enum : uint8_t { CC_DIGIT = 1, CC_HEX = 2, CC_OCT = 4, CC_UPPER = 8, CC_LOWER = 0x10, CC_SPACE = 0x20 };

// Classes only ASCII: a byte below 0 or above 127 gets no bits, so it can never start or continue
// an identifier or count as space. '_' is put with the upper-case letters so it can start a name,
// and '\b' counts as white space.
uint8_t char_class(int c) {
  if (c < 0 || c > 127) return 0;
  uint8_t k = 0;
  if (c >= '0' && c <= '9') k |= CC_DIGIT | CC_HEX;
  if (c >= '0' && c <= '7') k |= CC_OCT;
  if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) k |= CC_HEX;
  if ((c >= 'A' && c <= 'Z') || c == '_') k |= CC_UPPER;
  if (c >= 'a' && c <= 'z') k |= CC_LOWER;
  if (c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') k |= CC_SPACE;
  return k;
}

bool is_ident_start(int c) { return char_class(c) & (CC_UPPER | CC_LOWER); }
bool is_ident_char(int c) { return char_class(c) & (CC_UPPER | CC_LOWER | CC_DIGIT); }
bool is_space(int c) { return char_class(c) & CC_SPACE; }

// Built once, on the first call. The storage-class entries are folded into T_STORAGE by
// lex_identifier.
const std::unordered_map<std::string, int> &keyword_map() {
  static const std::unordered_map<std::string, int> m = {
      {"_Pragma", K_PRAGMA}, {"asm", K_ASM},       {"auto", K_AUTO},         {"break", K_BREAK},
      {"case", K_CASE},      {"char", K_CHAR},     {"continue", K_CONTINUE}, {"default", K_DEFAULT},
      {"do", K_DO},          {"double", K_DOUBLE}, {"else", K_ELSE},         {"enum", K_ENUM},
      {"extern", K_EXTERN},  {"float", K_FLOAT},   {"for", K_FOR},           {"goto", K_GOTO},
      {"if", K_IF},          {"int", K_INT},       {"long", K_LONG},         {"register", K_REGISTER},
      {"return", K_RETURN},  {"short", K_SHORT},   {"signed", K_SIGNED},     {"sizeof", K_SIZEOF},
      {"static", K_STATIC},  {"struct", K_STRUCT}, {"switch", K_SWITCH},     {"typedef", K_TYPEDEF},
      {"union", K_UNION},    {"unsigned", K_UNSIGNED}, {"void", K_VOID},     {"while", K_WHILE},
  };
  return m;
}

// Reads one physical line; false at the end of the input.
bool read_physical_line() {
  if (at_eof || !input) return false;
  buf_len = 0;
  int c;
  while ((c = getc_unlocked(input)) != EOF) {  // one thread reads it: no lock
    // The test keeps room for the byte about to be stored and the NUL after it: with a capacity of
    // 10240 the buffer doubles to 20480 once 10239 bytes are held.
    if (buf_len + 2 > buf_cap) {
      char *grown = (char *)realloc(buf, buf_cap * 2);
      if (!grown) {
        // The message names the line being read, without its text.
        if (lex_lineno < INT_MAX) lex_lineno++;
        pos = line_start = nullptr;
        alloc_out_of_memory(buf_cap * 2);
      }
      buf = grown;
      buf_cap *= 2;
    }
    buf[buf_len++] = (char)c;
    if (c == '\n') break;
  }
  // Only an empty read at end of file ends the input, so a last line without a newline is still
  // returned. at_eof makes later calls return false without reading again.
  if (buf_len == 0 && c == EOF) {
    at_eof = true;
    buf[0] = 0;
    pos = line_start = line_end = buf;
    return false;
  }
  buf[buf_len] = 0;
  pos = line_start = buf;
  line_end = buf + buf_len;
  // Once at INT_MAX the number stops counting and each further line calls line_number_clamped,
  // which reports only the first time.
  if (lex_lineno < INT_MAX) lex_lineno++;
  else line_number_clamped(INT_MAX);
  lex_line_seq++;
  if (popt.listing) lex_echo_line(buf, lex_file);
  return true;
}

const char *skip_blanks(const char *p) {
  while (p < line_end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\f')) p++;
  return p;
}

// Keeps what follows the last '/' or '\\': "dir/sub\\a.c" gives "a.c".
std::string base_name(const char *file) {
  const char *b = file;
  for (const char *p = file; *p; p++)
    if (*p == '/' || *p == '\\') b = p + 1;
  return b;
}

// A literal holds bytes: "x" takes every hexadecimal digit that follows and
// a numeric escape is cut to 8 bits.
constexpr escape_rules byte_escapes = {0, 0xff};

// Moves p past the escape and never reads past line_end.
int escape(const char *&p) { return int(escape_decode(p, line_end, byte_escapes)); }

// Takes a marker such as "# 12 "a.c"". The number is stored one lower because read_physical_line
// adds one as it reads the next line, which then counts as 12. A number below 1 becomes 1 and one
// above INT_MAX becomes INT_MAX, each with the clamp message.
void line_marker(const char *p) {
  long n = strtol(p, (char **)&p, 10);
  if (n < 1 || n > INT_MAX) {
    n = n < 1 ? 1 : INT_MAX;
    line_number_clamped(int(n));
  }
  lex_lineno = int(n) - 1;
  p = skip_blanks(p);
  if (p < line_end && *p == '"') {
    p++;
    // The name is a string literal: a quote, a backslash or a control
    // character in it comes escaped.
    std::string name;
    while (p < line_end && *p != '"' && *p != '\n') {
      if (*p == '\\' && p + 1 < line_end && p[1] != '\n') {
        p++;
        name += (char)escape(p);
      } else {
        name += *p++;
      }
    }
    // An empty name in the marker brings back the name the input was opened with.
    if (name.empty()) lex_file = lex_input_name;
    else lex_file = sym_intern_file(name.c_str());
    if (xref_stream) xref_file(lex_file);
  }
}

// The word must not run on into identifier characters, so "asmx" does not match "asm"; when the
// word ends at line_end the test uses 0 as the following character.
bool starts_word(const char *p, const char *word) {
  size_t n = strlen(word);
  return (size_t)(line_end - p) >= n && !strncmp(p, word, n) && !is_ident_char(p < line_end - n ? p[n] : 0);
}

// Copies each following line as it stands to ic_asm until a "#endasm" line, which is consumed but
// not written. If the input ends first, lex_lineno is set back to the line where the block began
// for the message and then restored.
void asm_block() {
  int start_line = lex_lineno;
  while (read_physical_line()) {
    const char *p = skip_blanks(buf);
    if (p < line_end && *p == '#' && starts_word(skip_blanks(p + 1), "endasm")) return;
    ic_asm(buf, buf_len);
  }
  int saved = lex_lineno;
  lex_lineno = start_line;
  msg(MSG_ASM_UNENDED);
  lex_lineno = saved;
}

// Handles the "#" lines at the start of a new line; true when the line was
// one (and has been consumed).
bool hash_line() {
  // Any line not led by "#", blank ones included, is queued as a comment line when that option is
  // on, and is then scanned as text.
  const char *p = skip_blanks(buf);
  if (p >= line_end || *p != '#') {
    if (popt.source_comments)
      comments.push_back({std::string(buf, buf_len), lex_lineno, base_name(lex_file)});
    return false;
  }
  p = skip_blanks(p + 1);
  if (p < line_end && *p >= '0' && *p <= '9') {
    line_marker(p);
  } else if (starts_word(p, "asm")) {
    asm_block();
  } else if (starts_word(p, "pragma")) {
    p = skip_blanks(p + 6);
    std::string text(p, line_end);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    pos = line_end;
    pragma_line(text.c_str());
  } else {
    // Points pos at the directive word so that the message shows it.
    pos = p;
    msg(MSG_UNKNOWN_DIRECTIVE);
  }
  // Every "#" line is consumed whole, so nothing on it reaches the tokenizer.
  pos = line_end;
  return true;
}

// Moves to the next line that carries text; false at the end of input.
bool next_text_line() {
  while (read_physical_line())
    if (!hash_line()) return true;
  return false;
}

// Skips white space, reading further lines; false at the end of input.
bool skip_space(bool *crossed_line) {
  // Reading a new line here goes through hash_line, so "#" lines between tokens are handled in the
  // middle of a token sequence. crossed_line lets lex_string notice a join that spans lines.
  for (;;) {
    while (pos < line_end && is_space((unsigned char)*pos)) pos++;
    if (pos < line_end) return true;
    if (crossed_line) *crossed_line = true;
    if (!next_text_line()) return false;
  }
}

// In two-byte mode a byte in these ranges leads a pair; string_body copies the pair together, so a
// second byte equal to '\\' or '"' is not taken as an escape or a closing quote.
bool two_byte_lead(int c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xef); }

// The bytes of one literal up to its closing quote (pos after the quote).
void string_body(std::string &out) {
  for (;;) {
    if (pos >= line_end || *pos == '\n') {
      msg(MSG_NEWLINE_IN_LITERAL);
      pos = line_end;
      return;
    }
    int c = (unsigned char)*pos++;
    if (c == '"') return;
    if (c == '\\') {
      // A backslash before the line end (a carriage return before it is allowed) joins the literal
      // to the next physical line. That line is read without going through hash_line, so a "#" at
      // its start is part of the literal.
      if (pos < line_end && *pos == '\r') pos++;
      if (pos >= line_end || *pos == '\n') {
        if (!read_physical_line()) {
          msg(MSG_NEWLINE_IN_LITERAL);
          return;
        }
        continue;
      }
      out += (char)escape(pos);
      continue;
    }
    if (lex_two_byte && two_byte_lead(c) && pos < line_end) {
      out += (char)c;
      out += *pos++;
      continue;
    }
    // Bytes above '~' are reported once each unless two-byte mode is on; they are kept in either
    // case.
    if (c > '~' && !lex_two_byte) msg(MSG_ILLEGAL_CHARACTER, c);
    out += (char)c;
  }
}

// Wide characters are the 8-bit ones: <stddef.h> makes wchar_t unsigned
// char, so a wide literal holds the bytes a narrow one would.
constexpr uint32_t TC_WCHAR = TC_UCHAR;

bool wide_prefix(const char *p) { return p + 1 < line_end && p[0] == 'L' && p[1] == '"'; }

// Adjacent literals are joined into one token: "ab" "cd" gives the text "abcd". An L on any later
// piece makes the whole token wide. A join across lines is reported once per token.
void lex_string(bool wide) {
  tok.code = T_STRING;
  tok.text.clear();
  tok.wide = wide;
  bool warned = false;
  for (;;) {
    string_body(tok.text);
    bool crossed = false;
    if (!skip_space(&crossed)) return;
    if (wide_prefix(pos)) {
      tok.wide = true;
      pos++;
    }
    // Any other character ends the token, and pos is left on it for the next lex_next.
    if (*pos != '"') return;
    if (crossed && !warned) {
      msg(MSG_STRING_CONTINUED);
      warned = true;
    }
    pos++;
  }
}

// Only the first character counts. After a multi-character message the scan skips to the closing
// quote, a ';' or the line end. '\xff' gives -1 of type int by default, 255 of type unsigned int
// with unsigned_char set, and 255 of the wide type for L'\xff'.
void lex_char(bool wide) {
  tok.code = T_INTCONST;
  tok.wide = wide;
  if (pos < line_end && *pos == '\'') {
    pos++;
    msg(MSG_EMPTY_CHARACTER);
    tok.value = 0;
    tok.tcode = wide ? TC_WCHAR : popt.unsigned_char ? TC_UINT : TC_INT;
    return;
  }
  if (pos >= line_end || *pos == '\n') {
    msg(MSG_NEWLINE_IN_LITERAL);
    tok.value = 0;
    tok.tcode = wide ? TC_WCHAR : TC_INT;
    return;
  }
  int c = (unsigned char)*pos++;
  if (c == '\\') c = escape(pos);
  else if (c > '~' && !lex_two_byte) msg(MSG_ILLEGAL_CHARACTER, c);
  if (pos < line_end && *pos == '\'') {
    pos++;
  } else if (pos >= line_end || *pos == '\n') {
    msg(MSG_NEWLINE_IN_LITERAL);
  } else {
    msg(MSG_MULTI_CHARACTER);
    while (pos < line_end && *pos != '\'' && *pos != ';' && *pos != '\n') pos++;
    if (pos < line_end && *pos == '\'') pos++;
  }
  if (wide) {
    tok.value = c & 0xff;
    tok.tcode = TC_WCHAR;
  } else if (popt.unsigned_char) {
    tok.value = c & 0xff;
    tok.tcode = TC_UINT;
  } else {
    tok.value = (int32_t)(int8_t)c;
    tok.tcode = TC_INT;
  }
}

// start may point at '.'. The text is normalised: ".5" becomes "0.5", "1." becomes "1.0", and a
// bad "1e+" loses its trailing non-digits and becomes "1". An 'f' suffix gives float; an 'l' is
// consumed but the type stays double.
void lex_float(const char *start) {
  const char *p = start;
  while (p < line_end && isdigit((unsigned char)*p)) p++;
  if (p < line_end && *p == '.') {
    p++;
    while (p < line_end && isdigit((unsigned char)*p)) p++;
  }
  if (p < line_end && (*p == 'e' || *p == 'E')) {
    const char *e = p + 1;
    if (e < line_end && (*e == '+' || *e == '-')) e++;
    if (e < line_end && isdigit((unsigned char)*e)) {
      while (e < line_end && isdigit((unsigned char)*e)) e++;
      p = e;
    } else {
      // Points the message just past the 'e' and its sign.
      pos = e;
      msg(MSG_EXPONENT_WITHOUT_DIGITS);
      p = e;
    }
  }
  tok.code = T_FLOATCONST;
  tok.text.assign(start, p);
  if (tok.text[0] == '.') tok.text.insert(0, "0");
  while (!tok.text.empty() && !isdigit((unsigned char)tok.text.back()) && tok.text.back() != '.') {
    // a bad exponent left "1e" or "1e+": keep a readable number
    tok.text.pop_back();
  }
  if (!tok.text.empty() && tok.text.back() == '.') tok.text += '0';
  tok.tcode = TC_DOUBLE;
  if (p < line_end && (*p == 'f' || *p == 'F')) {
    tok.tcode = TC_FLOAT;
    p++;
  } else if (p < line_end && (*p == 'l' || *p == 'L')) {
    p++;
  }
  pos = p;
}

int digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 is at least any base, so a character that is not a letter or digit always counts as a bad
  // digit.
  return 99;
}

void lex_number() {
  const char *start = pos;
  // Floating constants: digits followed by '.', 'e' or 'f'.
  if (*pos != '0' || (pos + 1 < line_end && pos[1] != 'x' && pos[1] != 'X' && pos[1] != 'b' && pos[1] != 'B')) {
    const char *p = pos;
    while (p < line_end && isdigit((unsigned char)*p)) p++;
    if (p < line_end && (*p == '.' || *p == 'e' || *p == 'E' || *p == 'f' || *p == 'F')) {
      lex_float(start);
      return;
    }
  }
  int base = 10;
  const char *p = pos;
  if (*p == '0' && p + 1 < line_end && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
    if (p >= line_end || !(char_class((unsigned char)*p) & CC_HEX)) {
      pos = p;
      msg(MSG_HEX_WITHOUT_DIGITS);
    }
  } else if (*p == '0' && p + 1 < line_end && (p[1] == 'b' || p[1] == 'B')) {
    base = 2;
    p += 2;
    if (p >= line_end || (*p != '0' && *p != '1')) {
      pos = p;
      msg(MSG_BINARY_WITHOUT_DIGITS);
    }
  } else if (*p == '0') {
    base = 8;
  }
  uint32_t value = 0;
  bool bad = false;
  while (p < line_end && is_ident_char((unsigned char)*p)) {
    int c = (unsigned char)*p;
    // The suffix letters end the digits. Any other letter is a digit only if it is below the base:
    // 'g' in hex (16) or '9' in octal both give the bad-digit message, once per constant.
    if ((c == 'u' || c == 'U' || c == 'l' || c == 'L')) break;
    int d = digit_value(c);
    if (d >= base) {
      if (!bad) {
        pos = p + 1;
        msg(MSG_BAD_DIGIT, c);
      }
      bad = true;
    } else {
      value = value * (uint32_t)base + (uint32_t)d;
    }
    p++;
  }
  bool is_unsigned = false;
  int longs = 0;
  for (;;) {
    if (p < line_end && (*p == 'u' || *p == 'U') && !is_unsigned) {
      is_unsigned = true;
      p++;
    } else if (p < line_end && (*p == 'l' || *p == 'L') && longs == 0) {
      longs = 1;
      p++;
      if (p < line_end && (*p == 'l' || *p == 'L')) {
        p++;
        // Without the long_long option "ll" is consumed but gives plain long.
        if (popt.long_long) longs = 2;
      }
    } else {
      break;
    }
  }
  // Identifier characters left after the suffix are reported as bad digits, unless a bad digit was
  // already reported.
  while (p < line_end && is_ident_char((unsigned char)*p)) {
    if (!bad) {
      pos = p + 1;
      msg(MSG_BAD_DIGIT, (unsigned char)*p);
    }
    bad = true;
    p++;
  }
  pos = p;
  // C90 typing at this target's sizes.
  uint32_t int_max = (uint32_t)size_max_signed(TC_INT);
  uint32_t long_max = (uint32_t)size_max_signed(TC_LONG);
  // The unsigned int maximum is taken as twice the int maximum plus one: for a 16-bit int, 32767
  // gives 65535.
  uint32_t uint_max = int_max * 2 + 1;
  uint32_t code;
  if (longs == 2) {
    code = is_unsigned ? TC_ULONGLONG : TC_LONGLONG;
  } else if (is_unsigned) {
    code = longs || value > uint_max ? TC_ULONG : TC_UINT;
  } else if (longs) {
    code = value <= long_max ? TC_LONG : TC_ULONG;
  } else if (value <= int_max) {
    code = TC_INT;
  } else if (base != 10 && value <= uint_max) {
    code = TC_UINT;
  } else {
    code = value <= long_max ? TC_LONG : TC_ULONG;
  }
  tok.code = T_INTCONST;
  tok.value = (int32_t)value;
  tok.tcode = code;
}

struct op_text {
  const char *text;
  int code;
};

// Longest first within each leading character.
const op_text operators[] = {
    {"...", T_ELLIPSIS}, {"<<=", 110}, {">>=", 109}, {"!=", 94}, {"%=", 108}, {"&&", 97},
    {"&=", 111}, {"*=", 106}, {"++", 75}, {"+=", 102}, {"--", 77}, {"-=", 104}, {"->", T_ARROW},
    {"/=", 107}, {"<<", 88}, {"<=", 91}, {"==", 93}, {">=", 92}, {">>", 87}, {"^=", 112},
    {"|=", 113}, {"||", 98}, {"!", 73}, {"%", 86}, {"&", 82}, {"(", T_LPAREN}, {")", T_RPAREN},
    {"*", 81}, {"+", 84}, {",", 114}, {"-", 83}, {".", T_DOT}, {"/", 85}, {":", 100},
    {";", T_SEMI}, {"<", 89}, {"=", 101}, {">", 90}, {"?", 99}, {"@", T_AT}, {"[", T_LBRACKET},
    {"]", T_RBRACKET}, {"^", 95}, {"{", T_LBRACE}, {"|", 96}, {"}", T_RBRACE}, {"~", 74},
};

bool lex_operator() {
  // Exactly two dots, as in "a..b", are reported and taken as an ellipsis.
  if (*pos == '.' && pos + 1 < line_end && pos[1] == '.' && (pos + 2 >= line_end || pos[2] != '.')) {
    pos += 2;
    msg(MSG_TWO_DOTS);
    tok.code = T_ELLIPSIS;
    return true;
  }
  // The first entry that matches wins, so each longer spelling must come before its prefixes:
  // "<<=" before "<<" before "<".
  for (const op_text &o : operators) {
    size_t n = strlen(o.text);
    if ((size_t)(line_end - pos) >= n && !strncmp(pos, o.text, n)) {
      pos += n;
      tok.code = o.code;
      return true;
    }
  }
  return false;
}

// Skips a parenthesised group after an error, so that one fault gives one
// message.
void skip_group(int depth = 0) {
  // At depth 0 nothing is skipped unless the next character is '('. A call with depth 1 is for a
  // scan already inside the group. A ';' stops the skip without being consumed.
  if (depth == 0 && (!skip_space(nullptr) || *pos != '(')) return;
  do {
    if (pos >= line_end && !skip_space(nullptr)) return;
    if (*pos == ';') return;
    if (*pos == '(') depth++;
    else if (*pos == ')') depth--;
    pos++;
  } while (depth > 0);
}

// "__attribute__((item, item(args), ...))": parsed and dropped.
void lex_attribute() {
  // The token is T_ATTRIBUTE whatever follows; the list is only consumed. Each item is a name,
  // optionally with a parenthesised argument group, and a missing comma is reported but scanning
  // goes on. A ';' stops the scan and is left for the parser.
  tok.code = T_ATTRIBUTE;
  if (!skip_space(nullptr) || *pos != '(' || pos + 1 >= line_end || pos[1] != '(') {
    msg(MSG_EXPECTED_LPAREN);
    skip_group();
    return;
  }
  pos += 2;
  bool expect_item = true;
  for (;;) {
    if (!skip_space(nullptr)) {
      msg(MSG_EXPECTED_RPAREN);
      return;
    }
    if (*pos == ';') {
      msg(MSG_EXPECTED_RPAREN);
      return;
    }
    if (*pos == ')') {
      pos++;
      if (skip_space(nullptr) && *pos == ')') pos++;
      else msg(MSG_EXPECTED_RPAREN);
      return;
    }
    if (*pos == ',') {
      pos++;
      expect_item = true;
      continue;
    }
    if (!expect_item) {
      msg(MSG_EXPECTED_COMMA);
      expect_item = true;
    }
    if (!is_ident_start((unsigned char)*pos)) {
      msg(MSG_MALFORMED_ATTRIBUTE);
      while (pos < line_end && *pos != ',' && *pos != ')' && *pos != ';') pos++;
      continue;
    }
    while (pos < line_end && is_ident_char((unsigned char)*pos)) pos++;
    expect_item = false;
    if (skip_space(nullptr) && *pos == '(') {
      int depth = 0;
      do {
        if (pos >= line_end && !skip_space(nullptr)) return;
        if (*pos == '(') depth++;
        else if (*pos == ')') depth--;
        pos++;
      } while (depth > 0);
    }
  }
}

// "_Pragma ( string )": the string is a pragma line.
void lex_pragma_operator() {
  // The string's escapes are decoded by string_body. No L prefix or joined literals are taken
  // here.
  if (!skip_space(nullptr) || *pos != '(') {
    msg(MSG_EXPECTED_LPAREN);
    return;
  }
  pos++;
  if (!skip_space(nullptr) || *pos != '"') {
    msg(MSG_EXPECTED_STRING);
    skip_group(1);
    return;
  }
  pos++;
  std::string text;
  string_body(text);
  if (!skip_space(nullptr) || *pos != ')') msg(MSG_EXPECTED_RPAREN);
  else pos++;
  pragma_line(text.c_str());
}

// Only the first ident_limit characters are kept, but the whole name is consumed, so names that
// differ only past the limit are the same symbol.
void lex_identifier() {
  std::string &name = tok.text;
  name.clear();
  size_t limit = (size_t)popt.ident_limit;
  while (pos < line_end && is_ident_char((unsigned char)*pos)) {
    if (name.size() < limit) name += *pos;
    pos++;
  }
  // A name that is just "L" directly before a quote is the prefix of a wide literal.
  if (name == "L" && pos < line_end && (*pos == '\'' || *pos == '"')) {
    if (*pos++ == '\'') lex_char(true);
    else lex_string(true);
    return;
  }
  if (name == "_at_") {
    tok.code = T_AT;
    return;
  }
  if (popt.builtins) {
    if (name == "__builtin_ittype") { tok.code = T_ITTYPE; return; }
    if (name == "__builtin_unique_id") { tok.code = T_UNIQUE_ID; return; }
    if (name == "__builtin_enum_label") { tok.code = T_ENUM_LABEL; return; }
  }
  if (name == "__attribute__") {
    lex_attribute();
    return;
  }
  auto &kw = keyword_map();
  auto it = kw.find(name);
  if (it != kw.end()) {
    int code = it->second;
    if (code == K_PRAGMA) {
      lex_pragma_operator();
      lex_next();
      return;
    }
    // The storage classes share one token code, and value says which class it is.
    if (code == K_AUTO || code == K_EXTERN || code == K_REGISTER || code == K_STATIC ||
        code == K_TYPEDEF) {
      tok.code = T_STORAGE;
      tok.value = code;
      return;
    }
    tok.code = code;
    return;
  }
  if (popt.bit_keyword && name == "bit") {
    tok.code = K_BIT;
    return;
  }
  if (uint32_t bits = qual_lookup(name.c_str())) {
    tok.code = T_QUAL;
    tok.value = (int32_t)bits;
    return;
  }
  if (qual_keyword *k = keyword_find(name.c_str())) {
    tok.code = T_KEYWORD;
    tok.keyword = k;
    return;
  }
  tok.code = T_IDENT;
  // While member names are expected, no table symbol is found or added; only the cross-reference
  // sees the name.
  if (sym_want_member) {
    if (xref_stream) xref_use(name.c_str(), lex_lineno);
    tok.sym = nullptr;
  } else {
    tok.sym = sym_find_or_add(name.c_str());
  }
}

}  // namespace

// Lines count from 1 because each read adds one to lex_lineno. lex_line_seq is not reset here.
bool lex_open(FILE *in, const char *name) {
  input = in;
  buf_cap = 10240;
  buf = (char *)malloc(buf_cap);
  buf[0] = 0;
  pos = line_start = line_end = buf;
  lex_input_name = sym_intern_file(name);
  lex_file = lex_input_name;
  lex_lineno = 0;
  at_eof = false;
  return true;
}

void lex_close() {
  free(buf);
  buf = nullptr;
  buf_cap = 0;
  pos = line_start = line_end = nullptr;
}

namespace {
token peeked;
bool have_peeked;
}  // namespace

// Hands mark each symbol still held by the current token or by a pending peeked token.
void lex_mark_live(void (*mark)(symbol *)) {
  if (tok.sym) mark(tok.sym);
  if (have_peeked && peeked.sym) mark(peeked.sym);
}

const token &lex_peek() {
  if (!have_peeked) {
    token saved = tok;
    lex_next();
    peeked = tok;
    tok = saved;
    have_peeked = true;
  }
  return peeked;
}

void lex_next() {
  if (have_peeked) {
    have_peeked = false;
    tok = peeked;
    return;
  }
  tok.sym = nullptr;
  tok.keyword = nullptr;
  tok.value = 0;
  tok.tcode = 0;
  tok.wide = false;
  for (;;) {
    if (!skip_space(nullptr)) {
      tok.code = T_EOF;
      return;
    }
    int c = (unsigned char)*pos;
    if (is_ident_start(c)) {
      lex_identifier();
      return;
    }
    // A '.' followed by a digit, as in ".5", begins a floating constant and not the '.' operator.
    if (isdigit(c) || (c == '.' && pos + 1 < line_end && isdigit((unsigned char)pos[1]))) {
      if (c == '.') lex_float(pos);
      else lex_number();
      return;
    }
    if (c == '\'') {
      pos++;
      lex_char(false);
      return;
    }
    if (c == '"') {
      pos++;
      lex_string(false);
      return;
    }
    if (lex_operator()) return;
    // An unknown character is reported and skipped, and the loop goes on to the next token.
    pos++;
    msg(MSG_ILLEGAL_CHARACTER, c);
  }
}

bool lex_expect(int code, const char *text) {
  if (tok.code == code) {
    lex_next();
    return true;
  }
  // On a mismatch the scan stops on the next ';' or '}', which stays the current token.
  msg(MSG_EXPECTED, text);
  lex_skip_statement();
  return false;
}

void lex_skip_statement() {
  while (tok.code != T_SEMI && tok.code != T_RBRACE) {
    if (tok.code == T_EOF) {
      msg(MSG_UNEXPECTED_END_OF_FILE);
      return;
    }
    lex_next();
  }
}

// Finds the symbol again for a current identifier, for example after sym_want_member has changed
// since the token was read.
void lex_relookup() {
  if (tok.code != T_IDENT) return;
  tok.sym = sym_want_member ? nullptr : sym_lookup(tok.text.c_str());
  if (!tok.sym && !sym_want_member) tok.sym = sym_find_or_add(tok.text.c_str());
}

void lex_pre_message() {
  // Before the input is open messages name no position.
  if (!buf) msg_set_context(nullptr, nullptr, nullptr, nullptr);
  else msg_set_context(lex_file, &lex_lineno, &line_start, &pos);
}

void lex_echo_line(const char *line, const char *file) {
  // Each physical line is echoed once. When lex_line_seq is 0 the test cannot match, so that case
  // still prints.
  if (echoed_seq == lex_line_seq && lex_line_seq) return;
  echoed_seq = lex_line_seq;
  // A heading such as "a.c: main()" is printed, with an "F" in front at echo levels above 1, when
  // the file or function changes, but only when the listing option is off.
  if (!popt.listing &&
      (file != echoed_file || (lex_current_function != echoed_function))) {
    std::string heading;
    if (popt.echo_level > 1) heading += "F";
    heading += file ? file : "";
    heading += ":";
    if (lex_current_function) {
      heading += " ";
      heading += lex_current_function;
      heading += "()";
    }
    fprintf(stderr, "%s\n", heading.c_str());
    echoed_file = file;
    echoed_function = lex_current_function;
  }
  size_t n = strlen(line);
  const char *nl = (n && line[n - 1] == '\n') ? "" : "\n";
  // Level 0 pads the number to six columns before a tab; higher levels print "12:" or "L12:". A
  // newline is added if the line has none.
  if (popt.echo_level == 0) fprintf(stderr, "%6d:\t%s%s", lex_lineno, line, nl);
  else fprintf(stderr, "%s%d:%s%s", popt.echo_level > 1 ? "L" : "", lex_lineno, line, nl);
  fflush(stderr);
}

void lex_flush_comments(FILE *out) {
  while (!comments.empty()) {
    comment_line &c = comments.front();
    std::string text = c.text;
    // Text is cut to 250 bytes, so a 300-byte line keeps 250 bytes and gets a newline added. Each
    // record ends up as one line: "[; ;a.c: 7: text".
    bool cut = text.size() > 250;
    if (cut) text.resize(250);
    // The record is one line, and codrel passes it to the assembly.
    fprintf(out, "[; ;%s: %d: %s", escape_controls(c.file).c_str(), c.line, text.c_str());
    if (cut || text.empty() || text.back() != '\n') fputc('\n', out);
    comments.pop_front();
  }
}
