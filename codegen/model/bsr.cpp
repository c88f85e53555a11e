/*
 * Holds the bank-select state of the code being generated and the mask of bits changed since
 * bsr_changed was last cleared. Code generation updates them through the forget, set and object
 * calls and reads them through the query calls; each of these marks tracking as used. Around a
 * call, callees_of finds the possible callees: their summaries' entry states take in the current
 * state before the call, and their preserved masks and exit states are applied after it.
 * bsr_end_block and bsr_summarise carry states between a function's blocks until the exits stop
 * changing, then fold the blocks into the function's summary.
 */
#include "codegen/model/bsr.h"

#include "codegen/model/callgraph.h"
#include "codegen/model/optim.h"
#include "codegen/model/ptrtargets.h"
#include "codegen/model/regalloc.h"
#include "codegen/model/symbols.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "codegen/model/writer.h"
#include "common/vector.h"

bsr_state bsr_current;
uint32_t bsr_changed;

namespace {

// Stays false until tracking is touched after a reset; bsr_summarise skips the function while it
// is false.
bool used;
// Sticky: once set by any block, it stays set until bsr_clear_pass_changed.
bool pass_changed;
bool settled = true;

// The known masks must match exactly; values are compared only on those bits, and the objects and
// offsets must match too.
bool same(bsr_state a, bsr_state b) {
  return a.known == b.known && (a.value & a.known) == (b.value & b.known) && a.object == b.object &&
         a.object_offset == b.object_offset;
}

bool merging() { return optim_phase() >= PHASE_BANK_REFINEMENT; }

// The functions a call may enter: the identifier called, or every target of
// the expression called through.
vec *callees_of(const tree_node *call) {
  // A direct call to a function identifier gives just that function. Otherwise the targets come
  // from the call's callee symbol at depth 1 when that symbol is not a function and has targets,
  // and from the called expression at its own indir when not. Only owners that are functions are
  // kept, each once. An empty result means the callees are unknown, and the caller frees the
  // vector.
  vec *out = vec_new_default();
  const tree_node *callee = call->left;
  if (callee && callee->op == OP_ID && type_is_function(callee->sym->type)) {
    vec_push(out, callee->sym);
    return out;
  }
  ptr_targets *set = nullptr;
  uint32_t depth = 1;
  if (call->callee && call->callee->targets && !type_is_function(call->callee->type)) {
    set = call->callee->targets;
  } else if (callee) {
    set = callee->targets;
    depth = callee->indir;
  }
  vec *reached = ptr_targets_reach(set, depth);
  for (uint32_t k = 0; k < vec_size(reached); k++) {
    symbol *s = static_cast<ptr_targets *>(vec_get(reached, k))->owner;
    if (s && type_is_function(s->type)) vec_push_unique(out, s);
  }
  vec_free(reached);
  return out;
}

bsr_summary *summary_of(symbol *f) { return &cg_record(f)->bank; }

bool is_call(const tree_node *t) { return t && (t->op == OP_CALL || t->op == OP_CALLZAP); }

// A function called at several interrupt levels has a copy of its block at
// each, possibly in other banks; its code is tracked at one level only.
bool copied_per_level(const symbol *f) {
  // levels & (levels - 1) is nonzero when more than one level bit is set: 0b0101 leaves 0b0100 and
  // counts, 0b0100 leaves 0. Interrupt functions never count.
  uint32_t levels = f->levels_called;
  return (levels & (levels - 1)) != 0 && !(type_qualifiers(f->type) & Q_INTERRUPT);
}

}  // namespace

void bsr_forget(uint32_t mask) {
  used = true;
  bsr_changed |= mask;
  bsr_current.known &= ~mask;
  // Forgetting any bit drops the selected object; an empty mask leaves it.
  if (mask) bsr_current.object = nullptr;
}

void bsr_set_known(uint32_t mask, uint32_t value) {
  used = true;
  bsr_changed |= mask;
  bsr_current.known |= mask;
  bsr_current.value = (bsr_current.value & ~mask) | (value & mask);
  if (mask) bsr_current.object = nullptr;
}

void bsr_set_object(uint32_t mask, const void *object, uint32_t offset) {
  // Selecting by address leaves the masked bits unknown, so they are forgotten first and then the
  // object is recorded.
  bsr_forget(mask);
  bsr_current.object = object;
  bsr_current.object_offset = offset;
}

bool bsr_holds_object(const void *object, uint32_t offset) {
  used = true;
  return object && bsr_current.object == object && bsr_current.object_offset == offset;
}

bool bsr_all_known(uint32_t mask) {
  used = true;
  return (bsr_current.known & mask) == mask;
}

uint32_t bsr_known_value(uint32_t mask) {
  used = true;
  // Unknown bits read as zero, so bsr_all_known should confirm the bits first.
  return bsr_current.value & bsr_current.known & mask;
}

bsr_state bsr_meet(bsr_state a, bsr_state b) {
  bool one_object = a.object == b.object && a.object_offset == b.object_offset;
  // With a known 0b11 and value 0b01, and b known 0b01 and value 0b11: 0b11 & 0b01 & ~0b10 leaves
  // bit 0 known, with a's value 0b01. The object survives only when both states name the same
  // object at the same offset.
  return {a.known & b.known & ~(a.value ^ b.value), a.value, one_object ? a.object : nullptr,
          one_object ? a.object_offset : 0};
}

