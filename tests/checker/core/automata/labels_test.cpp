// Labels of the automata package: BDD labels against evaluation over every
// assignment of two to five variables, the hybrid label's expression, the
// label combinator's pieces against brute force, and the creators' errors.
#include <map>
#include <set>

#include "checker/core/automata/automata_fixture.h"
#include "teld_test_seeds.h"

namespace {

class AutomataLabelsTest : public AutomataTest {
 protected:
  // The set of a label's letters over n variables, and the label destroyed.
  unsigned taken(AutomataLabel_ptr l, int n) {
    const unsigned s = letters_of(l, n);
    AutomataLabel_destroy(l);
    return s;
  }
  // The variables a support holds, as a mask.
  unsigned support_mask(Set_t support) {
    unsigned m = 0;
    Set_Iterator_t it;
    SET_FOREACH(support, it) {
      const int v = var_index(static_cast<node_ptr>(Set_GetMember(support, it)));
      EXPECT_GE(v, 0) << "not a variable in the support: " << show(static_cast<node_ptr>(Set_GetMember(support, it)));
      if (v >= 0) m |= 1U << v;
    }
    return m;
  }
  // The variables an expression depends on over n variables, by evaluation.
  unsigned depends_on(node_ptr e, int n) {
    unsigned m = 0;
    for (int v = 0; v < n; ++v) {
      for (unsigned a = 0; a < (1U << n); ++a) {
        if (eval(e, a) != eval(e, a ^ (1U << v))) m |= 1U << v;
      }
    }
    return m;
  }
};

// Every operation of BDD labels on random expressions over 2 to 5
// variables: the letters of each result are those evaluation gives.
TEST_F(AutomataLabelsTest, BddLabelOperationsMatchEvaluation) {
  int cases = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_AUTOMATA_LABEL_SEEDS", {1, 2, 3, 4, 5, 6})) {
    std::mt19937 rng(seed);
    for (int n = 2; n <= kVars; ++n) {
      node_ptr ea = random_expr(rng, n, 3);
      node_ptr eb = random_expr(rng, n, 3);
      const auto full = static_cast<unsigned>((1ULL << (1U << n)) - 1);
      const unsigned sa = letters_of_expr(ea, n);
      const unsigned sb = letters_of_expr(eb, n);
      AutomataLabel_ptr a = label(ea);
      AutomataLabel_ptr b = label(eb);
      SCOPED_TRACE("a = " + show(ea) + ", b = " + show(eb));
      EXPECT_EQ(letters_of(a, n), sa);
      EXPECT_EQ(AutomataLabel_is_sat(a), sa != 0);
      EXPECT_EQ(AutomataLabel_is_true(a), sa == full);
      EXPECT_EQ(AutomataLabel_is_equivalent(a, b), sa == sb);
      EXPECT_EQ(AutomataLabel_is_contained(a, b), (sa & ~sb) == 0);
      EXPECT_EQ(taken(AutomataLabel_intersection(a, b), n), sa & sb);
      EXPECT_EQ(taken(AutomataLabel_union(a, b), n), sa | sb);
      EXPECT_EQ(taken(AutomataLabel_complement(a), n), ~sa & full);
      AutomataLabel_ptr c = AutomataLabel_copy(a);
      EXPECT_TRUE(AutomataLabel_is_equivalent(a, c));
      EXPECT_EQ(AutomataLabel_get_expr(c), ea);
      AutomataLabel_destroy(c);
      Set_t support = AutomataLabel_get_support(a);
      EXPECT_EQ(support_mask(support), depends_on(ea, n));
      Set_ReleaseSet(support);
      AutomataLabel_destroy(a);
      AutomataLabel_destroy(b);
      ++cases;
    }
  }
  EXPECT_GT(cases, 0);
}

TEST_F(AutomataLabelsTest, ConstantsEquivalenceAndSupport) {
  AutomataLabel_ptr t = label(T());
  AutomataLabel_ptr not_t = AutomataLabel_complement(t);
  EXPECT_TRUE(AutomataLabel_is_sat(t));
  EXPECT_TRUE(AutomataLabel_is_true(t));
  EXPECT_FALSE(AutomataLabel_is_sat(not_t));
  EXPECT_FALSE(AutomataLabel_is_true(not_t));

  // Syntactically different, equivalent: same node, each contains the other.
  AutomataLabel_ptr x = label(NOT_(AND_(vars[0], vars[1])));
  AutomataLabel_ptr y = label(OR_(NOT_(vars[1]), NOT_(vars[0])));
  EXPECT_TRUE(AutomataLabel_is_equivalent(x, y));
  EXPECT_TRUE(AutomataLabel_is_contained(x, y));
  EXPECT_TRUE(AutomataLabel_is_contained(y, x));

  // a AND NOT b: the atoms of a and b, each once.
  AutomataLabel_ptr ab = label(AND_(vars[0], NOT_(vars[1])));
  Set_t support = AutomataLabel_get_support(ab);
  ASSERT_EQ(Set_GiveCardinality(support), 2);
  EXPECT_TRUE(Set_IsMember(support, cdr(vars[0])));
  EXPECT_TRUE(Set_IsMember(support, cdr(vars[1])));
  Set_ReleaseSet(support);
  for (AutomataLabel_ptr l : {t, not_t, x, y, ab}) AutomataLabel_destroy(l);
}

