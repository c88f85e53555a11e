#include "codegen/target/arith.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codegen/model/bsr.h"
#include "codegen/model/ops.h"
#include "codegen/model/regs.h"
#include "codegen/model/target_services.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "codegen/target/expand.h"
#include "codegen/target/macros.h"

arith_reciprocal arith_reciprocal_of(uint32_t divisor, uint32_t bits, uint64_t largest) {
  uint64_t d = divisor;
  uint32_t l = 0;
  while ((uint64_t(1) << l) < d) l++;
  // m = ceil(2^(bits + s) / d) is exact for x up to `largest` when
  // (m d - 2^(bits + s)) * largest < 2^(bits + s): then x m / 2^(bits + s)
  // exceeds x / d by less than 1 / d, never reaching the next quotient.
  // The smallest s whose m fits `bits` bits costs the fewest shifts.
  for (uint32_t s = 0; s <= l; s++) {
    uint32_t k = bits + s;
    uint64_t m = ((uint64_t(1) << k) - 1) / d + 1;
    uint64_t excess = m * d - (uint64_t(1) << k);
    if (m >> bits) break;
    if ((excess * largest) >> k == 0) return {m, s, false};
  }
  // At s = l the excess is below d <= 2^l, exact for every x below 2^bits;
  // m lies between 2^bits and 2^(bits + 1), and x m = x (m - 2^bits) + x 2^bits.
  uint64_t m = ((uint64_t(1) << (bits + l)) - 1) / d + 1;
  return {m - (uint64_t(1) << bits), l, true};
}

namespace {

constexpr uint32_t BANK_BITS = 15;

bool is_pow2(uint32_t v) { return v && !(v & (v - 1)); }
uint32_t log2_of(uint32_t v) {
  uint32_t k = 0;
  while ((uint32_t(1) << k) < v) k++;
  return k;
}

struct writer;

// A byte of the left or right operand ('L', 'R') or of the node's
// temporary ('X'); of another node's (that of the writer `by`) where set.
struct cell {
  char where;
  uint32_t index;
  const writer *by = nullptr;
};
cell dividend(uint32_t i) { return {'L', i}; }
cell temp(uint32_t i) { return {'X', i}; }

// The second factor of byte products: bytes in memory or a constant's.
struct factor {
  bool constant;
  uint32_t value;
  cell bytes[2];
};

// Writes one node's sequence: bytes of its dividend and temporary by the
// expander's selections, each bank selected before its instruction, so
// that no skip ever lands on a bank selection.
struct writer {
  tree_node *n;
  uint32_t level, size;  // size: of the operands' values

