/*
 * Keeps the target's qualifier table and integer size table, and supplies the operations on type_t
 * values that the parser uses. types_init fills both tables with defaults; qual_define,
 * keyword_define and size_table_set then change them from option strings, and types_release frees
 * what those calls allocated. Qualifiers are named bits: qual_lookup and qual_list turn names into
 * bit sets and qual_compatible decides whether one set may receive another. Type queries first
 * look through typedefs with type_strip, while comparison and text output unroll a type into
 * levels from the outside in and walk them in step.
 */
#include "parser/types.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "parser/expressions.h"
#include "parser/messages.h"
#include "parser/parsk.h"
#include "parser/symbols.h"

// Slot i gives bit 1u << i to a new name, but a name with the same letter as an existing entry
// shares that entry's bit; a null name marks a free slot.
qual_entry qual_table[32];
// Indexed by role, holding the bit of the qualifier that plays it, or 0 when none does, which the
// checks below test before use.
uint32_t qual_roles[ROLE_COUNT];
uint32_t qual_auto_allowed;
uint32_t qual_copy_quals;
// Set once a qualifier whose name starts with "__fastcall16" is defined; types_init clears it.
bool fastcall_mode;

namespace {

// max is the largest signed value a type of this size holds.
struct size_entry {
  uint32_t code;
  uint32_t size;
  int32_t max;
};

// The order is char, short, int, short long, long, index, float, double, the positions that
// size_entry_for returns and size_table_set fills.
size_entry size_table[8];
uint32_t pointer_size;  // 0: the index type's size

// A name's position here is its role number: set_role stores bits at qual_roles[i] for the first
// ROLE_COUNT - 1 names.
const char *const role_names[] = {
    "interrupt", "compact", "large", "small", "far", "near", "persistent",
    "using", "reentrant", "bank1", "bank2", "bank3", "__sfr", "inline",
};

// Each entry and its two strings are allocated here and freed only by types_release.
std::vector<qual_keyword *> keywords;

// For size 2, (1u << 15) - 1 gives 32767; sizes of 4 and up are clamped so the shift never reaches
// 32 bits, and size_table_set never passes 0.
int32_t max_for_size(uint32_t size) {
  if (size >= 4) return 0x7fffffff;
  return (int32_t)((1u << (size * 8 - 1)) - 1);
}

// A role is kept by bit, so a later redefinition of the same name simply overwrites it.
void set_role(const char *name, uint32_t bit) {
  for (int i = 0; i < ROLE_COUNT - 1; i++)
    if (!strcmp(name, role_names[i])) qual_roles[i] = bit;
  if (!strncmp(name, "__fastcall16", 12)) {
    qual_roles[ROLE_FASTCALL] = bit;
    fastcall_mode = true;
  }
}

}  // namespace

// Must run before any lookup, since const and volatile live only in slots 0 and 1; the keyword
// list is not touched here.
void types_init() {
  memset(qual_table, 0, sizeof qual_table);
  memset(qual_roles, 0, sizeof qual_roles);
  qual_table[0] = {"const", 'C', QF_READONLY, 0, 1u << 0};
  qual_table[1] = {"volatile", 'V', 0, 0, 1u << 1};
  // The float and double entries carry max 0.
  static const size_entry defaults[8] = {
      {TC_CHAR, 1, 127},       {TC_SHORT, 2, 0x7fff}, {TC_INT, 2, 0x7fff},
      {TC_SHORTLONG, 3, 0x7fffff}, {TC_LONG, 4, 0x7fffffff}, {TC_INDEX, 2, 0x7fff},
      {TC_FLOAT, 4, 0},        {TC_DOUBLE, 8, 0},
  };
  memcpy(size_table, defaults, sizeof size_table);
  pointer_size = 0;
  fastcall_mode = false;
}

// Slots 0 and 1 hold string literals, so freeing starts at slot 2; after this even const is gone
// until types_init runs again.
void types_release() {
  for (qual_keyword *kw : keywords) {
    xfree(kw->name);
    xfree(kw->pattern);
    xfree(kw);
  }
  keywords.clear();
  for (int i = 2; i < 32; i++)
    if (qual_table[i].name) xfree((void *)qual_table[i].name);
  memset(qual_table, 0, sizeof qual_table);
}

