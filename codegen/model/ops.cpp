/*
 * Builds the operator token table and the property table from the rows of ops.def, indexed by
 * operator code. It checks at compile time that the first 77 tokens are in strictly ascending byte
 * order, which the binary search in lex_keyword needs. The remaining functions are switches that
 * map an operator to a related code and fall back to a fixed code.
 */
#include "codegen/model/ops.h"

#include <cstring>

// Row k of ops.def gives entry k in both tables.
const char *const lextab[OP_COUNT] = {
#define OP(name, token, properties) token,
#include "codegen/model/ops.def"
#undef OP
};

const uint32_t dope[OP_COUNT] = {
#define OP(name, token, properties) properties,
#include "codegen/model/ops.def"
#undef OP
};

namespace {

// lex_keyword halves the tokens up to ~, then tries RECIP.
constexpr bool tokens_in_order() {
  constexpr const char *tokens[] = {
#define OP(name, token, properties) token,
#include "codegen/model/ops.def"
#undef OP
  };
  // Neighbouring tokens are compared as unsigned bytes, as strcmp does: a prefix sorts first, and
  // equal neighbours fail the check.
  for (uint32_t k = 1; k <= OP_COMPL; k++) {
    const char *a = tokens[k - 1], *b = tokens[k];
    while (*a && *a == *b) a++, b++;
    if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b)) return false;
  }
  return true;
}
static_assert(tokens_in_order(), "ops.def: the tokens up to ~ must be in character order");
// The intermediate code's 77 tokens, then the node kinds.
static_assert(OP_COMPL == 76 && OP_RECIP == 77, "ops.def: the intermediate code's tokens are codes 1 to 77");

}  // namespace

int lex_keyword(const char *token) {
  // Entries 0 to 76 are in character-code order; RECIP stands apart.
  int lo = 0, hi = OP_COMPL;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    // strcmp also compares unsigned bytes, so its order is the one the compile-time check proved.
    int c = strcmp(token, lextab[mid]);
    if (c == 0) return mid;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  // Only RECIP is tried outside the sorted range; any other token there gives -1.
  return strcmp(token, lextab[OP_RECIP]) == 0 ? int(OP_RECIP) : -1;
}

uint32_t op_assign_form(uint32_t op) {
  switch (op) {
    case OP_MOD: return OP_ASMOD;
    case OP_AND: return OP_ASAND;
    case OP_MUL: return OP_ASMUL;
    case OP_ADD: return OP_ASADD;
    case OP_SUB: return OP_ASSUB;
    case OP_DIV: return OP_ASDIV;
    case OP_SHL: return OP_ASSHL;
    case OP_SHR: return OP_ASSHR;
    case OP_XOR: return OP_ASXOR;
    case OP_OR: return OP_ASOR;
  }
  // Codes that are already compound, and every other code, give OP_ASSIGN.
  return OP_ASSIGN;
}

uint32_t op_plain_form(uint32_t op) {
  switch (op) {
    case OP_ASMOD: return OP_MOD;
    case OP_ASAND: return OP_AND;
    case OP_ASMUL: return OP_MUL;
    case OP_ASADD: return OP_ADD;
    case OP_ASSUB: return OP_SUB;
    case OP_ASDIV: return OP_DIV;
    case OP_ASSHL: return OP_SHL;
    case OP_ASSHR: return OP_SHR;
    case OP_ASXOR: return OP_XOR;
    case OP_ASOR: return OP_OR;
  }
  return OP_NONE;
}

uint32_t op_negate_compare(uint32_t op) {
  switch (op) {
    case OP_LT: return OP_GE;
    case OP_LE: return OP_GT;
    case OP_EQ: return OP_NE;
    case OP_GT: return OP_LE;
    case OP_GE: return OP_LT;
  }
  // OP_NE and any other code give OP_EQ, which is the correct negation of OP_NE.
  return OP_EQ;
}
