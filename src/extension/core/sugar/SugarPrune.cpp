// The simplifier of Sugar automata: simulation relation, reachability,
// dead-node removal, edge merging and the redundancy passes built on the
// relation. Every step keeps the language, on finite and infinite words.
#include "extension/core/sugar/SugarPrune.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "bdd/util.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarLabel.h"
#include "extension/core/sugar/SugarScc.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

// A label is weaker than another when each of its literals is one of the
// other's; [TRUE] is weaker than every label.
bool label_weaker(array_t* weak, array_t* strong) {
  if (array_n(weak) == 1 && sugar_literal_is_true(array_fetch(SugarLiteral*, weak, 0))) return true;
  for (int i = 0; i < array_n(weak); ++i) {
    bool found = false;
    for (int j = 0; j < array_n(strong) && !found; ++j) {
      found = sugar_literal_equal(array_fetch(SugarLiteral*, weak, i), array_fetch(SugarLiteral*, strong, j));
    }
    if (!found) return false;
  }
  return true;
}

bool at_least(lsList relation, SugarNode* x, SugarNode* y) { return x == y || SugarSimRelHolds(relation, x, y); }

// p simulates q given the pairs found so far: every edge g of q is matched
// by an edge f of p with a weaker label whose conjunction is implied by g's,
// each destination of f simulating some destination of g. (The other way
// round, each destination of g matched by one of f, would let f carry an
// extra conjunct that rejects what q accepts.)
bool simulates(lsList relation, SugarNode* p, SugarNode* q) {
  std::vector<SugarEdge*> p_edges = sugar_items<SugarEdge>(p->outgoing);
  for (SugarEdge* g : sugar_items<SugarEdge>(q->outgoing)) {
    std::vector<SugarNode*> g_dests = sugar_destinations(g);
    bool matched = false;
    for (SugarEdge* f : p_edges) {
      if (!label_weaker(f->label, g->label)) continue;
      bool implied = true;
      for (SugarNode* x : sugar_destinations(f)) {
        bool some = false;
        for (SugarNode* y : g_dests) some = some || at_least(relation, x, y);
        implied = implied && some;
      }
      if (implied) {
        matched = true;
        break;
      }
    }
    if (!matched) return false;
  }
  return true;
}

void clear_marks(SugarAutomaton* a) {
  for (SugarNode* n : sugar_items<SugarNode>(a->nodes)) n->mark = nullptr;
}

// Clears every mark, then marks the seeds and, frontier by frontier, every
// node that step leads to from a marked one.
void mark_closure(SugarAutomaton* a, const std::vector<SugarNode*>& seeds,
                  const std::function<std::vector<SugarNode*>(SugarNode*)>& step) {
  clear_marks(a);
  std::vector<SugarNode*> frontier;
  auto visit = [&frontier](SugarNode* n) {
    if (n->mark != nullptr) return;
    n->mark = n;
    frontier.push_back(n);
  };
  for (SugarNode* n : seeds) visit(n);
  while (!frontier.empty()) {
    std::vector<SugarNode*> current;
    current.swap(frontier);
    for (SugarNode* n : current) {
      for (SugarNode* m : step(n)) visit(m);
    }
  }
}

// An edge that holds the node twice is in its incoming list twice, and
// freeing it removes both entries.
void free_incoming(SugarNode* n) {
  lsGeneric e;
  while (lsFirstItem(n->incoming, &e, nullptr) == LS_OK) SugarAutomatonFreeEdge(static_cast<SugarEdge*>(e));
}