// The spec is a letter, flag characters, a comma and the name: "Xm2,near" gives letter X,
// read-only and a pointer size of 2. In the flag part, i means exact, u silent, m read-only, and
// digits form a decimal pointer size; any other character is ignored.
void qual_define(const char *spec) {
  const char *comma = strchr(spec, ',');
  // An empty spec, one with no comma, or nothing after the comma changes nothing.
  if (!spec[0] || !comma || !comma[1]) {
    msg(MSG_BAD_QUALIFIER_DEFINITION, spec);
    return;
  }
  char letter = spec[0];
  uint8_t flags = 0, size = 0;
  for (const char *p = spec + 1; p < comma; p++) {
    if (*p == 'i') flags |= QF_EXACT;
    else if (*p == 'u') flags |= QF_SILENT;
    else if (*p == 'm') flags |= QF_READONLY;
    else if (*p >= '0' && *p <= '9') size = (uint8_t)(size * 10 + (*p - '0'));
  }
  const char *name = comma + 1;
  // qual_lookup strips the same prefix in strict mode, so stored and looked-up names agree.
  if (popt.strict && !strncmp(name, "__", 2)) name += 2;
  // Redefining a letter and name pair keeps its slot and bit and replaces only flags and pointer
  // size.
  for (auto &q : qual_table) {
    if (q.name && q.letter == letter && !strcmp(q.name, name)) {
      // A built-in qualifier keeps its meaning (const stays read-only).
      q.flags = (uint8_t)(flags | (q.bit == 1u ? QF_READONLY : 0));
      q.ptr_size = size;
      set_role(name, q.bit);
      return;
    }
  }
  // After types_init slots 0 and 1 are always taken, so a new name lands at slot 2 or later.
  int slot = -1;
  for (int i = 0; i < 32; i++)
    if (!qual_table[i].name) {
      slot = i;
      break;
    }
  if (slot < 0) {
    msg(MSG_QUALIFIER_TABLE_FULL, name);
    return;
  }
  // If another name already uses this letter, the new name takes that bit, so both names set the
  // same bit.
  uint32_t bit = 1u << slot;
  for (auto &q : qual_table)
    if (q.name && q.letter == letter) bit = q.bit;
  qual_table[slot] = {str_dup(name), letter, flags, size, bit};
  set_role(name, bit);
}

// Returns 0 for an unknown name. In strict mode, names other than const and volatile are found
// only with a leading "__", which is removed before the search.
uint32_t qual_lookup(const char *name) {
  if (!strcmp(name, "const")) return qual_table[0].bit;
  if (!strcmp(name, "volatile")) return qual_table[1].bit;
  if (popt.strict) {
    if (strncmp(name, "__", 2)) return 0;
    name += 2;
  }
  for (auto &q : qual_table) {
    if (!q.name || strcmp(q.name, name)) continue;
    // A name whose bit holds the inline role is reported but its bit is still returned.
    if (q.bit == qual_roles[ROLE_INLINE] && q.bit) msg(MSG_QUALIFIER_FOR_INLINE, name);
    uint32_t bits = q.bit;
    // With the far_persistent option, persistent also sets far's bit.
    if (popt.far_persistent && bits == qual_roles[ROLE_PERSISTENT]) bits |= qual_roles[ROLE_FAR];
    return bits;
  }
  return 0;
}

// "near,,far" gives the bits of near and far: empty items are skipped silently, and an unknown
// name is reported while the others are still collected.
uint32_t qual_list(const char *list, unsigned unknown_msg, unsigned empty_msg) {
  if (!list || !*list) {
    msg(empty_msg);
    return 0;
  }
  uint32_t bits = 0;
  std::string item;
  for (const char *p = list;; p++) {
    if (*p == ',' || !*p) {
      if (!item.empty()) {
        uint32_t b = qual_lookup(item.c_str());
        if (!b) msg(unknown_msg, item.c_str());
        bits |= b;
      }
      item.clear();
      if (!*p) break;
    } else {
      item += *p;
    }
  }
  return bits;
}

// When several names share a bit, the one in the lowest slot is returned.
const qual_entry *qual_by_bit(uint32_t bit) {
  for (auto &q : qual_table)
    if (q.name && q.bit == bit) return &q;
  return nullptr;
}

// const is always included, since types_init and qual_define keep it read-only.
uint32_t qual_readonly_bits() {
  uint32_t bits = 0;
  for (auto &q : qual_table)
    if (q.name && (q.flags & QF_READONLY)) bits |= q.bit;
  return bits;
}

