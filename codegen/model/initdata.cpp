/*
 * Reads each object's initialiser, keeps it as node lists per symbol, and later counts or writes
 * its bytes. It also sorts global objects into the const, initialised, absolute-or-persistent and
 * uninitialised lists. lex_initialiser fills the per-symbol record, and settle then drops, refuses
 * or sizes it. lex_init_size walks a record against the object's type with a cursor: counting
 * pairs pointer targets, while writing emits data statements plus reserves for gaps.
 * initdata_class_objects picks a list by whether a record exists, so it has to run after every
 * initialiser has been read and before lex_emit_initialisers writes the lists.
 */
#include "codegen/model/initdata.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "codegen/model/build.h"
#include "codegen/model/lexin.h"
#include "codegen/model/literals.h"
#include "codegen/model/messages.h"
#include "codegen/model/optim.h"
#include "codegen/model/progstate.h"
#include "codegen/model/ptrtargets.h"
#include "codegen/model/reader.h"
#include "codegen/model/simplify.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "codegen/model/walk.h"
#include "common/alert.h"
#include "common/vector.h"

namespace {

// What a kept value list is: ":U" opens a braced list, ".." closes it.
enum value_kind { V_END, V_OPEN, V_CLOSE, V_ASM, V_VALUE };

// The values of one initialiser, each kept as the node list it was read into.
struct init_record {
  std::vector<vec *> values;
};

struct init_state {
  std::unordered_map<const symbol *, init_record> inits;
};
// The state is allocated on first use and never deleted, so the map is still there for any call
// made late in the program's exit.
init_state &is() {
  static init_state &state = *new init_state();
  return state;
}

// Frees every node and its vec, and empties the record so the same entry can be filled again.
void free_values(init_record &r) {
  for (vec *nodes : r.values) {
    for (uint32_t k = 0; k < vec_size(nodes); k++) tree_node_free(static_cast<tree_node *>(vec_get(nodes, k)));
    vec_free(nodes);
  }
  r.values.clear();
}

// Only the first node decides the kind: a label opens a list, a lone empty node closes one, and a
// null first node counts as a plain value.
value_kind kind_of(vec *nodes) {
  const tree_node *first = static_cast<const tree_node *>(vec_get(nodes, 0));
  if (!first) return V_VALUE;
  if (first->op == OP_LABEL) return V_OPEN;
  if (first->op == OP_EMPTY && vec_size(nodes) == 1) return V_CLOSE;
  if (first->op == OP_ASM) return V_ASM;
  return V_VALUE;
}

// An empty list gives the constant 0, so a missing value is treated like an explicit zero.
tree_node *rebuilt(vec *nodes) {
  tree_node *t = tree_rebuild(nodes);
  return t ? tree_simplify(t) : tree_const(0);
}

// Looks through one conversion, so both (char)0 and 0.0 count as zero; the rebuilt tree is only
// tested, then freed.
bool is_zero_value(vec *nodes) {
  tree_node *t = tree_rebuild(nodes);
  const tree_node *v = t && t->op == OP_CONV ? t->left : t;
  bool zero = v && ((v->op == OP_CONST && v->value == 0) || (v->op == OP_FCONST && v->fvalue == 0.0));
  tree_free(t);
  return zero;
}

// Qualifiers of an object, looking through array dimensions.
uint32_t object_quals(ctype *t) {
  uint32_t quals = 0;
  // Qualifiers stop at the first type that is neither qualified nor an array, so the qualifiers of
  // a pointer's target are never included.
  while (t && (t->kind == TY_QUALIFIED || t->kind == TY_ARRAY)) {
    if (t->kind == TY_QUALIFIED) quals |= t->quals;
    t = t->sub;
  }
  return quals;
}

// Rebuilds only the levels that change and otherwise returns the same type, so a type without the
// persistent bit keeps its identity.
ctype *without_persistent(ctype *t) {
  if (!t) return t;
  if (t->kind == TY_QUALIFIED) {
    ctype *inner = without_persistent(t->sub);
    uint32_t bits = t->quals & ~uint32_t(Q_PERSISTENT);
    if (inner == t->sub && bits == t->quals) return t;
    return type_qualify(inner, bits);
  }
  if (t->kind == TY_ARRAY) {
    ctype *inner = without_persistent(t->sub);
    return inner == t->sub ? t : type_array_of(inner, t->count);
  }
  return t;
}

// Walks the kept values of one object, counting bytes and, when writing,
// writing them.
struct cursor {
  // Referenced, not owned: the record in the map outlives the cursor.
  const std::vector<vec *> &values;
  size_t next;
  symbol *object;
  // When false, nothing is emitted: only bytes are counted and pointer targets paired.
  bool write;
  symbol *member;  // the struct member whose value is next, if any
};

value_kind peek(const cursor &c) { return c.next < c.values.size() ? kind_of(c.values[c.next]) : V_END; }

// The line is always consumed, so the counting and writing passes stay at the same position in the
// values.
void take_assembly(cursor &c) {
  tree_node *line = tree_rebuild(c.values[c.next++]);
  if (c.write && line) cgen_statement(line, 0);
  tree_free(line);
}

// An offset at or behind the count (every union member sits at 0) changes nothing; a count of 3
// with offset 4 reserves 1 byte and answers 4.
uint32_t pad_to(uint32_t count, uint32_t offset, const cursor &c) {
  if (offset <= count) return count;
  if (c.write) emit_reserve(offset - count);
  return offset;
}

// One value of the type: a data statement when writing; when counting, a
// pointer's targets are paired with those of its value.
uint32_t put_value(tree_node *v, ctype *type, cursor &c) {
  // The message is given only when writing, so it appears once and not also in the counting pass;
  // the value adds no bytes.
  if (type_arith(type) == ARITH_BIT) {
    if (c.write) msg(MSG_BIT_OBJECT_INITIALISED, c.object->name);
    tree_free(v);
    return 0;
  }
  bool pointer = type_is_pointer(type);
  // A pointer takes the size of its type; any other value takes the size of its own tree.
  uint32_t bytes = pointer ? type_size(type) : tree_size(v);
  if (!c.write) {
    if (v->targets) {
      sym_pair_targets(sym_ptr_targets(c.object), 1, v->targets, v->indir);
      // A member is read through its own set (calls through a table of
      // function pointers), so its value goes there as well.
      if (c.member) sym_pair_targets(sym_ptr_targets(c.member), 1, v->targets, v->indir);
    }
    tree_free(v);
    return bytes;
  }
  // A bare function name used as a pointer value becomes its address.
  if (pointer && v->op == OP_ID && type_is_function(v->sym->type)) v = tree_build(OP_ADDR, v, nullptr);
  // An address is written in the bytes of the pointer it initialises,
  // whatever pointer type it was converted from.
  while (pointer && v->op == OP_CONV && tree_is_pointer(v->left)) {
    tree_node *address = v->left;
    v->left = nullptr;
    tree_free(v);
    v = address;
  }
  tree_node *data = tree_build(OP_INIT, v, nullptr);
  // Setting the pointer's type makes the data statement as wide as the pointer rather than as the
  // address expression.
  if (pointer) data->type = type;
  cgen_statement(data, 0);
  tree_free(data);
  return bytes;
}

// Skips to the end of a braced list (extra values are message 240 when
// `extra_is_error`) and takes its "..".
void close_list(cursor &c, bool extra_is_error) {
  // depth counts nested opens so their closes do not end the list; with "5 :U 1 .. ..", one
  // message is given for 5, the inner ".." lowers depth from 1 to 0, and the outer one returns.
  int depth = 0;
  bool reported = false;
  for (;;) {
    value_kind k = peek(c);
    if (k == V_END) {
      msg(MSG_INITIALISERS_END_EARLY);
      return;
    }
    c.next++;
    // The post-decrement compares the old depth, so only a close at depth 0 ends the list.
    if (k == V_CLOSE && depth-- == 0) return;
    if (k == V_OPEN) depth++;
    if (k != V_ASM && extra_is_error && !reported) {
      msg(MSG_TOO_MANY_INITIALISERS);
      reported = true;
    }
  }
}

// Declared ahead because struct and array values recurse back into it.
uint32_t init_object(ctype *type, cursor &c);

// Consecutive bit-fields sharing a byte: one byte value made of each value
// masked to its width and shifted to its bit offset. Answers the members used.
uint32_t bitfield_unit(vec *members, uint32_t first, uint32_t count, cursor &c, uint32_t *bytes) {
  // Collection stops at the first member that is not a bit-field, sits at another byte, or whose
  // next value is not plain. If the lead member already fails, 0 is answered and struct_values
  // stops.
  symbol *lead = static_cast<symbol *>(vec_get(members, first));
  tree_node *combined = nullptr;
  uint32_t k = first;
  for (; k < count; k++) {
    symbol *m = static_cast<symbol *>(vec_get(members, k));
    if (!m->bitfield || m->offset != lead->offset || peek(c) != V_VALUE) break;
    tree_node *v = rebuilt(c.values[c.next++]);
    // A zero-width field holds no bits: its value (the zero given for an
    // unnamed member) is taken and nothing stored.
    if (m->bf_width == 0) {
      tree_free(v);
      continue;
    }
    // Widths of 32 or more would shift by 32 or more; a width of 3 gives mask 7, so a value 9 at
    // bit offset 2 contributes (9 & 7) << 2 = 4.
    uint32_t mask = m->bf_width >= 32 ? ~0u : (1u << m->bf_width) - 1;
    tree_node *part = tree_build(OP_SHL, tree_build(OP_AND, v, tree_const_typed(int32_t(mask), type_uchar())),
                                 tree_const(m->bf_offset));
    combined = combined ? tree_build(OP_OR, combined, part) : part;
  }
  // When every field was zero-width, nothing is written, yet the members are still reported as
  // used.
  if (combined) *bytes += put_value(tree_simplify(tree_convert_to(combined, type_uchar())), type_uchar(), c);
  return k - first;
}

// Unnamed bit-fields carry a source name starting with '.'.
bool is_unnamed_bitfield(const symbol *m) { return m->bitfield && m->source_name && m->source_name[0] == '.'; }

uint32_t struct_values(ctype *t, cursor &c) {
  uint32_t bytes = 0;
  uint32_t count = vec_size(t->members), k = 0;
  // A union is initialised through its first named member: an unnamed
  // bit-field is no member to C.
  if (t->is_union) {
    while (k < count && is_unnamed_bitfield(static_cast<symbol *>(vec_get(t->members, k)))) k++;
    // Only that one member takes a value; the union's remaining values are left for close_list to
    // report.
    if (k < count) count = k + 1;
  }
  while (k < count) {
    value_kind next = peek(c);
    if (next == V_ASM) {
      take_assembly(c);
      continue;
    }
    if (next == V_CLOSE || next == V_END) break;
    symbol *m = static_cast<symbol *>(vec_get(t->members, k));
    // Padding up to each member's offset keeps the byte count equal to the struct layout; members
    // with no value are filled later by init_object's reserve.
    bytes = pad_to(bytes, t->is_union ? 0 : m->offset, c);
    if (m->bitfield) {
      uint32_t used = bitfield_unit(t->members, k, count, c, &bytes);
      // A value that is not plain, such as a braced list, cannot go into a bit-field, so the walk
      // ends there.
      if (used == 0) break;
      k += used;
    } else {
      symbol *outer = c.member;
      // Set for the nested value so put_value also pairs the member's pointer set, then restored
      // for the enclosing member.
      c.member = m;
      bytes += init_object(m->type, c);
      c.member = outer;
      k++;
    }
  }
  // Takes any surplus values with a message, and the closing "..".
  close_list(c, true);
  return bytes;
}

// No element limit here: init_object compares the bytes with the array's size and reports surplus.
uint32_t array_values(ctype *t, cursor &c) {
  uint32_t bytes = 0;
  for (;;) {
    switch (peek(c)) {
      case V_END:
        msg(MSG_INITIALISERS_END_EARLY);
        return bytes;
      case V_CLOSE:
        c.next++;
        return bytes;
      case V_ASM:
        take_assembly(c);
        break;
      default:
        bytes += init_object(t->sub, c);
    }
  }
}

uint32_t init_object(ctype *type, cursor &c) {
  while (peek(c) == V_ASM) take_assembly(c);
  value_kind k = peek(c);
  if (k == V_END || k == V_CLOSE) {
    msg(MSG_INITIALISERS_END_EARLY);
    return 0;
  }
  ctype *t = type_unqual(type);
  uint32_t bytes;
  if (k == V_OPEN) {
    c.next++;
    if (t && t->kind == TY_STRUCT)
      bytes = struct_values(t, c);
    else if (t && t->kind == TY_ARRAY)
      bytes = array_values(t, c);
    else {
      // Braces around a scalar are skipped quietly and answer 0 bytes, so the reserve below fills
      // the object.
      close_list(c, false);
      bytes = 0;
    }
  } else {
    bytes = put_value(rebuilt(c.values[c.next++]), type, c);
  }
  uint32_t size = type_size(type);
  // Short values are padded to the type: four 2-byte elements given two values count 4 bytes,
  // reserve 4 more and answer 8.
  if (bytes < size) {
    if (c.write) emit_reserve(size - bytes);
    bytes = size;
  } else if (bytes > size && size) {
    msg(MSG_TOO_MANY_INITIALISERS);
  }
  return bytes;
}

bool is_aggregate(ctype *t) {
  t = type_unqual(t);
  return t && (t->kind == TY_ARRAY || t->kind == TY_STRUCT || t->kind == TY_ENUM);
}

// Braces are ignored, but any assembly line keeps the initialiser because it writes something.
bool all_zero(const init_record &r) {
  for (vec *nodes : r.values) {
    value_kind k = kind_of(nodes);
    if (k == V_ASM || (k == V_VALUE && !is_zero_value(nodes))) return false;
  }
  return true;
}

// After this, initdata_has_initialiser answers false for s; a symbol without a record only loses
// its tree.
void drop(symbol *s) {
  tree_free(s->init);
  s->init = nullptr;
  auto it = is().inits.find(s);
  if (it == is().inits.end()) return;
  free_values(it->second);
  is().inits.erase(it);
}

// The values as one tree for the passes that walk an object's initialiser
// (use counts): the value itself, or the values joined by ",".
void attach_values(symbol *s) {
  // Assembly lines and braces are left out, since only values are walked by the use-counting
  // passes.
  tree_node *all = nullptr;
  for (vec *nodes : is().inits[s].values) {
    if (kind_of(nodes) != V_VALUE) continue;
    tree_node *v = rebuilt(nodes);
    all = all ? tree_make(OP_COMMA, all, v, type_void()) : v;
  }
  s->init = all;
}

// What the read values do to the object: an initialiser that changes
// nothing is dropped, one for a persistent object refused, an array
// without a length sized from it.
void settle(symbol *s) {
  init_record &r = is().inits[s];
  uint32_t quals = object_quals(s->type);
  bool is_const = quals & Q_CONST, persistent = quals & Q_PERSISTENT;
  // The checks run in order: const and persistent together refused, a lone zero on a non-const
  // object dropped, persistent refused. A const object keeps even a zero value, so it still gets
  // const data.
  if (is_const && persistent) {
    msg(MSG_QUALIFIER_NOT_INITIALISED);
    drop(s);
    return;
  }
  if (!is_const && r.values.size() == 1 && kind_of(r.values[0]) == V_VALUE && is_zero_value(r.values[0])) {
    drop(s);
    return;
  }
  if (persistent) {
    msg(MSG_QUALIFIER_NOT_INITIALISED);
    drop(s);
    return;
  }
  // This counting pass also pairs pointer targets and reports surplus values before any tree is
  // attached.
  uint32_t bytes = lex_init_size(s, false);
  if (!is_aggregate(s->type)) {
    attach_values(s);
    return;
  }
  ctype *t = type_unqual(s->type);
  if (t->kind == TY_ARRAY && t->count == 0) {
    uint32_t element = type_size(t->sub);
    if (element == 0)
      msg(MSG_ELEMENT_SIZE_ZERO, s->name);
    else
      s->type = type_qualify(type_array_of(t->sub, (bytes + element - 1) / element), type_qualifiers(s->type));
  }
  if (!is_const && all_zero(r))
    drop(s);
  else
    attach_values(s);
}

// A qsort-style comparator: larger alignment first, then larger size, then name, then higher
// unique, so the order never depends on input order.
int list_order(const void *a, const void *b) {
  symbol *x = *static_cast<symbol *const *>(a), *y = *static_cast<symbol *const *>(b);
  uint32_t ax = type_align(x->type), ay = type_align(y->type);
  if (ax != ay) return ax > ay ? -1 : 1;
  uint32_t sx = type_size(x->type), sy = type_size(y->type);
  if (sx != sy) return sx > sy ? -1 : 1;
  if (int c = strcmp(x->name, y->name)) return c;
  return x->unique > y->unique ? -1 : x->unique < y->unique ? 1 : 0;
}

symbol *item(vec *v, uint32_t k) { return static_cast<symbol *>(vec_get(v, k)); }

bool only_declared(const symbol *s) { return s->flags & SYM_DECLARED_ONLY; }
bool absolute(const symbol *s) { return s->flags & SYM_ABSOLUTE; }

// A library module's object in an object compiled on its own: written in
// a psect of its own, alike in every object that loads the module.
bool shared_library_data(const symbol *s) { return (mode_word & MODE_SEPARATE) && (s->flags2 & SYM2_LIBRARY_DATA); }

// Const data: objects of size 0 first, then the others laid end to end at
// their alignment, then the absolute ones, then a library module's.
void write_const_data() {
  // Four passes over the const list. Objects declared only, absolute or library data are left out
  // of the first two, which lay the remaining objects end to end.
  vec *list = optim_object_list(OBJ_CONST);
  for (uint32_t k = 0; k < vec_size(list); k++) {
    symbol *s = item(list, k);
    if (type_size(s->type) != 0 || only_declared(s) || absolute(s) || shared_library_data(s)) continue;
    emit_select_psect(PSECT_CONST, object_quals(s->type));
    emit_label(s);
  }
  uint32_t offset = 0;
  for (uint32_t k = 0; k < vec_size(list); k++) {
    symbol *s = item(list, k);
    uint32_t size = type_size(s->type);
    if (size == 0 || only_declared(s) || absolute(s) || shared_library_data(s)) continue;
    emit_select_psect(PSECT_CONST, object_quals(s->type));
    uint32_t align = type_align(s->type);
    // type_align's value is used as a mask of low offset bits: with 1, offset 3 gets one zero
    // filler byte and moves to 4.
    for (; offset & align; offset++) {
      tree_node *filler = tree_build(OP_INIT, tree_const_typed(0, type_uchar()), nullptr);
      cgen_statement(filler, 0);
      tree_free(filler);
    }
    emit_label(s);
    // With an initialiser, the write itself answers the bytes, so the offset follows what was
    // actually written.
    offset += initdata_has_initialiser(s) ? lex_init_size(s, true) : size;
  }
  for (uint32_t k = 0; k < vec_size(list); k++) {
    symbol *s = item(list, k);
    if (!absolute(s)) continue;
    emit_select_psect(PSECT_CONST, object_quals(s->type));
    // An absolute object with a value has its value written after its label; one without a value
    // is written as a variable.
    if (initdata_has_initialiser(s)) {
      emit_psect(nullptr, 1);
      emit_label(s);
      lex_init_size(s, true);
    } else {
      emit_variable(s);
    }
  }
  for (uint32_t k = 0; k < vec_size(list); k++) {
    symbol *s = item(list, k);
    // Each library object gets its own psect through emit_psect_for_data, apart from the laid-out
    // const data.
    if (!shared_library_data(s) || only_declared(s) || absolute(s)) continue;
    emit_psect_for_data(s, PSECT_CONST, object_quals(s->type));
    emit_label(s);
    if (initdata_has_initialiser(s)) lex_init_size(s, true);
  }
}

void write_plain_objects(vec *list) {
  for (uint32_t k = 0; k < vec_size(list); k++) {
    symbol *s = item(list, k);
    // Extern objects only declared get no storage here; a static object of size 0 is reported and
    // skipped unless it is a bit object.
    if (only_declared(s) && s->sclass == SC_EXTERN) continue;
    if (s->sclass == SC_STATIC && type_size(s->type) == 0 && type_arith(s->type) != ARITH_BIT) {
      msg(MSG_STATIC_OBJECT_SIZE_ZERO, s->name);
      continue;
    }
    emit_psect_for_data(s, PSECT_DATA, object_quals(s->type));
    emit_variable(s);
  }
}

}  // namespace

