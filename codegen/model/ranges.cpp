/*
 * For a function's flat list of statements, works out the interval each integer local may hold on
 * entry to each statement. It links each statement to the next one and to its jump's label, then
 * runs a worklist from the first statement. At each target it joins the incoming states.
 * Conditional edges narrow the state by what the test says, and other edges apply the statement's
 * stores. A target that changes more than twice is widened to the next constant a test names. Two
 * downward passes then intersect each state with what its predecessors give. ranges_at_node
 * carries a statement's state down to a node inside it, through what && and || have already
 * decided.
 */
#include "codegen/model/ranges.h"

#include <algorithm>
#include <map>
#include <string>

#include "codegen/model/foldsupport.h"
#include "codegen/model/ops.h"
#include "codegen/model/symbols.h"
#include "codegen/model/tree.h"
#include "codegen/model/types.h"
#include "common/vector.h"

namespace {

// Far outside any value of four bytes: what is not known.
constexpr int64_t WIDE = int64_t(1) << 40;
// Following costs statements times locals times passes: past this, not at all.
constexpr std::size_t MAX_WORK = 400000;

// reached false means no path has been found yet. v holds one interval per local, in the order of
// the locals list.
struct state {
  bool reached = false;
  std::vector<value_interval> v;
};

// Only integers of 1 to 4 bytes are tracked; floats and pointers are not.
bool is_integer(const tree_node *t) {
  if (!t || !t->type || is_floating(t) || tree_is_pointer(t)) return false;
  uint8_t a = tree_arith(t);
  return (a == ARITH_SIGNED || a == ARITH_UNSIGNED) && tree_size(t) >= 1 && tree_size(t) <= 4;
}

// A type that is not tracked gets ±WIDE, which is outside every tracked type's range.
value_interval whole_of_type(ctype *type) {
  uint8_t a = type ? type_arith(type) : 0;
  if (!type || type_is_pointer(type) || (a != ARITH_SIGNED && a != ARITH_UNSIGNED) || type_size(type) < 1 ||
      type_size(type) > 4)
    return {-WIDE, WIDE};
  return {type_min_value(type), type_max_value(type)};
}

value_interval whole_of(const tree_node *t) {
  if (!is_integer(t)) return {-WIDE, WIDE};
  return whole_of_type(t->type);
}

bool within(value_interval a, value_interval b) { return a.lo >= b.lo && a.hi <= b.hi; }

// Holds references to the caller's vectors and no state of its own, so the same follower serves
// every statement.
struct follower {
  const std::vector<tree_node *> &statements;
  const std::vector<const symbol *> &locals;

  // A linear search; -1 means the symbol is not tracked.
  int index_of(const symbol *s) const {
    for (std::size_t k = 0; k < locals.size(); k++)
      if (locals[k] == s) return int(k);
    return -1;
  }

