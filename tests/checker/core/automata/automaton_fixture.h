// Automata of the Automaton type in tests: SEREs read over the variables of
// the automata environment, automata read back into plain transition
// tables, and their languages on every word up to a length, as vectors of
// flags by word index, with the regular operations applied to such vectors
// by their definitions.
#ifndef TELD_TESTS_CHECKER_CORE_AUTOMATA_AUTOMATON_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_AUTOMATA_AUTOMATON_FIXTURE_H

#include <map>
#include <string>
#include <vector>

#include "checker/core/automata/Automaton.h"
#include "checker/core/automata/Automaton_private.h"
#include "checker/core/automata/automata_fixture.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "extension/core/sugar/psl_oracle.h"

// The words up to a length over 2^k letters, in the order of
// psl_oracle::all_words, with the index of each.
struct Words {
  Words(int k, int max_len) : letters(1 << k), len(max_len), all(psl_oracle::all_words(1 << k, max_len)) {
    long offset = 0, size = 1;
    for (int n = 0; n <= max_len; ++n) {
      offsets.push_back(offset);
      offset += size;
      size *= letters;
    }
  }
  long index(const psl_oracle::Word& w, size_t from, size_t to) const {
    long v = 0;
    for (size_t i = from; i < to; ++i) v = v * letters + w[i];
    return offsets[to - from] + v;
  }
  long index(const psl_oracle::Word& w) const { return index(w, 0, w.size()); }

  int letters;
  int len;
  std::vector<psl_oracle::Word> all;
  std::vector<long> offsets;
};

typedef std::vector<bool> Lang;

// The regular operations on languages restricted to words up to a length.
struct LangOps {
  const Words& w;

  template <typename F>
  Lang make(F member) const {
    Lang out(w.all.size());
    for (size_t i = 0; i < w.all.size(); ++i) out[i] = member(w.all[i]);
    return out;
  }
  bool in(const Lang& l, const psl_oracle::Word& x, size_t from, size_t to) const { return l[w.index(x, from, to)]; }

  Lang unite(const Lang& a, const Lang& b) const {
    return make([&](const psl_oracle::Word& x) { return in(a, x, 0, x.size()) || in(b, x, 0, x.size()); });
  }
  Lang meet(const Lang& a, const Lang& b) const {
    return make([&](const psl_oracle::Word& x) { return in(a, x, 0, x.size()) && in(b, x, 0, x.size()); });
  }
  Lang minus(const Lang& a, const Lang& b) const {
    return make([&](const psl_oracle::Word& x) { return in(a, x, 0, x.size()) && !in(b, x, 0, x.size()); });
  }
  Lang complement(const Lang& a) const {
    return make([&](const psl_oracle::Word& x) { return !in(a, x, 0, x.size()); });
  }
  Lang reverse(const Lang& a) const {
    return make([&](const psl_oracle::Word& x) {
      psl_oracle::Word r(x.rbegin(), x.rend());
      return in(a, r, 0, r.size());
    });
  }
  Lang concat(const Lang& a, const Lang& b) const {
    return make([&](const psl_oracle::Word& x) {
      for (size_t k = 0; k <= x.size(); ++k) {
        if (in(a, x, 0, k) && in(b, x, k, x.size())) return true;
      }
      return false;
    });
  }
  Lang prefixed(const Lang& a, const Lang& b) const {
    auto prefix = [&](const Lang& l, const psl_oracle::Word& x) {
      for (size_t k = 0; k <= x.size(); ++k) {
        if (in(l, x, 0, k)) return true;
      }
      return false;
    };
    return make([&](const psl_oracle::Word& x) {
      return (in(a, x, 0, x.size()) && prefix(b, x)) || (in(b, x, 0, x.size()) && prefix(a, x));
    });
  }
  Lang fusion(const Lang& a, const Lang& b) const {
    return make([&](const psl_oracle::Word& x) {
      for (size_t k = 0; k < x.size(); ++k) {
        if (in(a, x, 0, k + 1) && in(b, x, k, x.size())) return true;
      }
      return false;
    });
  }
  Lang star(const Lang& a) const {
    // Words are listed shortest first, so the suffixes are known.
    Lang out(w.all.size());
    for (size_t i = 0; i < w.all.size(); ++i) {
      const psl_oracle::Word& x = w.all[i];
      bool m = x.empty();
      for (size_t j = 1; !m && j <= x.size(); ++j) m = in(a, x, 0, j) && out[w.index(x, j, x.size())];
      out[i] = m;
    }
    return out;
  }
  Lang plus(const Lang& a) const { return concat(a, star(a)); }
};

