// Quotients and remainders by constants: the reciprocals against the
// quotient over every dividend of a byte or a word (a model of the
// sequence's arithmetic), and the code of every byte divisor, and of word
// divisors of each kind, run in the small interpreter against C's / and %.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/model/ops.h"
#include "codegen/model/progstate.h"
#include "codegen/model/regs.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "codegen/target/arith.h"
#include "codegen/target/asmbuf.h"
#include "codegen/target/cgen.h"
#include "codegen/target/expand.h"
#include "codegen/target/goals.h"
#include "codegen/target/tests/macro_fixture.h"
#include "codegen/target/tests/pic_interp.h"

namespace {

// The quotient as the sequence works it out from the reciprocal.
uint64_t by_reciprocal(const arith_reciprocal &r, uint32_t bits, uint64_t x) {
  uint64_t high = x * r.multiplier >> bits;
  return r.add ? (high + x) >> r.shift : high >> r.shift;
}

// Divisors of a word worth checking over every dividend: every one up to
// 1024, and around every power of two and a spread of others above.
std::vector<uint32_t> word_divisors(uint32_t top) {
  std::vector<uint32_t> d;
  for (uint32_t v = 2; v <= 1024 && v <= top; v++) d.push_back(v);
  for (uint32_t k = 11; k < 16; k++)
    for (uint32_t v : {(1u << k) - 1, 1u << k, (1u << k) + 1})
      if (v <= top) d.push_back(v);
  for (uint32_t v = 1031; v <= top; v += 997) d.push_back(v);
  d.push_back(top);
  return d;
}

TEST(Reciprocals, EveryByteAndWordDividendGivesTheQuotient) {
  struct {
    uint32_t bits;
    uint64_t largest;  // unsigned, or the magnitude of a signed dividend
    uint32_t top;      // the largest divisor
  } ranges[] = {{8, 0xFF, 0x80}, {8, 0x80, 0x80}, {16, 0xFFFF, 0x8000}, {16, 0x8000, 0x8000}};
  for (auto &range : ranges) {
    std::vector<uint32_t> divisors = range.bits == 8 ? std::vector<uint32_t>{} : word_divisors(range.top);
    if (range.bits == 8)
      for (uint32_t d = 2; d <= range.top; d++) divisors.push_back(d);
    for (uint32_t d : divisors) {
      arith_reciprocal r = arith_reciprocal_of(d, range.bits, range.largest);
      ASSERT_LT(r.multiplier, uint64_t(1) << range.bits) << d;
      for (uint64_t x = 0; x <= range.largest; x++)
        ASSERT_EQ(by_reciprocal(r, range.bits, x), x / d) << "divisor " << d << " dividend " << x;
    }
  }
}

// For longs, every divisor cannot be run over every dividend: the
// dividends next to each multiple of the divisor at the top of the range,
// where a reciprocal too small or too large shows first, and a spread.
TEST(Reciprocals, LongDividendsNextToMultiplesGiveTheQuotient) {
  uint32_t divisors[] = {3,     5,          6,          7,          10,         11,        12,        25,
                         60,    100,        125,        255,        641,        1000,      3600,      10000,
                         65535, 65537,      86400,      1000000,    6700417,    0x7FFFFFF, 123456789,
                         0x7FFFFFFF, 0x80000000};
  for (uint32_t d : divisors) {
    for (uint64_t largest : {uint64_t(0xFFFFFFFF), uint64_t(0x80000000)}) {
      arith_reciprocal r = arith_reciprocal_of(d, 32, largest);
      ASSERT_LT(r.multiplier, uint64_t(1) << 32) << d;
      std::vector<uint64_t> xs = {0, 1, d - 1u, d, d + 1u, largest, largest - 1};
      for (uint64_t q = largest / d; q + 64 > largest / d && q > 0; q--)
        for (uint64_t x : {q * d - 1, q * d, q * d + d - 1})
          if (x <= largest) xs.push_back(x);
      for (uint64_t x = 7; x <= largest; x = x * 3 + 1) xs.push_back(x);
      for (uint64_t x : xs) ASSERT_EQ(by_reciprocal(r, 32, x), x / d) << "divisor " << d << " dividend " << x;
    }
  }
}

TEST(Reciprocals, TheCheapestExactFormIsChosen) {
  struct {
    uint32_t divisor, bits;
    uint64_t largest, multiplier;
    uint32_t shift;
    bool add;
  } cases[] = {
      {3, 8, 0xFF, 0xAB, 1, false},          // 171 / 512
      {7, 8, 0xFF, 0x25, 3, true},           // no byte multiplier is exact: 293 / 2048
      {7, 8, 0x80, 0x93, 2, false},          // but one is, up to 128: 147 / 1024
      {10, 16, 0xFFFF, 0xCCCD, 3, false},    // 52429 / 2^19
      {7, 16, 0xFFFF, 0x2493, 3, true},      // 74899 / 2^19
      {10, 32, 0xFFFFFFFF, 0xCCCCCCCD, 3, false},
      {4, 16, 0xFFFF, 0x4000, 0, false},     // a power of two: its shift
  };
  for (auto &c : cases) {
    arith_reciprocal r = arith_reciprocal_of(c.divisor, c.bits, c.largest);
    EXPECT_EQ(r.multiplier, c.multiplier) << c.divisor << " in " << c.bits << " bits";
    EXPECT_EQ(r.shift, c.shift) << c.divisor << " in " << c.bits << " bits";
    EXPECT_EQ(r.add, c.add) << c.divisor << " in " << c.bits << " bits";
  }
}

// Statements covered and written as the compiler does, for the interpreter.
struct arith_fixture : macro_fixture {
  static tree_node *num(int32_t v, ctype *type) {
    tree_node *c = tree_const(v);
    c->type = type;
    return c;
  }
  std::string statement_code(tree_node *t) {
    root(t);
    written.clear();
    expand_reset_statement();
    EXPECT_TRUE(cgen_match_tree(t, GOAL_STATEMENT, all));
    cgen_emit_tree(t, 0);
    return written;
  }
};

struct ArithCodeTest : arith_fixture {
  symbol *x = nullptr, *q = nullptr;

