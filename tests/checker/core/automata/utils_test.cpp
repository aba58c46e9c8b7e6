// The containers of the automata package: location sets and maps, the hash
// of location sets and what it leaves in the symbol table, predecessor
// lists, and the simulation relation against its definition computed
// naively on random automata.
#include <algorithm>
#include <map>
#include <set>

#include "checker/core/automata/automata_fixture.h"
#include "checker/core/automata/utils/AutomataLocHash.h"
#include "checker/core/automata/utils/AutomataLocSetHash.h"
#include "checker/core/automata/utils/AutomataPredecessorsList.h"
#include "checker/core/automata/utils/AutomataSimRel.h"
#include "teld_test_seeds.h"

namespace {

// Builds one automaton with six locations for each test and drives the automata containers against
// it. The helpers turn identifiers into location sets and lists back into identifiers, so a test
// can state its data as plain numbers; locs[i] carries identifier i + 1, and confusing the two is
// the easiest mistake to make here. Sets, hashes, lists and relations are created and destroyed
// inside the tests, while the automaton lives from SetUp to TearDown. The symbol table outlives
// the single hashes, which is why layers and variables can be counted before and after. The last
// test makes its own random automata and leaves the shared one alone.
class AutomataUtilsTest : public AutomataTest {
 protected:
  // The base fixture is set up first and torn down last, so the automaton never outlives the
  // environment the base provides. The push order fixes the identifiers that the tests rely on.
  void SetUp() override {
    AutomataTest::SetUp();
    automaton = AbstractAutomaton_create();
    for (int i = 0; i < 6; ++i) locs.push_back(new_loc(automaton));
  }
  void TearDown() override {
    AbstractAutomaton_destroy(automaton);
    AutomataTest::TearDown();
  }

  // Identifiers must lie in 1 to 6, since id - 1 indexes locs unchecked. Repeats and order are
  // passed on untouched, which lets a test see how the set itself treats them. The caller destroys
  // the result.
  AutomataLocSet_ptr set_of(const std::vector<int>& ids) {
    AutomataLocSet_ptr s = AutomataLocSet_create(env);
    for (int id : ids) AutomataLocSet_add_element(s, locs[id - 1]);
    return s;
  }
  // Order and repeats of the list are kept, so a caller that cares only about the contents has to
  // sort the result. The list is only read and stays with its owner.
  std::vector<int> ids_of(Slist_ptr list) {
    std::vector<int> out;
    for (Siter i = Slist_first(list); !Siter_is_end(i); i = Siter_next(i)) {
      out.push_back(AutomataLoc_get_id(static_cast<AutomataLoc_ptr>(Siter_element(i))));
    }
    return out;
  }
  int layer_count() { return NodeList_get_length(SymbTable_get_layers(st)); }