// Reachability from the initial terms; before a node is freed, forget(node)
// lets a caller drop what it keeps about it.
void remove_unreachable(SugarAutomaton* a, const std::function<void(SugarNode*)>& forget) {
  std::vector<SugarNode*> seeds;
  for (array_t* term : sugar_array_items<array_t>(a->initial_terms)) {
    for (SugarNode* n : sugar_array_items<SugarNode>(term)) seeds.push_back(n);
  }
  mark_closure(a, seeds, [](SugarNode* n) {
    std::vector<SugarNode*> successors;
    for (SugarEdge* e : sugar_items<SugarEdge>(n->outgoing)) {
      for (SugarNode* d : sugar_destinations(e)) successors.push_back(d);
    }
    return successors;
  });
  for (SugarNode* n : sugar_items<SugarNode>(a->nodes)) {
    if (n->mark != nullptr) continue;
    free_incoming(n);
    for (SugarEdge* e : sugar_items<SugarEdge>(n->outgoing)) SugarAutomatonFreeEdge(e);
    sugar_array_remove_all(a->accepting, n);
    if (forget) forget(n);
    SugarAutomatonFreeNode(n);
  }
  clear_marks(a);
}

void free_literal_slot(void* slot) { std::free(*static_cast<SugarLiteral**>(slot)); }

// Sorts a label, drops repeated literals and a TRUE beside named ones;
// false when the label cannot hold (FALSE, or a name and its negation).
bool normalise_label(array_t* label) {
  array_sort(label, compareLabelNew);
  array_uniq(label, compareLabelNew, free_literal_slot);
  SugarLiteral* first = array_fetch(SugarLiteral*, label, 0);
  if (sugar_literal_is_false(first)) return false;
  if (sugar_literal_is_true(first) && array_n(label) > 1) {
    sugar_array_remove_all(label, first);
    std::free(first);
  }
  for (int i = 1; i < array_n(label); ++i) {
    const char* a = array_fetch(SugarLiteral*, label, i - 1)->name;
    const char* b = array_fetch(SugarLiteral*, label, i)->name;
    if (a != nullptr && b != nullptr && std::strcmp(a, b) == 0) return false;
  }
  return true;
}

bool is_true_label(array_t* label) {
  return array_n(label) == 1 && sugar_literal_is_true(array_fetch(SugarLiteral*, label, 0));
}

// Sorts an edge's destinations by identifier and drops repetitions, each
// dropped one leaving that node's incoming list once.
void sort_destinations(SugarEdge* e) {
  lsSort(e->destinations, lsCompareVertex);
  std::vector<SugarNode*> dests = sugar_destinations(e);
  std::vector<SugarNode*> kept;
  for (SugarNode* d : dests) {
    if (!kept.empty() && kept.back() == d) {
      sugar_list_remove_first(d->incoming, e);
    } else {
      kept.push_back(d);
    }
  }
  if (kept.size() == dests.size()) return;
  lsDestroy(e->destinations, nullptr);
  e->destinations = lsCreate();
  for (SugarNode* d : kept) lsNewEnd(e->destinations, d, nullptr);
}

SugarEdge* new_edge(SugarAutomaton* a, SugarNode* source, const std::vector<SugarNode*>& dests, array_t* label) {
  array_t* d = sugar_array_of(dests);
  SugarEdge* e = SugarAutomatonNewEdge(a, source, d, label, 0);
  array_free(d);
  return e;
}

SugarEdge* new_true_edge(SugarAutomaton* a, SugarNode* source, const std::vector<SugarNode*>& dests) {
  array_t* label = array_alloc(SugarLiteral*, 0);
  SugarEdge* e = new_edge(a, source, dests, label);
  array_free(label);
  return e;
}

