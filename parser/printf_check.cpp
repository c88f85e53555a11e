/*
 * Scans printf-style formats one conversion at a time, checks each variadic argument of a call
 * against the type the scan expects, and gathers the feature bits of the conversions used.
 * printf_format_scan keeps its text, position and state in file-scope variables, so
 * printf_check_call passes null after each argument to get the next expected type. Each check sets
 * printf_features to the CALLED bit and ORs in what the format implies, or what the argument types
 * allow when the format is not a literal. add_features adds the mask to the function and, for the
 * library's family, to per-name totals, which printf_write_library_features writes as head
 * records.
 */
#include "parser/printf_check.h"

#include <cstring>
#include <string>

#include "common/alert.h"
#include "parser/exprbuild.h"
#include "parser/icwriter.h"
#include "parser/messages.h"
#include "parser/parsk.h"
#include "parser/statements.h"
#include "parser/symbols.h"
#include "parser/types.h"

// Reset by every printf_check_call and ORed into by the scanner.
uint32_t printf_features;

namespace {

// A copy of the format, so that later continuing scans do not depend on the caller's buffer.
std::string format_text;
// Index of the next character to read in format_text.
size_t scan_pos;
int state;      // 0 outside, 1 after %, 2 after * width, 3 after '.', 4 after modifier, 5 width, 6 precision
int modifier;   // 0, 'h', 'H' (hh), 'l', 'q' (ll), 'L'

int fail(unsigned number, int c);

// Maps the length modifier to the expected integer type. "ll" sets the 0x10 bit that "l" sets too;
// "L" on an integer conversion fails.
int integer_result(int c) {
  switch (modifier) {
    case 'h': return PF_SHORT;
    case 'H': return PF_CHAR;
    case 'l': return PF_LONG;
    case 'q': printf_features |= 0x10; return PF_LONGLONG;
    case 'L': return fail(MSG_PRINTF_L_ON_INTEGER, c);
    default: return PF_INT;
  }
}

// Reports the message and returns to outside state, so a continued scan resumes at the next
// character as plain text.
int fail(unsigned number, int c) {
  msg(number, c);
  state = 0;
  return PF_ERROR;
}

// Only reports; the state is kept, and the scan goes on within the same conversion.
void flag_error() { msg(MSG_PRINTF_MISPLACED_FLAG); }

// The library's printf family. A program may declare these itself, even
// in a block, so their masks are gathered here by name rather than on the
// records of their declarations.
struct library_function {
  const char *name;
  bool checked;       // variadic: each call's format is read
  uint32_t features;  // of every use in this file
};
// Only printf and sprintf have their formats read; every family member adds up its own features.
library_function library_family[] = {
    {"printf", true, 0}, {"sprintf", true, 0}, {"vprintf", false, 0}, {"vsprintf", false, 0}};

constexpr uint32_t LONG_DOUBLE = 0x4000000;  // length "L", of a long double
constexpr uint32_t ALL_FEATURES = 0x7fffff | LONG_DOUBLE;  // every conversion, flag and modifier
constexpr uint32_t CALLED = 0x800000;        // what any call of the family adds
// A format that is not a literal may hold any flag, width and precision,
// and %%, whatever its arguments.
constexpr uint32_t UNSEEN_FORMAT = 0x1 | 0x2 | 0x4 | 0x8 | 0x20 | 0x8000 | 0x10000 | 0x100000;

// Every function gets the mask. Only a function flagged as the library's family also adds it to
// the total of the family member with the same name.
void add_features(symbol *fn, uint32_t mask) {
  fn->features |= mask;
  if (!(fn->flags & SF_LIBRARY_PRINTF)) return;
  for (library_function &f : library_family)
    if (!strcmp(fn->name, f.name)) f.features |= mask;
}

}  // namespace