  void text(const std::string &t) const { cgen_expand(n, t.c_str(), level); }
  // A temporary's bytes past the node's size are reached by a selection
  // of one byte in eight.
  std::string name(cell c) const {
    if (c.where == 'X') return "~" + std::to_string(c.index) + "/8XN";
    return "~" + std::to_string(c.index) + "/" + std::to_string(size) + c.where;
  }
  const writer &of(cell c) const { return c.by ? *c.by : *this; }
  // The temporary's bank is the compiled stack's (macros 3 and 4), whether
  // or not the node's value is left there.
  void op(const char *mnemonic, cell c, const char *tail = "") const {
    const writer &w = of(c);
    bool x = c.where == 'X';
    w.text(x ? "E3N" : std::string("E1") + c.where);
    out_printf("\t%s\t", mnemonic);
    w.text("(" + w.name(c) + ")" + (x ? "E4N" : std::string("E2") + c.where));
    out_printf("%s\n", tail);
  }
  void move(cell from, cell to) const {
    out_printf("\tmovff\t");
    of(from).text(of(from).name(from));
    out_printf(",");
    of(to).text(of(to).name(to));
    out_printf("\n");
  }
  void move_reg(const char *reg, cell to) const {
    out_printf("\tmovff\t%s,", reg);
    of(to).text(of(to).name(to));
    out_printf("\n");
  }
  void literal(const char *mnemonic, uint32_t value) const {
    out_printf("\t%s\t%s\n", mnemonic, emit_hex(value & 0xFF).c_str());
  }
  void line(const char *text) const { out_printf("\t%s\n", text); }
  // Paths that meet at a label may have selected different banks.
  void place(uint32_t label) const {
    out_printf("l%u:\n", label);
    bsr_forget(BANK_BITS);
  }
  // Jumps to `label` when bit 7 of the byte is clear (`when_set` false) or set.
  void jump_on_sign(cell c, bool when_set, uint32_t label) const {
    op(when_set ? "btfsc" : "btfss", c, ",7");
    out_printf("\tbra\tl%u\n", label);
  }
  // W = 0FFh when the byte is negative, else 0.
  void sign_mask(cell c) const {
    literal("movlw", 0);
    op("btfsc", c, ",7");
    literal("movlw", 0xFF);
  }
  // W >> k, logical, k from 0 to 7: the high byte of W * 2^(8 - k).
  void w_right(uint32_t k) const {
    if (!k) return;
    literal("mullw", 1u << (8 - k));
    line("movf\tprodh,w");
  }
  // W >> k, arithmetic, k from 1 to 7: with its sign bit flipped, the value
  // is 80h more than W's, and its shift 80h >> k more.
  void w_right_signed(uint32_t k) const {
    literal("xorlw", 0x80);
    w_right(k);
    literal("addlw", 0x100 - (0x80u >> k));
  }
  // W = PRODH >> s.
  void prodh_right(uint32_t s) const {
    if (s == 1) {
      line("bcf\tstatus,0");
      line("rrcf\tprodh,w");
      return;
    }
    line("movf\tprodh,w");
    w_right(s);
  }
  // The word in temporary bytes 0 and 1 shifted right by k.
  void word_right(uint32_t k, bool arithmetic = false) const {
    cell lo = temp(0), hi = temp(1);
    if (k >= 8) {
      op("movf", hi, ",w");
      if (arithmetic && k > 8) w_right_signed(k - 8);
      else w_right(k - 8);
      op("movwf", lo);
      if (arithmetic) {
        sign_mask(lo);
        op("movwf", hi);
      } else {
        op("clrf", hi);
      }
      return;
    }
    if (k <= 3) {
      for (uint32_t i = 0; i < k; i++) {
        if (arithmetic) op("rlcf", hi, ",w");
        else line("bcf\tstatus,0");
        op("rrcf", hi, ",f");
        op("rrcf", lo, ",f");
      }
      return;
    }
    // Each byte times 2^(8 - k): the product's high byte is what stays in
    // the byte, its low byte what moves down into the byte below.
    uint32_t factor = 1u << (8 - k);
    op("movf", lo, ",w");
    literal("mullw", factor);
    move_reg("prodh", lo);
    op("movf", hi, ",w");
    literal("mullw", factor);
    line("movf\tprodl,w");
    op("iorwf", lo, ",f");
    line("movf\tprodh,w");
    if (arithmetic) {
      op("btfsc", hi, ",7");
      literal("iorlw", 0xFFu << (8 - k));
    }
    op("movwf", hi);
  }
  // A word in two temporary bytes negated: the high byte complemented and
  // carried into when the low byte is 0.
  void negate_word(cell lo, cell hi) const {
    op("negf", lo);
    op("comf", hi, ",f");
    literal("movlw", 0);
    op("addwfc", hi, ",f");
  }
};

// W = a / d for the byte a in W, a at most `largest`.
void byte_quotient(const writer &w, uint32_t d, uint32_t largest) {
  if (is_pow2(d)) {
    w.w_right(log2_of(d));
    return;
  }
  arith_reciprocal r = arith_reciprocal_of(d, 8, largest);
  w.literal("mullw", uint32_t(r.multiplier));
  if (!r.add) {
    w.prodh_right(r.shift);
    return;
  }
  // a + (a m >> 8) has nine bits: the carry is the ninth.
  w.line("addwf\tprodh,w");
  w.line("rrcf\twreg,w");
  w.w_right(r.shift - 1);
}

void unsigned_byte(const writer &w, uint32_t d, bool remainder) {
  cell x = dividend(0);
  if (d >= 0x80 && !is_pow2(d)) {
    // The quotient is 0 or 1: whether x - d borrows.
    w.literal("movlw", d);
    w.op("subwf", x, ",w");
    if (remainder) {
      uint32_t done = emit_new_label();
      out_printf("\tbc\tl%u\n", done);
      w.op("movf", x, ",w");
      w.place(done);
    } else {
      w.literal("movlw", 0);
      w.line("rlcf\twreg,w");
    }
    return;
  }
  w.op("movf", x, ",w");
  if (remainder && is_pow2(d)) {
    w.literal("andlw", d - 1);
    return;
  }
  byte_quotient(w, d, 0xFF);
  if (!remainder) return;
  w.literal("mullw", d);
  w.line("movf\tprodl,w");
  w.op("subwf", x, ",w");
}

// A signed byte by d: the quotient rounds toward zero, the remainder takes
// the dividend's sign. |d| = 2^k: x + 2^k - 1 for a negative x, shifted
// arithmetically; otherwise |x| divided unsigned and the sign set again.
// The remainder is x less the quotient (by |d|) times |d|.
void signed_byte(const writer &w, uint32_t magnitude, bool negative, bool remainder) {
  cell x = dividend(0);
  w.op("movf", x, ",w");
  if (is_pow2(magnitude)) {
    w.op("btfsc", x, ",7");
    w.literal("addlw", magnitude - 1);
    w.w_right_signed(log2_of(magnitude));
  } else {
    w.op("btfsc", x, ",7");
    w.line("negf\twreg");
    byte_quotient(w, magnitude, 0x80);
    w.op(negative && !remainder ? "btfss" : "btfsc", x, ",7");
    w.line("negf\twreg");
    negative = false;
  }
  if (remainder) {
    w.literal("mullw", magnitude);
    w.line("movf\tprodl,w");
    w.op("subwf", x, ",w");
  } else if (negative) {
    w.line("negf\twreg");
  }
}

// Bytes `low` (0 or 1) to 3 of the product of the words a and b into the
// cells `to`: four byte products (fewer for a constant's zero bytes), each
// added in with its carry running to the top byte, which the product never
// overflows. Byte 0, a product's low byte alone, may be dropped.
void word_products(const writer &w, const cell a[2], const factor &b, const cell to[4], uint32_t low) {
  bool held[4] = {low > 0, false, false, false};
  int in_w = -1;  // the byte of a that W holds
  // The products on the diagonal first: they set bytes no other has yet.
  const uint32_t order[4][2] = {{1, 1}, {0, 0}, {0, 1}, {1, 0}};
  for (auto &o : order) {
    uint32_t i = o[0], j = o[1], at = i + j;
    uint32_t k_byte = (b.value >> (8 * j)) & 0xFF;
    if (b.constant && !k_byte) continue;
    if (in_w != int(i)) w.op("movf", a[i], ",w");
    in_w = int(i);
    if (b.constant) w.literal("mullw", k_byte);
    else w.op("mulwf", b.bytes[j]);
    uint32_t first = std::max(at, low);
    if (!held[first] && !held[at + 1]) {
      if (at >= low) w.move_reg("prodl", to[at]);
      w.move_reg("prodh", to[at + 1]);
      held[first] = held[at + 1] = true;
      continue;
    }
    in_w = -1;
    bool carry = false, w_zero = false;
    for (uint32_t k = first; k <= 3; k++) {
      if (k <= at + 1) {
        w.line(k == at ? "movf\tprodl,w" : "movf\tprodh,w");
      } else if (!held[k]) {
        // The carry alone into a byte nothing has set.
        w.op("clrf", to[k]);
        w.op("rlcf", to[k], ",f");
        held[k] = true;
        break;
      } else if (!w_zero) {
        w.literal("movlw", 0);
        w_zero = true;
      }
      if (!held[k]) w.op("clrf", to[k]);
      w.op(carry ? "addwfc" : "addwf", to[k], ",f");
      held[k] = true;
      carry = true;
    }
  }
  for (uint32_t k = low; k <= 3; k++)
    if (!held[k]) w.op("clrf", to[k]);
}

// Bytes 1 to 3 of a * m into temporary bytes 2, 0 and 1.
void high_word_product(const writer &w, const cell a[2], uint32_t m) {
  const cell to[4] = {temp(2), temp(2), temp(0), temp(1)};
  word_products(w, a, factor{true, m, {}}, to, 1);
}

// Temporary bytes 0 and 1 = a / d for the word a, a at most `largest`.
void word_quotient(const writer &w, const cell a[2], uint32_t d, uint32_t largest) {
  arith_reciprocal r = arith_reciprocal_of(d, 16, largest);
  high_word_product(w, a, uint32_t(r.multiplier));
  if (!r.add) {
    w.word_right(r.shift);
    return;
  }
  // a + (a m >> 16) has seventeen bits: the carry is the seventeenth.
  w.op("movf", a[0], ",w");
  w.op("addwf", temp(0), ",f");
  w.op("movf", a[1], ",w");
  w.op("addwfc", temp(1), ",f");
  w.op("rrcf", temp(1), ",f");
  w.op("rrcf", temp(0), ",f");
  w.word_right(r.shift - 1);
}

// Temporary bytes 0 and 1 = a - q d for the quotient q there (below 2^16 / d).
void word_remainder(const writer &w, const cell a[2], uint32_t d) {
  if (d < 0x100) {
    // Below d, the remainder is its low byte.
    w.op("movf", temp(0), ",w");
    w.literal("mullw", d);
    w.line("movf\tprodl,w");
    w.op("subwf", a[0], ",w");
    w.op("movwf", temp(0));
    w.op("clrf", temp(1));
    return;
  }
  // The quotient is a byte: q d is its two products with d's bytes.
  w.op("movf", temp(0), ",w");
  w.literal("mullw", d >> 8);
  w.move_reg("prodl", temp(1));
  w.literal("mullw", d);
  w.line("movf\tprodh,w");
  w.op("addwf", temp(1), ",f");
  w.line("movf\tprodl,w");
  w.op("subwf", a[0], ",w");
  w.op("movwf", temp(0));
  w.op("movf", temp(1), ",w");
  w.op("subwfb", a[1], ",w");
  w.op("movwf", temp(1));
}

void unsigned_word(const writer &w, uint32_t d, bool remainder) {
  const cell x[2] = {dividend(0), dividend(1)};
  if (d > 0x8000) {
    // The quotient is 0 or 1: whether x - d borrows.
    w.literal("movlw", d);
    w.op("subwf", x[0], ",w");
    if (remainder) w.op("movwf", temp(0));
    w.literal("movlw", d >> 8);
    w.op("subwfb", x[1], ",w");
    if (remainder) {
      uint32_t done = emit_new_label();
      w.op("movwf", temp(1));
      out_printf("\tbc\tl%u\n", done);
      w.move(x[0], temp(0));
      w.move(x[1], temp(1));
      w.place(done);
    } else {
      w.op("clrf", temp(1));
      w.op("clrf", temp(0));
      w.op("rlcf", temp(0), ",f");
    }
    return;
  }
  word_quotient(w, x, d, 0xFFFF);
  if (remainder) word_remainder(w, x, d);
}

// A signed word by d, as signed_byte: |d| = 2^k by the biased shift, with
// the remainder (x + b & 2^k - 1) - b for the bias b; otherwise |x| in
// temporary bytes 3 and 4, divided unsigned, the sign set again.
void signed_word(const writer &w, uint32_t magnitude, bool negative, bool remainder) {
  const cell x[2] = {dividend(0), dividend(1)};
  uint32_t k = log2_of(magnitude);
  if (is_pow2(magnitude)) {
    // The bias's bytes from the sign mask, which neither movlw, btfsc nor
    // andlw disturbs the carry of.
    uint32_t bias = magnitude - 1;
    auto bias_byte = [&](uint32_t i) {
      w.sign_mask(x[1]);
      w.literal("andlw", bias >> (8 * i));
    };
    w.move(x[0], temp(0));
    w.move(x[1], temp(1));
    bias_byte(0);
    w.op("addwf", temp(0), ",f");
    bias_byte(1);
    w.op("addwfc", temp(1), ",f");
    if (!remainder) {
      w.word_right(k, true);
      if (negative) w.negate_word(temp(0), temp(1));
      return;
    }
    w.literal("movlw", bias);
    w.op("andwf", temp(0), ",f");
    w.literal("movlw", bias >> 8);
    w.op("andwf", temp(1), ",f");
    bias_byte(0);
    w.op("subwf", temp(0), ",f");
    bias_byte(1);
    w.op("subwfb", temp(1), ",f");
    return;
  }
  const cell a[2] = {temp(3), temp(4)};
  uint32_t positive = emit_new_label();
  w.move(x[0], a[0]);
  w.move(x[1], a[1]);
  w.jump_on_sign(x[1], false, positive);
  w.negate_word(a[0], a[1]);
  w.place(positive);
  word_quotient(w, a, magnitude, 0x8000);
  if (remainder) word_remainder(w, a, magnitude);
  // The result is negative when the dividend is, or, for a quotient, the
  // divisor and not both.
  uint32_t done = emit_new_label();
  w.jump_on_sign(x[1], negative && !remainder, done);
  w.negate_word(temp(0), temp(1));
  w.place(done);
}

}  // namespace

