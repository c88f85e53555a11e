// Statement rewriting: each statement in prefix text becomes the list of
// simple statements code selection covers, one per line; generated labels
// print as L<construct>.<k>, the k-th label of the case.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "codegen/model/rewrite.h"
#include "codegen/model/symbols.h"
#include "codegen/model/tests/model_support.h"
#include "codegen/model/treetext.h"
#include "codegen/model/tree.h"
#include "codegen/model/walk.h"
#include "common/alloc.h"
#include "common/vector.h"

namespace {

// Records every case can name: globals and functions of several types, read in SetUp before _main
// opens so each test starts from the same symbol table.
const char DECLARATIONS[] =
    "[v _x `i 1 e ] [v _y `i 1 e ] [v _l `l 1 e ] [v _c `c 1 e ] [v _vol `Vi 1 e ] "
    "[v _f `(i 0 e`i`i ] [v _g `(i 0 e ] [v _h `(i 0 e ] [v _k `(l 0 e ] ";

// Label numbers as names: the construct's base digit and their order.
std::string named_labels(const std::string &text) {
  // Matches a nine-digit label number (a nonzero digit, four zeros, four more digits) typed `l;
  // group 1 is the construct digit, so a short target like 5`l never matches and prints as it
  // stands.
  static const std::regex label("([1-9])(0000)(\\d{4})`l");
  // Keys are whole matched numbers, so a label used twice, as jump target and as definition, gets
  // one name.
  std::map<std::string, int> seen;
  std::string out;
  auto begin = std::sregex_iterator(text.begin(), text.end(), label);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch &m = *it;
    // Text between matches is copied unchanged.
    out += text.substr(last, m.position() - last);
    std::string number = m.str();
    // A new number gets the count of earlier distinct numbers plus one: the first label met in a
    // case is .1, the next new one .2, and a repeat keeps its first name.
    if (!seen.count(number)) seen[number] = int(seen.size()) + 1;
    out += "L" + m.str(1) + "." + std::to_string(seen[number]);
    last = m.position() + m.length();
  }
  // Appends what follows the last match; a text with no labels comes back whole.
  return out + text.substr(last);
}

// Each test gets a fresh model holding the declarations and an opened _main, whose temporaries the
// rewrites add to.
class RewriteTest : public testing::Test {
 protected:
  // The model is reset before records are read, and the declarations come before _main so its body
  // can name them.
  void SetUp() override {
    fresh_model();
    read_records(DECLARATIONS);
    read_records("[v _main `(v 1 e ] { ");
    function = sym_find("_main");
  }
  // Clears the pending comment and current function so neither carries into the next test.
  void TearDown() override {
    tree_set_pending_comment(nullptr);
    sym_set_current_function(nullptr);
  }
  void check(const stage_case *cases, size_t count) {
    for (size_t k = 0; k < count; k++) {
      // Each case takes a new position and starts with no captured lines, so messages are compared
      // per case, with the input shown on failure.
      next_position();
      captured_lines().clear();
      // Labels are renamed before comparing, so expectations do not depend on how many labels
      // earlier cases used.
      EXPECT_EQ(named_labels(rewrite_text(cases[k].input)), cases[k].expected) << cases[k].input;
      EXPECT_EQ(captured_numbers(), cases[k].messages) << cases[k].input;
    }
  }
  symbol *function = nullptr;
};

// Counts from the array's byte size, so it needs a real array, not a pointer.
#define CHECK_CASES(cases) check(cases, sizeof(cases) / sizeof(cases[0]))

TEST_F(RewriteTest, ConditionalJumps) {
  // In these cases && becomes a jump past the second test when the first fails, while || becomes
  // one jump per operand; a constant condition is settled now, leaving an unconditional jump, no
  // jump, or nothing, each with its message.
  const stage_case cases[] = {
      {"$ && _x _y 5", "$ ! _x L6.1\n$ _y 5`l\n:U L6.1\n"},
      {"$ || _x _y 5", "$ _x 5`l\n$ _y 5`l\n"},
      {"$ && _x || _y _l 5", "$ ! _x L6.1\n$ _y 5`l\n$ _l 5`l\n:U L6.1\n"},
      {"$ ; = _x -> 1 `i _y 4", "= _x 1`i\n$ _y 4`l\n"},
      {"$ != = _x -> 5 `i -> 0 `i 9", "= _x 5`i\n$U 9`l\n", {758}},
      {"$ == = _x -> 5 `i -> 0 `i 9", "= _x 5`i\n", {758}},
      {"$ -> 0 `i 9", "", {757}},
  };
  CHECK_CASES(cases);
}