// The merging passes over one group of edges (one source, one destination
// set). Returns when no pair of its edges can be merged any more.
void merge_group(SugarAutomaton* a, SugarNode* n, std::vector<SugarEdge*>& group,
                 const std::vector<SugarNode*>& dests) {
  for (SugarEdge* e : group) {
    if (!is_true_label(e->label)) continue;
    for (SugarEdge* other : group) {
      if (other != e) SugarAutomatonFreeEdge(other);
    }
    return;
  }
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < group.size(); ++i) {
      for (size_t j = i + 1; j < group.size() && group[i] != nullptr; ++j) {
        if (group[j] == nullptr) continue;
        array_t* la = group[i]->label;
        array_t* lb = group[j]->label;
        const int na = array_n(la), nb = array_n(lb);
        if (na == 1 && nb == 1) {
          SugarLiteral* x = array_fetch(SugarLiteral*, la, 0);
          SugarLiteral* y = array_fetch(SugarLiteral*, lb, 0);
          if (x->name == nullptr || y->name == nullptr || std::strcmp(x->name, y->name) != 0) continue;
          if (x->negated == y->negated) {
            SugarAutomatonFreeEdge(group[i]);
            group[i] = nullptr;
            continue;
          }
          // a or !a: the group collapses into one unconstrained edge.
          for (SugarEdge*& e : group) {
            if (e != nullptr) SugarAutomatonFreeEdge(e);
            e = nullptr;
          }
          new_true_edge(a, n, dests);
          return;
        }
        if (na < nb && sugar_label_scan_contains(lb, la)) {
          SugarAutomatonFreeEdge(group[j]);
          group[j] = nullptr;
        } else if (nb < na && sugar_label_scan_contains(la, lb)) {
          SugarAutomatonFreeEdge(group[i]);
          group[i] = nullptr;
        } else if (na == nb && na > 1) {
          int differing = -1, count = 0;
          bool same_names = true;
          for (int k = 0; k < na && same_names; ++k) {
            SugarLiteral* x = array_fetch(SugarLiteral*, la, k);
            SugarLiteral* y = array_fetch(SugarLiteral*, lb, k);
            same_names = x->name != nullptr && y->name != nullptr && std::strcmp(x->name, y->name) == 0;
            if (same_names && x->negated != y->negated) {
              differing = k;
              ++count;
            }
          }
          if (!same_names || count > 1) continue;
          if (count == 0) {
            SugarAutomatonFreeEdge(group[i]);
            group[i] = nullptr;
            continue;
          }
          // x & c or !x & c is c: one edge without the differing literal.
          array_t* resolved = array_alloc(SugarLiteral*, nb - 1);
          for (int k = 0; k < nb; ++k) {
            if (k != differing) array_insert_last(SugarLiteral*, resolved, array_fetch(SugarLiteral*, lb, k));
          }
          SugarEdge* c = new_edge(a, n, dests, resolved);
          array_free(resolved);
          SugarAutomatonFreeEdge(group[i]);
          SugarAutomatonFreeEdge(group[j]);
          group[i] = c;
          group[j] = nullptr;
          merged = true;
        }
      }
    }
  }
}

// Nodes that reach no accepting node accept nothing: they go with every
// initial term that holds them. When no term is left, the automaton becomes
// the canonical empty one (s with a TRUE edge to a non-accepting t).
void remove_dead(SugarAutomaton* a) {
  mark_closure(a, sugar_array_items<SugarNode>(a->accepting), [](SugarNode* n) {
    std::vector<SugarNode*> sources;
    for (SugarEdge* e : sugar_items<SugarEdge>(n->incoming)) sources.push_back(e->source);
    return sources;
  });
  for (SugarNode* n : sugar_items<SugarNode>(a->nodes)) {
    if (n->mark != nullptr) continue;
    int kept = 0;
    for (int i = 0; i < array_n(a->initial_terms); ++i) {
      array_t* term = array_fetch(array_t*, a->initial_terms, i);
      if (sugar_array_contains(term, n)) {
        array_free(term);
      } else {
        array_insert(array_t*, a->initial_terms, kept++, term);
      }
    }
    a->initial_terms->count = kept;
    free_incoming(n);
    SugarAutomatonFreeNode(n);
  }
  clear_marks(a);
  if (array_n(a->initial_terms) > 0) return;
  array_free(a->accepting);
  a->accepting = array_alloc(SugarNode*, 0);
  for (SugarNode* n : sugar_items<SugarNode>(a->nodes)) {
    free_incoming(n);
    SugarAutomatonFreeNode(n);
  }
  SugarNode* s = SugarAutomatonNewNode(a);
  SugarNode* t = SugarAutomatonNewNode(a);
  array_insert_last(array_t*, a->initial_terms, sugar_array_of(std::vector<SugarNode*>{s}));
  new_true_edge(a, s, {t});
}

