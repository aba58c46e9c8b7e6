// Elementary Sugar automata and the combinators of the PSL operators.
//
// Reading: the initial condition is the disjunction of the initial terms,
// each the conjunction of its nodes; an edge continues in all its
// destinations at once.
#include "extension/core/sugar/SugarCombinators.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bdd/util.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarLabel.h"
#include "extension/core/sugar/SugarScc.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

typedef std::vector<SugarNode*> Nodes;

// Appends a copy of the text without looking for an equal one and returns that copy, which is the
// pointer a literal of a must carry. A null name means a constant and adds no symbol.
char* add_symbol(SugarAutomaton* a, const char* name) {
  if (name == nullptr) return nullptr;
  char* s = util_strsav(name);
  lsNewEnd(a->symbols, s, nullptr);
  return s;
}

array_t* one_literal(char* name, int negated) {
  array_t* label = array_alloc(SugarLiteral*, 1);
  array_insert_last(SugarLiteral*, label, sugar_literal_new(name, negated));
  return label;
}

array_t* node_array(const Nodes& nodes) { return sugar_array_of<SugarNode>(nodes); }

// Adds the edge and frees the caller's temporary arrays.
SugarEdge* add_edge(SugarAutomaton* a, SugarNode* from, const Nodes& to, array_t* label, int mode) {
  // The destination array is temporary and goes here; label is copied by the new edge and remains
  // the caller's to free.
  array_t* dests = node_array(to);
  SugarEdge* e = SugarAutomatonNewEdge(a, from, dests, label, mode);
  array_free(dests);
  return e;
}

// Replaces all terms, freeing the old arrays but none of their nodes. The new terms come as
// vectors, so terms_of(a) can be filtered or extended and handed back without reading freed
// arrays.
void set_terms(SugarAutomaton* a, const std::vector<Nodes>& terms) {
  for (array_t* t : sugar_array_items<array_t>(a->initial_terms)) array_free(t);
  array_free(a->initial_terms);
  a->initial_terms = array_alloc(array_t*, 0);
  for (const Nodes& t : terms) array_insert_last(array_t*, a->initial_terms, node_array(t));
}

std::vector<Nodes> terms_of(SugarAutomaton* a) {
  std::vector<Nodes> out;
  for (array_t* t : sugar_array_items<array_t>(a->initial_terms)) out.push_back(sugar_array_items<SugarNode>(t));
  return out;
}

void set_accepting(SugarAutomaton* a, const Nodes& nodes) {
  array_free(a->accepting);
  a->accepting = node_array(nodes);
}

// Frees what SugarAutomatonMoveRightToLeft leaves to the caller, then moves.
void move(SugarAutomaton* a, SugarAutomaton* b) {
  std::free(b->name);
  b->name = nullptr;
  for (array_t* t : sugar_array_items<array_t>(b->initial_terms)) array_free(t);
  array_free(b->initial_terms);
  array_free(b->accepting);
  // Edges of a made from b's labels name b's strings; b's strings whose
  // text a holds too are freed by the move.
  sugar_repoint_literals(a);
  SugarAutomatonMoveRightToLeft(a, b);
}

// The shape of the literal shortcuts: two nodes, one symbol, one edge.
bool one_literal_shape(SugarAutomaton* a) {
  // An automaton built for a constant has no symbol and fails this test. Constants reach the
  // shortcuts below through an earlier merge: p or not p turns the literal into TRUE while p stays
  // in the symbol list, so the shape still holds.
  return lsLength(a->nodes) == 2 && lsLength(a->symbols) == 1 && lsLength(a->edges) == 1;
}

// Call it after one_literal_shape has held, since front() needs at least one edge.
SugarLiteral* first_literal(SugarAutomaton* a) {
  SugarEdge* e = sugar_items<SugarEdge>(a->edges).front();
  return array_fetch(SugarLiteral*, e->label, 0);
}

