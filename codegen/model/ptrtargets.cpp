/*
 * Builds pointer-target sets by recording assignment pairs and joining targets along them until
 * stable. Every set made goes into one list, which the release frees. sym_pair_targets adds a pair
 * once per distinct quadruple. sym_propagate_targets then copies what each pair's source reaches
 * into each place its destination reaches, adds pairs for parameters that cross between builds,
 * and repeats while pairs are added. After that it lists every set stored into and records each
 * set's facts. Once pointGraphCompleted is set, new pairs are ignored and the sets are read to
 * size pointers, name targets and gather the registers that called functions clobber.
 */
#include "codegen/model/ptrtargets.h"

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "codegen/model/regs.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/types.h"
#include "common/alloc.h"
#include "common/vector.h"

namespace {

// A recorded pair: what b reaches at depth db may be stored where a reaches at depth da. Depth 0
// is the set itself, so a pair with da 0 stores nowhere and propagation skips it.
struct target_pair {
  ptr_targets *a;
  uint32_t da;
  ptr_targets *b;
  uint32_t db;
};

// known mirrors pairs so that a repeated quadruple is dropped. text is the buffer sym_targets_text
// returns, overwritten by each call.
struct targets_state {
  std::vector<target_pair> pairs;  // in sequence order
  std::set<std::tuple<ptr_targets *, uint32_t, ptr_targets *, uint32_t>> known;
  vec *all_sets;   // every set made, so that none is lost
  vec *listed;     // the program's list of sets
  std::string text;
};
targets_state &st() {
  // Made on the heap and never deleted, so no destructor runs for it at exit.
  static targets_state &state = *new targets_state();
  return state;
}

ptr_targets *target_at(const ptr_targets *set, uint32_t k) {
  return static_cast<ptr_targets *>(vec_get(set->targets, k));
}

// The type beneath pointers, arrays and qualifiers.
ctype *innermost_non_pointer(ctype *t) {
  // Stops at a node with no sub, which is returned as it is.
  while (t && (t->kind == TY_POINTER || t->kind == TY_ARRAY || t->kind == TY_QUALIFIED) && t->sub)
    t = t->sub;
  return t;
}

// Pairs the pointer members of two different structs of equal member counts.
void pair_struct_members(ptr_targets *a, ptr_targets *b) {
  // A set with no owner has no type whose members could be paired.
  if (!a->owner || !b->owner) return;
  ctype *sa = innermost_non_pointer(a->owner->type), *sb = innermost_non_pointer(b->owner->type);
  // A struct paired with itself is skipped. Members are paired by position, k with k, each at
  // depth 1, and only where both are pointers.
  if (!sa || !sb || sa == sb || sa->kind != TY_STRUCT || sb->kind != TY_STRUCT) return;
  uint32_t n = vec_size(sa->members);
  if (n != vec_size(sb->members)) return;
  for (uint32_t k = 0; k < n; k++) {
    symbol *ma = static_cast<symbol *>(vec_get(sa->members, k));
    symbol *mb = static_cast<symbol *>(vec_get(sb->members, k));
    if (type_is_pointer(ma->type) && type_is_pointer(mb->type))
      sym_pair_targets(sym_ptr_targets(ma), 1, sym_ptr_targets(mb), 1);
  }
}

// A pointer to a function that returns a pointer.
bool returns_pointer_through(symbol *s) {
  if (!s) return false;
  ctype *t = type_unqual(s->type);
  if (!t || t->kind != TY_POINTER) return false;
  ctype *f = type_unqual(t->sub);
  return f && f->kind == TY_FUNCTION && type_is_pointer(f->sub);
}

// The listed flag keeps each set in the list at most once.
void list_set(ptr_targets *set) {
  if (set->listed) return;
  set->listed = true;
  vec_push(st().listed, set);
}

// A pointer that crosses between builds. Neither side sees what the other
// stores in it, so both take the one kind they can agree on: a pointer to
// const reaches RAM and program memory alike, any other reaches RAM (no
// store reaches program memory). A structure it reaches holds such pointers
// too. True when a pair was added.
bool pair_with_every_space(symbol *pointer) {
  // The mark makes every later call on this symbol return false at once, so a struct that reaches
  // its own type ends the recursion.
  if (pointer->flags2 & SYM2_SPACE_PAIRED) return false;
  pointer->flags2 |= SYM2_SPACE_PAIRED;
  // An array is treated as its element type.
  ctype *plain = type_unqual(pointer->type);
  while (plain && plain->kind == TY_ARRAY) plain = type_unqual(plain->sub);
  bool added = false;
  // A struct object adds nothing itself; it returns true only when some member added a pair.
  if (plain && plain->kind == TY_STRUCT) {
    for (uint32_t k = 0; k < vec_size(plain->members); k++)
      added |= pair_with_every_space(static_cast<symbol *>(vec_get(plain->members, k)));
    return added;
  }
  if (!plain || plain->kind != TY_POINTER) return false;
  ctype *pointee = type_target(plain);
  // A function pointer is paired only with the space target made for its function type.
  if (type_is_function(plain->sub)) {
    if (symbol *space = emit_space_target(pointee, pointer->type, 0))
      sym_pair_targets(sym_ptr_targets(pointer), 1, sym_ptr_targets(space), 0);
    return true;
  }
  sym_pair_targets(sym_ptr_targets(pointer), 1, sym_ptr_targets(emit_space_target(nullptr, nullptr, 0)), 0);
  if (type_qualifiers(pointee) & Q_CONST)
    sym_pair_targets(sym_ptr_targets(pointer), 1, sym_ptr_targets(emit_program_space()), 0);
  // Members of a pointed-to struct are paired too, but their result does not change the value
  // returned, which is true already.
  ctype *below = type_unqual(plain->sub);
  if (below && below->kind == TY_STRUCT)
    for (uint32_t k = 0; k < vec_size(below->members); k++)
      pair_with_every_space(static_cast<symbol *>(vec_get(below->members, k)));
  return true;
}

// Parameters and results of functions compiled apart (assembly, a library,
// or a library's callers) cross between builds. True when a pair was added.
bool pair_asm_defined_params() {
  // Only functions that sym_called_from_outside reports are taken. A pointer or struct result is
  // paired through the function's return representative.
  bool added = false;
  vec *objects = sym_global_objects();
  for (uint32_t k = 0; k < vec_size(objects); k++) {
    symbol *f = static_cast<symbol *>(vec_get(objects, k));
    if (!type_is_function(f->type) || !sym_called_from_outside(f)) continue;
    vec *params = sym_params(f);
    for (uint32_t p = 0; p < vec_size(params); p++)
      added |= pair_with_every_space(static_cast<symbol *>(vec_get(params, p)));
    ctype *result = type_unqual(type_unqual(f->type)->sub);
    if (result && (result->kind == TY_POINTER || result->kind == TY_STRUCT))
      added |= pair_with_every_space(sym_return_rep(f));
  }
  return added;
}

// has_targets and max_size are recomputed from scratch. Every owned target is marked
// address-taken; targets of sizes 2 and 4 give max_size 4.
void record_set_facts(ptr_targets *set) {
  set->has_targets = vec_size(set->targets) != 0;
  set->max_size = 0;
  for (uint32_t k = 0; k < vec_size(set->targets); k++) {
    symbol *target = target_at(set, k)->owner;
    if (!target) continue;
    target->flags2 |= SYM2_ADDRESS_TAKEN;
    uint32_t size = type_size(target->type);
    if (size > set->max_size) set->max_size = size;
  }
}

}  // namespace