  // The code of `q = x op d` (or `x op= d`) as one statement.
  // Objects of unknown banks by default, so that every access selects its
  // bank; in the access bank for counting cycles.
  std::string code_of(uint32_t op, int32_t d, ctype *type, bool in_place, bool access = false) {
    x = access ? placed("_x", type, 0x20) : extern_object("_x", type);
    q = access ? placed("_q", type, 0x24) : extern_object("_q", type);
    tree_node *t = in_place ? tree_make(op, tree_ident(x), num(d, type), type)
                            : tree_make(OP_ASSIGN, tree_ident(q), tree_make(op, tree_ident(x), num(d, type), type), type);
    return statement_code(t);
  }
  // Runs the code on the dividend v (of `bytes` bytes); the result's bytes.
  static uint32_t run(const std::string &code, uint32_t bytes, uint32_t v, bool in_place, uint64_t *cycles = nullptr) {
    pic_interp pic;
    pic.set_object("_x", bytes, v);
    pic.c = true;  // a carry left over must not leak in
    pic.w = 0x5A;
    EXPECT_TRUE(pic.run(code)) << pic.error << "\n" << code;
    uint32_t got = pic.object(code, in_place ? "_x" : "_q", bytes);
    // The dividend is read, never written, unless it is the target.
    if (!in_place) {
      EXPECT_EQ(pic.object(code, "_x", bytes), v) << code;
    }
    if (cycles) *cycles = pic.cycles;
    return got;
  }
  static uint32_t expected(uint32_t op, bool is_signed, uint32_t bytes, uint32_t v, int32_t d) {
    uint32_t mask = bytes == 1 ? 0xFF : 0xFFFF;
    bool remainder = op == OP_MOD || op == OP_ASMOD;
    if (!is_signed) {
      uint32_t u = uint32_t(d) & mask;
      return (remainder ? v % u : v / u) & mask;
    }
    int32_t s = bytes == 1 ? int8_t(v) : int16_t(v);
    return uint32_t(remainder ? s % d : s / d) & mask;
  }
};

// Every byte divisor, signed and unsigned, on every dividend, as a value
// and in place; the signed ones by negative divisors too.
TEST_F(ArithCodeTest, EveryByteDivisorGivesCsQuotientAndRemainder) {
  for (bool is_signed : {false, true}) {
    ctype *type = is_signed ? type_basic("c") : type_uchar();
    for (int32_t d = is_signed ? -128 : 2; d <= (is_signed ? 127 : 255); d++) {
      if (d >= -1 && d <= 1) continue;
      for (uint32_t op : {OP_DIV, OP_MOD, OP_ASDIV, OP_ASMOD}) {
        bool in_place = op == OP_ASDIV || op == OP_ASMOD;
        std::string code = code_of(op, d, type, in_place);
        ASSERT_EQ(code.find("call"), std::string::npos) << code;
        for (uint32_t v = 0; v < 256; v++)
          ASSERT_EQ(run(code, 1, v, in_place), expected(op, is_signed, 1, v, d))
              << (is_signed ? "signed " : "unsigned ") << v << " op " << op << " " << d << "\n" << code;
      }
    }
  }
}

// Word divisors of every kind of sequence (plain and widened reciprocals,
// shifts below and above a byte, divisors above a byte and above half the
// range, powers of two), on the dividends next to their multiples.
TEST_F(ArithCodeTest, WordDivisorsGiveCsQuotientAndRemainder) {
  std::vector<int32_t> divisors = {2,   3,    5,    7,     10,    12,    13,    100,    255,   256,  257,
                                   641, 1000, 4096, 10000, 32767, 32768, 32769, 40000, 65534, 65535};
  for (bool is_signed : {false, true}) {
    ctype *type = is_signed ? type_basic("i") : type_basic("ui");
    for (int32_t magnitude : divisors) {
      for (int32_t d : {magnitude, -magnitude}) {
        if (is_signed ? d > 32767 || d < -32768 : d < 0) continue;
        std::vector<uint32_t> values = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
        uint32_t step = uint32_t(magnitude);
        for (uint64_t m = step; m <= 0x10000; m += m < 50 * step ? step : m / 7 / step * step + step)
          for (int64_t delta : {-1, 0, 1}) values.push_back(uint32_t(int64_t(m) + delta) & 0xFFFF);
        for (uint64_t m = step; m <= 0x8000; m += m < 20 * step ? step : m / 5 / step * step + step)
          values.push_back(uint32_t(-int64_t(m)) & 0xFFFF);
        for (uint32_t op : {OP_DIV, OP_MOD, OP_ASDIV, OP_ASMOD}) {
          bool in_place = op == OP_ASDIV || op == OP_ASMOD;
          std::string code = code_of(op, d, type, in_place);
          ASSERT_EQ(code.find("call"), std::string::npos) << code;
          for (uint32_t v : values)
            ASSERT_EQ(run(code, 2, v, in_place), expected(op, is_signed, 2, v, d))
                << (is_signed ? "signed " : "unsigned ") << v << " op " << op << " " << d << "\n" << code;
        }
      }
    }
  }
}

// What the sequences cost, against the division routines' 50 to 400
// cycles: a byte's remainder by 3 in 7, a word's quotient by 10 in 38,
// each with the store of its result.
TEST_F(ArithCodeTest, SequencesTakeFewCycles) {
  uint64_t cycles = 0;
  std::string code = code_of(OP_MOD, 3, type_uchar(), false, true);
  run(code, 1, 200, false, &cycles);
  EXPECT_LE(cycles, 8u) << code;
  code = code_of(OP_DIV, 10, type_basic("ui"), false, true);
  run(code, 2, 65535, false, &cycles);
  EXPECT_LE(cycles, 42u) << code;
}

}  // namespace