// New initial nodes without incoming edges: a copy of every node of every
// initial term, with its outgoing edges and its acceptance; the old nodes
// stay. Returns the new terms.
std::vector<Nodes> fresh_entries(SugarAutomaton* b) {
  std::vector<Nodes> fresh_terms;
  for (const Nodes& t : terms_of(b)) {
    Nodes copies;
    for (SugarNode* m : t) {
      SugarNode* c = SugarAutomatonNewNode(b);
      if (sugar_array_contains(b->accepting, m)) array_insert_last(SugarNode*, b->accepting, c);
      // The copied edges lead to the old nodes, so a self-loop on m becomes an edge from c to m
      // and c itself stays without incoming edges. SugarAutomatonConcat depends on that when it
      // frees the entries again.
      for (SugarEdge* e : sugar_items<SugarEdge>(m->outgoing)) {
        array_t* label = sugar_label_copy(e->label);
        add_edge(b, c, sugar_destinations(e), label, 0);
        SugarLabel_free(label);
      }
      copies.push_back(c);
    }
    fresh_terms.push_back(copies);
  }
  set_terms(b, fresh_terms);
  return fresh_terms;
}

}  // namespace

// ---------------------------------------------------------------- elementary automata

SugarAutomaton* SugarAutomatonIdentifier(const char* name, int negated, int open) {
  // Accepts the words of one letter that satisfies the literal. With open set, a TRUE loop on the
  // end node lets any letters follow. A null name gives TRUE or FALSE, depending on negated.
  SugarAutomaton* a = Sugar_AutomatonCreate();
  char* sym = add_symbol(a, name);
  SugarNode* s = SugarAutomatonNewNode(a);
  SugarNode* e = SugarAutomatonNewNode(a);
  array_t* label = one_literal(sym, negated);
  add_edge(a, s, {e}, label, 0);
  SugarLabel_free(label);
  set_terms(a, {{s}});
  set_accepting(a, {e});
  if (open != 0) SugarAutomatonNewEdgeLoop(a, e);
  return a;
}

// The single node is both initial and accepting and has no edge, so the empty word is the one word
// accepted.
SugarAutomaton* SugarAutomatonEpsilon() {
  SugarAutomaton* a = Sugar_AutomatonCreate();
  SugarNode* s = SugarAutomatonNewNode(a);
  set_terms(a, {{s}});
  set_accepting(a, {s});
  return a;
}

// One node with a loop, initial and accepting: any number of letters that satisfy the literal,
// including none.
SugarAutomaton* SugarAutomatonSelfLoopIdentifier(const char* name, int negated) {
  SugarAutomaton* a = Sugar_AutomatonCreate();
  char* sym = add_symbol(a, name);
  SugarNode* s = SugarAutomatonNewNode(a);
  array_t* label = one_literal(sym, negated);
  add_edge(a, s, {s}, label, 0);
  SugarLabel_free(label);
  set_terms(a, {{s}});
  set_accepting(a, {s});
  return a;
}

SugarAutomaton* SugarAutomatonGoto(const char* name) {
  SugarAutomaton* b = SugarAutomatonIdentifier(name, 0, 0);
  SugarAutomaton* a = SugarAutomatonIdentifier(name, 1, 0);
  // Builds (not name)* followed by name, so the word ends at the first letter where name holds,
  // for example after two letters without it. The concatenation takes over b.
  SugarAutomatonStar(a);
  SugarAutomatonConcat(a, b, 0);
  return a;
}

// ---------------------------------------------------------------- repetitions

void SugarAutomatonPlus(SugarAutomaton* a) {
  struct Pair {
    array_t* dests;
    array_t* label;
  };
  // The first steps are collected before any edge is added, because an accepting node may also be
  // initial and its outgoing list would grow while being read.
  std::vector<Pair> pairs;
  for (const Nodes& t : terms_of(a)) {
    for (SugarNode* n : t) {
      for (SugarEdge* e : sugar_items<SugarEdge>(n->outgoing)) {
        pairs.push_back({node_array(sugar_destinations(e)), sugar_label_copy(e->label)});
      }
    }
  }
  for (SugarNode* f : sugar_array_items<SugarNode>(a->accepting)) {
    // After a match the run may go on as if from the start: for p, whose end node had no way out,
    // this adds a loop on p there, so p, pp, ppp are accepted. Mode 1 skips edges that exist
    // already.
    for (const Pair& p : pairs) SugarAutomatonNewEdge(a, f, p.dests, p.label, 1);
  }
  for (const Pair& p : pairs) {
    array_free(p.dests);
    SugarLabel_free(p.label);
  }
}

