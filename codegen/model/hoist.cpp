#include "codegen/model/hoist.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "codegen/model/build.h"
#include "codegen/model/foldsupport.h"
#include "codegen/model/ranges.h"
#include "codegen/model/symbols.h"
#include "codegen/model/symflags.h"
#include "codegen/model/target_services.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"

namespace {

// A local of f that only its own statements can change: nothing takes its
// address, and it is not volatile.
bool is_private_local(const symbol *s, const symbol *f) {
  return s && s->owner == f && (s->sclass == SC_AUTO || s->sclass == SC_PARAM || s->sclass == SC_REGISTER) &&
         !(s->flags & SYM_COMPILER_MADE) && !(s->flags2 & SYM2_ADDRESS_TAKEN);
}

// Integer arithmetic on constants and private locals: no reads through
// pointers, no calls, nothing that can trap or have an effect.
bool is_pure_arithmetic(const tree_node *t, const symbol *f) {
  if (!t || is_floating(t) || tree_is_pointer(t)) return false;
  if (tree_arith(t) != ARITH_SIGNED && tree_arith(t) != ARITH_UNSIGNED) return false;
  switch (t->op) {
    case OP_CONST: return true;
    case OP_ID: return !tree_is_volatile(t) && is_private_local(t->sym, f);
    case OP_CONV: return is_pure_arithmetic(t->left, f);
    case OP_NEG:
    case OP_COMPL: return is_pure_arithmetic(t->left, f);
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_AND:
    case OP_OR:
    case OP_XOR: return is_pure_arithmetic(t->left, f) && is_pure_arithmetic(t->right, f);
    case OP_SHL:
    case OP_SHR: return is_pure_arithmetic(t->left, f) && is_const(t->right);
  }
  return false;
}

// Worth a temporary: more than a widened object or a constant.
bool has_arithmetic(const tree_node *t) {
  while (t->op == OP_CONV) t = t->left;
  return t->op != OP_ID && t->op != OP_CONST;
}

bool is_call_or_asm(tree_node *n, void *) {
  return n->op == OP_CALL || n->op == OP_CALLARGS || n->op == OP_CALLZAP || n->op == OP_SEQCALL ||
         n->op == OP_ASM || n->op == OP_SWITCH || n->op == OP_LABEL_EXIT;
}

bool is_store(uint32_t op) {
  return (op_dope(op) & D_SIDE_EFFECT) && op != OP_CALL && op != OP_CALLARGS && op != OP_CALLZAP;
}

struct symbol_list {
  std::vector<const symbol *> symbols;
};

bool collect_symbol(tree_node *n, void *ctx) {
  if (n->op == OP_ID) static_cast<symbol_list *>(ctx)->symbols.push_back(n->sym);
  return false;
}

struct symbol_search {
  const std::vector<const symbol *> *symbols;
  bool stores;  // stores to them count, besides taking their address
};

// A store whose target names one of the symbols, or an address taken of one.
bool changes_or_exposes(tree_node *n, void *ctx) {
  auto *search = static_cast<symbol_search *>(ctx);
  tree_node *reach = n->op == OP_ADDR ? n : search->stores && is_store(n->op) ? n->left : nullptr;
  if (!reach) return false;
  for (const symbol *s : *search->symbols)
    if (tree_uses_symbol(reach, s)) return true;
  return false;
}

int32_t label_of(const tree_node *t) {
  if ((t->op == OP_LABEL || t->op == OP_JUMP) && t->left && t->left->op == OP_CONST) return t->left->value;
  if (t->op == OP_CJUMP && t->right && t->right->op == OP_CONST) return t->right->value;
  return -1;
}

struct value_range {
  int64_t lo, hi;
};

struct local_bound {
  const symbol *local;
  value_range range;
};

value_range type_range(const tree_node *t) { return {type_min_value(t->type), type_max_value(t->type)}; }

// The values integer arithmetic t can take, where `bounds` holds what the
// loop's place in the function tells of some locals.
value_range range_of(const tree_node *t, const std::vector<local_bound> &bounds) {
  value_range whole = type_range(t), r = whole;
  switch (t->op) {
    case OP_CONST: return {const_value(t), const_value(t)};
    case OP_ID:
      for (const local_bound &b : bounds)
        if (b.local == t->sym) r = {std::max(r.lo, b.range.lo), std::min(r.hi, b.range.hi)};
      return r;
    case OP_CONV: r = range_of(t->left, bounds); break;
    case OP_NEG: {
      value_range a = range_of(t->left, bounds);
      r = {-a.hi, -a.lo};
      break;
    }
    case OP_ADD:
    case OP_SUB: {
      value_range a = range_of(t->left, bounds), b = range_of(t->right, bounds);
      r = t->op == OP_ADD ? value_range{a.lo + b.lo, a.hi + b.hi} : value_range{a.lo - b.hi, a.hi - b.lo};
      break;
    }
  }
  // Outside the type the value wraps: anything of the type.
  return r.lo >= whole.lo && r.hi <= whole.hi ? r : whole;
}

// An unsigned byte local compared with a constant: the local, else null.
const symbol *byte_compared(const tree_node *t) {
  // Only a widening keeps every value: (signed char)i does not.
  if (is_conversion(t) && is_unsigned(t->left) && tree_size(t->left) < tree_size(t)) t = t->left;
  return t->op == OP_ID && is_unsigned(t) && !tree_is_pointer(t) && tree_size(t) == 1 ? t->sym : nullptr;
}

// What every way to the statement at `entry` tells of the local: the head
// of the loop around it, reached only by tests local < c (or <=), then
// statements that do not store to it.
bool guarded_range(const std::vector<tree_node *> &statements, std::size_t entry, const symbol *local,
                   value_range *range) {
  std::vector<const symbol *> one{local};
  symbol_search search{&one, true};
  std::size_t p = entry;
  while (p > 0 && statements[p - 1]->op != OP_LABEL)
    if (tree_find(statements[--p], &search, changes_or_exposes)) return false;
  if (p < 2 || statements[p - 2]->op != OP_JUMP) return false;
  int32_t head = label_of(statements[p - 1]);
  int64_t hi = -1;
  for (const tree_node *t : statements) {
    if ((t->op != OP_JUMP && t->op != OP_CJUMP) || label_of(t) != head) continue;
    const tree_node *cond = t->op == OP_CJUMP ? t->left : nullptr;
    if (!cond || (cond->op != OP_LT && cond->op != OP_LE) || byte_compared(cond->left) != local ||
        !is_const(cond->right))
      return false;
    int64_t limit = const_value(cond->right) - (cond->op == OP_LT ? 1 : 0);
    hi = std::max(hi, limit);
  }
  if (hi < 0) return false;
  *range = {0, hi};
  return true;
}

// The bound, its range known to lie within a byte, compared with an
// unsigned byte widened: both compare as bytes, as C's result is the same.
bool fits_byte_compare(const std::vector<tree_node *> &statements, std::size_t entry, const tree_node *bound,
                       const tree_node *other) {
  if (!is_conversion(other) || !is_unsigned(other->left) || tree_size(other->left) != 1 ||
      tree_size(other) <= 1 || tree_is_pointer(other->left))
    return false;
  symbol_list used;
  tree_find(const_cast<tree_node *>(bound), &used, collect_symbol);
  std::vector<local_bound> bounds;
  for (const symbol *s : used.symbols) {
    value_range r;
    if (guarded_range(statements, entry, s, &r)) bounds.push_back({s, r});
  }
  value_range r = range_of(bound, bounds);
  return r.lo >= 0 && r.hi <= 255;
}

// Where the work of the loop statements[head..test] may go so that it runs
// once on every way in: before the jumps just above its head (a for loop's
// first test, a jump to its test), which only that place reaches; -1 when
// a jump from elsewhere enters the loop.
int32_t loop_entry(const std::vector<tree_node *> &statements, const std::unordered_map<int32_t, std::size_t> &labels,
                   std::size_t head, std::size_t test) {
  auto inside = [&](int32_t label) {
    auto found = labels.find(label);
    return found != labels.end() && found->second >= head && found->second <= test;
  };
  std::size_t first = head;
  while (first > 0 && (statements[first - 1]->op == OP_JUMP || statements[first - 1]->op == OP_CJUMP)) first--;
  for (std::size_t p = 0; p < statements.size(); p++) {
    const tree_node *t = statements[p];
    if ((t->op != OP_JUMP && t->op != OP_CJUMP) || (p >= first && p <= test)) continue;
    if (inside(label_of(t))) return -1;
  }
  return int32_t(first);
}

// The operand of the loop's test to take out: invariant, and worth it.
tree_node **invariant_operand(const std::vector<tree_node *> &statements, std::size_t entry, std::size_t test,
                              symbol *f) {
  tree_node *cond = statements[test]->left;
  if (!cond || !op_is_compare(cond->op)) return nullptr;
  for (tree_node **side : {&cond->right, &cond->left}) {
    tree_node *operand = *side;
    if (!operand || !has_arithmetic(operand) || !is_pure_arithmetic(operand, f)) continue;
    symbol_list used;
    tree_find(operand, &used, collect_symbol);
    // Within the loop nothing stores to them; in the whole function
    // nothing takes their address.
    bool invariant = true;
    for (std::size_t p = 0; p < statements.size() && invariant; p++) {
      symbol_search search{&used.symbols, p >= entry && p <= test};
      if (tree_find(statements[p], &search, changes_or_exposes)) invariant = false;
    }
    if (invariant) return side;
  }
  return nullptr;
}

}  // namespace