// "rom Qconst abs near" gives keyword rom with const's bit and the pattern "abs,near": items
// starting with Q add a qualifier's bit, and all others are joined with commas.
void keyword_define(const char *spec) {
  while (*spec == ' ') spec++;
  if (!*spec) {
    msg(MSG_KEYWORD_EMPTY);
    return;
  }
  std::string name;
  while (*spec && *spec != ' ') name += *spec++;
  // keyword_find also matches the underscored forms, so "__rom__" counts as a repeat of "rom".
  if (keyword_find(name.c_str())) {
    msg(MSG_KEYWORD_TWICE, name.c_str());
    return;
  }
  auto *kw = (qual_keyword *)xalloc(sizeof(qual_keyword));
  kw->name = str_dup(name.c_str());
  std::string pattern;
  while (*spec) {
    while (*spec == ' ') spec++;
    std::string item;
    while (*spec && *spec != ' ') item += *spec++;
    // Trailing blanks leave an empty item, which ends the loop.
    if (item.empty()) break;
    if (item[0] == 'Q') {
      uint32_t b = qual_lookup(item.c_str() + 1);
      if (!b) msg(MSG_KEYWORD_UNKNOWN_QUALIFIER, item.c_str() + 1);
      kw->bits |= b;
    } else {
      if (!pattern.empty()) pattern += ',';
      pattern += item;
    }
  }
  kw->pattern = str_dup(pattern.c_str());
  keywords.push_back(kw);
}

// "__rom__" is tried as "rom" and "__rom" as "rom", as well as unchanged; "____" is too short to
// be stripped.
qual_keyword *keyword_find(const char *name) {
  if (keywords.empty()) return nullptr;
  std::string n = name;
  if (n.size() > 4 && n.compare(0, 2, "__") == 0 && n.compare(n.size() - 2, 2, "__") == 0)
    n = n.substr(2, n.size() - 4);
  else if (n.size() > 2 && n.compare(0, 2, "__") == 0)
    n = n.substr(2);
  for (auto *kw : keywords)
    if (n == kw->name || std::string(name) == kw->name) return kw;
  return nullptr;
}

// Items fill the table in order, except those starting with p or P, which set the pointer size and
// take no position. "1,2,2,4" without short_long sets char 1, short 2, int 2, and then long 4,
// because the fourth numeric item skips short long. A zero or non-numeric item is reported but
// still uses up its position, and items after the eighth are ignored.
void size_table_set(const char *list) {
  int entry = 0;
  const char *p = list;
  while (*p) {
    const char *end = strchr(p, ',');
    std::string item = end ? std::string(p, end) : std::string(p);
    if (!item.empty() && (item[0] == 'p' || item[0] == 'P')) {
      pointer_size = (uint32_t)atoi(item.c_str() + 1);
    } else {
      if (entry == 3 && !popt.short_long) entry++;
      if (entry < 8) {
        uint32_t size = (uint32_t)atoi(item.c_str());
        if (!size) {
          msg(MSG_BAD_TYPE_SIZE, item.c_str());
        } else {
          size_table[entry].size = size;
          size_table[entry].max = max_for_size(size);
        }
        entry++;
      }
    }
    if (!end) break;
    p = end + 1;
  }
}

// Codes come in pairs that share one entry (type_name_of folds the low bit the same way); codes 12
// to 15 all use long's entry.
static size_entry *size_entry_for(uint32_t code) {
  switch (code) {
    case 4: case 5: return &size_table[0];
    case 6: case 7: return &size_table[1];
    case 8: case 9: case 22: return &size_table[2];
    case 10: case 11: return &size_table[3];
    case 12: case 13: case 14: case 15: return &size_table[4];
    case 16: case 17: return &size_table[5];
    case 18: return &size_table[6];
    case 20: return &size_table[7];
    default: return nullptr;
  }
}

// Pointers use the size from a p item, or else the index entry. Under popt.long_long, codes 14 and
// 15 are twice long's size, so 4 becomes 8.
uint32_t size_of_code(uint32_t code) {
  if (code == TC_BIT) {
    msg(MSG_BIT_HAS_NO_SIZE);
    return 0;
  }
  if (code == TC_POINTER) return pointer_size ? pointer_size : size_table[5].size;
  size_entry *e = size_entry_for(code);
  if (!e) return 0;
  if ((code == 14 || code == 15) && popt.long_long) return e->size * 2;
  return e->size;
}

// Codes with no entry and long long under the option give 0x7fffffff, the largest value an int32_t
// can carry.
int32_t size_max_signed(uint32_t code) {
  size_entry *e = size_entry_for(code);
  if (!e) return 0x7fffffff;
  if ((code == 14 || code == 15) && popt.long_long) return 0x7fffffff;
  if (code == 4 || code == 5) return e->size == 1 ? 127 : e->max;
  return e->max;
}

// count -1 marks no element count.
type_t type_plain(uint32_t code) {
  type_t t{};
  t.code = code;
  t.count = -1;
  return t;
}

// ptr holds one low bit per pointer level (see type_add_pointer), so the count is the position of
// the highest set bit: 0b111 gives 3.
int type_ptr_count(uint16_t word) {
  int n = 0;
  while (word) {
    n++;
    word >>= 1;
  }
  return n;
}