// The two lists are made on first use. Every set goes into all_sets so that
// ptr_targets_release_all can free it.
ptr_targets *ptr_targets_new(symbol *owner) {
  ptr_targets *set = static_cast<ptr_targets *>(xalloc(sizeof(ptr_targets)));
  set->owner = owner;
  set->targets = vec_new_default();
  if (!st().all_sets) st().all_sets = vec_new(256);
  if (!st().listed) st().listed = vec_new_default();
  vec_push(st().all_sets, set);
  return set;
}

// After the graph is complete, and with more than one compile level, a second set is made once
// from the set's targets and facts as they are then, and it is returned from then on. Its regs and
// listed mark start out empty.
ptr_targets *sym_ptr_targets(symbol *s) {
  if (!s) return nullptr;
  if (!s->targets) s->targets = ptr_targets_new(s);
  ptr_targets *set = s->targets;
  if (pointGraphCompleted && sym_compile_levels() > 1) {
    if (!set->level_copy) {
      set->level_copy = ptr_targets_new(s);
      vec_append(set->level_copy->targets, set->targets);
      set->level_copy->class_bits = set->class_bits;
      set->level_copy->has_targets = set->has_targets;
      set->level_copy->max_size = set->max_size;
    }
    return set->level_copy;
  }
  return set;
}

// A linear search of the target vector.
bool ptr_targets_contains(const ptr_targets *set, const ptr_targets *target) {
  return vec_find(set->targets, target) >= 0;
}

