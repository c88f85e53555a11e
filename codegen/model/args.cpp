/*
 * Binds a call's arguments to the callee's parameters and offers three helpers: an alias test
 * between the operands of a binary node, a printed form of a type, and a 16-bit signature of a
 * symbol. tree_bind_args walks the argument tree left to right. It strips argument markers and
 * commas, moves side parts into call->args and hands each value to tree_bind_one. tree_bind_one
 * puts a register or a parameter-area slot under an assignment and inserts it at the front of
 * callargs->args. Memory slots advance callee->arg_offset, and note_argument_extent grows the area
 * to match.
 */
#include "codegen/model/args.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>

#include "codegen/model/funcnum.h"
#include "codegen/model/progstate.h"
#include "codegen/model/ptrtargets.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "common/vector.h"

namespace {

// Printed type text is cut at this size: a piece that would not fit together with its terminator
// is dropped, and so is everything after it.
constexpr size_t TYPE_TEXT_SIZE = 1024;
// Once a name set reaches this size, collect_names stops and tree_may_alias answers true instead
// of comparing the sets.
constexpr size_t ALIAS_NAME_LIMIT = 50;

// Raises the callee's parameter area to hold every argument bound so far.
void note_argument_extent(symbol *callee) {
  // arg_max keeps the largest arg_offset seen over all calls to this callee (build_call restarts
  // arg_offset at zero for each call), so the area fits the longest argument list.
  if (callee->arg_offset > callee->arg_max) callee->arg_max = callee->arg_offset;
  if (callee->param_area) {
    ctype *area = type_unqual(callee->param_area->type);
    // The area's element count is only ever raised, never lowered.
    if (area->count < callee->arg_max) area->count = callee->arg_max;
  }
}

// Builds *(&area + arg_offset) of type t, the slot the next argument takes; the caller advances
// arg_offset afterwards. The address is sized from the area's own targets. A data pointer
// parameter's type t is itself resized from param_set.
tree_node *bind_in_memory(symbol *callee, ctype *t, ptr_targets *param_set) {
  symbol *area = sym_param_area(callee);
  tree_node *p = tree_ident(area);
  p->type = t;
  p->targets = param_set;
  tree_node *address = tree_make(OP_ADDR, p, nullptr, type_derive(t, TY_POINTER));
  address->targets = sym_ptr_targets(area);
  address->indir = 0;
  if (!type_is_function(t)) type_set_ptr_size(address->type, emit_pointer_size(address->targets));
  tree_node *offset = tree_const(int32_t(callee->arg_offset));
  offset->type = type_uindex();
  tree_node *sum = tree_make(OP_ADD, address, offset, address->type);
  sum->targets = address->targets;
  sum->indir = 0;
  tree_node *target = tree_make(OP_DEREF, sum, nullptr, t);
  if (type_is_pointer(t) && !type_is_function(type_unqual(t)->sub))
    type_set_ptr_size(t, emit_pointer_size(param_set));
  return target;
}

// Walks the left spine in a loop and recurses only into right operands; a symbol met twice counts
// once, and the walk stops as soon as the set holds ALIAS_NAME_LIMIT names.
void collect_names(const tree_node *t, std::set<const symbol *> &names) {
  while (t && names.size() < ALIAS_NAME_LIMIT) {
    if (t->op == OP_ID) names.insert(t->sym);
    if (op_is_binary(t->op)) collect_names(t->right, names);
    t = op_has_operands(t->op) ? t->left : nullptr;
  }
}

// Appends pieces to a NUL-terminated buffer, copying each piece's terminator too. After the first
// piece that does not fit, full stays set, so a shorter later piece is never written after the
// gap.
struct text_writer {
  char *buffer;
  size_t used = 0;
  bool full = false;
  void put(const char *piece) {
    if (full) return;
    size_t n = strlen(piece);
    // The terminator needs room: with used 1020, "int " (n 4) gives 1024, which is not below the
    // limit, so the writer turns full.
    if (used + n >= TYPE_TEXT_SIZE) {
      full = true;
      return;
    }
    memcpy(buffer + used, piece, n + 1);
    used += n;
  }
  // The same test as put, used to choose a struct name that fits whole.
  bool fits(const char *piece) const { return !full && used + strlen(piece) < TYPE_TEXT_SIZE; }
};

// Gives null for any other letter; the caller then prints the type's name as it stands.
const char *letter_name(char letter) {
  switch (letter) {
    case 'c': return "char ";
    case 'i': return "int ";
    case 'l': return "long ";
    case 's': return "short ";
  }
  return nullptr;
}

// Prints recursively: "PTR " before the pointee; "FTN(" with the parameters, then ")" and the
// return type; an array's element before "[count]", so an array of 3 ints prints "int [3]". A null
// type prints "(NOTYPE)".
void write_type(text_writer &w, ctype *t) {
  if (!t) {
    w.put("(NOTYPE)");
    return;
  }
  char piece[64];
  switch (t->kind) {
    case TY_POINTER:
      w.put("PTR ");
      write_type(w, t->sub);
      return;
    case TY_FUNCTION:
      w.put("FTN(");
      for (uint32_t k = 0; k < vec_size(t->params); k++) {
        if (k) w.put(",");
        write_type(w, static_cast<ctype *>(vec_get(t->params, k)));
      }
      // A variadic list adds ",..." after its parameters, or "..." alone when it has none.
      if (t->variadic) w.put(vec_size(t->params) ? ",..." : "...");
      w.put(")");
      write_type(w, t->sub);
      return;
    case TY_ARRAY:
      write_type(w, t->sub);
      snprintf(piece, sizeof piece, "[%lu]", (unsigned long)t->count);
      w.put(piece);
      return;
    case TY_QUALIFIED: {
      uint32_t q = t->quals;
      if (q & Q_CONST) w.put("const ");
      if (q & Q_VOLATILE) w.put("volatile ");
      if (q & Q_FAR) w.put("far ");
      if (q & Q_NEAR) w.put("near ");
      if (q & Q_INTERRUPT) w.put("interrupt ");
      // Qualifier bits beyond the five named ones are printed together in octal after "Q_0".
      uint32_t others = q & ~(Q_CONST | Q_VOLATILE | Q_FAR | Q_NEAR | Q_INTERRUPT);
      if (others) {
        snprintf(piece, sizeof piece, "Q_0%lo ", (unsigned long)others);
        w.put(piece);
      }
      write_type(w, t->sub);
      return;
    }
    case TY_BASIC: {
      const char *name = t->name ? t->name : "";
      const char *word = nullptr;
      switch (t->arith) {
        case ARITH_NONE: w.put("void "); return;
        case ARITH_SIGNED: word = letter_name(name[0]); break;
        case ARITH_UNSIGNED:
          w.put("unsigned ");
          // An unsigned type's word comes from the letter after the first; an empty name is tested
          // first so no read goes past its terminator.
          word = name[0] ? letter_name(name[1]) : nullptr;
          break;
        // A floating type is "float " when its name begins with 'f' and "double " otherwise.
        case ARITH_FLOAT: w.put(name[0] == 'f' ? "float " : "double "); return;
        case ARITH_BIT: w.put("bit "); return;
      }
      if (word) {
        w.put(word);
      } else {
        snprintf(piece, sizeof piece, "%s ", name);
        w.put(piece);
      }
      return;
    }
    case TY_STRUCT: {
      w.put("struct ");
      // Tries the tag's source name, then the tag's name, then the type's name; the first that is
      // non-null and fits whole is written, and if none qualifies only "struct " is printed.
      const char *choices[] = {t->tag ? t->tag->source_name : nullptr, t->tag ? t->tag->name : nullptr,
                               t->name};
      for (const char *choice : choices)
        if (choice && w.fits(choice)) {
          w.put(choice);
          break;
        }
      return;
    }
    case TY_ENUM:
      w.put("enum ");
      w.put(t->name ? t->name : "");
      return;
  }
}

}  // namespace