// Follows the typedef chain only while the use adds no pointer, array or function level. typedef
// const int C; volatile C x strips to const volatile int. The guard ends a chain after 1000 links.
type_t type_strip(const type_t &t) {
  type_t r = t;
  int guard = 0;
  while (r.kind == TK_NONE && r.ptr == 0 && r.code == TC_TYPEDEF && r.base && guard++ < 1000) {
    uint32_t quals = r.quals;
    r = r.base->type;
    // On a pointer typedef the qualifiers are the pointer's own, which
    // checks of the value do not look at.
    if (r.kind == TK_NONE && r.ptr == 0) r.quals |= quals;
  }
  return r;
}

bool type_is_void(const type_t &t) {
  type_t s = type_strip(t);
  return s.kind == TK_NONE && s.ptr == 0 && s.code == TC_VOID;
}

bool type_is_pointer(const type_t &t) {
  type_t s = type_strip(t);
  return s.kind == TK_NONE && s.ptr != 0;
}

bool type_is_function(const type_t &t) {
  type_t s = type_strip(t);
  return s.kind == TK_FUNCTION;
}

// A non-null parameter list is taken to hold at least one entry.
bool type_is_variadic(const type_t &t) {
  type_t s = type_strip(t);
  if (s.kind != TK_FUNCTION || !s.params) return false;
  const type_t &last = s.params->types[s.params->count - 1];
  return last.code == TC_ELLIPSIS && !last.ptr && !last.kind;
}

bool type_is_array(const type_t &t) {
  type_t s = type_strip(t);
  return s.kind == TK_ARRAY;
}

bool type_is_integral(const type_t &t) {
  type_t s = type_strip(t);
  if (s.kind || s.ptr) return false;
  return (s.code >= TC_BIT && s.code <= TC_UINDEX) || s.code == TC_ENUM;
}

bool type_is_float(const type_t &t) {
  type_t s = type_strip(t);
  return !s.kind && !s.ptr && (s.code == TC_FLOAT || s.code == TC_DOUBLE);
}

bool type_is_arith(const type_t &t) { return type_is_integral(t) || type_is_float(t); }

bool type_is_scalar(const type_t &t) { return type_is_arith(t) || type_is_pointer(t); }

bool type_is_struct(const type_t &t) {
  type_t s = type_strip(t);
  return !s.kind && !s.ptr && (s.code == TC_STRUCT || s.code == TC_UNION);
}

// Pointers count as unsigned; below TC_FLOAT an odd code marks the unsigned member of a pair.
bool type_is_unsigned(const type_t &t) {
  type_t s = type_strip(t);
  if (s.ptr) return true;
  return s.code < TC_FLOAT && (s.code & 1);
}

// With the top bit set there are already 16 levels; otherwise a 1 is shifted in, so 0b1 becomes
// 0b11.
bool type_add_pointer(type_t &t) {
  if (t.ptr & 0x8000) {
    msg(MSG_TOO_MANY_POINTER_LEVELS);
    return false;
  }
  t.ptr = (uint16_t)((t.ptr << 1) | 1);
  return true;
}

// On a non-pointer it reports and returns the stripped type unchanged.
type_t type_deref(const type_t &t) {
  type_t s = type_strip(t);
  if (s.kind == TK_ARRAY) return type_element(s);
  if (!s.ptr) {
    msg(MSG_NOT_A_POINTER);
    return s;
  }
  s.ptr >>= 1;
  return s;
}

// Pointer levels stay, since on an array type they belong to the element: an array of pointers
// becomes a pointer.
type_t type_element(const type_t &t) {
  type_t s = type_strip(t);
  if (s.kind != TK_ARRAY) return s;
  s.kind = TK_NONE;
  s.dim = nullptr;
  s.count = -1;
  return s;
}

// As in type_element, the pointer levels that remain belong to the result type.
type_t type_result(const type_t &t) {
  type_t s = type_strip(t);
  if (s.kind != TK_FUNCTION) return s;
  s.kind = TK_NONE;
  s.params = nullptr;
  s.old_style = 0;
  return s;
}

type_t type_index(bool is_unsigned) { return type_plain(is_unsigned ? TC_UINDEX : TC_INDEX); }

// The first qualifier in table order that has a pointer size wins; otherwise the default pointer
// size is used.
static uint32_t pointer_bytes(const type_t &ptr) {
  for (auto &q : qual_table)
    if (q.name && (ptr.quals & q.bit) && q.ptr_size) return q.ptr_size;
  return size_of_code(TC_POINTER);
}