// A variable of a module instance keeps its whole name in the support (its
// last component alone would name another variable), and the letters over
// that support are read back right.
TEST_F(AutomataLabelsTest, SupportKeepsNamesInsideModuleInstances) {
  SymbLayer_ptr inner = SymbTable_create_layer(st, "inner", SYMB_LAYER_POS_DEFAULT);
  node_ptr mx = op(DOT, op(DOT, Nil, atom("m")), atom("x"));
  SymbLayer_declare_state_var(inner, mx, SymbType_create(env, TAG_BOOLEAN, Nil));
  BaseEnc_commit_layer(BASE_ENC(bool_enc), "inner");
  BaseEnc_commit_layer(BASE_ENC(enc), "inner");
  AutomataLabel_ptr l = label(AND_(mx, NOT_(vars[0])));
  Set_t support = AutomataLabel_get_support(l);
  EXPECT_EQ(Set_GiveCardinality(support), 2);
  EXPECT_TRUE(Set_IsMember(support, mx));
  EXPECT_TRUE(Set_IsMember(support, cdr(vars[0])));
  Set_t alphabet = AutomataManager_get_alphabet(manager, support);
  int models = 0;
  Set_Iterator_t it;
  SET_FOREACH(alphabet, it) models += AutomataLabel_is_model(l, static_cast<node_ptr>(Set_GetMember(alphabet, it)));
  EXPECT_EQ(models, 1);
  Set_ReleaseSet(alphabet);
  Set_ReleaseSet(support);
  AutomataLabel_destroy(l);
}

// A label made from a BDD alone has no expression until asked; the set
// operations must not combine the other operand's expression alone into
// one that differs from the result's BDD.
TEST_F(AutomataLabelsTest, LabelsFromBddsKeepExpressionsTrue) {
  bdd_handle bv0 = BddEnc_expr_to_bdd(enc, vars[0], Nil);
  AutomataLabel_ptr from_bdd = AUTOMATA_LABEL(AutomataBddLabel_create_from_bdd(enc, bv0));
  bdd_free(dd, bv0);
  AutomataLabel_ptr v1 = label(vars[1]);
  AutomataLabel_ptr results[] = {AutomataLabel_intersection(v1, from_bdd), AutomataLabel_union(v1, from_bdd),
                                 AutomataLabel_intersection(from_bdd, v1), AutomataLabel_complement(from_bdd)};
  for (AutomataLabel_ptr r : results) {
    node_ptr e = AutomataLabel_get_expr(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(letters_of_expr(e, 2), letters_of(r, 2)) << show(e);
    AutomataLabel_destroy(r);
  }
  // The expression computed from the BDD, then kept.
  node_ptr e = AutomataLabel_get_expr(from_bdd);
  EXPECT_EQ(letters_of_expr(e, 2), letters_of_expr(vars[0], 2));
  EXPECT_EQ(AutomataLabel_get_expr(from_bdd), e);
  // get_bdd gives a reference of the caller's.
  bdd_handle got = AutomataBddLabel_get_bdd(AUTOMATA_BDD_LABEL(from_bdd));
  bdd_free(dd, got);
  AutomataLabel_destroy(from_bdd);
  AutomataLabel_destroy(v1);
}

TEST_F(AutomataLabelsTest, PrintLabelPrintsTheExpressionAndRefusesNoFile) {
  AutomataLabel_ptr l = label(AND_(vars[0], NOT_(vars[1])));
  std::FILE* f = std::tmpfile();
  AutomataLabel_print_label(l, env, f);
  EXPECT_EQ(teld_read_back(f), "(v0 & !v1)");
  std::fclose(f);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { AutomataLabel_print_label(l, env, nullptr); }));
  EXPECT_NE(errors().find("File point is NULL"), std::string::npos);
  AutomataLabel_destroy(l);
}

