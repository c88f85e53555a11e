// The chip description, the placement of variables into banks, pointer
// sizes from their targets and the size of enumerations.
#include <gtest/gtest.h>

#include <string>

#include "codegen/model/optim.h"
#include "codegen/model/progstate.h"
#include "codegen/model/ptrtargets.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/types.h"
#include "codegen/target/asmbuf.h"
#include "codegen/target/emitq.h"
#include "codegen/target/memmodel.h"
#include "common/memspace.h"
#include "common/vector.h"
#include "tests/support/test_support.h"

namespace {

// Each test starts from fresh types, a reset memory model, captured messages and output, and
// emptied object lists, on a PIC18F452 whose access bank is 0h-5Fh and whose RAM runs 60h-5FFh.
struct MemModelTest : ::testing::Test {
  std::string written;
  void SetUp() override {
    sym_init_types();
    memmodel_reset();
    capture_messages();
    out_capture(&written);
    // The loop covers every list number from OBJ_CONST to OBJ_UNINITIALISED, so no variable from
    // an earlier test is placed again.
    for (uint8_t list = OBJ_CONST; list <= OBJ_UNINITIALISED; list++) vec_clear(optim_object_list(list));
    // The processor line comes first, then the memory classes; tests that describe another chip
    // call memmodel_reset before chip.
    chip("PIC18F452,1,32768,0,31,1,0", "COMRAM=0h-5Fh", "RAM=60h-5FFh");
  }
  void TearDown() override {
    out_capture(nullptr);
    // pointGraphCompleted is global and two tests set it; clearing it here keeps later tests out
    // of the analysed state.
    pointGraphCompleted = false;
  }
  static void chip(const char *pic, const char *comram, const char *ram) {
    emit_parse_chip_option(pic);
    emit_parse_chip_option(comram);
    emit_parse_chip_option(ram);
  }
  // Makes a static object with the given use count; OBJ_NONE leaves it out of every placement
  // list, as the pointer owners in PointerSizeFollowsTargets are.
  static symbol *variable(const char *name, ctype *type, uint8_t list, uint16_t uses = 1) {
    symbol *s = sym_new();
    sym_set_names(s, name);
    s->type = type;
    s->sclass = SC_STATIC;
    s->kind = SK_OBJECT;
    s->use_count = uses;
    if (list != OBJ_NONE) vec_push(optim_object_list(list), s);
    return s;
  }
  // Passes until nothing moves.
  static void place() {
    // emit_place_variables returns the symbols it moved, which the caller frees; the first pass
    // that moves nothing ends placement, and nine passes that all move something fail the test.
    for (int pass = 0; pass < 9; pass++) {
      vec *moved = emit_place_variables();
      uint32_t n = vec_size(moved);
      vec_free(moved);
      if (!n) return;
    }
    // FAIL in a helper only returns from place, so the test body goes on and its own checks also
    // report.
    FAIL() << "placement does not settle";
  }
};

TEST_F(MemModelTest, ChipDescription) {
  EXPECT_STREQ(emit_processor_name(), "18F452");
  EXPECT_EQ(emit_chip().rom_size, 32768u);
  // The fields after the ROM size are option words counted from zero: 0 is word 0 and 31 is word
  // 1.
  EXPECT_EQ(emit_chip().options[1], 31u);
  EXPECT_EQ(emit_chip().comram_top, 0x5fu);
  EXPECT_EQ(memmodel().ram_top, 0x5ffu);
  // A 32768-byte ROM takes two-byte code pointers; the 131072-byte ROM of the 18F8722 needs three.
  EXPECT_EQ(emit_code_ptr_size(), 2u);
  emit_parse_chip_option("PIC18F8722,1,131072,0,31,1,0");
  EXPECT_EQ(emit_code_ptr_size(), 3u);
  emit_parse_chip_option("REALICE=257");
  EXPECT_TRUE(memmodel().has_realice);
  EXPECT_EQ(memmodel().realice, 257);
  EXPECT_TRUE(captured_numbers().empty());
  // A processor line that stops after the ROM size is reported as message 680.
  emit_parse_chip_option("PIC18F452,1,32768");
  EXPECT_EQ(captured_numbers(), std::vector<unsigned>{680});
}

TEST_F(MemModelTest, MissingClassesAreReported) {
  // The reset drops the COMRAM and RAM classes from SetUp; with nothing to place there is no
  // message, but one variable brings 1246 and 1247.
  memmodel_reset();
  emit_parse_chip_option("PIC18F452,1,32768,0,31,1,0");
  vec_free(emit_place_variables());
  EXPECT_TRUE(captured_numbers().empty()) << "nothing to place";
  variable("_v", type_uchar(), OBJ_UNINITIALISED);
  vec_free(emit_place_variables());
  EXPECT_EQ(captured_numbers(), (std::vector<unsigned>{1246, 1247}));
}

// Nine bits of one list take two access-bank bytes; the bits of the
// zero-initialised list open a byte of their own.
TEST_F(MemModelTest, BitsPackEightToAByte) {
  std::vector<symbol *> general, zeroed;
  for (int k = 0; k < 9; k++) general.push_back(variable(("_g" + std::to_string(k)).c_str(), type_bit(), OBJ_ABSOLUTE_OR_PERSISTENT));
  zeroed.push_back(variable("_z", type_bit(), OBJ_UNINITIALISED));
  place();
  // Bit addresses are the byte times 8 plus the bit, so the first eight bits share a byte and the
  // ninth starts a new byte at bit 0.
  uint32_t first = uint32_t(general[0]->address / 8);
  for (int k = 0; k < 8; k++) EXPECT_EQ(general[k]->address, first * 8 + k);
  EXPECT_EQ(general[8]->address % 8, 0u);
  EXPECT_NE(general[8]->address / 8, first);
  uint32_t zbyte = uint32_t(zeroed[0]->address / 8);
  EXPECT_NE(zbyte, first);
  EXPECT_NE(zbyte, general[8]->address / 8);
  for (symbol *s : general) EXPECT_EQ(memmodel_bank(s), BANK_COMMON);
  EXPECT_TRUE(emit_in_access_ram(zbyte));
}

// Lighter variables (size times uses) are placed first: the access bank
// fills, then the banks; a block across a bank boundary has no one bank.
TEST_F(MemModelTest, BanksFollowAddresses) {
  // Weights are size times uses: fill 0x5f, low 0xa0, across 0x20*10 = 0x140, placed in that
  // order; low runs from 0x60 to exactly 0xFF, so across starts bank 1 at 0x100.
  symbol *fill = variable("_fill", type_array_of(type_uchar(), 0x5f), OBJ_UNINITIALISED, 1);
  symbol *low = variable("_low", type_array_of(type_uchar(), 0xa0), OBJ_UNINITIALISED, 1);
  symbol *across = variable("_across", type_array_of(type_uchar(), 0x20), OBJ_UNINITIALISED, 10);
  place();
  EXPECT_EQ(memmodel_bank(fill), BANK_COMMON);
  EXPECT_EQ(low->address, 0x60u);
  EXPECT_EQ(memmodel_bank(low), 0);
  EXPECT_EQ(across->address, 0x100u);
  EXPECT_EQ(memmodel_bank(across), 1);
  EXPECT_TRUE(fill->flags & SYM_ABSOLUTE) << "a settled placement writes variables as equates";

  // A second chip and fresh lists: straddle weighs 0xb0*2 and from 0x60 runs to 0x10F, across the
  // bank 0 to bank 1 boundary.
  memmodel_reset();
  SetUp();
  variable("_fill", type_array_of(type_uchar(), 0x5f), OBJ_UNINITIALISED, 1);
  symbol *straddle = variable("_straddle", type_array_of(type_uchar(), 0xb0), OBJ_UNINITIALISED, 2);
  place();
  EXPECT_EQ(straddle->address, 0x60u);
  EXPECT_EQ(memmodel_bank(straddle), BANK_CROSSING);
}

// RAM as the driver describes it includes the access bank: a block that
// starts there and runs past its end is reached through BSR, as bank 0.
TEST_F(MemModelTest, BlocksLeavingTheAccessBankAreBanked) {
  memmodel_reset();
  // RAM here is six 256-byte banks from 0h, so it overlaps the 0h-7Fh access bank, and a 0x90-byte
  // block starting below 0x80 must end past 0x7F.
  chip("PIC18F452,1,32768,0,31,1,0", "COMRAM=0h-7Fh", "RAM=0h-0FFhx6");
  symbol *big = variable("_big", type_array_of(type_uchar(), 0x90), OBJ_UNINITIALISED, 1);
  place();
  ASSERT_LT(big->address, 0x80u);
  EXPECT_EQ(memmodel_bank(big), 0);
}

TEST_F(MemModelTest, NearVariablesNeedTheOptionWord) {
  // Word 3 is 0 here, so near lands at 0x60, outside the access bank.
  variable("_fill", type_array_of(type_uchar(), 0x50), OBJ_UNINITIALISED, 1);
  symbol *near = variable("_near", type_qualify(type_array_of(type_uchar(), 0x20), Q_NEAR), OBJ_UNINITIALISED, 1);
  place();
  EXPECT_EQ(near->address, 0x60u) << "without option word 3 a near variable is placed like any other";
  memmodel_reset();
  SetUp();
  // The last field, option word 3, is now 1, and the near variable goes into the access bank at 1
  // rather than 0.
  emit_parse_chip_option("PIC18F452,1,32768,0,31,1,1");
  near = variable("_near", type_qualify(type_array_of(type_uchar(), 0x20), Q_NEAR), OBJ_UNINITIALISED, 1);
  variable("_fill", type_array_of(type_uchar(), 0x50), OBJ_UNINITIALISED, 1);
  place();
  EXPECT_EQ(memmodel_bank(near), BANK_COMMON);
  EXPECT_EQ(near->address, 1u) << "address 0 is the null pointer's";
}

TEST_F(MemModelTest, FullMemoryIsReported) {
  // 0x700 bytes exceed the 0x600 bytes of 0h-5FFh, so one pass gives message 1250 and leaves the
  // variable unplaced, with no bank.
  symbol *huge = variable("_huge", type_array_of(type_uchar(), 0x700), OBJ_UNINITIALISED);
  vec_free(emit_place_variables());
  EXPECT_EQ(captured_numbers(), std::vector<unsigned>{1250});
  EXPECT_EQ(memmodel_bank(huge), BANK_UNKNOWN);
  EXPECT_FALSE(huge->flags & SYM_PLACED);
}

TEST_F(MemModelTest, InitialisedDataIsOneBlock) {
  // type_int takes two bytes, so b follows a at a+2; the one data range is inclusive, its hi being
  // b's single byte.
  symbol *a = variable("_a", type_int(), OBJ_INITIALISED);
  symbol *b = variable("_b", type_uchar(), OBJ_INITIALISED);
  place();
  EXPECT_EQ(b->address, a->address + 2);
  EXPECT_EQ(memmodel().data_block, a->address);
  ASSERT_NE(memmodel().data_ranges, nullptr);
  EXPECT_EQ(memmodel().data_ranges->lo, a->address);
  EXPECT_EQ(memmodel().data_ranges->hi, b->address);
  // Placement itself writes no reference to __activetblptr here.
  EXPECT_EQ(written.find("__activetblptr"), std::string::npos) << "a program without main";
}

// The start-up code clears the ranges of placed and absolute variables, but
// not an object the program put at a special function register.
TEST_F(MemModelTest, ClearedRangesLeaveRegistersAlone) {
  // 0xFF2 lies in the access bank's register area, so the range list keeps v's byte and 0x200 but
  // never 0xFF2.
  symbol *sfr = variable("_INTCON", type_qualify(type_uchar(), Q_VOLATILE), OBJ_ABSOLUTE_OR_PERSISTENT);
  sfr->flags |= SYM_ABSOLUTE;
  sfr->address = 0xFF2;
  symbol *fixed = variable("_fixed", type_uchar(), OBJ_ABSOLUTE_OR_PERSISTENT);
  fixed->flags |= SYM_ABSOLUTE;
  fixed->address = 0x200;
  symbol *v = variable("_v", type_uchar(), OBJ_UNINITIALISED);
  place();
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  for (const mem_range *r = memmodel().absbss; r; r = r->next) ranges.push_back({r->lo, r->hi});
  EXPECT_EQ(ranges, (std::vector<std::pair<uint32_t, uint32_t>>{{uint32_t(v->address), uint32_t(v->address)}, {0x200, 0x200}}));
  EXPECT_EQ(memmodel_bank(sfr), BANK_COMMON);
  EXPECT_EQ(memmodel_bank(fixed), 2);
}

struct pointer_case {
  const char *what;
  uint32_t targets;  // 1 null, 2 access-bank object, 4 banked object, 8 const object
  uint32_t rom_top;  // highest program memory address
  // The expected pointer size in bytes.
  uint32_t size;
};

// Two bytes reach all data memory; three only where program memory, which
// a const target may lie in, is larger than 64 KiB. Before the analysis
// knows the targets the size is already the one kept.
TEST_F(MemModelTest, PointerSizeFollowsTargets) {
  // fill takes the access bank, banked at 200 uses lands in bank 0, and table lies in the const
  // list.
  symbol *fill = variable("_fill", type_array_of(type_uchar(), 0x5f), OBJ_UNINITIALISED, 1);
  symbol *banked = variable("_banked", type_uchar(), OBJ_UNINITIALISED, 200);
  symbol *table = variable("_table", type_qualify(type_uchar(), Q_CONST), OBJ_CONST, 2);
  place();
  ASSERT_EQ(memmodel_bank(fill), BANK_COMMON);
  ASSERT_EQ(memmodel_bank(banked), 0);
  const pointer_case cases[] = {
      {"null only", 1, 0x7FFF, 2},         {"access only", 2, 0x7FFF, 2},
      {"null and access", 3, 0x7FFF, 2},   {"banked", 4, 0x7FFF, 2},
      {"access, big chip", 2, 0x1FFFF, 2}, {"const, small chip", 8, 0x7FFF, 2},
      {"const, big chip", 8, 0x1FFFF, 3},  {"const and RAM, big chip", 8 | 4, 0x1FFFF, 3},
  };
  // Before the analysis only the null bit is set and no target is added, yet every expected size
  // is the analysed one.
  for (bool analysed : {false, true}) {
    pointGraphCompleted = analysed;
    for (const pointer_case &c : cases) {
      // Each case writes the highest program address into rom_size: 0x7FFF for a small chip,
      // 0x1FFFF for one past 64 KiB.
      emit_chip().rom_size = c.rom_top;
      // A fresh unplaced owner each case; bit 8 makes it a pointer to const uchar.
      symbol *owner = variable("_p", type_derive(c.targets & 8 ? type_qualify(type_uchar(), Q_CONST) : type_uchar(),
                                                 TY_POINTER),
                               OBJ_NONE);
      ptr_targets *set = sym_ptr_targets(owner);
      if (c.targets & 1) set->class_bits |= TARGET_NULL;
      if (analysed && (c.targets & 2)) ptr_targets_add(set, sym_ptr_targets(fill));
      if (analysed && (c.targets & 4)) ptr_targets_add(set, sym_ptr_targets(banked));
      if (analysed && (c.targets & 8)) ptr_targets_add(set, sym_ptr_targets(table));
      EXPECT_EQ(emit_pointer_size(set), c.size) << c.what << (analysed ? "" : ", before the analysis");
    }
  }
}

// An object's address points where the object lies, whatever the object
// itself points to: a const table's may lie past 64K, a pointer variable in
// RAM to const data is still in RAM.
TEST_F(MemModelTest, AddressSizeFollowsTheObject) {
  symbol *banked = variable("_banked", type_uchar(), OBJ_UNINITIALISED, 200);
  symbol *table = variable("_table", type_qualify(type_uchar(), Q_CONST), OBJ_CONST, 2);
  symbol *to_const = variable("_pc", type_derive(type_qualify(type_uchar(), Q_CONST), TY_POINTER), OBJ_UNINITIALISED);
  place();
  // to_const points at table, but its own address is in RAM, so on the big chip it takes two bytes
  // while table takes three.
  pointGraphCompleted = true;
  ptr_targets_add(sym_ptr_targets(to_const), sym_ptr_targets(table));
  const struct {
    const char *what;
    symbol *object;
    uint32_t rom_top, size;
  } cases[] = {
      {"RAM object, small chip", banked, 0x7FFF, 2},   {"RAM object, big chip", banked, 0x1FFFF, 2},
      {"const object, small chip", table, 0x7FFF, 2},  {"const object, big chip", table, 0x1FFFF, 3},
      {"pointer to const, big chip", to_const, 0x1FFFF, 2},
  };
  for (const auto &c : cases) {
    emit_chip().rom_size = c.rom_top;
    // rom_size is written per case, and nothing in this test restores it.
    EXPECT_EQ(emit_address_size(sym_ptr_targets(c.object)), c.size) << c.what;
  }
}

// A lo..hi enumerator range with the expected size, arithmetic and whether message 700 is given.
struct enum_case {
  int32_t lo, hi;
  uint32_t size;
  uint8_t arith;
  bool warns;
};

TEST_F(MemModelTest, EnumerationRange) {
  // -1..127 fits a signed byte, but -1..128 needs two bytes; 0..0x10000 and -0x8001..0 overflow
  // two bytes, keep size 2 and warn.
  const enum_case cases[] = {
      {0, 255, 1, ARITH_UNSIGNED, false},    {0, 256, 2, ARITH_UNSIGNED, false},
      {-1, 127, 1, ARITH_SIGNED, false},     {-1, 128, 2, ARITH_SIGNED, false},
      {-129, 0, 2, ARITH_SIGNED, false},     {0, 0xFFFF, 2, ARITH_UNSIGNED, false},
      {0, 0x10000, 2, ARITH_UNSIGNED, true}, {-0x8001, 0, 2, ARITH_SIGNED, true},
  };
  for (const enum_case &c : cases) {
    // Capturing again each case lets a non-warning case after a warning one still expect no
    // numbers.
    capture_messages();
    // A zeroed enum type; only emit_enum_range sets its size and arithmetic.
    ctype t{};
    t.kind = TY_ENUM;
    emit_enum_range(&t, c.lo, c.hi);
    EXPECT_EQ(t.size, c.size) << c.lo << ".." << c.hi;
    EXPECT_EQ(t.arith, c.arith) << c.lo << ".." << c.hi;
    EXPECT_EQ(captured_numbers(), c.warns ? std::vector<unsigned>{700} : std::vector<unsigned>{}) << c.lo << ".." << c.hi;
  }
}

}  // namespace
