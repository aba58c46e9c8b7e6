// Removal of alternation by the breakpoint construction: a state of the
// result is a pair of sets of nodes of the input, those that still owe a
// visit to an accepting (or transient) node and those that do not; it is
// accepting when nothing is owed. Conjuncts implied by others are dropped
// with the simulation relation, and edges subsumed by others are not kept.
#include "extension/core/sugar/SugarExpand.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "bdd/util.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarLabel.h"
#include "extension/core/sugar/SugarPrune.h"
#include "extension/core/sugar/SugarScc.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

using Nodes = std::vector<SugarNode*>;

struct Expansion {
  SugarAutomaton* source;
  SugarAutomaton* result;
  lsList relation;
  Nodes transient;
  Nodes work;  // states still to expand, used as a stack

  bool released(SugarNode* n) const {
    return SugarAutomatonLocIsAccepting(source, n) ||
           std::find(transient.begin(), transient.end(), n) != transient.end();
  }
  bool holds(SugarNode* x, SugarNode* y) const { return SugarSimRelHolds(relation, x, y); }
};

bool contains(const Nodes& set, SugarNode* n) { return std::find(set.begin(), set.end(), n) != set.end(); }

void sort_by_id(Nodes& set) {
  std::sort(set.begin(), set.end(), [](SugarNode* a, SugarNode* b) { return a->id < b->id; });
}

Nodes pending_of(SugarNode* state) { return sugar_array_items<SugarNode>(static_cast<array_t*>(state->counterpart)); }
Nodes settled_of(SugarNode* state) { return sugar_array_items<SugarNode>(static_cast<array_t*>(state->work)); }

// NODE, "_" and each owing node, "_|", "_" and each other node.
std::string expand_state_name(const Nodes& owing, const Nodes& others) {
  std::string name = "NODE";
  auto add = [&name](SugarNode* n) {
    name += '_';
    name += std::to_string(n->id);
  };
  for (SugarNode* n : owing) add(n);
  name += "_|";
  for (SugarNode* n : others) add(n);
  return name;
}

// A state for the pair (owing, others): without owing nodes it is accepting
// and its successors start a new phase from all of its nodes.
SugarNode* new_state(Expansion& x, const Nodes& owing, const Nodes& others) {
  SugarNode* s = SugarAutomatonNewNode(x.result);
  s->mark = util_strsav(expand_state_name(owing, others).c_str());
  if (owing.empty()) {
    array_insert_last(SugarNode*, x.result->accepting, s);
    s->counterpart = sugar_array_of(others);
    s->work = array_alloc(SugarNode*, 0);
  } else {
    s->counterpart = sugar_array_of(owing);
    s->work = sugar_array_of(others);
  }
  x.work.push_back(s);
  return s;
}

void free_state_words(SugarNode* s) {
  std::free(s->mark);
  array_free(static_cast<array_t*>(s->counterpart));
  array_free(static_cast<array_t*>(s->work));
  s->mark = s->counterpart = s->work = nullptr;
}

// Sorted sets compared by one scan.
bool subset_of(const Nodes& small, const Nodes& large) {
  size_t j = 0;
  for (SugarNode* n : small) {
    while (j < large.size() && large[j]->id < n->id) ++j;
    if (j == large.size() || large[j] != n) return false;
    ++j;
  }
  return true;
}

Nodes sorted_union(const Nodes& a, const Nodes& b) {
  Nodes u = a;
  for (SugarNode* n : b) {
    if (!contains(u, n)) u.push_back(n);
  }
  sort_by_id(u);
  return u;
}

// Every node of set simulates some node of by.
bool simulated_by_some(const Expansion& x, const Nodes& set, const Nodes& by) {
  for (SugarNode* n : set) {
    bool some = false;
    for (SugarNode* y : by) some = some || x.holds(n, y);
    if (!some) return false;
  }
  return true;
}

