// Core extraction on small LTL models: weakened cores stay unsatisfiable
// and no further replacement keeps them so, under every picking policy;
// strengthened formulas stay satisfiable; refusals leave the tables and
// the model as they were.
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/mc/mc_fixture.h"
#include "extension/core/cores/CoreExtractor.h"
#include "extension/core/cores/cores.h"
#include "extension/core/cores/PolarityMap.h"
#include "teld_test_logged.h"

namespace {

// The tests pick properties by position, so the order of these lines matters. Positions 0 and 3
// are unsatisfiable: G a clashes with F !a, and G c with the !c that X (a U !c) must reach.
// Position 1 is satisfiable, and position 2 holds the past operator O. In position 0 the conjunct
// G b takes no part in the clash, which gives the extraction something to drop.
const char* kModel =
    "MODULE main\n"
    "VAR a : boolean; b : boolean; c : boolean;\n"
    "LTLSPEC G a & F !a & G b\n"
    "LTLSPEC a | b\n"
    "LTLSPEC G (a -> O b)\n"
    "LTLSPEC G c & (F !c | G b) & X (a U !c)\n";

// Helpers around an extraction: printing a formula, capturing the log, checking satisfiability,
// counting the symbol table's layers, and testing a core for minimality. They share env and st of
// the fixture below, so they work on whichever model was loaded last.
class CoresExtractTest : public McTest {
 protected:
  // The printed text is a heap string: it is copied and then released with MMfree. A null result
  // gives empty text.
  std::string show(node_ptr n) {
    char* s = sprint_node(MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string out = s != nullptr ? s : "";
    MMfree(s);
    return out;
  }
  // What the logger wrote while body ran.
  template <typename Body>
  std::string logged(Body&& body) {
    return teld_logged(env, std::forward<Body>(body));
  }
  int sat(node_ptr f) { return cores_ltl_utils_sat_check(env, f, nullptr); }
  // Read before and after an extraction, so that a layer left behind by a satisfiability check
  // shows up as a difference.
  size_t layer_count() { return static_cast<size_t>(NodeList_get_length(SymbTable_get_layers(st))); }

  // Whether no node below the root of the extracted tree can be weakened
  // further with the formula staying unsatisfiable.
  void expect_minimal(node_ptr core) {
    // The swaps below act on a tree built for this check; the core expression passed in is left
    // for the failure messages.
    Cnode_ptr t = property_utils_build_cformula(env, core, nullptr, true, false);
    std::vector<Cnode_ptr> nodes_of;
    std::vector<Cnode_ptr> stack{t};
    // The nodes are gathered in full before the first swap, because a swap changes the tree being
    // walked. A unary operator pushes a null right child, which is dropped when popped.
    while (!stack.empty()) {
      Cnode_ptr n = stack.back();
      stack.pop_back();
      if (n == nullptr) continue;
      // The root is left out: putting TRUE there is satisfiable whatever the formula was, so it
      // would say nothing. Constants are left out because they have nothing more to give up.
      if (n != t && !Cnode_is_boolean(n)) nodes_of.push_back(n);
      if (Cnode_is_atomic(n)) continue;
      stack.push_back(Cnode_get_left(n));
      stack.push_back(Cnode_get_right(n));
    }
    for (Cnode_ptr n : nodes_of) {
      const bool positive = Cnode_get_polarity(n) == CNODE_POLARITY_POSITIVE;
      // The weakening constant is TRUE at a positive occurrence and FALSE at any other. In G a & F
      // !a the first a becomes TRUE and the second, below one negation, FALSE; G TRUE & F !a and G
      // a & F !FALSE are both satisfiable, so neither literal can go.
      Cnode_ptr k = Cores_Cnode_create_boolean_node(env, positive);
      t = Cores_Cnode_replace(t, n, k);
      EXPECT_EQ(sat(property_utils_build_sexpr(t)), CORES_CHECK_SAT)
          << "replacing " << show(Cnode_get_original(n)) << " in " << show(core);
      // The node goes back before the next one is tried, so each is tested alone. The constant is
      // then outside the tree and is destroyed by itself; the tree is whole again when it is
      // destroyed at the end.
      t = Cores_Cnode_replace(t, k, n);
      Cnode_destroy(k);
    }
    Cores_Cnode_destroy_tree(t);
  }
};

TEST_F(CoresExtractTest, AnUnsatisfiableFormulaShrinksToAMinimalCoreUnderEveryPolicy) {
  ASSERT_TRUE(load(kModel)) << problems;
  for (int spec : {0, 3}) {
    for (int policy = 1; policy <= 4; ++policy) {
      // A property made anew for each policy, so no run starts from one that an earlier extraction
      // has handled.
      Prop_ptr p = property(ltl_props()[spec], Prop_Ltl);
      const size_t layers = layer_count();
      Cores_CoreExtractor_ptr x = Cores_CoreExtractor_create(env);
      Cores_CoreExtractor_set_pick_policy(x, policy);
      Cores_CoreExtractor_set_algorithm_type(x, 1);
      int r = 0;
      ASSERT_TRUE(guarded([&] { r = Cores_CoreExtractor_extract_core(x, p); }));
      // Results of 2 and up stand for an extraction carried through; further down, 1 is a
      // satisfiable formula refused and 0 a model refused.
      EXPECT_GE(r, 2);
      node_ptr core = Cores_CoreExtractor_get_extracted_formula(x);
      // The exact text is compared for position 0, where dropping G b leaves the two clashing
      // conjuncts. For position 3 the checks are that the core is unsatisfiable and minimal.
      if (spec == 0) {
        EXPECT_EQ(show(core), "( G a &  F !a)") << "policy " << policy;
      }
      EXPECT_EQ(sat(core), CORES_CHECK_UNSAT) << show(core);
      expect_minimal(core);
      Cores_CoreExtractor_destroy(x);
      // Counted after the extraction, the checks of expect_minimal and the extractor's
      // destruction, so a layer kept by any of them fails here.
      EXPECT_EQ(layer_count(), layers) << "the checks' layers are gone";
    }
  }
  // Under constrained enqueueing too.
  Prop_ptr p = property(ltl_props()[3], Prop_Ltl);
  // No algorithm type is set here, and the core is checked for being unsatisfiable but not for
  // minimality.
  Cores_CoreExtractor_ptr x = Cores_CoreExtractor_create(env);
  Cores_CoreExtractor_set_pick_policy(x, 2);
  Cores_CoreExtractor_set_options(x, CORES_OPT_CONSTRAINED_ADD);
  int r = 0;
  ASSERT_TRUE(guarded([&] { r = Cores_CoreExtractor_extract_core(x, p); }));
  EXPECT_GE(r, 2);
  node_ptr core = Cores_CoreExtractor_get_extracted_formula(x);
  EXPECT_EQ(sat(core), CORES_CHECK_UNSAT) << show(core);
  Cores_CoreExtractor_destroy(x);
}

// Works in three stages: the literal and simplification passes called directly on a hand-built
// tree, then both switched on by option in a real extraction, and last the entry point that takes
// an option record.
TEST_F(CoresExtractTest, PureLiteralsBecomeConstants) {
  // On names of their own: b and c occur positively only, a both ways.
  auto* ustrings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
  // Gives a bare ATOM, not the dotted name of a flattened property, so that a, b and c each get an
  // entry of their own in the polarity map.
  auto name = [&](const char* n) {
    return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(ustrings, n)), Nil);
  };
  node_ptr a = name("a"), b = name("b"), c = name("c");
  // G (a | b) & (F !a & (c U !a)): a occurs once positively and twice under a negation, while b
  // and c have no negated occurrence. So b and c may become TRUE and a must stay.
  node_ptr f = op(AND, op(OP_GLOBAL, op(OR, a, b)), op(AND, op(OP_FUTURE, op(NOT, a)), op(UNTIL, c, op(NOT, a))));
  PolarityMap_ptr map = PolarityMap_create();
  Cnode_ptr t = property_utils_build_cformula(env, f, map, true, false);
  hash_ptr replacements = new_assoc();
  t = Cnode_Opt_pure_literal_optimization(env, t, map, replacements);
  char* s = Cnode_sprint(t);
  EXPECT_EQ(std::string(s), "((G (a | TRUE)) & ((F (! a)) & (TRUE U (! a))))");
  MMfree(s);
  int replaced = 0;
  // The keys are the literals taken out of the tree. They no longer hang under t, so destroying t
  // would miss them; the callback frees them while counting.
  assoc_foreach(
      replacements,
      [](void* key, void*, void* arg) -> assoc_retval {
        ++*static_cast<int*>(arg);
        Cores_Cnode_destroy_tree(static_cast<Cnode_ptr>(key));
        return ASSOC_CONTINUE;
      },
      &replaced);
  EXPECT_EQ(replaced, 2);
  free_assoc(replacements);