  // Operators not listed give the whole type. With x in [0,10], x*3 gives [0,30]. For an unsigned
  // char, x*30 gives [0,300], which falls outside [0,255] and so becomes [0,255].
  value_interval eval(const tree_node *t, const state &s) const {
    value_interval whole = whole_of(t);
    if (!is_integer(t)) return whole;
    value_interval r = whole;
    switch (t->op) {
      case OP_CONST: {
        // A constant held outside its type's values is read as anything.
        value_interval c{const_value(t), const_value(t)};
        return within(c, whole) ? c : whole;
      }
      case OP_ID: {
        int k = index_of(t->sym);
        if (k < 0) return whole;
        r = s.v[std::size_t(k)];
        // A local's interval is cut to this node's type, since the read may go through a narrower
        // view.
        return {std::max(r.lo, whole.lo), std::min(r.hi, whole.hi)};
      }
      // The check against the conversion's type at the end handles the conversion. [-1,5]
      // converted to an unsigned type falls outside it and becomes the whole type.
      case OP_CONV: r = eval(t->left, s); break;
      case OP_ADD:
      case OP_SUB: {
        value_interval a = eval(t->left, s), b = eval(t->right, s);
        // Subtraction pairs opposite ends: [2,5] - [1,3] gives [-1,4].
        r = t->op == OP_ADD ? value_interval{a.lo + b.lo, a.hi + b.hi} : value_interval{a.lo - b.hi, a.hi - b.lo};
        break;
      }
      case OP_NEG: {
        value_interval a = eval(t->left, s);
        r = {-a.hi, -a.lo};
        break;
      }
      case OP_MUL:
        if (is_const(t->right)) {
          value_interval a = eval(t->left, s);
          int64_t k = const_value(t->right);
          // A negative factor swaps the ends: [2,5] * -3 gives [-15,-6].
          r = k >= 0 ? value_interval{a.lo * k, a.hi * k} : value_interval{a.hi * k, a.lo * k};
        }
        break;
      case OP_SHL:
        if (is_const(t->right) && const_value(t->right) >= 0 && const_value(t->right) < 24) {
          value_interval a = eval(t->left, s);
          // [1,3] << 2 gives [4,12].
          r = {a.lo * (int64_t(1) << const_value(t->right)), a.hi * (int64_t(1) << const_value(t->right))};
        }
        break;
      case OP_SHR:
        if (is_const(t->right) && const_value(t->right) >= 0 && const_value(t->right) < 32) {
          value_interval a = eval(t->left, s);
          // Only a left side known to be non-negative is shifted; anything else stays the whole
          // type.
          if (a.lo >= 0) r = {a.lo >> const_value(t->right), a.hi >> const_value(t->right)};
        }
        break;
      case OP_AND:
        if (is_const(t->right) && const_value(t->right) >= 0) {
          value_interval a = eval(t->left, s);
          // A non-negative mask bounds the result to [0, mask], and a non-negative left side also
          // bounds it to that side's top: [0,5] & 12 gives [0,5].
          r = {0, a.lo >= 0 ? std::min(a.hi, const_value(t->right)) : const_value(t->right)};
        }
        break;
      case OP_MOD:
      case OP_DIV:
        if (is_const(t->right) && const_value(t->right) > 0) {
          value_interval a = eval(t->left, s);
          int64_t k = const_value(t->right);
          // Only a non-negative left side with a positive constant divisor is narrowed. [3,20] % 8
          // gives [0,7], and [3,20] / 8 gives [0,2].
          if (a.lo >= 0) r = t->op == OP_MOD ? value_interval{0, std::min(a.hi, k - 1)} : value_interval{a.lo / k, a.hi / k};
        }
        break;
    }
    // Outside the type the value wraps: anything of the type.
    return within(r, whole) ? r : whole;
  }

  // The local a comparison's operand reads, through conversions that keep
  // every value; -1 for anything else.
  int local_read(const tree_node *t) const {
    // Conversions are passed through only when they widen from an unsigned type, keep signedness,
    // or keep both size and arithmetic. A bound on the wider value then holds for the local
    // itself.
    while (t && is_conversion(t) && is_integer(t) && is_integer(t->left) &&
           ((tree_size(t->left) < tree_size(t) && (is_unsigned(t->left) || !is_unsigned(t))) ||
            (tree_size(t->left) == tree_size(t) && tree_arith(t->left) == tree_arith(t))))
      t = t->left;
    return t && t->op == OP_ID && is_integer(t) ? index_of(t->sym) : -1;
  }

  // Used for the right-hand local: l < r says that r > l.
  static uint32_t mirrored(uint32_t op) {
    switch (op) {
      case OP_LT: return OP_GT;
      case OP_LE: return OP_GE;
      case OP_GT: return OP_LT;
      case OP_GE: return OP_LE;
    }
    return op;
  }
  // On the false edge, l < r becomes l >= r.
  static uint32_t negated(uint32_t op) {
    switch (op) {
      case OP_LT: return OP_GE;
      case OP_LE: return OP_GT;
      case OP_GT: return OP_LE;
      case OP_GE: return OP_LT;
      case OP_EQ: return OP_NE;
      case OP_NE: return OP_EQ;
    }
    return op;
  }

  // local op bound holds.
  static void bound(value_interval &v, uint32_t op, value_interval b) {
    // With v in [0,100], LT against [10,20] gives [0,19], the top of the other side less one. NE
    // trims only an end that equals a single constant: [0,10] != 0 gives [1,10].
    switch (op) {
      case OP_LT: v.hi = std::min(v.hi, b.hi - 1); break;
      case OP_LE: v.hi = std::min(v.hi, b.hi); break;
      case OP_GT: v.lo = std::max(v.lo, b.lo + 1); break;
      case OP_GE: v.lo = std::max(v.lo, b.lo); break;
      case OP_EQ:
        v.lo = std::max(v.lo, b.lo);
        v.hi = std::min(v.hi, b.hi);
        break;
      case OP_NE:
        if (b.lo == b.hi && v.lo == b.lo) v.lo++;
        if (b.lo == b.hi && v.hi == b.lo) v.hi--;
        break;
    }
  }