void SugarAutomatonStar(SugarAutomaton* a) {
  // The initial nodes become accepting: an initial node that some edge
  // enters (a loop, or a node merged by pruning) would accept the words
  // that lead back to it, so the star starts from fresh entry nodes.
  fresh_entries(a);
  SugarAutomatonPlus(a);
  // Accepting at the entries is what adds the empty word to the repetitions made by the plus.
  for (const Nodes& t : terms_of(a)) {
    for (SugarNode* n : t) array_insert_last(SugarNode*, a->accepting, n);
  }
}

// ---------------------------------------------------------------- union and conjunction

void SugarAutomatonOr(SugarAutomaton* a, SugarAutomaton* b) {
  // Two one-letter automata are merged into a by rewriting its literal or adding one edge, so no
  // second pair of nodes is needed. In either path b is consumed and must not be used afterwards.
  if (one_literal_shape(a) && one_literal_shape(b)) {
    SugarLiteral* x = first_literal(a);
    SugarLiteral* y = first_literal(b);
    if (x->name != nullptr && y->name != nullptr) {
      if (std::strcmp(x->name, y->name) == 0) {
        // p or not p holds on every letter and becomes TRUE; p or p needs no change.
        if (x->negated != y->negated) {
          x->name = nullptr;
          x->negated = 0;
        }
      } else {
        // Different propositions become two parallel edges from the start to the accepting node.
        // The name is copied into a's symbols because b's strings go with b.
        char* sym = add_symbol(a, y->name);
        array_t* label = one_literal(sym, y->negated);
        SugarNode* start = array_fetch(SugarNode*, array_fetch(array_t*, a->initial_terms, 0), 0);
        add_edge(a, start, sugar_array_items<SugarNode>(a->accepting), label, 0);
        SugarLabel_free(label);
      }
    } else if (x->name != nullptr) {
      // p or TRUE is TRUE, while p or FALSE leaves p as it is.
      if (!y->negated) x->name = nullptr, x->negated = 0;
    } else if (x->negated) {
      if (y->name != nullptr) {
        x->name = add_symbol(a, y->name);
        x->negated = y->negated;
      } else if (!y->negated) {
        x->negated = 0;
      }
    }
    Sugar_AutomatonFree(b);
    return;
  }
  // The term arrays themselves change owner here. The empty array given to b keeps move from
  // freeing them a second time.
  for (array_t* t : sugar_array_items<array_t>(b->initial_terms)) array_insert_last(array_t*, a->initial_terms, t);
  array_free(b->initial_terms);
  b->initial_terms = array_alloc(array_t*, 0);
  for (SugarNode* n : sugar_array_items<SugarNode>(b->accepting)) array_insert_last(SugarNode*, a->accepting, n);
  move(a, b);
}