TEST_F(RewriteTest, LogicalAndConditionalStatements) {
  // As statements, && and || guard the assignment with one label; ?: needs two, one for the else
  // branch and one past it.
  const stage_case cases[] = {
      {"&& _x = _y -> 1 `i", "$ ! _x L7.1\n= _y 1`i\n:U L7.1\n"},
      {"|| _x = _y -> 1 `i", "$ _x L8.1\n= _y 1`i\n:U L8.1\n"},
      {"? _x : = _y -> 1 `i = _y -> 2 `i", "$ ! _x L9.1\n= _y 1`i\n$U L9.2\n:U L9.1\n= _y 2`i\n:U L9.2\n"},
      {"? _x : -> = _y -> 1 `i `l = _y -> 2 `i", "$ ! _x L9.1\n= _y 1`i\n$U L9.2\n:U L9.1\n= _y 2`i\n:U L9.2\n"},
  };
  CHECK_CASES(cases);
}

TEST_F(RewriteTest, LogicalAndConditionalValues) {
  const stage_case cases[] = {
      // A plain target is set first and overwritten when the result differs.
      {"= _x || _y _l", "= _x 1`i\n$ _y L3.1\n$ _l L3.1\n= _x 0`i\n:U L3.1\n"},
      {"= _x && _y _l", "= _x 0`i\n$ ! _y L3.1\n$ ! _l L3.1\n= _x 1`i\n:U L3.1\n"},
      // A target the condition reads is set only once decided.
      {"= _x && _x _y",
       "$ ! _x L1.1\n$ ! _y L1.1\n= _x 1`i\n$U L2.2\n:U L1.1\n= _x 0`i\n:U L2.2\n"},
      {"=+ _x && _y _l", "$ ! _y L1.1\n$ ! _l L1.1\n=+ _x 1`i\n$U L2.2\n:U L1.1\n:U L2.2\n"},
      // ?: by overwriting the target, or by branches.
      {"= _y ? _x : _l -> 2 `l", "= _y 2`l\n$ ! _x L5.1\n= _y _l\n:U L5.1\n"},
      {"= _y ? _x : -> 4 `l -> 0 `l", "= _y 0`l\n$ ! _x L5.1\n=| _y 4`l\n:U L5.1\n"},
      {"= _y ? _x : _l ( _k ..", "$ _x L4.1\n= _y ( _k {}\n$U L4.2\n:U L4.1\n= _y _l\n:U L4.2\n"},
      {"= _y ? _x : + _y -> 1 `i -> 2 `i", "$ _x L4.1\n= _y 2`i\n$U L4.2\n:U L4.1\n=+ _y 1`i\n:U L4.2\n"},
      {"= _y ? _y : _x _l", "$ _y L4.1\n= _y _l\n$U L4.2\n:U L4.1\n= _y _x\n:U L4.2\n"},
  };
  CHECK_CASES(cases);
}

// A volatile target is written only once: the result is built in a temporary and stored as its
// comparison with zero.
TEST_F(RewriteTest, VolatileTargetsTakeTheValueWhole) {
  std::string out = named_labels(rewrite_text("= _vol || _y _l"));
  // Generated temporaries have no fixed name, so the name is read from _main's first temporary.
  std::string temp = static_cast<symbol *>(vec_get(function->temps, 0))->name;
  // The truth value's temporary is a byte, tested where the value is used.
  EXPECT_EQ(out,
            "= " + temp + " 1`uc\n$ _y L3.1\n$ _l L3.1\n= " + temp + " 0`uc\n:U L3.1\n= _vol != " + temp + " 0`uc\n");
}