// Argument markers are dropped and their left operand is visited next. A comma binds its left
// subtree first, then continues with its right. OP_EMPTY ends the walk. A sequence's side part
// goes to call->args and its right operand is visited next. Every consumed node has its links
// cleared before it is freed, because its operands live on.
void tree_bind_args(tree_node *call, tree_node *callargs, tree_node *a) {
  while (a) {
    tree_node *next = nullptr;
    switch (a->op) {
      case OP_ARG_VAR:
      case OP_ARGS1:
      case OP_ARGS1 + 1:
      case OP_ARGS1 + 2:
      case OP_ARGS4:
        next = a->left;
        a->left = nullptr;
        tree_node_free(a);
        break;
      case OP_COMMA:
        tree_bind_args(call, callargs, a->left);
        next = a->right;
        a->left = a->right = nullptr;
        tree_node_free(a);
        break;
      case OP_EMPTY:
        tree_node_free(a);
        break;
      case OP_SEQ:
        if (!call->args) call->args = vec_new_default();
        vec_push(call->args, a->left);
        next = a->right;
        a->left = a->right = nullptr;
        tree_node_free(a);
        break;
      default:
        // Any other node is an argument value; it is freed when tree_bind_one binds nothing (no
        // callee, or a null parameter entry).
        if (!tree_bind_one(callargs, call->callee, a)) tree_free(a);
        break;
    }
    a = next;
  }
}

