/*
 * Builds and queries the model's C types. A table of named basic types is created at start-up, and
 * pointer, function, array and qualifier types are derived on demand. The module-wide state ts
 * holds the basic list, handles to common basics, the struct packing cap and the once-only bank
 * warnings. Every type is made by type_new, which records it in ts.all so types_release_all can
 * free them together. types_init_basic must run before any lookup by name or size. type_parse
 * turns intermediate-code type strings into types; struct layout runs lazily, the first time a
 * struct's size or alignment is asked.
 */
#include "codegen/model/messages.h"
#include "codegen/model/types.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codegen/model/args.h"
#include "codegen/model/ptrtargets.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "common/alert.h"
#include "common/alloc.h"
#include "common/vector.h"

// type_derive reads this flag: data pointers made after it is set get size 1, those made before it
// get size 3. types_init_basic clears it.
bool pointGraphCompleted;

namespace {

// One row of the basic-type table: the name used in type strings, the size in bytes (0 for "b" and
// "v") and the arithmetic class.
struct basic_row {
  const char *name;
  uint32_t size;
  uint8_t arith;
};

// Creation order matters: lookups by size and class take the first match.
const basic_row BASIC_TYPES[] = {
    {"i", 2, ARITH_SIGNED},   {"s", 2, ARITH_SIGNED},    {"c", 1, ARITH_SIGNED},
    {"l", 4, ARITH_SIGNED},   {"ui", 2, ARITH_UNSIGNED}, {"us", 2, ARITH_UNSIGNED},
    {"uc", 1, ARITH_UNSIGNED}, {"ul", 4, ARITH_UNSIGNED}, {"f", 3, ARITH_FLOAT},
    {"d", 3, ARITH_FLOAT},    {"tx", 3, ARITH_SIGNED},   {"utx", 3, ARITH_UNSIGNED},
    {"x", 2, ARITH_SIGNED},   {"ux", 2, ARITH_UNSIGNED}, {"nx", 1, ARITH_SIGNED},
    {"unx", 1, ARITH_UNSIGNED}, {"b", 0, ARITH_BIT},     {"v", 0, ARITH_NONE},
    {"m", 3, ARITH_SIGNED},   {"um", 3, ARITH_UNSIGNED},
};

// Q_CONST appears twice, as 'D' and 'C'. type_parse therefore accepts either letter, and
// type_qualifier_letters writes both for const.
struct qualifier_letter {
  char letter;
  uint32_t bit;
};
const qualifier_letter QUALIFIER_LETTERS[] = {
    {'D', Q_CONST},    {'V', Q_VOLATILE},     {'F', Q_FAR},   {'N', Q_NEAR},
    {'I', Q_INTERRUPT}, {'S', Q_PERSISTENT},  {'W', Q_CONTROL}, {'T', Q_FASTCALL},
    {'L', Q_LOW_PRIORITY}, {'B', Q_BDATA},    {'C', Q_CONST},
};

struct types_state {
  vec *basics;     // ctype* in creation order
  vec *all;        // every type made, so that none is ever lost
  // Filled by name in types_init_basic and reset to null by types_release_all, so they are valid
  // only between those calls.
  ctype *l, *d, *b, *v, *c, *uc, *x, *ux, *i;
  // An alignment mask that caps each member's mask in type_layout. It is 0 after init, so until
  // type_set_packing is called every member is placed with no padding.
  uint32_t packing;
  bool bank_said[3];  // the warning about bank1, bank2, bank3 was given
};
// A namespace-scope object, so it starts zero-initialised: ts.all and ts.basics begin null.
types_state ts;

// The parser's letters of bank1 to bank3: banks are chosen here for every
// object, so the words are taken and ignored, once said.
const char BANK_LETTERS[] = "XYZ";

// The check on c is needed because strchr with 0 finds the string's own terminator, which would
// make the end of a string count as a bank letter.
bool is_bank_letter(char c) { return c && strchr(BANK_LETTERS, c); }

void ignore_bank_letter(char c) {
  // The caller has already checked that c is a bank letter. k is 0, 1 or 2 for 'X', 'Y' or 'Z', so
  // 'Y' produces the word "bank2". Each letter warns once per types_init_basic.
  int k = int(strchr(BANK_LETTERS, c) - BANK_LETTERS);
  if (ts.bank_said[k]) return;
  ts.bank_said[k] = true;
  char word[] = "bank1";
  word[4] = char('1' + k);
  msg(MSG_BANK_QUALIFIER_IGNORED, word);
}

// Linear search in creation order; the first name match wins, and an unknown name gives null.
ctype *find_basic(const char *name) {
  for (uint32_t k = 0; k < vec_size(ts.basics); k++) {
    ctype *t = static_cast<ctype *>(vec_get(ts.basics, k));
    if (strcmp(t->name, name) == 0) return t;
  }
  return nullptr;
}

// Bank letters and other non-qualifier letters give 0. type_parse uses that 0 to tell qualifier
// letters from the rest.
uint32_t qualifier_bit(char letter) {
  for (const qualifier_letter &q : QUALIFIER_LETTERS)
    if (q.letter == letter) return q.bit;
  return 0;
}

}  // namespace

