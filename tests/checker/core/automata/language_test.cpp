// The two ways of combining the transitions of several locations, checked
// through a subset construction built on the package: enumerating the
// letters of the support (algorithm 0) and intersecting labels through the
// combinator (algorithm 1), and the chooser between them (algorithm 2).
// Each determinised automaton must accept exactly the words of the random
// automaton it comes from, up to a small length, as a direct simulation of
// that automaton with its labels evaluated finds; the construction leaves
// the symbol table with the layers it had and no BDD referenced.
#include <deque>
#include <set>

#include "checker/core/automata/automata_fixture.h"
#include "checker/core/automata/utils/AutomataLocSetHash.h"
#include "teld_test_seeds.h"

namespace {

class AutomataLanguageTest : public AutomataTest {
 protected:
  struct Edge {
    node_ptr label;
    int target;
  };
  // A random automaton: location i + 1 holds edges[i]; the initial one is 1.
  struct Nfa {
    int k = 0;  // letters are assignments of v0 .. v(k-1)
    std::vector<bool> final;
    std::vector<std::vector<Edge>> edges;
  };
  // A determinised automaton, read back: each location's final flag and
  // its transitions as (letters, target) with letters a mask over 2^k.
  struct Dfa {
    std::vector<bool> final;
    std::vector<std::vector<std::pair<unsigned, int>>> moves;
  };

  Nfa random_nfa(std::mt19937& rng, int n, int k) {
    Nfa a;
    a.k = k;
    std::uniform_int_distribution<int> coin(0, 1), count(1, 3), target(0, n - 1);
    for (int i = 0; i < n; ++i) {
      const bool f = coin(rng) == 0;
      a.final.push_back(f);
      std::vector<Edge> out;
      const int m = count(rng);
      for (int j = 0; j < m; ++j) {
        node_ptr e = random_expr(rng, k, 1);
        const int t = target(rng);
        out.push_back({e, t});
      }
      a.edges.push_back(out);
    }
    return a;
  }

  // Whether the automaton accepts the word (letters as assignment masks),
  // by simulating its set of current locations.
  bool nfa_accepts(const Nfa& a, const std::vector<unsigned>& word) {
    std::set<int> current{0};
    for (unsigned letter : word) {
      std::set<int> next;
      for (int s : current) {
        for (const Edge& e : a.edges[s]) {
          if (eval(e.label, letter)) next.insert(e.target);
        }
      }
      current.swap(next);
    }
    for (int s : current) {
      if (a.final[s]) return true;
    }
    return false;
  }

  bool dfa_accepts(const Dfa& d, const std::vector<unsigned>& word) {
    int at = 0;
    for (unsigned letter : word) {
      int next = -1;
      for (const auto& [letters, t] : d.moves[at]) {
        if ((letters >> letter & 1U) == 0) continue;
        EXPECT_EQ(next, -1) << "two moves on one letter";
        next = t;
      }
      if (next < 0) return false;
      at = next;
    }
    return d.final[at];
  }