void arith_divide_by_constant(tree_node *n, uint32_t level) {
  tree_node *x = n->left, *c = n->right;
  if (!x || !c || c->op != OP_CONST) return;
  uint32_t size = tree_size(x);
  if (size != 1 && size != 2) return;
  bool remainder = n->op == OP_MOD || n->op == OP_ASMOD;
  bool is_signed = tree_arith(x) == ARITH_SIGNED;
  uint32_t mask = size == 1 ? 0xFF : 0xFFFF;
  int32_t v = c->value;
  writer w{n, level, size};
  if (is_signed) {
    uint32_t magnitude = v < 0 ? uint32_t(-int64_t(v)) : uint32_t(v);
    if (size == 1) signed_byte(w, magnitude, v < 0, remainder);
    else signed_word(w, magnitude, v < 0, remainder);
  } else {
    uint32_t d = uint32_t(v) & mask;
    if (size == 1) unsigned_byte(w, d, remainder);
    else unsigned_word(w, d, remainder);
  }
}

namespace {

// An operand left in PROD, which the products overwrite.
bool in_prod(const tree_node *t) {
  uint32_t g = t && t->count ? t->greg[t->count - 1] : 0;
  return g == REG_PROD || g == REG_PRODL || g == REG_PRODH;
}

// Bytes 2 and 3 of the product (`high`) less the word `by` (cells or a
// constant), when bit 7 of the byte `sign` is set: a negative word's bits
// read 2^16 more than its value. `add`: the product is being taken away,
// so the correction is added.
void subtract_when_negative(const writer &w, cell sign, const factor &by, const cell high[2], bool add = false) {
  uint32_t skip = emit_new_label();
  w.jump_on_sign(sign, false, skip);
  for (uint32_t j = 0; j < 2; j++) {
    if (by.constant) w.literal("movlw", by.value >> (8 * j));
    else w.op("movf", by.bytes[j], ",w");
    w.op(add ? (j ? "addwfc" : "addwf") : (j ? "subwfb" : "subwf"), high[j], ",f");
  }
  w.place(skip);
}

// The factors of a product of widened words: their bytes, whether each is
// signed, and the product's node.
struct word_factors {
  cell a[2];
  factor b;
  bool a_signed, b_signed;
};

word_factors factors_of(const tree_node *product, cell a0, cell a1, cell b0, cell b1) {
  const tree_node *l = product->left, *r = product->right;
  bool constant = r->op == OP_CONST;
  return {{a0, a1},
          {constant, constant ? uint32_t(r->value) & 0xFFFF : 0, {b0, b1}},
          tree_arith(l->left) == ARITH_SIGNED,
          !constant && r->left && tree_arith(r->left) == ARITH_SIGNED};
}

// The operand in PROD, which the products overwrite, is read into the
// temporary's bytes from `spare_a` or `spare_b` first.
void keep_out_of_prod(const writer &w, const tree_node *product, word_factors &f, uint32_t spare_a, uint32_t spare_b) {
  bool left = in_prod(product->left);
  if (!left && !in_prod(product->right)) return;
  cell *from = left ? f.a : f.b.bytes;
  uint32_t spare = left ? spare_a : spare_b;
  for (uint32_t i = 0; i < 2; i++) {
    w.move(from[i], temp(spare + i));
    from[i] = temp(spare + i);
  }
}

// Every symbol `lvalue` names appears in `t`, or `lvalue` names none (a
// fixed address).
bool may_overlap(const tree_node *lvalue, const tree_node *t) {
  bool named = false;
  std::vector<const tree_node *> stack{lvalue};
  while (!stack.empty()) {
    const tree_node *x = stack.back();
    stack.pop_back();
    if (!x) continue;
    if (x->op == OP_ID) {
      named = true;
      if (tree_uses_symbol(t, x->sym)) return true;
    }
    if (op_has_operands(x->op)) stack.push_back(x->left);
    if (op_is_binary(x->op)) stack.push_back(x->right);
  }
  return !named;
}

}  // namespace