// The state (owing, settled) asks no more than the state (their_owing,
// their_all): fewer conjuncts, or conjuncts that simulate theirs.
bool weaker_state(const Expansion& x, const Nodes& owing, const Nodes& settled, const Nodes& their_owing,
                  const Nodes& their_all) {
  if (subset_of(owing, their_owing) && subset_of(settled, their_all)) return true;
  return !owing.empty() && simulated_by_some(x, owing, their_owing) && simulated_by_some(x, settled, their_all);
}

// The literals of the chosen edges, sorted and without repetitions; false
// when they cannot hold together.
bool combined_label(const std::vector<SugarEdge*>& chosen, std::vector<SugarLiteral*>& label) {
  array_t* all = array_alloc(SugarLiteral*, 0);
  for (SugarEdge* e : chosen) {
    for (SugarLiteral* l : sugar_array_items<SugarLiteral>(e->label)) array_insert_last(SugarLiteral*, all, l);
  }
  array_sort(all, compareLabelNew);
  array_uniq(all, compareLabelNew, nullptr);
  label = sugar_array_items<SugarLiteral>(all);
  array_free(all);
  if (label.empty()) return true;
  if (sugar_literal_is_false(label[0])) return false;
  if (sugar_literal_is_true(label[0]) && label.size() > 1) label.erase(label.begin());
  for (size_t i = 1; i < label.size(); ++i) {
    if (label[i - 1]->name != nullptr && label[i]->name != nullptr &&
        std::string(label[i - 1]->name) == label[i]->name) {
      return false;
    }
  }
  return true;
}

// Literal records in one array, not copied.
bool label_scan_contains(const std::vector<SugarLiteral*>& strong, array_t* weak) {
  array_t* s = sugar_array_of(strong);
  const bool result = sugar_label_scan_contains(s, weak);
  array_free(s);
  return result;
}

bool vector_scan_contains(array_t* strong, const std::vector<SugarLiteral*>& weak) {
  array_t* w = sugar_array_of(weak);
  const bool result = array_n(w) == 0 || sugar_label_scan_contains(strong, w);
  array_free(w);
  return result;
}