void SugarAutomatonAndEq(SugarAutomaton* a, SugarAutomaton* b) {
  if (one_literal_shape(a) && one_literal_shape(b)) {
    SugarLiteral* x = first_literal(a);
    SugarLiteral* y = first_literal(b);
    if (x->name != nullptr && y->name != nullptr) {
      // Both propositions must hold on the same letter, so the second literal joins the label of
      // the one edge instead of making a new edge, which would be a choice.
      if (std::strcmp(x->name, y->name) != 0) {
        SugarEdge* e = sugar_items<SugarEdge>(a->edges).front();
        array_insert_last(SugarLiteral*, e->label, sugar_literal_new(add_symbol(a, y->name), y->negated));
      } else if (x->negated != y->negated) {
        x->name = nullptr;
        x->negated = 1;
      }
    } else if (x->name != nullptr) {
      // p and FALSE is FALSE, and p and TRUE stays p; the branches below do the same for a
      // constant x, where TRUE and y is y.
      if (y->negated) x->name = nullptr, x->negated = 1;
    } else if (!x->negated) {
      if (y->name != nullptr) {
        x->name = add_symbol(a, y->name);
        x->negated = y->negated;
      } else if (y->negated) {
        x->negated = 1;
      }
    }
    Sugar_AutomatonFree(b);
    return;
  }
  // The conjunction is distributed over the disjunctions of terms: 2 terms of a and 3 of b give 6
  // joined terms. If either side has none, the result has none.
  std::vector<Nodes> joined;
  for (const Nodes& s : terms_of(a)) {
    for (const Nodes& t : terms_of(b)) {
      Nodes j = s;
      j.insert(j.end(), t.begin(), t.end());
      joined.push_back(j);
    }
  }
  // The joined terms already point at b's nodes, which become a's in the move below.
  set_terms(a, joined);
  for (SugarNode* n : sugar_array_items<SugarNode>(b->accepting)) array_insert_last(SugarNode*, a->accepting, n);
  move(a, b);
}

// ---------------------------------------------------------------- concatenation and fusion

void SugarAutomatonConcat(SugarAutomaton* a, SugarAutomaton* b, int mode) {
  // 1. Fresh entry nodes for b, without incoming edges.
  const std::vector<Nodes> fresh_terms = fresh_entries(b);

  // 2. The first steps of b: one outgoing edge from each node of a term.
  struct Step {
    array_t* label;
    Nodes dests;
  };
  std::vector<Step> steps;
  for (const Nodes& t : fresh_terms) {
    // Starts with one empty choice and extends each choice by each edge of the next node, so a
    // term whose nodes have 2 and 3 edges gives 6 combinations. A node without edges leaves none,
    // and the term then contributes no step.
    std::vector<std::vector<SugarEdge*>> combos{{}};
    for (SugarNode* n : t) {
      std::vector<std::vector<SugarEdge*>> next;
      for (SugarEdge* e : sugar_items<SugarEdge>(n->outgoing)) {
        for (const auto& c : combos) {
          auto d = c;
          d.push_back(e);
          next.push_back(d);
        }
      }
      combos.swap(next);
    }
    for (const auto& c : combos) {
      // TRUE is the neutral start of the conjunction: the labels of the chosen edges are merged
      // into it one by one, and the destinations of all of them must be followed together.
      array_t* label = one_literal(nullptr, 0);
      Nodes dests;
      for (SugarEdge* e : c) {
        array_t* merged = SugarAutomatonMergeLabelArray(label, e->label);
        SugarLabel_free(label);
        label = merged;
        for (SugarNode* d : sugar_destinations(e)) dests.push_back(d);
      }
      steps.push_back({label, dests});
    }
  }

  if (mode == 0) {
    // In a plain concatenation b's first letter comes after a's last one, so each step of b
    // becomes an edge leaving each accepting node of a.
    for (const Step& s : steps) {
      for (SugarNode* f : sugar_array_items<SugarNode>(a->accepting)) add_edge(a, f, s.dests, s.label, 2);
    }
  } else {
    for (SugarNode* f : sugar_array_items<SugarNode>(a->accepting)) {
      // In a fusion the last letter of a is also the first of b: an edge s to f on p and a step to
      // d on q give an edge from s to d on p and q. The loop runs over a copy of the incoming
      // list, so edges added here that enter f again are not handled twice.
      for (SugarEdge* e : sugar_items<SugarEdge>(f->incoming)) {
        for (const Step& s : steps) {
          array_t* label = SugarAutomatonMergeLabelArray(e->label, s.label);
          Nodes dests;
          // Modes other than 1 keep the old destinations beside b's, so a goes on while b starts,
          // and the old edge is then replaced. Mode 1 leads into b alone.
          if (mode != 1) dests = sugar_destinations(e);
          dests.insert(dests.end(), s.dests.begin(), s.dests.end());
          add_edge(a, e->source, dests, label, 2);
          SugarLabel_free(label);
        }
        if (mode != 1) SugarAutomatonFreeEdge(e);
      }
      if (lsLength(f->outgoing) == 0) {
        for (SugarEdge* e : sugar_items<SugarEdge>(f->incoming)) SugarAutomatonFreeEdge(e);
        std::vector<Nodes> kept;
        for (const Nodes& t : terms_of(a)) {
          if (std::find(t.begin(), t.end(), f) == t.end()) kept.push_back(t);
        }
        // Terms with f are dropped unless that would leave a without any initial term.
        if (!kept.empty()) set_terms(a, kept);
      }
    }
  }
  for (const Step& s : steps) SugarLabel_free(s.label);

  // 5. Accepting nodes: b's that are not entry nodes; a's own ones stay when
  // b accepts the empty word after a concatenation, or in mode 3.
  Nodes acc;
  bool empty_b = false;
  for (SugarNode* n : sugar_array_items<SugarNode>(b->accepting)) {
    // Has to be asked before b's terms are cleared below. An accepting entry node means that b
    // accepts the empty word; it is not carried over, as the entries are about to be freed.
    if (sugar_in_initial_terms(b, n)) {
      empty_b = true;
    } else {
      acc.push_back(n);
    }
  }
  Nodes entries;
  for (const Nodes& t : fresh_terms) {
    for (SugarNode* n : t) {
      if (std::find(entries.begin(), entries.end(), n) == entries.end()) entries.push_back(n);
    }
  }
  // SugarAutomatonFreeNode asserts that a node is in neither the terms nor the accepting array, so
  // both are emptied first.
  set_terms(b, {});
  set_accepting(b, {});
  for (SugarNode* n : entries) SugarAutomatonFreeNode(n);
  Nodes result;
  // For p followed by q*, the word p alone must be accepted, so the end node of p stays accepting.
  if (mode == 3 || (mode == 0 && empty_b)) result = sugar_array_items<SugarNode>(a->accepting);
  result.insert(result.end(), acc.begin(), acc.end());
  set_accepting(a, result);
  move(a, b);
}

