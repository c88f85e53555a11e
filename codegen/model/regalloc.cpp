#include "codegen/model/messages.h"
#include "codegen/model/regalloc.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "codegen/model/callgraph.h"
#include "codegen/model/funcprep.h"
#include "codegen/model/iset.h"
#include "codegen/model/ops.h"
#include "codegen/model/optim.h"
#include "codegen/model/progstate.h"
#include "codegen/model/regs.h"
#include "codegen/model/rewrite.h"
#include "codegen/model/simplify.h"
#include "codegen/model/stack.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "codegen/model/walk.h"
#include "codegen/model/writer.h"
#include "common/alert.h"
#include "common/alloc.h"
#include "common/vector.h"

namespace {

struct regalloc_state {
  bool saw_reentrant, saw_nonreentrant;
  bool tracking_comments;
  bool building_again;  // tables rebuilt after a change: no messages
  vec *grown;           // functions whose frames the allocation's fitting grew
};
regalloc_state &rs() {
  static regalloc_state state;
  return state;
}

template <typename T>
T *item(const vec *v, uint32_t k) {
  return static_cast<T *>(vec_get(v, k));
}

uint32_t index_of(const vec *v, uint32_t k) { return uint32_t(uintptr_t(vec_get(v, k))); }
void *as_item(uint32_t n) { return reinterpret_cast<void *>(uintptr_t(n)); }

// ---- tables ----

void free_block(ra_block *b) {
  vec_free(b->statements);
  vec_free(b->preds);
  vec_free(b->succs);
  iset_free(b->needed);
  xfree(b->records);
  xfree(b);
}

void free_tables(ra_function *ra) {
  for (uint32_t k = 0; k < vec_size(ra->blocks); k++) free_block(item<ra_block>(ra->blocks, k));
  for (uint32_t k = 0; k < vec_size(ra->vars); k++) xfree(vec_get(ra->vars, k));
  for (uint32_t k = 0; k < vec_size(ra->webs); k++) {
    ra_web *w = item<ra_web>(ra->webs, k);
    vec_free(w->blocks);
    iset_free(w->available);
    xfree(w);
  }
  vec_clear(ra->blocks);
  vec_clear(ra->vars);
  vec_clear(ra->webs);
  vec_clear(ra->table);
}

ra_function *tables_of(func_ctx *ctx) {
  if (!ctx->alloc) {
    ctx->alloc = static_cast<ra_function *>(xalloc(sizeof(ra_function)));
    ctx->alloc->function = ctx->function;
    ctx->alloc->table = vec_new(100);
    ctx->alloc->vars = vec_new_default();
    ctx->alloc->blocks = vec_new(100);
    ctx->alloc->webs = vec_new(100);
  }
  return ctx->alloc;
}

ra_block *block_at(ra_function *ra, uint32_t k) { return item<ra_block>(ra->blocks, k); }

ra_block *new_block(ra_function *ra, int32_t first) {
  ra_block *b = static_cast<ra_block *>(xalloc(sizeof(ra_block)));
  b->statements = vec_new_default();
  b->preds = vec_new_default();
  b->succs = vec_new_default();
  b->needed = iset_alloc();
  b->first = first;
  vec_push(ra->blocks, b);
  return b;
}


// ---- candidates and references ----

bool is_candidate(symbol *f, symbol *s) {
  if (!s || type_is_function(s->type) || !s->type) return false;
  ctype *t = type_unqual(s->type);
  if (!t || t->kind == TY_ARRAY) return false;
  if ((s->flags2 & (SYM2_FIXED | SYM2_ADDRESS_TAKEN)) || (s->flags & (SYM_STACK_AREA | SYM_DECLARED_ONLY)))
    return false;
  // Every access of a volatile object goes to the object itself.
  if (type_qualifiers(s->type) & Q_VOLATILE) return false;
  if ((s->sclass == SC_AUTO || s->sclass == SC_PARAM || s->sclass == SC_REGISTER) && s->owner == f) return true;
  if (s->sclass == SC_EXTERN || s->sclass == SC_STATIC)
    return vec_size(s->direct_callers) == 1 && vec_get(s->direct_callers, 0) == f;
  return false;
}

struct ref_walk {
  ra_function *ra;
  std::map<symbol *, uint32_t> *numbers;
  int32_t index;
  // Per variable of this walk: what the statement does to it.
  std::map<uint32_t, uint8_t> *effects;
  // Variables whose address the function's code uses: they live in memory.
  const std::set<symbol *> *addressed;
};

// What a statement does to a variable: reads its value, writes it whole,
// writes part of it (a member or bit-field: the rest is kept), or writes it
// through a compound assignment (read and written).
enum : uint8_t { EFFECT_READ = 1, EFFECT_DEF = 2, EFFECT_WHOLE = 4, EFFECT_PARTIAL = 8, EFFECT_DEREF = 16 };

uint32_t var_number(ref_walk &w, symbol *s, bool make) {
  auto found = w.numbers->find(s);
  if (found != w.numbers->end()) return found->second;
  if (!make) return UINT32_MAX;
  ra_var *v = static_cast<ra_var *>(xalloc(sizeof(ra_var)));
  v->sym = s;
  v->sclass = s->sclass;
  v->first_ref = v->last_ref = v->first_def = v->last_def = -1;
  uint32_t n = vec_size(w.ra->vars);
  vec_push(w.ra->vars, v);
  (*w.numbers)[s] = n;
  return n;
}

void note(ref_walk &w, symbol *s, uint8_t effect) {
  uint32_t n = var_number(w, s, is_candidate(w.ra->function, s) && !w.addressed->count(s));
  if (n != UINT32_MAX) (*w.effects)[n] |= effect;
}

// How an operand is reached: its value, or the address a *U reads or
// writes through (of one or two bytes: an access a pair can make in place).
enum deref_kind : uint8_t { AS_VALUE, UNDER_DEREF, UNDER_SMALL_DEREF };
void walk_refs(ref_walk &w, tree_node *t, deref_kind under_deref);

// The operand an assignment writes: a whole variable, or part of one.
void walk_target(ref_walk &w, tree_node *target, bool plain) {
  tree_node *base = target;
  bool whole = plain;
  while (base && (base->op == OP_BITFIELD || base->op == OP_DOT)) {
    base = base->left;
    whole = false;
  }
  // A store of fewer bytes than the variable has, as ((char *)&x)[0] = b
  // becomes, keeps the other bytes.
  if (base && base->op == OP_ID && base->sym && base->sym->type && base->type &&
      type_size(base->type) < type_size(base->sym->type))
    whole = false;
  if (base && base->op == OP_ID) {
    uint8_t effect = EFFECT_DEF;
    if (!whole && base == target && plain)
      effect |= EFFECT_PARTIAL;
    else if (whole)
      effect |= EFFECT_WHOLE;
    else if (base != target)
      effect |= EFFECT_PARTIAL;
    else
      effect |= EFFECT_READ;
    note(w, base->sym, effect);
    if (target != base) walk_refs(w, target->right, AS_VALUE);
    return;
  }
  walk_refs(w, target, AS_VALUE);
}

// A pointer variable plus a signed byte, or a constant that fits one.
bool at_byte_distance(const tree_node *t) {
  if (!t || t->op != OP_ADD || !t->left || t->left->op != OP_ID || !tree_is_pointer(t->left) || !t->right ||
      tree_is_pointer(t->right))
    return false;
  const tree_node *r = t->right;
  if (r->op == OP_CONST) return r->value >= -128 && r->value <= 127;
  return tree_size(r) == 1 && tree_arith(r) == ARITH_SIGNED;
}

void walk_refs(ref_walk &w, tree_node *t, deref_kind under_deref) {
  if (!t) return;
  if (t->op == OP_ID) {
    if (under_deref) t->sym->flags2 |= SYM2_UNDER_INDIRECTION;
    if (under_deref == UNDER_SMALL_DEREF) t->sym->flags2 |= SYM2_WALKED;
    note(w, t->sym, uint8_t(EFFECT_READ | (under_deref == UNDER_SMALL_DEREF ? EFFECT_DEREF : 0)));
    return;
  }
  uint32_t d = op_dope(t->op);
  if (op_is_binary(t->op) && (d & D_SIDE_EFFECT) && !(d & D_NON_VALUE) && t->op != OP_CALL) {
    walk_refs(w, t->right, AS_VALUE);
    walk_target(w, t->left, t->op == OP_ASSIGN);
    return;
  }
  if (t->op == OP_POSTINC || t->op == OP_POSTDEC) {
    walk_target(w, t->left, false);
    walk_refs(w, t->right, AS_VALUE);
    return;
  }
  // A byte at a signed byte's distance from a pointer (r->count,
  // r->data[i] of a small structure) is read in place from a pair too.
  if (t->op == OP_DEREF && tree_size(t) == 1 && at_byte_distance(t->left)) {
    walk_refs(w, t->left->left, UNDER_SMALL_DEREF);
    walk_refs(w, t->left->right, UNDER_DEREF);
    return;
  }
  for (uint32_t k = 0; k < vec_size(t->args); k++) walk_refs(w, item<tree_node>(t->args, k), AS_VALUE);
  deref_kind through = t->op != OP_DEREF ? AS_VALUE
                       : tree_size(t) >= 1 && tree_size(t) <= 2 ? UNDER_SMALL_DEREF
                                                                : UNDER_DEREF;
  if (op_has_operands(t->op)) walk_refs(w, t->left, through);
  if (op_is_binary(t->op)) walk_refs(w, t->right, under_deref && t->op != OP_DEREF ? UNDER_DEREF : AS_VALUE);
}

typedef std::map<uint32_t, uint8_t> effect_map;

// Variables whose address is used where no pointer variable holds it, as in
// ((unsigned char *)&x)[1] = b: a write through the address changes the
// object in memory, which a copy in registers would not see.
void collect_addressed(tree_node *t, std::set<symbol *> &out) {
  tree_find(t, &out, [](tree_node *n, void *ctx) {
    if (n->op != OP_ADDR) return false;
    const tree_node *base = n->left;
    while (base && (base->op == OP_DOT || base->op == OP_BITFIELD)) base = base->left;
    if (base && base->op == OP_ID && base->sym) static_cast<std::set<symbol *> *>(ctx)->insert(base->sym);
    return false;  // every node is visited
  });
}

// The effects of one statement on the candidates.
effect_map statement_effects(ra_function *ra, std::map<symbol *, uint32_t> &numbers, tree_node *t, int32_t index,
                             const std::set<symbol *> &addressed) {
  effect_map effects;
  ref_walk w{ra, &numbers, index, &effects, &addressed};
  walk_refs(w, t, AS_VALUE);
  return effects;
}

// Every statement's effects, computed once per build.
struct effects_table {
  std::map<const tree_node *, effect_map> by_statement;
  const effect_map &of(const tree_node *t) {
    static const effect_map none;
    auto found = by_statement.find(t);
    return found == by_statement.end() ? none : found->second;
  }
};

// ---- blocks ----

// A label by its number, or by its name for a label of the source (its
// definition and the jumps to it need not share one symbol record): each
// names one block.
struct label_key {
  std::string name;
  int32_t number = -1;
  bool operator<(const label_key &o) const { return name != o.name ? name < o.name : number < o.number; }
};
using label_blocks = std::map<label_key, uint32_t>;

label_key label_of_operand(const tree_node *n) {
  if (n && n->op == OP_CONST) return {"", n->value};
  if (n && n->op == OP_ID && n->sym) return {n->sym->name, 0};
  return {};
}

label_key label_of(const tree_node *t) {
  if (!t) return {};
  switch (t->op) {
    case OP_LABEL:
    case OP_LABEL_EXIT:
    case OP_JUMP:
    case OP_JUMP_EXIT:
      return label_of_operand(t->left);
    case OP_CJUMP:
      return label_of_operand(t->right);
  }
  return {};
}

bool ends_block(const tree_node *t) {
  return t->op == OP_CJUMP || t->op == OP_JUMP || t->op == OP_JUMP_EXIT || t->op == OP_SWITCH;
}

bool is_label(const tree_node *t) { return t->op == OP_LABEL || t->op == OP_LABEL_EXIT; }

// Labels of a switch: every case label in its chain, then the default.
void switch_labels(const tree_node *chain, std::vector<label_key> &out) {
  while (chain && chain->op == OP_COMMA) {
    if (chain->left && chain->left->op == OP_CJUMP) out.push_back(label_of(chain->left));
    chain = chain->right;
  }
  if (chain && chain->op == OP_CJUMP) out.push_back(label_of(chain));
  if (chain && chain->op == OP_CONST) out.push_back(label_of_operand(chain));
}

void make_blocks(ra_function *ra, label_blocks &labels) {
  const regset *all = rset_of(REG_ALLREG);
  ra_block *current = nullptr;
  for (uint32_t k = 0; k < vec_size(ra->table); k++) {
    tree_node *t = item<tree_node>(ra->table, k);
    if (is_label(t)) {
      if (!current || vec_size(current->statements)) current = new_block(ra, int32_t(k));
      // A return's jump reaches the exit label: its block stays reachable.
      labels[label_of(t)] = vec_size(ra->blocks) - 1;
      if (t->op == OP_LABEL_EXIT) ra->end_line = t->line;
      vec_push(current->statements, t);
      continue;
    }
    if (!current) current = new_block(ra, int32_t(k));
    // Statements needing other registers begin a block of their own.
    if (t->op != OP_JUMP && t->sets[RS_USED] && vec_size(current->statements) > 1) {
      regset *want = iset_dup(t->sets[RS_USED]);
      iset_intersect(want, all);
      regset *have = iset_dup(current->needed);
      iset_intersect(have, all);
      if (!iset_equal(want, have)) current = new_block(ra, int32_t(k));
      iset_free(want);
      iset_free(have);
    }
    if (t->sets[RS_USED]) iset_union(current->needed, t->sets[RS_USED]);
    vec_push(current->statements, t);
    if (ends_block(t)) current = nullptr;
  }
  if (!vec_size(ra->blocks)) new_block(ra, 0);
}

bool last_is_jump(const ra_block *b) {
  uint32_t n = vec_size(b->statements);
  return n && item<tree_node>(b->statements, n - 1)->op == OP_JUMP;
}

bool same_code(const ra_block *a, const ra_block *b) {
  uint32_t n = vec_size(a->statements);
  if (n != vec_size(b->statements)) return false;
  for (uint32_t k = 0; k < n; k++) {
    tree_node *x = item<tree_node>(a->statements, k), *y = item<tree_node>(b->statements, k);
    if (is_label(x) && is_label(y)) continue;
    if (!tree_equal(x, y)) return false;
  }
  return true;
}

// Blocks of the same statements that end in the same jump: the labels of
// the later one are defined at the earlier one instead.
void merge_tails(ra_function *ra, label_blocks &labels) {
  uint32_t n = vec_size(ra->blocks);
  for (uint32_t j = 1; j < n; j++) {
    ra_block *bj = block_at(ra, j);
    if (!last_is_jump(bj)) continue;
    for (uint32_t i = 0; i < j; i++) {
      ra_block *bi = block_at(ra, i);
      if (bi->removed || !last_is_jump(bi) || !same_code(bi, bj)) continue;
      uint32_t moved = 0;
      while (vec_size(bj->statements) && item<tree_node>(bj->statements, 0)->op == OP_LABEL) {
        tree_node *l = item<tree_node>(bj->statements, 0);
        vec_remove_at(bj->statements, 0);
        vec_insert(bi->statements, l, moved++);
        labels[label_of(l)] = i;
      }
      break;
    }
  }
}

uint32_t block_of_label(label_blocks &labels, label_key label, uint32_t fallback) {
  auto found = labels.find(label);
  return found == labels.end() ? fallback : found->second;
}

void link_blocks(ra_function *ra, label_blocks &labels) {
  uint32_t n = vec_size(ra->blocks);
  for (uint32_t k = 0; k < n; k++) {
    ra_block *b = block_at(ra, k);
    vec_clear(b->succs);
    vec_clear(b->preds);
  }
  for (uint32_t k = 0; k < n; k++) {
    ra_block *b = block_at(ra, k);
    if (b->removed) continue;
    std::vector<uint32_t> succ;
    uint32_t count = vec_size(b->statements);
    tree_node *last = count ? item<tree_node>(b->statements, count - 1) : nullptr;
    if (last && last->op == OP_CJUMP) {
      succ.push_back(block_of_label(labels, label_of(last), k + 1));
      if (k + 1 < n) succ.push_back(k + 1);
    } else if (last && (last->op == OP_JUMP || last->op == OP_JUMP_EXIT)) {
      uint32_t target = block_of_label(labels, label_of(last), UINT32_MAX);
      if (target != UINT32_MAX) succ.push_back(target);
    } else if (last && last->op == OP_SWITCH) {
      std::vector<label_key> ls;
      switch_labels(last->right, ls);
      for (const label_key &l : ls) {
        uint32_t target = block_of_label(labels, l, UINT32_MAX);
        if (target != UINT32_MAX) succ.push_back(target);
      }
    } else if (last && last->op == OP_LABEL_EXIT) {
    } else if (k + 1 < n) {
      succ.push_back(k + 1);
    }
    std::sort(succ.begin(), succ.end());
    succ.erase(std::unique(succ.begin(), succ.end()), succ.end());
    for (uint32_t s : succ)
      if (s < n) vec_push(b->succs, as_item(s));
  }
  for (uint32_t k = 0; k < n; k++) {
    ra_block *b = block_at(ra, k);
    if (b->removed) continue;
    for (uint32_t s = 0; s < vec_size(b->succs); s++) vec_push_unique(block_at(ra, index_of(b->succs, s))->preds, as_item(k));
  }
  for (uint32_t k = 0; k < n; k++) {
    ra_block *b = block_at(ra, k);
    std::vector<uint32_t> p;
    for (uint32_t j = 0; j < vec_size(b->preds); j++) p.push_back(index_of(b->preds, j));
    std::sort(p.begin(), p.end());
    vec_clear(b->preds);
    for (uint32_t j : p) vec_push(b->preds, as_item(j));
  }
}

// How often each block runs against the code outside its loops: blocks
// lie in the order of the source, where a jump back to an earlier block
// closes a loop around the blocks between; each loop counts eight passes,
// up to three deep.
void weigh_blocks(ra_function *ra) {
  uint32_t n = vec_size(ra->blocks);
  std::vector<uint32_t> depth(n);
  for (uint32_t k = 0; k < n; k++) {
    ra_block *b = block_at(ra, k);
    if (b->removed) continue;
    for (uint32_t s = 0; s < vec_size(b->succs); s++) {
      uint32_t head = index_of(b->succs, s);
      if (head > k) continue;
      for (uint32_t j = head; j <= k; j++) depth[j]++;
    }
  }
  for (uint32_t k = 0; k < n; k++) block_at(ra, k)->weight = 1u << (3 * std::min(depth[k], 3u));
}

// Blocks nothing reaches lose their statements.
void remove_unreachable(ra_function *ra) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (uint32_t k = 1; k < vec_size(ra->blocks); k++) {
      ra_block *b = block_at(ra, k);
      if (b->removed) continue;
      uint32_t preds = vec_size(b->preds);
      if (preds && !(preds == 1 && index_of(b->preds, 0) == k)) continue;
      b->removed = true;
      vec_clear(b->statements);
      for (uint32_t s = 0; s < vec_size(b->succs); s++) vec_remove(block_at(ra, index_of(b->succs, s))->preds, as_item(k));
      vec_clear(b->succs);
      vec_clear(b->preds);
      changed = true;
    }
  }
}

