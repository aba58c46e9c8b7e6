// LTL with SMT atoms to boolean LTL: one variable per relation, boolean
// relations kept, and every all-SMT constraint compared with z3, which
// decides for each combination of truth values whether the predicates can
// take it together; a cluster with more models than the bound is refused.
#include <map>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zolt_enc_fixture.h"
#include "hybrid/core/hreltl/ZoltLtlSat.h"

namespace {

// Turns formulas over integer and real relations into formulas over boolean variables and checks
// the results by trying truth values. A translator first replaces the relations and remembers each
// variable with its predicate; the all-SMT constraint is then built from what it has gathered, so
// abstraction has to come before that request. The expected answers come from z3, run on an
// SMT-LIB copy of the predicates, or are worked out by hand in the test. Calls that may report an
// error run inside ErrorMgr_protect, whose result tells whether they finished.
constexpr const char* kModel =
    "MODULE main\n"
    "VAR x : integer; z : integer; r : real; b : boolean;\n";
// These are the model's variables under the same names, with SMT-LIB sorts. A variable used in
// both texts of a case has to be declared in both places with matching types.
constexpr const char* kDeclarations =
    "(declare-const x Int)\n(declare-const z Int)\n(declare-const r Real)\n(declare-const b Bool)\n";

// The model has to be set up before the layer and the translator are made, and the translator is
// destroyed before Tavox and the encoder's environment, on which it was built.
class HreltlLtlSatTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    Tavox_Init(env);
    setup(kModel);
    layer = SymbTable_create_layer(st, "ltlsat", SYMB_LAYER_POS_BOTTOM);
    translator = ZoltLtlSat_translator_create(zenc, layer);
  }
  void TearDown() override {
    ZoltLtlSat_translator_destroy(translator);
    Tavox_Quit(env);
    ZoltEncTest::TearDown();
  }

  // The value of a boolean combination of variables under an assignment.
  bool eval(node_ptr e, const std::map<node_ptr, bool>& values) {
    // Only the listed connectives are taken apart; every other node has to be a key of the map and
    // is found by its address. ADD_FAILURE is used for a missing key because the ASSERT macros
    // work only in functions that return void; the value false merely lets the evaluation go on.
    switch (node_get_type(e)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case NOT:
        return !eval(car(e), values);
      case AND:
        return eval(car(e), values) && eval(cdr(e), values);
      case OR:
        return eval(car(e), values) || eval(cdr(e), values);
      case IFF:
        return eval(car(e), values) == eval(cdr(e), values);
      default: {
        auto it = values.find(e);
        if (it == values.end()) {
          ADD_FAILURE() << "not a predicate variable: " << text_of(e);
          return false;
        }
        return it->second;
      }
    }
  }

  ZoltLtlSat_translator_ptr translator = nullptr;
  SymbLayer_ptr layer = nullptr;
};

struct AllSmtCase {
  const char* what;
  std::vector<std::pair<const char*, const char*>> preds;  // model text, SMT-LIB text
};

