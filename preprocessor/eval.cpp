/*
 * Evaluates preprocessor conditional expressions over 32-bit values, and keeps the size table that
 * their sizeof operator reads. pp_eval expands the rest of the current line into wide text, and
 * pp_eval_text passes it to an evaluator. The evaluator reads tokens and runs an
 * operator-precedence parse over a value stack and an operator stack, reducing pending operators
 * when a lower-priority one arrives. Operands after a false "&&" left side, a true "||" left side
 * or an unchosen "?:" branch are marked suppressed, which silences some reports there.
 * pp_sizes_reset and pp_sizes_option set the shared sizes table that sizeof reads.
 */
#include "preprocessor/eval.h"

#include <cctype>
#include <cstring>
#include <string>

#include "common/alert.h"
#include "common/escape.h"
#include "preprocessor/macro.h"
#include "preprocessor/messages.h"

namespace {

// These codes index op_names and op_props, so all three must stay in the same order.
enum op_code {
  OP_END = 0,
  OP_VALUE = 1,
  OP_ADD = 3,
  OP_SUB = 4,
  OP_MUL = 5,
  OP_DIV = 6,
  OP_MOD = 7,
  OP_SHL = 8,
  OP_SHR = 9,
  OP_AND = 10,
  OP_OR = 11,
  OP_XOR = 12,
  OP_EQ = 13,
  OP_NE = 14,
  OP_LT = 15,
  OP_LE = 16,
  OP_GE = 17,
  OP_GT = 18,
  OP_LAND = 19,
  OP_LOR = 20,
  OP_QUEST = 21,
  OP_COLON = 22,
  OP_COMMA = 23,
  OP_PLUS = 24,
  OP_NEG = 25,
  OP_COMPL = 26,
  OP_NOT = 27,
  OP_LPAREN = 28,
  OP_RPAREN = 29,
  OP_BOTTOM = 30,
};

// fail_op puts op_names[code] into its message, so these texts name operators for the user.
const char *const op_names[] = {
    "end of expression", "val", "id", "+", "-", "*", "/", "%", "<<", ">>", "&",
    "|", "^", "==", "!=", "<", "<=", ">=", ">", "&&", "||", "?", ":", ",",
    "unary +", "unary -", "~", "!", "(", ")", "(none)",
};

// Bit 0: a value stands before it; bit 1: a value is in hand after it; the
// whole byte is its priority.
const uint8_t op_props[] = {
    0x01, 0x02, 0x02, 0x61, 0x61, 0x69, 0x69, 0x69, 0x59, 0x59, 0x41,
    0x39, 0x3D, 0x49, 0x49, 0x51, 0x51, 0x51, 0x51, 0x31, 0x29, 0x21,
    0x21, 0x19, 0x70, 0x70, 0x70, 0x70, 0x78, 0x0B, 0x13,
};

// run stores these on the operator stack for "(" and "?" in place of their op_props byte, so later
// operators compare against these values instead.
constexpr int STORED_LPAREN = 11;
constexpr int STORED_QUEST = 28;
// When either stack is full, the overflow is reported and ends the evaluation; the stacks never
// grow.
constexpr size_t MAX_VALUES = 127;
constexpr size_t MAX_OPS = 128;

// is_unsigned is set by a "u" suffix, by a literal whose top bit is set, or by sizeof. Binary
// operators and ":" pass it on when either operand has it, and "!" clears it.
struct pp_value {
  uint32_t v;
  bool is_unsigned;
};

struct op_entry {
  int code;
  int prio;
  bool base_supp;  // suppression inherited from below
  bool supp;       // base_supp, or this operator's own
};

// ---- sizes for sizeof ----

struct size_row {
  // type is the word mask that sizeof_operator builds, size is the plain type's size and pointer
  // is the size of a pointer to it; the function-pointer row is read by index, not by type.
  uint32_t type;
  uint32_t size;
  uint32_t pointer;
};
constexpr int SHORT_LONG_ROW = 3;
constexpr int FUNCTION_POINTER_ROW = 7;
const size_row default_sizes[8] = {{1, 1, 4},    {16, 2, 4}, {2, 4, 4}, {1024, 4, 4},
                                   {32, 4, 4},   {4, 4, 4},  {8, 8, 4}, {512, 0, 4}};
// This is the working copy: pp_sizes_option changes it and pp_sizes_reset restores default_sizes.
size_row sizes[8] = {{1, 1, 4},  {16, 2, 4}, {2, 4, 4}, {1024, 4, 4},
                     {32, 4, 4}, {4, 4, 4},  {8, 8, 4}, {512, 0, 4}};

struct type_word {
  const char *word;
  uint32_t bit;
};
// sizeof ORs the bit of each word it reads into one mask.
const type_word type_words[] = {{"char", 1},   {"int", 2},   {"float", 4},   {"double", 8},
                                {"short", 16}, {"long", 32}, {"signed", 64}, {"unsigned", 128}};
const uint32_t exclusive_groups[] = {0x3C, 0x0F, 0xCC, 0x31};

// ---- the evaluation ----

// Escapes in the character constants of #if: "x" takes at most three
// hexadecimal digits, and a numeric escape keeps its whole value.
constexpr escape_rules wide_escapes = {3, 0xFFFFFFFF};

// p up to end is the unread text. run pushes an OP_BOTTOM entry into ops[0] first, so suppressed()
// and the reduce loop have a top entry. failed is set once a message has been given, and run stops
// on it.
struct evaluator {
  const wch *p, *end;
  pp_value values[MAX_VALUES];
  size_t nvalues;
  op_entry ops[MAX_OPS];
  size_t nops;
  bool failed;