// ---- per-block facts and liveness ----

void fill_records(ra_function *ra, effects_table &effects) {
  uint32_t nv = vec_size(ra->vars);
  // Each statement's place in the table (its first): a search of the table
  // for each made a long function take time in the square of its length.
  std::unordered_map<const tree_node *, int32_t> index_of_statement;
  for (uint32_t k = 0; k < vec_size(ra->table); k++) index_of_statement.emplace(item<tree_node>(ra->table, k), int32_t(k));
  for (uint32_t k = 0; k < vec_size(ra->blocks); k++) {
    ra_block *b = block_at(ra, k);
    xfree(b->records);
    b->records = static_cast<ra_record *>(xalloc(sizeof(ra_record) * (nv ? nv : 1)));
    for (uint32_t v = 0; v < nv; v++) {
      ra_record &r = b->records[v];
      r.sym = item<ra_var>(ra->vars, v)->sym;
      r.from = r.to = r.first_ref = r.first_def = r.last_def = -1;
    }
    for (uint32_t s = 0; s < vec_size(b->statements); s++) {
      tree_node *t = item<tree_node>(b->statements, s);
      auto found = index_of_statement.find(t);
      int32_t index = found == index_of_statement.end() ? -1 : found->second;
      for (auto [n, effect] : effects.of(t)) {
        if (n >= nv) continue;
        ra_record &r = b->records[n];
        ra_var *v = item<ra_var>(ra->vars, n);
        if (r.first_ref < 0) {
          r.first_ref = index;
          if ((effect & EFFECT_WHOLE) && !(effect & EFFECT_READ)) r.use_flags |= VAR_FIRST_PLAIN_ASSIGN;
        }
        r.refs++;
        if (effect & EFFECT_DEREF) r.derefs++;
        v->refs++;
        if (v->first_ref < 0) v->first_ref = index;
        v->last_ref = index;
        r.to = index;
        // Its old value used before any whole assignment in this block: live on entry.
        if ((effect & (EFFECT_READ | EFFECT_PARTIAL)) && !(r.use_flags & VAR_WHOLE_STORE)) r.live_in = true;
        if (effect & EFFECT_READ) r.use_flags |= VAR_READ;
        if (effect & EFFECT_DEF) {
          r.use_flags |= VAR_DEFINED;
          if (r.first_def < 0) r.first_def = index;
          r.last_def = index;
          if (v->first_def < 0) v->first_def = index;
          v->last_def = index;
        }
        if (effect & EFFECT_WHOLE) r.use_flags |= VAR_WHOLE_STORE;
      }
    }
  }
}

