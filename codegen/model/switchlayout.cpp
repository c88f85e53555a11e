#include "codegen/model/switchlayout.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include "codegen/model/foldsupport.h"
#include "codegen/model/symbols.h"
#include "codegen/model/symflags.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"

namespace {

// The label a label or jump statement names; -1 for anything else.
int64_t label_named(const tree_node *t, uint32_t op) {
  return t && t->op == op && is_const(t->left) ? const_value(t->left) : -1;
}

// The default label's place at the end of a switch's list of cases.
tree_node **default_of(tree_node *sw) {
  tree_node **at = &sw->right;
  while (*at && (*at)->op == OP_COMMA) at = &(*at)->right;
  return at;
}

using label_uses = std::unordered_map<int64_t, int>;

bool count_label_use(tree_node *n, void *ctx) {
  const tree_node *target = nullptr;
  if (n->op == OP_JUMP || n->op == OP_JUMP_EXIT) target = n->left;
  if (n->op == OP_CJUMP) target = n->right;
  if (n->op == OP_SWITCH) target = *default_of(n);
  if (is_const(target)) (*static_cast<label_uses *>(ctx))[const_value(target)]++;
  return false;
}

// How many jumps name each label.
label_uses uses_of(const std::vector<tree_node *> &statements) {
  label_uses uses;
  for (tree_node *t : statements) tree_find(t, &uses, count_label_use);
  return uses;
}

// The local a switch takes its value from, read as it is or widened with
// every value kept; null for anything else than a local of f that only
// f's own statements can change.
const symbol *switched_local(const tree_node *value, const symbol *f) {
  while (value && value->op == OP_CONV && value->left && tree_size(value->left) <= tree_size(value) &&
         (is_unsigned(value->left) || tree_arith(value) == ARITH_SIGNED) && !is_floating(value))
    value = value->left;
  if (!value || value->op != OP_ID || !value->sym || tree_is_volatile(value)) return nullptr;
  const symbol *s = value->sym;
  bool local = s->owner == f && (s->sclass == SC_AUTO || s->sclass == SC_REGISTER);
  return local && !(s->flags & SYM_COMPILER_MADE) && !(s->flags2 & SYM2_ADDRESS_TAKEN) ? s : nullptr;
}

struct store_check {
  const symbol *local;
  const std::vector<int64_t> *values;
  bool only_cases = true;
};

// A constant among `values`, or a choice (c ? a : b) between such.
bool among(const tree_node *t, const std::vector<int64_t> &values) {
  if (is_const(t)) return std::find(values.begin(), values.end(), const_value(t)) != values.end();
  return t && t->op == OP_QUEST && t->right && t->right->op == OP_COLON && among(t->right->left, values) &&
         among(t->right->right, values);
}

// Every store to the local assigns it a constant among the cases; nothing
// takes its address, and no assembly text could store to it.
bool check_store(tree_node *n, void *ctx) {
  auto *c = static_cast<store_check *>(ctx);
  if (n->op == OP_ASM || (n->op == OP_ADDR && tree_uses_symbol(n, c->local))) c->only_cases = false;
  bool store = (op_dope(n->op) & D_SIDE_EFFECT) && n->op != OP_CALL && n->op != OP_CALLARGS && n->op != OP_CALLZAP;
  if (store && n->left && tree_uses_symbol(n->left, c->local)) {
    if (n->op != OP_ASSIGN || n->left->op != OP_ID || !among(n->right, *c->values)) c->only_cases = false;
  }
  return !c->only_cases;
}

// A switch whose local only ever holds values its cases name tests all
// but one of them: the case whose code starts at `next` (else the last)
// becomes its default.
void drop_last_test(symbol *f, const std::vector<tree_node *> &statements, tree_node *sw, int64_t next) {
  const symbol *local = switched_local(sw->left, f);
  if (!local) return;
  std::vector<int64_t> values;
  std::vector<tree_node **> cases;
  for (tree_node **at = &sw->right; *at && (*at)->op == OP_COMMA; at = &(*at)->right) {
    const tree_node *c = (*at)->left;
    if (!c || c->op != OP_CJUMP || !is_const(c->left) || !is_const(c->right)) return;
    values.push_back(const_value(c->left));
    cases.push_back(at);
  }
  if (cases.size() < 2 || !is_const(*default_of(sw))) return;
  store_check check{local, &values};
  for (tree_node *t : statements)
    if (tree_find(t, &check, check_store)) return;
  std::size_t chosen = cases.size() - 1;
  for (std::size_t k = 0; k < cases.size(); k++)
    if (const_value((*cases[k])->left->right) == next) chosen = k;
  tree_node *entry = *cases[chosen];
  int64_t label = const_value(entry->left->right);
  *cases[chosen] = entry->right;
  entry->right = nullptr;
  tree_free(entry);
  (*default_of(sw))->value = int32_t(label);
  tree_set_height(sw);
}

}  // namespace

void lay_out_switches(symbol *f, std::vector<tree_node *> &statements,
                      std::vector<std::pair<uint32_t, uint32_t>> &held) {
  if (held.size() != statements.size() ||
      std::none_of(statements.begin(), statements.end(), [](const tree_node *t) { return t->op == OP_SWITCH; }))
    return;
  // Moving a dispatch adds and drops no jump: the counts hold throughout.
  label_uses uses = uses_of(statements);
  auto empty = [&](std::size_t k) { return held[k].first == held[k].second; };
  for (std::size_t w = 2; w < statements.size(); w++) {
    tree_node *sw = statements[w];
    int64_t dispatch = label_named(statements[w - 1], OP_LABEL);
    // The dispatch after the cases, which the code before it jumps over.
    if (sw->op != OP_SWITCH || dispatch < 0 || statements[w - 2]->op != OP_JUMP) continue;
    std::size_t jump = 0;
    while (jump < w - 1 && label_named(statements[jump], OP_JUMP) != dispatch) jump++;
    if (jump + 1 >= w - 1 || uses[dispatch] != 1 || !empty(jump) || !empty(w - 1)) continue;
    drop_last_test(f, statements, sw, label_named(statements[jump + 1], OP_LABEL));
    tree_free(statements[jump]);
    tree_free(statements[w - 1]);
    statements[jump] = sw;
    held[jump] = held[w];
    statements.erase(statements.begin() + std::ptrdiff_t(w - 1), statements.begin() + std::ptrdiff_t(w + 1));
    held.erase(held.begin() + std::ptrdiff_t(w - 1), held.begin() + std::ptrdiff_t(w + 1));
    // On from the statement after the one moved; a switch needs two before it.
    w = w >= 3 ? w - 2 : 1;
  }
}