void hoist_loop_bounds(symbol *f, std::vector<tree_node *> &statements,
                       std::vector<std::pair<uint32_t, uint32_t>> &held) {
  for (const tree_node *t : statements)
    if (tree_find(const_cast<tree_node *>(t), nullptr, [](tree_node *n, void *) {
          return n->op == OP_SWITCH || n->op == OP_ASM;
        }))
      return;
  std::unordered_map<int32_t, std::size_t> labels;
  auto index_labels = [&] {
    labels.clear();
    for (std::size_t p = 0; p < statements.size(); p++)
      if (statements[p]->op == OP_LABEL) labels[label_of(statements[p])] = p;
  };
  index_labels();
  for (std::size_t k = 0; k < statements.size(); k++) {
    tree_node *test = statements[k];
    if (test->op != OP_CJUMP) continue;
    auto found = labels.find(label_of(test));
    if (found == labels.end() || found->second >= k) continue;
    std::size_t head = found->second;
    // The scans of the whole function only for a test with a bound to take out.
    tree_node *cond = test->left;
    auto candidate = [&](const tree_node *side) { return side && has_arithmetic(side) && is_pure_arithmetic(side, f); };
    if (!cond || !op_is_compare(cond->op) || (!candidate(cond->left) && !candidate(cond->right))) continue;
    int32_t entry = loop_entry(statements, labels, head, k);
    if (entry < 0) continue;
    bool plain = true;
    for (std::size_t p = std::size_t(entry); p <= k && plain; p++)
      if (tree_find(statements[p], nullptr, is_call_or_asm)) plain = false;
    if (!plain) continue;
    tree_node **side = invariant_operand(statements, std::size_t(entry), k, f);
    if (!side) continue;
    tree_node *bound = *side;
    tree_node **other = side == &test->left->left ? &test->left->right : &test->left->left;
    if (fits_byte_compare(statements, std::size_t(entry), bound, *other)) {
      tree_node *conv = *other;
      *other = conv->left;
      conv->left = nullptr;
      tree_free(conv);
      bound = tree_convert_to(bound, type_uchar());
    }
    symbol *temp = sym_new_temp(bound);
    tree_node *read = tree_ident(temp);
    read->type = bound->type;
    *side = read;
    tree_set_height(test->left);
    tree_set_height(test);
    tree_node *target = tree_ident(temp);
    target->type = bound->type;
    tree_node *assign = tree_make(OP_ASSIGN, target, bound, bound->type);
    assign->file = test->file;
    assign->line = test->line;
    statements.insert(statements.begin() + entry, assign);
    uint32_t made = std::size_t(entry) < held.size() ? held[std::size_t(entry)].first
                    : held.empty()                ? 0
                                                  : held.back().second;
    held.insert(held.begin() + entry, {made, made});
    index_labels();
    k++;
  }
}