namespace {

struct WordProductTest : arith_fixture {
  // The code of `p = (long)a * (long)b`, or of `(long)a * k` for a constant.
  std::string product_code(bool is_signed, bool constant, int32_t k) {
    ctype *word = type_basic(is_signed ? "i" : "ui"), *wide = type_basic(is_signed ? "l" : "ul");
    tree_node *l = tree_make(OP_CONV, tree_ident(extern_object("_a", word)), nullptr, wide);
    tree_node *r = constant ? num(k, wide) : tree_make(OP_CONV, tree_ident(extern_object("_b", word)), nullptr, wide);
    return statement_code(tree_make(OP_ASSIGN, tree_ident(extern_object("_p", wide)), tree_make(OP_MUL, l, r, wide), wide));
  }
  static uint32_t run(const std::string &code, uint32_t a, uint32_t b) {
    pic_interp pic;
    pic.set_object("_a", 2, a);
    pic.set_object("_b", 2, b);
    pic.c = true;
    EXPECT_TRUE(pic.run(code)) << pic.error << "\n" << code;
    return pic.object(code, "_p", 4);
  }
};

// Both signs of both words at their edges, and words times constants a
// word holds (a signed word's 1 to 255).
TEST_F(WordProductTest, WholeProductsOfWordsAreExact) {
  const uint32_t words[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x1234, 0x7FFF, 0x8000, 0x8001, 0xABCD, 0xFFFE, 0xFFFF};
  for (bool is_signed : {false, true}) {
    std::string code = product_code(is_signed, false, 0);
    ASSERT_EQ(code.find("call"), std::string::npos) << code;
    for (uint32_t a : words)
      for (uint32_t b : words) {
        uint32_t want = is_signed ? uint32_t(int32_t(int16_t(a)) * int16_t(b)) : a * b;
        ASSERT_EQ(run(code, a, b), want) << (is_signed ? "signed " : "unsigned ") << a << " * " << b << "\n" << code;
      }
    const int32_t constants[] = {1, 2, 45, 0xFF, 0x100, 0x101, 0x1234, 0xFFFF};
    for (int32_t k : constants) {
      if (is_signed && k > 0xFF) continue;
      code = product_code(is_signed, true, k);
      ASSERT_EQ(code.find("call"), std::string::npos) << code;
      for (uint32_t a : words) {
        uint32_t want = is_signed ? uint32_t(int32_t(int16_t(a)) * k) : a * uint32_t(k);
        ASSERT_EQ(run(code, a, 0), want) << (is_signed ? "signed " : "unsigned ") << a << " * " << k << "\n" << code;
      }
    }
  }
}

// x += (long)a * b and x -= it, for words of both signs and constants,
// added into x a byte product at a time, against C.
TEST_F(WordProductTest, ProductsAddIntoALongInPlace) {
  const uint32_t words[] = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0x8001, 0xABCD, 0xFFFF};
  const uint32_t totals[] = {0, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0xA5C3E10F};
  for (bool is_signed : {false, true})
    for (int32_t k : {0, 45, 0xFF, 0x1234, 0xFF01}) {  // 0: the word _b
      if (is_signed && k > 0xFF) continue;
      for (uint32_t op : {OP_ASADD, OP_ASSUB}) {
        ctype *word = type_basic(is_signed ? "i" : "ui"), *wide = type_basic(is_signed ? "l" : "ul");
        tree_node *l = tree_make(OP_CONV, tree_ident(extern_object("_a", word)), nullptr, wide);
        tree_node *r = k ? num(k, wide) : tree_make(OP_CONV, tree_ident(extern_object("_b", word)), nullptr, wide);
        std::string code = statement_code(tree_make(op, tree_ident(extern_object("_x", wide)), tree_make(OP_MUL, l, r, wide), wide));
        ASSERT_EQ(code.find("call"), std::string::npos) << code;
        for (uint32_t a : words)
          for (uint32_t b : words)
            for (uint32_t x : totals) {
              pic_interp pic;
              pic.set_object("_a", 2, a);
              pic.set_object("_b", 2, b);
              pic.set_object("_x", 4, x);
              pic.c = true;
              ASSERT_TRUE(pic.run(code)) << pic.error << "\n" << code;
              uint32_t fa = is_signed ? uint32_t(int32_t(int16_t(a))) : a;
              uint32_t fb = k ? uint32_t(k) : is_signed ? uint32_t(int32_t(int16_t(b))) : b;
              uint32_t want = op == OP_ASADD ? x + fa * fb : x - fa * fb;
              ASSERT_EQ(pic.object(code, "_x", 4), want) << x << " op " << op << " " << a << " * " << fb << "\n" << code;
            }
      }
    }
}

