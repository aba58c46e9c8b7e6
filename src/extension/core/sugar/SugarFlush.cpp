// Clean-up of Sugar automata.
#include "extension/core/sugar/SugarFlush.h"

#include <deque>
#include <unordered_set>

#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarScc.h"
#include "extension/core/sugar/sugar_private.h"

// Reduces an automaton to what its initial terms can use. SugarAutomatonFlush first rewrites those
// terms through SugarAutomatonMinimizeTermArray, then frees the edges whose label holds FALSE, and
// only then walks forward from the initial nodes, so that a node reached just over a FALSE edge
// goes too. The term array passed in is consumed, so its owner must store the result in its place.
array_t* SugarAutomatonMinimizeTermArray(array_t* terms) {
  const std::vector<array_t*> all = sugar_array_items<array_t>(terms);
  std::vector<array_t*> kept;
  for (array_t* t : all) {
    // The first smaller term sharing a node decides: t goes when it holds
    // all of that term (a conjunction with more nodes is implied by it).
    bool drop = false;
    for (array_t* u : all) {
      // Strictly smaller terms alone can remove t, so two terms of equal size both stay. Of {1}
      // and {1, 2} the second goes: common is 1, the size of {1}.
      if (array_n(u) >= array_n(t)) continue;
      int common = 0;
      for (SugarNode* x : sugar_array_items<SugarNode>(t)) {
        for (SugarNode* y : sugar_array_items<SugarNode>(u)) common += x == y ? 1 : 0;
      }
      if (common == 0) continue;
      drop = common == array_n(u);
      break;
    }
    if (drop) continue;
    bool twice = false;
    for (array_t* k : kept) twice = twice || k == t;
    if (!twice) kept.push_back(t);
  }
  array_t* out = array_alloc(array_t*, 0);
  for (array_t* t : kept) array_insert_last(array_t*, out, array_dup(t));
  std::unordered_set<array_t*> freed;
  for (array_t* t : all) {
    // The same inner array may be listed twice; the set keeps it from being freed twice.
    if (freed.insert(t).second) array_free(t);
  }
  array_free(terms);
  return out;
}

void SugarAutomatonFlush(SugarAutomaton* a) {
  a->initial_terms = SugarAutomatonMinimizeTermArray(a->initial_terms);
  for (SugarEdge* e : sugar_items<SugarEdge>(a->edges)) {
    bool has_false = false;
    for (int i = 0; i < array_n(e->label); ++i) {
      has_false = has_false || sugar_literal_is_false(array_fetch(SugarLiteral*, e->label, i));
    }
    if (has_false) SugarAutomatonFreeEdge(e);
  }
  std::unordered_set<SugarNode*> reached;
  std::deque<SugarNode*> work;
  for (array_t* t : sugar_array_items<array_t>(a->initial_terms)) {
    for (SugarNode* n : sugar_array_items<SugarNode>(t)) {
      if (reached.insert(n).second) work.push_back(n);
    }
  }
  while (!work.empty()) {
    SugarNode* n = work.front();
    work.pop_front();
    for (SugarEdge* e : sugar_items<SugarEdge>(n->outgoing)) {
      for (SugarNode* d : sugar_destinations(e)) {
        if (reached.insert(d).second) work.push_back(d);
      }
    }
  }
  std::vector<SugarNode*> unreached;
  for (SugarNode* n : sugar_items<SugarNode>(a->nodes)) {
    if (reached.count(n) == 0) unreached.push_back(n);
  }
  for (SugarNode* n : unreached) sugar_array_remove_all(a->accepting, n);
  for (SugarNode* n : unreached) {
    // An edge from a reached node has only reached destinations, so the edges freed here start at
    // unreached nodes.
    for (SugarEdge* e : sugar_items<SugarEdge>(n->incoming)) SugarAutomatonFreeEdge(e);
  }
  for (SugarNode* n : unreached) SugarAutomatonFreeNode(n);
}