namespace {

// An element's address split as base + index + offset: &o + i * 9 + 4.
struct element_address {
  tree_node *base;   // &U of an object: its address does not change
  tree_node *index;  // arithmetic of private locals, worth a temporary
  int32_t offset;
  ctype *type;       // of the address: the temporary's, for every use it serves
};

struct index_cost {
  int operations;
  bool multiply;  // by other than a power of two
};

bool count_operation(tree_node *n, void *ctx) {
  auto *cost = static_cast<index_cost *>(ctx);
  if (n->op == OP_ID || n->op == OP_CONST || is_conversion(n)) return false;
  cost->operations++;
  if (n->op == OP_MUL && !(is_const(n->right) && is_single_bit(uint32_t(const_value(n->right)))))
    cost->multiply = true;
  return false;
}

// Worth a temporary, which each use then reads with two movff: a
// multiplication by other than a power of two, or more than one
// operation. A byte index plus one, or one shift, costs less where it stands.
bool costly_index(tree_node *index) {
  index_cost cost{0, false};
  tree_find(index, &cost, count_operation);
  return cost.multiply || cost.operations >= 2;
}

bool split_element_address(tree_node *address, const symbol *f, element_address *out) {
  if (!address || address->op != OP_ADD || !tree_is_pointer(address)) return false;
  // A pointer to const may reach program memory, and takes three bytes
  // where that is large.
  if (type_qualifiers(type_target(address->type)) & Q_CONST) return false;
  tree_node *base = address->left, *rest = address->right;
  if (base && base->op != OP_ADDR) std::swap(base, rest);
  if (!base || base->op != OP_ADDR || !base->left || base->left->op != OP_ID || !rest) return false;
  int32_t offset = 0;
  // The offset comes off only a sum as wide as the address: a narrower
  // one would wrap where the address does not.
  if ((rest->op == OP_ADD || rest->op == OP_SUB) && is_const(rest->right) && tree_size(rest) >= tree_size(address)) {
    int64_t c = const_value(rest->right);
    offset = int32_t(rest->op == OP_ADD ? c : -c);
    if (offset < 0 || offset > 127) return false;
    rest = rest->left;
  }
  if (!is_pure_arithmetic(rest, f) || !costly_index(rest)) return false;
  *out = {base, rest, offset, address->type};
  return true;
}

struct address_use {
  tree_node *deref;  // the *U whose address is shared
  element_address parts;
};

struct address_collect {
  const symbol *f;
  std::vector<address_use> *uses;
};

bool collect_element_address(tree_node *n, void *ctx) {
  auto *collect = static_cast<address_collect *>(ctx);
  element_address parts;
  if (n->op == OP_DEREF && split_element_address(n->left, collect->f, &parts))
    collect->uses->push_back({n, parts});
  return false;
}

// The index without the widenings that keep its value: simplification
// leaves i * 9 widened at some uses and not at others.
const tree_node *index_value(const tree_node *t) {
  while (is_conversion(t) && tree_size(t->left) < tree_size(t) && (is_unsigned(t->left) || !is_unsigned(t)))
    t = t->left;
  return t;
}

bool same_address(const element_address &a, const element_address &b) {
  return type_equal(a.type, b.type) && type_size(a.type) == type_size(b.type) &&
         a.base->left->sym == b.base->left->sym &&
         tree_equal(index_value(a.index), index_value(b.index));
}

struct index_search {
  std::vector<const symbol *> symbols;
};

// A store to one of the index's operands themselves (a store through a
// pointer cannot reach them: nothing takes their address), or their
// address taken.
bool stores_to_index(tree_node *n, void *ctx) {
  auto *search = static_cast<index_search *>(ctx);
  tree_node *reach = nullptr;
  if (n->op == OP_ADDR) reach = n;
  else if (is_store(n->op)) {
    reach = n->left;
    while (reach && (reach->op == OP_DOT || reach->op == OP_BITFIELD)) reach = reach->left;
    if (reach && reach->op != OP_ID) reach = nullptr;
  }
  if (!reach) return false;
  for (const symbol *s : search->symbols)
    if (tree_uses_symbol(reach, s)) return true;
  return false;
}

// Whether the statement may change one of the index's operands.
bool changes_index(tree_node *statement, const element_address &parts) {
  symbol_list used;
  tree_find(parts.index, &used, collect_symbol);
  index_search search{used.symbols};
  return tree_find(statement, &search, stores_to_index) != nullptr;
}

// The stretch of statements from `first` that only its top enters: a label
// inside it is reached only by jumps from within it, and by falling through.
std::size_t stretch_end(const std::vector<tree_node *> &statements, std::size_t first) {
  std::size_t p = first + 1;
  for (; p < statements.size(); p++) {
    const tree_node *t = statements[p];
    if (tree_find(const_cast<tree_node *>(t), nullptr, is_call_or_asm)) break;
    if (t->op != OP_LABEL) continue;
    int32_t label = label_of(t);
    bool inner = true;
    for (std::size_t q = 0; q < statements.size() && inner; q++) {
      const tree_node *j = statements[q];
      if ((j->op == OP_JUMP || j->op == OP_CJUMP) && label_of(j) == label && (q < first || q >= p)) inner = false;
    }
    if (!inner) break;
  }
  return p;
}

void refresh_heights(tree_node *t) {
  if (!t) return;
  if (op_has_operands(t->op)) refresh_heights(t->left);
  if (op_is_binary(t->op)) refresh_heights(t->right);
  tree_set_height(t);
}

// A read of the temporary where `at` stood, at its place in the source.
tree_node *read_of(symbol *temp, ctype *type, const tree_node *at) {
  tree_node *read = tree_ident(temp);
  read->type = type;
  read->file = at->file;
  read->line = at->line;
  return read;
}

}  // namespace

