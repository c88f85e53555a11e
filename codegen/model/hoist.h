// Work the loops and statements of a function would do again, done once.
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

// Element addresses used more than once: o[i].x += o[i].dx works out
// &o + i * 9 once into a pointer temporary and reaches each member through
// it, as long as nothing between the uses can change the index. Along each
// stretch of statements entered only at its top; the statements added are
// kept in `held` as hoist_loop_bounds keeps its own.
void share_element_addresses(symbol *f, std::vector<tree_node *> &statements,
                             std::vector<std::pair<uint32_t, uint32_t>> &held);

// Element addresses that step with a loop's counter: a[i], o[i].x or
// a[j - 1], worked out from the counter at every pass, become pointers of
// their own, set once on the way into the loop and stepped beside the
// counter, which the allocator can keep in FSR pairs and the accesses use
// as they are. Uses that differ by a constant share one pointer. Where the
// counter is narrower than an address, its range (ranges.h) must show that
// neither it nor the index arithmetic on it wraps where the loop uses them.
// The statements added are kept in `held` as hoist_loop_bounds keeps its own.
void step_element_addresses(symbol *f, std::vector<tree_node *> &statements,
                            std::vector<std::pair<uint32_t, uint32_t>> &held);

// A byte counter that only counts a loop's passes (for (k = 0; k < 8; k++),
// or from 0 up to a byte the loop does not change, with k named nowhere
// else) counts them down to 0 instead: k -= 1 sets the flag the loop's test
// then reads.
// A first jump to the test of such a loop becomes a test that skips it when
// the count is 0; `held` loses the place of the label that goes.
void count_loops_down(symbol *f, std::vector<tree_node *> &statements,
                      std::vector<std::pair<uint32_t, uint32_t>> &held);
