// The subset construction of Sugar automata for finite words and the
// determinisation of their breakpoint expansion. A state of the result keeps
// its set of input nodes (sorted by identifier) in the counterpart and its
// name in the mark while the construction runs; states are found by name.
#include "extension/core/sugar/SugarDeterminise.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>

#include "bdd/util.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarExpand.h"
#include "extension/core/sugar/SugarLabel.h"
#include "extension/core/sugar/SugarScc.h"
#include "extension/core/sugar/sugar_private.h"
#include "kit/Assert.h"

namespace {

using Nodes = std::vector<SugarNode*>;

// The state of set (sorted by identifier) in result, made when missing:
// made is set to true, and the state is accepting when accepting says so.
SugarNode* state_of(SugarAutomaton* result, array_t* set, const char* prefix, const char* separator, bool accepting,
                    bool& made) {
  char* name = sugar_set_name(prefix, separator, set);
  SugarNode* s = sugar_find_named_state(result, name);
  made = s == nullptr;
  if (!made) {
    std::free(name);
    return s;
  }
  s = SugarAutomatonNewNode(result);
  s->mark = name;
  s->counterpart = array_dup(set);
  if (accepting) array_insert_last(SugarNode*, result->accepting, s);
  return s;
}

void add_edge(SugarAutomaton* result, SugarNode* from, SugarNode* to, array_t* label) {
  array_t* dests = sugar_array_of(Nodes{to});
  SugarAutomatonNewEdge(result, from, dests, label, 1);
  array_free(dests);
}

void finish(SugarAutomaton* result, SugarAutomaton* symbols_from) {
  sugar_copy_symbols(result, symbols_from);
  for (SugarNode* s : sugar_items<SugarNode>(result->nodes)) {
    std::free(s->mark);
    array_free(static_cast<array_t*>(s->counterpart));
    s->mark = s->counterpart = nullptr;
  }
}

// Every node accepting in a (never when a has no accepting node).
bool all_accepting(SugarAutomaton* a, array_t* set) {
  if (array_n(a->accepting) == 0) return false;
  for (SugarNode* n : sugar_array_items<SugarNode>(set)) {
    if (!SugarAutomatonLocIsAccepting(a, n)) return false;
  }
  return true;
}

bool some_accepting(SugarAutomaton* a, array_t* set) {
  for (SugarNode* n : sugar_array_items<SugarNode>(set)) {
    if (SugarAutomatonLocIsAccepting(a, n)) return true;
  }
  return false;
}

void subset_step(SugarAutomaton* a, SugarAutomaton* r, SugarNode* v, Nodes& work) {
  Nodes members = sugar_array_items<SugarNode>(static_cast<array_t*>(v->counterpart));
  sugar_for_each_choice(members, [&](const std::vector<SugarEdge*>& chosen) {
    array_t* label = array_alloc(SugarLiteral*, 0);
    array_t* dests = array_alloc(SugarNode*, 0);
    for (SugarEdge* e : chosen) {
      array_t* merged = SugarAutomatonMergeLabelArray(e->label, label);
      SugarLabel_free(label);
      label = merged;
      for (SugarNode* d : sugar_destinations(e)) {
        if (!sugar_array_contains(dests, d)) array_insert_last(SugarNode*, dests, d);
      }
    }
    if (!sugar_label_is_false(label)) {
      array_sort(dests, SugarCompareNodeID);
      bool made = false;
      SugarNode* w = state_of(r, dests, "VERTEX:", "-", all_accepting(a, dests), made);
      if (made) work.push_back(w);
      add_edge(r, v, w, label);
    }
    SugarLabel_free(label);
    array_free(dests);
  });
}

struct LabelPair {
  array_t* label;  // owned
  Nodes set;
};

array_t* negated_literal(const SugarLiteral* x) {
  array_t* label = array_alloc(SugarLiteral*, 1);
  array_insert_last(SugarLiteral*, label, sugar_literal_new(x->name, x->negated ? 0 : 1));
  return label;
}

// Pair identity: the literals in order and the set.
std::string pair_key(array_t* label, const Nodes& set) {
  std::string key;
  for (SugarLiteral* l : sugar_array_items<SugarLiteral>(label)) {
    key += l->name != nullptr ? l->name : "";
    key += l->negated ? "\1-" : "\1+";
  }
  for (SugarNode* n : set) {
    key += '\2';
    key += std::to_string(n->id);
  }
  return key;
}

// Splits every pair by one edge of the expanded automaton: the letters that
// take the edge reach its destination as well, each literal's negation
// names letters that do not. Contradictory pairs go, and so does a pair
// equal to an earlier one: the negated literals of several edges give many
// equal pairs, whose number would otherwise grow with the product of the
// label sizes. An equal pair splits into pairs equal to the earlier one's,
// so the edges made at the end are the same, in the same order.
std::vector<LabelPair> split_pairs(std::vector<LabelPair>& pairs, SugarEdge* e, SugarNode* d) {
  std::vector<LabelPair> next;
  std::set<std::string> seen;
  auto keep = [&next, &seen](array_t* label, Nodes set) {
    if (sugar_label_is_false(label) || !seen.insert(pair_key(label, set)).second) {
      SugarLabel_free(label);
    } else {
      next.push_back(LabelPair{label, std::move(set)});
    }
  };
  for (LabelPair& pair : pairs) {
    Nodes with = pair.set;
    if (std::find(with.begin(), with.end(), d) == with.end()) with.push_back(d);
    keep(SugarAutomatonMergeLabelArray(pair.label, e->label), with);
    for (SugarLiteral* x : sugar_array_items<SugarLiteral>(e->label)) {
      array_t* negation = negated_literal(x);
      keep(SugarAutomatonMergeLabelArray(pair.label, negation), pair.set);
      SugarLabel_free(negation);
    }
    SugarLabel_free(pair.label);
  }
  return next;
}

void determinise_step(SugarAutomaton* n, SugarAutomaton* r, SugarNode* v, std::deque<SugarNode*>& work) {
  auto set = static_cast<array_t*>(v->counterpart);
  v->counterpart = nullptr;
  std::vector<LabelPair> pairs;
  array_t* top = array_alloc(SugarLiteral*, 1);
  array_insert_last(SugarLiteral*, top, sugar_literal_new(nullptr, 0));
  pairs.push_back(LabelPair{top, {}});
  for (SugarNode* m : sugar_array_items<SugarNode>(set)) {
    for (SugarEdge* e : sugar_items<SugarEdge>(m->outgoing)) {
      lsGeneric d = nullptr;
      lsFirstItem(e->destinations, &d, nullptr);
      // The expanded automaton's edges have one destination each.
      TELD_ASSERT(d != nullptr && lsLength(e->destinations) == 1);
      pairs = split_pairs(pairs, e, static_cast<SugarNode*>(d));
    }
  }
  for (LabelPair& pair : pairs) {
    if (!pair.set.empty()) {
      array_t* dests = sugar_array_of(pair.set);
      array_sort(dests, SugarCompareNodeID);
      bool made = false;
      SugarNode* w = state_of(r, dests, "NODE", "_", some_accepting(n, dests), made);
      if (made) work.push_back(w);
      add_edge(r, v, w, pair.label);
      array_free(dests);
    }
    SugarLabel_free(pair.label);
  }
  array_free(set);
}

}  // namespace

