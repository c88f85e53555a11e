/*
 * Warns about functions whose levels_called mask has more than one level set, when they are called
 * through a pointer or have no body. A first pass over the call graph ORs the current traversal
 * level into a mask for each function reached through a pointer's call edges. A second pass
 * reports each such function once. Reentrant, compiler-made and interrupt-qualified functions are
 * left out.
 */
#include "codegen/model/levelcopy.h"

#include <map>
#include <set>

#include "codegen/model/callgraph.h"
#include "codegen/model/messages.h"
#include "codegen/model/symbols.h"
#include "codegen/model/symflags.h"
#include "codegen/model/types.h"
#include "common/alert.h"
#include "common/dag.h"
#include "common/vector.h"

namespace {

// The mask must not be zero, because ctz of zero is undefined; report is only called when
// several() holds, so at least two bits are set.
uint32_t lowest_level(uint32_t mask) { return uint32_t(__builtin_ctz(mask)); }

// Moves the current position to the function so that the message points there, then restores it.
// The two lowest levels are named: levels 0b1010 give 1 and 3.
void report(symbol *f, unsigned number, uint32_t levels) {
  const char *file = sym_current_file();
  int line = sym_current_line();
  sym_set_position(f->file, f->line);
  uint32_t first = lowest_level(levels);
  msg(number, sym_asm_name(f), first, lowest_level(levels & ~(1u << first)));
  sym_set_position(file, line);
}

// Called for each pointer; every call edge whose target is a function gets the traversal's current
// level mask ORed into its entry.
void note_pointer_targets(void *ctx, symbol *pointer, uint32_t) {
  auto &levels = *static_cast<std::map<symbol *, uint32_t> *>(ctx);
  vec *edges = pointer->cg->node->edges;
  for (uint32_t k = 0; k < vec_size(edges); k++) {
    dag_edge *e = static_cast<dag_edge *>(vec_get(edges, k));
    symbol *target = cg_symbol(e->target);
    if ((e->flags & EDGE_CALL) && target && target->cg && (target->cg->flags & CG_FUNCTION))
      levels[target] |= cg_level_mask();
  }
}

// True when at least two bits are set: 0b110 & 0b101 is 0b100, but 0b100 & 0b011 is 0.
bool several(uint32_t mask) { return mask & (mask - 1); }

}  // namespace

void levelcopy_check() {
  struct state {
    std::map<symbol *, uint32_t> indirect;  // levels at which each is called through a pointer
    std::set<symbol *> reported;
  } st;
  cg_traverse_all(note_pointer_targets, &st.indirect, VISIT_POINTERS);
  cg_traverse_all(
      [](void *ctx, symbol *f, uint32_t) {
        state &st = *static_cast<state *>(ctx);
        if (!several(f->levels_called) || (f->flags2 & SYM2_REENTRANT) || (f->flags & SYM_COMPILER_MADE)) return;
        // The reported set gives one message per function even when the traversal reaches it more
        // than once.
        if ((type_qualifiers(f->type) & Q_INTERRUPT) || !st.reported.insert(f).second) return;
        // A function called through a pointer gets that message even if it also has no body.
        if (st.indirect.count(f))
          report(f, MSG_SHARED_THROUGH_POINTER, f->levels_called);
        else if (!f->ctx)
          report(f, MSG_SHARED_WITHOUT_BODY, f->levels_called);
      },
      &st, VISIT_FUNCTIONS);
}