// A factor that is part of the long itself, x += (long)(int)x * b, is read
// before the long changes.
TEST_F(WordProductTest, AFactorInTheTotalIsReadFirst) {
  ctype *word = type_basic("i"), *wide = type_basic("l");
  symbol *x_sym = extern_object("_x", wide);
  tree_node *low = tree_make(OP_CONV, tree_ident(x_sym), nullptr, word);
  tree_node *l = tree_make(OP_CONV, low, nullptr, wide);
  tree_node *r = tree_make(OP_CONV, tree_ident(extern_object("_b", word)), nullptr, wide);
  std::string code = statement_code(tree_make(OP_ASADD, tree_ident(x_sym), tree_make(OP_MUL, l, r, wide), wide));
  for (uint32_t x : {0u, 0x1234u, 0x8001FFFFu, 0xFFFF8000u})
    for (uint32_t b : {1u, 0x7FFFu, 0x8000u, 0xFFFFu}) {
      pic_interp pic;
      pic.set_object("_x", 4, x);
      pic.set_object("_b", 2, b);
      ASSERT_TRUE(pic.run(code)) << pic.error << "\n" << code;
      uint32_t want = x + uint32_t(int32_t(int16_t(x)) * int32_t(int16_t(b)));
      ASSERT_EQ(pic.object(code, "_x", 4), want) << x << " + (int)x * " << b << "\n" << code;
    }
}