// If a qualifier on the pointer has its own size, the first of unsigned char, short, int and long
// with that size is chosen; if none fits, the qualifier is reported and unsigned index is used.
type_t type_address(const type_t &ptr) {
  uint32_t size = pointer_bytes(type_strip(ptr));
  for (auto &q : qual_table)
    if (q.name && (ptr.quals & q.bit) && q.ptr_size) {
      static const uint32_t codes[] = {TC_UCHAR, TC_USHORT, TC_UINT, TC_ULONG};
      for (uint32_t c : codes)
        if (size_of_code(c) == size) return type_plain(c);
      msg(MSG_NO_POINTER_SIZED_INTEGER, q.name);
      break;
    }
  return type_index(true);
}

// Computed on the first call and kept across types_init, so qualifiers defined later do not change
// it.
type_t type_size_type() {
  static int cached = -1;
  if (cached < 0) {
    cached = TC_UINT;
    for (auto &q : qual_table)
      if (q.name && q.ptr_size && q.ptr_size == size_of_code(TC_LONG)) cached = TC_ULONG;
  }
  return type_plain((uint32_t)cached);
}

// int[3] with a two-byte int gives 2 * 3 = 6; an array with no positive count gives 0. Structure
// members are summed with no padding, and a union takes its largest member.
uint32_t type_size(const type_t &t) {
  type_t s = type_strip(t);
  if (s.kind == TK_ARRAY) {
    if (s.count <= 0) return 0;
    return type_size(type_element(s)) * (uint32_t)s.count;
  }
  if (s.kind == TK_FUNCTION) return 0;
  if (s.ptr) return pointer_bytes(s);
  switch (s.code) {
    case TC_STRUCT:
    case TC_UNION: {
      uint32_t total = 0;
      for (symbol *m = s.base ? s.base->first : nullptr; m; m = m->next) {
        uint32_t ms = type_size(m->type);
        if (s.code == TC_UNION) total = ms > total ? ms : total;
        else total += ms;
      }
      return total;
    }
    case TC_TYPEDEF:
      return s.base ? type_size(s.base->type) : 0;
    case TC_VOID:
    case TC_ELLIPSIS:
      return 0;
    default:
      return size_of_code(s.code);
  }
}

// True only for unqualified plain codes from TC_CHAR to TC_UINDEX and arrays of them with a
// positive count; pointers and qualified types are false.
bool type_size_is_constant(const type_t &t) {
  type_t s = type_strip(t);
  if (s.kind == TK_ARRAY) return s.count > 0 && type_size_is_constant(type_element(s));
  if (s.kind || s.ptr || s.quals) return false;
  return s.code >= TC_CHAR && s.code <= TC_UINDEX;
}

// One more than the nest of the type's tag or of any parameter's tag, whichever is larger; 0 when
// there is none.
int type_nesting(const type_t &t) {
  int n = t.base ? t.base->nest + 1 : 0;
  if (t.params)
    for (uint32_t i = 0; i < t.params->count; i++) {
      const type_t &p = t.params->types[i];
      if (p.base && p.base->nest + 1 > n) n = p.base->nest + 1;
    }
  return n;
}

int type_tag_nesting(const symbol *tag) {
  int n = 0;
  for (const symbol *m = tag->first; m; m = m->next)
    if (int k = type_nesting(m->type); k > n) n = k;
  return n;
}

// An array with no count and no dimension expression.
bool type_size_is_unknown(const type_t &t) {
  type_t s = type_strip(t);
  return s.kind == TK_ARRAY && s.count < 0 && !s.dim;
}