// Returns false for a null argument or a target already present, so a true result always means the
// set grew.
bool ptr_targets_add(ptr_targets *set, ptr_targets *target) {
  if (!set || !target || ptr_targets_contains(set, target)) return false;
  vec_push(set->targets, target);
  return true;
}

// Breadth-first by depth, with each level free of duplicates. If p's set holds a and a's set holds
// b, depth 0 gives {p}, depth 1 gives {a} and depth 2 gives {b}. A null set gives an empty vector.
// The caller frees the result.
vec *ptr_targets_reach(ptr_targets *set, uint32_t depth) {
  vec *level = vec_new_default();
  if (!set) return level;
  vec_push(level, set);
  for (uint32_t d = 0; d < depth; d++) {
    vec *next = vec_new_default();
    for (uint32_t k = 0; k < vec_size(level); k++) {
      ptr_targets *s = static_cast<ptr_targets *>(vec_get(level, k));
      for (uint32_t t = 0; t < vec_size(s->targets); t++) vec_push_unique(next, target_at(s, t));
    }
    vec_free(level);
    level = next;
  }
  return level;
}

// Ignored once the graph is complete. For a new pair, the matching pointer members of the two
// owners' structs are paired as well.
void sym_pair_targets(ptr_targets *a, uint32_t da, ptr_targets *b, uint32_t db) {
  if (!a || !b || pointGraphCompleted) return;
  auto key = std::make_tuple(a, da, b, db);
  if (!st().known.insert(key).second) return;
  st().pairs.push_back({a, da, b, db});
  pair_struct_members(a, b);
}

// Only functions marked address-taken are taken. Only data-pointer parameters whose sets are still
// empty are paired with every space.
bool ptr_pair_unpassed_params(vec *functions) {
  bool added = false;
  for (uint32_t k = 0; k < vec_size(functions); k++) {
    symbol *f = static_cast<symbol *>(vec_get(functions, k));
    // A function nothing names keeps its parameters as they are: what they
    // would reach only flows into the rest of the program.
    if (!(f->flags2 & SYM2_ADDRESS_TAKEN)) continue;
    vec *params = f->params;
    for (uint32_t p = 0; p < vec_size(params); p++) {
      symbol *param = static_cast<symbol *>(vec_get(params, p));
      if (type_is_pointer(param->type) && !type_is_function(type_target(type_unqual(param->type))) &&
          !vec_size(sym_ptr_targets(param)->targets))
        added |= pair_with_every_space(param);
    }
  }
  return added;
}

uint32_t ptr_pair_count() { return uint32_t(st().pairs.size()); }

// The pair (p, 1, x, 0) adds x's set to p's. The pair (p, 1, q, 1) adds every set that q's set
// holds. A pair at depth 2 on its left stores into each of p's targets.
bool sym_propagate_targets() {
  bool any_change = false;
  for (;;) {
    bool changed;
    do {
      changed = false;
      // Runs from the last pair back to the first. Pairs added during a pass lie beyond the
      // starting index, so the next pass, which the change itself causes, takes them up.
      for (size_t k = st().pairs.size(); k-- > 0;) {
        // The pair is copied because sym_pair_targets may grow the vector and move its elements.
        target_pair pair = st().pairs[k];
        if (pair.da == 0) continue;  // an address is a value, never a store
        vec *sources = ptr_targets_reach(pair.b, pair.db);
        vec *places = ptr_targets_reach(pair.a, pair.da - 1);
        // When a is a pointer to a function that returns a pointer, each function newly added to
        // it has its return representative paired with a's return representative. Calls through
        // the pointer then see what each target returns.
        bool through_function = returns_pointer_through(pair.a->owner);
        for (uint32_t p = 0; p < vec_size(places); p++) {
          ptr_targets *place = static_cast<ptr_targets *>(vec_get(places, p));
          for (uint32_t s = 0; s < vec_size(sources); s++) {
            ptr_targets *source = static_cast<ptr_targets *>(vec_get(sources, s));
            if (!ptr_targets_add(place, source)) continue;
            changed = true;
            if (through_function && source->owner)
              sym_pair_targets(sym_ptr_targets(sym_return_rep(pair.a->owner)), 1,
                               sym_ptr_targets(sym_return_rep(source->owner)), 1);
          }
        }
        vec_free(sources);
        vec_free(places);
      }
      any_change |= changed;
    } while (changed);
    // Crossing parameters may add pairs, and then everything is propagated again. Each symbol is
    // marked once, so this loop ends.
    if (!pair_asm_defined_params()) break;
  }
  // Only sets that some pair stores into are listed.
  for (const target_pair &pair : st().pairs) {
    if (pair.da == 0) continue;
    vec *places = ptr_targets_reach(pair.a, pair.da - 1);
    for (uint32_t p = 0; p < vec_size(places); p++)
      list_set(static_cast<ptr_targets *>(vec_get(places, p)));
    vec_free(places);
  }
  // Facts are recorded for every set made, unlisted ones included.
  for (uint32_t k = 0; k < vec_size(st().all_sets); k++)
    record_set_facts(static_cast<ptr_targets *>(vec_get(st().all_sets, k)));
  return any_change;
}

