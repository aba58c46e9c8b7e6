// Brute-force acceptance of Sugar automata, independent of the package's
// algorithms: an automaton is copied into a plain form (nodes by position in
// the node list, labels as bit masks over a list of propositions) and words
// are evaluated by the definitions.
//  - Finite words, alternating: a node accepts the empty word when it is
//    accepting, and a·w when one of its edges allows a and all of its
//    destinations accept w; the automaton accepts when all nodes of some
//    initial term do.
//  - Lasso words u·v^ω, alternating Büchi: the existential player picks an
//    edge, the universal one a destination, and the existential player wins
//    when accepting nodes recur; the winning positions of the product with
//    the word's positions are the Büchi fixpoint νY.μX.(F ∩ Pre(Y)) ∪ Pre(X).
//  - Automata whose edges have one destination and whose terms one node
//    (the results of the expansion and the subset constructions) are
//    evaluated as nondeterministic automata instead: a set of current
//    states for finite words; for lasso words the states reached by u and
//    the Büchi fixpoint over the positions of v. They may have any number
//    of states; the alternating evaluators take up to 64.
// A letter is a bit mask: bit i set when proposition i holds.
#ifndef TELD_TESTS_EXTENSION_CORE_SUGAR_SUGAR_ORACLE_H
#define TELD_TESTS_EXTENSION_CORE_SUGAR_SUGAR_ORACLE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "extension/core/sugar/SugarAutomaton.h"

namespace sugar_oracle {

using Word = std::vector<int>;

struct Label {
  std::uint32_t pos = 0;  // propositions that must hold
  std::uint32_t neg = 0;  // propositions that must not
  bool never = false;     // holds FALSE
  bool holds(int letter) const {
    const auto l = static_cast<std::uint32_t>(letter);
    return !never && (l & pos) == pos && (l & neg) == 0;
  }
};

struct Edge {
  int source;
  std::vector<int> dests;
  Label label;
};

struct Automaton {
  int nodes = 0;
  std::vector<bool> accepting;
  std::vector<Edge> edges;
  std::vector<std::vector<int>> initial;

  bool nondeterministic() const {
    for (const Edge& e : edges) {
      if (e.dests.size() != 1) return false;
    }
    for (const auto& t : initial) {
      if (t.size() != 1) return false;
    }
    return true;
  }
};

// A label (array of SugarLiteral*) as masks over props.
inline Label label_of(array_t* label, const std::vector<std::string>& props) {
  Label out;
  for (int i = 0; i < array_n(label); ++i) {
    SugarLiteral* l = array_fetch(SugarLiteral*, label, i);
    if (l->name == nullptr) {
      out.never = out.never || l->negated != 0;
      continue;
    }
    int bit = -1;
    for (size_t p = 0; p < props.size(); ++p) {
      if (props[p] == l->name) bit = static_cast<int>(p);
    }
    if (bit < 0) throw std::runtime_error(std::string("unknown proposition ") + l->name);
    (l->negated ? out.neg : out.pos) |= 1u << bit;
  }
  return out;
}

inline Automaton from_sugar(SugarAutomaton* a, const std::vector<std::string>& props) {
  Automaton out;
  std::map<const SugarNode*, int> index;
  lsGen gen = lsStart(a->nodes);
  lsGeneric data;
  while (lsNext(gen, &data, nullptr) == LS_OK) index[static_cast<SugarNode*>(data)] = out.nodes++;
  lsFinish(gen);
  out.accepting.assign(out.nodes, false);
  for (int i = 0; i < array_n(a->accepting); ++i)
    out.accepting[index.at(array_fetch(SugarNode*, a->accepting, i))] = true;
  gen = lsStart(a->edges);
  while (lsNext(gen, &data, nullptr) == LS_OK) {
    auto e = static_cast<SugarEdge*>(data);
    Edge plain{index.at(e->source), {}, {}};
    lsGen dg = lsStart(e->destinations);
    lsGeneric d;
    while (lsNext(dg, &d, nullptr) == LS_OK) plain.dests.push_back(index.at(static_cast<SugarNode*>(d)));
    lsFinish(dg);
    plain.label = label_of(e->label, props);
    out.edges.push_back(plain);
  }
  lsFinish(gen);
  for (int i = 0; i < array_n(a->initial_terms); ++i) {
    array_t* term = array_fetch(array_t*, a->initial_terms, i);
    std::vector<int> t;
    for (int j = 0; j < array_n(term); ++j) t.push_back(index.at(array_fetch(SugarNode*, term, j)));
    out.initial.push_back(t);
  }
  return out;
}

// Every word of length up to max_len, shortest first, in counting order.
inline std::vector<Word> words(int letters, int max_len) {
  std::vector<Word> out{{}};
  size_t from = 0;
  for (int len = 1; len <= max_len; ++len) {
    const size_t to = out.size();
    for (size_t i = from; i < to; ++i) {
      for (int l = 0; l < letters; ++l) {
        Word w = out[i];
        w.push_back(l);
        out.push_back(w);
      }
    }
    from = to;
  }
  return out;
}

inline std::uint64_t mask_of(const std::vector<int>& nodes) {
  std::uint64_t m = 0;
  for (int n : nodes) m |= std::uint64_t{1} << n;
  return m;
}

inline std::string word_text(const Word& w) {
  std::string s = "[";
  for (size_t i = 0; i < w.size(); ++i) {
    if (i > 0) s += ' ';
    s += std::to_string(w[i]);
  }
  return s + "]";
}

// The edges each letter allows: source, first destination and the mask of
// all destinations. The loops below walk plain arrays: test code runs
// unoptimised, and these are the inner loops of every language check.
struct Step {
  int source;
  int first_dest;
  std::uint64_t dest_mask;
};

class Evaluator {
 public:
  Evaluator(const Automaton& a, int letters) : a_(a), nfa_(a.nondeterministic()), by_letter_(letters) {
    if (!nfa_ && a.nodes > 64) throw std::runtime_error("alternating evaluation of more than 64 nodes");
    for (const Edge& e : a.edges) {
      for (int l = 0; l < letters; ++l) {
        if (!e.label.holds(l)) continue;
        by_letter_[l].push_back(Step{e.source, e.dests.empty() ? -1 : e.dests[0], nfa_ ? 0 : mask_of(e.dests)});
      }
    }
    for (int n = 0; n < a.nodes && n < 64; ++n) accepting_mask_ |= a.accepting[n] ? std::uint64_t{1} << n : 0;
    for (const auto& t : a.initial) initial_masks_.push_back(nfa_ ? 0 : mask_of(t));
  }

