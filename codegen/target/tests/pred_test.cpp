// Pattern predicates by family, on small trees made for each case.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "codegen/model/ptrtargets.h"
#include "codegen/model/regs.h"
#include "codegen/model/symbols.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "codegen/target/emitq.h"
#include "codegen/target/pred.h"
#include "tests/support/test_support.h"

namespace {

// Checks the pattern predicates behind pred_eval and pred_word_holds against small trees that the
// fixture builds by hand: typed leaves, unsigned constants, pointers with target class bits, and
// extern symbols. SetUp initialises the types, starts capturing reported message numbers and
// resets the chip state, so a test can change rom_size, options[0] or pointGraphCompleted without
// affecting the next one. Most tests are tables of predicate, inputs and expected answer, run
// through one loop that prints the predicate's name from pred_names on failure. Captured message
// numbers are checked when a predicate number has no test or a loop count is rejected.
struct PredTest : ::testing::Test {
  // Runs before each test; the order matters because capture must be on before any predicate can
  // report a number.
  void SetUp() override {
    sym_init_types();
    capture_messages();
    // Assigns the whole chip state at once, so rom_size or options[0] changed by an earlier test
    // never leaks into a later one.
    emit_chip() = emit_chip_state{0x10000, 0x5f, {0, 0, 0, 0}, 0, 0};
  }
  // PointersWithoutTargetSetsDependOnTheFinishedGraph sets this global to true; clearing it here
  // keeps the other pointer tests on their default answers.
  void TearDown() override { pointGraphCompleted = false; }

