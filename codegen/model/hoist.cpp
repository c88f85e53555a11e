#include "codegen/model/hoist.h"

#include <cstddef>
#include <unordered_map>

#include "codegen/model/foldsupport.h"
#include "codegen/model/symbols.h"
#include "codegen/model/symflags.h"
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
    int32_t entry = loop_entry(statements, labels, head, k);
    if (entry < 0) continue;
    bool plain = true;
    for (std::size_t p = std::size_t(entry); p <= k && plain; p++)
      if (tree_find(statements[p], nullptr, is_call_or_asm)) plain = false;
    if (!plain) continue;
    tree_node **side = invariant_operand(statements, std::size_t(entry), k, f);
    if (!side) continue;
    tree_node *bound = *side;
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