TEST_F(AutomataLabelsTest, HybridLabelConjoinsEventGuardsAndEffects) {
  AutomataHybridLabel_ptr h = AutomataHybridLabel_create();
  node_ptr e = atom("e"), g1 = atom("g1"), g2 = atom("g2"), f = atom("f");
  AutomataHybridLabel_set_event(h, e);
  AutomataHybridLabel_add_guard(h, g1);
  AutomataHybridLabel_add_guard(h, g2);
  AutomataHybridLabel_add_effect(h, f);
  node_ptr expected = op(AND, op(AND, op(AND, e, g1), g2), f);
  EXPECT_EQ(AutomataHybridLabel_compute_expr(h, nodes), expected);
  EXPECT_EQ(AutomataHybridLabel_compute_expr(h, nodes), expected);
  EXPECT_EQ(AutomataLabel_get_expr(AUTOMATA_LABEL(h)), expected);
  // A new guard: rebuilt on the next call.
  node_ptr g3 = atom("g3");
  AutomataHybridLabel_add_guard(h, g3);
  EXPECT_EQ(AutomataLabel_get_expr(AUTOMATA_LABEL(h)), nullptr);
  EXPECT_EQ(AutomataHybridLabel_compute_expr(h, nodes), op(AND, op(AND, op(AND, op(AND, e, g1), g2), g3), f));
  EXPECT_EQ(AutomataLabel_get_label_type(AUTOMATA_LABEL(h)), AUTOMATA_LABEL_HYBRID);
  AutomataHybridLabel_destroy(h);
}

using AutomataLabelsDeathTest = AutomataLabelsTest;

// A hybrid label refuses a set expression, and has no set operations: both
// are faults of the caller's program, which end the process.
TEST_F(AutomataLabelsDeathTest, HybridLabelRefusesExpressionsAndSetOperations) {
  EXPECT_EXIT(automata_create_label_from_expr(AUTOMATA_LABEL_HYBRID, enc, vars[0]), ::testing::ExitedWithCode(4),
              "reached invalid code");
  EXPECT_EXIT(
      {
        AutomataLabel_ptr h = automata_create_label(AUTOMATA_LABEL_HYBRID, enc);
        AutomataLabel_is_sat(h);
      },
      ::testing::ExitedWithCode(4), "reached invalid code");
}

TEST_F(AutomataLabelsTest, CreatorsRefuseUnknownTypesAndHybridCombinators) {
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { automata_create_label(7, enc); }));
  EXPECT_NE(errors().find("Unknown type of label: 7 "), std::string::npos);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { automata_create_combinator(3, enc); }));
  EXPECT_NE(errors().find("Unknown type of label: 3 "), std::string::npos);
  // Hybrid labels have no combinator: refused, and the process goes on.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { automata_create_combinator(AUTOMATA_LABEL_HYBRID, enc); }));
  EXPECT_NE(errors().find("Feature not available."), std::string::npos);
  AutomataLabelCombinator_ptr c = automata_create_combinator(AUTOMATA_LABEL_BDD, enc);
  ASSERT_NE(c, nullptr);
  AutomataLabelCombinator_destroy(c);
}

// ---- Combinator ------------------------------------------------------------------------

class AutomataCombinatorTest : public AutomataLabelsTest {
 protected:
  void SetUp() override {
    AutomataLabelsTest::SetUp();
    automaton = AbstractAutomaton_create();
    combinator = automata_create_combinator(AUTOMATA_LABEL_BDD, enc);
  }
  void TearDown() override {
    AutomataLabelCombinator_destroy(combinator);
    AbstractAutomaton_destroy(automaton);
    AutomataLabelsTest::TearDown();
  }

  struct Piece {
    unsigned letters;
    std::set<int> targets;
  };

  // Combines (expression, location) pairs; the pieces in result order, the
  // input and the output released.
  std::vector<Piece> combine(const std::vector<std::pair<node_ptr, AutomataLoc_ptr>>& input, int n) {
    Set_t pairs = Set_MakeEmpty();
    for (const auto& [e, l] : input) {
      pairs = Set_AddMember(
          pairs, NodeMgr_new_node(nodes, CONS, reinterpret_cast<node_ptr>(label(e)), reinterpret_cast<node_ptr>(l)));
    }
    Set_t out = AutomataLabelCombinator_combine(combinator, pairs);
    std::vector<Piece> pieces;
    Set_Iterator_t it;
    SET_FOREACH(out, it) {
      node_ptr p = static_cast<node_ptr>(Set_GetMember(out, it));
      auto l = AUTOMATA_LABEL(car(p));
      auto s = AUTOMATA_LOC_SET(cdr(p));
      Piece piece{letters_of(l, n), {}};
      Set_t members = AutomataLocSet_get_set(s);
      Set_Iterator_t m;
      SET_FOREACH(members, m)
      piece.targets.insert(AutomataLoc_get_id(static_cast<AutomataLoc_ptr>(Set_GetMember(members, m))));
      pieces.push_back(piece);
      AutomataLabel_destroy(l);
      AutomataLocSet_destroy(s);
      NodeMgr_free_node(nodes, p);
    }
    Set_ReleaseSet(out);
    SET_FOREACH(pairs, it) {
      node_ptr p = static_cast<node_ptr>(Set_GetMember(pairs, it));
      AutomataLabel_destroy(AUTOMATA_LABEL(car(p)));
      NodeMgr_free_node(nodes, p);
    }
    Set_ReleaseSet(pairs);
    return pieces;
  }