// Before the graph is complete the answer is every register. After it, the answer is the union of
// the clobbers of the function targets; data targets add nothing, and a set without targets gives
// an empty set. The regs buffer is reused across calls.
regset *sym_targets_regs(ptr_targets *set) {
  if (!set) return nullptr;
  if (!set->regs) set->regs = iset_alloc();
  if (!pointGraphCompleted) {
    iset_assign(set->regs, rset_of(REG_ALLREG));
    return set->regs;
  }
  iset_clear(set->regs);
  for (uint32_t k = 0; k < vec_size(set->targets); k++) {
    symbol *target = target_at(set, k)->owner;
    if (!target || !type_is_function(target->type)) continue;
    if (const regset *clobbers = sym_call_clobbers(target)) iset_union(set->regs, clobbers);
  }
  return set->regs;
}

// Does nothing before the graph is complete. Each listed set owned by a data pointer, or by an
// array of them, gives that pointer type the size the emitter chooses.
void sym_size_pointers() {
  if (!pointGraphCompleted) return;
  for (uint32_t k = 0; k < vec_size(st().listed); k++) {
    ptr_targets *set = static_cast<ptr_targets *>(vec_get(st().listed, k));
    if (!set->owner) continue;
    // An array of pointers: its set is what its elements point to.
    ctype *pointer = type_unqual(set->owner->type);
    while (pointer && pointer->kind == TY_ARRAY) pointer = type_unqual(pointer->sub);
    if (!pointer || pointer->kind != TY_POINTER || type_is_function(pointer->sub)) continue;
    type_set_ptr_size(pointer, emit_pointer_size(set));
  }
}

// A single target gives "&x". Any other count gives "->(x,y)", with a leading underscore stripped
// from each name. Once the text past "->(" exceeds 16 characters, "..." ends the list. No targets
// give "->()".
const char *sym_targets_text(ptr_targets *set) {
  std::string &text = st().text;
  auto plain = [](const symbol *s) {
    const char *name = s && s->name ? s->name : "";
    return name[0] == '_' ? name + 1 : name;
  };
  uint32_t n = set ? vec_size(set->targets) : 0;
  if (n == 1) {
    text = std::string("&") + plain(target_at(set, 0)->owner);
    return text.c_str();
  }
  text = "->(";
  for (uint32_t k = 0; k < n; k++) {
    if (text.size() - 3 > 16) {
      text += "...";
      break;
    }
    if (k) text += ",";
    text += plain(target_at(set, k)->owner);
  }
  text += ")";
  return text.c_str();
}

// Only parameters that are function pointers with an existing set are read; no set is made here.
// Each function appears once in the result.
vec *ptr_crossing_call_targets(symbol *g) {
  vec *out = vec_new_default();
  if (!type_is_function(g->type) || !sym_called_from_outside(g)) return out;
  vec *params = sym_params(g);
  for (uint32_t p = 0; p < vec_size(params); p++) {
    symbol *param = static_cast<symbol *>(vec_get(params, p));
    ctype *pointer = type_unqual(param->type);
    if (!pointer || pointer->kind != TY_POINTER || !type_is_function(pointer->sub) || !param->targets) continue;
    for (uint32_t n = 0; n < vec_size(param->targets->targets); n++) {
      symbol *f = target_at(param->targets, n)->owner;
      if (f && type_is_function(f->type)) vec_push_unique(out, f);
    }
  }
  return out;
}

vec *ptr_sets_list() {
  if (!st().listed) st().listed = vec_new_default();
  return st().listed;
}

// Pairs and the list are forgotten, but the sets stay in all_sets.
void ptr_targets_reset() {
  st().pairs.clear();
  st().known.clear();
  vec_clear(ptr_sets_list());
}

// Level copies are in all_sets too, so each of them is freed once here as well.
void ptr_targets_release_all() {
  ptr_targets_reset();
  for (uint32_t k = 0; k < vec_size(st().all_sets); k++) {
    ptr_targets *set = static_cast<ptr_targets *>(vec_get(st().all_sets, k));
    vec_free(set->targets);
    iset_free(set->regs);
    xfree(set);
  }
  vec_clear(st().all_sets);
}