// ---------------------------------------------------------------- temporal operators

SugarAutomaton* SugarAutomatonAlways(SugarAutomaton* a) {
  SugarNode* g = SugarAutomatonNewNode(a);
  for (array_t* t : sugar_array_items<array_t>(a->initial_terms)) {
    // Adding g to the term before making the edge lets g continue along with each new start: at
    // every letter g picks a term, starts it and goes on itself. The empty label is stored as
    // TRUE.
    array_insert_last(SugarNode*, t, g);
    array_t* label = array_alloc(SugarLiteral*, 0);
    SugarAutomatonNewEdge(a, g, t, label, 0);
    array_free(label);
  }
  // g is never left, so it must accept for an endless run to count.
  array_insert_last(SugarNode*, a->accepting, g);
  return a;
}

SugarAutomaton* SugarAutomatonEventually(SugarAutomaton* a) {
  SugarNode* g = SugarAutomatonNewNode(a);
  array_t* label = one_literal(nullptr, 0);
  // The loop lets g wait any number of letters before it starts a term. Since g is not accepting,
  // waiting forever does not fulfil the property.
  add_edge(a, g, {g}, label, 0);
  for (array_t* t : sugar_array_items<array_t>(a->initial_terms)) SugarAutomatonNewEdge(a, g, t, label, 0);
  SugarLabel_free(label);
  array_t* term = node_array({g});
  // Added after the edges to the terms, so that g gets none to itself from that loop. The original
  // terms stay and cover a start at the first letter.
  array_insert_last(array_t*, a->initial_terms, term);
  return a;
}

