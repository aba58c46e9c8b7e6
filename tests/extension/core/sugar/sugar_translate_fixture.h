// Checking Sugar automata of SEREs and PSL formulas against the
// brute-force evaluators: the SERE matcher on every finite word and the
// lasso evaluator on every lasso, the automata's letters (printed
// expressions) read back and evaluated over the atoms.
#ifndef TELD_TESTS_EXTENSION_CORE_SUGAR_SUGAR_TRANSLATE_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_SUGAR_SUGAR_TRANSLATE_FIXTURE_H

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/sugar_private.h"
#include "psl_rewrite_fixture.h"
#include "sugar_oracle.h"

// "" when every node of a has, for every letter, edges to exactly one
// node; else the first node and letter where it does not.
inline std::string not_deterministic_and_complete(const sugar_oracle::Automaton& a, int letters) {
  if (a.initial.size() != 1 || a.initial[0].size() != 1) return "not one initial node";
  for (int n = 0; n < a.nodes; ++n) {
    for (int l = 0; l < letters; ++l) {
      std::vector<int> to;
      for (const sugar_oracle::Edge& e : a.edges) {
        if (e.source != n || !e.label.holds(l)) continue;
        for (int d : e.dests) {
          if (std::find(to.begin(), to.end(), d) == to.end()) to.push_back(d);
        }
      }
      if (to.size() != 1)
        return "node " + std::to_string(n) + " letter " + std::to_string(l) + ": " + std::to_string(to.size()) +
               " successors";
    }
  }
  return "";
}

class SugarTranslateTest : public PslRewriteTest {
 protected:
  using Make = std::function<SugarAutomaton*()>;
  int too_big = 0;  // automata beyond the evaluator, not compared

  // The bits of each letter over the atoms in the propositions' terms:
  // proposition i (a printed expression) holds when bit i is set.
  std::vector<int> letters_over(const std::vector<std::string>& props, int atoms) {
    const std::vector<std::string> names = atom_names(atoms);
    std::vector<int> extended(1 << atoms, 0);
    for (size_t i = 0; i < props.size(); ++i) {
      node_ptr e = parse(props[i] + ";");
      for (int l = 0; l < (1 << atoms); ++l) extended[l] |= psl_oracle::holds(e, l, names) ? 1 << i : 0;
    }
    return extended;
  }

  static void add_symbols(SugarAutomaton* a, std::vector<std::string>& props) {
    for (char* t : sugar_items<char>(a->symbols)) {
      if (std::find(props.begin(), props.end(), t) == props.end()) props.push_back(t);
    }
  }

  // The first word of length up to len over the atoms on which the
  // automaton that make builds accepts where the SERE s does not match (or,
  // negated, where it matches); with structural, the automaton must also
  // be deterministic and complete. "" when there is none.
  std::string finite_difference_of(node_ptr s, const Make& make, bool negated, bool structural, int atoms, int len) {
    SugarAutomaton* a = nullptr;
    if (reports([&] { a = make(); })) return "reported: " + error_text();
    if (a == nullptr) return "no automaton";
    std::vector<std::string> names;
    add_symbols(a, names);
    const std::vector<int> extended = letters_over(names, atoms);
    const sugar_oracle::Automaton plain = sugar_oracle::from_sugar(a, names);
    const sugar_oracle::Evaluator ev(plain, 1 << names.size());
    Sugar_AutomatonFree(a);
    if (structural) {
      const std::string broken = not_deterministic_and_complete(plain, 1 << names.size());
      if (!broken.empty()) return broken;
    }
    psl_oracle::SereMatcher m(atom_names(atoms));
    std::string out;
    m.for_each_word({s}, 1 << atoms, len, [&](const psl_oracle::Word& w, const std::vector<bool>& in) {
      psl_oracle::Word x;
      for (int l : w) x.push_back(extended[l]);
      if (ev.finite(x) == (in[0] != negated)) return true;
      out = psl_oracle::word_text(w) + (in[0] ? " matched, " : " not matched, ") +
            (ev.finite(x) ? "accepted" : "rejected");
      return false;
    });
    return out;
  }

  // The first lasso (|u| up to max_u, |v| from 1 to max_v) on which the
  // automaton that make_pos builds disagrees with the evaluator on f, or
  // the one of make_neg (f's negation) agrees; "" when there is none.
  std::string lasso_disagreement_of(node_ptr f, const Make& make_pos, const Make& make_neg, int atoms, int max_u,
                                    int max_v) {
    SugarAutomaton* pos = nullptr;
    SugarAutomaton* neg = nullptr;
    if (reports([&] {
          pos = make_pos();
          neg = make_neg();
        })) {
      Sugar_AutomatonFree(pos);
      return "reported: " + error_text();
    }
    if (pos == nullptr || neg == nullptr) {
      Sugar_AutomatonFree(pos);
      Sugar_AutomatonFree(neg);
      return "no automaton";
    }
    std::vector<std::string> props;
    add_symbols(pos, props);
    add_symbols(neg, props);
    const std::vector<int> extended = letters_over(props, atoms);
    auto lift = [&](const psl_oracle::Word& w) {
      psl_oracle::Word x;
      for (int l : w) x.push_back(extended[l]);
      return x;
    };
    const sugar_oracle::Automaton p = sugar_oracle::from_sugar(pos, props);
    const sugar_oracle::Automaton q = sugar_oracle::from_sugar(neg, props);
    Sugar_AutomatonFree(pos);
    Sugar_AutomatonFree(neg);
    // The alternating evaluator takes up to 64 nodes.
    if ((!p.nondeterministic() && p.nodes > 64) || (!q.nondeterministic() && q.nodes > 64)) {
      ++too_big;
      return "";
    }
    const std::vector<std::string> names = atom_names(atoms);
    const sugar_oracle::Evaluator ep(p, 1 << props.size()), eq(q, 1 << props.size());
    for (const auto& u : psl_oracle::all_words(1 << atoms, max_u)) {
      for (const auto& v : psl_oracle::all_words(1 << atoms, max_v)) {
        if (v.empty()) continue;
        psl_oracle::LassoEval e(names, u, v);
        const bool holds = e.holds_at_start(f);
        if (ep.lasso(lift(u), lift(v)) != holds) {
          return psl_oracle::word_text(u) + psl_oracle::word_text(v) + "^w: automaton of f";
        }
        if (eq.lasso(lift(u), lift(v)) == holds) {
          return psl_oracle::word_text(u) + psl_oracle::word_text(v) + "^w: automaton of not f";
        }
      }
    }
    return "";
  }
};

#endif