bool keeps_value_across_calls(const ra_var *v) { return v->sclass == SC_EXTERN || v->sclass == SC_STATIC; }

// Backward liveness of the candidates over the blocks.
void compute_liveness(ra_function *ra) {
  uint32_t nv = vec_size(ra->vars), nb = vec_size(ra->blocks);
  std::vector<std::vector<bool>> in(nb, std::vector<bool>(nv)), out(nb, std::vector<bool>(nv)), exposed = in;
  for (uint32_t k = 0; k < nb; k++)
    for (uint32_t v = 0; v < nv; v++) exposed[k][v] = block_at(ra, k)->records[v].live_in;
  bool changed = true;
  while (changed) {
    changed = false;
    for (uint32_t k = nb; k-- > 0;) {
      ra_block *b = block_at(ra, k);
      if (b->removed) continue;
      for (uint32_t v = 0; v < nv; v++) {
        bool live_out = false;
        for (uint32_t s = 0; s < vec_size(b->succs); s++) live_out = live_out || in[index_of(b->succs, s)][v];
        // A static keeps its value for the next call.
        if (!vec_size(b->succs) && keeps_value_across_calls(item<ra_var>(ra->vars, v))) live_out = true;
        const ra_record &r = b->records[v];
        bool live_in = exposed[k][v] || (live_out && !(r.use_flags & VAR_WHOLE_STORE));
        if (live_out != out[k][v] || live_in != in[k][v]) {
          out[k][v] = live_out;
          in[k][v] = live_in;
          changed = true;
        }
      }
    }
  }
  for (uint32_t k = 0; k < nb; k++)
    for (uint32_t v = 0; v < nv; v++) {
      block_at(ra, k)->records[v].live_out = out[k][v];
      block_at(ra, k)->records[v].live_in = in[k][v];
    }
}

