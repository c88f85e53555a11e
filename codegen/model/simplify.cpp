/*
 * Simplifies expression trees before code is chosen for them. tree_simplify first makes one
 * canonicalising post-order walk: shift counts become one byte, subtraction becomes addition of a
 * negation, double negations and self-cancelling compound assignments shrink. It then alternates a
 * constant-folding walk and a rule walk until a round changes nothing or SIMPLIFY_ROUNDS is
 * reached. Folding dispatches on the left operand's arithmetic to an unsigned, signed or floating
 * helper, which writes the result into that constant so it can take the node's place. Messages
 * found meanwhile wait in `pending` until the statement is done, and a few cases at the root are
 * rewritten last.
 */
#include "codegen/model/messages.h"
#include "codegen/model/simplify.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "codegen/model/build.h"
#include "codegen/model/fold.h"
#include "codegen/model/foldsupport.h"
#include "codegen/model/progstate.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/walk.h"
#include "common/alert.h"

namespace {

// The last message stored for the statement being simplified; zero means none. tree_simplify
// clears it on entry and after reporting.
unsigned pending;

// The value a floating constant of type t holds: v rounded to the type's
// format, as the target computes it.
double held_value(double v, ctype *t) {
  uint32_t size = type_size(t);
  if (type_arith(t) != ARITH_FLOAT || (size != 3 && size != 4)) return v;
  // A three-byte format's pattern is moved into the top three bytes of a 32-bit single, so reading
  // it back as a float gives that format's value with a zero low mantissa byte.
  uint32_t bits = cgen_float_bits(v, size) << (size == 3 ? 8 : 0);
  float f;
  memcpy(&f, &bits, sizeof f);
  return double(f);
}

// Integer constants come back as plain doubles; only floating constants are rounded to their type.
double held_value(const tree_node *c) {
  double v = const_as_double(c);
  return c->op == OP_FCONST ? held_value(v, c->type) : v;
}

bool warn_pedantic() { return model.warning_level < 0; }

// Shift counts are one byte; subtraction is addition of the negation.
tree_node *canonicalise(void *, tree_node *n, int, int, int) {
  uint32_t d = op_dope(n->op);
  // A shift count wider than a byte is converted to the one-byte type of its signedness; the
  // height is recomputed because a conversion node was added above it.
  if ((d & D_SHIFT) && n->right && tree_size(n->right) != 1) {
    uint8_t arith = tree_arith(n->right) == ARITH_SIGNED ? ARITH_SIGNED : ARITH_UNSIGNED;
    n->right = tree_convert_to(n->right, type_for_size(1, arith));
    tree_set_height(n);
  }
  switch (n->op) {
    case OP_SUB:
      // A constant taken from a pointer wider than it (three bytes less an
      // index) is added as its negative in the pointer's width: negated in
      // its own two bytes, p - 2 would move FFFEh forward.
      if (tree_is_pointer(n) && is_const(n->right) && !tree_is_pointer(n->right) &&
          tree_size(n->right) < tree_size(n)) {
        // For a three-byte pointer less the two-byte constant 2, the value becomes -2 typed as
        // three-byte signed, so the addition steps back by exactly 2.
        n->right->value = int32_t(0u - uint32_t(n->right->value));
        n->right->type = type_for_size(tree_size(n), ARITH_SIGNED);
        n->op = OP_ADD;
        fold_changed();
        return n;
      }
      // fold_step turns an addition of a negation back into a subtraction when the negation does
      // not fold away.
      n->op = OP_ADD;
      n->right = tree_build(OP_NEG, n->right, nullptr);
      tree_set_height(n);
      fold_changed();
      return n;
    case OP_NEG:
      // A double negation leaves just the inner operand in the node's place.
      if (n->left->op == OP_NEG) {
        tree_node *inner = n->left->left;
        free_shell(n->left);
        return give_way(n, inner);
      }
      if (n->left->op == OP_FCONST) {
        tree_node *f = n->left;
        f->fvalue = -f->fvalue;
        return give_way(n, f);
      }
      return n;
    case OP_ASAND:
    case OP_ASOR:
      // x &= x and x |= x change nothing, so only the left operand is kept.
      if (n->left->op == OP_ID && n->right->op == OP_ID && n->left->sym == n->right->sym) return keep_left(n);
      break;
    case OP_ASXOR:
      if (n->left->op == OP_ID) {
        // x ^= 0 changes nothing; x ^= x always gives zero and becomes a plain store of a zero of
        // x's unqualified type.
        if (tree_is_zero(n->right)) return keep_left(n);
        if (n->right->op == OP_ID && n->right->sym == n->left->sym) {
          n->op = OP_ASSIGN;
          tree_node *zero = tree_zero_like(n->right);
          zero->type = type_unqual(n->left->type);
          n->right = zero;
          fold_changed();
          return n;
        }
      }
      break;
  }
  // Bits of a constant outside a bit-field's mask cannot reach the field: with mask 7, a constant
  // 0x1F becomes 7, and a pedantic warning is stored.
  if ((n->op == OP_ASAND || n->op == OP_ASOR || n->op == OP_ASXOR) && n->left->op == OP_BITFIELD &&
      is_const(n->right)) {
    uint32_t mask = tree_bitfield_mask(n->left, false);
    uint32_t value = uint32_t(n->right->value);
    if (value & ~mask) {
      n->right->value = int32_t(value & mask);
      if (warn_pedantic()) simplify_pend(MSG_CONSTANT_OUTSIDE_BITFIELD);
      fold_changed();
    }
  }
  return n;
}

// Warns about a comparison of an address or constant with zero.
void check_compare_with_zero(const tree_node *n) {
  if (!warn_pedantic() || (n->left->flags & TF_MADE_CONST) || !tree_is_zero(n->right)) return;
  // Follows the value an assignment or sequence yields (its right side) and skips constant
  // addends, to find whether the compared value is a constant or a variable's address.
  for (const tree_node *t = n->left; t;) {
    if (t->op == OP_ASSIGN || t->op == OP_SEQ || t->op == OP_SEQCALL) {
      t = t->right;
    } else if (t->op == OP_ADD && is_const(t->left)) {
      t = t->right;
    } else {
      if (t->op == OP_CONST || (t->op == OP_ADDR && t->left && t->left->op == OP_ID)) simplify_pend(MSG_CONSTANT_COMPARISON);
      return;
    }
  }
}

tree_node *fold_conversion(tree_node *n) {
  tree_node *c = n->left;
  ctype *target = n->right->type;
  // The right operand only carries the target type, so it is freed once that type is read.
  tree_free(n->right);
  n->right = nullptr;
  tree_node *result;
  if (type_arith(target) == ARITH_FLOAT) {
    if (c->op == OP_FCONST) {
      result = c;
      // A floating constant is rounded to its own format first, then to the target's.
      result->fvalue = held_value(held_value(c), target);
    } else {
      double v = double(const_value(c));
      result = tree_node_new();
      result->op = OP_FCONST;
      result->height = 1;
      result->fvalue = held_value(v, target);
      tree_free(c);
    }
    result->type = target;
  } else if (c->op == OP_FCONST) {
    double v = std::trunc(held_value(c));
    // Out-of-range floating values have no integer value; keep the bits of
    // the nearest 64-bit one.
    int64_t i = v >= 9.2e18 ? INT64_MAX : v <= -9.2e18 ? INT64_MIN : int64_t(v);
    result = tree_const(int32_t(uint32_t(uint64_t(i))));
    tree_free(c);
    tree_convert_const_to(target, result);
  } else {
    tree_convert_const_to(target, c);
    result = c;
    result->flags |= n->flags & TF_MADE_CONST;
  }
  return give_way(n, result);
}

// Handles only operators whose unsigned result differs from the signed one; any other returns
// false so that fold_signed, working on the same bit patterns, folds it.
bool fold_unsigned(tree_node *n, tree_node *l, const tree_node *r) {
  if (!r) return false;
  uint32_t a = uint32_t(const_value(l)), b = uint32_t(const_value(r));
  switch (n->op) {
    case OP_MOD:
    case OP_DIV:
      if (b == 0) {
        msg_once(MSG_DIVISION_BY_CONSTANT_ZERO);
        return false;
      }
      l->value = int32_t(n->op == OP_DIV ? a / b : a % b);
      return true;
    case OP_SHR: {
      uint32_t size = tree_size(l);
      // The shift works in the left operand's width. When the node's arithmetic is not unsigned
      // the width's top bit is copied in: one byte 0x80 shifted by 2 gives 0xC0 | 0x20 = 0xE0.
      uint32_t bits = size && size < 4 ? 8 * size : 32;
      if (bits < 32) a &= (uint32_t(1) << bits) - 1;
      if (tree_arith(n) != ARITH_UNSIGNED && b != 0 && b < bits && (a >> (bits - 1)) & 1)
        l->value = int32_t((((uint32_t(1) << b) - 1) << (bits - b)) | (a >> b));
      else
        l->value = int32_t(b >= 32 ? 0 : a >> b);
      return true;
    }
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE:
      if (warn_pedantic() && !(n->flags & TF_MADE_CONST)) simplify_pend(MSG_CONSTANT_COMPARISON);
      l->value = n->op == OP_LT ? a < b : n->op == OP_LE ? a <= b : n->op == OP_GT ? a > b : a >= b;
      return true;
  }
  return false;
}

bool fold_signed(tree_node *n, tree_node *l, const tree_node *r) {
  // Unary operators get b = 0. Arithmetic is done on uint32_t so overflow wraps instead of being
  // undefined, then read back as int32_t; shift counts are masked to 0..31.
  int64_t a = const_value(l), b = r ? const_value(r) : 0;
  uint32_t ua = uint32_t(a), ub = uint32_t(b);
  int64_t v;
  switch (n->op) {
    case OP_NOT: v = a == 0; break;
    case OP_NEG: v = int32_t(0u - ua); break;
    case OP_COMPL: v = int32_t(~ua); break;
    case OP_ADD: v = int32_t(ua + ub); break;
    case OP_SUB: v = int32_t(ua - ub); break;
    case OP_MUL: v = int32_t(ua * ub); break;
    case OP_AND: v = int32_t(ua & ub); break;
    case OP_OR: v = int32_t(ua | ub); break;
    case OP_XOR: v = int32_t(ua ^ ub); break;
    case OP_LAND: v = a != 0 && b != 0; break;
    case OP_LOR: v = a != 0 || b != 0; break;
    case OP_SHL: v = int32_t(ua << (ub & 31)); break;
    case OP_SHR: v = int32_t(a) >> (ub & 31); break;
    case OP_DIV:
    case OP_MOD:
      if (b == 0) {
        msg_once(MSG_DIVISION_BY_CONSTANT_ZERO);
        return false;
      }
      // Computed wide: the most negative value divided by -1 has a value.
      v = n->op == OP_DIV ? a / b : a % b;
      // 2147483648 from the most negative value over -1 is cut back to 32 bits and becomes
      // -2147483648.
      v = int32_t(uint32_t(uint64_t(v)));
      break;
    case OP_EQ:
    case OP_NE:
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE:
      if (warn_pedantic() && !(n->flags & TF_MADE_CONST)) simplify_pend(MSG_CONSTANT_COMPARISON);
      v = n->op == OP_EQ ? a == b : n->op == OP_NE ? a != b : n->op == OP_LT ? a < b
          : n->op == OP_LE ? a <= b : n->op == OP_GT ? a > b : a >= b;
      break;
    default:
      return false;
  }
  l->value = int32_t(v);
  return true;
}

// n is taken by reference: a comparison replaces it with a new integer constant of n's type, which
// fold_step notices by comparing with its old pointer. Other operators write into l, turning an
// integer l into a floating constant. Division by zero is left unfolded.
bool fold_floating(tree_node *&n, tree_node *l, const tree_node *r) {
  double a = held_value(l), b = r ? held_value(r) : 0.0;
  switch (n->op) {
    case OP_EQ:
    case OP_NE:
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE: {
      if (warn_pedantic() && !(n->flags & TF_MADE_CONST)) simplify_pend(MSG_CONSTANT_COMPARISON);
      bool v = n->op == OP_EQ ? a == b : n->op == OP_NE ? a != b : n->op == OP_LT ? a < b
               : n->op == OP_LE ? a <= b : n->op == OP_GT ? a > b : a >= b;
      tree_node *c = tree_const(v);
      c->type = n->type;
      take_place(c, n);
      tree_free(n);
      n = c;
      fold_changed();
      return true;
    }
    case OP_ADD: l->fvalue = a + b; break;
    case OP_SUB: l->fvalue = a - b; break;
    case OP_MUL: l->fvalue = a * b; break;
    case OP_DIV:
      if (b == 0.0) {
        msg_once(MSG_DIVISION_BY_CONSTANT_ZERO);
        return false;
      }
      l->fvalue = a / b;
      break;
    case OP_NEG: l->fvalue = -a; break;
    default: return false;
  }
  // Each operation rounds its result, as on the target.
  l->fvalue = held_value(l->fvalue, n->type);
  if (l->op != OP_FCONST) {
    l->op = OP_FCONST;
    l->value = 0;
  }
  return true;
}

// Signed overflow in a folded operation is reported; unsigned arithmetic
// wraps by definition.
void fit_result(const tree_node *n, tree_node *c) {
  if (tree_arith(n) == ARITH_SIGNED)
    tree_convert_const(n, c);
  else
    tree_fit_folded_const(n, c);
}

tree_node *fold_step(void *, tree_node *n, int, int, int) {
  // Undoes the canonical negation once constants are folded: a + -b becomes a - b, and -a + b
  // becomes b - a.
  if (n->op == OP_ADD && n->right && n->right->op == OP_NEG) {
    tree_node *neg = n->right;
    n->op = OP_SUB;
    n->right = neg->left;
    free_shell(neg);
    fold_changed();
  } else if (n->op == OP_ADD && n->left && n->left->op == OP_NEG) {
    tree_node *neg = n->left;
    n->op = OP_SUB;
    n->left = n->right;
    n->right = neg->left;
    free_shell(neg);
    fold_changed();
  }
  if (n->op == OP_CONV && is_fconst(n->left) && type_arith(n->right->type) == ARITH_FLOAT) return fold_conversion(n);
  if ((n->op == OP_NE || n->op == OP_EQ) && n->left && n->right) check_compare_with_zero(n);

  // Leaves and record operators have nothing to fold.
  if (!op_has_operands(n->op) || op_arity(n->op) == D_RECORD) return n;
  tree_node *l = n->left, *r = n->right;
  if (!(is_const(l) || is_fconst(l))) return n;
  if (n->op == OP_CONV) return fold_conversion(n);
  bool binary = op_is_binary(n->op);
  if (binary && !(is_const(r) || is_fconst(r))) return n;

  bool folded;
  switch (tree_arith(l)) {
    case ARITH_UNSIGNED:
      folded = fold_unsigned(n, l, binary ? r : nullptr) ||
               ((n->op != OP_MOD && n->op != OP_DIV) && fold_signed(n, l, binary ? r : nullptr));
      break;
    case ARITH_FLOAT: {
      tree_node *before = n;
      folded = fold_floating(n, l, binary ? r : nullptr);
      if (folded && n != before) return n;
      break;
    }
    case ARITH_SIGNED:
    case ARITH_BIT:
      folded = fold_signed(n, l, binary ? r : nullptr);
      break;
    default:
      folded = false;
  }
  if (!folded) return n;
  bool node_floating = is_floating(n);
  if (binary) {
    // A pointer constant on the right gives the result its type and targets; a pointer on the left
    // keeps its own type without fitting.
    if (tree_is_pointer(r) && !tree_is_pointer(l)) {
      l->type = r->type;
      l->targets = r->targets;
    } else if (!node_floating && !(tree_is_pointer(l) && !tree_is_pointer(r))) {
      fit_result(n, l);
    }
    tree_free(r);
  } else if (!node_floating) {
    fit_result(n, l);
  }
  // The compiler-made mark travels to the constant, so later checks stay silent about it.
  if (l->op == OP_CONST && (n->flags & TF_MADE_CONST)) l->flags |= TF_MADE_CONST;
  return give_way(n, l);
}

// The second walk applies tree_fold's rules at each node.
tree_node *rule_step(void *, tree_node *n, int, int, int) { return tree_fold(n); }

}  // namespace

