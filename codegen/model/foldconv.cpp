// The folding rules of conversions.
#include <initializer_list>

#include "codegen/model/build.h"
#include "codegen/model/fold.h"
#include "codegen/model/foldsupport.h"
#include "codegen/model/messages.h"
#include "codegen/model/simplify.h"
#include "codegen/model/target_services.h"
#include "common/alert.h"

namespace {

// The conversion node gives way to its operand.
tree_node *drop_conversion(tree_node *n) {
  // The operand takes the conversion's place; the conversion's right subtree is freed first
  // because only the left one survives.
  tree_node *e = n->left;
  tree_free(n->right);
  return give_way(n, e);
}

// Only the program's own narrowing conversions are worth a warning.
void warn_narrowing(const tree_node *n, const tree_node *e) {
  // A warning needs a real loss of width, e.g. a 2-byte conversion of a 4-byte operand; an equal
  // or wider size never warns.
  if (tree_size(n) < tree_size(e) && !(n->flags & TF_MADE_CONVERSION) && !simplify_in_library()) msg_once(MSG_NARROWING_CONVERSION);
}

// Pointers match only other pointers of an equal type; other types also count as the same when
// they share an arithmetic class and size.
bool same_types(const tree_node *n, const tree_node *e) {
  ctype *a = type_unqual(n->type), *b = type_unqual(e->type);
  if (type_is_pointer(a) || type_is_pointer(b)) return type_is_pointer(a) && type_is_pointer(b) && type_equal(a, b);
  if (type_equal(a, b)) return true;
  uint8_t arith = type_arith(a);
  return arith != ARITH_NONE && type_size(a) == type_size(b) && arith == type_arith(b);
}

// A constant operand moved under a conversion is cut to the conversion's
// type silently: the conversion asked for that, and only its low bytes
// matter to the operation.
tree_node *narrowed_operand(tree_node *operand, tree_node *n) {
  // A non-constant operand, or any operand under a float conversion, gets its own conversion node;
  // an integer constant is fitted to the conversion in place.
  if (operand->op != OP_CONST || tree_arith(n) == ARITH_FLOAT) return tree_convert_to(operand, n->type);
  tree_fit_folded_const(n, operand);
  return operand;
}

// (T)(c ? a : b) is c ? (T)a : (T)b.
tree_node *into_alternatives(tree_node *n) {
  tree_node *q = n->left;
  tree_node *alternatives = q->right;
  ctype *t = n->type;
  alternatives->left = narrowed_operand(alternatives->left, n);
  alternatives->right = narrowed_operand(alternatives->right, n);
  // The partner links are set after both operands are replaced, because a narrowed operand may be
  // a new node.
  alternatives->left->partner = alternatives->right;
  alternatives->right->partner = alternatives->left;
  alternatives->type = q->type = t;
  tree_set_height(alternatives);
  tree_set_height(q);
  tree_free(n->right);
  return give_way(n, q);
}

// (T)(a op b) as (T)a op (T)b for operations whose low bytes come from the
// operands' low bytes.
tree_node *narrow_operation(tree_node *n) {
  tree_node *e = n->left;
  ctype *t = n->type;
  // A shift count keeps its own type, since only the shifted value decides the result's width.
  bool shift = op_dope(e->op) & D_SHIFT;
  e->left = narrowed_operand(e->left, n);
  if (op_is_binary(e->op) && !shift) e->right = narrowed_operand(e->right, n);
  e->type = t;
  tree_set_height(e);
  tree_free(n->right);
  return give_way(n, e);
}

}  // namespace