// Each conversion returns its expected type, and a '*' returns PF_INT for its own argument before
// the rest of its conversion. For "%5.2f": '%' gives state 1, '5' state 5 (0x8000), '.' state 3,
// '2' state 6 (0x10000), and 'f' sets 0x2000 and returns PF_DOUBLE. A continued scan that ends in
// outside state returns PF_NONE.
int printf_format_scan(const char *format, size_t length) {
  if (format) {
    format_text.assign(format, length);
    scan_pos = 0;
    state = 0;
  }
  while (scan_pos < format_text.size()) {
    int c = (unsigned char)format_text[scan_pos++];
    if (state == 0) {
      if (c == '%') {
        state = 1;
        modifier = 0;
      }
      continue;
    }
    switch (c) {
      case '%':
        // "%%" is valid only right after the '%'; anywhere later in a conversion it is an unknown
        // conversion.
        if (state == 1) {
          printf_features |= 0x100000;
          state = 0;
          continue;
        }
        return fail(MSG_PRINTF_UNKNOWN_CONVERSION, c);
      case ' ': case '+': case '-': case '#':
        // Flags are valid only right after '%'. Elsewhere they are reported and the scan goes on.
        if (state != 1) {
          flag_error();
          continue;
        }
        printf_features |= c == ' ' ? 0x1 : c == '+' ? 0x2 : c == '-' ? 0x8 : 0x20;
        continue;
      case '*':
        // A '*' width moves to state 2, and a '*' precision after '.' moves to state 4. In any
        // other place it is reported and sets 0x20000.
        if (state == 1) {
          printf_features |= 0x28000;
          state = 2;
          return PF_INT;
        }
        if (state == 3) {
          printf_features |= 0x30000;
          state = 4;
          return PF_INT;
        }
        printf_features |= 0x20000;
        flag_error();
        continue;
      case '.':
        // A '.' may follow '%', a '*' width or width digits.
        if (state == 1 || state == 2 || state == 5) state = 3;
        else flag_error();
        continue;
      case 'h':
        // "hh" becomes 'H' and "ll" becomes 'q'. A second, different modifier is reported and the
        // first one is kept.
        if (modifier == 0) modifier = 'h';
        else if (modifier == 'h') modifier = 'H';
        else msg(MSG_PRINTF_TWO_MODIFIERS);
        state = 4;
        continue;
      case 'l':
        if (modifier == 0) {
          modifier = 'l';
          printf_features |= 0x10;
        } else if (modifier == 'l') {
          modifier = 'q';
        } else {
          msg(MSG_PRINTF_TWO_MODIFIERS);
        }
        state = 4;
        continue;
      case 'L':
        if (modifier == 0) modifier = 'L';
        else msg(MSG_PRINTF_TWO_MODIFIERS);
        state = 4;
        continue;
      case 'b': case 'B':
        // "%b" is reported as obsolete and then read as "hh".
        msg(MSG_PRINTF_OBSOLETE, "b", "hh");
        printf_features |= 0x2000000;
        if (modifier && modifier != 'H') msg(MSG_PRINTF_TWO_MODIFIERS);
        modifier = 'H';
        state = 4;
        continue;
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        printf_features |= c == 'd' || c == 'i' ? 0x80 : c == 'o' ? 0x100 : c == 'u' ? 0x400
                         : c == 'x' ? 0x400000 : 0x200000;
        state = 0;
        return integer_result(c);
      case 'e': case 'E': case 'f': case 'g': case 'G':
        printf_features |= c == 'e' ? 0x800 : c == 'E' ? 0x840 : c == 'f' ? 0x2000 : c == 'g' ? 0x1000 : 0x1040;
        state = 0;
        // Only 'L' is allowed on a floating conversion, and it sets LONG_DOUBLE; state is already
        // 0 when another modifier fails.
        if (modifier == 'L') printf_features |= LONG_DOUBLE;
        else if (modifier) return fail(MSG_PRINTF_MODIFIER_ON_FLOAT_OR_TEXT, c);
        return PF_DOUBLE;
      case 'c': case 's':
        printf_features |= c == 'c' ? 0x80000 : 0x40000;
        state = 0;
        // Only 'l' is allowed on %c and %s; %c expects an int.
        if (modifier && modifier != 'l') return fail(MSG_PRINTF_MODIFIER_ON_FLOAT_OR_TEXT, c);
        return c == 'c' ? PF_INT : PF_CHAR_PTR;
      case 'n':
        printf_features |= 0x200;
        state = 0;
        if (modifier == 'l') return PF_LONG_PTR;
        if (modifier == 'h') return PF_SHORT_PTR;
        if (modifier) return fail(MSG_PRINTF_MODIFIER_ON_COUNT, c);
        return PF_INT_PTR;
      case 'p':
        printf_features |= 0x4000;
        state = 0;
        return PF_POINTER;
      default:
        if (c >= '0' && c <= '9') {
          // A '0' right after '%' is the zero flag. Other digits there start the width (state 5),
          // and digits after '.' make the precision (state 6). Digits after a modifier or '*' are
          // reported.
          if (state == 1 && c == '0') {
            printf_features |= 0x4;
          } else if (state == 1 || state == 5) {
            if (state == 1) printf_features |= 0x8000;
            state = 5;
          } else if (state == 3 || state == 6) {
            if (state == 3) printf_features |= 0x10000;
            state = 6;
          } else {
            flag_error();
          }
          continue;
        }
        return fail(MSG_PRINTF_UNKNOWN_CONVERSION, c);
    }
  }
  // A format that ends inside a conversion is reported once, and the scan returns PF_ERROR.
  if (state != 0) {
    msg(MSG_PRINTF_FORMAT_UNENDED);
    state = 0;
    return PF_ERROR;
  }
  return PF_NONE;
}