// Automatic variables that some path reads before assigning them: an
// assignment of any part counts, as a struct is often filled member by member.
void report_unassigned_reads(ra_function *ra, effects_table &effects) {
  uint32_t nv = vec_size(ra->vars), nb = vec_size(ra->blocks);
  std::vector<std::vector<bool>> assigned_out(nb, std::vector<bool>(nv, true));
  auto assigned_in = [&](uint32_t k, uint32_t v) {
    ra_block *b = block_at(ra, k);
    if (k == 0 || !vec_size(b->preds)) return false;
    for (uint32_t p = 0; p < vec_size(b->preds); p++)
      if (!assigned_out[index_of(b->preds, p)][v]) return false;
    return true;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (uint32_t k = 0; k < nb; k++) {
      ra_block *b = block_at(ra, k);
      if (b->removed) continue;
      for (uint32_t v = 0; v < nv; v++) {
        bool assigned = assigned_in(k, v) || (b->records[v].use_flags & VAR_DEFINED);
        if (assigned != assigned_out[k][v]) {
          assigned_out[k][v] = assigned;
          changed = true;
        }
      }
    }
  }
  std::vector<bool> reported(nv);
  for (uint32_t k = 0; k < nb; k++) {
    ra_block *b = block_at(ra, k);
    if (b->removed) continue;
    std::vector<bool> assigned(nv);
    for (uint32_t v = 0; v < nv; v++) assigned[v] = assigned_in(k, v);
    for (uint32_t s = 0; s < vec_size(b->statements); s++) {
      tree_node *t = item<tree_node>(b->statements, s);
      for (auto [v, effect] : effects.of(t)) {
        if (v >= nv) continue;
        ra_var *var = item<ra_var>(ra->vars, v);
        if ((effect & EFFECT_READ) && !assigned[v] && !reported[v] && !rs().building_again && var->sclass == SC_AUTO &&
            !(var->sym->flags & SYM_COMPILER_MADE)) {
          reported[v] = true;
          const char *file = sym_current_file();
          int line = sym_current_line();
          sym_set_position(t->file ? t->file : file, t->line);
          const char *name = var->sym->source_name;
          msg(MSG_READ_BEFORE_ASSIGNED, name && name[0] ? name + 1 : var->sym->name);
          sym_set_position(file, line);
        }
        if (effect & EFFECT_DEF) assigned[v] = true;
      }
    }
  }
}

// An assignment to an automatic variable that nothing reads afterwards
// keeps only the side effects of its value; true when one went.
bool drop_dead_stores(func_ctx *ctx) {
  ra_function *ra = ctx->alloc;
  bool dropped = false;
  for (uint32_t k = 0; k < vec_size(ra->blocks); k++) {
    ra_block *b = block_at(ra, k);
    for (uint32_t v = 0; v < vec_size(ra->vars); v++) {
      ra_var *var = item<ra_var>(ra->vars, v);
      const ra_record &r = b->records[v];
      if (var->sclass != SC_AUTO || r.refs != 1 || r.live_out || !(r.use_flags & VAR_WHOLE_STORE) ||
          (r.use_flags & VAR_READ) || (type_qualifiers(var->sym->type) & Q_VOLATILE))
        continue;
      for (uint32_t s = 0; s < vec_size(b->statements); s++) {
        tree_node *t = item<tree_node>(b->statements, s);
        if (t->op != OP_ASSIGN || !t->left || t->left->op != OP_ID || t->left->sym != var->sym) continue;
        tree_node *value = t->right;
        t->right = nullptr;
        int at = vec_find(ctx->statements, t);
        tree_free(t);
        // What the value does stays, as the statements it comes to: a
        // conversion of a call's result, or a sum of two, is no statement
        // that has a rule, the calls are.
        vec *parts = vec_new_default();
        if (value && tree_has_side_effect(value)) nodeRewrite(value, parts);
        else tree_free(value);
        vec_remove_at(b->statements, s);
        if (at >= 0) vec_remove_at(ctx->statements, uint32_t(at));
        for (uint32_t p = 0; p < vec_size(parts); p++) {
          vec_insert(b->statements, vec_get(parts, p), s + p);
          if (at >= 0) vec_insert(ctx->statements, vec_get(parts, p), uint32_t(at) + p);
        }
        vec_free(parts);
        dropped = true;
        break;
      }
    }
  }
  return dropped;
}