TEST_F(RewriteTest, ValuesInsideExpressionsUseTemporaries) {
  std::string out = named_labels(rewrite_text("= _y + -> && _x _l `i -> 1 `i"));
  std::string temp = static_cast<symbol *>(vec_get(function->temps, 0))->name;
  EXPECT_EQ(out, "= " + temp + " 0`uc\n$ ! _x L3.1\n$ ! _l L3.1\n= " + temp + " 1`uc\n:U L3.1\n= _y + -> != " +
                     temp + " 0`uc `i 1`i\n");
  // Only one temporary is made for the whole statement.
  EXPECT_EQ(vec_size(function->temps), 1u);
}

TEST_F(RewriteTest, ReturnsOfLogicalValues) {
  // Returning a value needs a function returning int; this record opens _r's body, and the record
  // at the end of the test closes it.
  read_records("[v _r `(i 1 e ] { ");
  const stage_case cases[] = {
      {") && _x _y", "$ ! _x L1.1\n$ ! _y L1.1\n) 1`i\n$U L2.2\n:U L1.1\n) 0`i\n:U L2.2\n"},
      {") ? _x : _y -> 3 `i", "$ _x L4.1\n) 3`i\n$U L4.2\n:U L4.1\n) _y\n:U L4.2\n"},
  };
  CHECK_CASES(cases);
  read_records("} ");
}

TEST_F(RewriteTest, SequencesEffectsAndIncrements) {
  // Only effects survive: a sum with no assignment vanishes, a volatile read stays, and a step of
  // one after use is split into a copy and =+, while larger steps and volatile operands stay in
  // place.
  const stage_case cases[] = {
      {", = _x -> 1 `i = _y -> 2 `i", "= _x 1`i\n= _y 2`i\n"},
      {"; ; _x _y = _l -> 3 `l", "= _l 3`l\n"},
      {"+ _x _y", ""},
      {"+ = _x -> 1 `i _y", "= _x 1`i\n"},
      {"_vol", "_vol\n"},
      {"++ _x -> 1 `i", "=+ _x 1`i\n"},
      {"-- _x -> 2 `i", "=+ _x -2`i\n"},
      {"= _y ++ _x -> 1 `i", "= _y _x\n=+ _x 1`i\n"},
      {"= _y ++ _x -> 2 `i", "= _y ++ _x 2`i\n"},  // only steps of one are split off
      {"= _y ++ _vol -> 1 `i", "= _y ++ _vol 1`i\n"},
      {"&& _y ++ _x -> 1 `i", "$ ! _y L7.1\n=+ _x 1`i\n:U L7.1\n"},
  };
  CHECK_CASES(cases);
}

TEST_F(RewriteTest, CallsInArgumentsAreHoisted) {
  // The second argument's call is moved into a temporary first, while the first argument's call
  // stays in place.
  std::string out = rewrite_text("( _f (2 , ( _g .. ( _h ..");
  symbol *t = static_cast<symbol *>(vec_get(function->temps, 0));
  std::string temp = t->name;
  EXPECT_EQ(out, "= " + temp + " ( _h {}\n( _f {= ?_f ( _g {} | = *U + &U ?_f 2`ux " + temp + "}\n");
  EXPECT_EQ(vec_size(function->temps), 1u) << "the first call stays the first argument";

  out = rewrite_text("( _f (2 , _x ( _g ..");
  t = static_cast<symbol *>(vec_get(function->temps, 1));
  EXPECT_EQ(out, "( _f {= *U + &U ?_f 2`ux ( _g {} | = ?_f _x}\n")
      << "the argument with the call moves in front of the others";
}

TEST_F(RewriteTest, IncrementsInArgumentsAreDoneBeforeTheCall) {
  // f(x++, y): f must see x's old value and x already stepped.
  std::string out = rewrite_text("( _f (2 , ++ _x -> 1 `i _y");
  // One temporary holds _x's old value, taken before _x is stepped and the call made.
  ASSERT_EQ(vec_size(function->temps), 1u);
  std::string temp = static_cast<symbol *>(vec_get(function->temps, 0))->name;
  EXPECT_EQ(out, "= " + temp + " _x\n=+ _x 1`i\n( _f {= *U + &U ?_f 2`ux _y | = ?_f " + temp + "}\n");

  out = rewrite_text("= _y ( _g .. ");
  EXPECT_EQ(out, "= _y ( _g {}\n") << "a call without increments is left as it is";
  // Outside call arguments the decrement is still moved after the statement that uses _x.
  out = rewrite_text("= _y + ( _k .. -- _x -> 1 `i");
  EXPECT_EQ(out, "= _y + ( _k {} _x\n=+ _x -1`i\n") << "outside the arguments the step still follows";
}