void arith_word_product(tree_node *n, uint32_t level) {
  if (!n->left || !n->right || !n->left->left) return;
  writer w{n, level, 2};
  word_factors f = factors_of(n, {'L', 0}, {'L', 1}, {'R', 0}, {'R', 1});
  keep_out_of_prod(w, n, f, 4, 4);
  const cell to[4] = {temp(0), temp(1), temp(2), temp(3)};
  word_products(w, f.a, f.b, to, 0);
  if (f.a_signed) subtract_when_negative(w, f.a[1], f.b, to + 2);
  if (f.b_signed) subtract_when_negative(w, f.b.bytes[1], factor{false, 0, {f.a[0], f.a[1]}}, to + 2);
}

void arith_word_product_in_place(tree_node *n, uint32_t level) {
  tree_node *p = n->right;
  if (!n->left || !p || !p->left || !p->right || !p->left->left) return;
  writer w{n, level, 4}, at_product{p, p->count ? p->count - 1u : 0u, 2};
  const writer *by = &at_product;
  word_factors f = factors_of(p, {'L', 0, by}, {'L', 1, by}, {'R', 0, by}, {'R', 1, by});
  keep_out_of_prod(w, p, f, 0, 2);
  // The total's bytes change between reads of the factors: a factor that
  // may be part of it is read into the temporary first.
  if (may_overlap(n->left, p)) {
    for (uint32_t i = 0; i < 2; i++) {
      if (f.a[i].by) w.move(f.a[i], temp(i));
      if (!f.b.constant && f.b.bytes[i].by) w.move(f.b.bytes[i], temp(2 + i));
    }
    f.a[0] = temp(0), f.a[1] = temp(1);
    f.b.bytes[0] = temp(2), f.b.bytes[1] = temp(3);
  }
  bool add = n->op == OP_ASADD;
  const cell total[4] = {{'L', 0}, {'L', 1}, {'L', 2}, {'L', 3}};
  // Each byte product added in at its place, its carry (or borrow) run up
  // to the top byte; the sum is taken modulo 2^32, as C's is.
  for (uint32_t i = 0; i < 2; i++)
    for (uint32_t j = 0; j < 2; j++) {
      uint32_t k_byte = (f.b.value >> (8 * j)) & 0xFF, at = i + j;
      if (f.b.constant && !k_byte) continue;
      w.op("movf", f.a[i], ",w");
      if (f.b.constant) w.literal("mullw", k_byte);
      else w.op("mulwf", f.b.bytes[j]);
      w.line("movf\tprodl,w");
      w.op(add ? "addwf" : "subwf", total[at], ",f");
      w.line("movf\tprodh,w");
      w.op(add ? "addwfc" : "subwfb", total[at + 1], ",f");
      if (at + 2 <= 3) w.literal("movlw", 0);
      for (uint32_t k = at + 2; k <= 3; k++) w.op(add ? "addwfc" : "subwfb", total[k], ",f");
    }
  if (f.a_signed) subtract_when_negative(w, f.a[1], f.b, total + 2, !add);
  if (f.b_signed) subtract_when_negative(w, f.b.bytes[1], factor{false, 0, {f.a[0], f.a[1]}}, total + 2, !add);
}