class AutomatonTest : public AutomataTest {
 protected:
  // The SERE of text over a, b, c ..., read by the PSL parser, with the
  // atoms replaced by v0, v1, v2 ....
  node_ptr atoms_sere(const std::string& text) {
    node_ptr tree = Nil;
    EXPECT_EQ(PslParser_read_string(env, ("sequence " + text + ";").c_str(), &tree), 0) << text << "\n" << errors();
    return tree;
  }
  node_ptr over_vars(node_ptr e) {
    if (e == Nil) return Nil;
    if (node_get_type(e) == ATOM) {
      const std::string name = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(e)));
      if (name.size() == 1 && name[0] >= 'a' && name[0] < 'a' + kVars) return vars[name[0] - 'a'];
      return e;
    }
    if (psl_node_is_leaf(e)) return e;
    return op(node_get_type(e), over_vars(car(e)), over_vars(cdr(e)));
  }
  node_ptr sere(const std::string& text) { return over_vars(atoms_sere(text)); }

  // A translation, null when it is reported.
  Automaton_ptr from_sere(node_ptr s) {
    Automaton_ptr a = nullptr;
    if (!ErrorMgr_protect(errmgr, [&] { a = Automaton_create_from_sere(manager, s); })) return nullptr;
    return a;
  }

  // The automaton read back: locations by identifier, each transition with
  // the letters (over the first k variables) of its label.
  struct Plain {
    int initial = -1;
    std::vector<bool> final;
    std::vector<std::vector<std::pair<unsigned, int>>> moves;
  };
  Plain plain(Automaton_ptr a, int k) {
    Plain p;
    const int count = AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a));
    p.final.assign(count, false);
    p.moves.assign(count, {});
    Slist_ptr locs = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(a));
    for (Siter i = Slist_first(locs); !Siter_is_end(i); i = Siter_next(i)) {
      auto l = static_cast<AutomataLoc_ptr>(Siter_element(i));
      const int id = AutomataLoc_get_id(l) - 1;
      p.final[id] = AutomataLoc_is_final(l);
      Slist_ptr ts = AutomataLoc_get_transitions(l);
      for (Siter j = Slist_first(ts); !Siter_is_end(j); j = Siter_next(j)) {
        auto t = static_cast<AutomataTransition_ptr>(Siter_element(j));
        p.moves[id].emplace_back(letters_of(AutomataTransition_get_label(t), k),
                                 AutomataLoc_get_id(AutomataTransition_get_end_location(t)) - 1);
      }
    }
    AutomataLoc_ptr i0 = Automaton_get_unique_init_loc(a);
    p.initial = i0 == nullptr ? -1 : AutomataLoc_get_id(i0) - 1;
    return p;
  }

  // The language of a on the words, by the sets of current locations.
  Lang language(Automaton_ptr a, int k, const Words& w) {
    const Plain p = plain(a, k);
    Lang out(w.all.size());
    std::vector<char> start(p.final.size(), 0);
    if (p.initial >= 0) start[p.initial] = 1;
    psl_oracle::Word word;
    auto walk = [&](auto&& self, const std::vector<char>& cur) -> void {
      bool acc = false;
      for (size_t s = 0; s < cur.size(); ++s) acc = acc || (cur[s] && p.final[s]);
      out[w.index(word)] = acc;
      if (static_cast<int>(word.size()) == w.len) return;
      for (int l = 0; l < w.letters; ++l) {
        std::vector<char> next(cur.size(), 0);
        for (size_t s = 0; s < cur.size(); ++s) {
          if (!cur[s]) continue;
          for (const auto& [letters, t] : p.moves[s]) {
            if ((letters >> l) & 1U) next[t] = 1;
          }
        }
        word.push_back(l);
        self(self, next);
        word.pop_back();
      }
    };
    walk(walk, start);
    return out;
  }

  // The language of a SERE over the atoms a, b, c ... by the matcher.
  Lang sere_language(node_ptr atoms, int k, const Words& w) {
    std::vector<std::string> names;
    for (int i = 0; i < k; ++i) names.push_back(std::string(1, static_cast<char>('a' + i)));
    psl_oracle::SereMatcher m(names);
    Lang out(w.all.size());
    m.for_each_word({atoms}, w.letters, w.len, [&](const psl_oracle::Word& x, const std::vector<bool>& in) {
      out[w.index(x)] = in[0];
      return true;
    });
    return out;
  }

  // The first word on which two languages differ, "" when none.
  static std::string difference(const Lang& got, const Lang& expect, const Words& w) {
    for (size_t i = 0; i < w.all.size(); ++i) {
      if (got[i] != expect[i]) {
        return psl_oracle::word_text(w.all[i]) + (got[i] ? " accepted" : " rejected") + " by the automaton alone";
      }
    }
    return "";
  }

  // Whether some word is accepted, by reachability of a final location.
  bool reaches_final(Automaton_ptr a) {
    const Plain p = plain(a, kVars);
    if (p.initial < 0) return false;
    std::vector<char> seen(p.final.size(), 0);
    std::vector<int> todo{p.initial};
    seen[p.initial] = 1;
    while (!todo.empty()) {
      const int s = todo.back();
      todo.pop_back();
      if (p.final[s]) return true;
      for (const auto& [letters, t] : p.moves[s]) {
        if (letters != 0 && !seen[t]) {
          seen[t] = 1;
          todo.push_back(t);
        }
      }
    }
    return false;
  }

  // Every location's letters split into disjoint moves that cover them all.
  bool deterministic_and_complete(Automaton_ptr a, int k) {
    const Plain p = plain(a, k);
    const unsigned all = (1U << (1 << k)) - 1;
    for (const auto& moves : p.moves) {
      unsigned seen = 0;
      for (const auto& [letters, t] : moves) {
        if ((seen & letters) != 0) return false;
        seen |= letters;
      }
      if (seen != all) return false;
    }
    return true;
  }
};

#endif