tree_node *tree_fold_conversion(tree_node *n) {
  tree_node *e = n->left;
  ctype *t = n->type;
  bool to_float = type_arith(t) == ARITH_FLOAT, from_float = is_floating(e);
  if (to_float && is_const(e)) {
    // A constant converted to float is rewritten in place as a float constant leaf, so its integer
    // value is cleared and its height becomes 1.
    double v = double(const_value(e));
    e->op = OP_FCONST;
    e->value = 0;
    e->fvalue = v;
    e->type = t;
    e->height = 1;
    return drop_conversion(n);
  }
  uint32_t size = type_size(t);
  // The conversion is pushed into both arms only when each arm already fits the target size.
  if (e->op == OP_QUEST && tree_fits_type(e->right->left, size) && tree_fits_type(e->right->right, size))
    return into_alternatives(n);
  // Constants are left out here; an operand that already fits, or a register of exactly the target
  // size, just takes the new type while keeping its own qualifiers.
  bool fits = !tree_is_constant(e) && tree_fits_type(e, size);
  if ((fits || (e->op == OP_REG && tree_size(e) == size)) && !to_float && !from_float) {
    warn_narrowing(n, e);
    e->type = type_qualify(type_unqual(t), type_qualifiers(e->type));
    return drop_conversion(n);
  }
  if (same_types(n, e)) {
    // A pointer with targets has its pointer size reset from those targets, except when it points
    // to a function.
    if (type_is_pointer(t) && e->targets) {
      e->type = t;
      if (!type_is_function(type_target(type_unqual(t)))) type_set_ptr_size(e->type, emit_pointer_size(e->targets));
    } else {
      e->type = t;
    }
    return drop_conversion(n);
  }
  // The sequence node takes the conversion's place, and the conversion moves down onto the
  // sequence's last operand.
  if (e->op == OP_SEQ) {
    // (T)(a ; b) is a ; (T)b.
    n->left = e->right;
    tree_set_height(n);
    e->right = n;
    e->type = t;
    e->targets = nullptr;
    tree_set_height(e);
    take_place(e, n);
    fold_changed();
    return e;
  }
  // A count at or past the narrower width would be a different shift.
  bool count_fits = !is_const(e->right) || (e->right->value >= 0 && uint32_t(e->right->value) < 8 * size);
  if (!to_float && size <= tree_size(e) && (e->op == OP_SHL || e->op == OP_SHR) && count_fits) {
    // A right shift is narrowed only for a positive signed constant that fits the unsigned target,
    // so no sign bits shift in.
    bool constant_right_shift = e->op == OP_SHR && is_const(e->left) && e->left->value > 0 &&
                                tree_arith(e) == ARITH_SIGNED && type_arith(t) == ARITH_UNSIGNED &&
                                value_fits(e->left->value, t);
    if (e->op == OP_SHL || constant_right_shift) {
      e->left = tree_convert_to(e->left, t);
      e->type = t;
      tree_set_height(e);
      return drop_conversion(n);
    }
  }
  // Widening an unsigned value adds only zero bits, so the middle conversion is removed and the
  // outer one converts the narrower value directly.
  if (!to_float && is_conversion(e) && tree_size(e->left) < tree_size(e) && !is_floating(e) &&
      !is_floating(e->left) && !tree_is_pointer(e) && !tree_is_pointer(e->left) && is_unsigned(e->left)) {
    n->left = e->left;
    tree_free(e->right);
    free_shell(e);
    tree_set_height(n);
    fold_changed();
    return n;
  }
  // Past this point only same-size or narrowing integer conversions of nodes with operands are
  // folded.
  if (to_float || from_float || size > tree_size(e) || !op_has_operands(e->op)) return n;
  if (tree_is_pointer(n) && size != type_size(type_index())) return n;
  warn_narrowing(n, e);
  if (is_conversion(e)) {
    tree_node *y = e->left;
    // (char)(int)x with x a long drops the int step, since x is not narrower than char; a narrower
    // or float source is kept unless all three arithmetic classes agree.
    bool narrower_or_float = tree_size(y) < size || is_floating(y);
    bool classes_agree = tree_arith(y) == tree_arith(e) && tree_arith(e) == tree_arith(n);
    if (!narrower_or_float || classes_agree) {
      n->left = y;
      tree_free(e->right);
      free_shell(e);
      tree_set_height(n);
      fold_changed();
    }
    return n;
  }
  if (e->op == OP_QUEST && is_conversion(e->right->left) && is_conversion(e->right->right) &&
      !is_floating(e->right->left->left) && !is_floating(e->right->right->left))
    return into_alternatives(n);
  if ((op_dope(e->op) & D_LOW_BYTES) && !tree_has_side_effect(e) && op_arity(e->op) != D_RECORD) {
    // A pointer operation is narrowed only into the very same pointer type.
    if (tree_is_pointer(e) && !(tree_is_pointer(n) && type_equal(e->type, t))) return n;
    // A right operand narrower than the target is left alone rather than converted upward.
    if (op_is_binary(e->op) && !(op_dope(e->op) & D_SHIFT) && tree_size(e->right) < size) return n;
    if ((op_dope(e->op) & D_SHIFT) && !count_fits) return n;
    return narrow_operation(n);
  }
  return n;
}