  bool suppressed() const { return ops[nops - 1].supp; }

  void fail(unsigned number) {
    msg(number);
    failed = true;
  }
  void fail_op(unsigned number, int code) {
    msg(number, op_names[code]);
    failed = true;
  }

  // PP_ENDEXP markers left by macro expansion count as blanks.
  void skip_space() {
    while (p < end && (*p == PP_ENDEXP || pp_is_blank(*p))) p++;
  }

  std::string read_word() {
    std::string w;
    while (p < end && *p == PP_NOEXPAND) p++;
    while (p < end && pp_is_ident(*p)) w.push_back(char(*p++));
    return w;
  }

  bool push_value(uint32_t v, bool is_unsigned) {
    if (nvalues == MAX_VALUES) {
      fail(MSG_IF_TOO_MANY_VALUES);
      return false;
    }
    values[nvalues++] = {v, is_unsigned};
    return true;
  }

  // A leading 0 selects octal, and 0x selects hex. Reading stops at the first digit not valid in
  // the base, so "08" gives 0 and leaves "8" as a second value, which run reports as a value after
  // a value. The value wraps modulo 2^32.
  pp_value number() {
    uint32_t base = 10, v = 0;
    if (*p == '0') {
      base = 8;
      p++;
      if (p < end && (*p == 'x' || *p == 'X')) {
        base = 16;
        p++;
      }
    }
    for (; p < end; p++) {
      int c = *p < 128 ? tolower(*p) : 0;
      uint32_t d;
      if (c >= '0' && c <= '9')
        d = uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = uint32_t(c - 'a' + 10);
      else
        break;
      if (d >= base) break;
      v = v * base + d;
    }
    // A literal with its top bit set, such as 0x80000000, is unsigned even without a suffix; the
    // loop accepts any mix of u and l.
    bool is_unsigned = int32_t(v) < 0;
    for (; p < end && (*p == 'u' || *p == 'U' || *p == 'l' || *p == 'L'); p++)
      if (*p == 'u' || *p == 'U') is_unsigned = true;
    return {v, is_unsigned};
  }

  // Characters combine in base 256: 'ab' is 97*256+98 = 24930. An unclosed constant ends at the
  // end of the text, and the result is always signed.
  pp_value character() {
    p++;  // the opening quote
    uint32_t v = 0;
    bool first = true;
    while (p < end && *p != '\'') {
      uint32_t c = *p == '\\' && p + 1 < end ? escape_decode(++p, end, wide_escapes) : *p++;
      if (!first && !suppressed()) msg(MSG_IF_MULTI_CHARACTER);
      v = first ? c : v * 256 + c;
      first = false;
    }
    if (p < end) p++;
    return {v, false};
  }