// Letters come in table order, so Q_CONST|Q_VOLATILE gives "DVC". With all bits set, out receives
// 11 letters and a terminator.
void type_qualifier_letters(uint32_t bits, char *out) {
  for (const qualifier_letter &q : QUALIFIER_LETTERS)
    if (bits & q.bit) *out++ = q.letter;
  *out = 0;
}

// A pointer takes the largest alignment among basic types of its size. A struct is laid out first
// if needed. Functions, and any other kind, give 0.
uint32_t type_align(ctype *t) {
  if (!t) return 0;
  switch (t->kind) {
    case TY_POINTER:
      return type_max_align(t->size);
    case TY_ARRAY:
    case TY_QUALIFIED:
      return type_align(t->sub);
    case TY_STRUCT:
      if (!t->laid_out) type_layout(t);
      return t->align;
    case TY_BASIC:
    case TY_ENUM:
      return t->align;
  }
  return 0;
}

namespace {

symbol *member_at(ctype *t, uint32_t k) { return static_cast<symbol *>(vec_get(t->members, k)); }

// Enums match on size, class and each enumerator's address field, pairwise in order. Enumerator
// names are not compared.
bool enums_equal(ctype *a, ctype *b) {
  if (a->size != b->size || a->arith != b->arith) return false;
  if (vec_size(a->members) != vec_size(b->members)) return false;
  for (uint32_t k = 0; k < vec_size(a->members); k++)
    if (member_at(a, k)->address != member_at(b, k)->address) return false;
  return true;
}

// Structures that reach themselves through pointers compare equal while
// the same pair is being compared further up; another pair that meets one
// of them on its way is compared in full.
bool structs_equal(ctype *a, ctype *b) {
  // A structure one file leaves incomplete is the one of its tag that
  // another completes (an opaque handle): only the tags can tell them
  // apart. A tag without its name (a shrouded file) tells nothing.
  if (!vec_size(a->members) || !vec_size(b->members)) {
    const char *na = a->tag ? a->tag->source_name : nullptr, *nb = b->tag ? b->tag->source_name : nullptr;
    return !na || !nb || strcmp(na, nb) == 0;
  }
  // type_size lays out either structure here if it has not been laid out yet.
  if (a->is_union != b->is_union || type_size(a) != type_size(b)) return false;
  // Holds the pairs being compared further up the current recursion. Finding a pair here answers
  // true, which ends cycles through members that point back. Each pair is pushed before its
  // members are compared and popped after, so the vector only ever holds the current chain.
  static std::vector<std::pair<const ctype *, const ctype *>> open;
  for (const auto &[x, y] : open)
    if ((x == a && y == b) || (x == b && y == a)) return true;
  open.push_back({a, b});
  bool equal = vec_size(a->members) == vec_size(b->members);
  for (uint32_t k = 0; equal && k < vec_size(a->members); k++) {
    symbol *ma = member_at(a, k), *mb = member_at(b, k);
    // Bit-fields must agree in width and in the byte offset assigned by layout. Other members are
    // compared only by type.
    if (ma->bitfield != mb->bitfield) equal = false;
    else if (ma->bitfield && (ma->bf_width != mb->bf_width || ma->offset != mb->offset))
      equal = false;
    else if (!type_equal(ma->type, mb->type))
      equal = false;
  }
  open.pop_back();
  return equal;
}

// Two ways to succeed. First, a may match the type of b's first member when that member is another
// struct (a at the start of b). Second, the member counts may be equal, with each pair equal, or
// of equal size and compatible.
bool structs_compatible(ctype *a, ctype *b) {
  uint32_t n = vec_size(a->members);
  if (vec_size(b->members) > 0) {
    ctype *first = type_unqual(member_at(b, 0)->type);
    if (first && first->kind == TY_STRUCT && first != b && type_compatible(a, first)) return true;
  }
  if (n != vec_size(b->members)) return false;
  for (uint32_t k = 0; k < n; k++) {
    symbol *ma = member_at(a, k), *mb = member_at(b, k);
    bool ok = type_equal(ma->type, mb->type) ||
              (type_size(ma->type) == type_size(mb->type) && type_compatible(ma->type, mb->type));
    if (!ok) return false;
    // Each matched pair of pointer members is handed to sym_pair_targets as the loop goes, even
    // when a later pair then fails the match.
    if (type_is_pointer(ma->type) && type_is_pointer(mb->type))
      sym_pair_targets(sym_ptr_targets(ma), 1, sym_ptr_targets(mb), 1);
  }
  return true;
}

}  // namespace