  // A state not yet reached adds nothing; otherwise the result is the hull of both.
  static state join(const state &a, const state &b) {
    if (!a.reached) return b;
    if (!b.reached) return a;
    state r = a;
    for (std::size_t k = 0; k < r.v.size(); k++)
      r.v[k] = {std::min(a.v[k].lo, b.v[k].lo), std::max(a.v[k].hi, b.v[k].hi)};
    return r;
  }

  // What holds after `c` was found `truth`.
  state refine(state s, const tree_node *c, bool truth) const {
    if (!s.reached || !c) return s;
    switch (c->op) {
      case OP_NOT: return refine(s, c->left, !truth);
      case OP_LAND:
        if (truth) return refine(refine(s, c->left, true), c->right, true);
        return join(refine(s, c->left, false), refine(refine(s, c->left, true), c->right, false));
      case OP_LOR:
        if (!truth) return refine(refine(s, c->left, false), c->right, false);
        return join(refine(s, c->left, true), refine(refine(s, c->left, false), c->right, true));
      case OP_LT:
      case OP_LE:
      case OP_GT:
      case OP_GE:
      case OP_EQ:
      case OP_NE: {
        if (!is_integer(c->left) || !is_integer(c->right)) return s;
        uint32_t op = truth ? c->op : negated(c->op);
        int l = local_read(c->left), r = local_read(c->right);
        value_interval lv = eval(c->left, s), rv = eval(c->right, s);
        // Both sides are bounded when each reads a tracked local, each by the other side's
        // interval.
        if (l >= 0) bound(s.v[std::size_t(l)], op, rv);
        if (r >= 0) bound(s.v[std::size_t(r)], mirrored(op), lv);
        for (const value_interval &v : s.v)
          if (v.lo > v.hi) s.reached = false;
        return s;
      }
    }
    return s;
  }

  // The local a store names whole or in part; -1 for any other.
  int stored_local(const tree_node *target) const {
    while (target && (target->op == OP_DOT || target->op == OP_BITFIELD)) target = target->left;
    return target && target->op == OP_ID ? index_of(target->sym) : -1;
  }

  // Any local stored to inside t, but for the store `top`, may hold
  // anything afterwards.
  void forget_stores(tree_node *t, const tree_node *top, state &s) const {
    struct search {
      const follower *self;
      const tree_node *top;
      state *s;
    } ctx{this, top, &s};
    tree_find(t, &ctx, [](tree_node *n, void *c) {
      auto *x = static_cast<search *>(c);
      if (n == x->top || !ranges_is_store(n)) return false;
      int k = x->self->stored_local(n->left);
      if (k >= 0) x->s->v[std::size_t(k)] = whole_of_type(x->self->locals[std::size_t(k)]->type);
      return false;
    });
  }

  // A statement's effect on the locals.
  void apply(tree_node *t, state &s) const {
    if (!s.reached) return;
    // What a whole statement does to one local is worked out from what
    // held before it; any other store leaves the local anything.
    int top = -1;
    value_interval value{};
    if (ranges_is_store(t) && t->left && t->left->op == OP_ID && (top = index_of(t->left->sym)) >= 0 && is_integer(t->left)) {
      value_interval old = s.v[std::size_t(top)], whole = whole_of(t->left);
      value_interval r = t->right ? eval(t->right, s) : value_interval{1, 1};
      switch (t->op) {
        case OP_ASSIGN: value = r; break;
        case OP_ASADD:
        case OP_POSTINC: value = {old.lo + r.lo, old.hi + r.hi}; break;
        case OP_ASSUB:
        case OP_POSTDEC: value = {old.lo - r.hi, old.hi - r.lo}; break;
        default: value = whole;
      }
      if (!within(value, whole)) value = whole;
    }
    forget_stores(t, t, s);
    if (top >= 0) {
      s.v[std::size_t(top)] = value;
    } else if (ranges_is_store(t)) {
      int k = stored_local(t->left);
      if (k >= 0) s.v[std::size_t(k)] = whole_of_type(locals[std::size_t(k)]->type);
    }
  }
};

// A numeric label keys as "#n" and a named one by its name; anything else gives "".
std::string label_key(const tree_node *n) {
  if (n && n->op == OP_CONST) return "#" + std::to_string(n->value);
  if (n && n->op == OP_ID && n->sym && n->sym->name) return n->sym->name;
  return "";
}

// Carries the state down to node. The right side of && sees its left side found true, and the
// right side of || sees its left side found false. Returns true once node is found.
bool find_path(const tree_node *t, const tree_node *node, const follower &f, state s, state *out) {
  if (!t) return false;
  if (t == node) {
    *out = s;
    return true;
  }
  if (t->op == OP_LAND || t->op == OP_LOR) {
    if (find_path(t->left, node, f, s, out)) return true;
    return find_path(t->right, node, f, f.refine(s, t->left, t->op == OP_LAND), out);
  }
  if (op_has_operands(t->op) && find_path(t->left, node, f, s, out)) return true;
  if (op_is_binary(t->op) && find_path(t->right, node, f, s, out)) return true;
  for (uint32_t k = 0; k < vec_size(t->args); k++)
    if (find_path(static_cast<const tree_node *>(vec_get(t->args, k)), node, f, s, out)) return true;
  return false;
}

}  // namespace