// The low word of a * b, as a value, in place (x *= y) and with an operand
// in PROD (a product of two bytes), against C.
TEST_F(WordProductTest, LowWordsOfProductsOfWords) {
  const uint32_t words[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x1234, 0x7FFF, 0x8000, 0xABCD, 0xFFFF};
  ctype *word = type_basic("ui"), *byte = type_uchar();
  enum { VALUE, IN_PLACE, FROM_PROD } forms[] = {VALUE, IN_PLACE, FROM_PROD};
  for (auto form : forms) {
    tree_node *l = tree_ident(extern_object("_a", word));
    if (form == FROM_PROD) {
      auto widened = [&](const char *name) { return tree_make(OP_CONV, tree_ident(extern_object(name, byte)), nullptr, word); };
      l = tree_make(OP_MUL, widened("_x"), widened("_y"), word);
    }
    tree_node *r = tree_ident(extern_object("_b", word));
    std::string code = statement_code(form == IN_PLACE ? tree_make(OP_ASMUL, l, r, word)
                                                       : tree_make(OP_ASSIGN, tree_ident(extern_object("_p", word)), tree_make(OP_MUL, l, r, word), word));
    ASSERT_EQ(code.find("call"), std::string::npos) << code;
    for (uint32_t a : words)
      for (uint32_t b : words) {
        if (form == FROM_PROD && a > 0xFF) continue;
        pic_interp pic;
        pic.set_object("_a", 2, a);
        pic.set_object("_b", 2, b);
        pic.set_object("_x", 1, a);  // a = x * 1
        pic.set_object("_y", 1, 1);
        ASSERT_TRUE(pic.run(code)) << pic.error << "\n" << code;
        ASSERT_EQ(pic.object(code, form == IN_PLACE ? "_a" : "_p", 2), (a * b) & 0xFFFF) << a << " * " << b << "\n" << code;
      }
  }
}