namespace {

// Looks through conversions for a string literal; the result is null for any other format
// argument.
const expr_node *string_of(const expr_node *e) {
  while (e && e->op == OP_CONVERT) e = e->left;
  return e && e->op == OP_STRING ? e : nullptr;
}

// The base code a pointer argument points to (0 when not a plain pointer).
uint32_t pointee_code(const type_t &t) {
  if (!type_is_pointer(t)) return 0;
  type_t d = type_strip(type_deref(t));
  // A pointer to a pointer, or to anything with a kind, gives 0.
  if (d.kind || d.ptr) return 0;
  return d.code;
}

// The features of the conversions an argument of a type may meet, for a
// format that is not read.
uint32_t argument_features(const type_t &t) {
  if (type_is_pointer(t)) {
    uint32_t c = pointee_code(t);
    // 0x5c008 holds the %s and %p bits, 0x40000 and 0x4000, along with width, precision and the
    // '-' flag.
    if (c == TC_CHAR || c == TC_UCHAR) return 0x5c008;
    // %n, %hn, %ln
    if (c >= TC_SHORT && c <= TC_UINT) return 0x1c208;
    if (c == TC_LONG || c == TC_ULONG) return 0x1c218;
    return 0x1c008;
  }
  // %Lf as well as %f: long double is double.
  if (type_is_float(t)) return 0x1b86a | LONG_DOUBLE;
  type_t s = type_strip(t);
  // Integers below TC_SHORTLONG, and enums, get one mask; every other integer gets the other.
  if (s.code < TC_SHORTLONG || s.code == TC_ENUM) return 0x6b85ad;
  return 0x6185bd;
}

bool int_not_larger_than_uint(const type_t &t) {
  if (!type_is_integral(t)) return false;
  type_t s = type_strip(t);
  // Integral types up to TC_UINT pass, and so do enums and the index types, which match a %d, %c
  // or %hd argument.
  return s.code <= TC_UINT || s.code == TC_ENUM || s.code == TC_INDEX || s.code == TC_UINDEX;
}

void add_quals(expr_node *&arg, uint32_t quals) {
  // Applies only to pointer arguments that lack some of the qualifiers; it replaces the vector's
  // element with a converted node.
  if (!quals || !type_is_pointer(arg->type)) return;
  type_t t = arg->type;
  if ((t.quals & quals) == quals) return;
  t.quals |= quals;
  arg = expr_convert(arg, t);
}

// Names the pointee for the message; PF_INT_PTR and any other code give "int".
const char *pointer_name(int expected) {
  switch (expected) {
    case PF_CHAR_PTR: return "char";
    case PF_SHORT_PTR: return "short";
    case PF_LONG_PTR: return "long";
    default: return "int";
  }
}

}  // namespace