// Merges p into q, which it simulates and is simulated by: p's incoming
// edges lead to q instead, and q stands for p in the initial terms.
void merge_equivalent(SugarAutomaton* a, SugarNode* p, SugarNode* q) {
  // An edge that holds p twice is replaced once.
  std::vector<SugarEdge*> ordered;
  for (SugarEdge* e : sugar_items<SugarEdge>(p->incoming)) {
    if (std::find(ordered.begin(), ordered.end(), e) == ordered.end()) ordered.push_back(e);
  }
  for (SugarEdge* e : ordered) {
    std::vector<SugarNode*> dests;
    for (SugarNode* d : sugar_destinations(e)) {
      if (d != p) dests.push_back(d);
    }
    if (std::find(dests.begin(), dests.end(), q) == dests.end()) dests.push_back(q);
    new_edge(a, e->source, dests, e->label);
  }
  for (SugarEdge* e : ordered) SugarAutomatonFreeEdge(e);
  int kept = 0;
  const int terms = array_n(a->initial_terms);
  std::vector<array_t*> all = sugar_array_items<array_t>(a->initial_terms);
  for (int i = 0; i < terms; ++i) {
    array_t* term = all[i];
    if (!sugar_array_contains(term, p)) {
      array_insert(array_t*, a->initial_terms, kept++, term);
      continue;
    }
    if (array_n(term) == 1) {
      bool q_alone = false;
      for (array_t* other : all) {
        q_alone = q_alone || (other != term && array_n(other) == 1 && array_fetch(SugarNode*, other, 0) == q);
      }
      if (q_alone) {
        array_free(term);
        continue;
      }
      array_insert(SugarNode*, term, 0, q);
    } else if (sugar_array_contains(term, q)) {
      sugar_array_remove_all(term, p);
    } else {
      for (int k = 0; k < array_n(term); ++k) {
        if (array_fetch(SugarNode*, term, k) == p) array_insert(SugarNode*, term, k, q);
      }
    }
    array_insert(array_t*, a->initial_terms, kept++, term);
  }
  a->initial_terms->count = kept;
}

// Drops p from every conjunction that also holds q, for (p, q) in the
// relation; a pair whose partner is gone already does nothing.
void remove_redundant_conjuncts(SugarAutomaton* a, lsList relation) {
  for (SugarSimPair* pair : sugar_items<SugarSimPair>(relation)) {
    for (SugarEdge* e : sugar_items<SugarEdge>(a->edges)) {
      std::vector<SugarNode*> dests = sugar_destinations(e);
      if (std::find(dests.begin(), dests.end(), pair->p) == dests.end()) continue;
      if (std::find(dests.begin(), dests.end(), pair->q) == dests.end()) continue;
      sugar_list_remove_first(e->destinations, pair->p);
      sugar_list_remove_first(pair->p->incoming, e);
    }
  }
}

// An edge goes when another edge of its node with a weaker label reaches a
// conjunction implied by one of its destinations. An edge already chosen
// for removal does not count as the other edge: two edges would otherwise
// remove each other where the relation holds both ways.
void remove_redundant_edges(SugarAutomaton* a, lsList relation) {
  for (SugarNode* n : sugar_items<SugarNode>(a->nodes)) {
    std::vector<SugarEdge*> edges = sugar_items<SugarEdge>(n->outgoing);
    std::vector<SugarEdge*> doomed;
    for (SugarEdge* e1 : edges) {
      for (SugarEdge* e2 : edges) {
        if (e2 == e1 || std::find(doomed.begin(), doomed.end(), e2) != doomed.end()) continue;
        const bool weaker = is_true_label(e2->label) || (array_n(e1->label) >= array_n(e2->label) &&
                                                         sugar_label_scan_contains(e1->label, e2->label));
        if (!weaker) continue;
        std::vector<SugarNode*> d2 = sugar_destinations(e2);
        bool implied = false;
        for (SugarNode* x : sugar_destinations(e1)) {
          bool all = true;
          for (SugarNode* y : d2) all = all && SugarSimRelHolds(relation, y, x);
          implied = implied || all;
        }
        if (implied) {
          doomed.push_back(e1);
          break;
        }
      }
    }
    for (SugarEdge* e : doomed) SugarAutomatonFreeEdge(e);
  }
}

}  // namespace