void arith_word_low_product(tree_node *n, uint32_t level) {
  if (!n->left || !n->right) return;
  writer w{n, level, 2};
  cell a[2] = {{'L', 0}, {'L', 1}}, b[2] = {{'R', 0}, {'R', 1}};
  // An operand in PROD is read into the temporary's bytes 2 and 3 first.
  if (in_prod(n->left) || in_prod(n->right)) {
    cell *from = in_prod(n->left) ? a : b;
    for (uint32_t i = 0; i < 2; i++) {
      w.move(from[i], temp(2 + i));
      from[i] = temp(2 + i);
    }
  }
  // The low word of a b: a0 b0 whole, and the low bytes of a0 b1 and
  // a1 b0 added into its high byte.
  w.op("movf", a[0], ",w");
  w.op("mulwf", b[0]);
  w.move_reg("prodl", temp(0));
  w.move_reg("prodh", temp(1));
  w.op("mulwf", b[1]);
  w.line("movf\tprodl,w");
  w.op("addwf", temp(1), ",f");
  w.op("movf", a[1], ",w");
  w.op("mulwf", b[0]);
  w.line("movf\tprodl,w");
  w.op("addwf", temp(1), ",f");
}

namespace {

// The word factor of a product of a byte in W and a word: a constant, or
// the word's bytes, read out of PROD into the temporary's bytes 2 and 3
// first when it is there (movff leaves W alone).
factor word_factor_of(const writer &w, const tree_node *r) {
  bool constant = r->op == OP_CONST;
  factor f{constant, constant ? uint32_t(r->value) & 0xFFFF : 0, {{'R', 0}, {'R', 1}}};
  if (!constant && in_prod(r))
    for (uint32_t i = 0; i < 2; i++) {
      w.move(f.bytes[i], temp(2 + i));
      f.bytes[i] = temp(2 + i);
    }
  return f;
}

// PROD = W times byte j of the factor.
void times_byte(const writer &w, const factor &f, uint32_t j) {
  if (f.constant) w.literal("mullw", f.value >> (8 * j));
  else w.op("mulwf", f.bytes[j]);
}

}  // namespace

