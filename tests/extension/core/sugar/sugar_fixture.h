// Building Sugar automata in tests: a small builder over numbered nodes and
// literals written as text ("a", "!a", "TRUE", "FALSE"), texts of labels
// and edges for comparisons, and seeded random automata for the checks
// against the brute-force evaluators of sugar_oracle.h.
#ifndef TELD_TESTS_EXTENSION_CORE_SUGAR_SUGAR_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_SUGAR_SUGAR_FIXTURE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bdd/util.h"
#include <gtest/gtest.h>

#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarPrune.h"
#include "extension/core/sugar/SugarScc.h"
#include "extension/core/sugar/sugar_private.h"
#include "teld_test_seeds.h"

// An automaton under construction; freed at the end of the scope unless
// released.
class SugarBuild {
 public:
  explicit SugarBuild(int nodes) : a(Sugar_AutomatonCreate()) {
    for (int i = 0; i < nodes; ++i) n.push_back(SugarAutomatonNewNode(a));
  }
  // Takes an automaton over, its nodes numbered in node-list order.
  explicit SugarBuild(SugarAutomaton* adopt) : a(adopt), n(sugar_items<SugarNode>(adopt->nodes)) {}
  ~SugarBuild() { Sugar_AutomatonFree(a); }
  SugarBuild(const SugarBuild&) = delete;
  SugarBuild& operator=(const SugarBuild&) = delete;

  SugarAutomaton* release() {
    SugarAutomaton* out = a;
    a = nullptr;
    return out;
  }

  // The automaton's string for name, added to its symbol list when new.
  char* symbol(const std::string& name) {
    for (char* s : sugar_items<char>(a->symbols)) {
      if (name == s) return s;
    }
    char* s = util_strsav(name.c_str());
    lsNewEnd(a->symbols, s, nullptr);
    return s;
  }

  // A new label (freed with SugarLabel_free).
  array_t* label(const std::vector<std::string>& literals) {
    array_t* l = array_alloc(SugarLiteral*, 0);
    for (const std::string& text : literals) {
      auto lit = static_cast<SugarLiteral*>(MMalloc(sizeof(SugarLiteral)));
      if (text == "TRUE" || text == "FALSE") {
        lit->name = nullptr;
        lit->negated = text == "FALSE";
      } else {
        const bool negated = text[0] == '!';
        lit->name = symbol(negated ? text.substr(1) : text);
        lit->negated = negated;
      }
      array_insert_last(SugarLiteral*, l, lit);
    }
    return l;
  }

  SugarEdge* edge(int source, const std::vector<int>& dests, const std::vector<std::string>& literals, int mode = 0) {
    array_t* d = array_alloc(SugarNode*, 0);
    for (int i : dests) array_insert_last(SugarNode*, d, n[i]);
    array_t* l = label(literals);
    SugarEdge* e = SugarAutomatonNewEdge(a, n[source], d, l, mode);
    array_free(d);
    SugarLabel_free(l);
    return e;
  }

  void init(const std::vector<int>& nodes) {
    array_t* t = array_alloc(SugarNode*, 0);
    for (int i : nodes) array_insert_last(SugarNode*, t, n[i]);
    array_insert_last(array_t*, a->initial_terms, t);
  }

  void accept(int i) { array_insert_last(SugarNode*, a->accepting, n[i]); }

  SugarAutomaton* a;
  std::vector<SugarNode*> n;
};

inline std::string sugar_label_text(array_t* label) {
  std::string s;
  for (int i = 0; i < array_n(label); ++i) {
    SugarLiteral* l = array_fetch(SugarLiteral*, label, i);
    if (i > 0) s += " & ";
    if (l->name == nullptr) {
      s += l->negated ? "FALSE" : "TRUE";
    } else {
      s += std::string(l->negated ? "!" : "") + l->name;
    }
  }
  return s;
}

template <typename T>
std::vector<T*> sugar_test_items(lsList list) {
  return sugar_items<T>(list);
}
inline std::vector<SugarNode*> sugar_test_nodes(lsList list) { return sugar_test_items<SugarNode>(list); }
inline std::vector<SugarEdge*> sugar_test_edges(lsList list) { return sugar_test_items<SugarEdge>(list); }

// "q0 -> q1,q2 : a & !b" per edge, in edge-list order.
inline std::vector<std::string> sugar_edges_text(SugarAutomaton* a) {
  std::vector<std::string> out;
  for (SugarEdge* e : sugar_test_edges(a->edges)) {
    std::string s = "q";
    s += std::to_string(e->source->id);
    s += " ->";
    bool first = true;
    for (SugarNode* d : sugar_test_nodes(e->destinations)) {
      s += first ? " q" : ",q";
      s += std::to_string(d->id);
      first = false;
    }
    out.push_back(s + " : " + sugar_label_text(e->label));
  }
  return out;
}

inline std::vector<int> sugar_ids(const std::vector<SugarNode*>& nodes) {
  std::vector<int> out;
  for (SugarNode* n : nodes) out.push_back(n->id);
  return out;
}

inline std::vector<int> sugar_ids(array_t* nodes) {
  std::vector<int> out;
  for (int i = 0; i < array_n(nodes); ++i) out.push_back(array_fetch(SugarNode*, nodes, i)->id);
  return out;
}