// n, the number of bindings made so far, picks the parameter. An argument past the declared
// parameters goes to the parameter area with its own type. For a callee that is not variadic, such
// an argument also sets SYM2_ARGS_IN_AREA and pairs its targets with a loose-argument record.
tree_node *tree_bind_one(tree_node *callargs, symbol *callee, tree_node *value) {
  if (!callee) return nullptr;
  if (!callargs->args) callargs->args = vec_new_default();
  vec *params = sym_params(callee);
  uint32_t n = vec_size(callargs->args);
  symbol *param;
  ctype *t;
  // With two declared parameters, the third argument has n 2 and counts as extra.
  bool extra = n >= vec_size(params);
  if (!extra) {
    param = static_cast<symbol *>(vec_get(params, n));
    if (!param) return nullptr;
    t = type_unqual(param->type);
  } else {
    param = sym_param_area(callee);
    t = type_unqual(value->type);
    if (!(callee->flags & SYM_VARIADIC)) {
      callee->flags2 |= SYM2_ARGS_IN_AREA;
      if (value->targets) sym_pair_targets(sym_loose_arg(callee, n), 1, value->targets, value->indir);
    }
  }
  // A call without a prototype passes its arguments promoted (a float as
  // a double, a char as an int): the parameter takes its own type. A sign
  // alone changes no byte.
  bool floating = type_arith(t) == ARITH_FLOAT, value_floating = tree_arith(value) == ARITH_FLOAT;
  // Converts only a declared, non-pointer, arithmetic parameter, and only when the sizes differ or
  // exactly one side is floating. A char parameter given an int gets an OP_CONV to char; an int
  // passed to an unsigned int of the same size does not.
  if (!extra && !type_is_pointer(t) && !tree_is_pointer(value) && type_arith(t) != ARITH_NONE &&
      tree_arith(value) != ARITH_NONE && (type_size(t) != tree_size(value) || floating != value_floating))
    value = tree_make(OP_CONV, value, tree_type_node(t), t);
  ptr_targets *param_set = sym_ptr_targets(param);
  if (value->targets) sym_pair_targets(param_set, 1, value->targets, value->indir);
  tree_node *target;
  uint32_t call_site = 0;
  bool in_register = !extra && param->reg;
  if (in_register) {
    target = tree_node_new();
    target->op = OP_REG;
    target->value = int32_t(param->reg);
    target->type = t;
    target->height = 1;
  } else {
    // Taken before arg_offset advances, so it names the slot's start: offset 4 in the low 16 bits
    // and function number 3 in the high bits give 0x30004.
    call_site = callee->arg_offset | (sym_func_number(callee) << 16);
    target = bind_in_memory(callee, t, param_set);
    callee->arg_offset += type_size(t);
    note_argument_extent(callee);
  }
  target->targets = param_set;
  target->indir = 1;
  tree_node *binding = tree_make(OP_ASSIGN, target, value, t);
  binding->targets = param_set;
  binding->indir = 1;
  if (!in_register) binding->call_site = call_site;
  // Inserted at index 0, so the last argument bound comes first; vec_size still counts every
  // binding, and that count is what picks the next parameter.
  vec_insert(callargs->args, binding, 0);
  return binding;
}

// The node's flags decide first, and a node that is not binary never aliases. Otherwise the answer
// is true when the two operand subtrees name a common symbol, or when either name set reached the
// limit.
bool tree_may_alias(const tree_node *node) {
  if (node->flags & TF_MAY_SHARE) return true;
  if ((node->flags & TF_NEVER_SHARE) || !op_is_binary(node->op)) return false;
  std::set<const symbol *> left, right;
  collect_names(node->left, left);
  collect_names(node->right, right);
  if (left.size() >= ALIAS_NAME_LIMIT || right.size() >= ALIAS_NAME_LIMIT) return true;
  for (const symbol *s : left)
    if (right.count(s)) return true;
  return false;
}

// Every call rewrites the same static buffer, so a caller that needs two results at once must copy
// the first, as the struct-pointer message in build does with str_dup.
const char *type_text(ctype *type) {
  static char buffer[TYPE_TEXT_SIZE];
  text_writer w{buffer};
  buffer[0] = 0;
  write_type(w, type);
  return buffer;
}

// Packs, from bit 0 up: the size capped at 7 (bits 0-2); the arithmetic class (signed 0, unsigned
// 0x8, floating 0x10, any other 0x18); a parameter with a register width (0x20); auto-static mode
// (0x40), with variadic adding 0x200; near (0x80); far (0x100); any qualifier above the low byte
// (0x400); and the low four bits of the width (bits 12-15). An unsigned two-byte non-parameter
// outside auto-static mode gives 0x0a.
uint16_t sym_signature(symbol *s) {
  ctype *t = type_unqual(s->type);
  uint32_t quals = type_qualifiers(s->type);
  if (t && t->kind == TY_FUNCTION) t = t->sub;  // a function's signature describes its value
  uint32_t size = type_size(t);
  // A size of 8 is stored as 7, so 7 stands for seven bytes or more.
  uint32_t sig = size > 7 ? 7 : size;
  switch (type_arith(t)) {
    case ARITH_SIGNED: break;
    case ARITH_UNSIGNED: sig |= 0x8; break;
    case ARITH_FLOAT: sig |= 0x10; break;
    default: sig |= 0x18; break;
  }
  uint8_t width = uint8_t(s->param_reg);
  if (width && (s->flags & SYM_PARAM)) sig |= 0x20;
  if (mode_word & MODE_AUTOSTATIC) {
    sig |= 0x40;
    if (s->flags & SYM_VARIADIC) sig |= 0x200;
  }
  if (quals & Q_NEAR) sig |= 0x80;
  if (quals & Q_FAR) sig |= 0x100;
  if (quals & ~0xffu) sig |= 0x400;
  sig |= uint32_t(width & 0xf) << 12;
  return uint16_t(sig);
}