void arith_widened_byte_word_product(tree_node *n, uint32_t level) {
  if (!n->right) return;
  writer w{n, level, 2};
  factor f = word_factor_of(w, n->right);
  uint32_t k = f.value;
  // The byte's high byte is 0: b y is b y0 with the low byte of b y1
  // added into its high byte. W keeps b through both products.
  if (f.constant && !(k & 0xFF)) {
    times_byte(w, f, 1);
    w.op("clrf", temp(0));
    w.move_reg("prodl", temp(1));
    return;
  }
  times_byte(w, f, 0);
  w.move_reg("prodl", temp(0));
  w.move_reg("prodh", temp(1));
  if (f.constant && k >> 8 <= 1) {
    if (k >> 8) w.op("addwf", temp(1), ",f");
    return;
  }
  // A high byte of 0FFh takes b away: b 0FFh is b 2^8 - b.
  if (f.constant && k >> 8 == 0xFF) {
    w.op("subwf", temp(1), ",f");
    return;
  }
  times_byte(w, f, 1);
  w.line("movf\tprodl,w");
  w.op("addwf", temp(1), ",f");
}

void arith_widened_sbyte_word_product(tree_node *n, uint32_t level) {
  if (!n->right) return;
  writer w{n, level, 2};
  factor f = word_factor_of(w, n->right);
  bool low = !f.constant || (f.value & 0xFF), high = !f.constant || f.value >> 8;
  // The byte b, in W, read unsigned: sext(b) y is b y less y 2^8 when b is
  // negative, so the high byte takes y0 away; b is kept for its sign.
  if (low) w.op("movwf", temp(4));
  if (high) {
    times_byte(w, f, 1);
    w.move_reg("prodl", temp(1));
  }
  if (!low) {
    w.op("clrf", temp(0));
    return;
  }
  times_byte(w, f, 0);
  w.move_reg("prodl", temp(0));
  if (high) {
    w.line("movf\tprodh,w");
    w.op("addwf", temp(1), ",f");
  } else {
    w.move_reg("prodh", temp(1));
  }
  if (f.constant) w.literal("movlw", f.value);
  else w.op("movf", f.bytes[0], ",w");
  w.op("btfsc", temp(4), ",7");
  w.op("subwf", temp(1), ",f");
}