void lex_initialiser(lex_stream *s) {
  const char *tok = lex_token(s);
  symbol *object = tok ? sym_find(tok) : nullptr;
  // An unknown name, or one that is not a plain object, gets a message and every token up to "]"
  // is skipped.
  if (!object || object->kind != SK_OBJECT || type_is_function(object->type)) {
    msg(MSG_UNEXPECTED_IN_CODE, tok ? tok : "end of input");
    while (tok && strcmp(tok, "]") != 0) tok = lex_token(s);
    return;
  }
  // An initialiser defines the object, so it is no longer just declared.
  object->flags &= ~SYM_DECLARED_ONLY;
  bool dump = model.debug_dump;
  model.debug_dump = false;
  // Drops any earlier initialiser so a second one replaces it rather than adding to it.
  drop(object);
  init_record &r = is().inits[object];
  for (;;) {
    tok = lex_token(s);
    if (!tok) {
      msg(MSG_UNEXPECTED_IN_CODE, "end of input");
      break;
    }
    if (strcmp(tok, "]") == 0) break;
    if (lex_keyword(tok) == int(OP_ASM)) {
      tree_node *line = tree_asm_line(s);
      if (!line) continue;
      // Assembly before the first value is written at once (except in feature-list mode); later
      // lines are kept so they are written among the data at their place.
      if (r.values.empty()) {
        // Assembly before the first value is written at once.
        if (!model.feature_list_mode) cgen_statement(line, 0);
        tree_free(line);
      } else {
        vec *nodes = vec_new_default();
        vec_push(nodes, line);
        r.values.push_back(nodes);
      }
      continue;
    }
    bool closed = false;
    vec *value = lex_read_expression(s, tok, &closed);
    for (uint32_t k = 0; value && k < vec_size(value); k++) {
      tree_node *n = static_cast<tree_node *>(vec_get(value, k));
      // Identifiers in a value are marked referenced, so the objects and functions they name are
      // kept.
      if (n && n->op == OP_ID && n->sym) n->sym->flags2 |= SYM2_REFERENCED;
    }
    r.values.push_back(value);
    // The reader reports through closed that the initialiser has ended, without a "]" token.
    if (closed) break;
  }
  settle(object);
  model.debug_dump = dump;
}