local_ranges ranges_follow(symbol *, const std::vector<tree_node *> &statements,
                           const std::vector<const symbol *> &locals) {
  local_ranges r;
  r.locals = locals;
  std::size_t n = statements.size();
  r.at.assign(n, {});
  r.reached.assign(n, false);
  // With no statements, no locals, or more than MAX_WORK statement-local pairs, every statement is
  // reported unreached.
  if (!n || locals.empty() || n * locals.size() > MAX_WORK) return r;
  follower f{statements, r.locals};
  std::map<std::string, std::size_t> labels;
  // If two labels share a key, the later statement wins.
  for (std::size_t k = 0; k < n; k++)
    if (statements[k]->op == OP_LABEL) labels[ranges_label_of(statements[k])] = k;
  // Each statement's ways on: the next statement, a jump's target (with
  // what a test tells on each).
  struct edge {
    std::size_t to;
    int truth;  // -1 none, else what the test was found
  };
  std::vector<std::vector<edge>> ways(n);
  for (std::size_t k = 0; k < n; k++) {
    const tree_node *t = statements[k];
    // A jump to a label that is not in the list gets no edge. A conditional jump's taken edge
    // carries truth 1 and its fall-through truth 0. Unconditional jumps and OP_LABEL_EXIT do not
    // fall through.
    if (t->op == OP_JUMP || t->op == OP_JUMP_EXIT || t->op == OP_CJUMP) {
      auto found = labels.find(ranges_label_of(t));
      if (found != labels.end()) ways[k].push_back({found->second, t->op == OP_CJUMP ? 1 : -1});
    }
    if (t->op != OP_JUMP && t->op != OP_JUMP_EXIT && t->op != OP_LABEL_EXIT && k + 1 < n)
      ways[k].push_back({k + 1, t->op == OP_CJUMP ? 0 : -1});
  }
  std::vector<state> in(n);
  // Only the first statement starts reached, with every local holding its whole type. The others
  // start with vectors of the same size, so that join can combine them.
  in[0].reached = true;
  for (const symbol *s : locals) in[0].v.push_back(whole_of_type(s->type));
  for (std::size_t k = 1; k < n; k++) in[k].v = in[0].v;
  // A conditional edge narrows by the test and then forgets what the test stores, leaving the
  // jump's own effect aside. Any other edge applies the statement's stores, except for labels and
  // jumps, which have none.
  auto out_along = [&](std::size_t k, const edge &e) {
    state s = in[k];
    const tree_node *t = statements[k];
    if (e.truth >= 0) {
      // What the test tells is of the values it read; what it stores
      // (while (n--)) is not followed.
      s = f.refine(s, t->left, e.truth == 1);
      if (s.reached) f.forget_stores(t->left, nullptr, s);
      return s;
    }
    if (t->op != OP_LABEL && t->op != OP_JUMP && t->op != OP_JUMP_EXIT) f.apply(statements[k], s);
    return s;
  };
  // The values the tests name, and one either side of each.
  std::vector<int64_t> marks;
  // The test i < 10 gives the marks 9, 10 and 11; the marks are then sorted and made unique.
  for (tree_node *t : statements)
    tree_find(t, &marks, [](tree_node *c, void *ctx) {
      if (c->op < OP_COUNT && op_is_compare(c->op))
        for (const tree_node *side : {c->left, c->right}) {
          while (side && is_conversion(side)) side = side->left;
          if (side && is_const(side))
            for (int d = -1; d <= 1; d++) static_cast<std::vector<int64_t> *>(ctx)->push_back(const_value(side) + d);
        }
      return false;
    });
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  std::vector<uint32_t> changes(n, 0);
  std::vector<std::size_t> pending{0};
  std::vector<bool> queued(n, false);
  queued[0] = true;
  std::size_t work = 0;
  while (!pending.empty()) {
    std::size_t k = pending.back();
    pending.pop_back();
    queued[k] = false;
    // The limit on statements taken from the worklist scales down with the number of locals: 10
    // locals allow 160000. Past the limit, every statement is reported unreached.
    if (++work > MAX_WORK / std::max<std::size_t>(locals.size(), 1) * 4) {
      r.at.assign(n, {});
      r.reached.assign(n, false);
      return r;
    }
    for (const edge &e : ways[k]) {
      state next = out_along(k, e);
      state joined = follower::join(in[e.to], next);
      bool changed = joined.reached != in[e.to].reached;
      for (std::size_t v = 0; v < joined.v.size() && !changed; v++)
        changed = joined.v[v].lo != in[e.to].v[v].lo || joined.v[v].hi != in[e.to].v[v].hi;
      if (!changed) continue;
      // A loop's head that keeps growing grows at once to the next value
      // a test names, or to the whole type: a bound a loop tests is kept.
      if (++changes[e.to] > 2 && in[e.to].reached)
        for (std::size_t v = 0; v < joined.v.size(); v++) {
          value_interval whole = whole_of_type(locals[v]->type);
          if (joined.v[v].lo < in[e.to].v[v].lo) {
            auto below = std::upper_bound(marks.begin(), marks.end(), joined.v[v].lo);
            joined.v[v].lo = below == marks.begin() ? whole.lo : std::max(whole.lo, *(below - 1));
          }
          if (joined.v[v].hi > in[e.to].v[v].hi) {
            auto above = std::lower_bound(marks.begin(), marks.end(), joined.v[v].hi);
            joined.v[v].hi = above == marks.end() ? whole.hi : std::min(whole.hi, *above);
          }
        }
      in[e.to] = joined;
      if (!queued[e.to]) {
        queued[e.to] = true;
        pending.push_back(e.to);
      }
    }
  }
  // Two passes down from there take back what widening gave away.
  std::vector<std::vector<std::pair<std::size_t, const edge *>>> from(n);
  for (std::size_t k = 0; k < n; k++)
    for (const edge &e : ways[k]) from[e.to].push_back({k, &e});
  for (int pass = 0; pass < 2; pass++)
    for (std::size_t k = 1; k < n; k++) {
      state s;
      s.v = in[k].v;
      for (auto [p, e] : from[k]) s = follower::join(s, out_along(p, *e));
      if (!s.reached) s.v = in[k].v;
      for (std::size_t v = 0; v < s.v.size() && s.reached; v++)
        s.v[v] = {std::max(s.v[v].lo, in[k].v[v].lo), std::min(s.v[v].hi, in[k].v[v].hi)};
      in[k] = s;
    }
  for (std::size_t k = 0; k < n; k++) {
    r.reached[k] = in[k].reached;
    r.at[k] = in[k].v;
  }
  return r;
}