// ---- webs ----

regset *block_free_regs(ra_block *b, const regset *held) {
  regset *free_set = iset_dup(rset_of(REG_ALLREG));
  iset_subtract(free_set, held);
  iset_subtract(free_set, b->needed);
  return free_set;
}

// What the web's references are worth: a reference its variable's small
// size; for a pointer kept in `reg` where that uses it in place, an access
// through it a load besides, each block's as often as the block runs.
uint32_t web_priority(ra_function *ra, const ra_web *w, uint32_t reg) {
  uint32_t small = item<ra_var>(ra->vars, w->var)->sym->small_size;
  bool in_place = reg && w->derefs && local_reg_used_in_place(reg);
  uint32_t priority = 0;
  for (uint32_t j = 0; j < vec_size(w->blocks); j++) {
    const ra_block *b = block_at(ra, index_of(w->blocks, j));
    const ra_record &r = b->records[w->var];
    priority += (in_place ? b->weight * (r.refs + r.derefs) : r.refs) * small;
  }
  return priority;
}

void build_webs(ra_function *ra, const regset *held) {
  symbol *f = ra->function;
  if (f->levels_called != 1) return;
  uint32_t nb = vec_size(ra->blocks);
  for (uint32_t v = 0; v < vec_size(ra->vars); v++) {
    ra_var *var = item<ra_var>(ra->vars, v);
    if (!var->refs || !local_reg_class_for(var->sym, const_cast<regset *>(rset_of(REG_ALLREG)))) continue;
    std::vector<bool> taken(nb);
    for (uint32_t start = 0; start < nb; start++) {
      ra_block *b = block_at(ra, start);
      if (taken[start] || b->removed || !b->records[v].refs) continue;
      regset *avail = block_free_regs(b, held);
      if (!local_reg_class_for(var->sym, avail)) {
        iset_free(avail);
        continue;
      }
      ra_web *w = static_cast<ra_web *>(xalloc(sizeof(ra_web)));
      w->var = v;
      w->blocks = vec_new_default();
      w->available = avail;
      std::vector<uint32_t> pending{start};
      taken[start] = true;
      while (!pending.empty()) {
        uint32_t k = pending.back();
        pending.pop_back();
        vec_push(w->blocks, as_item(k));
        ra_block *bk = block_at(ra, k);
        for (vec *next : {bk->preds, bk->succs})
          for (uint32_t j = 0; j < vec_size(next); j++) {
            uint32_t n = index_of(next, j);
            ra_block *bn = block_at(ra, n);
            if (taken[n] || bn->removed) continue;
            bool live = next == bk->preds ? bn->records[v].live_out : bn->records[v].live_in;
            if (!live) continue;
            regset *here = block_free_regs(bn, held);
            regset *both = iset_dup(w->available);
            iset_intersect(both, here);
            iset_free(here);
            if (local_reg_class_for(var->sym, both)) {
              iset_assign(w->available, both);
              taken[n] = true;
              pending.push_back(n);
            }
            iset_free(both);
          }
      }
      std::vector<uint32_t> sorted;
      for (uint32_t j = 0; j < vec_size(w->blocks); j++) sorted.push_back(index_of(w->blocks, j));
      std::sort(sorted.begin(), sorted.end());
      vec_clear(w->blocks);
      for (uint32_t j : sorted) {
        vec_push(w->blocks, as_item(j));
        w->refs += block_at(ra, j)->records[v].refs;
        w->derefs += block_at(ra, j)->records[v].derefs;
      }
      w->first_block = sorted.front();
      w->last_block = sorted.back();
      w->priority = web_priority(ra, w, local_reg_class_for(var->sym, w->available));
      uint32_t small = var->sym->small_size;
      if (var->sym->reg && iset_includes(w->available, rset_of(var->sym->reg))) w->priority += small;
      vec_push(ra->webs, w);
    }
  }
}

bool in_web(const ra_web *w, uint32_t block) { return vec_find(w->blocks, as_item(block)) >= 0; }

// Whether some block of the web assigns the variable: only then can its
// register hold a value that memory does not.
bool web_defines(ra_function *ra, const ra_web *w) {
  for (uint32_t j = 0; j < vec_size(w->blocks); j++)
    if (block_at(ra, index_of(w->blocks, j))->records[w->var].use_flags & VAR_DEFINED) return true;
  return false;
}

// Loads where the variable arrives from memory, stores where memory must be
// current after: where a successor outside the web reads it from memory and
// the web may have changed it, whichever of its blocks did.
void mark_loads_stores(ra_function *ra, ra_web *w) {
  ra_var *var = item<ra_var>(ra->vars, w->var);
  bool defines = web_defines(ra, w);
  for (uint32_t j = 0; j < vec_size(w->blocks); j++) {
    uint32_t k = index_of(w->blocks, j);
    ra_block *b = block_at(ra, k);
    ra_record &r = b->records[w->var];
    r.flags &= uint8_t(~(RA_LOAD | RA_STORE));
    bool from_outside = k == 0 || !vec_size(b->preds);
    for (uint32_t p = 0; p < vec_size(b->preds); p++) from_outside = from_outside || !in_web(w, index_of(b->preds, p));
    if (from_outside && r.live_in) r.flags |= RA_LOAD;
    bool to_outside = !vec_size(b->succs) && keeps_value_across_calls(var);
    for (uint32_t s = 0; s < vec_size(b->succs); s++) {
      uint32_t n = index_of(b->succs, s);
      if (!in_web(w, n) && block_at(ra, n)->records[w->var].live_in) to_outside = true;
    }
    if (to_outside && defines) r.flags |= RA_STORE;
  }
  // A block that loads because some way in comes from outside the web
  // loads on every way in: the web's blocks that lead to it must have
  // stored the value first.
  if (!defines) return;
  for (uint32_t j = 0; j < vec_size(w->blocks); j++) {
    ra_block *b = block_at(ra, index_of(w->blocks, j));
    if (!(b->records[w->var].flags & RA_LOAD)) continue;
    for (uint32_t p = 0; p < vec_size(b->preds); p++) {
      uint32_t n = index_of(b->preds, p);
      if (in_web(w, n)) block_at(ra, n)->records[w->var].flags |= RA_STORE;
    }
  }
}