  bool finite(const Word& w) const { return nfa_ ? nfa_finite(w) : aba_finite(w); }
  bool lasso(const Word& u, const Word& v) const { return nfa_ ? nba_lasso(u, v) : aba_lasso(u, v); }

 private:
  bool initial_holds(std::uint64_t nodes) const {
    const std::uint64_t* m = initial_masks_.data();
    for (size_t i = 0, n = initial_masks_.size(); i < n; ++i) {
      if ((m[i] & nodes) == m[i]) return true;
    }
    return false;
  }
  // The nodes from which letter leads into nodes (all destinations in it).
  std::uint64_t pre(int letter, std::uint64_t nodes) const {
    std::uint64_t out = 0;
    const Step* s = by_letter_[letter].data();
    for (size_t i = 0, n = by_letter_[letter].size(); i < n; ++i) {
      if ((s[i].dest_mask & nodes) == s[i].dest_mask) out |= std::uint64_t{1} << s[i].source;
    }
    return out;
  }

  // Alternating, finite word: the nodes accepting each suffix, from the end.
  bool aba_finite(const Word& w) const {
    std::uint64_t acc = accepting_mask_;
    for (size_t i = w.size(); i-- > 0;) acc = pre(w[i], acc);
    return initial_holds(acc);
  }

  // Alternating Büchi on u·v^ω: positions 0 .. |u|+|v|-1, the last one
  // followed by |u|; νY.μX.(F ∩ Pre(Y)) ∪ Pre(X), one node mask a position.
  bool aba_lasso(const Word& u, const Word& v) const {
    int w[32], next[32];
    std::uint64_t y[32], x[32], py[32];
    const int size = static_cast<int>(u.size() + v.size());
    if (size > 32) throw std::runtime_error("lasso too long");
    const int loop = static_cast<int>(u.size());
    for (int i = 0; i < size; ++i) {
      w[i] = i < loop ? u[i] : v[i - loop];
      next[i] = i + 1 < size ? i + 1 : loop;
      y[i] = ~std::uint64_t{0};
    }
    for (bool y_changed = true; y_changed;) {
      for (int i = 0; i < size; ++i) {
        py[i] = accepting_mask_ & pre(w[i], y[next[i]]);
        x[i] = 0;
      }
      for (bool x_changed = true; x_changed;) {
        x_changed = false;
        for (int i = 0; i < size; ++i) {
          const std::uint64_t nx = py[i] | pre(w[i], x[next[i]]);
          x_changed = x_changed || nx != x[i];
          x[i] = nx;
        }
      }
      y_changed = false;
      for (int i = 0; i < size; ++i) {
        y_changed = y_changed || x[i] != y[i];
        y[i] = x[i];
      }
    }
    return initial_holds(y[0]);
  }

