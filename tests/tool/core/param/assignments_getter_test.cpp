// The assignments of parameters that satisfy a constraint, enumerated over
// the SMT encoding, against brute force over the parameters' ranges and
// the models z3 finds.
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/wff/ExprMgr.h"
#include "tool/core/param/param_inst_fixture.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "smt/solver_process.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeList.h"
#include "tool/core/param/param_refinement/TeldAssignmentsGetter.h"
#include "tool/core/param/param_refinement/TeldGetParamRegion.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/tool_seeds.h"

namespace {

// Checks the enumeration of parameter values against answers worked out independently. The
// specification mixes a boolean, two small ranges and an unbounded integer, so that finite, empty
// and infinite solution sets can be asked for. One getter serves the successive queries of a test:
// each query installs a layer with the chosen parameters, evaluates, reads the results and clears
// both. Random constraints are judged by substitution over the whole grid and by z3, and the last
// test maps a trace back to a candidate assignment.
const char* const kGetterSpec =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  PARAMETER p : boolean;\n"
    "  PARAMETER N : 0..6;\n"
    "  PARAMETER M : 0..3;\n"
    "  PARAMETER K : integer;\n"
    "  INPUT PORT x : boolean;\n";

class AssignmentsGetterTest : public ParamInstTest {
 protected:
  void SetUp() override {
    ParamInstTest::SetUp();
    load(kGetterSpec);
  }
  // The getter was created on w's environment, so it goes before the base fixture takes down its
  // own state.
  void TearDown() override {
    if (getter != nullptr) TeldAssignmentsGetter_destroy(getter);
    ParamInstTest::TearDown();
  }

  // The printed assignments of constraint over the named parameters (each
  // sorted "N=2,M=1"), or "error" / "unsat".
  std::set<std::string> get(const std::string& constraint, std::set<std::string> names, int bound = 256) {
    std::set<std::string> out;
    EXPECT_TRUE(w->guarded([&] {
      // Created on first use and kept for later calls of the same test, which is why the bound is
      // set again on each call.
      if (getter == nullptr) getter = TeldAssignmentsGetter_create(w->env);
      TeldAssignmentsGetter_set_bound(getter, bound);
      Set_t set = Set_MakeEmpty();
      for (const std::string& n : names) set = Set_AddMember(set, w->atom(n.c_str()));
      TeldAssignmentsGetter_set_layer_from_component(getter, comp("top"), set);
      Set_ReleaseSet(set);
      TeldAssignmentsGetter_evaluate_expr(getter, w->formula(constraint));
      // The status words share the set with the assignments, so comparing the result also checks
      // the status: a lone "N=2" does not match when an error was reported as well.
      if (TeldAssignmentsGetter_is_expression_error(getter)) out.insert("error");
      if (TeldAssignmentsGetter_is_expression_unsat(getter)) out.insert("unsat");
      Set_t found = TeldAssignmentsGetter_get_assignments(getter);
      for (Set_Iterator_t it = Set_GetFirstIter(found); found != nullptr && !Set_IsEndIter(it);
           it = Set_GetNextIter(it)) {
        std::set<std::string> pairs;
        // An assignment is a list of pairs, the parameter in car and its value in cdr. The
        // std::set orders them as text, capitals first, so the list order does not matter:
        // M=1,N=2,p=TRUE.
        for (node_ptr l = static_cast<node_ptr>(Set_GetMember(found, it)); l != Nil; l = cdr(l)) {
          pairs.insert(w->show(car(car(l))) + "=" + w->show(cdr(car(l))));
        }
        std::string text;
        for (const std::string& p : pairs) text += (text.empty() ? "" : ",") + p;
        out.insert(text);
      }
      if (found != nullptr) Set_ReleaseSet(found);
      TeldAssignmentsGetter_clear_assignments(getter);
      TeldAssignmentsGetter_clear_symb_layer(getter);
    })) << w->errors();
    return out;
  }

