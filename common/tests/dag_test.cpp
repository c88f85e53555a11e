#include "common/dag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/vector.h"

namespace {

struct graph {
  vec *universe = dag_new_universe();
  std::vector<dag_node *> nodes;
  explicit graph(int n) {
    for (int i = 0; i < n; i++) nodes.push_back(dag_node_new(universe, reinterpret_cast<void *>(intptr_t(i))));
  }
  ~graph() { dag_free_universe(universe); }
  int edge(int from, int to, uint32_t flags = 1, uint32_t tag = 0) {
    return dag_add_edge(nodes[from], nodes[to], tag, flags);
  }
};

int index_of(const dag_node *n) { return int(reinterpret_cast<intptr_t>(n->item)); }

// (node, depth) in the walk's order.
std::vector<std::pair<int, uint32_t>> walk(dag_node *from, int order, uint32_t mask) {
  vec *v = dag_walk(from, order, mask);
  std::vector<std::pair<int, uint32_t>> out;
  for (uint32_t i = 0; i < vec_size(v); i++) {
    auto *n = static_cast<dag_node *>(vec_get(v, i));
    out.emplace_back(index_of(n), n->depth);
  }
  vec_free(v);
  return out;
}

std::vector<int> on_cycle(const graph &g) {
  std::vector<int> out;
  for (const dag_node *n : g.nodes)
    if (n->cycle_flags & DAG_ON_CYCLE) out.push_back(index_of(n));
  return out;
}

TEST(Dag, DuplicateEdgesAreRefused) {
  graph g(2);
  EXPECT_EQ(g.edge(0, 1, 1, 7), 1);
  EXPECT_EQ(g.edge(0, 1, 1, 7), 0);
  EXPECT_EQ(g.nodes[1]->in_degree, 1u);
  EXPECT_EQ(g.edge(0, 1, 1, 8), 1);
  EXPECT_EQ(g.edge(0, 1, 2, 7), 1);
  EXPECT_EQ(g.nodes[1]->in_degree, 3u);
}

TEST(Dag, WalkOrdersByLongestDepthOverMaskedEdges) {
  graph g(5);
  g.edge(0, 2, 3);  // shortcut listed first
  g.edge(0, 1, 3);
  g.edge(1, 2, 3);
  g.edge(2, 3, 1);  // lacks bit 2
  g.edge(3, 4, 2);  // lacks bit 1
  typedef std::vector<std::pair<int, uint32_t>> visits;
  EXPECT_EQ(walk(g.nodes[0], 1, 1), (visits{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
  EXPECT_EQ(walk(g.nodes[0], 0, 3), (visits{{2, 3}, {1, 2}, {0, 1}}));
  EXPECT_EQ(walk(g.nodes[0], 1, 0), (visits{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}));
  EXPECT_EQ(walk(nullptr, 1, 0), visits{});
}

TEST(Dag, CycleMarksFollowTheSearchFromEachReachedNode) {
  {
    graph g(2);  // a -> b -> a
    g.edge(0, 1);
    g.edge(1, 0);
    EXPECT_EQ(walk(g.nodes[0], 1, 1).size(), 2u);
    EXPECT_EQ(on_cycle(g), (std::vector<int>{0, 1}));
  }
  {
    // s -> c over the mask; c -> m -> c outside it. The search from s or c
    // meets c again before m can close its own loop, so m stays unmarked.
    graph g(3);
    g.edge(0, 1, 1);
    g.edge(1, 2, 2);
    g.edge(2, 1, 2);
    EXPECT_EQ(walk(g.nodes[0], 1, 1).size(), 2u);
    EXPECT_EQ(on_cycle(g), (std::vector<int>{1}));
  }
  {
    // s -> x over the mask; x -> y -> z -> y outside it: y is marked though
    // the walk never returns it, z is not.
    graph g(4);
    g.edge(0, 1, 1);
    g.edge(1, 2, 2);
    g.edge(2, 3, 2);
    g.edge(3, 2, 2);
    walk(g.nodes[0], 1, 1);
    EXPECT_EQ(on_cycle(g), (std::vector<int>{2}));
  }
  {
    graph g(2);  // a self loop
    g.edge(0, 1);
    g.edge(1, 1);
    walk(g.nodes[0], 1, 1);
    EXPECT_EQ(on_cycle(g), (std::vector<int>{1}));
  }
}

// The walk as stated: re-entering nodes at every longer depth and searching
// every simple path for cycle marks. Exponential, so only for small graphs.
struct reference_walk {
  uint32_t mask;
  std::vector<dag_node *> result;
  std::map<dag_node *, uint32_t> depth;
  std::map<dag_node *, bool> visiting;
  std::map<dag_node *, bool> marked;

  void collect(dag_node *n, uint32_t d) {
    if (visiting[n] || depth[n] >= d) return;
    if (std::find(result.begin(), result.end(), n) == result.end()) result.push_back(n);
    visiting[n] = true;
    depth[n] = d;
    for (uint32_t i = 0; i < vec_size(n->edges); i++) {
      auto *e = static_cast<dag_edge *>(vec_get(n->edges, i));
      if ((e->flags & mask) == mask) collect(e->target, d + 1);
    }
    visiting[n] = false;
  }

  void search(dag_node *n) {
    visiting[n] = true;
    for (uint32_t i = 0; i < vec_size(n->edges); i++) {
      dag_node *t = static_cast<dag_edge *>(vec_get(n->edges, i))->target;
      if (visiting[t])
        marked[t] = true;
      else
        search(t);
    }
    visiting[n] = false;
  }
};

TEST(Dag, WalkAgreesWithTheExhaustiveSearchOnRandomGraphs) {
  std::mt19937 random(2024);
  for (int round = 0; round < 300; round++) {
    int n = 2 + int(random() % 7);
    graph g(n);
    int edges = int(random() % (n * 3));
    for (int i = 0; i < edges; i++) g.edge(int(random() % n), int(random() % n), 1 + random() % 3);
    dag_node *start = g.nodes[random() % n];
    reference_walk ref{1, {}, {}, {}, {}};
    ref.collect(start, 1);
    for (dag_node *r : ref.result) ref.search(r);

    vec *got = dag_walk(start, 1, 1);
    ASSERT_EQ(vec_size(got), ref.result.size()) << "round " << round;
    for (dag_node *node : ref.result) EXPECT_EQ(node->depth, ref.depth[node]) << "round " << round;
    // The same first-reached order, sorted the same way, gives the same order.
    vec *expected = vec_new_default();
    for (dag_node *node : ref.result) vec_push(expected, node);
    vec_sort(expected, [](const void *x, const void *y) {
      uint32_t a = (*static_cast<dag_node *const *>(x))->depth;
      uint32_t b = (*static_cast<dag_node *const *>(y))->depth;
      return (a > b) - (a < b);
    });
    for (uint32_t i = 0; i < vec_size(got); i++)
      EXPECT_EQ(vec_get(got, i), vec_get(expected, i)) << "round " << round << " place " << i;
    vec_free(expected);
    for (dag_node *node : g.nodes)
      EXPECT_EQ((node->cycle_flags & DAG_ON_CYCLE) != 0, ref.marked[node])
          << "round " << round << " node " << index_of(node);
    vec_free(got);
  }
}

// s_i -> s_i+1 directly and through a_i; forty of them stacked give 2^40
// paths, which a search over every path would never finish.
TEST(Dag, StackedDiamondsFinishWithLongestDepths) {
  const int diamonds = 40;
  graph g(2 * diamonds + 1);
  auto s = [](int i) { return 2 * i; };
  auto a = [](int i) { return 2 * i + 1; };
  for (int i = 0; i < diamonds; i++) {
    g.edge(s(i), s(i + 1));
    g.edge(s(i), a(i));
    g.edge(a(i), s(i + 1));
  }
  auto visits = walk(g.nodes[0], 1, 1);
  ASSERT_EQ(visits.size(), size_t(2 * diamonds + 1));
  for (auto [node, depth] : visits) EXPECT_EQ(depth, uint32_t(node + 1)) << node;
  EXPECT_EQ(on_cycle(g), std::vector<int>{});

  // Closing the stack into a loop outside the mask: only the node the loop
  // returns to can be met again, every route back passes through it.
  graph h(2 * diamonds + 2);
  h.edge(0, 1, 1);
  for (int i = 0; i < diamonds; i++) {
    h.edge(1 + s(i), 1 + s(i + 1), 2);
    h.edge(1 + s(i), 1 + a(i), 2);
    h.edge(1 + a(i), 1 + s(i + 1), 2);
  }
  h.edge(1 + s(diamonds), 1, 2);
  EXPECT_EQ(walk(h.nodes[0], 1, 1).size(), 2u);
  EXPECT_EQ(on_cycle(h), std::vector<int>{1});
  EXPECT_EQ(walk(h.nodes[0], 1, 0).size(), size_t(2 * diamonds + 2));
  EXPECT_EQ(on_cycle(h).size(), size_t(2 * diamonds + 1));
}

TEST(Dag, ReachabilityIsCachedUntilAnEdgeIsAdded) {
  graph g(3);
  g.edge(0, 1);
  EXPECT_TRUE(g.edge(0, 1, 2));
  EXPECT_TRUE(dag_reaches(g.nodes[0], g.nodes[1], 1));
  EXPECT_FALSE(dag_reaches(g.nodes[0], g.nodes[2], 1));
  EXPECT_NE(g.nodes[0]->reach, nullptr);
  g.edge(1, 2);
  EXPECT_EQ(g.nodes[0]->reach, nullptr);
  EXPECT_TRUE(dag_reaches(g.nodes[0], g.nodes[2], 1));
  EXPECT_FALSE(dag_reaches(g.nodes[0], g.nodes[2], 2));
  EXPECT_EQ(g.nodes[0]->reach_mask, 2u);
}

TEST(Dag, MixingUniversesIsReportedAndTheEdgeKept) {
  graph g(1), h(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(dag_add_edge(g.nodes[0], h.nodes[0], 0, 1), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("attempt to mix DAG universes"),
            std::string::npos);
  EXPECT_EQ(h.nodes[0]->in_degree, 1u);
}

}  // namespace