// Blocks of the web whose own loads and stores cost more than they save
// leave it, one at a time, until every block pays its way. For a pointer
// used in place (`in_place`) each access through it saves a load too, and
// each block's part counts as often as the block runs: a load or store
// moved into a loop costs more than it saves outside it.
void weigh_web(ra_function *ra, ra_web *w, bool in_place) {
  auto runs = [&](const ra_block *b) -> int64_t { return in_place ? b->weight : 1; };
  for (bool dropped = true; dropped;) {
    dropped = false;
    mark_loads_stores(ra, w);
    for (uint32_t j = 0; j < vec_size(w->blocks) && !dropped; j++) {
      uint32_t k = index_of(w->blocks, j);
      ra_block *b = block_at(ra, k);
      ra_record &r = b->records[w->var];
      int64_t benefit = runs(b) * (r.refs + (in_place ? r.derefs : 0));
      // A neighbour in the web would load or store it in its place.
      for (uint32_t s = 0; s < vec_size(b->succs); s++) {
        uint32_t n = index_of(b->succs, s);
        if (n != k && in_web(w, n) && block_at(ra, n)->records[w->var].live_in) benefit += runs(block_at(ra, n));
      }
      for (uint32_t p = 0; p < vec_size(b->preds); p++) {
        uint32_t n = index_of(b->preds, p);
        if (n != k && in_web(w, n) && (block_at(ra, n)->records[w->var].use_flags & VAR_DEFINED) && r.live_in)
          benefit += runs(block_at(ra, n));
      }
      benefit -= runs(b) * ((r.flags & RA_LOAD ? 1 : 0) + (r.flags & RA_STORE ? 1 : 0));
      // The store goes before the block's final jump, which must not be the
      // one to change the variable: such a block keeps it in memory.
      tree_node *jump = ra_final_jump(b);
      bool store_misplaced = (r.flags & RA_STORE) && jump && r.last_def == int32_t(vec_find(ra->table, jump));
      if (benefit >= 1 && !store_misplaced) continue;
      r.flags &= uint8_t(~(RA_LOAD | RA_STORE));
      vec_remove_at(w->blocks, j);
      dropped = true;
    }
  }
  w->refs = w->derefs = 0;
  for (uint32_t j = 0; j < vec_size(w->blocks); j++) {
    const ra_record &r = block_at(ra, index_of(w->blocks, j))->records[w->var];
    w->refs += r.refs;
    w->derefs += r.derefs;
  }
}

bool names_symbol(tree_node *t, symbol *sym) {
  return tree_find(t, sym, [](tree_node *n, void *s) { return n->op == OP_ID && n->sym == static_cast<symbol *>(s); });
}

// Whether the statements of the web's blocks that name its variable still
// have code with the variable held in `reg`, beside the variables given
// registers there before: no rule may store to or work on a variable where
// it lives (a byte held in W stepped in place). Each block is matched as
// its code will be written.
bool web_fits(ra_function *ra, const ra_web *w, uint32_t reg, bool every_statement = false) {
  uint32_t nv = vec_size(ra->vars);
  symbol *var = item<ra_var>(ra->vars, w->var)->sym;
  bool fits = true;
  for (uint32_t j = 0; j < vec_size(w->blocks) && fits; j++) {
    ra_block *b = block_at(ra, index_of(w->blocks, j));
    std::vector<std::pair<symbol *, std::pair<uint32_t, uint32_t>>> saved;
    regset *free_set = iset_dup(rset_free_regs());
    for (uint32_t v = 0; v < nv; v++) {
      uint32_t r = v == w->var ? reg : b->records[v].reg;
      if (!r) continue;
      symbol *s = b->records[v].sym;
      saved.push_back({s, {s->reg, s->flags2}});
      s->reg = r;
      s->flags2 |= SYM2_REG_HELD | SYM2_IN_REGISTER;
      iset_subtract(free_set, rset_of(r));
    }
    for (uint32_t k = 0; k < vec_size(b->statements) && fits; k++) {
      tree_node *t = item<tree_node>(b->statements, k);
      if (t->op == OP_ASM || is_label(t) || (!every_statement && !names_symbol(t, var))) continue;
      // What the function needs is still worked out from the first fit.
      regset *used = t->sets[RS_USED] ? iset_dup(t->sets[RS_USED]) : nullptr;
      iset_clear(rset_busy());
      fits = cgen_match_tree(t, GOAL_STATEMENT, free_set);
      // A statement that does not name the variable must leave its
      // register alone, whatever its code names.
      if (fits && every_statement && t->sets[RS_USED] && !names_symbol(t, var))
        fits = !iset_intersects(t->sets[RS_USED], rset_of(reg));
      if (used) iset_assign(t->sets[RS_USED], used), iset_free(used);
    }
    for (size_t k = saved.size(); k-- > 0;) {
      saved[k].first->reg = saved[k].second.first;
      saved[k].first->flags2 = saved[k].second.second;
    }
    iset_free(free_set);
  }
  return fits;
}

// The registers the calls of a statement may destroy: a callee's own, all
// of them for a call through a pointer.
void add_call_clobbers(tree_node *t, regset *out) {
  tree_find(t, out, [](tree_node *n, void *set) {
    if (n->op != OP_CALL) return false;
    bool direct = n->left && n->left->op == OP_ID && n->left->sym && type_is_function(n->left->sym->type);
    const regset *lost = direct ? sym_call_clobbers(n->left->sym) : nullptr;
    iset_union(static_cast<regset *>(set), lost ? lost : rset_of(REG_ALLREG));
    return false;
  });
}

// A pair the first fit of the web's statements took for a temporary may
// still hold the pointer once the pointers beside it live in pairs (a
// compare of *a with *b copied both into pairs): every statement of the
// web's blocks is matched again with it there, so that none loses a
// temporary to it. No call there may destroy it; assembler text may use
// any register.
uint32_t pair_after_refit(ra_function *ra, const ra_web *w) {
  static const uint32_t pairs[] = {REG_FSR2, REG_FSR1, REG_FSR0};
  regset *lost = iset_alloc();
  bool text = false;
  for (uint32_t j = 0; j < vec_size(w->blocks); j++) {
    const ra_block *b = block_at(ra, index_of(w->blocks, j));
    for (uint32_t k = 0; k < vec_size(b->statements); k++) {
      tree_node *t = item<tree_node>(b->statements, k);
      text |= t->op == OP_ASM;
      add_call_clobbers(t, lost);
    }
  }
  uint32_t found = 0;
  for (uint32_t pair : pairs) {
    if (text || found) break;
    bool taken = iset_intersects(lost, rset_of(pair));
    for (uint32_t j = 0; j < vec_size(w->blocks) && !taken; j++) {
      const ra_block *b = block_at(ra, index_of(w->blocks, j));
      for (uint32_t v = 0; v < vec_size(ra->vars) && !taken; v++)
        taken = v != w->var && b->records[v].reg && iset_intersects(rset_of(b->records[v].reg), rset_of(pair));
    }
    if (!taken && web_fits(ra, w, pair, true)) found = pair;
  }
  iset_free(lost);
  return found;
}