  // Makes a fresh basic type with any size and arithmetic class, including sizes no C type has,
  // such as 3 or 256, so predicates can be probed at their boundaries.
  static ctype *basic(uint32_t size, uint8_t arith) {
    ctype *t = type_new(TY_BASIC);
    t->size = size;
    t->arith = arith;
    return t;
  }
  // Without a pointed-to type the pointer is to unsigned char; its size is set explicitly because
  // several predicates tell 1-, 2- and 3-byte pointers apart.
  static ctype *pointer(uint32_t size, ctype *to = nullptr) {
    ctype *p = type_derive(to ? to : type_uchar(), TY_POINTER);
    type_set_ptr_size(p, size);
    return p;
  }
  // A node with no children; value is the constant for OP_CONST and the register number for
  // OP_REG.
  static tree_node *leaf(uint32_t op, ctype *type, int32_t value = 0) {
    tree_node *n = tree_node_new();
    n->op = op;
    n->type = type;
    n->value = value;
    return n;
  }
  static tree_node *constant(uint32_t size, int32_t value) { return leaf(OP_CONST, basic(size, ARITH_UNSIGNED), value); }
  // Gives the node a target set that names no symbol and overwrites its class bits, so a case
  // controls exactly which bits a pointer predicate sees.
  static tree_node *with_targets(tree_node *n, uint32_t bits) {
    n->targets = ptr_targets_new(nullptr);
    n->targets->class_bits = bits;
    return n;
  }
  // Symbols start as extern; tests that need automatic or parameter storage change sclass
  // afterwards.
  static symbol *object(const char *name, ctype *type) {
    symbol *s = sym_new();
    sym_set_names(s, name);
    s->type = type;
    s->sclass = SC_EXTERN;
    return s;
  }
  static tree_node *id(symbol *s) { return tree_ident(s); }
};

// Each row is read as a conversion node whose own size and class are the result and whose left
// child, when present, is the source, so one table covers both single-node and from-to predicates.
TEST_F(PredTest, SizesAndClassesOfTheNodeAndItsChildren) {
  struct {
    uint32_t pred;
    uint32_t size, left_size;
    uint8_t arith, left_arith;
    bool expected;
  } cases[] = {
      {P_ISBYTE, 1, 0, ARITH_UNSIGNED, 0, true},     {P_ISBYTE, 2, 0, ARITH_UNSIGNED, 0, false},
      {P_LONG, 4, 0, ARITH_SIGNED, 0, true},         {P_LONG, 4, 0, ARITH_FLOAT, 0, false},
      {P_DWORD, 4, 0, ARITH_FLOAT, 0, true},         {P_BIG_OBJECT, 256, 0, 0, 0, true},
      {P_BIG_OBJECT, 255, 0, 0, 0, false},           {P_NOTBYTE, 3, 0, 0, 0, true},
      {P_OVER_256_BYTES, 257, 0, 0, 0, true},        {P_OVER_256_BYTES, 256, 0, 0, 0, false},
      {P_SIGNWORD, 2, 0, ARITH_SIGNED, 0, true},     {P_SIGNWORD, 2, 0, ARITH_UNSIGNED, 0, false},
      {P_ISDOUBLE, 4, 0, ARITH_FLOAT, 0, true},      {P_TRIFLOAT, 3, 0, ARITH_FLOAT, 0, true},
      {P_ISLOGICAL, 0, 0, ARITH_BIT, 0, true},       {P_LLONGER, 1, 5, 0, 0, true},
      {P_LLONGER, 1, 255, 0, 0, false},              {P_LUNSTRIWORD, 1, 3, 0, ARITH_UNSIGNED, true},
      {P_L_AINT_VOID, 1, 2, 0, ARITH_NONE, true},    {P_L_AINT_VOID, 1, 2, 0, ARITH_SIGNED, false},
      // Conversions: the node is the converted value.
      {P_LONG_TO_BYTE, 1, 4, ARITH_UNSIGNED, ARITH_SIGNED, true},
      {P_LONG_TO_BYTE, 1, 4, ARITH_UNSIGNED, ARITH_FLOAT, false},
      {P_SIGNCONV, 2, 1, ARITH_SIGNED, ARITH_SIGNED, true},
      {P_SIGNCONV, 2, 1, ARITH_FLOAT, ARITH_SIGNED, false},
      {P_UNSCONV, 4, 2, ARITH_SIGNED, ARITH_UNSIGNED, true},
      {P_UNSCONV, 2, 2, ARITH_SIGNED, ARITH_UNSIGNED, false},
      {P_TRI_TO_DOUBLE, 4, 3, ARITH_FLOAT, ARITH_FLOAT, true},
      {P_SIGNWORD_TO_TRI, 3, 2, ARITH_SIGNED, ARITH_SIGNED, true},
      {P_SIGNWORD_TO_TRI, 3, 2, ARITH_SIGNED, ARITH_UNSIGNED, false},
      {P_ZFILL_BYTE_SHIFT, 1, 1, ARITH_UNSIGNED, 0, true},
      {P_ZFILL_BYTE_SHIFT, 1, 1, ARITH_SIGNED, 0, false},
  };
  // Boundaries traced by the rows: P_BIG_OBJECT holds at 256 bytes but not 255, P_OVER_256_BYTES
  // at 257 but not 256, and P_LONG rejects a 4-byte float that P_DWORD accepts.
  for (auto &c : cases) {
    tree_node *n = leaf(OP_CONV, basic(c.size, c.arith));
    // A left child is attached only when a left size or class is given; a row with both zero tests
    // the node alone, with no left operand.
    if (c.left_size || c.left_arith) n->left = leaf(OP_ID, basic(c.left_size, c.left_arith));
    EXPECT_EQ(pred_eval(c.pred, n), c.expected) << pred_names[c.pred] << " " << c.size << " from " << c.left_size;
  }
  // A signed byte shifted left fills with zeros too.
  tree_node *shift = leaf(OP_SHL, basic(1, ARITH_SIGNED));
  // A signed byte shifted left still passes P_ZFILL_BYTE_SHIFT, unlike a signed byte conversion in
  // the table, because the operator is a shift.
  EXPECT_TRUE(pred_eval(P_ZFILL_BYTE_SHIFT, shift));
}

// A left operand that an operator works out, against one read where it is.
TEST_F(PredTest, LeftWorkedOutByAnOperator) {
  // Operators that compute a value (add, shift, call, conversion) count as worked out;
  // identifiers, dereferences, constants and register nodes are read where they are.
  const struct {
    uint32_t left_op;
    bool expected;
  } cases[] = {{OP_ADD, true}, {OP_SHL, true}, {OP_CALL, true}, {OP_CONV, true},    {OP_ID, false},
               {OP_DEREF, false}, {OP_CONST, false}, {OP_REG, false}, {OP_INAREG, false}};
  for (auto &c : cases) {
    tree_node *n = leaf(OP_ADD, basic(4, ARITH_UNSIGNED));
    n->left = leaf(c.left_op, basic(4, ARITH_UNSIGNED));
    EXPECT_EQ(pred_eval(P_LWORKED, n), c.expected) << lextab[c.left_op];
  }
  // A node with no left child never passes P_LWORKED.
  EXPECT_FALSE(pred_eval(P_LWORKED, leaf(OP_ID, basic(4, ARITH_UNSIGNED))));
}

// A word read through an address worked out at run time, against one at an
// object's address plus constants, which the memory rules reach directly.
TEST_F(PredTest, LeftReadThroughAWorkedOutAddress) {
  // Wraps an address in a word dereference that sits as the left operand of a comparison, the
  // shape P_LINDIRECT inspects.
  auto deref_of = [&](tree_node *address) {
    tree_node *n = leaf(OP_LT, basic(2, ARITH_UNSIGNED));
    n->left = leaf(OP_DEREF, basic(2, ARITH_UNSIGNED));
    n->left->left = address;
    return n;
  };
  // Adds a one-byte constant offset to a base address, as a structure member or fixed array
  // element would.
  auto plus_const = [&](tree_node *base) {
    tree_node *sum = leaf(OP_ADD, basic(2, ARITH_UNSIGNED));
    sum->left = base;
    sum->right = leaf(OP_CONST, basic(1, ARITH_SIGNED));
    return sum;
  };
  tree_node *object = leaf(OP_ADDR, basic(2, ARITH_UNSIGNED));
  object->left = leaf(OP_ID, basic(2, ARITH_UNSIGNED));
  // The address of an object, with or without a constant offset, is a fixed location, so
  // P_LINDIRECT is false in both cases.
  EXPECT_FALSE(pred_eval(P_LINDIRECT, deref_of(object)));
  tree_node *member = leaf(OP_ADDR, basic(2, ARITH_UNSIGNED));
  member->left = leaf(OP_ID, basic(2, ARITH_UNSIGNED));
  EXPECT_FALSE(pred_eval(P_LINDIRECT, deref_of(plus_const(member))));
  // A pointer variable's value, alone or plus a constant, is only known at run time, so the read
  // is indirect.
  EXPECT_TRUE(pred_eval(P_LINDIRECT, deref_of(leaf(OP_ID, basic(2, ARITH_UNSIGNED)))));
  EXPECT_TRUE(pred_eval(P_LINDIRECT, deref_of(plus_const(leaf(OP_ID, basic(2, ARITH_UNSIGNED))))));
  // Address plus a run-time index: the object part is fixed but the index is not, so the address
  // is still worked out.
  tree_node *indexed = leaf(OP_ADD, basic(2, ARITH_UNSIGNED));
  indexed->left = leaf(OP_ADDR, basic(2, ARITH_UNSIGNED));
  indexed->left->left = leaf(OP_ID, basic(2, ARITH_UNSIGNED));
  indexed->right = leaf(OP_ID, basic(1, ARITH_UNSIGNED));
  EXPECT_TRUE(pred_eval(P_LINDIRECT, deref_of(indexed)));
  // Without a dereference on the left the predicate is false.
  EXPECT_FALSE(pred_eval(P_LINDIRECT, leaf(OP_ID, basic(2, ARITH_UNSIGNED))));
}

// Each row is an unsigned constant of the given size, so the size decides which bits count: 255 is
// all ones in one byte and passes P_MINUS_ONE, while 0xFFFF in four bytes and 0xFF in two do not.
TEST_F(PredTest, ConstantValues) {
  struct {
    uint32_t pred;
    uint32_t size;
    int32_t value;
    bool expected;
  } cases[] = {
      {P_MINUS_ONE, 1, 255, true},          {P_MINUS_ONE, 1, -1, true},
      {P_MINUS_ONE, 4, 0xFFFF, false},      {P_MINUS_ONE, 4, -1, true},
      {P_MINUS_ONE, 2, 0xFF, false},        {P_POWER_OF_TWO, 1, 1, true},
      {P_POWER_OF_TWO, 1, 0, false},        {P_POWER_OF_TWO, 2, 96, false},
      {P_ONE_LESS_POWER_OF_TWO, 1, 7, true}, {P_ONE_LESS_POWER_OF_TWO, 1, 6, false},
      {P_ONEBIT, 4, INT32_MIN, true},       {P_ONEBIT, 2, 0, false},
      {P_ONEBIT_8, 2, 0x100, true},         {P_ONEBIT_8, 2, 0x80, false},
      {P_ONEBIT_16, 4, 0x800000, true},     {P_ONEBIT_24, 4, 0x1000000, true},
      {P_ONEBIT_24, 4, 0x800000, false},    {P_ONEBITCOMP, 1, 0xFE, true},
      {P_ONEBITCOMP, 2, 0xFE, false},       {P_ONEBITCOMP, 2, 0xFFFE, true},
      {P_SMALLNEG, 2, -256, true},          {P_SMALLNEG, 2, -257, false},
      {P_SMALLNEG, 2, 0, false},            {P_SECONDBYTE, 2, 0x1200, true},
      {P_SECONDBYTE, 2, 0x1201, false},     {P_THIRDBYTE, 4, 0x340000, true},
      {P_FOURTHBYTE, 4, int32_t(0x80000000u), true},
      {P_WORDCONST, 2, 0xFFFF, true},       {P_WORDCONST, 2, 0, false},
      {P_SMALLCONST, 1, 255, true},         {P_SMALLCONST, 2, 256, false},
      {P_ONE_TO_THREE, 1, 3, true},         {P_ONE_TO_THREE, 1, 4, false},
      {P_HEX80, 1, 128, true},              {P_ONETWENTYEIGHT, 1, 128, true},
      {P_EVENCONST, 1, 6, true},            {P_POSITIVE, 1, -1, false},
      {P_ISZERO, 1, 0, true},               {P_ISZERO, 1, 1, false},
  };
  // Worked rows: 96 is 0x60, two set bits, so not a power of two; 7 is 8 minus 1; P_ONEBITCOMP
  // holds for 0xFE in one byte (complement 0x01) but not in two (complement 0xFF01); P_SMALLNEG
  // takes -256 but neither -257 nor zero.
  for (auto &c : cases)
    EXPECT_EQ(pred_eval(c.pred, constant(c.size, c.value)), c.expected)
        << pred_names[c.pred] << " size " << c.size << " value " << c.value;
  // Value tests are tests of constants.
  EXPECT_FALSE(pred_eval(P_ISONE, leaf(OP_ID, type_uchar(), 1)));
}

// A floating constant is zero for both signs of zero; NaN compares unequal to everything, so it
// does not count as zero.
TEST_F(PredTest, FloatingZeroIsZeroButNanIsNot) {
  tree_node *zero = leaf(OP_FCONST, basic(4, ARITH_FLOAT));
  zero->fvalue = 0.0;
  EXPECT_TRUE(pred_eval(P_ISZERO, zero));
  zero->fvalue = -0.0;
  EXPECT_TRUE(pred_eval(P_ISZERO, zero));
  zero->fvalue = std::nan("");
  EXPECT_FALSE(pred_eval(P_ISZERO, zero));
}

TEST_F(PredTest, LoopCountsOfTheRightOperand) {
  // A void call whose right operand is a four-byte constant count, the operand that the loop
  // predicates read.
  auto loop = [&](int32_t count) {
    tree_node *n = leaf(OP_CALL, type_void());
    n->right = constant(4, count);
    return n;
  };
  // Bounds traced here: P_NOLOOP holds up to 6, P_ONELOOP up to 1792, which is 7 times 256, and
  // P_TWOLOOP up to 0x30300; one more than each fails.
  EXPECT_TRUE(pred_eval(P_NOLOOP, loop(6)));
  EXPECT_FALSE(pred_eval(P_NOLOOP, loop(7)));
  EXPECT_TRUE(pred_eval(P_ONELOOP, loop(1792)));
  EXPECT_FALSE(pred_eval(P_ONELOOP, loop(1793)));
  EXPECT_TRUE(pred_eval(P_TWOLOOP, loop(0x30300)));
  // No number is reported while counts stay in range.
  EXPECT_TRUE(captured_numbers().empty());
  EXPECT_FALSE(pred_eval(P_TWOLOOP, loop(0x30301)));
  EXPECT_FALSE(pred_eval(P_TWOLOOP, loop(0x40000)));  // once per position
  // The two out-of-range P_TWOLOOP counts above produce only one recorded number, not one per
  // call.
  EXPECT_EQ(captured_numbers(), std::vector<unsigned>{1355});
}

// The member carries a 3-bit field at offset 5: width predicates compare 3 exactly or as a lower
// bound, and P_ONEBITF fails because the width is not 1.
TEST_F(PredTest, BitFieldsWidthAndOffsetDownTheLeftChildren) {
  symbol *member = sym_new();
  member->bf_width = 3;
  member->bf_offset = 5;
  tree_node *field = leaf(OP_BITFIELD, type_uchar());
  field->member = member;
  EXPECT_TRUE(pred_eval(P_BITF_3BIT, field));
  EXPECT_FALSE(pred_eval(P_BITF_4BIT, field));
  EXPECT_TRUE(pred_eval(P_BITF_GE_3BIT, field));
  EXPECT_FALSE(pred_eval(P_BITF_GE_5BIT, field));
  EXPECT_FALSE(pred_eval(P_ONEBITF, field));
  // The offset predicates find the field by descending the left children, so an assignment whose
  // left operand is the field still reports offset 5.
  tree_node *assign = tree_make(OP_ASSIGN, field, constant(1, 1), type_uchar());
  EXPECT_TRUE(pred_eval(P_BITOFF_5, assign));
  EXPECT_FALSE(pred_eval(P_BITOFF_4, assign));
  // A node with no bit-field below it fails even the zero-offset test rather than defaulting to
  // zero.
  EXPECT_FALSE(pred_eval(P_BITOFF_0, constant(1, 0)));  // no bit-field at all
}

// Each row puts the given class bits on an identifier pointer of the given size; the rows show
// that size as well as bits decides, since the same bits pass P_MIXED_16_PTR at 2 bytes but not at
// 3.
TEST_F(PredTest, PointersByTheirTargets) {
  struct {
    uint32_t pred;
    uint32_t size;
    uint32_t bits;
    bool expected;
  } cases[] = {
      {P_CODE_8_PTR, 1, 0x40000, true},     {P_CODE_8_PTR, 1, 0x40001, false},
      {P_CODE_16_PTR, 2, 0x80000, true},    {P_CODE_16_PTR, 2, 0, false},
      {P_ACCESS_8_PTR, 1, 0x10000, true},   {P_ACCESS_8_PTR, 1, 0x30000, false},
      {P_FAR_16_PTR, 2, 0x80000, true},     {P_FAR_24_PTR, 2, 0x80000, false},
      {P_FAR_PTR, 3, 0xC0000, false},       {P_MIXED_16_PTR, 2, 0x60000, true},
      {P_MIXED_16_PTR, 2, 0x40000, false},  {P_MIXED_16_PTR, 3, 0x60000, false},
      {P_MIXED_24_PTR, 3, 0x40001, true},   {P_MIXED_24_PTR, 3, 0x20000, true},  // RAM alone takes the same test
      {P_MIXED_24_PTR, 3, 0x40000, false},
      {P_ANY_RAM_PTR, 2, 0x30001, true},    {P_ANY_RAM_PTR, 2, 0x40000, false},
      {P_ANY_RAM_PTR, 3, 0x30001, false},   {P_TRIPTR, 3, 0, true},
      {P_TBLPTRU_IS_ZERO, 2, 0xA0000, true}, {P_TBLPTRU_IS_ZERO, 2, 0x60000, false},
  };
  // On failure the bits print in hex to match the table.
  for (auto &c : cases)
    EXPECT_EQ(pred_eval(c.pred, with_targets(leaf(OP_ID, pointer(c.size)), c.bits)), c.expected)
        << pred_names[c.pred] << " size " << c.size << " bits " << std::hex << c.bits;
  // Program memory below 64K bytes keeps TBLPTRU zero for mixed pointers.
  emit_chip().rom_size = 0x8000;
  EXPECT_TRUE(pred_eval(P_TBLPTRU_IS_ZERO, with_targets(leaf(OP_ID, pointer(2)), 0x60000)));
  // P_NOT_PTR looks at the type only; no target set is needed for a plain byte to pass.
  EXPECT_FALSE(pred_eval(P_NOT_PTR, leaf(OP_ID, pointer(2))));
  EXPECT_TRUE(pred_eval(P_NOT_PTR, leaf(OP_ID, type_uchar())));
}

// These pointers have no target set, so the answer depends on whether pointer analysis has
// finished: before it a 1-byte pointer is not a code pointer and a 3-byte one is treated as mixed,
// and after it both answers flip.
TEST_F(PredTest, PointersWithoutTargetSetsDependOnTheFinishedGraph) {
  tree_node *one = leaf(OP_ID, pointer(1)), *three = leaf(OP_ID, pointer(3));
  EXPECT_FALSE(pred_eval(P_CODE_8_PTR, one));
  EXPECT_TRUE(pred_eval(P_MIXED_24_PTR, three));
  pointGraphCompleted = true;
  EXPECT_TRUE(pred_eval(P_CODE_8_PTR, one));
  EXPECT_FALSE(pred_eval(P_MIXED_24_PTR, three));
}

// The conversion and its operand start with the same class bits, so both sameness predicates hold;
// changing only the operand's bits breaks both, while P_PTRCONV still sees a pointer-to-pointer
// conversion.
TEST_F(PredTest, PointerSamenessAgainstTheLeftOperand) {
  tree_node *conv = with_targets(leaf(OP_CONV, pointer(2)), 0x20000);
  conv->left = with_targets(leaf(OP_ID, pointer(2)), 0x20000);
  EXPECT_TRUE(pred_eval(P_SAMEPTRFLAGS, conv));
  EXPECT_TRUE(pred_eval(P_SAMESAME, conv));
  conv->left->targets->class_bits = 0x10000;
  EXPECT_FALSE(pred_eval(P_SAMEPTRFLAGS, conv));
  EXPECT_FALSE(pred_eval(P_SAMESAME, conv));
  EXPECT_TRUE(pred_eval(P_PTRCONV, conv));
  // An integer converted to a pointer has no pointer on the left, so P_SAMESAME fails where the
  // other two predicates hold.
  tree_node *fromint = leaf(OP_CONV, pointer(2));
  fromint->left = leaf(OP_ID, basic(2, ARITH_UNSIGNED));
  EXPECT_TRUE(pred_eval(P_NONPTR_TO_PTR, fromint));
  EXPECT_TRUE(pred_eval(P_SAMENOTFTNPTR, fromint));
  EXPECT_TRUE(pred_eval(P_SAMESAME, fromint) == false);
}

TEST_F(PredTest, QualifiersAndStorage) {
  // Qualifiers are read from the node's type: volatile for the byte predicates, const for program
  // memory on a dereference.
  ctype *vol = type_qualify(type_uchar(), Q_VOLATILE);
  ctype *code = type_qualify(type_uchar(), Q_CONST);
  EXPECT_TRUE(pred_eval(P_BYTE_VOLATILE, leaf(OP_ID, vol)));
  EXPECT_FALSE(pred_eval(P_NONVOLATILE, leaf(OP_ID, vol)));
  EXPECT_TRUE(pred_eval(P_ISCODE, leaf(OP_DEREF, code)));
  EXPECT_FALSE(pred_eval(P_ISRAM, leaf(OP_DEREF, code)));
  // An automatic variable is in RAM whatever its type says.
  symbol *automatic = object("_a", code);
  // Storage class outranks the const type: automatic and parameter objects answer RAM, and only
  // the extern const table answers code.
  automatic->sclass = SC_AUTO;
  EXPECT_TRUE(pred_eval(P_ISRAM, id(automatic)));
  EXPECT_FALSE(pred_eval(P_ISCODE, id(automatic)));
  // So is a const parameter; only a const object of static storage
  // duration is in program memory.
  symbol *parameter = object("_p", code);
  parameter->sclass = SC_PARAM;
  EXPECT_TRUE(pred_eval(P_ISRAM, id(parameter)));
  EXPECT_FALSE(pred_eval(P_ISCODE, id(parameter)));
  symbol *table = object("_t", code);
  EXPECT_TRUE(pred_eval(P_ISCODE, id(table)));
  EXPECT_FALSE(pred_eval(P_ISRAM, id(table)));
  // Through an object's address, the object tells, not the pointed-to type.
  for (symbol *s : {automatic, table}) {
    tree_node *address = tree_make(OP_ADDR, id(s), nullptr, pointer(2, code));
    // The address node takes its target set from the symbol and an indirection level of zero, so
    // the predicate follows the object rather than the type.
    address->targets = sym_ptr_targets(s);
    address->indir = 0;
    tree_node *star = tree_make(OP_DEREF, address, nullptr, code);
    EXPECT_EQ(pred_eval(P_ISRAM, star), s == automatic) << s->name;
  }
  // A laid-out 6-byte structure is a structure but too large for P_SMALLSTRUCT.
  ctype *record = type_new(TY_STRUCT);
  record->size = 6;
  record->laid_out = true;
  EXPECT_TRUE(pred_eval(P_STRUCTURE, leaf(OP_ID, record)));
  EXPECT_FALSE(pred_eval(P_SMALLSTRUCT, leaf(OP_ID, record)));
  EXPECT_TRUE(pred_eval(P_PTR_TO_STRUCT, leaf(OP_ID, pointer(2, record))));
  // A word read through a pointer plus the constant 2 is the shape P_STARINC accepts.
  tree_node *plus = tree_make(OP_ADD, leaf(OP_ID, pointer(2)), constant(2, 2), pointer(2));
  tree_node *star = tree_make(OP_DEREF, plus, nullptr, basic(2, ARITH_UNSIGNED));
  EXPECT_TRUE(pred_eval(P_STARINC, star));
}

TEST_F(PredTest, RegistersAndNamedObjects) {
  // A symbol counts as held in a register only when SYM2_IN_REGISTER is set as well as reg.
  symbol *w = object("_w", type_uchar());
  w->reg = REG_WREG;
  w->flags2 |= SYM2_IN_REGISTER;
  symbol *p = object("_p", pointer(2));
  p->reg = REG_FSR1;
  p->flags2 |= SYM2_IN_REGISTER;
  // Given a register but kept in memory here: it is a memory operand.
  symbol *released = object("_released", type_uchar());
  released->reg = REG_WREG;
  EXPECT_FALSE(pred_eval(P_HASWREG, id(released)));
  EXPECT_TRUE(pred_eval(P_HASWREG, id(w)));
  // A register node carries its register number in value, so only REG_WREG passes P_HASWREG.
  EXPECT_TRUE(pred_eval(P_HASWREG, leaf(OP_REG, type_uchar(), REG_WREG)));
  EXPECT_FALSE(pred_eval(P_HASWREG, leaf(OP_REG, type_uchar(), REG_PRODL)));
  EXPECT_TRUE(pred_eval(P_HASBYTEREG, id(w)));
  EXPECT_TRUE(pred_eval(P_HASWORDREG, id(p)));
  EXPECT_TRUE(pred_eval(P_ISFSR, id(p)));
  EXPECT_FALSE(pred_eval(P_ISFSR, id(w)));
  // These predicates match the named helper objects by name.
  EXPECT_TRUE(pred_eval(P_DELAY, id(object("___delay", type_void()))));
  EXPECT_TRUE(pred_eval(P_BDIVOP, id(object("___lbdiv", type_void()))));
  EXPECT_TRUE(pred_eval(P_NOT_VA_START, id(w)));
  // P_ISWREG tests the absolute address, not the name: the same symbol fails once moved to 0x200.
  symbol *wreg = object("_WREG", type_uchar());
  wreg->flags |= SYM_ABSOLUTE;
  wreg->address = 0xFE8;
  EXPECT_TRUE(pred_eval(P_ISWREG, id(wreg)));
  wreg->address = 0x200;
  EXPECT_FALSE(pred_eval(P_ISWREG, id(wreg)));
}

TEST_F(PredTest, BanksOfPlacedObjects) {
  // Places a symbol at an absolute address so the bank predicates can see where its bytes fall.
  auto at = [&](ctype *type, uint64_t address) {
    symbol *s = object("_v", type);
    s->flags |= SYM_ABSOLUTE;
    s->address = address;
    return id(s);
  };
  ctype *word = basic(2, ARITH_UNSIGNED);
  // A word at 0x1FF has bytes at 0x1FF and 0x200, which lie in different 256-byte pages, while one
  // at 0x300 keeps both bytes in one.
  EXPECT_TRUE(pred_eval(P_TRANSBANK_ID, at(word, 0x1FF)));   // its bytes in two banks
  EXPECT_FALSE(pred_eval(P_INTRABANK_ID, at(word, 0x1FF)));
  EXPECT_TRUE(pred_eval(P_INTRABANK_ID, at(word, 0x300)));
  // Placement near the bottom of memory decides P_COMMON_ID: 0x10 passes and 0x60 does not;
  // P_COMMON_HI_ID passes at 0xF80 but not at 0x10.
  EXPECT_TRUE(pred_eval(P_COMMON_ID, at(word, 0x10)));
  EXPECT_FALSE(pred_eval(P_COMMON_ID, at(word, 0x60)));
  EXPECT_TRUE(pred_eval(P_COMMON_HI_ID, at(type_uchar(), 0xF80)));
  EXPECT_FALSE(pred_eval(P_COMMON_HI_ID, at(type_uchar(), 0x10)));
  // Bank 15 crosses only under the chip option.
  EXPECT_FALSE(pred_eval(P_TRANSBANK_ID, at(word, 0xF10)));
  emit_chip().options[0] = CHIP_OPT_BANK15_SPLIT;
  EXPECT_TRUE(pred_eval(P_TRANSBANK_ID, at(word, 0xF10)));
  // A far object is never banked.
  EXPECT_FALSE(pred_eval(P_TRANSBANK_ID, at(type_qualify(word, Q_FAR), 0x1FF)));
  // 0x310 and 0x320 share a 256-byte page; 0x420 does not.
  tree_node *pair = tree_make(OP_ASSIGN, at(word, 0x310), at(word, 0x320), word);
  EXPECT_TRUE(pred_eval(P_SAMEBANK, pair));
  pair->right = at(word, 0x420);
  EXPECT_FALSE(pred_eval(P_SAMEBANK, pair));
  // A store that selects the destination's bank once takes it only within one bank.
  ctype *lng = basic(4, ARITH_SIGNED);
  // A 4-byte long at 0x3FC ends at 0x3FF, inside one page, but at 0x3FE it runs to 0x401 and
  // crosses, so the single bank selection no longer covers it.
  EXPECT_TRUE(pred_eval(P_LINTRABANK, tree_make(OP_ASSIGN, at(lng, 0x3FC), at(word, 0x320), lng)));
  EXPECT_FALSE(pred_eval(P_LINTRABANK, tree_make(OP_ASSIGN, at(lng, 0x3FE), at(word, 0x320), lng)));
  // A source at 0x20 passes with a destination at 0x310, although the two are in different
  // 256-byte pages.
  pair->right = at(word, 0x20);
  EXPECT_TRUE(pred_eval(P_SAMEBANK, pair));
}

TEST_F(PredTest, BitObjects) {
  // Bit objects take a bit address, eight times the byte address of the byte holding the bit.
  auto bit_at = [&](bool absolute, uint64_t bit_address) {
    symbol *s = object("_flag", type_bit());
    if (absolute) s->flags |= SYM_ABSOLUTE;
    s->address = bit_address;
    return id(s);
  };
  // A bit that is not absolutely placed, and one placed in byte 0x10, both count as common; one in
  // byte 0x300 does not.
  EXPECT_TRUE(pred_eval(P_ISCOMBIT, bit_at(false, 0)));
  EXPECT_TRUE(pred_eval(P_ISCOMBIT, bit_at(true, 0x10 * 8)));
  EXPECT_FALSE(pred_eval(P_ISCOMBIT, bit_at(true, 0x300 * 8)));
  // A bit in byte 0xF10 passes these two predicates only under the chip option, and P_ISBSR15BIT
  // also needs absolute placement.
  EXPECT_FALSE(pred_eval(P_ISQBIT, bit_at(true, 0xF10 * 8)));
  EXPECT_FALSE(pred_eval(P_ISBSR15BIT, bit_at(true, 0xF10 * 8)));
  emit_chip().options[0] = CHIP_OPT_BANK15_SPLIT;
  EXPECT_TRUE(pred_eval(P_ISQBIT, bit_at(true, 0xF10 * 8)));
  EXPECT_TRUE(pred_eval(P_ISBSR15BIT, bit_at(true, 0xF10 * 8)));
  EXPECT_FALSE(pred_eval(P_ISBSR15BIT, bit_at(false, 0xF10 * 8)));
  EXPECT_TRUE(pred_eval(P_BOOLEAN, bit_at(false, 0)));
}

TEST_F(PredTest, ShapesOfTheOperands) {
  // Sameness is judged by the objects named, so x with x matches and x with y does not, whichever
  // side the constant is on.
  symbol *x = object("_x", type_uchar()), *y = object("_y", type_uchar());
  ctype *byte = type_uchar();
  EXPECT_TRUE(pred_eval(P_SAME_SUBTREES, tree_make(OP_ADD, id(x), id(x), byte)));
  EXPECT_FALSE(pred_eval(P_SAME_SUBTREES, tree_make(OP_ADD, id(x), id(y), byte)));
  // x = x + 5 and x = 5 + x.
  EXPECT_TRUE(pred_eval(P_SAMEID, tree_make(OP_ASSIGN, id(x), tree_make(OP_ADD, id(x), constant(1, 5), byte), byte)));
  EXPECT_TRUE(
      pred_eval(P_X_EQ_CONST_OP_X, tree_make(OP_ASSIGN, id(x), tree_make(OP_ADD, constant(1, 5), id(x), byte), byte)));
  // *p = *(p - 2) moves through one pointer; *p = *(q - 2) and *p = *p do not.
  ctype *word = basic(2, ARITH_UNSIGNED), *to_word = pointer(2, word);
  symbol *p = object("_p", to_word), *q = object("_q", to_word);
  // Builds *to = from for word objects reached through pointer symbols.
  auto move = [&](symbol *to, tree_node *from) {
    return tree_make(OP_ASSIGN, tree_make(OP_DEREF, id(to), nullptr, word), from, word);
  };
  // Builds *(s + k), a word read at a constant offset from pointer s.
  auto at = [&](symbol *s, int32_t k) {
    return tree_make(OP_DEREF, tree_make(OP_ADD, id(s), constant(2, k), to_word), nullptr, word);
  };
  // P_SAME_HELD needs the same pointer on both sides and an actual offset: through q, or with no
  // offset at all, it fails.
  EXPECT_TRUE(pred_eval(P_SAME_HELD, move(p, at(p, -2))));
  EXPECT_FALSE(pred_eval(P_SAME_HELD, move(p, at(q, -2))));
  EXPECT_FALSE(pred_eval(P_SAME_HELD, move(p, tree_make(OP_DEREF, id(p), nullptr, word))));
  // (x << 4) | (x >> 4), and x = (x << 4) + (x >> 4).
  auto swap = [&](symbol *a, symbol *b) {
    // The two halves of a nibble swap of one byte: a left and a right shift by 4.
    return std::make_pair(tree_make(OP_SHL, id(a), constant(1, 4), byte), tree_make(OP_SHR, id(b), constant(1, 4), byte));
  };
  auto [shl, shr] = swap(x, x);
  // The swap pattern holds only when both shifts read the same object, and is accepted combined
  // with or, or with add inside an assignment back to x.
  EXPECT_TRUE(pred_eval(P_USE_SWAPF, tree_make(OP_OR, shl, shr, byte)));
  auto [shl2, shr2] = swap(x, y);
  EXPECT_FALSE(pred_eval(P_USE_SWAPF, tree_make(OP_OR, shl2, shr2, byte)));
  auto [shl3, shr3] = swap(x, x);
  EXPECT_TRUE(pred_eval(P_USE_SWAPF, tree_make(OP_ASSIGN, id(x), tree_make(OP_ADD, shl3, shr3, byte), byte)));
  // x = (x << 1) | 1 sets a bit, as x = (x >> 1) | 128 does.
  auto bsf = [&](uint32_t shift, int32_t bit) {
    tree_node *moved = tree_make(shift, id(x), constant(1, 1), byte);
    return tree_make(OP_ASSIGN, id(x), tree_make(OP_OR, moved, constant(1, bit), byte), byte);
  };
  // The bit must be the one the shift has just cleared: 1 after a left shift, 128 after a right
  // one; 128 after a left shift fails.
  EXPECT_TRUE(pred_eval(P_BSF_SHIFT, bsf(OP_SHL, 1)));
  EXPECT_TRUE(pred_eval(P_BSF_SHIFT, bsf(OP_SHR, 128)));
  EXPECT_FALSE(pred_eval(P_BSF_SHIFT, bsf(OP_SHL, 128)));
}

// A signed word widened from a value that is never negative widens as an
// unsigned one; the range comes from unsigned operands, constants, sums,
// products, masks and shifts, and anything that may wrap or be negative
// gives up.
TEST_F(PredTest, OperandsKnownNeverNegative) {
  // Each case value is a signed word; the loop wraps it in a widening to a 4-byte signed type, and
  // P_LNONNEG asks whether the word under that conversion can be negative.
  ctype *byte = basic(1, ARITH_UNSIGNED), *sbyte = basic(1, ARITH_SIGNED), *word = basic(2, ARITH_SIGNED);
  auto widened = [&](ctype *from) { return tree_make(OP_CONV, id(object("_b", from)), nullptr, word); };
  auto k = [&](int32_t v) { return leaf(OP_CONST, word, v); };
  struct {
    const char *what;
    tree_node *value;
    bool nonneg;
  } cases[] = {
      {"(int)u8 + 1", tree_make(OP_ADD, widened(byte), k(1), word), true},
      {"(int)s8 + 1", tree_make(OP_ADD, widened(sbyte), k(1), word), false},
      {"(int)u8 * 100", tree_make(OP_MUL, widened(byte), k(100), word), true},
      {"(int)u8 * 200: may wrap", tree_make(OP_MUL, widened(byte), k(200), word), false},
      {"(int)u8 + -1", tree_make(OP_ADD, widened(byte), k(-1), word), false},
      {"w & 7FFFh", tree_make(OP_AND, id(object("_w", word)), k(0x7FFF), word), true},
      {"w & 8000h", tree_make(OP_AND, id(object("_w", word)), k(-0x8000), word), false},
      {"((int)u8 + 255) >> 1", tree_make(OP_SHR, tree_make(OP_ADD, widened(byte), k(255), word), k(1), word), true},
      {"a signed word", id(object("_w", word)), false},
  };
  for (auto &c : cases) {
    tree_node *n = tree_make(OP_CONV, c.value, nullptr, basic(4, ARITH_SIGNED));
    EXPECT_EQ(pred_eval(P_LNONNEG, n), c.nonneg) << c.what;
    // Each case tree is freed after its check.
    tree_free(n);
  }
}

// Numbers 0 and PRED_COUNT + 1 have no test: pred_eval returns false and reports a number each
// time.
TEST_F(PredTest, ANumberWithoutATestReportsItsName) {
  tree_node *n = constant(1, 0);
  EXPECT_TRUE(pred_eval(P_ALWAYS_TRUE, n));
  EXPECT_FALSE(pred_eval(PRED_COUNT + 1, n));
  EXPECT_FALSE(pred_eval(0, n));
  // Negated, the missing test holds, and is still reported.
  EXPECT_TRUE(pred_word_holds(PRED_NEGATE | (PRED_COUNT + 1), n));
  EXPECT_EQ(captured_numbers(), (std::vector<unsigned>{689, 689, 689}));
  // For a real predicate the negation bit inverts its answer: the zero constant is not one, so the
  // negated word holds.
  EXPECT_TRUE(pred_word_holds(uint32_t(PRED_NEGATE) | P_ISONE, n));
  EXPECT_FALSE(pred_word_holds(P_ISONE, n));
}

// Runs every predicate number from 1 to PRED_COUNT once on a zero byte constant; any number
// without a test would report and leave the capture list non-empty.
TEST_F(PredTest, EveryNumberHasATest) {
  tree_node *n = constant(1, 0);
  for (uint32_t k = 1; k <= PRED_COUNT; k++) pred_eval(k, n);
  EXPECT_TRUE(captured_numbers().empty());
}

}  // namespace
