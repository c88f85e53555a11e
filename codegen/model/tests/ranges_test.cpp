// The values byte and word locals hold at each statement, followed through
// jumps and tests: loops counted up to constants and to bounds worked out
// before them, counts down, a test's second part after its first, tests
// that store, counters that wrap, and statements no way reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/model/ranges.h"
#include "codegen/model/symbols.h"
#include "codegen/model/tests/model_support.h"
#include "codegen/model/tree.h"

namespace {

class RangesTest : public testing::Test {
 protected:
  void SetUp() override {
    fresh_model();
    read_records("[v _i `uc 1 e ] [v _j `uc 1 e ] [v _n `uc 1 e ] [v _w `ui 1 e ] [v _s `i 1 e ] [v _c `c 1 e ] ");
  }
  void TearDown() override {
    for (tree_node *t : statements) tree_free(t);
  }
  std::vector<tree_node *> statements;
  local_ranges ranges;

  void follow(const std::vector<const char *> &lines) {
    for (const char *line : lines) statements.push_back(read_expression(line));
    std::vector<const symbol *> locals;
    for (const char *name : {"_i", "_j", "_n", "_w", "_c"}) locals.push_back(sym_find(name));
    ranges = ranges_follow(nullptr, statements, locals);
  }
  // The interval of a local on the way into statement k, as "lo..hi".
  std::string at(std::size_t k, const char *name) {
    value_interval v;
    if (!ranges_at_node(ranges, statements, k, statements[k], sym_find(name), &v)) return "none";
    return std::to_string(v.lo) + ".." + std::to_string(v.hi);
  }
};

// for (i = 0; i < 48; i++) s += i; and after it i is 48.
TEST_F(RangesTest, ACountUpToAConstant) {
  follow({"= _i -> 0 `uc", "$U 2", ":U 1", "=+ _s -> _i `i", "++ _i -> 1 `uc", ":U 2", "$ < _i -> 48 `uc 1",
          "= _s -> _i `i"});
  EXPECT_EQ(at(3, "_i"), "0..47");
  EXPECT_EQ(at(4, "_i"), "0..47");
  EXPECT_EQ(at(6, "_i"), "0..48");
  EXPECT_EQ(at(7, "_i"), "48..48");
}

// The bound of an inner loop worked out from the outer counter: n = 47 - i
// with i below 47 bounds j below 47 as well.
TEST_F(RangesTest, ABoundWorkedOutBeforeTheLoop) {
  follow({"= _i -> 0 `uc", "$U 4", ":U 3", "= _n -> - -> 47 `i -> _i `i `uc", "= _j -> 0 `uc", "$U 2", ":U 1",
          "=+ _s -> _j `i", "++ _j -> 1 `uc", ":U 2", "$ < _j _n 1", "++ _i -> 1 `uc", ":U 4",
          "$ < _i -> 47 `uc 3"});
  EXPECT_EQ(at(3, "_i"), "0..46");
  EXPECT_EQ(at(7, "_n"), "1..47");
  EXPECT_EQ(at(7, "_j"), "0..46");
}

// while (j != 0 && ...) j--: the second part of the test, and the body,
// see j from 1 up.
TEST_F(RangesTest, ACountDownAndTheSecondPartOfATest) {
  follow({"= _j _n", "$U 2", ":U 1", "-- _j -> 1 `uc", ":U 2", "$ && != _j -> 0 `uc < _j -> 200 `uc 1",
          "= _s -> _j `i"});
  EXPECT_EQ(at(3, "_j"), "1..199");
  tree_node *second = statements[5]->left->right;
  value_interval v;
  ASSERT_TRUE(ranges_at_node(ranges, statements, 5, second, sym_find("_j"), &v));
  EXPECT_EQ(v.lo, 1);
  EXPECT_EQ(v.hi, 255);
  EXPECT_EQ(at(6, "_j"), "0..255");
}

// A counter that passes 255 on its way to 4 takes every value in the loop;
// a word counter stepped by 3 up to 300 stays below it; a signed one.
TEST_F(RangesTest, CountersThatWrapAndWiderOnes) {
  follow({"= _i -> 250 `uc", "$U 2", ":U 1", "=+ _s -> _i `i", "++ _i -> 1 `uc", ":U 2", "$ != _i -> 4 `uc 1",
          "= _w -> 0 `ui", "$U 4", ":U 3", "=+ _s _w", "=+ _w -> 3 `ui", ":U 4", "$ < _w -> 300 `ui 3",
          "= _c -> -5 `c", "$U 6", ":U 5", "=+ _s -> _c `i", "++ _c -> 1 `c", ":U 6", "$ <= _c -> 5 `c 5"});
  EXPECT_EQ(at(3, "_i"), "0..255");
  EXPECT_EQ(at(10, "_w"), "0..299");
  EXPECT_EQ(at(17, "_c"), "-5..5");
}

// while (n--) s += n: the test leaves n one less than it read, so the
// body and what follows know nothing of it.
TEST_F(RangesTest, ATestThatStoresTellsNothingOfWhatItStores) {
  follow({"= _n -> 5 `uc", "$U 2", ":U 1", "=+ _s -> _n `i", ":U 2", "$ != -- _n -> 1 `uc -> 0 `uc 1",
          "= _s -> _n `i"});
  EXPECT_EQ(at(3, "_n"), "0..255");
  EXPECT_EQ(at(6, "_n"), "0..255");
}

// After a jump, what no way reaches tells nothing.
TEST_F(RangesTest, StatementsNoWayReaches) {
  follow({"= _i -> 3 `uc", "$U 1", "= _i -> 9 `uc", ":U 1", "= _s -> _i `i"});
  EXPECT_EQ(at(2, "_i"), "none");
  EXPECT_EQ(at(4, "_i"), "3..3");
}

}  // namespace