// A type unrolled into levels from the outermost inwards, typedefs expanded.
namespace {

enum { LV_ARRAY, LV_FUNC, LV_PTR, LV_BASE };

// quals are the qualifiers that apply at this step; owner points into the type passed to unroll,
// so the vector must not outlive it.
struct level {
  int kind;
  uint32_t quals;
  const type_t *owner;  // array/function: the type object holding the data
  uint32_t code;
  symbol *tag;
};

// Pushes the array or function level, then one level per pointer bit, then either the base or the
// typedef's own levels. At depth 64 the typedef is kept as a base.
void unroll(const type_t &t, uint32_t extra_quals, std::vector<level> &out, int depth = 0) {
  size_t first = out.size();
  if (t.kind == TK_ARRAY) out.push_back({LV_ARRAY, 0, &t, 0, nullptr});
  else if (t.kind == TK_FUNCTION) out.push_back({LV_FUNC, 0, &t, 0, nullptr});
  for (int i = type_ptr_count(t.ptr); i > 0; i--) out.push_back({LV_PTR, 0, nullptr, 0, nullptr});
  if (t.code == TC_TYPEDEF && t.base && depth < 64) {
    unroll(t.base->type, t.quals, out, depth + 1);
  } else {
    out.push_back({LV_BASE, t.quals, nullptr, t.code, t.base});
  }
  // The use's qualifiers go to the first level of the expanded typedef: typedef int *P; const P
  // gives a const pointer level over plain int.
  if (extra_quals && first < out.size()) out[first].quals |= extra_quals;
}

// With allow_missing, a function without a parameter list matches any; the parameter types are
// then compared with allow_missing off.
bool params_equal(const type_t &a, const type_t &b, bool allow_missing) {
  if (!a.params || !b.params) return allow_missing || a.params == b.params;
  if (a.params->count != b.params->count) return false;
  for (uint32_t i = 0; i < a.params->count; i++)
    if (!type_equal(a.params->types[i], b.params->types[i], false)) return false;
  return true;
}

// Compares the remaining levels of both vectors, which must be the same in number. Qualifiers on
// the first level are skipped unless check_top_quals is set, and every later level is checked;
// structures, unions and enums must share their tag symbol.
bool levels_equal(const std::vector<level> &la, size_t ia, const std::vector<level> &lb, size_t ib,
                  bool allow_missing, bool check_top_quals) {
  if (la.size() - ia != lb.size() - ib) return false;
  for (; ia < la.size(); ia++, ib++) {
    const level &x = la[ia], &y = lb[ib];
    if (x.kind != y.kind) return false;
    bool top = !check_top_quals;
    check_top_quals = true;
    if (!top && x.quals != y.quals) return false;
    if (x.kind == LV_FUNC && !params_equal(*x.owner, *y.owner, allow_missing)) return false;
    if (x.kind == LV_BASE) {
      if (x.code != y.code) return false;
      if ((x.code == TC_ENUM || x.code == TC_STRUCT || x.code == TC_UNION) && x.tag != y.tag)
        return false;
    }
  }
  return true;
}

}  // namespace

// const int equals int, since top-level qualifiers are skipped, but const int * differs from int
// *, because the base level is checked.
bool type_equal(const type_t &a, const type_t &b, bool allow_missing) {
  std::vector<level> la, lb;
  unroll(a, 0, la);
  unroll(b, 0, lb);
  bool top_quals = !la.empty() && la[0].kind == LV_FUNC;
  return levels_equal(la, 0, lb, 0, allow_missing, top_quals);
}

// a is the target and b the source. Both must start with a pointer, and the levels after it are
// checked with qual_compatible while both sides stay pointers; the rest must then match exactly.
// int * from const int * fails, because the base level drops const.
bool type_ptr_compatible(const type_t &a, const type_t &b) {
  std::vector<level> la, lb;
  unroll(a, 0, la);
  unroll(b, 0, lb);
  size_t i = 1;
  if (la.empty() || lb.empty() || la[0].kind != LV_PTR || lb[0].kind != LV_PTR) return false;
  while (i < la.size() && i < lb.size()) {
    if (!qual_compatible(la[i].quals, lb[i].quals)) return false;
    if (la[i].kind != LV_PTR || lb[i].kind != LV_PTR) break;
    i++;
  }
  if (i >= la.size() || i >= lb.size()) return false;
  return levels_equal(la, i, lb, i, true, false);
}

// Decides whether a value with the source set may go where the target set is expected. const and
// volatile may be added but never dropped; exact qualifiers must match unless a silent one is
// involved; near in the target needs near in the source. Far may be dropped only when a silent
// qualifier is involved or far's pointer size equals the default; the interrupt bit must be on
// both sides or neither.
bool qual_compatible(uint32_t target, uint32_t source) {
  if (target == source) return true;
  uint32_t u_bits = 0, i_bits = 0;
  for (auto &q : qual_table) {
    if (!q.name) continue;
    if (q.flags & QF_SILENT) u_bits |= q.bit;
    if (q.flags & QF_EXACT) i_bits |= q.bit;
  }
  // A silent qualifier counts when the source has one, or when the source has no qualifiers and
  // the target has one.
  bool u_involved = (source & u_bits) || (source == 0 && (target & u_bits));
  if (target & ~source & i_bits) return false;
  if ((source & ~target & i_bits) && !u_involved) return false;
  uint32_t cv = qual_table[0].bit | qual_table[1].bit;
  if (source & cv & ~target) return false;
  uint32_t near = qual_roles[ROLE_NEAR], far = qual_roles[ROLE_FAR];
  if (near && (target & near) && !(source & near)) return false;
  if (far && (source & far) && !(target & far) && !u_involved) {
    const qual_entry *fq = qual_by_bit(far);
    if (!fq || fq->ptr_size != size_of_code(TC_POINTER)) return false;
  }
  uint32_t intr = qual_roles[ROLE_INTERRUPT];
  if (intr && ((target ^ source) & intr)) return false;
  return true;
}

// Texts.