  // G (a | TRUE) folds to TRUE, and the conjunction over it stays.
  bool changed = false;
  hash_ptr folded = new_assoc();
  // Fetched before the simplification, which puts a constant in this place; afterwards t no longer
  // leads to the old subtree.
  Cnode_ptr g = Cnode_get_left(t);
  Cnode_ptr now = Cnode_Opt_simplify_formula(env, t, folded, true, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(now, t);
  s = Cnode_sprint(t);
  EXPECT_EQ(std::string(s), "(TRUE & ((F (! a)) & (TRUE U (! a))))");
  MMfree(s);
  // Pruned: only the outermost folded node is recorded, whole again.
  EXPECT_NE(find_assoc(folded, g), nullptr);
  EXPECT_EQ(find_assoc(folded, Cnode_get_left(g)), nullptr);
  s = Cnode_sprint(g);
  EXPECT_EQ(std::string(s), "(G (a | TRUE))");
  MMfree(s);
  Cores_Cnode_destroy_tree(g);
  free_assoc(folded);
  // TRUE U x folds to nothing; F of a constant would.
  Cnode_ptr u = Cnode_get_right(Cnode_get_right(t));
  changed = false;
  Cnode_Opt_simplify_formula(env, u, nullptr, true, &changed);
  EXPECT_FALSE(changed);
  Cores_Cnode_destroy_tree(t);
  PolarityMap_destroy(map);

  // In an extraction the dotted names of a flattened property share the
  // value "." of their dot and so one entry: the core is still one.
  ASSERT_TRUE(load(kModel)) << problems;
  Prop_ptr p = property(ltl_props()[3], Prop_Ltl);
  node_ptr core = Nil;
  logged([&] {
    ASSERT_TRUE(guarded([&] { core = Cores_CoreExtractor_ExtractCore(env, p, CORES_OPT_PURE_LITERALS, 2, 1, 1, -1); }));
  });
  ASSERT_NE(core, Nil);
  EXPECT_EQ(sat(core), CORES_CHECK_UNSAT) << show(core);

  // Simplification folds the constants of the pure-literal pass.
  core = Nil;
  // The result is set back to Nil beforehand, so the core of the previous extraction cannot
  // satisfy the checks that follow.
  logged([&] {
    ASSERT_TRUE(guarded([&] {
      core = Cores_CoreExtractor_ExtractCore(env, p, CORES_OPT_PURE_LITERALS | CORES_OPT_SIMPLIFY, 3, 1, 1, -1);
    }));
  });
  ASSERT_NE(core, Nil);
  EXPECT_EQ(sat(core), CORES_CHECK_UNSAT) << show(core);

  // The entailment report compares the property's and the core's checks.
  const std::string report = logged([&] {
    ASSERT_TRUE(guarded([&] {
      core =
          Cores_CoreExtractor_ExtractCore(env, property(ltl_props()[0], Prop_Ltl), CORES_OPT_ENTAILMENT, 1, 1, 1, -1);
    }));
  });
  // Input and core are both unsatisfiable, so each entails the other and their sets of states are
  // equal; hence three times True.
  EXPECT_NE(
      report.find("Entailment check\nChecking if input formula entails output formula\n"
                  "-- bdd entailed(in, out): True\nChecking if output formula entails input formula\n"
                  "-- bdd entailed(out, in): True\nChecking if input bdd = output bdd\n-- bdd_in == bdd_out: True\n"),
      std::string::npos)
      << report;

  // The whole-extraction entry: done, and an error for a refused property.
  ExtractCoreLtlSpecOpts o;
  ExtractCoreLtlSpecOpts_init(&o);
  o.pick_policy = 1;
  o.algorithm_type = 1;
  logged([&] { EXPECT_EQ(Cores_extract_core_ltlspec(env, property(ltl_props()[0], Prop_Ltl), &o), 0); });
  logged([&] {
    // The property with O raises an error, which ErrorMgr_protect catches and turns into false;
    // the plain return value 0 stands for success.
    EXPECT_FALSE(
        ErrorMgr_protect(errmgr, [&] { Cores_extract_core_ltlspec(env, property(ltl_props()[2], Prop_Ltl), &o); }));
  });
}

TEST_F(CoresExtractTest, ASatisfiableFormulaStrengthensAndStaysSatisfiable) {
  ASSERT_TRUE(load(kModel)) << problems;
  Prop_ptr p = property(ltl_props()[1], Prop_Ltl);
  Cores_CoreExtractor_ptr x = Cores_CoreExtractor_create(env);
  Cores_CoreExtractor_set_pick_policy(x, 2);
  // With this option a satisfiable input is strengthened instead of refused. From a | b one
  // disjunct can be dropped, leaving a or b by the order of picking; making that literal FALSE as
  // well would be unsatisfiable, so it stays.
  Cores_CoreExtractor_set_options(x, CORES_OPT_ADOPT_TYPE);
  int r = 0;
  ASSERT_TRUE(guarded([&] { r = Cores_CoreExtractor_extract_core(x, p); }));
  EXPECT_GE(r, 2);
  node_ptr f = Cores_CoreExtractor_get_extracted_formula(x);
  EXPECT_TRUE(show(f) == "a" || show(f) == "b") << show(f);
  EXPECT_EQ(sat(f), CORES_CHECK_SAT);
  Cores_CoreExtractor_destroy(x);

  // Weakening a satisfiable formula without adopting the type is refused.
  x = Cores_CoreExtractor_create(env);
  Cores_CoreExtractor_set_pick_policy(x, 1);
  const std::string err = logged([&] { ASSERT_TRUE(guarded([&] { r = Cores_CoreExtractor_extract_core(x, p); })); });
  // The refusal is a return value with a logged message, not a raised error: guarded succeeds.
  EXPECT_EQ(r, 1);
  EXPECT_NE(err.find("Trying to weaken a sat formula"), std::string::npos) << err;
  Cores_CoreExtractor_destroy(x);
}

TEST_F(CoresExtractTest, PastOperatorsStopTheExtractionAndLeaveTheModelAlone) {
  ASSERT_TRUE(load(kModel)) << problems;
  Prop_ptr p = property(ltl_props()[2], Prop_Ltl);
  const size_t layers = layer_count();
  // Layers and variables are both counted, as the error leaves the extraction half way and
  // whatever it had added must be gone again.
  const int vars = SymbTable_get_vars_num(st);
  Cores_CoreExtractor_ptr x = Cores_CoreExtractor_create(env);
  Cores_CoreExtractor_set_pick_policy(x, 1);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Cores_CoreExtractor_extract_core(x, p); }));
  EXPECT_NE(err_text().find("Past operators not handled"), std::string::npos);
  EXPECT_EQ(layer_count(), layers);
  EXPECT_EQ(SymbTable_get_vars_num(st), vars);
  Cores_CoreExtractor_destroy(x);
}

// A DEFINE is enough for the refusal, even in an otherwise plain model with one boolean.
TEST_F(CoresExtractTest, AModelBeyondVariablesIsRefused) {
  ASSERT_TRUE(load("MODULE main\nVAR a : boolean;\nDEFINE d := !a;\nLTLSPEC G a & F d\n")) << problems;
  Prop_ptr p = property(ltl_props()[0], Prop_Ltl);
  Cores_CoreExtractor_ptr x = Cores_CoreExtractor_create(env);
  Cores_CoreExtractor_set_pick_policy(x, 1);
  // Starts at -1, so that the 0 expected below must come from the call.
  int r = -1;
  const std::string err = logged([&] { ASSERT_TRUE(guarded([&] { r = Cores_CoreExtractor_extract_core(x, p); })); });
  EXPECT_EQ(r, 0);
  EXPECT_NE(err.find("the current model cannot be used for satisfiability"), std::string::npos);
  Cores_CoreExtractor_destroy(x);
}

}  // namespace