  // Accepts both "defined NAME" and "defined ( NAME )" and yields 1 when macro_find knows the
  // name; a missing name or ")" fails.
  bool defined_operator(uint32_t *v) {
    skip_space();
    bool paren = p < end && *p == '(';
    if (paren) {
      p++;
      skip_space();
    }
    if (p >= end || pp_class(*p) != CC_IDENT) {
      fail(MSG_IF_DEFINED_WITHOUT_NAME);
      return false;
    }
    while (p < end && *p == PP_NOEXPAND) p++;
    const wch *name = p;
    while (p < end && pp_is_ident(*p)) p++;
    *v = macro_find(name, size_t(p - name)) ? 1 : 0;
    if (paren) {
      skip_space();
      if (p >= end || *p != ')') {
        fail(MSG_IF_DEFINED_WITHOUT_NAME);
        return false;
      }
      p++;
    }
    return true;
  }

  bool expect(wch c) {
    skip_space();
    if (p < end && *p == c) {
      p++;
      return true;
    }
    return false;
  }

  // Type words must come before any "*" or "(*)", with an optional "()" after "(*)". For example,
  // "sizeof(unsigned short *)" builds 128|16, which drops to 16, finds row {16,2,4} and gives the
  // pointer size 4.
  bool sizeof_operator(uint32_t *v) {
    if (!expect('(')) {
      fail(MSG_IF_SIZEOF_WITHOUT_PARENS);
      return false;
    }
    uint32_t bits = 0;
    bool star = false, function = false;
    for (;;) {
      skip_space();
      if (p >= end) {
        fail(MSG_IF_SIZEOF_WITHOUT_PARENS);
        return false;
      }
      if (*p == ')') {
        p++;
        break;
      }
      if (*p == '*') {
        p++;
        star = true;
        continue;
      }
      if (*p == '(') {
        p++;
        if (!expect('*') || !expect(')')) {
          fail(MSG_IF_SIZEOF_WITHOUT_PARENS);
          return false;
        }
        const wch *save = p;
        if (!(expect('(') && expect(')'))) p = save;
        function = true;
        continue;
      }
      if (pp_class(*p) != CC_IDENT || star || function) {
        fail(MSG_IF_SIZEOF_WITHOUT_PARENS);
        return false;
      }
      std::string w = read_word();
      const type_word *t = nullptr;
      for (const type_word &tw : type_words)
        if (w == tw.word) t = &tw;
      if (!t) {
        msg(MSG_IF_SIZEOF_UNKNOWN_WORD, w.c_str());
        failed = true;
        return false;
      }
      bits |= t->bit;
    }
    uint32_t base = bits;
    if ((base & 0x30) == 0x30) base &= ~0x30u;  // "short long" is a type of its own
    for (uint32_t g : exclusive_groups)
      if (__builtin_popcount(base & g) > 1) {
        fail(MSG_IF_SIZEOF_WORDS_CONFLICT);
        return false;
      }
    bool sign_words = bits & 0xC0;
    // With short or long present, the int and sign bits are dropped, so "long int" becomes 32;
    // otherwise only sign words go, so "signed char" becomes 1.
    if (bits & 0x30)
      bits &= ~(2u | 64u | 128u);
    else
      bits &= ~(64u | 128u);
    // short and long together select the row of type 1024.
    if ((bits & 0x30) == 0x30) bits = 1024;
    if (!bits && sign_words) bits = 2;  // "unsigned" alone is unsigned int
    if (!bits && !function) {
      fail(MSG_IF_SIZEOF_WITHOUT_TYPE);
      return false;
    }
    // Any "(*)" gives the function-pointer row's pointer size, whatever the words were.
    if (function) {
      *v = sizes[FUNCTION_POINTER_ROW].pointer;
      return true;
    }
    for (const size_row &row : sizes)
      if (row.type == bits) {
        *v = star ? row.pointer : row.size;
        return true;
      }
    // Bit 0x100 of the number shown marks a pointer.
    msg(MSG_IF_SIZEOF_SIZE_UNKNOWN, unsigned(bits | (star ? 0x100 : 0)));
    failed = true;
    return false;
  }