bool initdata_has_initialiser(const symbol *s) { return is().inits.count(s) != 0; }

uint32_t lex_init_size(symbol *s, bool write) {
  auto it = is().inits.find(s);
  if (it == is().inits.end()) return 0;
  // Sets the position messages refer to, namely the object's declaration.
  sym_set_position(s->file, s->line);
  cursor c{it->second.values, 0, s, write, nullptr};
  uint32_t bytes = init_object(s->type, c);
  while (peek(c) == V_ASM) take_assembly(c);
  // Whatever remains after the whole type and its trailing assembly is surplus.
  if (peek(c) != V_END) msg(MSG_TOO_MANY_INITIALISERS);
  return bytes;
}

void initdata_class_objects() {
  vec *globals = sym_global_objects();
  for (uint32_t k = 0; k < vec_size(globals); k++) {
    symbol *s = item(globals, k);
    // Functions, locals and objects already placed in a list are skipped, so a second call adds
    // nothing twice.
    if (type_is_function(s->type) || (s->sclass != SC_EXTERN && s->sclass != SC_STATIC) || s->object_list) continue;
    uint32_t quals = object_quals(s->type);
    bool initialised = initdata_has_initialiser(s);
    uint8_t list;
    if (quals & Q_CONST) {
      // Const and initialised objects lose their persistent qualifier, since their values are
      // written as data.
      s->type = without_persistent(s->type);
      if (!initialised && !absolute(s) && !only_declared(s)) msg(MSG_CONST_WITHOUT_VALUE, s->source_name ? s->source_name : s->name);
      list = OBJ_CONST;
    } else if (initialised) {
      s->type = without_persistent(s->type);
      list = OBJ_INITIALISED;
    } else if (absolute(s) || (quals & Q_PERSISTENT)) {
      list = OBJ_ABSOLUTE_OR_PERSISTENT;
    } else {
      list = OBJ_UNINITIALISED;
    }
    s->object_list = list;
    vec_push(optim_object_list(list), s);
  }
  // Sorts each list from OBJ_CONST through OBJ_UNINITIALISED with list_order.
  for (uint8_t list = OBJ_CONST; list <= OBJ_UNINITIALISED; list++) vec_sort(optim_object_list(list), list_order);
  // Registers the counter so totals can be worked out again later, then fills them now.
  optim_set_data_counter(initdata_count_data);
  initdata_count_data(optim_data_totals());
}

