// Integer sets: members below and above 64, set algebra, ascending
// iteration, and the recycling of set records.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "codegen/model/iset.h"
#include "codegen/model/tests/model_support.h"
#include "common/vector.h"

namespace {

// Allocates a new set and adds the members in the given order; the caller owns it and passes it to
// iset_free.
iset *make(std::initializer_list<uint32_t> members) {
  iset *s = iset_alloc();
  for (uint32_t n : members) iset_add(s, n);
  return s;
}

std::vector<uint32_t> iterate(iset *s) {
  std::vector<uint32_t> out;
  // The first/next cursor ends when it returns 0, so a set holding 0 would stop this walk at once;
  // the tests never walk such a set.
  for (uint32_t n = iset_first(s); n; n = iset_next(s)) out.push_back(n);
  return out;
}

TEST(Iset, IterationIsAscendingAcrossTheWordAndTheTable) {
  // Members are added out of order, but the walk still yields 5, 133, 140, so the order comes from
  // the set and not from insertion.
  iset *s = make({5, 140, 133});
  EXPECT_EQ(iterate(s), (std::vector<uint32_t>{5, 133, 140}));
  // These values sit on both sides of 32, 64 and 128, and 70000 lies far beyond them; the cursor
  // walk and set_members must both list all ten in ascending order.
  for (uint32_t n : {31u, 32u, 63u, 64u, 127u, 128u, 70000u}) iset_add(s, n);
  const std::vector<uint32_t> all = {5, 31, 32, 63, 64, 127, 128, 133, 140, 70000};
  EXPECT_EQ(iterate(s), all);
  EXPECT_EQ(set_members(s), all);
  iset_free(s);
}

TEST(Iset, RemoveAnswersWhetherTheMemberWasThere) {
  iset *s = make({3, 200});
  // Both absent members, one small and one large, answer false and leave the set as it was.
  EXPECT_FALSE(iset_remove(s, 4));
  EXPECT_FALSE(iset_remove(s, 201));
  EXPECT_EQ(set_members(s), (std::vector<uint32_t>{3, 200}));
  EXPECT_TRUE(iset_remove(s, 200));
  EXPECT_TRUE(iset_remove(s, 3));
  EXPECT_TRUE(iset_is_empty(s));
  iset_free(s);
}

TEST(Iset, EmptiedOverflowCountsAsAbsent) {
  iset *a = make({1, 2});
  iset *b = make({1, 2, 128});
  // b keeps a large part that is now empty; equality in both argument orders and inclusion must
  // treat it like a that never had one.
  iset_remove(b, 128);
  EXPECT_TRUE(iset_equal(a, b));
  EXPECT_TRUE(iset_equal(b, a));
  EXPECT_TRUE(iset_includes(a, b));
  iset_add(b, 128);
  EXPECT_FALSE(iset_equal(a, b));
  iset_free(a);
  iset_free(b);
}

struct algebra_case {
  const char *name;
  void (*op)(iset *, const iset *);
  std::vector<uint32_t> expected;
};

TEST(Iset, AlgebraOnSmallAndLargeMembers) {
  const std::initializer_list<uint32_t> A = {1, 7, 64, 140, 500}, B = {7, 8, 140, 141};
  // Each op changes a fresh copy of A in place, with B as the operand. For xor, 1, 64 and 500
  // (only in A) and 8 and 141 (only in B) remain, while the shared 7 and 140 go.
  const algebra_case cases[] = {
      {"union", iset_union, {1, 7, 8, 64, 140, 141, 500}},
      {"intersect", iset_intersect, {7, 140}},
      {"subtract", iset_subtract, {1, 64, 500}},
      {"xor", iset_xor, {1, 8, 64, 141, 500}},
  };
  for (const algebra_case &c : cases) {
    iset *a = make(A), *b = make(B);
    c.op(a, b);
    EXPECT_EQ(set_members(a), c.expected) << c.name;
    // Every operation must leave its second argument unchanged.
    EXPECT_EQ(set_members(b), (std::vector<uint32_t>{7, 8, 140, 141})) << c.name << " changed its operand";
    iset_free(a);
    iset_free(b);
  }
}

TEST(Iset, IntersectWithoutLargeMembersDropsTheTable) {
  iset *a = make({2, 133, 134});
  iset *b = make({2, 3});
  iset_intersect(a, b);
  EXPECT_EQ(set_members(a), (std::vector<uint32_t>{2}));
  // Once 133 and 134 are gone and only 2 remains, large_number must read 0.
  EXPECT_EQ(a->large_number, 0u);
  iset_free(a);
  iset_free(b);
}

TEST(Iset, IncludesAndIntersects) {
  iset *a = make({1, 2, 150, 160});
  iset *b = make({2, 160});
  iset *c = make({3, 161});
  iset *d = make({161});
  EXPECT_TRUE(iset_includes(a, b));
  EXPECT_FALSE(iset_includes(b, a));
  EXPECT_TRUE(iset_intersects(a, b));
  EXPECT_FALSE(iset_intersects(a, c));
  // c and d share only 161, so this answer depends on the large members alone.
  EXPECT_TRUE(iset_intersects(c, d));
  // A null set behaves as empty: it intersects nothing and counts as empty.
  EXPECT_FALSE(iset_intersects(a, nullptr));
  EXPECT_TRUE(iset_is_empty(nullptr));
  for (iset *s : {a, b, c, d}) iset_free(s);
}

TEST(Iset, AssignAndDupCopyTheLargeMembers) {
  iset *a = make({4, 190});
  iset *b = iset_dup(a);
  iset *c = make({5, 191, 192});
  iset_assign(c, a);
  // b and c were both copied from a before this add, so 191 must show up in neither; c also loses
  // its own 5, 191 and 192 to the assign.
  iset_add(a, 191);
  EXPECT_EQ(set_members(b), (std::vector<uint32_t>{4, 190}));
  EXPECT_EQ(set_members(c), (std::vector<uint32_t>{4, 190}));
  for (iset *s : {a, b, c}) iset_free(s);
}

TEST(Iset, RecycledRecordsComeBackEmpty) {
  iset *a = make({1, 2, 77, 177});
  // The next allocation may get a's record back; b must still show none of a's small or large
  // members.
  iset_free(a);
  iset *b = iset_alloc();
  EXPECT_TRUE(iset_is_empty(b));
  EXPECT_FALSE(iset_member(b, 77));
  EXPECT_FALSE(iset_member(b, 177));
  EXPECT_EQ(iterate(b), std::vector<uint32_t>{});
  iset_free(b);
  // A null argument is expected to be accepted and do nothing.
  iset_free(nullptr);
}

TEST(Iset, AtMost8192RecordsAreCached) {
  std::vector<iset *> sets;
  uint32_t live = iset_live_count();
  // Each set holds one small member (k % 31, from 0 to 30) and one large member of its own from
  // 200 up, so every record also uses its large part.
  for (int k = 0; k < 8300; k++) sets.push_back(make({uint32_t(k % 31), uint32_t(200 + k)}));
  EXPECT_EQ(iset_live_count(), live + 8300);
  // The peak is only bounded from below, since earlier tests may already have raised it.
  EXPECT_GE(iset_peak_count(), live + 8300);
  for (iset *s : sets) iset_free(s);
  // Of the 8300 freed records, exactly 8192 are kept for reuse, and the live count drops back to
  // where it started.
  EXPECT_EQ(iset_cached_count(), 8192u);
  EXPECT_EQ(iset_live_count(), live);
}

}  // namespace