  // The subset construction of the automaton, with the manager's algorithm
  // type set to `algorithm`, read back into a Dfa.
  Dfa determinise(const Nfa& spec, int algorithm) {
    AutomataManager_set_algorithm_type(manager, algorithm);
    AbstractAutomaton_ptr nfa = AbstractAutomaton_create();
    std::vector<AutomataLoc_ptr> nl;
    for (size_t i = 0; i < spec.final.size(); ++i) nl.push_back(new_loc(nfa, spec.final[i]));
    for (size_t i = 0; i < spec.edges.size(); ++i) {
      for (const Edge& e : spec.edges[i]) add(nl[i], nl[e.target], e.label);
    }

    AbstractAutomaton_ptr dfa = AbstractAutomaton_create();
    AutomataLocSetHash_ptr known = AutomataLocSetHash_create(bool_enc, AbstractAutomaton_get_location_count(nfa));
    AutomataAlgoChooser_ptr chooser = AutomataAlgoChooser_create();
    std::deque<std::pair<AutomataLocSet_ptr, AutomataLoc_ptr>> work;
    std::vector<AutomataLocSet_ptr> sets;  // every set made a location, destroyed at the end

    // The location of a set of targets, made on first sight; the set is
    // kept or destroyed.
    auto location_of = [&](AutomataLocSet_ptr targets) {
      AutomataLoc_ptr found = AutomataLocSetHash_find(known, targets);
      if (found != nullptr) {
        AutomataLocSet_destroy(targets);
        return found;
      }
      bool final = false;
      Set_t members = AutomataLocSet_get_set(targets);
      Set_Iterator_t it;
      SET_FOREACH(members, it)
      final = final || AutomataLoc_is_final(static_cast<AutomataLoc_ptr>(Set_GetMember(members, it)));
      AutomataLoc_ptr made = new_loc(dfa, final);
      AutomataLocSetHash_insert(known, targets, made);
      sets.push_back(targets);
      work.emplace_back(targets, made);
      return made;
    };
    AutomataLocSet_ptr start = AutomataLocSet_create(env);
    AutomataLocSet_add_element(start, nl[0]);
    location_of(start);

    while (!work.empty()) {
      auto [from_set, from] = work.front();
      work.pop_front();
      Set_t members = AutomataLocSet_get_set(from_set);
      const int how = AutomataAlgoChooser_choose_from_location_set(chooser, manager, from_set);
      Set_Iterator_t it;
      if (how == AUTOMATA_ALGO_ALPHABET) {
        Set_t alphabet = AutomataManager_get_alphabet(manager, AutomataAlgoChooser_get_last_support(chooser));
        Set_Iterator_t li;
        SET_FOREACH(alphabet, li) {
          node_ptr letter = static_cast<node_ptr>(Set_GetMember(alphabet, li));
          AutomataLocSet_ptr targets = AutomataLocSet_create(env);
          SET_FOREACH(members, it) {
            Slist_ptr ts = AutomataLoc_get_transitions(static_cast<AutomataLoc_ptr>(Set_GetMember(members, it)));
            for (Siter t = Slist_first(ts); !Siter_is_end(t); t = Siter_next(t)) {
              auto tr = static_cast<AutomataTransition_ptr>(Siter_element(t));
              if (AutomataLabel_is_model(AutomataTransition_get_label(tr), letter)) {
                AutomataLocSet_add_element(targets, AutomataTransition_get_end_location(tr));
              }
            }
          }
          if (AutomataLocSet_is_empty(targets)) {
            AutomataLocSet_destroy(targets);
            continue;
          }
          AutomataLoc_create_transition(from, location_of(targets), label(letter), errmgr);
        }
        Set_ReleaseSet(alphabet);
      } else {
        EXPECT_EQ(how, AUTOMATA_ALGO_INTERSECT);
        AutomataLabelCombinator_ptr combinator = automata_create_combinator(AUTOMATA_LABEL_BDD, enc);
        Set_t pairs = Set_MakeEmpty();
        SET_FOREACH(members, it) {
          Slist_ptr ts = AutomataLoc_get_transitions(static_cast<AutomataLoc_ptr>(Set_GetMember(members, it)));
          for (Siter t = Slist_first(ts); !Siter_is_end(t); t = Siter_next(t)) {
            auto tr = static_cast<AutomataTransition_ptr>(Siter_element(t));
            pairs = Set_AddMember(
                pairs, NodeMgr_new_node(nodes, CONS, reinterpret_cast<node_ptr>(AutomataTransition_get_label(tr)),
                                        reinterpret_cast<node_ptr>(AutomataTransition_get_end_location(tr))));
          }
        }
        Set_t pieces = AutomataLabelCombinator_combine(combinator, pairs);
        SET_FOREACH(pieces, it) {
          node_ptr piece = static_cast<node_ptr>(Set_GetMember(pieces, it));
          auto targets = AUTOMATA_LOC_SET(cdr(piece));
          // A single pair comes back with its label untested: an
          // unsatisfiable piece leads nowhere.
          if (AutomataLocSet_is_empty(targets) || !AutomataLabel_is_sat(AUTOMATA_LABEL(car(piece)))) {
            AutomataLabel_destroy(AUTOMATA_LABEL(car(piece)));
            AutomataLocSet_destroy(targets);
          } else {
            AutomataLoc_create_transition(from, location_of(targets), AUTOMATA_LABEL(car(piece)), errmgr);
          }
          NodeMgr_free_node(nodes, piece);
        }
        Set_ReleaseSet(pieces);
        SET_FOREACH(pairs, it) NodeMgr_free_node(nodes, static_cast<node_ptr>(Set_GetMember(pairs, it)));
        Set_ReleaseSet(pairs);
        AutomataLabelCombinator_destroy(combinator);
      }
    }

    // Read back, the labels evaluated from their expressions.
    const int count = AbstractAutomaton_get_location_count(dfa);
    Dfa out;
    out.final.resize(count);
    out.moves.resize(count);
    Slist_ptr locs = AbstractAutomaton_get_location_list(dfa);
    for (Siter i = Slist_first(locs); !Siter_is_end(i); i = Siter_next(i)) {
      auto l = static_cast<AutomataLoc_ptr>(Siter_element(i));
      const int id = AutomataLoc_get_id(l);
      out.final[id - 1] = AutomataLoc_is_final(l);
      Slist_ptr ts = AutomataLoc_get_transitions(l);
      for (Siter t = Slist_first(ts); !Siter_is_end(t); t = Siter_next(t)) {
        auto tr = static_cast<AutomataTransition_ptr>(Siter_element(t));
        const unsigned letters = letters_of_expr(AutomataLabel_get_expr(AutomataTransition_get_label(tr)), spec.k);
        out.moves[id - 1].emplace_back(letters, AutomataLoc_get_id(AutomataTransition_get_end_location(tr)) - 1);
      }
    }
    for (AutomataLocSet_ptr s : sets) AutomataLocSet_destroy(s);
    AutomataAlgoChooser_destroy(chooser);
    AutomataLocSetHash_destroy(known);
    AbstractAutomaton_destroy(dfa);
    AbstractAutomaton_destroy(nfa);
    return out;
  }
};

TEST_F(AutomataLanguageTest, BothWaysOfCombiningAcceptTheSameWords) {
  const int layers = NodeList_get_length(SymbTable_get_layers(st));
  int automata = 0;
  long words = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_AUTOMATA_LANGUAGE_SEEDS", {31, 32, 33, 34, 35, 36, 37, 38})) {
    std::mt19937 rng(seed);
    for (int k = 2; k <= 3; ++k) {
      Nfa nfa = random_nfa(rng, 4, k);
      const int max_length = k == 2 ? 5 : 3;
      std::vector<Dfa> dfas;
      for (int algorithm : {AUTOMATA_ALGO_ALPHABET, AUTOMATA_ALGO_INTERSECT, AUTOMATA_ALGO_CHOOSE}) {
        dfas.push_back(determinise(nfa, algorithm));
        EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st)), layers) << "the determinisation left a layer";
      }
      // Both ways reach the same subsets.
      EXPECT_EQ(dfas[0].final.size(), dfas[1].final.size()) << "seed " << seed << ", " << k << " variables";
      // Every word of up to max_length letters.
      std::vector<unsigned> word;
      const unsigned letters = 1U << k;
      auto visit = [&](auto&& self, int length) -> void {
        const bool expected = nfa_accepts(nfa, word);
        for (size_t d = 0; d < dfas.size(); ++d) {
          EXPECT_EQ(dfa_accepts(dfas[d], word), expected)
              << "seed " << seed << ", algorithm " << d << ", word length " << word.size();
        }
        ++words;
        if (length == max_length) return;
        for (unsigned a = 0; a < letters; ++a) {
          word.push_back(a);
          self(self, length + 1);
          word.pop_back();
        }
      };
      visit(visit, 0);
      ++automata;
    }
  }
  EXPECT_GT(automata, 0);
  EXPECT_GT(words, 0);
  RecordProperty("automata", automata);
  RecordProperty("words", static_cast<int>(words));
}

}  // namespace