  AbstractAutomaton_ptr automaton = nullptr;
  std::vector<AutomataLoc_ptr> locs;  // identifiers 1 to 6
};

TEST_F(AutomataUtilsTest, LocationSets) {
  // 3 is added twice, so the cardinality of 2 below shows that a repeated member is stored once.
  AutomataLocSet_ptr a = set_of({3, 1, 3});
  EXPECT_EQ(Set_GiveCardinality(AutomataLocSet_get_set(a)), 2);
  EXPECT_EQ(AutomataLocSet_get_max_id(a), 3);
  // Iteration begins with 3, the first one added, and not with the smallest identifier.
  EXPECT_EQ(AutomataLocSet_get_member(a, AutomataLocSet_get_first_iter(a)), locs[2]);
  EXPECT_TRUE(AutomataLocSet_is_member_from_id(a, 1));
  EXPECT_FALSE(AutomataLocSet_is_member_from_id(a, 2));
  EXPECT_TRUE(AutomataLocSet_is_memeber(a, locs[0]));
  EXPECT_FALSE(AutomataLocSet_is_memeber(a, locs[1]));

  // Taken before the union, so that a change to a reaching the copy would be noticed.
  AutomataLocSet_ptr copy = AutomataLocSet_copy(a);
  AutomataLocSet_ptr b = set_of({5, 1});
  // The union changes its first argument in place: {3, 1} with {5, 1} gives three members, because
  // 1 is shared, and the largest identifier rises from 3 to 5.
  AutomataLocSet_union(a, b);
  EXPECT_EQ(Set_GiveCardinality(AutomataLocSet_get_set(a)), 3);
  // The identifier list has to follow the union as well; a list kept from before it would still
  // have length 2.
  EXPECT_EQ(NodeList_get_length(AutomataLocSet_get_id_list(a)), 3);
  EXPECT_EQ(AutomataLocSet_get_max_id(a), 5);
  EXPECT_TRUE(AutomataLocSet_is_member_from_id(a, 5));
  // The copy is a set of its own.
  EXPECT_FALSE(AutomataLocSet_is_member_from_id(copy, 5));
  EXPECT_EQ(AutomataLocSet_get_max_id(copy), 3);
  AutomataLocSet_ptr empty = AutomataLocSet_create(env);
  EXPECT_TRUE(AutomataLocSet_is_empty(empty));
  // b is still the test's to destroy, as the union does not take over its second argument.
  for (AutomataLocSet_ptr s : {a, b, copy, empty}) AutomataLocSet_destroy(s);
}

TEST_F(AutomataUtilsTest, LocationMapsAndTriples) {
  AutomataLocHash_ptr h = AutomataLocHash_create();
  AutomataLocHash_insert(h, locs[0], locs[1]);
  // The same key again: the later value replaces the earlier one, so the lookup gives locs[2].
  // locs[1] was only ever a value and must not count as a key.
  AutomataLocHash_insert(h, locs[0], locs[2]);
  EXPECT_EQ(AutomataLocHash_find(h, locs[0]), locs[2]);
  EXPECT_FALSE(AutomataLocHash_has_key(h, locs[1]));
  AutomataLocHash_destroy(h);

  // Couples are found again by identifiers, in their order.
  AutomataLocCoupleHash_ptr c = AutomataLocCoupleHash_create(env);
  AutomataLocCoupleHash_insert(c, locs[0], locs[1], locs[5]);
  EXPECT_EQ(AutomataLocCoupleHash_find(c, locs[0], locs[1]), locs[5]);
  EXPECT_TRUE(AutomataLocCoupleHash_has_key(c, locs[0], locs[1]));
  EXPECT_FALSE(AutomataLocCoupleHash_has_key(c, locs[1], locs[0]));
  // The caller frees this list. Its one element is a CONS of the two identifiers, (1, 2) here;
  // comparing it by pointer works because equal nodes are shared.
  node_ptr keys = AutomataLocCoupleHash_get_keys(c);
  ASSERT_EQ(llength(keys), 1);
  EXPECT_EQ(car(keys), op(CONS, num(1), num(2)));
  free_list(nodes, keys);
  AutomataLocCoupleHash_destroy(c);

  AutomataLocTriple_ptr t = AutomataLocTriple_create_from_locations(locs[0], locs[1], locs[2]);
  // Only the middle member may change; the first and third are read back to show that they did
  // not.
  AutomataLocTriple_set_second(t, locs[3]);
  EXPECT_EQ(AutomataLocTriple_get_first(t), locs[0]);
  EXPECT_EQ(AutomataLocTriple_get_second(t), locs[3]);
  EXPECT_EQ(AutomataLocTriple_get_third(t), locs[2]);
  AutomataLocTriple_destroy(t);
}

// Every subset of 1 to 6, its members added in two orders: equal sets have
// the same key and different sets different ones.
TEST_F(AutomataUtilsTest, LocationSetHashKeysAreCanonical) {
  // 6 is the largest identifier the keys have to cover, which takes in all of locs.
  AutomataLocSetHash_ptr h = AutomataLocSetHash_create(bool_enc, 6);
  // Remembers which set produced a key first. emplace keeps the old entry when the key is already
  // there, so on a clash it->second names the earlier set.
  std::map<node_ptr, unsigned> owner;
  // Bit id - 1 of the mask stands for identifier id: mask 5 is binary 101, so up is {1, 3} and
  // down is {3, 1}. Mask 0 covers the empty set.
  for (unsigned mask = 0; mask < 64; ++mask) {
    std::vector<int> up, down;
    for (int id = 1; id <= 6; ++id) {
      if ((mask >> (id - 1) & 1U) != 0) up.push_back(id);
    }
    down.assign(up.rbegin(), up.rend());
    AutomataLocSet_ptr a = set_of(up);
    AutomataLocSet_ptr b = set_of(down);
    node_ptr key = AutomataLocSetHash_get_key(h, a);
    EXPECT_EQ(AutomataLocSetHash_get_key(h, b), key) << "set " << mask;
    auto [it, fresh] = owner.emplace(key, mask);
    EXPECT_TRUE(fresh) << "sets " << it->second << " and " << mask << " share a key";
    // Values repeat although keys may not: masks 1 and 7 both store locs[1]. Looking up through b,
    // a different set object with the same members, shows that the content decides and not the
    // pointer.
    AutomataLocSetHash_insert(h, a, locs[mask % 6]);
    EXPECT_EQ(AutomataLocSetHash_find(h, b), locs[mask % 6]);
    AutomataLocSet_destroy(a);
    AutomataLocSet_destroy(b);
  }
  // The empty set's key is all zeros.
  AutomataLocSet_ptr empty = AutomataLocSet_create(env);
  EXPECT_EQ(AutomataLocSetHash_get_key(h, empty), num(0));
  AutomataLocSet_destroy(empty);
  AutomataLocSetHash_destroy(h);
}

TEST_F(AutomataUtilsTest, LocationSetHashFindsSetsWhateverTheOrder) {
  AutomataLocSetHash_ptr h = AutomataLocSetHash_create(bool_enc, 6);
  AutomataLocSet_ptr a = set_of({2, 5, 4});
  AutomataLocSet_ptr b = set_of({4, 2, 5});
  // A proper subset of a. A hit for it would mean that the missing member 4 was ignored.
  AutomataLocSet_ptr c = set_of({2, 5});
  AutomataLocSetHash_insert(h, a, locs[0]);
  EXPECT_EQ(AutomataLocSetHash_find(h, b), locs[0]);
  EXPECT_TRUE(AutomataLocSetHash_has_key(h, b));
  EXPECT_FALSE(AutomataLocSetHash_has_key(h, c));
  EXPECT_EQ(AutomataLocSetHash_find(h, c), nullptr);
  for (AutomataLocSet_ptr s : {a, b, c}) AutomataLocSet_destroy(s);
  AutomataLocSetHash_destroy(h);
}

// Each hash declares a variable; the symbol table is left as it was found,
// however many hashes come and go, nested or in a row.
TEST_F(AutomataUtilsTest, LocationSetHashesLeaveTheSymbolTableAsTheyFoundIt) {
  // Counted before the first hash exists. Each round is compared with these same numbers, so
  // anything left behind in one round is not absorbed into the baseline of the next.
  const int layers = layer_count();
  const int variables = SymbTable_get_vars_num(st);
  for (int round = 0; round < 3; ++round) {
    AutomataLocSetHash_ptr first = AutomataLocSetHash_create(bool_enc, 6);
    // The suffixes _0 and _1 are expected again in each round, so a number has to become free for
    // reuse once its hash is destroyed.
    EXPECT_EQ(AutomataLocSetHash_get_var(first), atom(AUTOMATA_LOC_HASH_VAR "_0"));
    // A smaller range than the first. Identifier 3, used in both sets below, is the largest it
    // accepts.
    AutomataLocSetHash_ptr second = AutomataLocSetHash_create(bool_enc, 3);
    EXPECT_EQ(AutomataLocSetHash_get_var(second), atom(AUTOMATA_LOC_HASH_VAR "_1"));
    // Both still tell sets apart.
    AutomataLocSet_ptr a = set_of({1, 3});
    AutomataLocSet_ptr b = set_of({3});
    for (AutomataLocSetHash_ptr h : {first, second}) {
      EXPECT_NE(AutomataLocSetHash_get_key(h, a), AutomataLocSetHash_get_key(h, b));
    }
    // Even rounds destroy the first hash here and the second one later, odd rounds the other way
    // round, so hashes are released both in and against their order of creation.
    AutomataLocSetHash_destroy(round % 2 == 0 ? first : second);
    // Created while one of the two older hashes is still alive, so it has to work beside a
    // survivor and in the gap left by the destroyed one. Its variable name is not checked.
    AutomataLocSetHash_ptr third = AutomataLocSetHash_create(bool_enc, 6);
    EXPECT_NE(AutomataLocSetHash_get_key(third, a), AutomataLocSetHash_get_key(third, b));
    AutomataLocSetHash_destroy(third);
    AutomataLocSetHash_destroy(round % 2 == 0 ? second : first);
    AutomataLocSet_destroy(a);
    AutomataLocSet_destroy(b);
    // All three hashes are gone by now. Checking any earlier would count the layer or variables of
    // a living hash.
    EXPECT_EQ(layer_count(), layers) << "round " << round;
    EXPECT_EQ(SymbTable_get_vars_num(st), variables) << "round " << round;
    EXPECT_FALSE(SymbTable_has_layer(st, AUTOMATA_LOC_HASH_LAYER));
  }
}

TEST_F(AutomataUtilsTest, LocationSetHashRefusesIdentifiersBeyondItsRange) {
  AutomataLocSetHash_ptr h = AutomataLocSetHash_create(bool_enc, 3);
  // 1 fits the range of 3 and 5 does not, so the insertion must fail although part of the set is
  // acceptable.
  AutomataLocSet_ptr a = set_of({1, 5});
  // ErrorMgr_protect gives false when the body raised an error. The set and the hash are still
  // destroyed afterwards, so the failed insertion must leave both in a state that allows it.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { AutomataLocSetHash_insert(h, a, locs[0]); }));
  EXPECT_NE(errors().find("internal error"), std::string::npos);
  AutomataLocSet_destroy(a);
  AutomataLocSetHash_destroy(h);
}

TEST_F(AutomataUtilsTest, PredecessorLists) {
  // 1 -> 2 twice, 2 -> 2, 3 -> 2, 2 -> 1.
  add(locs[0], locs[1], vars[0]);
  // The label differs from that of the transition before, so location 1 has two distinct
  // transitions into location 2 and must appear twice among its predecessors.
  add(locs[0], locs[1], vars[1]);
  add(locs[1], locs[1], vars[0]);
  add(locs[2], locs[1], vars[0]);
  add(locs[1], locs[0], vars[2]);
  AutomataPredecessorsList_ptr preds = AutomataPredecessorsList_create(env, 6);
  // The predecessor lists are filled by hand: each outgoing transition registers its source under
  // its end location. One entry is made per transition, not per pair of locations.
  for (AutomataLoc_ptr from : locs) {
    Slist_ptr ts = AutomataLoc_get_transitions(from);
    for (Siter i = Slist_first(ts); !Siter_is_end(i); i = Siter_next(i)) {
      AutomataPredecessorsList_insert(
          preds, AutomataTransition_get_end_location(static_cast<AutomataTransition_ptr>(Siter_element(i))), from);
    }
  }
  std::vector<int> into2 = ids_of(AutomataPredecessorsList_get_predecessor(preds, locs[1]));
  // Sorted because the order inside a predecessor list is not what is checked; the repeated 1 is.
  std::sort(into2.begin(), into2.end());
  EXPECT_EQ(into2, (std::vector<int>{1, 1, 2, 3}));
  // Without the location itself, pushed in list order.
  Slist_ptr out = Slist_create();
  // The predecessors {1, 1, 2, 3} lose 2, the location itself with its self-loop, while the
  // repeated 1 stays.
  AutomataPredecessorsList_add_pred_to_list(preds, locs[1], out);
  std::vector<int> others = ids_of(out);
  std::sort(others.begin(), others.end());
  EXPECT_EQ(others, (std::vector<int>{1, 1, 3}));
  // No predecessors: an empty list, nothing added.
  AutomataPredecessorsList_add_pred_to_list(preds, locs[5], out);
  // Still the three entries from the call before, since the target list is appended to and not
  // cleared.
  EXPECT_EQ(Slist_get_size(out), 3);
  EXPECT_TRUE(Slist_is_empty(AutomataPredecessorsList_get_predecessor(preds, locs[5])));
  Slist_destroy(out);

  // Identifiers outside 1 to the count: a location never added, and one
  // beyond the count the lists were made with.
  AutomataLoc_ptr loose = AutomataLoc_create(AUTOMATA_LABEL_BDD, false);
  // Room for identifiers 1 and 2 only, so locs[2], with identifier 3, is the first one out of
  // range. Reading and inserting are each tried once with a bad identifier.
  AutomataPredecessorsList_ptr small = AutomataPredecessorsList_create(env, 2);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { AutomataPredecessorsList_get_predecessor(preds, loose); }));
  EXPECT_NE(errors().find("location identifier -1 is outside 1 to 6"), std::string::npos);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { AutomataPredecessorsList_insert(small, locs[2], locs[0]); }));
  EXPECT_NE(errors().find("location identifier 3 is outside 1 to 2"), std::string::npos);
  // Never added to an automaton, so it has to be destroyed by hand.
  AutomataLoc_destroy(loose);
  AutomataPredecessorsList_destroy(small);
  AutomataPredecessorsList_destroy(preds);
}