uint32_t arith_long_divisor(const tree_node *n, uint32_t which) {
  if (!n || !n->left || !n->right || n->right->op != OP_CONST) return 0;
  int32_t v = n->right->value;
  bool is_signed = tree_arith(n->left) == ARITH_SIGNED;
  uint32_t magnitude = is_signed && v < 0 ? uint32_t(-int64_t(v)) : uint32_t(v);
  if (which == 2) return magnitude;
  if (magnitude < 2 || magnitude > 0x80000000u) return 0;
  arith_reciprocal r = arith_reciprocal_of(magnitude, 32, is_signed ? 0x80000000u : 0xFFFFFFFFu);
  if (which == 0) return uint32_t(r.multiplier);
  return r.shift | (r.add ? 0x80 : 0) | (is_signed && v < 0 ? 0x40 : 0) | (is_signed ? 0x20 : 0);
}

void arith_op_constant_in_place(tree_node *n, uint32_t level) {
  tree_node *x = n->left, *c = n->right;
  if (!x || !c || c->op != OP_CONST) return;
  uint32_t size = std::min(tree_size(x), 4u), value = uint32_t(c->value);
  writer w{n, level, size};
  bool sum = n->op == OP_ASADD || n->op == OP_ASSUB;
  int32_t in_w = -1;  // the literal W holds
  bool carry = false;  // a sum's carry is running
  for (uint32_t i = 0; i < size; i++) {
    uint32_t k = (value >> (8 * i)) & 0xFF;
    cell b = dividend(i);
    const char *mnemonic = nullptr;
    switch (n->op) {
      case OP_ASAND:
        if (k == 0xFF) continue;
        if (!k) mnemonic = "clrf";
        break;
      case OP_ASOR:
        if (!k) continue;
        if (k == 0xFF) mnemonic = "setf";
        break;
      case OP_ASXOR:
        if (!k) continue;
        if (k == 0xFF) mnemonic = "comf";
        break;
      default:
        if (!carry && !k) continue;  // below the first byte that changes
        // Adding 1 or 0FFh (taking 0FFh or 1) carries as incf or decf does.
        if (!carry && (k == 1 || k == 0xFF)) mnemonic = (k == 1) == (n->op == OP_ASADD) ? "incf" : "decf";
        break;
    }
    if (mnemonic) {
      bool whole_byte = !strcmp(mnemonic, "clrf") || !strcmp(mnemonic, "setf");
      w.op(mnemonic, b, whole_byte ? "" : ",f");
    } else {
      if (in_w != int32_t(k)) w.literal("movlw", k);
      in_w = int32_t(k);
      const char *form = n->op == OP_ASAND   ? "andwf"
                         : n->op == OP_ASOR  ? "iorwf"
                         : n->op == OP_ASXOR ? "xorwf"
                         : n->op == OP_ASADD ? (carry ? "addwfc" : "addwf")
                                             : (carry ? "subwfb" : "subwf");
      w.op(form, b, ",f");
    }
    carry = sum;
  }
}