void assign_webs(ra_function *ra) {
  symbol *f = ra->function;
  std::vector<ra_web *> pending;
  for (uint32_t k = 0; k < vec_size(ra->webs); k++) pending.push_back(item<ra_web>(ra->webs, k));
  bool refitted = false;
  while (!pending.empty()) {
    std::stable_sort(pending.begin(), pending.end(), [](ra_web *a, ra_web *b) { return a->priority > b->priority; });
    ra_web *w = pending.front();
    pending.erase(pending.begin());
    if (!w->refs) break;
    ra_var *var = item<ra_var>(ra->vars, w->var);
    if (var->sym->flags2 & SYM2_FIXED) continue;
    uint32_t small = var->sym->small_size;
    uint32_t likely = local_reg_class_for(var->sym, w->available);
    uint32_t paired = local_reg_class_for(var->sym, const_cast<regset *>(rset_of(REG_ALLREG)));
    bool refit = !likely && w->derefs && paired && local_reg_used_in_place(paired) && f->levels_called == 1;
    if (refit) likely = paired;
    weigh_web(ra, w, w->derefs && likely && local_reg_used_in_place(likely));
    if (!w->refs) continue;
    // Loads and stores at the web's edges, and accesses through it: as
    // many as stand in the code, and as often as each runs.
    uint32_t edges = 0, edges_run = 0, derefs_run = 0;
    for (uint32_t j = 0; j < vec_size(w->blocks); j++) {
      const ra_block *b = block_at(ra, index_of(w->blocks, j));
      const ra_record &r = b->records[w->var];
      uint32_t here = ((r.flags & RA_LOAD) ? 1 : 0) +
                      ((r.flags & RA_STORE) && !(index_of(w->blocks, j) == 0 && var->sym->reg) ? 1 : 0);
      edges += here;
      edges_run += b->weight * here;
      derefs_run += b->weight * r.derefs;
    }
    uint32_t reg = 0;
    if (var->sym->reg && iset_includes(w->available, rset_of(var->sym->reg)))
      reg = var->sym->reg;
    else if (f->levels_called == 1) {
      regset *without_params = iset_dup(w->available);
      for (uint32_t k = 0; k < vec_size(f->reg_params); k++)
        iset_subtract(without_params, rset_of(item<symbol>(f->reg_params, k)->reg));
      reg = local_reg_class_for(var->sym, without_params);
      if (!reg) reg = local_reg_class_for(var->sym, w->available);
      iset_free(without_params);
    }
    if (refit) reg = paired;
    if (!reg) continue;
    uint32_t priority = w->refs * small;
    if (var->sym->reg && iset_includes(w->available, rset_of(var->sym->reg))) priority += small;
    w->cost = edges * small + w->refs * reg_cost(reg);
    // A pointer used in place in a pair pays also where the accesses
    // through it run more often than the loads and stores at the web's
    // edges; each pair a function keeps is one its callers lose across
    // the call, so not where it only breaks even.
    bool pays = priority >= w->cost || (local_reg_used_in_place(reg) && derefs_run > edges_run);
    if (!pays) continue;
    if (refit) reg = pair_after_refit(ra, w);
    // Once a pair was taken so, the temporaries of statements that do not
    // name this variable may have moved: all of its blocks are matched.
    if (!reg || (!refit && !web_fits(ra, w, reg, refitted))) continue;
    refitted |= refit;
    w->reg = reg;
    reg_add_leaves(rset_function_used(), reg);
    iset_subtract(w->available, rset_of(reg));
    for (uint32_t j = 0; j < vec_size(w->blocks); j++) {
      ra_block *b = block_at(ra, index_of(w->blocks, j));
      ra_record &r = b->records[w->var];
      r.reg = reg;
      r.from = b->first;
      r.flags |= RA_WHOLE;
      reg_add_leaves(b->needed, reg);
    }
    for (ra_web *other : pending) {
      bool shares = false;
      for (uint32_t j = 0; j < vec_size(w->blocks) && !shares; j++) shares = in_web(other, index_of(w->blocks, j));
      if (shares) iset_subtract(other->available, rset_of(reg));
    }
  }
}

}  // namespace

namespace {

// The statement list as single statements: sequences are taken apart.
void flatten_statements(func_ctx *ctx) {
  vec *flat = vec_new_default();
  std::vector<tree_node *> pending;
  for (uint32_t k = 0; k < vec_size(ctx->statements); k++) {
    tree_node *statement = item<tree_node>(ctx->statements, k);
    if (statement->op != OP_SEQ) {
      vec_push(flat, statement);
      continue;
    }
    pending.assign(1, statement);
    while (!pending.empty()) {
      tree_node *t = pending.back();
      pending.pop_back();
      if (t->op == OP_SEQ && t->left && t->right) {
        pending.push_back(t->right);
        pending.push_back(t->left);
        t->left = t->right = nullptr;
        tree_node_free(t);
        continue;
      }
      vec_push(flat, t);
    }
  }
  vec_clear(ctx->statements);
  vec_append(ctx->statements, flat);
  vec_free(flat);
}

void build_tables(func_ctx *ctx) {
  ra_function *ra = tables_of(ctx);
  free_tables(ra);
  ra->end_line = ctx->function->line;
  vec_append(ra->table, ctx->statements);
  std::map<symbol *, uint32_t> numbers;
  effects_table effects;
  std::set<symbol *> addressed;
  for (uint32_t k = 0; k < vec_size(ra->table); k++) collect_addressed(item<tree_node>(ra->table, k), addressed);
  // Whether a pointer is walked tells of these statements alone: an
  // earlier build's may have differed.
  for (uint32_t k = 0; k < vec_size(ra->table); k++)
    tree_find(item<tree_node>(ra->table, k), nullptr, [](tree_node *n, void *) {
      if (n->op == OP_ID && n->sym) n->sym->flags2 &= ~SYM2_WALKED;
      return false;
    });
  for (uint32_t k = 0; k < vec_size(ra->table); k++) {
    tree_node *t = item<tree_node>(ra->table, k);
    effects.by_statement[t] = statement_effects(ra, numbers, t, int32_t(k), addressed);
  }
  label_blocks labels;
  make_blocks(ra, labels);
  merge_tails(ra, labels);
  link_blocks(ra, labels);
  remove_unreachable(ra);
  weigh_blocks(ra);
  fill_records(ra, effects);
  compute_liveness(ra);
  report_unassigned_reads(ra, effects);
  for (uint32_t v = 0; v < vec_size(ra->vars); v++) item<ra_var>(ra->vars, v)->sym->flags2 |= SYM2_HAS_RECORDS;
}

}  // namespace

void ra_build(func_ctx *ctx) {
  flatten_statements(ctx);
  build_tables(ctx);
}

namespace {

// A call of a function with no body that the libraries were not asked for.
bool calls_unlinked_routine(tree_node *t) {
  return tree_find(t, nullptr, [](tree_node *n, void *) {
    symbol *s = n->op == OP_CALL && n->left && n->left->op == OP_ID ? n->left->sym : nullptr;
    return s && !s->ctx && !(s->flags2 & SYM2_REFERENCED);
  }) != nullptr;
}

}  // namespace