  // Next operator code, or OP_VALUE with the value pushed; -1 to skip.
  int token() {
    // A return of -2 comes after a message has set failed, which run checks before it looks at the
    // code.
    skip_space();
    if (p >= end) return OP_END;
    wch c = *p;
    int cls = pp_class(c);
    if (cls == CC_DIGIT) {
      pp_value v = number();
      return push_value(v.v, v.is_unsigned) ? OP_VALUE : -2;
    }
    if (c == '\'') {
      pp_value v = character();
      return push_value(v.v, v.is_unsigned) ? OP_VALUE : -2;
    }
    if (c == '"') {
      fail(MSG_IF_STRING);
      return -2;
    }
    if (cls == CC_IDENT) {
      std::string w = read_word();
      // L'x' is a wide character constant: wide characters are the 8-bit
      // ones, so it has the character's value. L"x" is a string.
      if (w == "L" && p < end && pp_class(*p) == CC_QUOTE) return token();
      // Any other identifier evaluates to signed 0.
      uint32_t v = 0;
      bool is_unsigned = false;
      if (w == "defined") {
        if (!defined_operator(&v)) return -2;
      } else if (w == "sizeof") {
        if (!sizeof_operator(&v)) return -2;
        is_unsigned = true;
      }
      return push_value(v, is_unsigned) ? OP_VALUE : -2;
    }
    // two() consumes the second character of a two-character operator; n is 0 at the end of the
    // text.
    p++;
    wch n = p < end ? *p : 0;
    auto two = [&](int code) {
      p++;
      return code;
    };
    switch (c) {
      case '!': return n == '=' ? two(OP_NE) : OP_NOT;
      case '&': return n == '&' ? two(OP_LAND) : OP_AND;
      case '|': return n == '|' ? two(OP_LOR) : OP_OR;
      case '<': return n == '<' ? two(OP_SHL) : n == '=' ? two(OP_LE) : OP_LT;
      case '>': return n == '>' ? two(OP_SHR) : n == '=' ? two(OP_GE) : OP_GT;
      case '=':
        if (n == '=') return two(OP_EQ);
        fail(MSG_IF_SINGLE_EQUALS);
        return -2;
      case '+': return OP_ADD;
      case '-': return OP_SUB;
      case '*': return OP_MUL;
      case '/': return OP_DIV;
      case '%': return OP_MOD;
      case '^': return OP_XOR;
      case '~': return OP_COMPL;
      case '?': return OP_QUEST;
      case ':': return OP_COLON;
      case ',': return OP_COMMA;
      case '(': return OP_LPAREN;
      case ')': return OP_RPAREN;
      case '\\':
        fail(MSG_IF_STRAY_BACKSLASH);
        return -2;
    }
    // An unknown character inside a suppressed operand is skipped without a message.
    if (suppressed()) return -1;
    if (c >= ' ' && c < 127)
      msg(MSG_IF_BAD_CHARACTER, int(c));
    else
      msg(MSG_IF_BAD_CHARACTER_CODE, unsigned(c));
    failed = true;
    return -2;
  }