SugarAutomaton* Sugar_AutomatonSubsetConstruction(SugarAutomaton* automaton) {
  SugarAutomaton* r = Sugar_AutomatonCreate();
  Nodes work;
  for (array_t* term : sugar_array_items<array_t>(automaton->initial_terms)) {
    array_sort(term, SugarCompareNodeID);
    bool made = false;
    SugarNode* s = state_of(r, term, "VERTEX:", "-", all_accepting(automaton, term), made);
    if (made) work.push_back(s);
    bool started = false;
    for (array_t* t : sugar_array_items<array_t>(r->initial_terms))
      started = started || array_fetch(SugarNode*, t, 0) == s;
    if (!started) array_insert_last(array_t*, r->initial_terms, sugar_array_of(Nodes{s}));
  }
  while (!work.empty()) {
    SugarNode* v = work.back();
    work.pop_back();
    subset_step(automaton, r, v, work);
  }
  finish(r, automaton);
  return r;
}

namespace {

// The powerset of an automaton whose initial terms each hold one node and
// whose edges each have one destination: a state is accepting when one of
// its nodes is.
SugarAutomaton* powerset(SugarAutomaton* n) {
  SugarAutomaton* r = Sugar_AutomatonCreate();
  array_t* start_set = array_alloc(SugarNode*, array_n(n->initial_terms));
  for (array_t* term : sugar_array_items<array_t>(n->initial_terms)) {
    SugarNode* s = array_fetch(SugarNode*, term, 0);
    if (!sugar_array_contains(start_set, s)) array_insert_last(SugarNode*, start_set, s);
  }
  array_sort(start_set, SugarCompareNodeID);
  bool made = false;
  SugarNode* start = state_of(r, start_set, "NODE", "_", some_accepting(n, start_set), made);
  array_free(start_set);
  array_insert_last(array_t*, r->initial_terms, sugar_array_of(Nodes{start}));
  std::deque<SugarNode*> work{start};
  while (!work.empty()) {
    SugarNode* v = work.front();
    work.pop_front();
    determinise_step(n, r, v, work);
  }
  finish(r, n);
  return r;
}

}  // namespace

SugarAutomaton* Sugar_AutomatonDeterministic(SugarAutomaton* automaton) {
  SugarAutomaton* n = Sugar_AutomatonExpand(automaton);
  SugarAutomaton* r = powerset(n);
  Sugar_AutomatonFree(n);
  return r;
}

SugarAutomaton* sugar_deterministic_finite(SugarAutomaton* automaton) {
  // The subset construction sorts the initial terms in place: it works on
  // copies, so the automaton is left as it was.
  array_t* terms = automaton->initial_terms;
  automaton->initial_terms = array_alloc(array_t*, array_n(terms));
  for (array_t* t : sugar_array_items<array_t>(terms))
    array_insert_last(array_t*, automaton->initial_terms, array_dup(t));
  SugarAutomaton* n = Sugar_AutomatonSubsetConstruction(automaton);
  for (array_t* t : sugar_array_items<array_t>(automaton->initial_terms)) array_free(t);
  array_free(automaton->initial_terms);
  automaton->initial_terms = terms;
  SugarAutomaton* r = powerset(n);
  Sugar_AutomatonFree(n);
  return r;
}