  TeldAssignmentsGetter_ptr getter = nullptr;
};

TEST_F(AssignmentsGetterTest, SmallConstraintsBoundsAndErrors) {
  EXPECT_EQ(get("TRUE", {"p"}), (std::set<std::string>{"p=FALSE", "p=TRUE"}));
  EXPECT_EQ(get("N >= 2 & N <= 4", {"N"}), (std::set<std::string>{"N=2", "N=3", "N=4"}));
  EXPECT_EQ(w->errors().find("Warning: assignments bound"), std::string::npos);
  // Three values satisfy the constraint but the bound is 2. Which two are kept is left open; the
  // number and the warning are checked.
  EXPECT_EQ(get("N >= 2 & N <= 4", {"N"}, 2).size(), 2u);
  EXPECT_NE(w->errors().find("Warning: assignments bound for component type reached.\n2 assignments have been "
                             "considered.\n"),
            std::string::npos);
  // The constraint does not mention the range 0..6, so unsat shows that the declared range takes
  // part in the search.
  EXPECT_EQ(get("N > 6", {"N"}), (std::set<std::string>{"unsat"}));
  // Nothing declared: satisfiable, but no assignment.
  EXPECT_EQ(get("TRUE", {}), (std::set<std::string>{}));
  // K has no range, so TRUE has infinitely many solutions and must be reported as an error, not
  // listed up to the bound.
  EXPECT_EQ(get("TRUE", {"K"}), (std::set<std::string>{"error"}));
  EXPECT_NE(w->errors().find("Error: trying to get finite numbers of assignments from expression: 'TRUE', but"),
            std::string::npos);
  // Bound 0 reads no model.
  EXPECT_EQ(get("TRUE", {"p"}, 0), (std::set<std::string>{"unsat"}));
}

TEST_F(AssignmentsGetterTest, SeededConstraintsGiveExactlyTheirSolutions) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(w->env);
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8})) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Both tables are indexed by op and must keep the same order. For example coef 2, minus, op 2,
    // c 3 and with_p give 2 * N - M = 3 & p, whose solutions are M=1,N=2,p=TRUE and
    // M=3,N=3,p=TRUE.
    const char* const ops[] = {" < ", " <= ", " = ", " != ", " >= ", " > "};
    const char* const smt_ops[] = {"<", "<=", "=", "distinct", ">=", ">"};
    const int coef = pick(1, 3);
    const bool plus = pick(0, 1) != 0;
    const int op = pick(0, 5);
    const int c = pick(0, 9);
    // Without p in the text, p is free and each solution for N and M appears with both its values.
    // N = M then has solutions for 0..3, so an empty result can come only from the variant with p.
    const bool with_p = pick(0, 1) != 0;
    const std::string text = std::to_string(coef) + " * N" + (plus ? " + " : " - ") + "M" + ops[op] +
                             std::to_string(c) + (with_p ? " & p" : " | N = M");
    // The same constraint for z3.
    const std::string lhs = std::string("(") + (plus ? "+" : "-") + " (* " + std::to_string(coef) + " N) M)";
    const std::string atom = std::string("(") + smt_ops[op] + " " + lhs + " " + std::to_string(c) + ")";
    const std::string smt = with_p ? "(and " + atom + " p)" : "(or " + atom + " (= N M))";
    SCOPED_TRACE(text);
    std::set<std::string> expected;
    node_ptr f = w->formula(text);
    for (int n = 0; n <= 6; ++n) {
      for (int m = 0; m <= 3; ++m) {
        for (int p = 0; p <= 1; ++p) {
          node_ptr v = TeldNode_substitute(w->nodes, f, w->atom("N"), w->num(n));
          v = TeldNode_substitute(w->nodes, v, w->atom("M"), w->num(m));
          v = TeldNode_substitute(w->nodes, v, w->atom("p"), p ? ExprMgr_true(exprs) : ExprMgr_false(exprs));
          v = ExprMgr_simplify(exprs, TeldComponent_get_symb_table(comp("top")), v);
          // With all three parameters replaced the formula must fold to a constant; without this
          // check anything else would count silently as not satisfied.
          ASSERT_TRUE(ExprMgr_is_true(exprs, v) || ExprMgr_is_false(exprs, v)) << w->show(v);
          if (ExprMgr_is_true(exprs, v)) {
            expected.insert("M=" + std::to_string(m) + ",N=" + std::to_string(n) + ",p=" + (p ? "TRUE" : "FALSE"));
          }
        }
      }
    }
    // z3's models of the constraint over the ranges, one query per
    // valuation.
    std::string script = "(declare-const N Int)\n(declare-const M Int)\n(declare-const p Bool)\n(assert " + smt +
                         ")\n(assert (and (<= 0 N 6) (<= 0 M 3)))\n";
    std::vector<std::string> valuations;
    for (int n = 0; n <= 6; ++n) {
      for (int m = 0; m <= 3; ++m) {
        for (int p = 0; p <= 1; ++p) {
          // push and pop keep one valuation's assertion out of the next query. The 7 * 4 * 2 = 56
          // answers come in order, which pairs answer k with valuations[k].
          script += "(push)\n(assert (and (= N " + std::to_string(n) + ") (= M " + std::to_string(m) + ") " +
                    (p ? "p" : "(not p)") + "))\n(check-sat)\n(pop)\n";
          valuations.push_back("M=" + std::to_string(m) + ",N=" + std::to_string(n) + ",p=" + (p ? "TRUE" : "FALSE"));
        }
      }
    }
    const std::vector<std::string> answers = smt_test::split_lines(smt_test::run_solver_text("z3", script));
    ASSERT_EQ(answers.size(), valuations.size()) << script;
    std::set<std::string> z3_models;
    for (size_t k = 0; k < answers.size(); ++k) {
      if (answers[k] == "sat") z3_models.insert(valuations[k]);
    }
    // The two references must agree before the getter is judged by them. The unsat marker is added
    // afterwards, since z3_models never holds it.
    EXPECT_EQ(z3_models, expected) << script;
    if (expected.empty()) expected.insert("unsat");
    EXPECT_EQ(get(text, {"N", "M", "p"}), expected);
  }
}