SugarAutomaton* SugarAutomatonUntil(SugarAutomaton* a, SugarAutomaton* b, int strong) {
  SugarAutomaton* t = SugarAutomatonIdentifier(nullptr, 0, 0);
  // t is now t0 to t1 on TRUE with a TRUE loop on t1: a run that waits for b.
  SugarAutomatonPlus(t);
  SugarNode* t0 = array_fetch(SugarNode*, array_fetch(array_t*, t->initial_terms, 0), 0);
  SugarNode* t1 = array_fetch(SugarNode*, t->accepting, 0);
  // Fusing in mode 2 makes each waiting letter also the first letter of a new run of a, while t1
  // stays among the destinations.
  SugarAutomatonConcat(t, a, 2);
  const Nodes saved = sugar_array_items<SugarNode>(t->accepting);
  // b may start at once from t0 or after some waiting from t1, so both serve as the ends for the
  // concatenation. The accepting nodes of a were saved above because this replaces them.
  set_accepting(t, {t0, t1});
  SugarAutomatonConcat(t, b, 0);
  Nodes result;
  for (SugarNode* n : saved) {
    if (n != t0) result.push_back(n);
  }
  for (SugarNode* n : sugar_array_items<SugarNode>(t->accepting)) {
    if (n != t0) result.push_back(n);
  }
  // The weak form accepts staying in t1 forever, that is b never coming; the strong form takes t1
  // out so that b has to start.
  if (strong == 0) {
    if (std::find(result.begin(), result.end(), t1) == result.end()) result.push_back(t1);
  } else {
    result.erase(std::remove(result.begin(), result.end(), t1), result.end());
  }
  set_accepting(t, result);
  return t;
}

// ---------------------------------------------------------------- counted repetitions

namespace {

// Lets unique_ptr release a partly built automaton when make or a later step throws.
struct FreeAutomaton {
  void operator()(SugarAutomaton* a) const { Sugar_AutomatonFree(a); }
};
typedef std::unique_ptr<SugarAutomaton, FreeAutomaton> Held;

}  // namespace

// Chains n copies, with make called once for each because a concatenation consumes its second
// operand. make must therefore return a new automaton at each call. Zero or negative n gives the
// empty word.
SugarAutomaton* sugar_power(const std::function<SugarAutomaton*()>& make, long n) {
  if (n <= 0) return SugarAutomatonEpsilon();
  Held a(make());
  for (long i = 1; i < n; ++i) {
    Held b(make());
    SugarAutomatonConcat(a.get(), b.release(), 0);
  }
  return a.release();
}

SugarAutomaton* sugar_between(const std::function<SugarAutomaton*()>& make, long lo, long hi) {
  Held a(sugar_power(make, lo));
  // A negative hi means no upper bound: lo = 2 builds two copies followed by a star of a third.
  if (hi < 0) {
    Held more(make());
    SugarAutomatonStar(more.get());
    SugarAutomatonConcat(a.get(), more.release(), 0);
    return a.release();
  }
  // A union of the exact counts: accepting only where a whole copy ends.
  for (long n = lo + 1; n <= hi; ++n) {
    Held b(sugar_power(make, n));
    SugarAutomatonOr(a.get(), b.release());
  }
  return a.release();
}

SugarAutomaton* sugar_goto_repeat(const char* b, bool equal, long lo, long hi) {
  auto step = [b] { return SugarAutomatonGoto(b); };
  // A negative lo means that no count was given: a single goto is returned, whatever equal and hi
  // are.
  if (lo < 0) return step();
  if (!equal) return sugar_between(step, lo, hi);
  // b[=n]: b[->n] and then letters where b is false; without bound, then
  // anything.
  Held a(hi < 0 ? sugar_power(step, lo) : sugar_between(step, lo, hi));
  SugarAutomatonConcat(
      a.get(), hi < 0 ? SugarAutomatonSelfLoopIdentifier(nullptr, 0) : SugarAutomatonSelfLoopIdentifier(b, 1), 0);
  return a.release();
}

SugarAutomaton* sugar_nonempty(SugarAutomaton* a) {
  // One TRUE letter fused with the first letter of a.
  SugarAutomaton* t = SugarAutomatonIdentifier(nullptr, 0, 0);
  // Fusion needs a first step of a, so the empty word, which has none, drops out: q* becomes q, qq
  // and so on. TRUE adds no condition to that first letter. The call consumes a.
  SugarAutomatonConcat(t, a, 1);
  return t;
}