TEST_F(RewriteTest, CommentsGoWithTheLastStatement) {
  tree_node *t = read_expression("$ && _x _y 5");
  t->comment = str_dup("; the source line");
  vec *list = vec_new_default();
  // Appends the simple statements made from t to list; this jump becomes three.
  nodeRewrite(t, list);
  ASSERT_EQ(vec_size(list), 3u);
  EXPECT_STREQ(static_cast<tree_node *>(vec_get(list, 0))->comment, "; the source line")
      << "the first statement made for the source line carries it";
  EXPECT_EQ(static_cast<tree_node *>(vec_get(list, 1))->comment, nullptr);
  EXPECT_EQ(static_cast<tree_node *>(vec_get(list, 2))->comment, nullptr);
  // The list's trees are freed one by one before the vector itself.
  for (uint32_t k = 0; k < vec_size(list); k++) tree_free(static_cast<tree_node *>(vec_get(list, k)));
  vec_free(list);
}

TEST_F(RewriteTest, JumpIfFalse) {
  tree_node *owner = read_expression("&& < _x _y _l");
  tree_node *right = owner->right;
  // Detaching the right operand leaves only the condition under owner, and that operand is freed
  // separately at the end.
  owner->right = nullptr;
  tree_node *jump = jump_if_false(owner, tree_const(3));
  // The < condition is negated to >= so the jump goes to 3 when the original test fails.
  EXPECT_EQ(tree_text(jump), "$ >= _x _y 3`l");
  tree_free(jump);
  tree_free(right);
}

}  // namespace

namespace {

// Each rebuild of a function takes the labels the one before took, however
// many other functions were rebuilt between; labels stay unique program-wide.
TEST(LabelNumbers, RebuildsTakeTheSameNumbers) {
  // Zeroed symbols serve only as functions to number labels for.
  symbol f{}, g{};
  symbol *saved = sym_current_function();
  // Makes fn current, restarts its numbering unless it is null (outside any function), and draws
  // count labels.
  auto take = [](symbol *fn, int count) {
    sym_set_current_function(fn);
    if (fn) label_restart(fn);
    std::vector<uint32_t> out;
    for (int k = 0; k < count; k++) out.push_back(label_new());
    return out;
  };
  std::vector<uint32_t> first = take(&f, 3);
  std::vector<uint32_t> other = take(&g, 40);
  EXPECT_EQ(take(&f, 3), first);
  std::vector<uint32_t> more = take(&f, 60);
  // A rebuild drawing more labels than before starts with the same numbers.
  EXPECT_TRUE(std::equal(first.begin(), first.end(), more.begin())) << "a longer rebuild begins as the last";
  std::vector<uint32_t> outside = take(nullptr, 2);
  std::vector<uint32_t> all = more;
  all.insert(all.end(), other.begin(), other.end());
  all.insert(all.end(), outside.begin(), outside.end());
  std::sort(all.begin(), all.end());
  // After sorting, any number given twice would sit next to its copy.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a number given twice";
  // Rebuilding g after f's longer run still gives g its first numbers.
  EXPECT_EQ(take(&g, 40), other);
  sym_set_current_function(saved);
}

// A program of thousands of functions gives out more than 65,536 numbers:
// none comes round again.
TEST(LabelNumbers, NumbersPastSixteenBitsStayUnique) {
  symbol *saved = sym_current_function();
  sym_set_current_function(nullptr);
  // The counter is saved and set so the next three numbers cross 16 bits: 0xFFFF, 0x10000 and
  // 0x10001.
  uint32_t last = label_last();
  label_set_last(0xFFFE);
  uint32_t a = label_new(), b = label_new(), c = label_new();
  EXPECT_EQ(a, 0xFFFFu);
  EXPECT_EQ(b, 0x10000u);
  EXPECT_EQ(c, 0x10001u);
  // Restoring the counter and current function keeps later tests unaffected.
  label_set_last(last);
  sym_set_current_function(saved);
}

}  // namespace