  // Carries out the operator on top of the stack.
  void reduce(int by) {
    // by is the operator that caused the reduction; it is used only to name that operator when a
    // "(" is left unclosed.
    op_entry e = ops[--nops];
    int code = e.code;
    if (code == OP_LPAREN) {
      if (by != OP_RPAREN) fail_op(MSG_IF_PAREN_UNCLOSED, by);
      return;
    }
    // A "?" reduced on its own had no ":" after it.
    if (code == OP_QUEST) {
      fail(MSG_IF_CONDITIONAL_UNPAIRED);
      return;
    }
    // Unary operators change the top value in place: unary plus leaves it as it is, and "!" gives
    // signed 0 or 1.
    if (code >= OP_PLUS && code <= OP_NOT) {
      if (nvalues < 1) {
        fail(MSG_IF_MALFORMED);
        return;
      }
      pp_value &a = values[nvalues - 1];
      switch (code) {
        case OP_NEG: a.v = 0u - a.v; break;
        case OP_COMPL: a.v = ~a.v; break;
        case OP_NOT: a = {a.v == 0, false}; break;
        default: break;
      }
      return;
    }
    // ":" also pops its "?" and replaces the condition and both branches with one value. The
    // result is unsigned if either branch is, so 1 ? -1 : 0u yields 0xFFFFFFFF as unsigned.
    if (code == OP_COLON) {
      if (nops == 0 || ops[nops - 1].code != OP_QUEST || nvalues < 3) {
        fail(MSG_IF_CONDITIONAL_UNPAIRED);
        return;
      }
      nops--;
      pp_value c = values[--nvalues], b = values[--nvalues];
      pp_value &a = values[nvalues - 1];
      bool is_unsigned = b.is_unsigned || c.is_unsigned;
      a = a.v ? b : c;
      a.is_unsigned = is_unsigned;
      return;
    }
    if (code < OP_ADD || code > OP_COMMA || nvalues < 2) {
      fail(MSG_IF_MALFORMED);
      return;
    }
    pp_value b = values[--nvalues];
    pp_value &a = values[nvalues - 1];
    bool is_unsigned = a.is_unsigned || b.is_unsigned;
    uint32_t x = a.v, y = b.v, r = 0;
    switch (code) {
      case OP_ADD: r = x + y; break;
      case OP_SUB: r = x - y; break;
      case OP_MUL: r = x * y; break;
      case OP_DIV:
      case OP_MOD:
        // A zero divisor gives 0 and is reported only outside a suppressed operand, so "0 && 1/0"
        // stays quiet.
        if (y == 0) {
          if (!e.supp) fail(code == OP_DIV ? MSG_IF_DIVIDE_BY_ZERO : MSG_IF_REMAINDER_BY_ZERO);
          r = 0;
        } else {
          r = code == OP_DIV ? x / y : x % y;
        }
        break;
      // The shift count keeps only its low five bits: 1 << 33 is 2.
      case OP_SHL: r = x << (y & 31); break;
      case OP_SHR: r = x >> (y & 31); break;
      case OP_AND: r = x & y; break;
      case OP_OR: r = x | y; break;
      case OP_XOR: r = x ^ y; break;
      case OP_EQ: r = x == y; break;
      case OP_NE: r = x != y; break;
      // Comparisons are signed unless either operand is unsigned: -1 < 0 is 1, but -1 < 0u
      // compares 0xFFFFFFFF with 0 and gives 0.
      case OP_LT: r = is_unsigned ? x < y : int32_t(x) < int32_t(y); break;
      case OP_LE: r = is_unsigned ? x <= y : int32_t(x) <= int32_t(y); break;
      case OP_GE: r = is_unsigned ? x >= y : int32_t(x) >= int32_t(y); break;
      case OP_GT: r = is_unsigned ? x > y : int32_t(x) > int32_t(y); break;
      case OP_LAND: r = x && y; break;
      case OP_LOR: r = x || y; break;
      case OP_COMMA: r = y; break;
    }
    a = {r, is_unsigned};
  }