void types_init_basic() {
  // Only the list is freed. Earlier basic types stay in ts.all until types_release_all runs.
  vec_free(ts.basics);
  ts.basics = vec_new_default();
  for (const basic_row &row : BASIC_TYPES) {
    ctype *t = type_new(TY_BASIC);
    t->name = row.name;
    t->size = row.size;
    t->arith = row.arith;
    vec_push(ts.basics, t);
  }
  // The handles come from the freshly made list, so the table and these names must stay in step; a
  // missing name would leave a null handle.
  ts.l = find_basic("l");
  ts.d = find_basic("d");
  ts.b = find_basic("b");
  ts.v = find_basic("v");
  ts.c = find_basic("c");
  ts.uc = find_basic("uc");
  ts.x = find_basic("x");
  ts.ux = find_basic("ux");
  ts.i = find_basic("i");
  ts.packing = 0;
  for (bool &said : ts.bank_said) said = false;
  pointGraphCompleted = false;
}

void types_release_all() {
  // For each type, frees its params and members vectors and then the type itself. ts.all is
  // emptied but kept, so type_new reuses it afterwards.
  for (uint32_t k = 0; k < vec_size(ts.all); k++) {
    ctype *t = static_cast<ctype *>(vec_get(ts.all, k));
    vec_free(t->params);
    vec_free(t->members);
    xfree(t);
  }
  vec_clear(ts.all);
  vec_free(ts.basics);
  ts.basics = nullptr;
  ts.l = ts.d = ts.b = ts.v = ts.c = ts.uc = ts.x = ts.ux = ts.i = nullptr;
}

ctype *type_basic(const char *name) { return find_basic(name); }
ctype *type_long() { return ts.l; }
ctype *type_double() { return ts.d; }
ctype *type_bit() { return ts.b; }
ctype *type_void() { return ts.v; }
ctype *type_char() { return ts.c; }
ctype *type_uchar() { return ts.uc; }
ctype *type_index() { return ts.x; }
ctype *type_uindex() { return ts.ux; }
ctype *type_int() { return ts.i; }
vec *type_basic_list() { return ts.basics; }

ctype *type_new(uint8_t kind) {
  ctype *t = static_cast<ctype *>(xalloc(sizeof(ctype)));
  t->kind = kind;
  // The list is made on first use with room for 256 entries. Every type goes into it, which is
  // what lets types_release_all free them.
  if (!ts.all) ts.all = vec_new(256);
  vec_push(ts.all, t);
  return t;
}

