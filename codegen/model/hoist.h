// Loop-invariant loop bounds: the bound a loop's closing test works out
// again at every pass (j < n - 1 - i), when nothing in the loop can change
// it, is worked out once before the loop into a temporary.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

struct symbol;
struct tree_node;

// Takes the invariant bounds of the function's statements (simplified, not
// yet rewritten) out of their loops; each statement added is an assignment
// to a new temporary of f, and its place in `held` (the held temporaries
// each statement took) gets an empty range.
void hoist_loop_bounds(symbol *f, std::vector<tree_node *> &statements,
                       std::vector<std::pair<uint32_t, uint32_t>> &held);