  AbstractAutomaton_ptr automaton = nullptr;
  AutomataLabelCombinator_ptr combinator = nullptr;
};

TEST_F(AutomataCombinatorTest, SmallCasesInOrder) {
  AutomataLoc_ptr l1 = new_loc(automaton);
  AutomataLoc_ptr l2 = new_loc(automaton);
  EXPECT_TRUE(combine({}, 2).empty());

  // (TRUE, l) alone: (TRUE, {l}) and (FALSE, {}), without a satisfiability test.
  auto single = combine({{T(), l1}}, 2);
  ASSERT_EQ(single.size(), 2U);
  EXPECT_EQ(single[0].letters, 0xFU);
  EXPECT_EQ(single[0].targets, std::set<int>{1});
  EXPECT_EQ(single[1].letters, 0U);
  EXPECT_TRUE(single[1].targets.empty());

  // (x, l1), (y, l2): x&y {1,2}, y&!x {2}, x&!y {1}, neither {}.
  auto two = combine({{vars[0], l1}, {vars[1], l2}}, 2);
  ASSERT_EQ(two.size(), 4U);
  EXPECT_EQ(two[0].letters, 1U << 3);
  EXPECT_EQ(two[0].targets, (std::set<int>{1, 2}));
  EXPECT_EQ(two[1].letters, 1U << 2);
  EXPECT_EQ(two[1].targets, std::set<int>{2});
  EXPECT_EQ(two[2].letters, 1U << 1);
  EXPECT_EQ(two[2].targets, std::set<int>{1});
  EXPECT_EQ(two[3].letters, 1U << 0);
  EXPECT_TRUE(two[3].targets.empty());

  // Equal labels never split: only the satisfiable pieces stay.
  auto same = combine({{vars[0], l1}, {vars[0], l2}}, 2);
  ASSERT_EQ(same.size(), 2U);
  EXPECT_EQ(same[0].targets, (std::set<int>{1, 2}));
  EXPECT_TRUE(same[1].targets.empty());
}

// Random pairs over 2 to 5 variables: the pieces are disjoint, cover every
// letter, and each has exactly the targets whose labels hold its letters.
// Beyond a single pair every piece kept has a letter.
TEST_F(AutomataCombinatorTest, PiecesAreDisjointCoveringAndExact) {
  std::vector<AutomataLoc_ptr> locs;
  for (int i = 0; i < 4; ++i) locs.push_back(new_loc(automaton));
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_AUTOMATA_COMBINE_SEEDS", {11, 12, 13, 14})) {
    std::mt19937 rng(seed);
    for (int n = 2; n <= kVars; ++n) {
      std::uniform_int_distribution<int> count(1, 4);
      const int k = count(rng);
      std::vector<std::pair<node_ptr, AutomataLoc_ptr>> input;
      std::uniform_int_distribution<int> which(0, 3);
      for (int i = 0; i < k; ++i) {
        node_ptr e = random_expr(rng, n, 2);
        const int target = which(rng);
        input.emplace_back(e, locs[target]);
      }
      auto pieces = combine(input, n);
      const auto full = static_cast<unsigned>((1ULL << (1U << n)) - 1);
      unsigned covered = 0;
      for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (k > 1) {
          EXPECT_NE(p.letters, 0U) << "an empty piece kept";
        }
        EXPECT_EQ(covered & p.letters, 0U) << "pieces overlap";
        covered |= p.letters;
        for (unsigned m = 0; m < (1U << n); ++m) {
          if ((p.letters >> m & 1U) == 0) continue;
          std::set<int> expected;
          for (const auto& [e, l] : input) {
            if (eval(e, m)) expected.insert(AutomataLoc_get_id(l));
          }
          EXPECT_EQ(p.targets, expected) << "letter " << m;
        }
      }
      EXPECT_EQ(covered, full) << "pieces do not cover every letter";
    }
  }
}

}  // namespace