void printf_check_call(symbol *fn, std::vector<expr_node *> &args, size_t fixed) {
  // With no fixed parameter, or fewer arguments than fixed ones, nothing is checked and no
  // features are added. The format is the last fixed argument.
  if (fixed == 0 || args.size() < fixed) return;
  printf_features = 0x800000;
  const expr_node *fmt = string_of(args[fixed - 1]);
  bool literal = fmt != nullptr;
  int expected = PF_NONE;
  if (literal) {
    const std::string &text = string_text_of(fmt->str.number);
    expected = printf_format_scan(text.data(), text.size());
  } else {
    printf_features |= UNSEEN_FORMAT;
  }
  bool stopped = false;
  for (size_t i = fixed; i < args.size(); i++) {
    expr_node *&arg = args[i];
    const type_t &t = arg->type;
    // pending: a literal format still has a conversion waiting for this argument. Without one, the
    // argument's type decides the features.
    bool pending = literal && !stopped && expected != PF_NONE;
    if (!pending || expected == PF_CHAR_PTR || expected == PF_INT_PTR || expected == PF_LONG_PTR)
      add_quals(arg, fn->format_quals);
    if (!pending) printf_features |= argument_features(arg->type);
    if (literal && !stopped) {
      switch (expected) {
        case PF_NONE:
          // Reported once; checking stops, and later arguments only add features from their types.
          msg(MSG_PRINTF_EXTRA_ARGUMENTS);
          stopped = true;
          continue;
        case PF_CHAR: case PF_SHORT: case PF_INT:
          if (!int_not_larger_than_uint(t)) msg(MSG_PRINTF_NOT_INT);
          break;
        case PF_LONG:
          if (!type_is_integral(t) || (type_strip(t).code != TC_LONG && type_strip(t).code != TC_ULONG))
            msg(MSG_PRINTF_NOT_LONG);
          break;
        case PF_LONGLONG: {
          // Without -O long long is long.
          uint32_t c = type_is_integral(t) ? type_strip(t).code & ~1u : 0;
          if (c != TC_LONGLONG && !(c == TC_LONG && !popt.long_long)) msg(MSG_PRINTF_NOT_LONG_LONG);
          break;
        }
        case PF_DOUBLE:
          if (!type_is_float(t)) msg(MSG_PRINTF_NOT_DOUBLE);
          break;
        case PF_POINTER:
          if (!type_is_pointer(t)) msg(MSG_PRINTF_NOT_INT);
          break;
        case PF_ERROR:
          // The argument belongs to a conversion that was already reported. The scan moves on, and
          // a second error in a row stops the checking.
          msg(MSG_PRINTF_ARGUMENT_FOR_BAD_CONVERSION);
          expected = printf_format_scan(nullptr, 0);
          if (expected == PF_ERROR) {
            msg(MSG_PRINTF_ARGUMENT_FOR_BAD_CONVERSION);
            stopped = true;
          }
          continue;
        case PF_CHAR_PTR: case PF_SHORT_PTR: case PF_INT_PTR: case PF_LONG_PTR: {
          uint32_t want = expected == PF_CHAR_PTR ? TC_CHAR : expected == PF_SHORT_PTR ? TC_SHORT
                         : expected == PF_LONG_PTR ? TC_LONG : TC_INT;
          if ((pointee_code(t) & ~1u) != want) msg(MSG_PRINTF_NOT_POINTER, pointer_name(expected));
          break;
        }
        default:
          // A code the scanner has no check for: an invalid conversion.
          msg(MSG_PRINTF_ARGUMENT_FOR_BAD_CONVERSION);
          break;
      }
      // After each checked argument, the scan is asked for the next conversion's type.
      expected = printf_format_scan(nullptr, 0);
    }
  }
  // Conversions left over after the last argument are reported, unless the scan ended in an error.
  if (literal && !stopped && expected != PF_NONE && expected != PF_ERROR) msg(MSG_PRINTF_MISSING_ARGUMENTS);
  add_features(fn, printf_features);
}

void printf_mark(symbol *fn, uint32_t quals) {
  // Qualifiers add up over repeated marks.
  fn->flags |= SF_PRINTF;
  fn->format_quals |= quals;
}

void printf_mark_library(symbol *fn) {
  // Any family name gets the library flag; only printf and sprintf also become printf-like, with
  // "const".
  if (!fn->name || !type_is_function(fn->type)) return;
  for (const library_function &f : library_family) {
    if (strcmp(fn->name, f.name) != 0) continue;
    fn->flags |= SF_LIBRARY_PRINTF;
    // A string argument may point to const data.
    if (f.checked) printf_mark(fn, qual_lookup("const"));
  }
}

void printf_note_unchecked_use(symbol *fn) {
  // The calls of a printf-like function of the program's own give the
  // features of the formats it passes on, when they are checked: it takes
  // "..." and is called by name.
  bool inside_printf_like = current_function && (current_function->flags & SF_PRINTF) &&
                            type_is_variadic(current_function->type);
  // Inside a variadic printf-like function only CALLED is added, as its own checked calls supply
  // the features.
  add_features(fn, CALLED | (inside_printf_like ? 0 : ALL_FEATURES));
}

// Any use of the name other than a call adds every feature.
void printf_note_name_use(symbol *fn) { add_features(fn, CALLED | ALL_FEATURES); }

void printf_write_library_features() {
  // Writes a record only for family members with features, with the mask in decimal.
  for (const library_function &f : library_family)
    if (f.features) ic_directive(IC_HEAD, "f _%s %lu", f.name, (unsigned long)f.features);
}
