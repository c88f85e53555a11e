// The values integer locals can hold at each statement of a function (its
// statements simplified, not yet rewritten), followed through the jumps and
// tests between them: for (i = 0; i < n; i++) tells that i lies in 0..n-1
// inside the loop, and n's own range bounds that. A loop pass asks it
// whether arithmetic on a counter can wrap where the loop uses it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct symbol;
struct tree_node;

struct value_interval {
  int64_t lo, hi;
};

struct local_ranges {
  std::vector<const symbol *> locals;  // those followed
  // Per statement, on the way into it: per local its interval; none when
  // no way reaches the statement.
  std::vector<std::vector<value_interval>> at;
  std::vector<bool> reached;
};

// Follows the integer locals of one or two bytes in `locals` (private to f:
// no pointer reaches them) through the statements. Empty (no statement
// reached) when the function is too large to follow at a reasonable cost.
local_ranges ranges_follow(symbol *f, const std::vector<tree_node *> &statements,
                           const std::vector<const symbol *> &locals);

// The interval of `local` where `node`, a part of statement k, is worked
// out: a part of a test's condition evaluated only after another part held
// knows that part held. False when the statement is not reached or the
// local is not followed.
bool ranges_at_node(const local_ranges &r, const std::vector<tree_node *> &statements, std::size_t k,
                    const tree_node *node, const symbol *local, value_interval *out);

// Whether n stores to its left operand: an assignment, compound or not,
// or a step (a call is not one).
bool ranges_is_store(const tree_node *n);

// The label a statement defines, or that a jump or a test goes to: "#" and
// its number, or a label of the source by its name; "" for none.
std::string ranges_label_of(const tree_node *statement);
