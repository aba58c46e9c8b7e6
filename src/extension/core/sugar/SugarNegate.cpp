// Negation and implication of Sugar automata.
#include "extension/core/sugar/SugarNegate.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "bdd/util.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarDeterminise.h"
#include "extension/core/sugar/SugarExpand.h"
#include "extension/core/sugar/SugarFlush.h"
#include "extension/core/sugar/SugarCombinators.h"
#include "extension/core/sugar/SugarLabel.h"
#include "extension/core/sugar/SugarScc.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

typedef std::vector<SugarNode*> Nodes;

SugarEdge* add_edge(SugarAutomaton* a, SugarNode* from, const Nodes& to, array_t* label, int mode) {
  array_t* dests = sugar_array_of<SugarNode>(to);
  SugarEdge* e = SugarAutomatonNewEdge(a, from, dests, label, mode);
  array_free(dests);
  return e;
}

array_t* true_label() {
  array_t* l = array_alloc(SugarLiteral*, 1);
  array_insert_last(SugarLiteral*, l, sugar_literal_new(nullptr, 0));
  return l;
}

// The string of the automaton's symbol list with the text, added when
// missing.
char* symbol_of(SugarAutomaton* a, const char* name) {
  if (name == nullptr) return nullptr;
  for (char* s : sugar_items<char>(a->symbols)) {
    if (std::strcmp(s, name) == 0) return s;
  }
  char* s = util_strsav(name);
  lsNewEnd(a->symbols, s, nullptr);
  return s;
}

// Literals sorted with compareLabelNew and duplicates dropped: a FALSE
// literal or a name met twice is a contradiction.
bool compatible(const std::vector<SugarLiteral*>& x, array_t* y) {
  std::vector<SugarLiteral*> all = x;
  for (int i = 0; i < array_n(y); ++i) all.push_back(array_fetch(SugarLiteral*, y, i));
  for (SugarLiteral* l : all) {
    if (sugar_literal_is_false(l)) return false;
  }
  for (size_t i = 0; i < all.size(); ++i) {
    for (size_t j = i + 1; j < all.size(); ++j) {
      if (all[i]->name != nullptr && all[j]->name != nullptr && std::strcmp(all[i]->name, all[j]->name) == 0 &&
          all[i]->negated != all[j]->negated) {
        return false;
      }
    }
  }
  return true;
}

bool same_label(array_t* x, array_t* y) {
  if (array_n(x) != array_n(y)) return false;
  for (int i = 0; i < array_n(x); ++i) {
    if (!sugar_literal_equal(array_fetch(SugarLiteral*, x, i), array_fetch(SugarLiteral*, y, i))) return false;
  }
  return true;
}

}  // namespace

