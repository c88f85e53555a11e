// Directed graphs: nodes carrying the caller's items, joined by tagged,
// flagged edges within a universe, with depth-ordered reachability, cycle
// marks and a cached reachability list per node.
#pragma once
#include <cstdint>

struct vec;

enum { DAG_ON_CYCLE = 0x8000, DAG_VISITING = 0x8000 };

struct dag_node;

struct dag_edge {
  dag_node *target;
  uint32_t flags;
  uint32_t tag;
};

struct dag_node {
  void *item;
  vec *edges;          // of dag_edge
  uint32_t depth;
  uint32_t cycle_flags;
  uint32_t in_degree;
  vec *universe;
  uint32_t walk_flags;
  vec *reach;          // cached reachability for reach_mask, or null
  uint32_t reach_mask;
};

vec *dag_new_universe();
dag_node *dag_node_new(vec *universe, void *item);
int dag_add_edge(dag_node *from, dag_node *to, uint32_t tag, uint32_t flags);
// Reachable nodes over edges whose flags include every bit of mask, start
// node included at depth 1; sorted by depth (ascending for order 1).
vec *dag_walk(dag_node *node, int order, uint32_t mask);
bool dag_reaches(dag_node *node, dag_node *target, uint32_t mask);
// Counts the changes made to any graph (a node or an edge added, a universe
// freed): a walk's result holds while the count stays the same.
uint32_t dag_generation();
// Frees the universe with its nodes, their edges and cached lists (not the items).
void dag_free_universe(vec *universe);