bool SugarSimRelHolds(lsList relation, const SugarNode* p, const SugarNode* q) {
  for (SugarSimPair* pair : sugar_items<SugarSimPair>(relation)) {
    if (pair->p == p && pair->q == q) return true;
  }
  return false;
}

lsList SugarAutomatonComputeSimRel(SugarAutomaton* automaton) {
  lsList relation = lsCreate();
  std::vector<SugarNode*> nodes = sugar_items<SugarNode>(automaton->nodes);
  // The relation only grows, each pair justified by those found before it,
  // so sweeps repeat until one adds nothing.
  bool added = true;
  while (added) {
    added = false;
    for (SugarNode* p : nodes) {
      const bool p_accepting = SugarAutomatonLocIsAccepting(automaton, p) != 0;
      for (SugarNode* q : nodes) {
        if (q == p || SugarSimRelHolds(relation, p, q)) continue;
        if (!p_accepting && SugarAutomatonLocIsAccepting(automaton, q)) continue;
        if (!simulates(relation, p, q)) continue;
        auto pair = static_cast<SugarSimPair*>(MMalloc(sizeof(SugarSimPair)));
        pair->p = p;
        pair->q = q;
        lsNewEnd(relation, pair, &pair->handle);
        added = true;
      }
    }
  }
  return relation;
}

void SugarAutomatonPruneLocsOptMethod4(SugarAutomaton* automaton) { remove_unreachable(automaton, nullptr); }

void SugarAutomatonPruneLocsOptMethod5(SugarAutomaton* automaton) {
  for (SugarNode* n : sugar_items<SugarNode>(automaton->nodes)) {
    std::vector<std::vector<SugarEdge*>> groups;
    std::vector<std::vector<SugarNode*>> group_dests;
    for (SugarEdge* e : sugar_items<SugarEdge>(n->outgoing)) {
      sort_destinations(e);
      std::vector<SugarNode*> dests = sugar_destinations(e);
      size_t g = 0;
      while (g < groups.size() && group_dests[g] != dests) ++g;
      if (g == groups.size()) {
        groups.emplace_back();
        group_dests.push_back(dests);
      }
      groups[g].push_back(e);
    }
    for (size_t g = 0; g < groups.size(); ++g) merge_group(automaton, n, groups[g], group_dests[g]);
  }
}

void SugarAutomatonPruneLocs(SugarAutomaton* automaton) {
  std::vector<SugarEdge*> contradictory;
  for (SugarEdge* e : sugar_items<SugarEdge>(automaton->edges)) {
    if (!normalise_label(e->label)) contradictory.push_back(e);
  }
  for (SugarEdge* e : contradictory) SugarAutomatonFreeEdge(e);
  // An edge from a non-accepting node to a conjunction that holds the node
  // again is kept: the node's branch may still leave it later (n with
  // [a] -> {n, m} and [b] -> {accepting} accepts "a b"), so dropping it
  // would lose words.
  remove_dead(automaton);
  SugarAutomatonPruneLocsOptMethod4(automaton);
  SugarAutomatonPruneLocsOptMethod5(automaton);
  lsList relation = SugarAutomatonComputeSimRel(automaton);
  for (SugarSimPair* pair : sugar_items<SugarSimPair>(relation)) {
    if (pair->p->id < pair->q->id && SugarSimRelHolds(relation, pair->q, pair->p)) {
      merge_equivalent(automaton, pair->p, pair->q);
    }
  }
  // Pairs of nodes freed from here on leave the relation with them, so that
  // it never holds a dangling node.
  auto forget = [relation](SugarNode* n) {
    for (SugarSimPair* pair : sugar_items<SugarSimPair>(relation)) {
      if (pair->p != n && pair->q != n) continue;
      lsRemoveItem(pair->handle, nullptr);
      std::free(pair);
    }
  };
  remove_unreachable(automaton, forget);
  SugarAutomatonPruneLocsOptMethod5(automaton);
  remove_redundant_conjuncts(automaton, relation);
  remove_redundant_edges(automaton, relation);
  remove_unreachable(automaton, forget);
  lsDestroy(relation, std::free);
}