  // The states a nondeterministic automaton can be in after w (in cur_).
  void after(const Word& w) const {
    const size_t n = static_cast<size_t>(a_.nodes);
    cur_.assign(n, 0);
    nxt_.assign(n, 0);
    for (const auto& t : a_.initial) cur_[t[0]] = 1;
    for (int letter : w) {
      std::fill(nxt_.begin(), nxt_.end(), 0);
      const Step* s = by_letter_[letter].data();
      for (size_t i = 0, m = by_letter_[letter].size(); i < m; ++i) {
        if (cur_[s[i].source]) nxt_[s[i].first_dest] = 1;
      }
      cur_.swap(nxt_);
    }
  }

  // Nondeterministic, finite word: the current states, forwards.
  bool nfa_finite(const Word& w) const {
    after(w);
    for (int n = 0; n < a_.nodes; ++n) {
      if (cur_[n] && a_.accepting[n]) return true;
    }
    return false;
  }

  // Nondeterministic Büchi on u·v^ω: the states after u, then the Büchi
  // fixpoint over the positions of v, each a block of node flags.
  bool nba_lasso(const Word& u, const Word& v) const {
    after(u);
    const int n = a_.nodes;
    const int size = static_cast<int>(v.size());
    const size_t cells = static_cast<size_t>(n) * size;
    y_.assign(cells, 1);
    x_.assign(cells, 0);
    py_.assign(cells, 0);
    auto pre_into = [this, n, size](const char* z, char* out, bool only_accepting) {
      for (int i = 0; i < size; ++i) {
        const char* zn = z + static_cast<size_t>((i + 1) % size) * n;
        char* o = out + static_cast<size_t>(i) * n;
        const Step* s = by_letter_[static_cast<size_t>(v_[i])].data();
        for (size_t k = 0, m = by_letter_[static_cast<size_t>(v_[i])].size(); k < m; ++k) {
          if (zn[s[k].first_dest] && (!only_accepting || a_.accepting[s[k].source])) o[s[k].source] = 1;
        }
      }
    };
    v_ = v;
    for (bool y_changed = true; y_changed;) {
      std::fill(py_.begin(), py_.end(), 0);
      pre_into(y_.data(), py_.data(), true);
      std::fill(x_.begin(), x_.end(), 0);
      for (bool x_changed = true; x_changed;) {
        nx_ = py_;
        pre_into(x_.data(), nx_.data(), false);
        x_changed = nx_ != x_;
        x_.swap(nx_);
      }
      y_changed = x_ != y_;
      y_.swap(x_);
    }
    for (int q = 0; q < n; ++q) {
      if (cur_[q] && y_[q]) return true;
    }
    return false;
  }

  const Automaton& a_;
  const bool nfa_;
  std::vector<std::vector<Step>> by_letter_;
  std::uint64_t accepting_mask_ = 0;
  std::vector<std::uint64_t> initial_masks_;
  // Buffers of the nondeterministic evaluation, kept between words.
  mutable std::vector<char> cur_, nxt_, y_, x_, py_, nx_;
  mutable Word v_;
};

inline bool accepts_finite(const Automaton& a, const Word& w) { return Evaluator(a, 32).finite(w); }
inline bool accepts_lasso(const Automaton& a, const Word& u, const Word& v) { return Evaluator(a, 32).lasso(u, v); }

// The first word of length up to max_len on which x and y disagree, as
// text with x's answer, or "" when they agree on all.
inline std::string finite_difference(const Automaton& x, const Automaton& y, int letters, int max_len) {
  const Evaluator ex(x, letters), ey(y, letters);
  for (const Word& w : words(letters, max_len)) {
    const bool in_x = ex.finite(w);
    if (in_x != ey.finite(w)) return word_text(w) + (in_x ? " accepted" : " rejected") + " by the first only";
  }
  return "";
}

// The same for the lassos u·v^ω with |u| up to max_u and |v| up to max_v.
inline std::string lasso_difference(const Automaton& x, const Automaton& y, int letters, int max_u, int max_v) {
  const Evaluator ex(x, letters), ey(y, letters);
  const std::vector<Word> us = words(letters, max_u), vs = words(letters, max_v);
  for (const Word& u : us) {
    for (const Word& v : vs) {
      if (v.empty()) continue;
      const bool in_x = ex.lasso(u, v);
      if (in_x != ey.lasso(u, v)) {
        return word_text(u) + word_text(v) + "^w" + (in_x ? " accepted" : " rejected") + " by the first only";
      }
    }
  }
  return "";
}

}  // namespace sugar_oracle

#endif