static const char *type_name_of(uint32_t code) {
  // Clearing the low bit folds each signed and unsigned pair together, so 8 and 9 both give "int".
  switch (code & ~1u) {
    case 2: return "boolean";
    case 4: return "char";
    case 6: return "short";
    case 8: return "int";
    case 10: return "short long";
    case 12: return "long";
    case 14: return "long long";
    case 16: return "index";
    case 18: return "float";
    case 20: return "double";
    case 24: return "void";
    case 28: return "...";
    case 0: return "????";
    default: return "???";
  }
}

// Names come in bit order; a bit with no entry is skipped, and a shared bit prints its first name.
static std::string quals_text(uint32_t quals, bool leading_blank) {
  std::string s;
  for (int i = 0; i < 32; i++) {
    uint32_t bit = 1u << i;
    if (!(quals & bit)) continue;
    const qual_entry *q = qual_by_bit(bit);
    if (!q) continue;
    if (leading_blank || !s.empty()) s += ' ';
    s += q->name;
  }
  return s;
}

// Integer codes always get "signed" or "unsigned" and qualifiers come after, as in "signed char
// const". A structure or union without a name, or with an SF_TEMP tag, prints as S and its tag
// number.
static std::string specifier_text(const level &b) {
  std::string s;
  switch (b.code) {
    case TC_ENUM:
      s = "enum ";
      s += b.tag && b.tag->name[0] ? b.tag->name : "";
      break;
    case TC_STRUCT:
    case TC_UNION:
      s = b.code == TC_STRUCT ? "struct " : "union ";
      if (b.tag && b.tag->name[0] && !(b.tag->flags & SF_TEMP)) s += b.tag->name;
      else s += "S" + std::to_string(b.tag ? b.tag->tag_number : 0);
      break;
    default:
      if (b.code >= TC_CHAR && b.code <= TC_UINDEX) s = (b.code & 1) ? "unsigned " : "signed ";
      s += type_name_of(b.code);
  }
  return s + quals_text(b.quals, true);
}

// A function without a parameter list prints "()", as old-style definitions do in -P output.
static std::string params_text(const type_t &f) {
  if (!f.params) return "()";
  std::string s = "(";
  for (uint32_t i = 0; i < f.params->count; i++) {
    if (i) s += ", ";
    const type_t &p = f.params->types[i];
    if (p.code == TC_ELLIPSIS && !p.ptr && !p.kind) s += "...";
    else s += type_text(p);
  }
  return s + ")";
}

// The declarator of a type around an inner text (C syntax, inside out).
static std::string declarator_text(const std::vector<level> &lv, std::string inner) {
  // Walks every level except the base, outermost first, wrapping the inner text. For [PTR, ARRAY
  // 3] and an empty inner: "*", then "(*)[3]". For [ARRAY 3, PTR] and inner "x": "x[3]", then
  // "*x[3]".
  for (size_t i = 0; i + 1 < lv.size(); i++) {
    const level &l = lv[i];
    if (l.kind == LV_PTR) {
      std::string q = quals_text(l.quals, false);
      inner = "*" + (q.empty() ? "" : " " + q + (inner.empty() ? "" : " ")) + inner;
    } else {
      if (!inner.empty() && inner[0] == '*') inner = "(" + inner + ")";
      if (l.kind == LV_ARRAY) {
        int32_t n = l.owner->count;
        inner += n > 0 ? "[" + std::to_string(n) + "]" : "[]";
      } else {
        inner += params_text(*l.owner);
      }
    }
  }
  return inner;
}

// For a pointer to const char, the specifier is "signed char const" and the declarator is "*".
std::string type_text(const type_t &t) {
  std::vector<level> lv;
  unroll(t, 0, lv);
  std::string inner = declarator_text(lv, "");
  std::string spec = specifier_text(lv.back());
  return inner.empty() ? spec : spec + " " + inner;
}

// Only the array and function parts, outermost first; pointer levels leave no text.
std::string type_suffix(const type_t &t) {
  std::vector<level> lv;
  unroll(t, 0, lv);
  std::string s;
  for (auto &l : lv) {
    if (l.kind == LV_ARRAY) s += l.owner->count > 0 ? "[" + std::to_string(l.owner->count) + "]" : "[]";
    else if (l.kind == LV_FUNC) s += params_text(*l.owner);
  }
  return s;
}

// Declaration text of a named function with its parameter text, in C syntax
// (prototype file).
std::string type_declaration_text(const type_t &ret, const std::string &name_and_params) {
  std::vector<level> lv;
  unroll(ret, 0, lv);
  std::string inner = declarator_text(lv, name_and_params);
  return specifier_text(lv.back()) + " " + inner;
}