SugarAutomaton* SugarAutomatonNegateNFA(MarvoEnv_ptr, SugarAutomaton* a) {
  SugarAutomaton* n = Sugar_AutomatonCreate();
  std::map<SugarNode*, SugarNode*> cp;
  const std::vector<SugarNode*> nodes = sugar_items<SugarNode>(a->nodes);
  for (SugarNode* x : nodes) cp[x] = SugarAutomatonNewNode(n);
  SugarNode* sink = SugarAutomatonNewNode(n);
  SugarAutomatonNewEdgeLoop(n, sink);
  Nodes acc{sink};
  for (SugarNode* x : nodes) {
    const std::vector<SugarEdge*> out = sugar_items<SugarEdge>(x->outgoing);
    if (!sugar_array_contains(a->accepting, x)) {
      acc.push_back(cp[x]);
      if (out.empty()) {
        array_t* t = true_label();
        add_edge(n, cp[x], {sink}, t, 0);
        SugarLabel_free(t);
      }
    }
    // The atoms of x's labels, one per name, constants first.
    std::vector<SugarLiteral*> atoms;
    for (SugarEdge* e : out) {
      for (int i = 0; i < array_n(e->label); ++i) atoms.push_back(array_fetch(SugarLiteral*, e->label, i));
    }
    std::stable_sort(atoms.begin(), atoms.end(),
                     [](SugarLiteral* p, SugarLiteral* q) { return compareLabel(&p, &q) < 0; });
    std::vector<SugarLiteral*> unique;
    for (SugarLiteral* l : atoms) {
      if (unique.empty() || compareLabel(&unique.back(), &l) != 0) unique.push_back(l);
    }
    const size_t skip = unique.size() >= 2 && unique.front()->name == nullptr ? 1 : 0;
    const size_t k = unique.size() - skip;
    // One universal edge per minterm over the atoms: to every successor of
    // every edge the minterm allows, or to the sink when none does.
    for (unsigned long m = 0; k > 0 && m < (1UL << k); ++m) {
      std::vector<SugarLiteral*> minterm;
      array_t* label = array_alloc(SugarLiteral*, 0);
      for (size_t j = k; j >= 1; --j) {
        SugarLiteral* atom = unique[skip + j - 1];
        SugarLiteral* l = sugar_literal_new(symbol_of(n, atom->name), 1 - static_cast<int>((m >> (j - 1)) & 1UL));
        array_insert_last(SugarLiteral*, label, l);
        minterm.push_back(l);
      }
      Nodes dests;
      for (SugarEdge* g : out) {
        if (!compatible(minterm, g->label)) continue;
        for (SugarNode* d : sugar_destinations(g)) {
          if (std::find(dests.begin(), dests.end(), cp[d]) == dests.end()) dests.push_back(cp[d]);
        }
      }
      if (dests.empty()) dests.push_back(sink);
      add_edge(n, cp[x], dests, label, 0);
      SugarLabel_free(label);
    }
  }
  array_free(n->accepting);
  n->accepting = sugar_array_of<SugarNode>(acc);
  Nodes initial;
  for (SugarNode* x : nodes) {
    if (sugar_in_initial_terms(a, x)) initial.push_back(cp[x]);
  }
  array_insert_last(array_t*, n->initial_terms, sugar_array_of<SugarNode>(initial));
  return n;
}

void SugarAutomatonAddAbortEdge(SugarAutomaton* a, SugarNode* node, SugarNode* abort) {
  // The cubes of "no edge's label holds", one negated literal per edge.
  // Equal cubes are kept once as they arise: the edges made at the end are
  // the same (an equal edge is not added twice), but the product no longer
  // grows with the number of repetitions.
  std::vector<array_t*> cubes{array_alloc(SugarLiteral*, 0)};
  for (SugarEdge* e : sugar_items<SugarEdge>(node->outgoing)) {
    std::vector<array_t*> next;
    for (int i = 0; i < array_n(e->label); ++i) {
      SugarLiteral* l = array_fetch(SugarLiteral*, e->label, i);
      array_t* negated = array_alloc(SugarLiteral*, 1);
      array_insert_last(SugarLiteral*, negated, sugar_literal_new(l->name, l->negated ? 0 : 1));
      for (array_t* c : cubes) {
        array_t* cube = SugarAutomatonMergeLabelArray(c, negated);
        bool seen = false;
        for (array_t* d : next) seen = seen || same_label(d, cube);
        if (seen) {
          SugarLabel_free(cube);
        } else {
          next.push_back(cube);
        }
      }
      SugarLabel_free(negated);
    }
    for (array_t* c : cubes) SugarLabel_free(c);
    cubes.swap(next);
  }
  for (array_t* c : cubes) {
    add_edge(a, node, {abort}, c, 1);
    SugarLabel_free(c);
  }
}