TEST_F(AutomataUtilsTest, SimulationRelationInsertPrintAndRange) {
  AutomataSimRel_ptr rel = AutomataSimRel_create(env, 3);
  AutomataLoc_ptr l1 = locs[0], l2 = locs[1];
  AutomataSimRel_insert(rel, l1, l1);
  // One direction only. 2 has no representative yet, because neither (2, 2) nor (2, 1) has been
  // entered, while 1 got itself through (1, 1).
  AutomataSimRel_insert(rel, l1, l2);
  EXPECT_TRUE(AutomataSimRel_has_key(rel, l1, l2));
  EXPECT_FALSE(AutomataSimRel_has_key(rel, l2, l1));
  EXPECT_EQ(AutomataSimRel_get_representative(rel, l1), l1);
  EXPECT_EQ(AutomataSimRel_get_representative(rel, l2), nullptr);
  std::FILE* f = std::tmpfile();
  AutomataSimRel_print(rel, f);
  EXPECT_EQ(teld_read_back(f), "Simulation relation:\n(1, 1), (1, 2)\n");
  std::fclose(f);
  // Mutual: both take the smaller identifier.
  AutomataSimRel_insert(rel, l2, l1);
  EXPECT_EQ(AutomataSimRel_get_representative(rel, l1), l1);
  EXPECT_EQ(AutomataSimRel_get_representative(rel, l2), l1);
  EXPECT_EQ(AutomataSimRel_check_consistency(rel), 3);

  // The relation covers 1 to 3 and locs[3] has identifier 4, one past the end.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { AutomataSimRel_insert(rel, l1, locs[3]); }));
  EXPECT_NE(errors().find("location identifier 4 is outside 1 to 3"), std::string::npos);
  AutomataSimRel_destroy(rel);

  // A list entered as one class, with the representative given.
  AutomataSimRel_ptr bis = AutomataSimRel_create(env, 6);
  Slist_ptr list = Slist_create();
  // These are indices: the locations pushed have identifiers 5, 3 and 6.
  for (int i : {4, 2, 5}) Slist_push(list, locs[i]);
  // The given representative has identifier 5 although 3 is in the class, so the caller's choice
  // takes precedence over the smallest identifier that pairwise insertion would settle on.
  AutomataSimRel_insert_bisimilar_list(bis, list, locs[4]);
  for (int i : {4, 2, 5}) {
    EXPECT_EQ(AutomataSimRel_get_representative(bis, locs[i]), locs[4]);
    // All nine ordered pairs must be present, the reflexive ones included.
    for (int j : {4, 2, 5}) EXPECT_TRUE(AutomataSimRel_has_key(bis, locs[i], locs[j]));
  }
  Set_t reps = AutomataSimRel_get_all_rep(bis);
  EXPECT_EQ(Set_GiveCardinality(reps), 1);
  // The set of representatives belongs to the caller.
  Set_ReleaseSet(reps);
  Slist_destroy(list);
  AutomataSimRel_destroy(bis);
}