// A byte widened, unsigned or signed, times a word constant or a word (in
// memory, in PROD, or a sum in a temporary), as int and unsigned
// products: every byte against C, in two byte products at most, and none
// past the first where the constant's high byte is 0, 1 or 0FFh (for an
// unsigned byte) or its low byte 0.
TEST_F(WordProductTest, WidenedBytesTimesWords) {
  auto widened = [&](const char *name, ctype *byte, ctype *word) {
    return tree_make(OP_CONV, tree_ident(extern_object(name, byte)), nullptr, word);
  };
  struct {
    const char *byte, *type;
    int32_t k;  // 0: the word _b; -1: _b as a product of two bytes; -2: as _b + _c
    uint32_t products;
  } cases[] = {
      {"uc", "ui", 0x1234, 2}, {"uc", "ui", 0x0100, 1}, {"uc", "ui", 0x0105, 1}, {"uc", "ui", 0xFF00, 1},
      {"uc", "ui", 0x80FF, 2}, {"uc", "i", -11, 1},     {"uc", "i", -256, 1},    {"uc", "i", 3000, 2},
      {"uc", "ui", 0, 2},      {"uc", "ui", -1, 2},     {"uc", "i", -2, 2},      {"c", "i", 3000, 2},
      {"c", "i", -11, 2},      {"c", "i", 0x0500, 1},   {"c", "i", 0x7F, 1},     {"c", "i", 0, 2},
      {"c", "i", -1, 2},       {"c", "ui", -2, 2},
  };
  const uint32_t words[] = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x1234, 0x8000, 0xABCD, 0xFFFF};
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.byte) + " " + c.type + " " + std::to_string(c.k));
    ctype *word = type_basic(c.type), *byte = type_basic(c.byte);
    bool is_signed = c.byte[0] == 'c';
    tree_node *r = c.k > 0 || c.k < -2 ? num(c.k, word)
                   : c.k == 0         ? tree_ident(extern_object("_b", word))
                   : c.k == -1        ? tree_make(OP_MUL, widened("_x", type_uchar(), word), widened("_y", type_uchar(), word), word)
                                      : tree_make(OP_ADD, tree_ident(extern_object("_b", word)),
                                                  tree_ident(extern_object("_c", word)), word);
    std::string code = statement_code(
        tree_make(OP_ASSIGN, tree_ident(extern_object("_p", word)), tree_make(OP_MUL, widened("_a", byte, word), r, word), word));
    ASSERT_EQ(code.find("call"), std::string::npos) << code;
    uint32_t products = 0;
    for (size_t at = code.find("\tmul"); at != std::string::npos; at = code.find("\tmul", at + 1)) products++;
    EXPECT_EQ(products, c.products + (c.k == -1)) << code;
    for (uint32_t a = 0; a < 256; a++)
      for (uint32_t b : words) {
        if (c.k == -1 && b > 0xFF) continue;
        pic_interp pic;
        pic.set_object("_a", 1, a);
        pic.set_object("_b", 2, b);
        pic.set_object("_x", 1, b);  // b = x * 1
        pic.set_object("_y", 1, 1);
        pic.set_object("_c", 2, 0x0101);  // b + c
        pic.c = true;
        ASSERT_TRUE(pic.run(code)) << pic.error << "\n" << code;
        uint32_t y = c.k > 0 || c.k < -2 ? uint32_t(c.k) : c.k == -2 ? b + 0x0101 : b;
        uint32_t x = is_signed ? uint32_t(int32_t(int8_t(a))) : a;
        ASSERT_EQ(pic.object(code, "_p", 2), (x * y) & 0xFFFF) << a << " * " << y << "\n" << code;
      }
  }
}

// Bytes times constants, signed and unsigned, for every byte against C;
// twice a byte is the byte added to itself, with no product.
TEST_F(WordProductTest, BytesTimesConstants) {
  for (const char *type : {"uc", "c"})
    for (int32_t k : {2, 3, 0x7F, -2}) {
      SCOPED_TRACE(std::string(type) + " * " + std::to_string(k));
      ctype *byte = type_basic(type);
      std::string code = statement_code(tree_make(OP_ASSIGN, tree_ident(extern_object("_p", byte)),
                                                  tree_make(OP_MUL, tree_ident(extern_object("_a", byte)), num(k, byte), byte), byte));
      EXPECT_EQ(code.find("\tmul") == std::string::npos, k == 2) << code;
      for (uint32_t a = 0; a < 256; a++) {
        pic_interp pic;
        pic.set_object("_a", 1, a);
        ASSERT_TRUE(pic.run(code)) << pic.error << "\n" << code;
        ASSERT_EQ(pic.object(code, "_p", 1), (a * uint32_t(k)) & 0xFF) << a << "\n" << code;
      }
    }
}