void simplify_pend(unsigned number) { pending = number; }

bool simplify_in_library() {
  symbol *f = sym_current_function();
  return f && (f->flags & SYM_LIBRARY);
}

tree_node *tree_fold_constants(tree_node *tree) {
  // Right operands are folded before left ones, children before their parent.
  return tree_walk(WALK_POST_RIGHT_FIRST, nullptr, tree, fold_step, 0, 0, 0);
}

tree_node *tree_simplify(tree_node *tree) {
  if (!tree) return nullptr;
  pending = 0;
  tree = tree_walk(WALK_POST_RIGHT_FIRST, nullptr, tree, canonicalise, 0, 0, 0);
  // Position and tree_changed are reset before the limit test, so at most SIMPLIFY_ROUNDS rounds
  // run, and tree_changed is clear on exit.
  for (int round = 0;; round++) {
    tree_set_position(tree);
    tree_changed = false;
    if (round == SIMPLIFY_ROUNDS) break;
    tree = tree_fold_constants(tree);
    tree = tree_walk(WALK_POST_RIGHT_FIRST, nullptr, tree, rule_step, 0, 0, 1);
    if (!tree_changed) break;
  }
  // Library functions get no warnings; the stored message is reported once for the whole
  // statement.
  if (pending && !simplify_in_library()) msg_once(pending);
  pending = 0;

  // A constant condition is warned about unless the compiler made it. A zero condition drops the
  // jump and the constant takes the statement's place; any other value makes the jump
  // unconditional.
  if (tree->op == OP_CJUMP && is_const(tree->left)) {
    if (!(tree->flags & TF_MADE_CONST) && !(tree->left->flags & TF_MADE_CONST) && !simplify_in_library())
      msg_once(MSG_CONSTANT_JUMP_CONDITION);
    tree_node *condition = tree->left;
    if (condition->value == 0) {
      tree_free(tree->right);
      take_place(condition, tree);
      free_shell(tree);
      return condition;
    }
    tree->op = OP_JUMP;
    tree->left = tree->right;
    tree->right = nullptr;
    tree_free(condition);
    tree_set_height(tree);
    return tree;
  }
  // Storing the field's whole mask only needs an or; storing zero only needs an and with that
  // zero.
  if (tree->op == OP_ASSIGN && tree->left->op == OP_BITFIELD && is_const(tree->right)) {
    uint32_t value = uint32_t(tree->right->value);
    if (value != 0 && value == tree_bitfield_mask(tree->left, false))
      tree->op = OP_ASOR;
    else if (value == 0)
      tree->op = OP_ASAND;
  }
  return tree;
}