// The simulation preorder of random automata, computed naively (a
// greatest fixpoint over pairs, letters enumerated), entered pair by pair
// in row order and in a shuffled order: the relation holds exactly those
// pairs, every location's representative is the smallest identifier of its
// class of mutually simulating locations, and the representatives are the
// classes' smallest, in order.
TEST_F(AutomataUtilsTest, SimulationRelationMatchesTheNaiveDefinition) {
  // n locations and k Boolean variables; a letter is an assignment to the variables, so there are
  // 1 << k = 4 of them.
  const int n = 6, k = 2;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_AUTOMATA_SIMREL_SEEDS", {21, 22, 23, 24, 25, 26, 27, 28})) {
    std::mt19937 rng(seed);
    AbstractAutomaton_ptr a = AbstractAutomaton_create();
    std::vector<AutomataLoc_ptr> l;
    // Draws 0, 1 or 2, so about one location in three is final.
    std::uniform_int_distribution<int> coin(0, 2);
    for (int i = 0; i < n; ++i) {
      const bool final = coin(rng) == 0;
      l.push_back(new_loc(a, final));
    }
    // Few letters and targets, so that simulations are common.
    std::vector<std::vector<std::pair<node_ptr, int>>> edges(n);
    std::uniform_int_distribution<int> target(0, n - 1), count(1, 3);
    for (int i = 0; i < n; ++i) {
      const int m = count(rng);
      for (int j = 0; j < m; ++j) {
        node_ptr e = random_expr(rng, k, 1);
        const int t = target(rng);
        // The same transition is kept in edges and added to the automaton, so the naive
        // computation works on its own copy with indices from 0.
        edges[i].emplace_back(e, t);
        add(l[i], l[t], e);
      }
    }
    // p simulates q: q final implies p final, and every move of q on a
    // letter is matched by a move of p on it into a simulating location.
    std::vector<std::vector<bool>> sim(n, std::vector<bool>(n));
    // Starts from the largest relation that finality allows. The loop below only removes pairs,
    // which is what makes the result the greatest fixpoint.
    for (int p = 0; p < n; ++p) {
      for (int q = 0; q < n; ++q) sim[p][q] = !AutomataLoc_is_final(l[q]) || AutomataLoc_is_final(l[p]);
    }
    // Repeats until a whole pass removes nothing. It ends because every further pass has removed
    // at least one of at most 36 pairs. Removing in place is fine: a pair dropped early would be
    // dropped in a later pass anyway.
    for (bool changed = true; changed;) {
      changed = false;
      for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) {
          if (!sim[p][q]) continue;
          bool ok = true;
          for (const auto& [eq, tq] : edges[q]) {
            // Each m is one letter, its bits giving the variables' values. Once ok is false the
            // condition also skips the letters of all remaining edges, so a later match cannot
            // overwrite the failure.
            for (unsigned m = 0; m < (1U << k) && ok; ++m) {
              if (!eval(eq, m)) continue;
              bool matched = false;
              // sim[tp][tq] is the relation as it stands now; a target pair removed later sets
              // changed and brings this pair back for another look.
              for (const auto& [ep, tp] : edges[p]) matched = matched || (eval(ep, m) && sim[tp][tq]);
              ok = matched;
            }
          }
          if (!ok) {
            sim[p][q] = false;
            changed = true;
          }
        }
      }
    }
    // Holds every (p, p) too, since a location matches its own moves, so each location ends up
    // with a representative.
    std::vector<std::pair<int, int>> pairs;
    for (int p = 0; p < n; ++p) {
      for (int q = 0; q < n; ++q) {
        if (sim[p][q]) pairs.emplace_back(p, q);
      }
    }
    for (int order = 0; order < 2; ++order) {
      // The same generator is used, so the shuffled order is fixed by the seed. The outcome must
      // not depend on the order of insertion.
      if (order == 1) std::shuffle(pairs.begin(), pairs.end(), rng);
      AutomataSimRel_ptr rel = AutomataSimRel_create(env, n);
      for (const auto& [p, q] : pairs) AutomataSimRel_insert(rel, l[p], l[q]);
      std::vector<int> expected_reps;
      for (int p = 0; p < n; ++p) {
        // Begins at p itself and takes the least q related in both directions. If indices 2 and 4
        // simulate each other, both get 2, and identifier 3 enters expected_reps once.
        int smallest = p;
        for (int q = 0; q < n; ++q) {
          EXPECT_EQ(AutomataSimRel_has_key(rel, l[p], l[q]), sim[p][q]) << "seed " << seed;
          if (sim[p][q] && sim[q][p]) smallest = std::min(smallest, q);
        }
        EXPECT_EQ(AutomataSimRel_get_representative(rel, l[p]), l[smallest])
            << "seed " << seed << " order " << order << " location " << p + 1;
        if (std::find(expected_reps.begin(), expected_reps.end(), smallest + 1) == expected_reps.end()) {
          expected_reps.push_back(smallest + 1);
        }
      }
      std::sort(expected_reps.begin(), expected_reps.end());
      Set_t reps = AutomataSimRel_get_all_rep(rel);
      // Left unsorted on purpose of the comparison: the expected identifiers are ascending, so the
      // set has to list its representatives in that order by itself.
      std::vector<int> got;
      Set_Iterator_t it;
      SET_FOREACH(reps, it) got.push_back(AutomataLoc_get_id(static_cast<AutomataLoc_ptr>(Set_GetMember(reps, it))));
      Set_ReleaseSet(reps);
      EXPECT_EQ(got, expected_reps) << "seed " << seed;
      AutomataSimRel_destroy(rel);
    }
    AbstractAutomaton_destroy(a);
  }
}

}  // namespace