// The candidates a counterexample stands for: the one whose values its
// frozen parameters take.
TEST_F(AssignmentsGetterTest, ACounterexampleCoversTheCandidateOfItsValues) {
  // The getter serves here to declare N; its layer stays until the traces, which are built on the
  // resolved symbol, are gone.
  ASSERT_TRUE(w->guarded([&] {
    getter = TeldAssignmentsGetter_create(w->env);
    Set_t names = Set_MakeSingleton(w->atom("N"));
    TeldAssignmentsGetter_set_layer_from_component(getter, comp("top"), names);
    Set_ReleaseSet(names);
  })) << w->errors();
  SymbTable_ptr st = MarvoEnv_get_symb_table(w->env);
  node_ptr n = TeldSymbTable_resolve_symbol(st, w->atom("N"), Nil);
  auto candidate = [&](int v) { return w->op(CONS, w->op(EQDEF, w->top("N"), w->num(v)), Nil); };
  Set_t candidates = Set_AddMember(Set_MakeSingleton(candidate(1)), candidate(2));
  // 2 and 1 each match one candidate. 5 lies within N's range but is no candidate, so the region
  // must stay empty.
  for (int value : {2, 1, 5}) {
    SCOPED_TRACE(value);
    NodeList_ptr symbols = NodeList_create();
    NodeList_append(symbols, n);
    Trace_ptr trace = Trace_create(st, "cex", TRACE_TYPE_CNTEXAMPLE, symbols, false);
    ASSERT_TRUE(Trace_step_put_value(trace, Trace_first_iter(trace), n, w->num(value)));
    Set_t region = Set_MakeEmpty();
    EXPECT_EQ(TeldGetParamRegion_find_region(spec, comp("top"), candidates, trace, Nil, &region), 0);
    if (value == 5) {
      EXPECT_TRUE(Set_IsEmpty(region));
    } else {
      EXPECT_EQ(Set_GiveCardinality(region), 1);
      EXPECT_TRUE(Set_IsMember(region, candidate(value)));
    }
    Set_ReleaseSet(region);
    Trace_destroy(trace);
    NodeList_destroy(symbols);
  }
  Set_ReleaseSet(candidates);
  TeldAssignmentsGetter_clear_symb_layer(getter);
}

}  // namespace
