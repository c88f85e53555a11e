// Operator codes of the expression trees, their tokens (lextab) and their
// properties (dope), all from the rows of ops.def.
#pragma once
#include <cstdint>

// Property bits of dope.
enum : uint32_t {
  D_CLASS = 0x3,  // operand class of the target's rewriting rules, 0 to 3
  D_CLASS1 = 0x1,
  D_CLASS2 = 0x2,
  D_CLASS3 = 0x3,
  D_ARITY = 0xC,
  D_LEAF = 0x0,
  D_UNARY = 0x4,    // the operand in left
  D_BINARY = 0x8,
  D_RECORD = 0xC,   // a record or statement token, never a tree
  D_CONST = 0x10,   // a constant leaf, a size; with D_TRUTH .. and [;, typed void
  D_TRUTH = 0x20,   // the value is true or false
  D_COMMUTATIVE = 0x40,
  D_SHIFT = 0x80,   // the right operand is a count
  D_ORDERED = 0x100,  // the operands are worked out in a fixed order
  D_COND = 0x200,   // the operands are conditions, or the node is a conversion
  D_ZERO_EXTEND = 0x400,  // of zero-extended operands, the result fits their width
  D_LOW_BYTES = 0x800,    // the result's low bytes depend only on the operands' low bytes
  D_ASSOCIATIVE = 0x2000,
  D_NON_VALUE = 0x4000,   // the operands are not plain values (jumps, calls, labels ...)
  D_SIDE_EFFECT = 0x8000,
  D_HAS_ASSIGN = 0x10000,  // has a compound-assignment form
};

// OP_NONE ... OP_ROTR, one per row of ops.def.
enum : uint32_t {
#define OP(name, token, properties) OP_##name,
#include "codegen/model/ops.def"
#undef OP
  OP_COUNT
};

extern const char *const lextab[OP_COUNT];
extern const uint32_t dope[OP_COUNT];

inline uint32_t op_dope(uint32_t op) { return op < OP_COUNT ? dope[op] : 0; }
inline uint32_t op_arity(uint32_t op) { return op_dope(op) & D_ARITY; }
inline bool op_is_binary(uint32_t op) { return op_arity(op) == D_BINARY; }
inline bool op_is_unary(uint32_t op) { return op_arity(op) == D_UNARY; }
inline bool op_is_leaf(uint32_t op) { return op_arity(op) == D_LEAF; }
// Has operands: unary, binary and record codes.
inline bool op_has_operands(uint32_t op) { return op_arity(op) != D_LEAF; }
// !=, <, <=, ==, >, >=
inline bool op_is_compare(uint32_t op) {
  uint32_t d = op_dope(op);
  return (d & D_TRUTH) && !(d & D_CONST) && !(d & D_COND);
}

// The token's operator or record code, -1 when it is none.
int lex_keyword(const char *token);
// Compound-assignment code of a binary operator; OP_ASSIGN for the others.
uint32_t op_assign_form(uint32_t op);
// The binary operator of a compound assignment; OP_NONE for the others.
uint32_t op_plain_form(uint32_t op);
// The comparison that holds exactly when op does not.
uint32_t op_negate_compare(uint32_t op);