void initdata_count_data(data_totals *totals) {
  *totals = data_totals{};
  totals->strings = literals_strings_size();
  unsigned long offset = 0;
  vec *consts = optim_object_list(OBJ_CONST);
  for (uint32_t k = 0; k < vec_size(consts); k++) {
    symbol *s = item(consts, k);
    if (absolute(s) || only_declared(s)) continue;
    uint32_t align = type_align(s->type);
    // Uses the same mask rounding as write_const_data: with mask 1, offset 3 becomes (3 + 1) & ~1
    // = 4, while 2 stays 2.
    offset = (offset + align) & ~static_cast<unsigned long>(align);
    offset += type_size(s->type);
  }
  totals->constant = offset;
  const struct {
    uint8_t list;
    unsigned long *total;
  } sums[] = {{OBJ_INITIALISED, &totals->data},
              {OBJ_UNINITIALISED, &totals->bss},
              {OBJ_ABSOLUTE_OR_PERSISTENT, &totals->persistent}};
  for (const auto &sum : sums) {
    vec *list = optim_object_list(sum.list);
    for (uint32_t k = 0; k < vec_size(list); k++)
      if (sum.list == OBJ_INITIALISED || !absolute(item(list, k))) *sum.total += type_size(item(list, k)->type);
  }
}