// An operand left in PROD (a product of two bytes) is read out of it
// before the products overwrite it.
TEST_F(WordProductTest, AnOperandInProdIsReadFirst) {
  ctype *word = type_basic("ui"), *wide = type_basic("ul"), *byte = type_uchar();
  auto widened = [&](const char *name) { return tree_make(OP_CONV, tree_ident(extern_object(name, byte)), nullptr, word); };
  tree_node *bytes = tree_make(OP_MUL, widened("_x"), widened("_y"), word);
  tree_node *l = tree_make(OP_CONV, bytes, nullptr, wide);
  tree_node *r = tree_make(OP_CONV, tree_ident(extern_object("_b", word)), nullptr, wide);
  std::string code = statement_code(tree_make(OP_ASSIGN, tree_ident(extern_object("_p", wide)), tree_make(OP_MUL, l, r, wide), wide));
  ASSERT_NE(code.find("mulwf"), std::string::npos) << code;
  for (uint32_t x : {0u, 3u, 200u, 255u})
    for (uint32_t b : {0u, 1u, 0x1234u, 0xFFFFu}) {
      pic_interp pic;
      pic.set_object("_x", 1, x);
      pic.set_object("_y", 1, 201);
      pic.set_object("_b", 2, b);
      ASSERT_TRUE(pic.run(code)) << pic.error << "\n" << code;
      ASSERT_EQ(pic.object(code, "_p", 4), x * 201 * b) << x << " * 201 * " << b << "\n" << code;
    }
}

}  // namespace