// Every call makes a new type; derived types are never shared. A function pointer's size comes
// from emit_code_ptr_size, and a data pointer's size from pointGraphCompleted. An unknown kind is
// reported, and base is returned unchanged.
ctype *type_derive(ctype *base, uint8_t kind) {
  ctype *t;
  switch (kind) {
    case TY_POINTER: {
      t = type_new(TY_POINTER);
      t->sub = base;
      bool to_function = type_is_function(base);
      t->size = to_function ? emit_code_ptr_size() : pointGraphCompleted ? 1 : 3;
      t->ptr_flags = PTRF_NEW | (to_function ? PTRF_FUNCTION : 0);
      t->ptr_space = 2;
      return t;
    }
    case TY_FUNCTION:
      t = type_new(TY_FUNCTION);
      t->sub = base;
      t->params = vec_new_default();
      return t;
    case TY_ARRAY:
    case TY_QUALIFIED:
      t = type_new(kind);
      t->sub = base;
      return t;
  }
  msg(MSG_UNKNOWN_DERIVATION, kind);
  return base;
}

// Zero bits returns the type itself. Qualifying an existing qualifier record makes one record with
// merged bits over the old record's sub, so records do not stack. For example, qualifying (Q_CONST
// over "c") with Q_VOLATILE gives one record with both bits over "c".
ctype *type_qualify(ctype *type, uint32_t bits) {
  if (bits == 0) return type;
  ctype *t = type_new(TY_QUALIFIED);
  if (type && type->kind == TY_QUALIFIED) {
    t->quals = type->quals | bits;
    t->sub = type->sub;
  } else {
    t->quals = bits;
    t->sub = type;
  }
  return t;
}

ctype *type_array_of(ctype *element, uint32_t count) {
  ctype *t = type_derive(element, TY_ARRAY);
  t->count = count;
  // Descends through qualifiers and nested dimensions to the element. When that element is a
  // pointer, PTRF_LAID_OUT is set on that pointer type itself, so type_set_ptr_size will no longer
  // resize it for any of its users.
  ctype *inner = type_unqual(element);
  while (inner && inner->kind == TY_ARRAY) inner = type_unqual(inner->sub);
  if (inner && inner->kind == TY_POINTER) inner->ptr_flags |= PTRF_LAID_OUT;
  return t;
}

// A qualifier record with a null sub is returned as is, not replaced by null.
ctype *type_unqual(ctype *type) {
  while (type && type->kind == TY_QUALIFIED && type->sub) type = type->sub;
  return type;
}

// Only the records at the top count. Qualifiers under a pointer or an array are not included.
uint32_t type_qualifiers(const ctype *type) {
  uint32_t bits = 0;
  for (; type && type->kind == TY_QUALIFIED; type = type->sub) bits |= type->quals;
  return bits;
}

// Qualifiers are looked through. A qualifier record with no sub is reported and gives null, as do
// basic, struct and enum types.
ctype *type_target(ctype *type) {
  if (!type) return nullptr;
  switch (type->kind) {
    case TY_POINTER:
    case TY_ARRAY:
    case TY_FUNCTION:
      return type->sub;
    case TY_QUALIFIED:
      if (type->sub) return type_target(type->sub);
      msg(MSG_QUALIFIER_TARGET_TYPE);
      return nullptr;
  }
  return nullptr;
}

uint32_t type_size_of(ctype *type) {
  if (!type) return 0;
  switch (type->kind) {
    case TY_POINTER:
    case TY_BASIC:
    case TY_ENUM:
      return type->size;
    case TY_ARRAY:
      // Element size times count, so an array with count 0 has size 0.
      return type_size(type->sub) * type->count;
    case TY_QUALIFIED:
      if (type->sub) return type_size(type->sub);
      msg(MSG_QUALIFIER_SIZE);
      return 0;
    case TY_STRUCT:
      if (!type->laid_out) type_layout(type);
      return type->size;
  }
  return 0;
}

// Pointers count as unsigned. Arrays, functions and structs have no arithmetic class.
uint8_t type_arith(ctype *type) {
  if (!type) return ARITH_NONE;
  switch (type->kind) {
    case TY_POINTER:
      return ARITH_UNSIGNED;
    case TY_BASIC:
    case TY_ENUM:
      return type->arith;
    case TY_QUALIFIED:
      if (type->sub) return type_arith(type->sub);
      msg(MSG_QUALIFIER_ARITHMETIC_CLASS);
      return ARITH_NONE;
  }
  return ARITH_NONE;
}