void arith_long_by_byte_constant(tree_node *n, uint32_t level) {
  tree_node *c = n->right;
  if (!n->left || !c || c->op != OP_CONST) return;
  int32_t v = c->value;
  uint32_t k = uint32_t(v < 0 ? -v : v) & 0xFF;
  writer w{n, level, 4};
  // The byte products of the even bytes set the temporary's bytes; those
  // of the odd bytes are added in, the top one's low byte alone.
  for (uint32_t i : {0u, 2u, 1u, 3u}) {
    w.op("movf", dividend(i), ",w");
    w.literal("mullw", k);
    if (!(i & 1)) {
      w.move_reg("prodl", temp(i));
      w.move_reg("prodh", temp(i + 1));
      continue;
    }
    w.line("movf\tprodl,w");
    w.op("addwf", temp(i), ",f");
    if (i == 3) break;
    w.line("movf\tprodh,w");
    w.op("addwfc", temp(2), ",f");
    w.literal("movlw", 0);
    w.op("addwfc", temp(3), ",f");
  }
  if (v >= 0) return;
  for (uint32_t i = 0; i < 4; i++) w.op("comf", temp(i), ",f");
  w.op("incf", temp(0), ",f");
  w.literal("movlw", 0);
  for (uint32_t i = 1; i < 4; i++) w.op("addwfc", temp(i), ",f");
}