void share_element_addresses(symbol *f, std::vector<tree_node *> &statements,
                             std::vector<std::pair<uint32_t, uint32_t>> &held) {
  for (const tree_node *t : statements)
    if (tree_find(const_cast<tree_node *>(t), nullptr, [](tree_node *n, void *) {
          return n->op == OP_SWITCH || n->op == OP_ASM;
        }))
      return;
  for (std::size_t k = 0; k < statements.size(); k++) {
    std::vector<address_use> first_uses;
    address_collect collect{f, &first_uses};
    tree_find(statements[k], &collect, collect_element_address);
    for (std::size_t u = 0; u < first_uses.size(); u++) {
      const element_address parts = first_uses[u].parts;
      if (changes_index(statements[k], parts)) continue;
      // Every use along the stretch, until a statement that may change
      // the index; a use in that statement could come after the change.
      std::size_t end = stretch_end(statements, k);
      std::vector<address_use> shared;
      for (std::size_t p = k; p < end; p++) {
        if (tree_find(statements[p], nullptr, is_call_or_asm)) break;
        if (changes_index(statements[p], parts)) break;
        std::vector<address_use> uses;
        address_collect here{f, &uses};
        tree_find(statements[p], &here, collect_element_address);
        for (const address_use &use : uses)
          if (same_address(use.parts, parts)) shared.push_back(use);
      }
      if (shared.size() < 2) continue;
      tree_node *address = shared[0].deref->left;
      tree_node *value = tree_make(OP_ADD, tree_copy(parts.base), tree_copy(parts.index), address->type);
      value->targets = address->targets;
      value->indir = address->indir;
      symbol *temp = sym_new_temp(value);
      for (const address_use &use : shared) {
        tree_node *old = use.deref->left;
        tree_node *read = read_of(temp, old->type, old);
        tree_node *now = use.parts.offset ? tree_make(OP_ADD, read, tree_const(use.parts.offset), old->type) : read;
        if (use.parts.offset) {
          now->right->type = use.parts.index->type;
          now->targets = old->targets;
          now->indir = old->indir;
          now->file = now->right->file = old->file;
          now->line = now->right->line = old->line;
        }
        use.deref->left = now;
        tree_free(old);
      }
      for (std::size_t p = k; p < end; p++) refresh_heights(statements[p]);
      value->file = address->file;
      value->line = address->line;
      tree_node *assign = tree_make(OP_ASSIGN, read_of(temp, value->type, address), value, value->type);
      assign->file = statements[k]->file;
      assign->line = statements[k]->line;
      statements.insert(statements.begin() + std::ptrdiff_t(k), assign);
      uint32_t made = k < held.size() ? held[k].first : held.empty() ? 0 : held.back().second;
      held.insert(held.begin() + std::ptrdiff_t(k), {made, made});
      // The statement's other addresses are looked at again from its new place.
      k++;
      first_uses.clear();
      tree_find(statements[k], &collect, collect_element_address);
      u = std::size_t(-1);
    }
  }
}