void expand_combination(Expansion& x, SugarNode* v, const std::vector<SugarEdge*>& chosen) {
  std::vector<SugarLiteral*> label;
  if (!combined_label(chosen, label)) return;
  const Nodes pending = pending_of(v);
  Nodes n1, n2;
  for (SugarEdge* e : chosen) {
    const bool owes = contains(pending, e->source);
    for (SugarNode* d : sugar_destinations(e)) {
      Nodes& into = owes && !x.released(d) ? n1 : n2;
      if (!contains(into, d)) into.push_back(d);
    }
  }
  // A conjunct that simulates another one of the set adds nothing.
  for (size_t i = 0; i < n1.size();) {
    bool redundant = false;
    for (SugarNode* y : n1) redundant = redundant || (y != n1[i] && x.holds(n1[i], y));
    if (redundant) {
      n1.erase(n1.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  for (size_t i = 0; i < n2.size();) {
    SugarNode* n = n2[i];
    bool redundant = contains(n1, n);
    for (SugarNode* y : n1) redundant = redundant || x.holds(n, y);
    for (SugarNode* z : n2) redundant = redundant || (z != n && x.holds(n, z));
    if (redundant) {
      n2.erase(n2.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  sort_by_id(n1);
  sort_by_id(n2);
  const Nodes all = sorted_union(n1, n2);
  for (SugarEdge* f : sugar_items<SugarEdge>(v->outgoing)) {
    if (array_n(f->label) > static_cast<int>(label.size()) || !label_scan_contains(label, f->label)) continue;
    SugarNode* w = sugar_destinations(f)[0];
    if (weaker_state(x, pending_of(w), settled_of(w), n1, all)) return;
  }
  const std::string name = expand_state_name(n1, n2);
  SugarNode* w = sugar_find_named_state(x.result, name.c_str());
  if (w == nullptr) w = new_state(x, n1, n2);
  array_t* dests = sugar_array_of(Nodes{w});
  array_t* label_array = sugar_array_of(label);
  SugarEdge* e = SugarAutomatonNewEdge(x.result, v, dests, label_array, 1);
  array_free(dests);
  array_free(label_array);
  if (e == nullptr) return;
  // Edges of v that the new one subsumes: stronger label, target asking
  // at least as much. An accepting target (a breakpoint) is subsumed only by
  // an accepting one: its stored pending set is the next phase's, and a
  // target that owes something now may never reach the breakpoint that the
  // accepting one is (q0 accepting, q0 -b-> {q0, q2}, q2 -!a&!b-> q0,
  // q2 -b-> q2: from (q2 | q0), the edge into the breakpoint (| q0 q2)
  // must stay beside the loop that keeps q2 owing).
  const Nodes pw = pending_of(w), sw = settled_of(w);
  const bool w_accepting = sugar_array_contains(x.result->accepting, w);
  std::vector<SugarEdge*> subsumed;
  for (SugarEdge* g : sugar_items<SugarEdge>(v->outgoing)) {
    if (g == e || array_n(g->label) < static_cast<int>(label.size()) || !vector_scan_contains(g->label, label))
      continue;
    SugarNode* t = sugar_destinations(g)[0];
    if (!w_accepting && sugar_array_contains(x.result->accepting, t)) continue;
    const Nodes pg = pending_of(t);
    if (weaker_state(x, pw, sw, pg, sorted_union(pg, settled_of(t)))) subsumed.push_back(g);
  }
  for (SugarEdge* g : subsumed) {
    SugarNode* t = sugar_destinations(g)[0];
    SugarAutomatonFreeEdge(g);
    if (t == v || lsLength(t->incoming) > 0) continue;
    bool starts_term = false;
    for (int i = 0; i < array_n(x.result->initial_terms); ++i) {
      starts_term = starts_term || array_fetch(SugarNode*, array_fetch(array_t*, x.result->initial_terms, i), 0) == t;
    }
    if (starts_term) continue;
    x.work.erase(std::remove(x.work.begin(), x.work.end(), t), x.work.end());
    sugar_array_remove_all(x.result->accepting, t);
    free_state_words(t);
    SugarAutomatonFreeNode(t);
  }
}

void expand_state(Expansion& x, SugarNode* v) {
  Nodes members = pending_of(v);
  for (SugarNode* n : settled_of(v)) {
    if (!contains(members, n)) members.push_back(n);
  }
  // A state without members takes one empty choice: an unconstrained step
  // back to a state without members.
  sugar_for_each_choice(members, [&x, v](const std::vector<SugarEdge*>& chosen) { expand_combination(x, v, chosen); });
}

}  // namespace

SugarAutomaton* Sugar_AutomatonExpand(SugarAutomaton* automaton) {
  Expansion x{automaton, Sugar_AutomatonCreate(), SugarAutomatonComputeSimRel(automaton), {}, {}};
  SugarSccClasses* classes = SugarAutomatonFindSCCs(automaton);
  for (SugarNode* n : sugar_items<SugarNode>(classes->singles)) {
    if (!SugarAutomatonLocIsAccepting(automaton, n)) x.transient.push_back(n);
  }
  SugarAutomatonFreeSCCs(classes);
  for (array_t* term : sugar_array_items<array_t>(automaton->initial_terms)) {
    Nodes owing, others;
    for (SugarNode* n : sugar_array_items<SugarNode>(term)) (x.released(n) ? others : owing).push_back(n);
    sort_by_id(owing);
    sort_by_id(others);
    SugarNode* s = new_state(x, owing, others);
    array_insert_last(array_t*, x.result->initial_terms, sugar_array_of(Nodes{s}));
  }
  while (!x.work.empty()) {
    SugarNode* v = x.work.back();
    x.work.pop_back();
    expand_state(x, v);
  }
  sugar_copy_symbols(x.result, automaton);
  for (SugarNode* s : sugar_items<SugarNode>(x.result->nodes)) free_state_words(s);
  lsDestroy(x.relation, std::free);
  return x.result;
}