// Returns false for an unreached statement or a local that is not tracked. When node is not inside
// the statement, the statement's entry state is used.
bool ranges_at_node(const local_ranges &r, const std::vector<tree_node *> &statements, std::size_t k,
                    const tree_node *node, const symbol *local, value_interval *out) {
  if (k >= r.reached.size() || !r.reached[k]) return false;
  follower f{statements, r.locals};
  int v = f.index_of(local);
  if (v < 0) return false;
  state s{true, r.at[k]}, here;
  if (!find_path(statements[k], node, f, s, &here)) here = s;
  // A part no way evaluates tells nothing to rely on.
  if (!here.reached) return false;
  *out = here.v[std::size_t(v)];
  return true;
}

// Counts post-increment and post-decrement, and binary operators with a side effect that yield a
// value, calls excluded.
bool ranges_is_store(const tree_node *n) {
  if (n->op == OP_POSTINC || n->op == OP_POSTDEC) return true;
  uint32_t d = op_dope(n->op);
  return op_is_binary(n->op) && (d & D_SIDE_EFFECT) && !(d & D_NON_VALUE) && n->op != OP_CALL &&
         n->op != OP_CALLARGS && n->op != OP_CALLZAP;
}

// Labels and jumps key by their left operand and conditional jumps by their right one; anything
// else, null included, gives "".
std::string ranges_label_of(const tree_node *t) {
  switch (t ? t->op : 0) {
    case OP_LABEL:
    case OP_JUMP:
    case OP_JUMP_EXIT: return label_key(t->left);
    case OP_CJUMP: return label_key(t->right);
  }
  return "";
}