namespace {

// The width of an address in data memory, whose arithmetic wraps there.
constexpr uint32_t ADDRESS_BYTES = 2;
// The FSR pairs a loop's stepped pointers may take: of the three, one stays
// for the accesses that still work out their addresses.
constexpr std::size_t STEPPED_POINTERS = 2;

// A loop: statements[head..test] with the jumps at entry..head-1 just above
// it, where every way into it passes.
struct loop_span {
  std::size_t entry, head, test;
};

// The loops of the function, shortest first (an inner loop before the one
// around it): a test or jump back to a label, entered at nothing but its
// head and the jumps above it.
std::vector<loop_span> find_loops(const std::vector<tree_node *> &statements) {
  std::map<std::string, std::size_t> labels;
  for (std::size_t k = 0; k < statements.size(); k++)
    if (statements[k]->op == OP_LABEL) labels[ranges_label_of(statements[k])] = k;
  auto target = [&](std::size_t k) -> std::size_t {
    const tree_node *t = statements[k];
    if (t->op != OP_JUMP && t->op != OP_CJUMP) return SIZE_MAX;
    auto found = labels.find(ranges_label_of(t));
    return found == labels.end() ? SIZE_MAX : found->second;
  };
  std::vector<loop_span> loops;
  for (std::size_t k = 0; k < statements.size(); k++) {
    std::size_t head = target(k);
    if (head == SIZE_MAX || head >= k) continue;
    std::size_t entry = head;
    while (entry > 0 && (statements[entry - 1]->op == OP_JUMP || statements[entry - 1]->op == OP_CJUMP)) entry--;
    bool closed = true;
    for (std::size_t j = 0; j < statements.size() && closed; j++) {
      if (j >= entry && j <= k) continue;
      std::size_t to = target(j);
      closed = to == SIZE_MAX || to < head || to > k;
    }
    if (closed) loops.push_back({entry, head, k});
  }
  std::stable_sort(loops.begin(), loops.end(),
                   [](const loop_span &a, const loop_span &b) { return a.test - a.head < b.test - b.head; });
  return loops;
}

// The symbols the statements store to, whole or in part.
std::set<const symbol *> stored_between(const std::vector<tree_node *> &statements, std::size_t from, std::size_t to) {
  std::set<const symbol *> out;
  for (std::size_t k = from; k <= to; k++)
    tree_find(statements[k], &out, [](tree_node *n, void *ctx) {
      if (!ranges_is_store(n)) return false;
      const tree_node *target = n->left;
      while (target && (target->op == OP_DOT || target->op == OP_BITFIELD)) target = target->left;
      if (target && target->op == OP_ID) static_cast<std::set<const symbol *> *>(ctx)->insert(target->sym);
      return false;
    });
  return out;
}

// A local of f that only its own code changes, the compiler's own included.
bool own_local(const symbol *s, const symbol *f) {
  return s && s->owner == f && (s->sclass == SC_AUTO || s->sclass == SC_PARAM || s->sclass == SC_REGISTER) &&
         !(s->flags2 & SYM2_ADDRESS_TAKEN) && !(type_qualifiers(s->type) & Q_VOLATILE);
}

// What the loop leaves as it is: constants, objects' addresses and locals
// it does not store to, in arithmetic that reads no memory.
bool loop_invariant(const tree_node *t, const std::set<const symbol *> &stored, const symbol *f) {
  if (!t || is_floating(t)) return false;
  switch (t->op) {
    case OP_CONST: return true;
    case OP_ADDR: return t->left && t->left->op == OP_ID;
    case OP_ID: return own_local(t->sym, f) && !stored.count(t->sym);
    case OP_CONV:
    case OP_NEG: return loop_invariant(t->left, stored, f);
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_SHL: return loop_invariant(t->left, stored, f) && loop_invariant(t->right, stored, f);
  }
  return false;
}

// An index worked out from the counter alone: m * counter + c, in the
// arithmetic of addresses; where a part of it is narrower than an address,
// exactly, so that the counter's range must keep it inside its type.
struct affine_index {
  int64_t m = 0, c = 0;
};

bool index_fits(const tree_node *t, const affine_index &a, value_interval range) {
  if (tree_size(t) >= ADDRESS_BYTES) return true;
  int64_t x = a.m * range.lo + a.c, y = a.m * range.hi + a.c;
  return std::min(x, y) >= type_min_value(t->type) && std::max(x, y) <= type_max_value(t->type);
}

bool affine_in(const tree_node *t, const symbol *counter, value_interval range, affine_index *out) {
  if (!t || is_floating(t) || tree_is_pointer(t) ||
      (tree_arith(t) != ARITH_SIGNED && tree_arith(t) != ARITH_UNSIGNED) || tree_size(t) > 4)
    return false;
  affine_index a, b;
  switch (t->op) {
    case OP_CONST: a.c = const_value(t); break;
    case OP_ID:
      if (t->sym != counter) return false;
      a.m = 1;
      break;
    case OP_CONV:
      if (!affine_in(t->left, counter, range, &a)) return false;
      break;
    case OP_NEG:
      if (!affine_in(t->left, counter, range, &a)) return false;
      a = {-a.m, -a.c};
      break;
    case OP_ADD:
    case OP_SUB:
      if (!affine_in(t->left, counter, range, &a) || !affine_in(t->right, counter, range, &b)) return false;
      a = t->op == OP_ADD ? affine_index{a.m + b.m, a.c + b.c} : affine_index{a.m - b.m, a.c - b.c};
      break;
    case OP_MUL:
    case OP_SHL: {
      if (!is_const(t->right) || !affine_in(t->left, counter, range, &a)) return false;
      int64_t k = const_value(t->right);
      if (t->op == OP_SHL) {
        if (k < 0 || k > 15) return false;
        k = int64_t(1) << k;
      }
      a = {a.m * k, a.c * k};
      break;
    }
    default: return false;
  }
  if (!index_fits(t, a, range)) return false;
  *out = a;
  return true;
}

// An address split as its loop sees it: invariant terms (one of them an
// address the others add to), and counter * m + c.
struct stepped_address {
  std::vector<std::pair<tree_node *, bool>> invariant;  // term, subtracted
  const symbol *counter = nullptr;
  affine_index index;
};

void terms_of(tree_node *t, bool negative, std::vector<std::pair<tree_node *, bool>> &out) {
  bool sum = (t->op == OP_ADD || t->op == OP_SUB) && tree_size(t) == ADDRESS_BYTES &&
             !(tree_is_pointer(t->left) && tree_is_pointer(t->right));
  if (!sum) {
    out.push_back({t, negative});
    return;
  }
  terms_of(t->left, negative, out);
  terms_of(t->right, t->op == OP_SUB ? !negative : negative, out);
}

// The counter a term reads among the symbols the loop stores to; null for
// none, and for a term that reads more than one.
const symbol *counter_of(tree_node *t, const std::set<const symbol *> &stored, bool *several) {
  struct search {
    const std::set<const symbol *> *stored;
    const symbol *found;
    bool several;
  } s{&stored, nullptr, false};
  tree_find(t, &s, [](tree_node *n, void *ctx) {
    auto *x = static_cast<search *>(ctx);
    if (n->op == OP_ID && x->stored->count(n->sym)) {
      if (x->found && x->found != n->sym) x->several = true;
      x->found = n->sym;
    }
    return false;
  });
  *several = s.several;
  return s.found;
}

// The locals' ranges over the function's statements, followed only once an
// element access of a loop needs its counter's: most loops have none, and
// following costs passes over the whole function for each of its locals.
struct lazy_ranges {
  symbol *f;
  const std::vector<tree_node *> &statements;
  const std::vector<const symbol *> &locals;
  std::optional<local_ranges> followed;
  const local_ranges &get() {
    if (!followed) followed = ranges_follow(f, statements, locals);
    return *followed;
  }
};

bool split_stepped_address(tree_node *address, const std::set<const symbol *> &stored, const symbol *f,
                           lazy_ranges &ranges, const std::vector<tree_node *> &statements, std::size_t at,
                           stepped_address *out) {
  std::vector<std::pair<tree_node *, bool>> terms;
  terms_of(address, false, terms);
  stepped_address a;
  bool based = false;
  std::vector<std::pair<tree_node *, bool>> varying;
  for (auto [term, negative] : terms) {
    bool several = false;
    const symbol *counter = counter_of(term, stored, &several);
    if (several || (counter && a.counter && counter != a.counter)) return false;
    if (!counter && is_const(term)) {
      a.index.c += negative ? -const_value(term) : const_value(term);
      continue;
    }
    if (!counter) {
      if (!loop_invariant(term, stored, f)) return false;
      if (tree_is_pointer(term)) {
        if (negative || based) return false;
        based = true;
      }
      a.invariant.push_back({term, negative});
      continue;
    }
    a.counter = counter;
    varying.push_back({term, negative});
  }
  if (!based || !a.counter || !own_local(a.counter, f)) return false;
  value_interval range;
  if (!ranges_at_node(ranges.get(), statements, at, address, a.counter, &range)) return false;
  for (auto [term, negative] : varying) {
    affine_index part;
    if (!affine_in(term, a.counter, range, &part)) return false;
    a.index.m += negative ? -part.m : part.m;
    a.index.c += negative ? -part.c : part.c;
  }
  if (!a.index.m) return false;
  *out = a;
  return true;
}

bool same_invariant_part(const stepped_address &a, const stepped_address &b) {
  if (a.counter != b.counter || a.index.m != b.index.m || a.invariant.size() != b.invariant.size()) return false;
  for (std::size_t k = 0; k < a.invariant.size(); k++)
    if (a.invariant[k].second != b.invariant[k].second || !tree_equal(a.invariant[k].first, b.invariant[k].first))
      return false;
  return true;
}

struct stepped_use {
  std::size_t statement;
  tree_node *deref;
  stepped_address parts;
};

// An address of two bytes into RAM worked out by arithmetic, a const
// object's too where all it reaches is RAM: one through program memory
// gains less by a pointer of its own than the pointer costs.
bool is_data_address(const tree_node *t) {
  if (!tree_is_pointer(t) || tree_size(t) != ADDRESS_BYTES || (t->op != OP_ADD && t->op != OP_SUB)) return false;
  ctype *pointee = type_target(type_unqual(t->type));
  if (!pointee || (type_qualifiers(pointee) & Q_FAR) || type_is_function(pointee)) return false;
  return !(type_qualifiers(pointee) & Q_CONST) || (!emit_ptr_program_only(t) && !emit_ptr_ram_and_program(t));
}

// A constant step of the counter, a statement of its own: its amount, 0
// for anything else.
int64_t counter_step(const tree_node *t, const symbol *counter) {
  if ((t->op != OP_ASADD && t->op != OP_ASSUB && t->op != OP_POSTINC && t->op != OP_POSTDEC) || !t->left ||
      t->left->op != OP_ID || t->left->sym != counter || !is_const(t->right))
    return 0;
  int64_t k = const_value(t->right);
  return t->op == OP_ASSUB || t->op == OP_POSTDEC ? -k : k;
}

// Whether every store the loop makes to the counter is a step of its own
// by a constant, none taking a counter narrower than an address past its
// type's range.
bool steps_only(const std::vector<tree_node *> &statements, const loop_span &l, const symbol *counter,
                const local_ranges &ranges, std::vector<std::size_t> *steps) {
  for (std::size_t k = l.entry; k <= l.test; k++) {
    tree_node *t = statements[k];
    int64_t by = counter_step(t, counter);
    if (by) {
      if (type_size(counter->type) < ADDRESS_BYTES) {
        value_interval r;
        if (!ranges_at_node(ranges, statements, k, t, counter, &r)) return false;
        if (r.lo + std::min<int64_t>(by, 0) < type_min_value(counter->type) ||
            r.hi + std::max<int64_t>(by, 0) > type_max_value(counter->type))
          return false;
      }
      // Nothing else in the statement stores to it.
      if (tree_find(t->right, const_cast<symbol *>(counter), [](tree_node *n, void *c) {
            return ranges_is_store(n) && n->left && n->left->op == OP_ID && n->left->sym == c;
          }))
        return false;
      steps->push_back(k);
      continue;
    }
    std::set<const symbol *> stored = stored_between(statements, k, k);
    if (stored.count(counter)) return false;
  }
  return true;
}

// The locals whose ranges the loops' addresses and tests need: integer
// locals of the function, those its loops' tests name first.
std::vector<const symbol *> followed_locals(symbol *f, const std::vector<tree_node *> &statements) {
  std::vector<const symbol *> locals;
  for (tree_node *t : statements)
    tree_find(t, &locals, [](tree_node *n, void *ctx) {
      auto *out = static_cast<std::vector<const symbol *> *>(ctx);
      if (n->op != OP_ID || !n->sym || !n->sym->type) return false;
      ctype *type = n->sym->type;
      uint8_t a = type_arith(type);
      if (type_is_pointer(type) || (a != ARITH_SIGNED && a != ARITH_UNSIGNED) || type_size(type) < 1 ||
          type_size(type) > 2)
        return false;
      if (std::find(out->begin(), out->end(), n->sym) == out->end()) out->push_back(n->sym);
      return false;
    });
  locals.erase(std::remove_if(locals.begin(), locals.end(), [&](const symbol *s) { return !own_local(s, f); }),
               locals.end());
  return locals;
}

// Inserts statement t at `at`, its place in `held` an empty range.
void insert_statement(std::vector<tree_node *> &statements, std::vector<std::pair<uint32_t, uint32_t>> &held,
                      std::size_t at, tree_node *t) {
  statements.insert(statements.begin() + std::ptrdiff_t(at), t);
  uint32_t made = at < held.size() ? held[at].first : held.empty() ? 0 : held.back().second;
  held.insert(held.begin() + std::ptrdiff_t(at), {made, made});
}

tree_node *at_position(tree_node *t, const tree_node *of) {
  t->file = of->file;
  t->line = of->line;
  return t;
}

// Steps the addresses of one loop that step with one counter; whether any.
bool step_loop_addresses(symbol *f, std::vector<tree_node *> &statements,
                         std::vector<std::pair<uint32_t, uint32_t>> &held, const loop_span &l,
                         lazy_ranges &lazy, std::set<const symbol *> &made) {
  // No more pointers than the pairs that can hold them beside the one
  // the other accesses of the loop need.
  std::set<const symbol *> here;
  for (std::size_t k = l.entry; k <= l.test; k++)
    tree_find(statements[k], &here, [](tree_node *n, void *ctx) {
      if (n->op == OP_ID) static_cast<std::set<const symbol *> *>(ctx)->insert(n->sym);
      return false;
    });
  std::size_t stepped = 0;
  for (const symbol *s : made) stepped += here.count(s);
  if (stepped >= STEPPED_POINTERS) return false;
  std::set<const symbol *> stored = stored_between(statements, l.entry, l.test);
  std::vector<stepped_use> uses;
  for (std::size_t k = l.head; k <= l.test; k++) {
    struct collect {
      std::vector<tree_node *> derefs;
    } c;
    tree_find(statements[k], &c, [](tree_node *n, void *ctx) {
      if (n->op == OP_DEREF && n->left && is_data_address(n->left)) static_cast<collect *>(ctx)->derefs.push_back(n);
      return false;
    });
    for (tree_node *deref : c.derefs) {
      stepped_address parts;
      if (split_stepped_address(deref->left, stored, f, lazy, statements, k, &parts))
        uses.push_back({k, deref, parts});
    }
  }
  if (uses.empty()) return false;
  const local_ranges &ranges = lazy.get();
  // The first counter whose every store in the loop is a step.
  const symbol *counter = nullptr;
  std::vector<std::size_t> steps;
  for (const stepped_use &u : uses) {
    steps.clear();
    if (steps_only(statements, l, u.parts.counter, ranges, &steps) && !steps.empty()) {
      counter = u.parts.counter;
      break;
    }
  }
  if (!counter) return false;
  // The largest group of uses that share an invariant part and a step:
  // the first of them, in the order of the code, sets the pointer.
  std::vector<stepped_use> group;
  for (const stepped_use &lead : uses) {
    if (lead.parts.counter != counter) continue;
    std::vector<stepped_use> same;
    for (const stepped_use &u : uses)
      if (u.parts.counter == counter && same_invariant_part(lead.parts, u.parts) &&
          type_equal(lead.deref->left->type, u.deref->left->type))
        same.push_back(u);
    if (same.size() > group.size()) group = same;
  }
  const stepped_use &first = group[0];
  ctype *type = first.deref->left->type;
  int64_t m = first.parts.index.m, c0 = first.parts.index.c;
  // Its value on the way in: the invariant terms plus m * counter + c0.
  tree_node *value = nullptr;
  for (auto [term, negative] : first.parts.invariant) {
    if (!tree_is_pointer(term)) continue;
    value = tree_copy(term);
  }
  for (auto [term, negative] : first.parts.invariant) {
    if (tree_is_pointer(term)) continue;
    value = tree_make(negative ? OP_SUB : OP_ADD, value, tree_convert_to(tree_copy(term), type_index()), type);
  }
  // The counter's value on the way in, where it is known: the range at
  // the entry, or a constant set just above a loop entered at its head
  // (do ... while), whose range there joins the way back, above the
  // pointers set for the loop already.
  value_interval at_entry{};
  std::size_t up = l.entry;
  while (up > 0 && statements[up - 1]->op == OP_ASSIGN && statements[up - 1]->left->op == OP_ID &&
         made.count(statements[up - 1]->left->sym))
    up--;
  const tree_node *above = up > 0 ? statements[up - 1] : nullptr;
  bool set_above = above && above->op == OP_ASSIGN && above->left && above->left->op == OP_ID &&
                   above->left->sym == counter && is_const(above->right) &&
                   type_equal(above->right->type, counter->type) &&
                   const_value(above->right) >= type_min_value(counter->type) &&
                   const_value(above->right) <= type_max_value(counter->type);
  if (set_above) at_entry = {const_value(above->right), const_value(above->right)};
  tree_node *offset;
  if (set_above || (ranges.reached[l.entry] &&
                    ranges_at_node(ranges, statements, l.entry, statements[l.entry], counter, &at_entry) &&
                    at_entry.lo == at_entry.hi)) {
    offset = tree_const(int32_t(value_in_type(m * at_entry.lo + c0, type_index())));
    offset->type = type_index();
  } else {
    tree_node *scaled = tree_make(OP_MUL, tree_convert_to(tree_ident(const_cast<symbol *>(counter)), type_index()),
                                  tree_const_typed(int32_t(m), type_index()), type_index());
    offset = tree_make(OP_ADD, scaled, tree_const_typed(int32_t(value_in_type(c0, type_index())), type_index()),
                       type_index());
  }
  value = tree_make(OP_ADD, value, offset, type);
  value->targets = first.deref->left->targets;
  value->indir = first.deref->left->indir;
  refresh_heights(value);
  symbol *pointer = sym_new_temp(value);
  made.insert(pointer);
  // Worth a register by its size, as a variable of the source is.
  pointer->small_size = uint8_t(emit_small_size(pointer));
  // Each use reads the pointer, plus the constant it lies from the first.
  for (const stepped_use &u : group) {
    tree_node *old = u.deref->left;
    tree_node *now = read_of(pointer, type, old);
    int64_t d = u.parts.index.c - c0;
    if (d) {
      now = tree_make(OP_ADD, now, tree_const_typed(int32_t(value_in_type(d, type_index())), type_index()), type);
      now->targets = old->targets;
      now->indir = old->indir;
      at_position(now, old);
      at_position(now->right, old);
    }
    u.deref->left = now;
    tree_free(old);
    refresh_heights(statements[u.statement]);
  }
  // Stepped beside the counter, before it: a test that reads the counter
  // right after its step stays next to it.
  for (std::size_t k = steps.size(); k-- > 0;) {
    std::size_t at = steps[k];
    int64_t by = counter_step(statements[at], counter) * m;
    tree_node *step = tree_make(OP_ASADD, read_of(pointer, type, statements[at]),
                                tree_const_typed(int32_t(value_in_type(by, type_index())), type_index()), type);
    at_position(step->right, statements[at]);
    insert_statement(statements, held, at, at_position(step, statements[at]));
  }
  tree_node *set = tree_make(OP_ASSIGN, read_of(pointer, type, statements[l.entry]), value, type);
  insert_statement(statements, held, l.entry, at_position(set, statements[l.entry]));
  return true;
}

}  // namespace

