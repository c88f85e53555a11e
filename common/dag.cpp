#include "common/dag.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/osdep.h"
#include "common/vector.h"

// Assertion messages name the source "lists", shared by the memory and graph
// modules.
static const char MODULE[] = "lists";

// Set in walk_flags while a walk runs: the node is already in the result.
static const uint32_t DAG_IN_RESULT = 0x0001;

// Nodes holding a cached reachability list, in every universe.
static uint32_t dag_cached_lists;
static uint32_t dag_changes;

uint32_t dag_generation() { return dag_changes; }

vec *dag_new_universe() { return vec_new_default(); }

dag_node *dag_node_new(vec *universe, void *item) {
  OS_ASSERT(universe, MODULE);
  dag_node *node = static_cast<dag_node *>(xalloc(sizeof(dag_node)));
  node->item = item;
  node->edges = vec_new_default();
  node->universe = universe;
  vec_push(universe, node);
  dag_changes++;
  return node;
}

static void drop_reach(dag_node *node) {
  if (!node->reach) return;
  vec_free(node->reach);
  node->reach = nullptr;
  dag_cached_lists--;
}

static dag_edge *edge_at(const dag_node *node, uint32_t i) {
  return static_cast<dag_edge *>(vec_get(node->edges, i));
}

static dag_node *node_at(const vec *v, uint32_t i) { return static_cast<dag_node *>(vec_get(v, i)); }

int dag_add_edge(dag_node *from, dag_node *to, uint32_t tag, uint32_t flags) {
  OS_ASSERT(from && to, MODULE);
  if (from->universe != to->universe) msg_print("attempt to mix DAG universes\n");
  for (uint32_t i = vec_size(from->edges); i-- > 0;) {
    const dag_edge *e = edge_at(from, i);
    if (e->target == to && e->tag == tag && e->flags == flags) return 0;
  }
  dag_edge *edge = static_cast<dag_edge *>(xalloc(sizeof(dag_edge)));
  edge->target = to;
  edge->tag = tag;
  edge->flags = flags;
  vec_push(from->edges, edge);
  to->in_degree++;
  dag_changes++;
  if (dag_cached_lists)
    for (uint32_t i = 0; i < vec_size(from->universe); i++) drop_reach(node_at(from->universe, i));
  return 1;
}

static int by_depth_up(const void *a, const void *b) {
  uint32_t x = (*static_cast<dag_node *const *>(a))->depth;
  uint32_t y = (*static_cast<dag_node *const *>(b))->depth;
  return (x > y) - (x < y);
}

static int by_depth_down(const void *a, const void *b) { return by_depth_up(b, a); }

// Max-flow of at most two units over a small graph with unit capacities.
struct unit_flow {
  struct arc {
    uint32_t to;
    uint32_t rev;
    int cap;
  };
  std::vector<std::vector<arc>> adj;

  explicit unit_flow(uint32_t vertices) : adj(vertices) {}

  void add(uint32_t from, uint32_t to) {
    adj[from].push_back({to, uint32_t(adj[to].size()), 1});
    adj[to].push_back({from, uint32_t(adj[from].size() - 1), 0});
  }

  // One augmenting path by breadth-first search; false when none is left.
  bool augment(uint32_t source, uint32_t sink) {
    std::vector<std::pair<uint32_t, uint32_t>> came(adj.size(), {UINT32_MAX, 0});
    std::vector<uint32_t> queue{source};
    came[source] = {source, 0};
    for (size_t head = 0; head < queue.size() && came[sink].first == UINT32_MAX; head++) {
      uint32_t v = queue[head];
      for (uint32_t i = 0; i < adj[v].size(); i++) {
        const arc &a = adj[v][i];
        if (a.cap > 0 && came[a.to].first == UINT32_MAX) {
          came[a.to] = {v, i};
          queue.push_back(a.to);
        }
      }
    }
    if (came[sink].first == UINT32_MAX) return false;
    for (uint32_t v = sink; v != source;) {
      auto [from, i] = came[v];
      arc &a = adj[from][i];
      a.cap--;
      adj[v][a.rev].cap++;
      v = from;
    }
    return true;
  }
};