TEST_F(HreltlLtlSatTest, EveryAllSmtConstraintIsTheSetOfConsistentCombinations) {
  // Some cases depend on x and z being integers. Between x > 0 and x < 2 lies only 1, so x != 1
  // can't hold as well, though over the reals it could. Likewise x + z = 3 and x - z = 4 give 2x =
  // 7, which no integer solves.
  const std::vector<AllSmtCase> cases = {
      {"disjoint bounds", {{"x < 1", "(< x 1)"}, {"x > 2", "(> x 2)"}}},
      {"two clusters", {{"x < 1", "(< x 1)"}, {"x > 2", "(> x 2)"}, {"r = 2", "(= r 2.0)"}, {"r > 1", "(> r 1.0)"}}},
      {"a chain", {{"x < z", "(< x z)"}, {"z < 0", "(< z 0)"}, {"x > 0", "(> x 0)"}}},
      {"integers between bounds", {{"x > 0", "(> x 0)"}, {"x < 2", "(< x 2)"}, {"x != 1", "(distinct x 1)"}}},
      {"no variable", {{"1 < 2", "(< 1 2)"}}},
      {"arithmetic", {{"x + z = 3", "(= (+ x z) 3)"}, {"x - z = 4", "(= (- x z) 4)"}}},
  };
  int combinations = 0;
  for (const AllSmtCase& c : cases) {
    // A new translator for each case keeps the predicates of earlier cases out of the constraint.
    // It replaces the fixture's member, so TearDown destroys the last one.
    ZoltLtlSat_translator_destroy(translator);
    translator = ZoltLtlSat_translator_create(zenc, layer);
    std::vector<node_ptr> vars;
    for (const auto& [text, smt] : c.preds) {
      node_ptr p = expr(text);
      node_ptr v = Nil;
      ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { v = ZoltLtlSat_translator_smt_to_bool(env, translator, p, nullptr); }))
          << err_text();
      vars.push_back(v);
    }
    node_ptr g = Nil;
    ASSERT_TRUE(
        ErrorMgr_protect(errmgr, [&] { g = ZoltLtlSat_translator_get_allsat_expression(env, translator, Nil); }))
        << c.what << ": " << err_text();
    const int n = static_cast<int>(c.preds.size());
    // Bit i holds the truth value of predicate i, and vars[i] is its variable. For the disjoint
    // bounds, bits = 1 makes x < 1 true and x > 2 false, so the script asserts (< x 1) and (not (>
    // x 2)), which is satisfiable; bits = 3 asserts both and is not.
    for (int bits = 0; bits < (1 << n); ++bits) {
      std::map<node_ptr, bool> values;
      std::string script = kDeclarations;
      for (int i = 0; i < n; ++i) {
        const bool on = (bits >> i & 1) != 0;
        values[vars[i]] = on;
        script +=
            std::string("(assert ") + (on ? c.preds[i].second : "(not " + std::string(c.preds[i].second) + ")") + ")\n";
      }
      script += "(check-sat)\n";
      const std::string answer = smt_test::run_solver_text("z3", script);
      // The answer is matched at position 0 only, so "unsat" is not mistaken for "sat" and a
      // trailing newline does no harm. Any other text, such as an error from the solver, stops the
      // test instead of counting as inconsistent.
      const bool consistent = answer.rfind("sat", 0) == 0;
      ASSERT_TRUE(consistent || answer.rfind("unsat", 0) == 0) << answer;
      EXPECT_EQ(eval(g, values), consistent) << c.what << " combination " << bits << ": " << text_of(g);
      ++combinations;
    }
  }
  // The total is the sum of 2^n over the cases: 4 + 16 + 8 + 8 + 2 + 4 = 42.
  RecordProperty("combinations_checked_against_z3", combinations);
}

TEST_F(HreltlLtlSatTest, OneVariablePerRelationAndBooleanRelationsStay) {
  node_ptr lt = expr("x < 1");
  node_ptr f = node(AND, node(OP_GLOBAL, lt),
                    node(AND, node(OP_FUTURE, node(AND, lt, expr("b = TRUE"))), node(OP_NEXT, expr("r >= x"))));
  node_ptr abstracted = Nil;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    abstracted = ZoltLtlSat_translator_smt_to_bool(env, translator, f, nullptr);
  })) << err_text();
  const auto& vars = ZoltLtlSat_translator_get_var_pred(translator);
  // The relation x < 1 occurs twice in f and b = TRUE gets no variable, which leaves two entries
  // in the order of first occurrence: x < 1, then r >= x.
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(text_of(vars[0].first), "\"__x < 1__\"");
  EXPECT_EQ(text_of(abstracted), "( G \"__x < 1__\" & ( F (\"__x < 1__\" & b = TRUE) &  X \"__r >= x__\"))");
  EXPECT_EQ(text_of(ZoltLtlSat_translator_get_pred(translator, vars[1].first)), "r >= x");
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, vars[0].first));
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(zenc), "ltlsat"));
}