void step_element_addresses(symbol *f, std::vector<tree_node *> &statements,
                            std::vector<std::pair<uint32_t, uint32_t>> &held) {
  for (const tree_node *t : statements)
    if (tree_find(const_cast<tree_node *>(t), nullptr, [](tree_node *n, void *) {
          return n->op == OP_SWITCH || n->op == OP_ASM;
        }))
      return;
  std::vector<const symbol *> locals = followed_locals(f, statements);
  if (locals.empty()) return;
  std::set<const symbol *> made;
  // Each change moves the statements: the loops and ranges are found again.
  for (int rounds = 0; rounds < 64; rounds++) {
    std::vector<loop_span> loops = find_loops(statements);
    if (loops.empty()) return;
    lazy_ranges ranges{f, statements, locals, std::nullopt};
    bool changed = false;
    for (const loop_span &l : loops)
      if ((changed = step_loop_addresses(f, statements, held, l, ranges, made))) break;
    if (!changed) return;
  }
}

namespace {

// Whether the statement steps `local` up by one: k++ or k += 1.
bool steps_up_by_one(const tree_node *t, const symbol *local) {
  if ((t->op != OP_ASADD && t->op != OP_POSTINC) || !t->left || t->left->op != OP_ID || t->left->sym != local)
    return false;
  return t->op == OP_POSTINC || (t->right && is_const(t->right) && const_value(t->right) == 1);
}

// local < N (or <= N, or != N, which a count up from below N also stops
// at) with a constant N, local an unsigned byte: the N it stops at, else -1.
int64_t count_limit(const tree_node *cond, const symbol *local) {
  if (!cond || (cond->op != OP_LT && cond->op != OP_LE && cond->op != OP_NE) || !cond->left ||
      byte_compared(cond->left) != local || !is_const(cond->right))
    return -1;
  int64_t n = const_value(cond->right) + (cond->op == OP_LE ? 1 : 0);
  return n >= 1 && n <= 255 ? n : -1;
}

// local < B with B an unsigned byte local of f that the loop does not
// change: B, else null.
const symbol *count_bound(const tree_node *cond, const symbol *local, const symbol *f) {
  if (!cond || cond->op != OP_LT || !cond->left || !cond->right || byte_compared(cond->left) != local) return nullptr;
  const symbol *bound = byte_compared(cond->right);
  return bound && bound != local && own_local(bound, f) ? bound : nullptr;
}
}  // namespace