namespace {

struct InPlaceTest : arith_fixture {
  // The narrow values widened to longs.
  struct narrow_kind {
    const char *type;
    uint32_t bytes;
    bool is_signed;
  };
  static constexpr narrow_kind kinds[] = {{"ui", 2, false}, {"i", 2, true}, {"uc", 1, false}};
};

// x op= k for constants of every byte shape (zero, one, all ones, others)
// on words, three-byte values and longs, against C. (In the access bank:
// the rule for a word's step by one skips over the high byte's increment,
// which a bank selection would break.)
TEST_F(InPlaceTest, ConstantsCombineByteByByte) {
  const uint32_t constants[] = {1, 0xFF, 0x100, 0xFF00, 0x0101, 0x1234, 0xFFFF, 0x10000, 0xFF0000, 0x12FF00FF,
                                0xFFFFFFFF, 0x80000000, 0x00FF0001, 0xFFFFFF01};
  const uint32_t values[] = {0, 1, 0xFF, 0x100, 0xFFFF, 0x12345678, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF};
  const char *types[] = {"ui", "um", "ul"};
  for (uint32_t bytes = 2; bytes <= 4; bytes++) {
    ctype *type = type_basic(types[bytes - 2]);
    uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    for (uint32_t op : {OP_ASADD, OP_ASSUB, OP_ASAND, OP_ASOR, OP_ASXOR})
      for (uint32_t k : constants) {
        if ((k & mask) != k || !k) continue;
        std::string code = statement_code(tree_make(op, tree_ident(placed("_x", type, 0x20)), num(int32_t(k), type), type));
        for (uint32_t v : values) {
          v &= mask;
          pic_interp pic;
          pic.set_object("_x", bytes, v);
          pic.c = true;
          ASSERT_TRUE(pic.run(code)) << pic.error << "\n" << code;
          uint32_t want = op == OP_ASADD ? v + k : op == OP_ASSUB ? v - k : op == OP_ASAND ? v & k : op == OP_ASOR ? v | k : v ^ k;
          ASSERT_EQ(pic.object(code, "_x", bytes), want & mask) << bytes << " bytes, op " << op << " " << k << " on " << v << "\n" << code;
        }
      }
  }
}

// A long plus or minus a word or an unsigned byte widened to it: the
// carry runs through the high bytes, a signed word's sign with it.
TEST_F(InPlaceTest, NarrowOperandsAddIntoALong) {
  ctype *along = type_basic("ul");
  const uint32_t values[] = {0, 1, 0xFF, 0xFFFF, 0x10000, 0x12345678, 0xFFFFFFFF, 0x80000000};
  const uint32_t narrow[] = {0, 1, 0x7F, 0x80, 0xFF, 0x1234, 0x7FFF, 0x8000, 0xFFFF};
  for (auto &k : kinds)
    for (uint32_t op : {OP_ASADD, OP_ASSUB}) {
      tree_node *wide = tree_make(OP_CONV, tree_ident(extern_object("_y", type_basic(k.type))), nullptr, along);
      std::string code = statement_code(tree_make(op, tree_ident(extern_object("_x", along)), wide, along));
      ASSERT_EQ(code.find("clrf"), std::string::npos) << "no widened copy\n" << code;
      for (uint32_t v : values)
        for (uint32_t y : narrow) {
          y &= k.bytes == 1 ? 0xFF : 0xFFFF;
          pic_interp pic;
          pic.set_object("_x", 4, v);
          pic.set_object("_y", k.bytes, y);
          ASSERT_TRUE(pic.run(code)) << pic.error << "\n" << code;
          uint32_t w = k.is_signed ? uint32_t(int32_t(int16_t(y))) : y;
          ASSERT_EQ(pic.object(code, "_x", 4), op == OP_ASADD ? v + w : v - w) << v << " op " << op << " " << y << "\n" << code;
        }
    }
}

// A word or an unsigned byte widened and stored into a long.
TEST_F(InPlaceTest, NarrowValuesStoreIntoALong) {
  ctype *along = type_basic("ul");
  for (auto &k : kinds) {
    tree_node *wide = tree_make(OP_CONV, tree_ident(extern_object("_y", type_basic(k.type))), nullptr, along);
    std::string code = statement_code(tree_make(OP_ASSIGN, tree_ident(extern_object("_x", along)), wide, along));
    for (uint32_t y : {0u, 1u, 0x7Fu, 0x80u, 0xFFu, 0x7FFFu, 0x8000u, 0xFFFFu}) {
      y &= k.bytes == 1 ? 0xFF : 0xFFFF;
      pic_interp pic;
      pic.set_object("_x", 4, 0xA5A5A5A5);
      pic.set_object("_y", k.bytes, y);
      ASSERT_TRUE(pic.run(code)) << pic.error << "\n" << code;
      ASSERT_EQ(pic.object(code, "_x", 4), k.is_signed ? uint32_t(int32_t(int16_t(y))) : y) << y << "\n" << code;
    }
  }
}

// A long times a constant of magnitude 2 to 255, as a value and in place,
// both signs, against C's low 32 bits.
TEST_F(InPlaceTest, LongsTimesByteConstants) {
  const uint32_t values[] = {0, 1, 0xFF, 0x100, 0xFFFF, 0x12345678, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF};
  for (const char *type : {"ul", "l"})
    for (int32_t k : {2, 3, 45, 125, 255, -3, -125, -255})
      for (bool in_place : {false, true}) {
        ctype *t = type_basic(type);
        tree_node *x = tree_ident(extern_object("_x", t));
        tree_node *tree = in_place ? tree_make(OP_ASMUL, x, num(k, t), t)
                                   : tree_make(OP_ASSIGN, tree_ident(extern_object("_q", t)), tree_make(OP_MUL, x, num(k, t), t), t);
        std::string code = statement_code(tree);
        ASSERT_EQ(code.find("call"), std::string::npos) << code;
        for (uint32_t v : values) {
          pic_interp pic;
          pic.set_object("_x", 4, v);
          ASSERT_TRUE(pic.run(code)) << pic.error << "\n" << code;
          ASSERT_EQ(pic.object(code, in_place ? "_x" : "_q", 4), v * uint32_t(k)) << v << " * " << k << "\n" << code;
        }
      }
}

}  // namespace