void lex_emit_initialisers() {
  vec *data = optim_object_list(OBJ_INITIALISED);
  // Every initialised object first gets its storage in the data psect; the second loop then writes
  // its value bytes in the idata psect under a comment naming it.
  for (uint32_t k = 0; k < vec_size(data); k++) {
    symbol *s = item(data, k);
    emit_psect_for_data(s, PSECT_DATA, object_quals(s->type));
    emit_variable(s);
  }
  for (uint32_t k = 0; k < vec_size(data); k++) {
    symbol *s = item(data, k);
    emit_psect_for_data(s, PSECT_IDATA, object_quals(s->type));
    emit_psect(nullptr, 0);
    out_printf("\n;initializer for %s\n", sym_asm_name(s));
    lex_init_size(s, true);
  }
  // Const data, absolute or persistent objects, uninitialised objects, then string and float
  // constants follow in that order.
  write_const_data();
  write_plain_objects(optim_object_list(OBJ_ABSOLUTE_OR_PERSISTENT));
  write_plain_objects(optim_object_list(OBJ_UNINITIALISED));
  literals_emit_strings();
  literals_emit_fconsts();
}

void initdata_reset() {
  // Frees the attached tree and kept values of each object that has a record, then empties the
  // map.
  for (auto &entry : is().inits) {
    symbol *s = const_cast<symbol *>(entry.first);
    tree_free(s->init);
    s->init = nullptr;
    free_values(entry.second);
  }
  is().inits.clear();
}