TEST_F(HreltlLtlSatTest, AClusterBeyondTheBoundIsRefusedWhole) {
  // Both relations read x and so belong to one cluster, and all four combinations are possible: x
  // = 0, z = 1 satisfies both, x = 1, z = 2 only the first, x = 0, z = 0 only the second and x =
  // 1, z = 1 neither. A bound of 3 is one too few.
  ZoltLtlSat_translator_set_model_bound(translator, 3);
  node_ptr v = Nil;
  ASSERT_TRUE(ErrorMgr_protect(
      errmgr, [&] { v = ZoltLtlSat_translator_smt_to_bool(env, translator, expr("x < z & x < 1"), nullptr); }));
  node_ptr g = Nil;
  EXPECT_FALSE(
      ErrorMgr_protect(errmgr, [&] { g = ZoltLtlSat_translator_get_allsat_expression(env, translator, Nil); }));
  // The report ends the protected region before the assignment, so g keeps its Nil. The translator
  // keeps its predicates and can be asked again with a larger bound.
  EXPECT_EQ(g, Nil);
  EXPECT_NE(err_text().find("the predicates take more than 3 combinations of values: no all-SMT constraint is made"),
            std::string::npos);
  // Four combinations are within a bound of 4.
  ZoltLtlSat_translator_set_model_bound(translator, 4);
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { g = ZoltLtlSat_translator_get_allsat_expression(env, translator, Nil); }))
      << err_text();
  EXPECT_NE(g, Nil);
}

TEST_F(HreltlLtlSatTest, AnExtraConstraintNarrowsTheCombinations) {
  node_ptr v = Nil;
  ASSERT_TRUE(ErrorMgr_protect(
      errmgr, [&] { v = ZoltLtlSat_translator_smt_to_bool(env, translator, expr("x < 1"), nullptr); }));
  node_ptr g = Nil;
  // With x = 5 as the extra constraint, x < 1 can only be false; without it both values would be
  // possible.
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    g = ZoltLtlSat_translator_get_allsat_expression(env, translator, expr("x = 5"));
  })) << err_text();
  EXPECT_FALSE(eval(g, {{v, true}}));
  EXPECT_TRUE(eval(g, {{v, false}}));
}

TEST_F(HreltlLtlSatTest, TheOneCallEntryConjoinsTheConstraintAndDropsItsLayer) {
  SymbLayer_ptr own = SymbTable_create_layer(st, "one_call", SYMB_LAYER_POS_BOTTOM);
  node_ptr f = node(OP_GLOBAL, node(AND, expr("x < 1"), expr("x > 2")));
  node_ptr result = Nil;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { result = ZoltLtlSat_get_ltl_no_smt(env, zenc, f, own); })) << err_text();
  // No x is below 1 and above 2 at once, so three of the four combinations are joined by |. They
  // stand beside the G formula as its conjunct, not under the G.
  EXPECT_EQ(
      text_of(result),
      "( G (\"__x < 1__\" & \"__x > 2__\") & (((\"__x < 1__\" & !\"__x > 2__\") | (!\"__x < 1__\" & \"__x > 2__\")) "
      "| (!\"__x < 1__\" & !\"__x > 2__\")))")
      << text_of(result);
  // The call removes the layer it was given from the symbol table and from the encoder, so own
  // must not be used after it.
  EXPECT_EQ(SymbTable_get_layer(st, "one_call"), nullptr);
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(zenc), "one_call"));
}

}  // namespace

namespace {

// A boolean that a relation reads stays tied to the relation's variable:
// with b, x = (b ? 1 : 2) and x = 2 never hold together; without b they
// hold or fail together.
TEST_F(HreltlLtlSatTest, TheBooleansARelationReadsStayInItsCombinations) {
  node_ptr tied = Nil;
  node_ptr two = Nil;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    tied = ZoltLtlSat_translator_smt_to_bool(env, translator, expr("x = (b ? 1 : 2)"), nullptr);
    two = ZoltLtlSat_translator_smt_to_bool(env, translator, expr("x = 2"), nullptr);
  })) << err_text();
  node_ptr g = Nil;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { g = ZoltLtlSat_translator_get_allsat_expression(env, translator, Nil); }))
      << err_text();
  // The constraint mentions b itself next to the two new variables, so b needs a value in the map
  // too; eval would otherwise report it as unknown.
  node_ptr b = expr("b");
  for (bool vb : {false, true}) {
    for (bool vt : {false, true}) {
      for (bool v2 : {false, true}) {
        // Without b the first relation is x = 2 itself; with b it is
        // x = 1, which rules out x = 2.
        const bool possible = vb ? !(vt && v2) : vt == v2;
        EXPECT_EQ(eval(g, {{b, vb}, {tied, vt}, {two, v2}}), possible) << vb << vt << v2 << " " << text_of(g);
      }
    }
  }
}

}  // namespace