bool fit_statement(func_ctx *ctx, uint32_t k) {
  tree_node *t = item<tree_node>(ctx->statements, k);
  if (!t || t->op == OP_ASM || is_label(t)) return true;
  for (bool split = false;;) {
    iset_clear(rset_busy());
    if (cgen_match_tree(t, GOAL_STATEMENT, rset_free_regs())) return true;
    if (sym_release_reg_params(rset_busy())) continue;
    if (split) break;
    // What the callees' registers leave free is known only now: what does
    // not fit is worked out in pieces, each a statement of its own.
    split = true;
    vec *pieces = vec_new_default();
    symbol *f = ctx->function;
    uint32_t temps = vec_size(f->temps);
    decompose_statement(tree_copy(t), pieces, rset_free_regs());
    uint32_t count = vec_size(pieces);
    // The libraries were chosen before: pieces that call a routine the
    // program does not have (a product rewritten once its operand went to
    // a temporary) are not used.
    bool linked = true;
    for (uint32_t j = 0; j < count && linked; j++) linked = !calls_unlinked_routine(item<tree_node>(pieces, j));
    // One piece is the statement rewritten whole (a volatile read for its
    // effect alone, read into a temporary): it is taken as well.
    bool changed = count > 1 || (count == 1 && !tree_equal(item<tree_node>(pieces, 0), t));
    if (changed && linked) {
      tree_free(t);
      vec_set(ctx->statements, vec_get(pieces, 0), k);
      for (uint32_t j = 1; j < count; j++) vec_insert(ctx->statements, vec_get(pieces, j), k + j);
      t = item<tree_node>(pieces, 0);
    } else {
      for (uint32_t j = 0; j < count; j++) tree_free(item<tree_node>(pieces, j));
      while (vec_size(f->temps) > temps) vec_remove(f->autos, vec_pop(f->temps));
      count = 0;
    }
    vec_free(pieces);
    if (!count) break;
  }
  cgen_report_uncovered(t);
  return false;
}

void allocate_function(symbol *f) {
  if (!f || !f->cg) return;
  if (f->cg->flags & CG_POINTER) {
    cg_pointer_regs(f);
    return;
  }
  if (!(f->cg->flags & CG_FUNCTION) || (f->cg->flags & CG_ALLOCATED) || !f->ctx) return;
  if (f->flags2 & SYM2_REENTRANT)
    rs().saw_reentrant = true;
  else
    rs().saw_nonreentrant = true;
  symbol *saved = sym_current_function();
  sym_set_current_function(f);
  if (!f->used_regs) f->used_regs = iset_alloc();
  iset_clear(f->used_regs);
  sym_layout_params(f);
  stack_widen_param_area(f);
  for (uint32_t k = 0; k < vec_size(f->reg_params); k++) {
    symbol *p = item<symbol>(f->reg_params, k);
    iset_union(f->used_regs, rset_of(p->reg));
    p->flags2 |= SYM2_REG_HELD | SYM2_IN_REGISTER;
  }
  // What an earlier function kept in registers is not this one's business.
  emit_reset_free_regs();
  func_ctx *ctx = f->ctx;
  flatten_statements(ctx);
  uint32_t autos = vec_size(f->autos);
  for (uint32_t k = 0; k < vec_size(ctx->statements); k++) fit_statement(ctx, k);
  build_tables(ctx);
  // Dropped stores change the facts: the tables are built again (the
  // messages about unassigned reads were given the first time).
  if (drop_dead_stores(ctx)) {
    // What is left of a dropped store is a new tree: it is fitted as well,
    // or the registers its calls use would go unnoticed.
    for (uint32_t k = 0; k < vec_size(ctx->statements); k++) fit_statement(ctx, k);
    bool quiet = true;
    std::swap(quiet, rs().building_again);
    build_tables(ctx);
    std::swap(quiet, rs().building_again);
  }
  if (vec_size(f->autos) != autos) {
    if (!rs().grown) rs().grown = vec_new_default();
    vec_push_unique(rs().grown, f);
  }
  ra_function *ra = ctx->alloc;
  regset *held = iset_alloc();
  build_webs(ra, held);
  assign_webs(ra);
  iset_free(held);
  // What memory the locals need: a variable left in memory somewhere, or loaded and stored.
  for (uint32_t v = 0; v < vec_size(ra->vars); v++) {
    ra_var *var = item<ra_var>(ra->vars, v);
    bool memory = false;
    for (uint32_t k = 0; k < vec_size(ra->blocks); k++) {
      ra_block *b = block_at(ra, k);
      if (b->removed) continue;
      const ra_record &r = b->records[v];
      if ((r.refs && !r.reg) || (r.flags & (RA_LOAD | RA_STORE))) memory = true;
    }
    if (memory) var->sym->flags2 |= SYM2_IN_MEMORY;
    else var->sym->flags2 &= ~SYM2_IN_MEMORY;
    var->sym->use_count = uint16_t(var->refs);
  }
  for (uint32_t k = 0; k < vec_size(ra->blocks); k++) iset_union(f->used_regs, block_at(ra, k)->needed);
  for (uint32_t k = 0; k < vec_size(ra->table); k++) {
    tree_node *t = item<tree_node>(ra->table, k);
    if (t->sets[RS_USED]) iset_union(f->used_regs, t->sets[RS_USED]);
  }
  f->cg->flags |= CG_ALLOCATED;
  bsr_forget(~0u);
  rset_temps_reset(TEMPS_FUNCTION);
  cgen_reset_function_counters();
  write_function_code(ctx, RA_TRACK);
  bsr_summarise(ctx);
  f->template_extra = (f->flags2 & SYM2_REENTRANT) ? 0 : cgen_template_extra();
  f->temps_size = rset_temps_high();
  sym_set_current_function(saved);
}

tree_node *ra_final_jump(const ra_block *b) {
  uint32_t n = vec_size(b->statements);
  tree_node *last = n ? item<tree_node>(b->statements, n - 1) : nullptr;
  return last && ends_block(last) ? last : nullptr;
}

bool sym_release_reg_params(const regset *regs) {
  symbol *f = sym_current_function();
  if (!f || !regs) return false;
  for (uint32_t k = 0; k < vec_size(f->reg_params); k++) {
    symbol *p = item<symbol>(f->reg_params, k);
    if (!p->reg || !(p->flags2 & SYM2_IN_REGISTER) || !iset_intersects(rset_of(p->reg), regs)) continue;
    // It still arrives in its register; the body keeps it in its memory copy.
    const regset *freed = rset_of(p->reg);
    iset_union(rset_free_regs(), freed);
    if (f->used_regs) iset_subtract(f->used_regs, freed);
    p->flags2 &= ~SYM2_IN_REGISTER;
    p->flags2 |= SYM2_IN_MEMORY;
    return true;
  }
  return false;
}

bool ra_saw_nonreentrant_code() { return rs().saw_nonreentrant; }
void ra_set_tracking_comments(bool on) { rs().tracking_comments = on; }
bool ra_tracking_comments() { return rs().tracking_comments; }

void ra_set_quiet(bool on) { rs().building_again = on; }

vec *ra_take_grown() {
  vec *grown = rs().grown ? rs().grown : vec_new_default();
  rs().grown = nullptr;
  return grown;
}

void ra_reset() {
  vec_free(rs().grown);
  rs().grown = nullptr;
  rs().saw_reentrant = rs().saw_nonreentrant = false;
  rs().tracking_comments = false;
}