bool type_is_pointer(ctype *type) {
  ctype *t = type_unqual(type);
  return t && t->kind == TY_POINTER;
}

bool type_is_function(ctype *type) {
  ctype *t = type_unqual(type);
  return t && t->kind == TY_FUNCTION;
}

// Strips array dimensions and qualifiers but not pointers. It stops at a record whose sub is null.
ctype *type_strip_to_base(ctype *t) {
  while (t && (t->kind == TY_ARRAY || t->kind == TY_QUALIFIED) && t->sub) t = t->sub;
  return t;
}

bool type_is_struct(ctype *type) {
  ctype *t = type_strip_to_base(type);
  return t && t->kind == TY_STRUCT;
}

void type_set_ptr_size(ctype *pointer, uint32_t size) {
  ctype *t = type_unqual(pointer);
  // Ignored for non-pointers, for size 0 and for pointers fixed by type_array_of.
  if (t && t->kind == TY_POINTER && size && !(t->ptr_flags & PTRF_LAID_OUT)) t->size = size;
}

symbol *type_struct_tag(const char *name) {
  // Only "S" followed by a digit qualifies: "S12" makes a tag, "Sx" returns null. The symbol gets
  // a new, empty struct type that replaces any type it had before.
  if (name[0] != 'S' || !isdigit(static_cast<unsigned char>(name[1]))) return nullptr;
  symbol *s = sym_lookup(name);
  // A struct named before its record: the record fills it in.
  s->kind = SK_STRUCT_TAG;
  s->type = type_new(TY_STRUCT);
  s->type->name = s->name;
  s->type->tag = s;
  s->type->members = vec_new_default();
  return s;
}

ctype *type_parse(const char *text) {
  const char *p = text ? text : "";
  uint32_t quals = 0;
  // Leading qualifier letters are gathered, and bank letters are warned about and dropped. A
  // letter followed by a digit is kept as the start of a name, so "S3" is struct tag 3 rather than
  // the persistent qualifier over "3". For example, "D*c" is a const record over a pointer to "c".
  for (; *p && (qualifier_bit(*p) || is_bank_letter(*p)) && !isdigit(static_cast<unsigned char>(p[1])); p++) {
    if (is_bank_letter(*p)) ignore_bank_letter(*p);
    quals |= qualifier_bit(*p);
  }
  ctype *t = nullptr;
  // The rest of the string is then read as a type: after "*" it is the pointer's target, and after
  // "(" it is the function's return type. Otherwise the whole rest is a name, tried as a basic
  // type, then as a symbol naming a type or tag, then as a new struct tag.
  if (*p == '*') {
    ctype *base = type_parse(p + 1);
    t = type_derive(base, TY_POINTER);
  } else if (*p == '(') {
    t = type_derive(type_parse(p + 1), TY_FUNCTION);
  } else if (*p) {
    t = find_basic(p);
    if (!t) {
      symbol *s = sym_find(p);
      if (!s) s = type_struct_tag(p);
      if (s && (s->kind == SK_TYPE_NAME || s->kind == SK_STRUCT_TAG || s->kind == SK_ENUM_TAG))
        t = s->type;
    }
  }
  if (!t) {
    msg(MSG_BAD_TYPE_STRING, text ? text : "");
    t = ts.i;  // keeps the model whole; the error stops the run
  }
  return type_qualify(t, quals);
}

// The first match in creation order wins: size 2 signed gives "i" (not "s" or "x"), and size 3
// float gives "f". With no match, the mismatch is printed, and "d" is returned for floats and "l"
// otherwise.
ctype *type_for_size(uint32_t size, uint8_t arith) {
  for (uint32_t k = 0; k < vec_size(ts.basics); k++) {
    ctype *t = static_cast<ctype *>(vec_get(ts.basics, k));
    if (t->size == size && t->arith == arith) return t;
  }
  msg_print("No type match: size %d, arith %d\n", int(size), int(arith));
  return arith == ARITH_FLOAT ? ts.d : ts.l;
}