// Marks the nodes that a depth-first search from each start node, following
// every edge and keeping only an "on the current path" mark, meets while they
// are on the path. Such a search tries every simple path, which grows
// exponentially with stacked diamonds; the outcome is computed instead. A node
// m is met on the path exactly when some start node r has a simple path to m
// and a cycle leaves m and returns to it without touching that path. For a
// start node the path is empty, so it only needs to lie on a cycle; for any
// other node this asks for two vertex-disjoint routes into m, one from the
// start nodes and one from m's own successors: a flow of two units.
static void mark_cycles(const vec *starts) {
  std::vector<dag_node *> nodes;
  std::unordered_map<const dag_node *, uint32_t> index;
  for (uint32_t i = 0; i < vec_size(starts); i++)
    if (index.emplace(node_at(starts, i), nodes.size()).second) nodes.push_back(node_at(starts, i));
  const uint32_t start_count = uint32_t(nodes.size());
  for (uint32_t v = 0; v < nodes.size(); v++)
    for (uint32_t i = 0; i < vec_size(nodes[v]->edges); i++) {
      dag_node *t = edge_at(nodes[v], i)->target;
      if (index.emplace(t, nodes.size()).second) nodes.push_back(t);
    }
  const uint32_t n = uint32_t(nodes.size());
  std::vector<std::vector<uint32_t>> succ(n);
  std::vector<bool> self_loop(n);
  for (uint32_t v = 0; v < n; v++)
    for (uint32_t i = 0; i < vec_size(nodes[v]->edges); i++) {
      uint32_t t = index[edge_at(nodes[v], i)->target];
      succ[v].push_back(t);
      if (t == v) self_loop[v] = true;
    }

  // Strongly connected components (Tarjan, without recursion): only nodes
  // of a component with a cycle can be met again.
  std::vector<uint32_t> order(n, UINT32_MAX), low(n), component(n), comp_size;
  std::vector<uint32_t> stack;
  std::vector<bool> on_stack(n);
  uint32_t counter = 0;
  for (uint32_t root = 0; root < n; root++) {
    if (order[root] != UINT32_MAX) continue;
    std::vector<std::pair<uint32_t, uint32_t>> calls{{root, 0}};
    order[root] = low[root] = counter++;
    stack.push_back(root), on_stack[root] = true;
    while (!calls.empty()) {
      auto &[v, next] = calls.back();
      if (next < succ[v].size()) {
        uint32_t w = succ[v][next++];
        if (order[w] == UINT32_MAX) {
          order[w] = low[w] = counter++;
          stack.push_back(w), on_stack[w] = true;
          calls.emplace_back(w, 0);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      uint32_t done = v;
      calls.pop_back();
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
      if (low[done] != order[done]) continue;
      uint32_t id = uint32_t(comp_size.size()), size = 0, w;
      do {
        w = stack.back();
        stack.pop_back(), on_stack[w] = false;
        component[w] = id, size++;
      } while (w != done);
      comp_size.push_back(size);
    }
  }

  for (uint32_t m = 0; m < n; m++) {
    if ((nodes[m]->cycle_flags & DAG_ON_CYCLE) ||
        (comp_size[component[m]] < 2 && !self_loop[m]))
      continue;
    bool met = m < start_count;
    if (!met) {
      // Vertex v is split into 2v (in) and 2v+1 (out); the sink is m's in.
      const uint32_t source = 2 * n, gate = 2 * n + 1, sink = 2 * m;
      unit_flow flow(2 * n + 2);
      for (uint32_t v = 0; v < n; v++) {
        if (v != m) flow.add(2 * v, 2 * v + 1);
        for (uint32_t t : succ[v]) flow.add(2 * v + 1, 2 * t);
      }
      flow.add(source, 2 * m + 1);
      flow.add(source, gate);
      for (uint32_t r = 0; r < start_count; r++) flow.add(gate, 2 * r);
      met = flow.augment(source, sink) && flow.augment(source, sink);
    }
    if (met) nodes[m]->cycle_flags |= DAG_ON_CYCLE;
  }
}

// Nodes are entered again when reached by a longer path, each time with a
// greater depth; as a depth never exceeds the number of nodes, every node is
// entered at most that often.
vec *dag_walk(dag_node *node, int order, uint32_t mask) {
  vec *result = vec_new_default();
  if (!node) return result;
  for (uint32_t i = 0; i < vec_size(node->universe); i++) {
    dag_node *n = node_at(node->universe, i);
    n->depth = 0;
    n->walk_flags = 0;
  }
  struct frame {
    dag_node *node;
    uint32_t next_edge;
  };
  std::vector<frame> path;
  auto enter = [&](dag_node *n, uint32_t depth) {
    if ((n->walk_flags & DAG_VISITING) || n->depth >= depth) return;
    if (!(n->walk_flags & DAG_IN_RESULT)) {
      vec_push(result, n);
      n->walk_flags |= DAG_IN_RESULT;
    }
    n->walk_flags |= DAG_VISITING;
    n->depth = depth;
    path.push_back({n, 0});
  };
  enter(node, 1);
  while (!path.empty()) {
    frame &top = path.back();
    if (top.next_edge < vec_size(top.node->edges)) {
      const dag_edge *e = edge_at(top.node, top.next_edge++);
      if ((e->flags & mask) == mask) enter(e->target, uint32_t(path.size()) + 1);
    } else {
      top.node->walk_flags &= ~DAG_VISITING;
      path.pop_back();
    }
  }
  for (uint32_t i = 0; i < vec_size(result); i++) node_at(result, i)->walk_flags &= ~DAG_IN_RESULT;
  vec_sort(result, order == 1 ? by_depth_up : by_depth_down);
  mark_cycles(result);
  return result;
}

bool dag_reaches(dag_node *node, dag_node *target, uint32_t mask) {
  if (!node) return false;
  if (!node->reach || node->reach_mask != mask) {
    drop_reach(node);
    node->reach_mask = mask;
    node->reach = dag_walk(node, 1, mask);
    dag_cached_lists++;
  }
  return vec_find(node->reach, target) >= 0;
}

void dag_free_universe(vec *universe) {
  if (!universe) return;
  for (uint32_t i = 0; i < vec_size(universe); i++) {
    dag_node *node = node_at(universe, i);
    for (uint32_t e = 0; e < vec_size(node->edges); e++) xfree(edge_at(node, e));
    vec_free(node->edges);
    drop_reach(node);
    xfree(node);
  }
  vec_free(universe);
  dag_changes++;
}