SugarAutomaton* SugarAutomatonImply(SugarAutomaton* a, SugarAutomaton* b, int loopB, int keepAll) {
  if (b != nullptr) {
    // The matches of a are those of its finite words: its deterministic
    // form for finite words, so that one run meets every match.
    SugarAutomaton* d = sugar_deterministic_finite(a);
    Sugar_AutomatonFree(a);
    a = d;
  }
  const Nodes all = sugar_items<SugarNode>(a->nodes);
  std::vector<SugarEdge*> false_loops;
  for (SugarNode* f : sugar_array_items<SugarNode>(a->accepting)) {
    if (lsLength(f->outgoing) > 0) continue;
    array_t* label = array_alloc(SugarLiteral*, 1);
    array_insert_last(SugarLiteral*, label, sugar_literal_new(nullptr, 1));
    false_loops.push_back(add_edge(a, f, {f}, label, 0));
    SugarLabel_free(label);
  }
  SugarNode* abort = SugarAutomatonNewNode(a);
  SugarAutomatonNewEdgeLoop(a, abort);
  for (SugarNode* n : all) SugarAutomatonAddAbortEdge(a, n, abort);
  for (SugarEdge* e : false_loops) SugarAutomatonFreeEdge(e);
  if (b == nullptr) {
    array_insert_last(SugarNode*, a->accepting, abort);
    return a;
  }
  if (loopB != 0) {
    // After a match of b anything may follow. The loops go on b's own
    // accepting nodes, before the expansion: the expansion's accepting
    // states are breakpoints, and one reached before any letter of b (a
    // start node visited once is released at once) would accept every
    // word.
    for (SugarNode* f : sugar_array_items<SugarNode>(b->accepting)) {
      for (SugarEdge* e : sugar_items<SugarEdge>(f->outgoing)) SugarAutomatonFreeEdge(e);
      SugarAutomatonNewEdgeLoop(b, f);
    }
  }
  SugarAutomaton* expanded = Sugar_AutomatonExpand(b);
  Sugar_AutomatonFree(b);
  SugarAutomatonConcat(a, expanded, 4);
  if (keepAll != 0) {
    Nodes acc = all;
    acc.push_back(abort);
    for (SugarNode* f : sugar_array_items<SugarNode>(a->accepting)) acc.push_back(f);
    array_free(a->accepting);
    a->accepting = sugar_array_of<SugarNode>(acc);
  } else {
    for (SugarNode* n : sugar_items<SugarNode>(a->nodes)) SugarAutomatonAddAbortEdge(a, n, abort);
    array_free(a->accepting);
    a->accepting = sugar_array_of<SugarNode>(sugar_items<SugarNode>(a->nodes));
  }
  return a;
}

SugarAutomaton* SugarAutomatonNegate(SugarAutomaton* a) {
  // A complete deterministic automaton for the same finite words, with the
  // acceptance swapped: the determinisation is the one for finite words,
  // since a is a sequence automaton (through the breakpoint expansion the
  // complement of {a ; b} would miss the empty word and a).
  SugarAutomaton* d = sugar_deterministic_finite(a);
  Nodes rejecting;
  for (SugarNode* n : sugar_items<SugarNode>(d->nodes)) {
    if (!sugar_array_contains(d->accepting, n)) rejecting.push_back(n);
  }
  SugarAutomaton* r = SugarAutomatonImply(d, nullptr, 1, 0);
  SugarNode* abort = array_fetch_last(SugarNode*, r->accepting);
  rejecting.push_back(abort);
  array_free(r->accepting);
  r->accepting = sugar_array_of<SugarNode>(rejecting);
  SugarAutomatonFlush(r);
  return r;
}

array_t* labelDup(array_t* label) {
  array_t* out = array_alloc(SugarLiteral*, array_n(label));
  for (SugarLiteral* l : sugar_array_items<SugarLiteral>(label))
    array_insert_last(SugarLiteral*, out, sugar_literal_copy(l));
  return out;
}

lsList destinationDup(lsList nodes) {
  lsList out = lsCreate();
  for (SugarNode* n : sugar_items<SugarNode>(nodes)) lsNewEnd(out, static_cast<lsGeneric>(n->counterpart), nullptr);
  return out;
}