// An object the later code selected stands; one selected before it stands
// only where the later code changed no bit (its state then says nothing).
bsr_state bsr_combine(bsr_state earlier, bsr_state later) {
  uint32_t only_later = later.known & ~earlier.known;
  // With earlier known 0b01 and value 0b01, and later known 0b10 and value 0b10, the result knows
  // 0b11 with value 0b11.
  bsr_state out = {earlier.known | later.known, (earlier.value & earlier.known) | (later.value & only_later)};
  if (later.object) {
    // An object the later code selected replaces the whole state, earlier known bits included.
    out = later;
  } else if (!later.known && earlier.object) {
    out.object = earlier.object;
    out.object_offset = earlier.object_offset;
  }
  return out;
}

void bsr_call_entry(const tree_node *call) {
  used = true;
  if (!is_call(call) || !merging()) return;
  vec *callees = callees_of(call);
  for (uint32_t k = 0; k < vec_size(callees); k++) {
    bsr_summary *s = summary_of(static_cast<symbol *>(vec_get(callees, k)));
    // The first call sets the entry state; each later call meets it with the current state.
    s->entry = s->entry_set ? bsr_meet(s->entry, bsr_current) : bsr_current;
    s->entry_set = true;
  }
  vec_free(callees);
}

void bsr_call_exit(const tree_node *call) {
  used = true;
  if (!is_call(call)) return;
  vec *callees = callees_of(call);
  // Nothing known of where the call goes: every bit may change.
  bsr_state left = {0, 0};
  for (uint32_t k = 0; k < vec_size(callees); k++) {
    bsr_summary *s = summary_of(static_cast<symbol *>(vec_get(callees, k)));
    // Bits any callee may change become unknown and are recorded as changed; any such bit also
    // drops the object.
    bsr_current.known &= s->preserved;
    if (~s->preserved) bsr_current.object = nullptr;
    bsr_changed |= ~s->preserved;
    left = k == 0 ? s->exit : bsr_meet(left, s->exit);
  }
  if (!vec_size(callees)) bsr_forget(~0u);
  vec_free(callees);
  bsr_current = bsr_combine(bsr_current, left);
}

bool bsr_end_block(bsr_block *block) {
  // own keeps the bits known now that the block changed; the exit is the block's entry, limited to
  // preserved bits, combined with own.
  block->own = {bsr_current.known & bsr_changed, bsr_current.value};
  block->preserved = ~bsr_changed;
  bsr_state exit = bsr_combine({block->entry.known & block->preserved, block->entry.value}, block->own);
  if (same(exit, block->exit)) return false;
  block->exit = exit;
  pass_changed = true;
  return true;
}

void bsr_summarise(func_ctx *ctx) {
  if (!used || !ctx || !ctx->alloc) return;
  ra_function *ra = ctx->alloc;
  bsr_summary *summary = summary_of(ctx->function);
  uint32_t nb = vec_size(ra->blocks);
  // While unsettled, or for a function copied per level, callers are told nothing: every block
  // entry and the function's exit are unknown, and no bit is preserved.
  if (!settled || copied_per_level(ctx->function)) {
    for (uint32_t j = 0; j < nb; j++) {
      ra_block *b = static_cast<ra_block *>(vec_get(ra->blocks, j));
      b->bank.entry = {0, 0};
    }
    summary->exit = {0, 0};
    summary->preserved = 0;
    return;
  }
  // Runs at most BSR_SUMMARY_PASSES passes. Each pass meets the exits of a block's predecessors; a
  // block with no other predecessor starts from the function's entry state.
  for (int pass = 0; pass < BSR_SUMMARY_PASSES; pass++) {
    bool changed = false;
    for (uint32_t j = 0; j < nb; j++) {
      ra_block *b = static_cast<ra_block *>(vec_get(ra->blocks, j));
      if (b->removed) continue;
      bsr_state entry = summary->entry;
      bool first = true;
      bool self = false;
      for (uint32_t p = 0; p < vec_size(b->preds); p++) {
        // Predecessors are stored as block indices held in pointer slots.
        uint32_t from = uint32_t(uintptr_t(vec_get(b->preds, p)));
        if (from == j) {
          self = true;
          continue;
        }
        bsr_state other = static_cast<ra_block *>(vec_get(ra->blocks, from))->bank.exit;
        entry = first ? other : bsr_meet(entry, other);
        first = false;
      }
      // Block 0 is also entered from the function's entry state, which is met in.
      if (j == 0 && !first) entry = bsr_meet(entry, summary->entry);
      b->bank.entry = entry;
      bsr_state exit = bsr_combine({entry.known & b->bank.preserved, entry.value}, b->bank.own);
      // A self-loop's entry is met with the exit just computed from the entry before that meet.
      if (self) b->bank.entry = bsr_meet(b->bank.entry, exit);
      if (!same(exit, b->bank.exit)) {
        b->bank.exit = exit;
        pass_changed = true;
        changed = true;
      }
    }
    if (!changed) break;
    // The code is generated again in tracking mode so that each block's own bits and preserved
    // mask match the new entries; a pass with no change ends the loop early.
    write_function_code(ctx, RA_TRACK);
  }
  // The preserved mask is the AND over all live blocks, and the function's exit is that of the
  // live block with the highest index.
  summary->preserved = ~0u;
  int32_t last = -1;
  for (uint32_t j = 0; j < nb; j++) {
    ra_block *b = static_cast<ra_block *>(vec_get(ra->blocks, j));
    if (b->removed) continue;
    summary->preserved &= b->bank.preserved;
    last = int32_t(j);
  }
  if (last >= 0) summary->exit = static_cast<ra_block *>(vec_get(ra->blocks, uint32_t(last)))->bank.exit;
}

void bsr_settle(bool now) { settled = now; }

bool bsr_used() { return used; }
bool bsr_pass_changed() { return pass_changed; }
void bsr_clear_pass_changed() { pass_changed = false; }

void bsr_reset() {
  bsr_current = {0, 0};
  bsr_changed = 0;
  used = false;
  pass_changed = false;
  settled = true;
}
