// Where a switch's dispatch goes among its function's statements. The
// front end writes a jump over the cases to the dispatch after them; the
// dispatch is put in the jump's place instead, so that the cases follow it
// and the jump goes. A switch on a local that only ever holds constants
// the cases all name needs no test for the last of them: that case
// becomes the default, the one whose code follows the dispatch where one
// does, so that the dispatch falls into it.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

struct symbol;
struct tree_node;

// Over the statements of f (simplified, not yet rewritten); `held` keeps
// the held temporaries each statement took, and moves with them.
void lay_out_switches(symbol *f, std::vector<tree_node *> &statements,
                      std::vector<std::pair<uint32_t, uint32_t>> &held);