SugarAutomaton* SugarAutomatonImplyNFA(MarvoEnv_ptr env, SugarAutomaton* a, SugarAutomaton* b, int mode) {
  SugarAutomaton* n = SugarAutomatonNegateNFA(env, a);
  Nodes triggers;
  for (SugarNode* x : sugar_items<SugarNode>(n->nodes)) {
    if (!sugar_array_contains(n->accepting, x)) triggers.push_back(x);
  }
  array_free(n->accepting);
  n->accepting = sugar_array_of<SugarNode>(sugar_items<SugarNode>(n->nodes));
  std::map<SugarNode*, SugarNode*> cp;
  for (SugarNode* y : sugar_items<SugarNode>(b->nodes)) cp[y] = SugarAutomatonNewNode(n);
  for (SugarNode* y : sugar_array_items<SugarNode>(b->accepting)) {
    if (mode == 1 || mode == 3 || (mode == 2 && lsLength(y->outgoing) == 0)) SugarAutomatonNewEdgeLoop(n, cp[y]);
  }
  for (SugarEdge* e : sugar_items<SugarEdge>(b->edges)) {
    array_t* label = array_alloc(SugarLiteral*, 0);
    for (int i = 0; i < array_n(e->label); ++i) {
      SugarLiteral* l = array_fetch(SugarLiteral*, e->label, i);
      array_insert_last(SugarLiteral*, label, sugar_literal_new(symbol_of(n, l->name), l->negated));
    }
    Nodes dests;
    for (SugarNode* d : sugar_destinations(e)) dests.push_back(cp[d]);
    add_edge(n, cp[e->source], dests, label, 0);
    SugarLabel_free(label);
  }
  // b starts on the letter that ends a match: its first steps join every
  // edge into a trigger.
  struct Step {
    array_t* label;
    Nodes dests;
  };
  std::vector<SugarEdge*> replaced;
  // The edges into the triggers as they are before any is joined.
  std::map<SugarNode*, std::vector<SugarEdge*>> into;
  for (SugarNode* t : triggers) into[t] = sugar_items<SugarEdge>(t->incoming);
  for (array_t* term : sugar_array_items<array_t>(b->initial_terms)) {
    std::vector<Step> steps;
    bool first = true;
    for (SugarNode* y : sugar_array_items<SugarNode>(term)) {
      const std::vector<SugarEdge*> out = sugar_items<SugarEdge>(cp[y]->outgoing);
      if (first) {
        for (SugarEdge* e : out) steps.push_back({sugar_label_copy(e->label), sugar_destinations(e)});
        first = false;
        continue;
      }
      // A term whose nodes cannot all move on one letter has no first step
      // (starting afresh from the next node would drop the others).
      if (steps.empty()) break;
      std::vector<Step> next;
      for (const Step& s : steps) {
        for (SugarEdge* e : out) {
          if (conflictc(s.label, e->label, nullptr)) continue;
          Step t{SugarAutomatonMergeLabelArray(s.label, e->label), s.dests};
          for (SugarNode* d : sugar_destinations(e)) t.dests.push_back(d);
          next.push_back(t);
        }
      }
      for (const Step& s : steps) SugarLabel_free(s.label);
      steps.swap(next);
    }
    for (const Step& s : steps) {
      for (SugarNode* t : triggers) {
        for (SugarEdge* h : into[t]) {
          if (conflictc(s.label, h->label, nullptr)) continue;
          array_t* label = SugarAutomatonMergeLabelArray(s.label, h->label);
          Nodes dests = s.dests;
          for (SugarNode* d : sugar_destinations(h)) {
            if (d != t || lsLength(t->outgoing) > 0) dests.push_back(d);
          }
          std::sort(dests.begin(), dests.end(), [](SugarNode* p, SugarNode* q) { return p->id < q->id; });
          dests.erase(std::unique(dests.begin(), dests.end()), dests.end());
          add_edge(n, h->source, dests, label, 0);
          SugarLabel_free(label);
          if (std::find(replaced.begin(), replaced.end(), h) == replaced.end()) replaced.push_back(h);
        }
      }
      SugarLabel_free(s.label);
    }
  }
  // Every edge that ends a match goes, not only those joined to b: where no
  // first step of b fits the letter, the consequence fails there, and so
  // does the run.
  for (SugarNode* t : triggers) {
    for (SugarEdge* h : into[t]) {
      if (std::find(replaced.begin(), replaced.end(), h) == replaced.end()) replaced.push_back(h);
    }
  }
  for (SugarEdge* h : replaced) SugarAutomatonFreeEdge(h);
  // A trigger without moves in an initial term is an empty match, which a
  // suffix implication ignores: it leaves the term (a run that enters it
  // later, b unable to start, still dies there).
  for (array_t* term : sugar_array_items<array_t>(n->initial_terms)) {
    for (SugarNode* t : triggers) {
      if (lsLength(t->outgoing) == 0) sugar_array_remove_all(term, t);
    }
    if (array_n(term) == 0) {
      SugarNode* free_node = SugarAutomatonNewNode(n);
      SugarAutomatonNewEdgeLoop(n, free_node);
      array_insert_last(SugarNode*, n->accepting, free_node);
      array_insert_last(SugarNode*, term, free_node);
    }
  }
  const Nodes also = mode == 3 ? sugar_items<SugarNode>(b->nodes) : sugar_array_items<SugarNode>(b->accepting);
  for (SugarNode* y : also) array_insert_last(SugarNode*, n->accepting, cp[y]);
  return n;
}