  // The result is true for a nonzero final value. An empty expression, or any failure, also
  // returns true. in_hand says whether a value has just been read.
  bool run() {
    nvalues = 0;
    nops = 0;
    failed = false;
    ops[nops++] = {OP_BOTTOM, op_props[OP_BOTTOM], false, false};
    bool in_hand = false;
    for (;;) {
      int code = token();
      if (failed) return true;
      if (code == -1) continue;
      if (code == OP_VALUE) {
        if (in_hand) {
          fail(MSG_IF_VALUE_AFTER_VALUE);
          return true;
        }
        in_hand = true;
        continue;
      }
      // A "+" or "-" with no value in hand is unary.
      if ((code == OP_ADD || code == OP_SUB) && !in_hand) code = code == OP_ADD ? OP_PLUS : OP_NEG;
      int prop = op_props[code];
      // The operator's need for a preceding value must match in_hand, which catches cases such as
      // two binary operators in a row.
      if (bool(prop & 1) != in_hand) {
        fail_op(MSG_IF_MISPLACED_OPERATOR, code);
        return true;
      }
      in_hand = prop & 2;
      if (code == OP_END) {
        while (nops > 1 && !failed) reduce(OP_END);
        if (failed) return true;
        return nvalues ? values[nvalues - 1].v != 0 : true;
      }
      // A prefix operator has nothing before it to reduce.
      if (prop & 1) {
        // Entries are reduced while their priority is at least the incoming one, so equal
        // priorities group left: in 8-2-1, 8-2 is reduced before "- 1" is pushed.
        bool matched = false;
        while (!failed && !matched) {
          const op_entry &top = ops[nops - 1];
          // "?" groups to the right: a pending ":" stays.
          bool reduce_it = code == OP_QUEST ? top.prio > prop : top.prio >= prop;
          if (!reduce_it) break;
          if (top.code == OP_BOTTOM) {
            fail(MSG_IF_MALFORMED);
            break;
          }
          // ")" stops once its own "(" has been removed, and it is never pushed itself.
          matched = top.code == OP_LPAREN && code == OP_RPAREN;
          reduce(code);
        }
        if (failed) return true;
        if (code == OP_RPAREN) {
          if (!matched) {
            fail(MSG_IF_MALFORMED);
            return true;
          }
          continue;
        }
      }
      if (nops == MAX_OPS) {
        fail_op(MSG_IF_TOO_MANY_OPERATORS, code);
        return true;
      }
      // left is the value just read. "&&" with 0, "||" with a nonzero value and "?" with 0
      // suppress what follows. ":" starts from its "?" entry's base_supp and suppresses the third
      // operand when the condition, under the middle value, is nonzero: "1 ? 2 : 1/0" is quiet.
      bool base = ops[nops - 1].supp, own = false;
      uint32_t left = nvalues ? values[nvalues - 1].v : 0;
      if (code == OP_LAND) own = left == 0;
      if (code == OP_LOR) own = left != 0;
      if (code == OP_QUEST) own = left == 0;
      if (code == OP_COLON && ops[nops - 1].code == OP_QUEST && nvalues >= 2) {
        base = ops[nops - 1].base_supp;
        own = values[nvalues - 2].v != 0;
      }
      int stored = code == OP_LPAREN ? STORED_LPAREN : code == OP_QUEST ? STORED_QUEST : prop;
      ops[nops++] = {code, stored, base, base || own};
    }
  }
};

}  // namespace

bool pp_eval_text(const wtext &text) {
  evaluator e;
  e.p = text.data();
  e.end = e.p + text.size();
  return e.run();
}

// Setting pp_line_bounded stops the expansion at the end of the line, and the old value is
// restored after it. if_mode keeps the name after "defined" from expanding.
bool pp_eval() {
  wtext text;
  bool saved = pp_line_bounded;
  pp_line_bounded = true;
  uint32_t errors = msg_error_count();
  macro_expand_to(text, true);
  pp_line_bounded = saved;
  // An expansion that failed has been reported; its remains are not judged.
  if (msg_error_count() != errors) return true;
  return pp_eval_text(text);
}

void pp_sizes_reset() { memcpy(sizes, default_sizes, sizeof sizes); }

// A leading "*", "P" or "p" selects the pointer column, and any non-digit separates the numbers.
void pp_sizes_option(const char *option, const char *text) {
  bool pointers = *text == '*' || *text == 'P' || *text == 'p';
  if (pointers) text++;
  size_t count = 0;
  for (const char *s = text; *s;) {
    if (isdigit(static_cast<unsigned char>(*s))) {
      count++;
      while (isdigit(static_cast<unsigned char>(*s))) s++;
    } else {
      s++;
    }
  }
  int last = pointers ? FUNCTION_POINTER_ROW : FUNCTION_POINTER_ROW - 1;
  // The count of numbers decides whether the short-long row is filled. For plain sizes, six
  // numbers fill rows 0,1,2,4,5,6 and seven fill rows 0 to 6. Pointers take seven or eight
  // numbers, ending with the function-pointer row.
  bool skip_short_long = count <= size_t(pointers ? 7 : 6);
  const char *s = text;
  for (int row = 0; row <= last; row++) {
    if (row == SHORT_LONG_ROW && skip_short_long) continue;
    while (*s && !isdigit(static_cast<unsigned char>(*s))) s++;
    // Rows read before the shortage keep their new values.
    if (!*s) {
      msg(MSG_TOO_FEW_SIZES, option);
      return;
    }
    uint32_t v = uint32_t(strtoul(s, nullptr, 10));
    while (isdigit(static_cast<unsigned char>(*s))) s++;
    if (pointers)
      sizes[row].pointer = v;
    else
      sizes[row].size = v;
  }
  // Any numbers beyond those used count as leftover text.
  if (*s) msg(MSG_TEXT_AFTER_SIZES, s);
}