// Bits count as unsigned, and a float operand makes the result float. Otherwise the larger operand
// decides, except that unsigned larger with signed smaller doubles in size and becomes signed. The
// size is then clamped to 1..4. Examples: "ui"+"c" gives 4 signed, "l". "c"+"uc" gives 2 signed,
// "i". "ul"+"l" gives 8, clamped to 4 signed, "l". "b"+"b" gives size 0, raised to 1 unsigned,
// "uc".
ctype *type_arith_result(ctype *a, ctype *b) {
  uint32_t sa = type_size(a), sb = type_size(b);
  uint8_t ca = type_arith(a), cb = type_arith(b);
  if (ca == ARITH_BIT) ca = ARITH_UNSIGNED;
  if (cb == ARITH_BIT) cb = ARITH_UNSIGNED;
  uint32_t size;
  uint8_t arith;
  if (ca == ARITH_FLOAT || cb == ARITH_FLOAT) {
    // A floating operand makes the result floating, as in C.
    arith = ARITH_FLOAT;
    // Sizes of float types decide the result: the larger of two floats, or the one float's size
    // when the other operand is not float.
    size = ca == ARITH_FLOAT && cb == ARITH_FLOAT ? (sa > sb ? sa : sb) : ca == ARITH_FLOAT ? sa : sb;
  } else if (sa != sb) {
    bool a_larger = sa > sb;
    uint32_t large = a_larger ? sa : sb;
    uint8_t large_class = a_larger ? ca : cb, small_class = a_larger ? cb : ca;
    if (large_class == ARITH_UNSIGNED && small_class == ARITH_SIGNED) {
      size = 2 * large;
      arith = ARITH_SIGNED;
    } else {
      size = large;
      arith = large_class;
    }
  } else if (ca == cb) {
    size = sa;
    arith = ca;
  } else {
    size = 2 * sa;
    arith = ARITH_SIGNED;
  }
  if (size == 0) size = 1;
  if (size > 4) size = 4;
  return type_for_size(size, arith);
}

// The sub chain is followed in a loop. Pointers compare only their targets. Functions compare
// parameters pairwise and then their return types. Arrays match when either count is 0 or the
// counts agree. Qualifier records need identical bits. Basic types compare by size and class, not
// identity, so "i", "s" and "x" are all equal.
bool type_equal(ctype *a, ctype *b) {
  for (;;) {
    if (a == b) return true;
    if (!a || !b || a->kind != b->kind) return false;
    switch (a->kind) {
      case TY_POINTER:
        break;
      case TY_FUNCTION: {
        uint32_t n = vec_size(a->params);
        if (n != vec_size(b->params)) return false;
        for (uint32_t k = 0; k < n; k++)
          if (!type_equal(static_cast<ctype *>(vec_get(a->params, k)),
                          static_cast<ctype *>(vec_get(b->params, k))))
            return false;
        break;
      }
      case TY_ARRAY:
        if (a->count && b->count && a->count != b->count) return false;
        break;
      case TY_QUALIFIED:
        if (a->quals != b->quals) return false;
        break;
      case TY_BASIC:
        return a->size == b->size && a->arith == b->arith;
      case TY_STRUCT:
        return structs_equal(a, b);
      case TY_ENUM:
        return enums_equal(a, b);
      default:
        return false;
    }
    a = a->sub;
    b = b->sub;
  }
}

// Qualifiers and any matching levels of pointers are stripped from both sides first. Any two
// function types are then compatible. A struct is never compatible with a non-struct. Everything
// else compares by size and arithmetic class.
bool type_compatible(ctype *a, ctype *b) {
  a = type_unqual(a);
  b = type_unqual(b);
  while (a && b && a->kind == TY_POINTER && b->kind == TY_POINTER) {
    a = type_unqual(a->sub);
    b = type_unqual(b->sub);
  }
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->kind == TY_FUNCTION && b->kind == TY_FUNCTION) return true;
  if (a->kind == TY_STRUCT && b->kind == TY_STRUCT) return structs_compatible(a, b);
  if (a->kind == TY_STRUCT || b->kind == TY_STRUCT) return false;
  return type_size(a) == type_size(b) && type_arith(a) == type_arith(b);
}