// Writes prose to stderr, outermost level first, with no newline, such as "pointer to function
// with arguments(...) returning int". Parameters are described only to depth 8; deeper ones leave
// empty slots between the commas.
static void describe(const type_t &t, int depth) {
  std::vector<level> lv;
  unroll(t, 0, lv);
  for (auto &l : lv) {
    if (l.quals && l.kind != LV_BASE) fprintf(stderr, "%s ", quals_text(l.quals, false).c_str());
    if (l.kind == LV_FUNC) {
      fputs("function", stderr);
      const param_list *pl = l.owner->params;
      // No list, an empty list, or a single plain void parameter all print as having no arguments.
      if (!pl || pl->count == 0 || (pl->count == 1 && pl->types[0].code == TC_VOID && !pl->types[0].ptr)) {
        fputs(" with no arguments", stderr);
      } else {
        fputs(" with arguments(", stderr);
        for (uint32_t i = 0; i < pl->count; i++) {
          if (i) fputs(", ", stderr);
          if (depth < 8) describe(pl->types[i], depth + 1);
        }
        fputs(")", stderr);
      }
      fputs(" returning ", stderr);
    } else if (l.kind == LV_ARRAY) {
      fputs("array", stderr);
      if (l.owner->count > 0) fprintf(stderr, "[%ld]", (long)l.owner->count);
      fputs(" of ", stderr);
    } else if (l.kind == LV_PTR) {
      fputs("pointer to ", stderr);
    } else {
      if (l.quals) fprintf(stderr, "%s ", quals_text(l.quals, false).c_str());
      if (l.code == TC_ENUM) fprintf(stderr, "enum %s", l.tag ? l.tag->name : "");
      else if (l.code == TC_STRUCT || l.code == TC_UNION) {
        fputs(l.code == TC_STRUCT ? "struct " : "union ", stderr);
        if (l.tag && l.tag->name[0]) fputs(l.tag->name, stderr);
        else fprintf(stderr, "S%u", l.tag ? l.tag->tag_number : 0);
      } else {
        if (l.code >= TC_CHAR && l.code <= TC_UINDEX && (l.code & 1)) fputs("unsigned ", stderr);
        fputs(type_name_of(l.code), stderr);
      }
    }
  }
}

void type_describe(const type_t &t) { describe(t, 0); }

void type_describe_pair(const type_t &a, const type_t &b, const char *sep) {
  describe(a, 0);
  fputs(sep, stderr);
  describe(b, 0);
  fputc('\n', stderr);
}

void type_describe_not(const type_t &t) {
  fputs("NOT ", stderr);
  describe(t, 0);
  fputc('\n', stderr);
}

// Folds a typedef use into its target where both can share one type_t: with typedef int T, T *p[4]
// becomes an array of 4 pointers to int. A qualified use stays a typedef, except on an array
// typedef without levels of its own, which becomes a qualified array of the element. A pointer
// element is first wrapped in a hidden typedef so the qualifiers reach the element.
type_t type_resolve(const type_t &t) {
  type_t r = t;
  // The loop goes on because the target may itself be a typedef.
  for (int guard = 0; guard < 1000; guard++) {
    if (r.code != TC_TYPEDEF || !r.base) return r;
    const type_t &td = r.base->type;
    bool use_derived = r.ptr || r.kind;
    bool td_derived = td.ptr || td.kind;
    if (r.quals) {
      if (td.kind == TK_ARRAY && !use_derived) {
        type_t elem = td;
        elem.kind = TK_NONE;
        elem.dim = nullptr;
        elem.count = -1;
        if (elem.ptr) {
          symbol *h = sym_hidden_typedef(elem, sym_decl_level);
          elem = type_plain(TC_TYPEDEF);
          elem.base = h;
        }
        elem.quals |= r.quals;
        elem.kind = TK_ARRAY;
        elem.dim = td.dim;
        elem.count = td.count;
        return elem;
      }
      return r;
    }
    // Both the use and the target add levels, which one type_t cannot hold, so the typedef is
    // kept.
    if (use_derived && td_derived) return r;
    type_t n = td;
    int levels = type_ptr_count(td.ptr) + type_ptr_count(r.ptr);
    if (levels > 16) {
      msg(MSG_POINTER_LEVELS_ABOVE_16);
      levels = 16;
    }
    // The mask is rebuilt from the summed count: 2 levels give 0b11, and at most 16 give 0xffff.
    n.ptr = (uint16_t)((1u << levels) - 1);
    // The use's array or function level replaces the target's.
    if (r.kind) {
      n.kind = r.kind;
      n.count = r.count;
      n.dim = r.dim;
      n.params = r.params;
      n.old_style = r.old_style;
    }
    r = n;
  }
  return r;
}