// The invariants every operation keeps, "" when they hold, else the first
// one broken: each edge sits in its source's outgoing list once and in each
// destination's incoming list once per occurrence; labels are not empty and
// name strings of the automaton's symbol list; terms are not empty and hold
// nodes of the automaton, as does the accepting array; work words are clear.
inline std::string sugar_broken_invariant(SugarAutomaton* a) {
  const std::vector<SugarNode*> nodes = sugar_test_nodes(a->nodes);
  const std::vector<SugarEdge*> edges = sugar_test_edges(a->edges);
  const std::vector<char*> symbols = sugar_test_items<char>(a->symbols);
  auto has = [](const auto& v, const auto* x) { return std::find(v.begin(), v.end(), x) != v.end(); };
  for (SugarEdge* e : edges) {
    std::string edge = "edge of q";
    edge += std::to_string(e->source->id);
    if (!has(nodes, e->source)) return edge + ": source not in the automaton";
    const std::vector<SugarEdge*> out = sugar_test_edges(e->source->outgoing);
    if (std::count(out.begin(), out.end(), e) != 1) return edge + ": not once in its source's outgoing list";
    if (array_n(e->label) == 0) return edge + ": empty label";
    for (int i = 0; i < array_n(e->label); ++i) {
      char* name = array_fetch(SugarLiteral*, e->label, i)->name;
      if (name != nullptr && !has(symbols, name)) return edge + ": literal name not a symbol of the automaton";
    }
    const std::vector<SugarNode*> dests = sugar_test_nodes(e->destinations);
    for (SugarNode* d : dests) {
      if (!has(nodes, d)) return edge + ": destination not in the automaton";
      const std::vector<SugarEdge*> in = sugar_test_edges(d->incoming);
      if (std::count(in.begin(), in.end(), e) != std::count(dests.begin(), dests.end(), d)) {
        return edge + ": incoming list of q" + std::to_string(d->id) + " out of step";
      }
    }
  }
  for (SugarNode* n : nodes) {
    std::string node = "q";
    node += std::to_string(n->id);
    if (n->counterpart != nullptr || n->work != nullptr || n->mark != nullptr) return node + ": work word left set";
    for (SugarEdge* e : sugar_test_edges(n->outgoing)) {
      if (!has(edges, e) || e->source != n) return node + ": stray outgoing edge";
    }
    for (SugarEdge* e : sugar_test_edges(n->incoming)) {
      if (!has(edges, e) || !has(sugar_test_nodes(e->destinations), n)) return node + ": stray incoming edge";
    }
  }
  for (int i = 0; i < array_n(a->initial_terms); ++i) {
    array_t* term = array_fetch(array_t*, a->initial_terms, i);
    if (array_n(term) == 0) return "empty initial term";
    for (int j = 0; j < array_n(term); ++j) {
      if (!has(nodes, array_fetch(SugarNode*, term, j))) return "initial term holds a foreign node";
    }
  }
  for (int i = 0; i < array_n(a->accepting); ++i) {
    if (!has(nodes, array_fetch(SugarNode*, a->accepting, i))) return "accepting array holds a foreign node";
  }
  return "";
}

const std::vector<std::string> kSugarProps{"a", "b", "c"};

// A random automaton of 1 to max_nodes nodes over the first props
// propositions: each node has up to three edges, each edge a label of one
// or two literals (sometimes TRUE, FALSE, a repeated or a contradictory
// literal, for the label normalisation) and one to three destinations; one
// or two initial terms of one or two nodes. Every draw is a statement of
// its own, so the automaton does not depend on evaluation order.
inline SugarAutomaton* sugar_random_automaton(std::mt19937& rng, int props, int max_nodes) {
  auto draw = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int nodes = draw(1, max_nodes);
  SugarBuild b(nodes);
  for (int i = 0; i < nodes; ++i) {
    const int out = draw(0, 3);
    for (int k = 0; k < out; ++k) {
      std::vector<std::string> literals;
      const int kind = draw(0, 19);
      if (kind == 0) {
        literals.push_back("TRUE");
      } else if (kind == 1) {
        literals.push_back("FALSE");
      } else {
        const int count = draw(1, 2);
        for (int j = 0; j < count; ++j) {
          const int p = draw(0, props - 1);
          const int negated = draw(0, 1);
          literals.push_back((negated ? "!" : "") + kSugarProps[p]);
        }
        if (kind == 2) literals.push_back("TRUE");
      }
      std::vector<int> dests;
      const int width = draw(0, 3) == 0 ? draw(2, 3) : 1;
      for (int j = 0; j < width; ++j) dests.push_back(draw(0, nodes - 1));
      b.edge(i, dests, literals);
    }
    if (draw(0, 9) < 4) b.accept(i);
  }
  const int terms = draw(1, 2);
  for (int t = 0; t < terms; ++t) {
    std::vector<int> term{draw(0, nodes - 1)};
    const int second = draw(0, nodes - 1);
    if (draw(0, 2) == 0 && second != term[0]) term.push_back(second);
    b.init(term);
  }
  return b.release();
}

// Runs check(automaton, props) on the seeded random automata of seeds 1 to
// count, or of the seeds the variable names (teld_test_seeds.h): up to six
// nodes over two propositions, three for every third seed. With
// prune_even, the automata of even seeds are pruned first, as the
// translations hand them over.
template <typename Check>
void sugar_random_cases(const char* variable, unsigned count, bool prune_even, Check check) {
  std::vector<unsigned> defaults;
  for (unsigned s = 1; s <= count; ++s) defaults.push_back(s);
  for (unsigned seed : teld_test_seeds<unsigned>(variable, defaults)) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const int props = seed % 3 == 0 ? 3 : 2;
    SugarBuild b(sugar_random_automaton(rng, props, 6));
    if (prune_even && seed % 2 == 0) SugarAutomatonPruneLocs(b.a);
    check(b.a, props);
  }
}

#endif