bool sym_check_compatible(ctype *a, ctype *b, bool report) {
  if (type_compatible(a, b)) return true;
  if (report) {
    char *first = str_dup(type_text(a));
    msg(MSG_INCOMPATIBLE_STRUCT_POINTERS, first, type_text(b));
    xfree(first);
  }
  return false;
}

// The largest alignment among basic types of that size, or 0 when no basic type has that size.
uint32_t type_max_align(uint32_t size) {
  uint32_t mask = 0;
  for (uint32_t k = 0; k < vec_size(ts.basics); k++) {
    ctype *t = static_cast<ctype *>(vec_get(ts.basics, k));
    if (t->size == size && t->align > mask) mask = t->align;
  }
  return mask;
}

// The smallest byte size of an integer basic type whose range holds value, or 0 if there is none.
// A signed type of 4 or more bytes counts as unlimited. For example, 200 misses "c" (limit 127)
// but fits "uc", giving 1; 40000 misses "i" (limit 32767) but fits "ui", giving 2.
uint32_t type_min_int_size(uint32_t value) {
  static const char *const INTEGER_NAMES[] = {"i", "s", "c", "l", "ui", "us", "uc", "ul"};
  uint32_t best = 0;
  for (const char *name : INTEGER_NAMES) {
    ctype *t = find_basic(name);
    if (!t || t->size == 0) continue;
    uint64_t limit = t->size >= 4 && t->arith == ARITH_SIGNED ? UINT64_MAX
                     : t->arith == ARITH_SIGNED ? (uint64_t(1) << (8 * t->size - 1)) - 1
                                                : (uint64_t(1) << (8 * t->size)) - 1;
    if (value <= limit && (best == 0 || t->size < best)) best = t->size;
  }
  return best;
}

void type_set_packing(uint32_t cap) { ts.packing = cap; }

// laid_out is set first, so a size request on s made during its own layout reads the stored fields
// instead of recursing. Union members all sit at offset 0, with a bit-field counting as one byte,
// and the union's size is that of its largest member. In a struct, bit-fields fill bytes from bit
// 0: widths 3, 4 and 2 land at byte 0 bit 0, byte 0 bit 3, and byte 1 bit 0, making size 2.
void type_layout(ctype *s) {
  if (!s || s->kind != TY_STRUCT) return;
  s->laid_out = true;
  uint32_t size = 0, bits_used = 0, align = 0;
  for (uint32_t k = 0; k < vec_size(s->members); k++) {
    symbol *m = member_at(s, k);
    if (s->is_union) {
      m->offset = 0;
      m->bf_offset = 0;
      if (m->bitfield && m->bf_width > 8) {
        msg(MSG_BITFIELD_TOO_WIDE, m->bf_width);
        m->bf_width = 8;
      }
      uint32_t msize = m->bitfield ? 1 : type_size(m->type);
      if (msize > size) size = msize;
      continue;
    }
    if (m->bitfield) {
      if (m->bf_width > 8) {
        msg(MSG_BITFIELD_TOO_WIDE, m->bf_width);
        m->bf_width = 8;
      }
      // A zero width, a field that would overflow the current byte, or a full byte starts a new
      // byte. Widths above 8 are reported first and cut to 8.
      if (m->bf_width == 0 || bits_used + m->bf_width > 8 || bits_used == 8) {
        if (bits_used) size++;
        bits_used = 0;
      }
      m->offset = uint16_t(size);
      m->bf_offset = uint8_t(bits_used);
      bits_used += m->bf_width;
      continue;
    }
    if (bits_used) {
      size++;
      bits_used = 0;
    }
    uint32_t mask = type_align(m->type);
    if (mask > ts.packing) mask = ts.packing;
    if (mask > align) align = mask;
    // Rounds up with the mask: mask 1 turns offset 3 into 4, and mask 0 leaves the offset
    // unchanged.
    size = (size + mask) & ~mask;
    m->offset = uint16_t(size);
    size += type_size(m->type);
  }
  // A partly used last byte counts in full. The total size is not rounded up to the struct's
  // alignment.
  if (bits_used) size++;
  s->size = size;
  s->align = align;
}