void count_loops_down(symbol *f, std::vector<tree_node *> &statements,
                      std::vector<std::pair<uint32_t, uint32_t>> &held) {
  for (const tree_node *t : statements)
    if (tree_find(const_cast<tree_node *>(t), nullptr, [](tree_node *n, void *) {
          return n->op == OP_SWITCH || n->op == OP_ASM;
        }))
      return;
  std::unordered_map<int32_t, std::size_t> labels;
  auto index_labels = [&] {
    labels.clear();
    for (std::size_t p = 0; p < statements.size(); p++)
      if (statements[p]->op == OP_LABEL) labels[label_of(statements[p])] = p;
  };
  index_labels();
  for (std::size_t k = 1; k < statements.size(); k++) {
    tree_node *test = statements[k];
    if (test->op != OP_CJUMP) continue;
    auto found = labels.find(label_of(test));
    if (found == labels.end() || found->second >= k) continue;
    std::size_t head = found->second;
    if (!test->left || !op_is_compare(test->left->op) || !test->left->left) continue;
    const symbol *local = byte_compared(test->left->left);
    // The step, with the labels a while loop's first jump and continue
    // reach between it and the test.
    std::size_t at = k - 1;
    while (at > head && statements[at]->op == OP_LABEL) at--;
    if (!local || !is_private_local(local, f) || !steps_up_by_one(statements[at], local)) continue;
    int64_t limit = count_limit(test->left, local);
    const symbol *bound = limit < 0 ? count_bound(test->left, local, f) : nullptr;
    if (limit < 0 && !bound) continue;
    int32_t entry = loop_entry(statements, labels, head, k);
    if (entry < 1) continue;
    // The count set just before, the work taken out of the loop after it.
    std::size_t set = std::size_t(entry) - 1;
    while (set > 0 && statements[set]->op != OP_LABEL && statements[set]->op != OP_JUMP &&
           statements[set]->op != OP_CJUMP && !tree_uses_symbol(statements[set], local))
      set--;
    tree_node *init = statements[set];
    if (init->op != OP_ASSIGN || !init->left || init->left->op != OP_ID || init->left->sym != local ||
        !is_const(init->right))
      continue;
    int64_t start = const_value(init->right);
    // Counted from 0 up to a bound of the same type, the count is the bound.
    if (bound ? start != 0 : start < 0 || start >= limit) continue;
    if (bound) {
      std::vector<const symbol *> one{bound};
      symbol_search search{&one, true};
      bool kept = true;
      for (std::size_t p = std::size_t(entry); p <= k && kept; p++) kept = !tree_find(statements[p], &search, changes_or_exposes);
      if (!kept) continue;
    }
    auto same_test = [&](const tree_node *cond) {
      return bound ? count_bound(cond, local, f) == bound : count_limit(cond, local) == limit;
    };
    // The count is all the local does: every other statement that names it
    // is one of the loop's tests, each against the same limit.
    std::vector<tree_node *> tests;
    bool only_counts = true;
    for (std::size_t p = 0; p < statements.size() && only_counts; p++) {
      tree_node *t = statements[p];
      if (p == set || p == at || !tree_uses_symbol(t, local)) continue;
      if (t->op == OP_CJUMP && same_test(t->left) && (p == k || (p >= std::size_t(entry) && p < head)))
        tests.push_back(t);
      else
        only_counts = false;
    }
    if (!only_counts) continue;
    // local counts the passes left: limit - start at the start (the bound
    // itself), one less at each step, the loop going on while it is not 0.
    if (bound) {
      // Set from the bound after the work above the loop that may set it.
      std::rotate(statements.begin() + std::ptrdiff_t(set), statements.begin() + std::ptrdiff_t(set) + 1,
                  statements.begin() + entry);
      if (std::size_t(entry) <= held.size())
        std::rotate(held.begin() + std::ptrdiff_t(set), held.begin() + std::ptrdiff_t(set) + 1, held.begin() + entry);
      tree_node *count = tree_ident(const_cast<symbol *>(bound));
      count->file = init->right->file;
      count->line = init->right->line;
      tree_free(init->right);
      init->right = tree_convert_to(count, init->left->type);
      tree_set_height(init);
    } else {
      init->right->value = int32_t(limit - start);
    }
    tree_node *step = statements[at];
    step->op = step->op == OP_POSTINC ? OP_POSTDEC : OP_ASSUB;
    for (tree_node *t : tests) {
      tree_node *zero = tree_const_typed(0, t->left->left->type);
      tree_free(t->left->right);
      t->left->right = zero;
      t->left->op = OP_NE;
      tree_set_height(t->left);
      tree_set_height(t);
    }
    // A first jump to the test skips a loop with nothing to count
    // instead, and the step falls into the test with no label between.
    tree_node *first = statements[head - 1];
    std::size_t label = k - 1;
    if (head - 1 == std::size_t(entry) && first->op == OP_JUMP && statements[label]->op == OP_LABEL &&
        label_of(first) == label_of(statements[label]) && k + 1 < statements.size() &&
        statements[k + 1]->op == OP_LABEL && label_of(statements[k + 1]) >= 0) {
      int32_t test_label = label_of(statements[label]);
      bool others = false;
      for (std::size_t p = 0; p < statements.size() && !others; p++)
        others = p != head - 1 && statements[p]->op != OP_LABEL && label_of(statements[p]) == test_label;
      if (others) continue;
      tree_node *empty = tree_make(OP_EQ, tree_ident(const_cast<symbol *>(local)), tree_const_typed(0, local->type),
                                   type_bit());
      empty->left->type = local->type;
      tree_node *skip = tree_make(OP_CJUMP, empty, tree_copy(statements[k + 1]->left), type_bit());
      skip->file = first->file;
      skip->line = first->line;
      refresh_heights(skip);
      tree_free(first);
      statements[head - 1] = skip;
      tree_free(statements[label]);
      statements.erase(statements.begin() + std::ptrdiff_t(label));
      if (label < held.size()) held.erase(held.begin() + std::ptrdiff_t(label));
      index_labels();
      k--;
    }
  }
}
