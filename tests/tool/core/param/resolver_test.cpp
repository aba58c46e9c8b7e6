// The parameter expression resolver: evaluation of structural expressions
// under architecture-parameter values (guards, bounds, sizes, DEFINEs,
// array indexes), its errors, and the expansion and renaming of iterative
// formulas.
#include <string>
#include <vector>

#include "tool/core/utils/IterationBound.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/param/TeldParamExprResolver.h"
#include "tool/core/param/param_inst_fixture.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// Runs the parameter resolver on single expressions and declarations of a small architecture, with
// parameter values put on component top by hand. Loading gives no values, so a test first sets
// those it needs, and a parameter left without one is often the case under test. Results are
// mostly compared as printed text, with raised errors turned into text too; nodes are inspected
// where structure or identity matters. The last test loads its own architecture, whose DEFINE
// refers to itself.
const char* const kResolverSpec =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  PARAMETER n : integer;\n"
    "  PARAMETER g : integer;\n"
    "  PARAMETER free : integer;\n"
    "  INPUT PORT go : boolean;\n"
    "  OUTPUT PORT tokens : array (n) of boolean if n > 1;\n"
    "  DEFINE k := n + 1;\n"
    "  CONTRACT each [i] (forall i, 0 <= i < k) if i < n\n"
    "    assume : free > 0;\n"
    "    guarantee : F go;\n"
    "REFINEMENT\n"
    "  SUB cell : array (n) of leaf if n > 0;\n"
    "  CONNECTION cell[i].p := go if g > 0 for 0 <= i < n;\n"
    "COMPONENT leaf\n"
    "INTERFACE\n"
    "  INPUT PORT p : boolean;\n";

}  // namespace

class ResolverTest : public ParamInstTest {
 protected:
  void SetUp() override {
    ParamInstTest::SetUp();
    load(kResolverSpec);
    // A fatal failure inside load returns only from load, so SetUp has to stop by itself before it
    // looks up top.
    if (HasFatalFailure()) return;
    top = comp("top");
  }
  // Puts the value straight on the component, with no connection or assignment text involved. It
  // lasts for one test, as the fixture is built anew for each.
  void value(const char* name, int v) { TeldComponent_add_arch_parameter(top, w->atom(name), w->num(v)); }
  // The printed result of one resolver call, or "<error>" and the report.
  template <typename Call>
  std::string run(Call call) {
    // The formula is parsed inside call, so an error from parsing ends up in the "<error>" text
    // just like one from the resolver.
    node_ptr result = Nil;
    if (!w->guarded([&] { result = call(); })) return "<error>" + w->errors();
    return w->show(result);
  }
  std::string eval(const std::string& text) {
    return run([&] { return TeldParamExprResolver_eval_param_expr(inst, top, w->formula(text), nullptr); });
  }
  std::string expand(const std::string& text) {
    return run([&] { return TeldParamExprResolver_resolve_iterative_nodes(inst, top, w->formula(text)); });
  }

  TeldComponent_ptr top = nullptr;
};

TEST_F(ResolverTest, IterativeFormulasExpandOverNumericRanges) {
  value("n", 2);
  struct Case {
    const char* formula;
    const char* expanded;
  };
  // Terms are chained to the left in index order, while count lists its arguments from the last
  // index down. An empty range gives the neutral value: FALSE for big_or, TRUE for big_and, 0 for
  // count. With n = 2, 0 < i <= n takes 1 and 2. In the nested row i = 0 leaves j < 1, hence q[0],
  // and i = 1 leaves j < 2, hence q[0] & q[1]. The last row shows that the copies are not
  // simplified: TRUE & TRUE stays.
  for (const Case& c : {
           Case{"big_or(for 0 <= i < 3, p[i])", "((p[0] | p[1]) | p[2])"},
           Case{"big_and(for 0 <= i < 3, p[i])", "((p[0] & p[1]) & p[2])"},
           Case{"big_or(for 0 <= i < 0, p[i])", "FALSE"},
           Case{"big_and(for 0 <= i < 0, p[i])", "TRUE"},
           Case{"count(for 0 <= i < 0, p[i])", "0"},
           Case{"count(for 0 <= i < 3, p[i])", "count(p[2], p[1], p[0])"},
           Case{"big_or(for 0 <= i < n, p[i])", "(p[0] | p[1])"},
           Case{"big_or(for 0 < i <= n, p[i])", "(p[1] | p[2])"},
           // Nested: the inner bound is decided once the outer index is.
           Case{"big_or(for 0 <= i < 2, big_and(for 0 <= j < i + 1, q[j]))", "(q[0] | (q[0] & q[1]))"},
           Case{"G (go -> big_and(for 0 <= i < 2, TRUE))", " G (go -> (TRUE & TRUE))"},
       }) {
    EXPECT_EQ(expand(c.formula), c.expanded) << c.formula;
  }
  // The left-nested chain is the structure, not only the printed text.
  node_ptr expanded = Nil;
  ASSERT_TRUE(w->guarded([&] {
    expanded = TeldParamExprResolver_resolve_iterative_nodes(inst, top, w->formula("big_or(for 0 <= i < 3, p[i])"));
  }));
  // This compares node addresses, so the expected tree is normalised as well: equal structure
  // means the same node only among normalised nodes.
  EXPECT_EQ(expanded, w->normal(w->op(OR, w->op(OR, w->formula("p[0]"), w->formula("p[1]")), w->formula("p[2]"))));
}

TEST_F(ResolverTest, IterativeFormulaWithoutValueStaysAndBodyMustUseIndex) {
  // n has no value: the formula comes back normalised, unexpanded.
  node_ptr f = w->formula("big_or(for 0 <= i < n, p[i])");
  node_ptr kept = Nil;
  // A missing value is no error for the expansion, unlike for eval, which refuses an expression
  // whose parameter has none.
  ASSERT_TRUE(w->guarded([&] { kept = TeldParamExprResolver_resolve_iterative_nodes(inst, top, f); }));
  EXPECT_EQ(node_get_type(kept), TELD_BIG_OR);
  // Three cdr steps lead to the upper bound, which still holds the name n.
  EXPECT_EQ(w->show(cdr(cdr(cdr(kept)))), "n");

  // The range is numeric here, so the body is checked. The constant TRUE passes without the index
  // in the expansion test, but a body that names a symbol and not i is refused.
  EXPECT_EQ(expand("big_and(for 0 <= i < 3, q)"),
            "<error>Error: invalid big and formula at line 1 where expr 'q' has not index var 'i'.\n");
  // A formula without iterative parts is handed back by the behaviour
  // callback as it is.
  node_ptr plain = w->formula("G (go -> p[0])");
  // The same node must come back, not an equal copy.
  EXPECT_EQ(resolve_iter_fml(top, plain, inst), plain);
}

TEST_F(ResolverTest, EvaluationUnderValuesAndItsErrors) {
  value("n", 3);
  value("g", 0);
  struct Case {
    const char* expr;
    const char* result;
  };
  // With n = 3, n * 2 - 1 is 5, and k is n + 1 = 4, so k + 1 is 5 as well.
  for (const Case& c : {
           Case{"n > 1", "TRUE"},
           Case{"g > 0", "FALSE"},
           Case{"n * 2 - 1", "5"},
           // A DEFINE counts through its body.
           Case{"k + 1", "5"},
       }) {
    // The k + 1 row has a lasting effect: it replaces k's body n + 1 by 4, which the next check
    // relies on.
    EXPECT_EQ(eval(c.expr), c.result) << c.expr;
  }
  // The DEFINE keeps its evaluated body.
  EXPECT_EQ(w->show(TeldComponent_get_define_body(top, w->atom("k"))), "4");

  // free is declared as a PARAMETER but was given no value, and that is enough for eval to refuse
  // it.
  EXPECT_EQ(eval("free > 0"), "<error>Error: line 1, 'free' is not an arch parameter.\n");
  // One foreign symbol, the port cell.p, makes eval refuse the whole expression, although n > 0
  // alone could be decided.
  EXPECT_EQ(eval("cell.p & n > 0"),
            "<error>Error at line 1: \nexpression '(cell.p & n > 0)' contains symbols that are not architectural "
            "parameters of component 'top'.\n");
  // With every own variable allowed, nothing is reported.
  EXPECT_EQ(run([&] { return TeldParamExprResolver_simplify_expression(inst, top, w->formula("free + n > n")); }),
            "free + 3 > 3");
  // Only the values put in, nothing evaluated.
  EXPECT_EQ(run([&] { return TeldParamExprResolver_resolve_only_arch_params(inst, top, w->formula("go & n > 1")); }),
            "(go & 3 > 1)");
  // n - 1 becomes 2, while tokens[j] keeps its index because j is bound by the big_or, which is
  // not expanded here. The last argument is the line an error would name; no error arises, so 0
  // will do.
  EXPECT_EQ(run([&] {
              return TeldParamExprResolver_eval_array_indexes_in_expr(
                  inst, top, w->formula("tokens[n - 1] & big_or(for 0 <= j < 2, tokens[j])"), 0);
            }),
            "(tokens[2] & big_or(for 0 <= j< 2, tokens[j]))");
  // An index is made of shared nodes: its errors name the line of the
  // declaration it is written in.
  EXPECT_EQ(
      run([&] { return TeldParamExprResolver_eval_array_indexes_in_expr(inst, top, w->formula("tokens[6 / g]"), 7); }),
      "<error>file stdin: line 7: Division by zero: 6 / g, for the parameter values g = 0\n");
}

TEST_F(ResolverTest, BoundsGuardsAndDeclarations) {
  value("n", 3);
  value("g", 1);
  // A bound 1 < i <= 4 holds 2, 3, 4.
  IterationBound_ptr bound = IterationBound_create(w->env, cdr(w->formula("big_and(for 1 < i <= 4, p[i])")));
  // Resolved bounds are half-open: 1 < i becomes lower bound 2 and i <= 4 becomes upper bound 5,
  // one past the last value.
  ASSERT_TRUE(w->guarded([&] { TeldParamExprResolver_resolve_iteration_bound(inst, top, bound); }));
  EXPECT_EQ(IterationBound_get_lower_bound(bound), 2);
  EXPECT_EQ(IterationBound_get_upper_bound(bound), 5);
  EXPECT_TRUE(IterationBound_is_instantiated(bound));
  IterationBound_destroy(bound);
  // An inverted range is the bound check's error.
  bound = IterationBound_create(w->env, cdr(w->formula("big_and(for n <= i < 1, p[i])")));
  // n = 3 puts the lower end above the upper end 1. Equal ends are no error: they are the empty
  // range that the expansion test uses.
  EXPECT_FALSE(w->guarded([&] { TeldParamExprResolver_resolve_iteration_bound(inst, top, bound); }));
  EXPECT_NE(w->errors().find("which is greater than upper bound"), std::string::npos);
  IterationBound_destroy(bound);

  // The contract's guard keeps its index: i < n becomes i < 3.
  auto* each = static_cast<ParamTeldContract_ptr>(Oiter_element(Olist_first(TeldComponent_get_param_contracts(top))));
  // The contract is resolved in place, so its guard and bound are read from the same object
  // afterwards. The connection below works alike, whereas subs and ports come back as a returned
  // node.
  ASSERT_TRUE(w->guarded([&] { TeldParamExprResolver_resolve_param_contract(inst, top, each); }));
  EXPECT_EQ(w->show(ParamTeldContract_get_guard(each)), "i < 3");
  // Its bound goes through the DEFINE k := n + 1.
  EXPECT_EQ(IterationBound_get_upper_bound(ParamTeldContract_get_iteration_bound(each)), 4);

  auto* pc = static_cast<ParamTeldConnection_ptr>(Oiter_element(Olist_first(TeldComponent_get_param_connections(top))));
  ASSERT_TRUE(w->guarded([&] { TeldParamExprResolver_resolve_param_connection(inst, top, pc); }));
  // This guard, g > 0, has no index in it, so g = 1 decides it outright, unlike the contract's i <
  // n.
  EXPECT_TRUE(ParamTeldConnection_is_guard_true(pc));
  auto* pc_bound =
      static_cast<IterationBound_ptr>(Oiter_element(Olist_first(ParamTeldConnection_get_iteration_bounds(pc))));
  EXPECT_EQ(IterationBound_get_lower_bound(pc_bound), 0);
  EXPECT_EQ(IterationBound_get_upper_bound(pc_bound), 3);

  auto* sub = static_cast<node_ptr>(Oiter_element(Olist_first(TeldComponent_get_param_sub_list(top))));
  node_ptr resolved = Nil;
  ASSERT_TRUE(w->guarded([&] { resolved = TeldParamExprResolver_resolve_param_sub(inst, top, sub); }));
  EXPECT_EQ(node_get_type(resolved), TELD_GUARDED_SUB);
  EXPECT_EQ(node_get_type(cdr(resolved)), TRUE);
  // The path goes from the declaration to its array type, then to the range and its upper end.
  // That end is the size n = 3, not the last index 2.
  EXPECT_EQ(node_get_int(cdr(car(cdr(car(resolved))))), 3);
  // The new node keeps the line of the declaration it came from, so a later message can still
  // point there.
  EXPECT_EQ(node_get_lineno(resolved), node_get_lineno(sub));

  auto* port = static_cast<node_ptr>(Oiter_element(Olist_first(TeldComponent_get_param_ports(top))));
  ASSERT_TRUE(w->guarded([&] { resolved = TeldParamExprResolver_resolve_param_port(inst, top, port); }));
  EXPECT_EQ(node_get_type(resolved), TELD_GUARDED_DECL);
  EXPECT_EQ(node_get_type(cdr(resolved)), TRUE);
  node_ptr size = TeldComponent_get_array_port_size_node(top, car(resolved));
  ASSERT_NE(size, Nil);
  EXPECT_EQ(node_get_int(size), 3);
}

TEST_F(ResolverTest, RenamingGivesEveryIterativeFormulaAFreshIndex) {
  // The call fills this list with the names it makes; the list belongs to the test, which destroys
  // it at the end.
  Olist_ptr fresh = Olist_create();
  node_ptr renamed = Nil;
  ASSERT_TRUE(w->guarded([&] {
    // Both formulas use i on purpose. n has no value, and renaming needs none: the bounds stay
    // symbolic.
    renamed = TeldParamExprResolver_rename_iterative_nodes(
        top, w->formula("big_or(for 0 <= i < n, p[i]) & big_and(for 0 <= i < 2, q[i])"), "__index_", fresh);
  }));
  // Fatal on a mismatch, since names[0] and names[1] are read below without a further check.
  ASSERT_EQ(Olist_get_size(fresh), 2);
  std::vector<node_ptr> names;
  for (Oiter it = Olist_first(fresh); !Oiter_is_end(it); it = Oiter_next(it)) {
    names.push_back(static_cast<node_ptr>(Oiter_element(it)));
  }
  EXPECT_NE(names[0], names[1]);
  // rfind with position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(w->show(names[0]).rfind("__index_", 0), 0u);
  EXPECT_FALSE(TeldNode_is_var_in_formula(renamed, w->atom("i")));
  // Each formula got its own: the first the first name made.
  const std::string text = w->show(renamed);
  EXPECT_NE(text.find("big_or(for 0 <= " + w->show(names[0])), std::string::npos) << text;
  EXPECT_NE(text.find("big_and(for 0 <= " + w->show(names[1])), std::string::npos) << text;
  Olist_destroy(fresh);
}

TEST_F(ResolverTest, ParameterValuesCompareByKindAndNumber) {
  // Nil stands for no value: two missing values are equal, but a missing one never equals a
  // number.
  EXPECT_TRUE(TeldParamExprResolved_param_values_are_equal(Nil, Nil));
  EXPECT_FALSE(TeldParamExprResolved_param_values_are_equal(w->num(1), Nil));
  EXPECT_TRUE(TeldParamExprResolved_param_values_are_equal(w->num(2), w->num(2)));
  EXPECT_FALSE(TeldParamExprResolved_param_values_are_equal(w->num(2), w->num(3)));
  // The kinds differ, so TRUE and 1 are unequal; no boolean is converted to a number.
  EXPECT_FALSE(TeldParamExprResolved_param_values_are_equal(w->formula("TRUE"), w->num(1)));
}

// Derives from the base fixture and not from ResolverTest, whose SetUp would load the other
// architecture first.
class ResolverDefineCycleTest : public ParamInstTest {};

TEST_F(ResolverDefineCycleTest, DefineGivenThroughItselfIsFollowedOnce) {
  // The static checks report such a DEFINE after the instantiation;
  // collection, evaluation and the putting in of values must end before.
  ASSERT_NO_FATAL_FAILURE(
      load("COMPONENT top system\n"
           "INTERFACE\n"
           "  PARAMETER n : integer;\n"
           "  INPUT PORT a : boolean;\n"
           "  DEFINE d := d + n;\n"
           "  CONTRACT c assume : TRUE; guarantee : G [0, d] a;\n"
           "REFINEMENT\n"
           "  SUB x : leaf if n > 0;\n"
           "COMPONENT leaf\n"
           "INTERFACE\n"
           "  INPUT PORT p : boolean;\n"));
  TeldComponent_ptr top = comp("top");
  TeldComponent_add_arch_parameter(top, w->atom("n"), w->num(2));
  node_ptr result = Nil;
  ASSERT_TRUE(w->guarded([&] {
    result = TeldParamExprResolver_resolve_only_arch_params(inst, top, w->formula("d + 1 > n"));
  })) << w->errors();
  EXPECT_EQ(w->show(result), "d + 1 > 2");
  // n = 2 was put into the body d + n once. The d inside it stays a name, since following it again
  // would never end.
  EXPECT_EQ(w->show(TeldComponent_get_define_body(top, w->atom("d"))), "d + 2");
  ASSERT_TRUE(w->guarded([&] {
    result = TeldParamExprResolver_eval_param_expr(inst, top, w->formula("d > n"), nullptr);
  })) << w->errors();
  // d has no value that could be worked out, yet eval raises no error: it keeps the name and puts
  // in only n.
  EXPECT_EQ(w->show(result), "d > 2");

  // The collector follows it once too (an assumption is a structural use).
  TeldComponent_add_parameter_assumption(top, w->formula("d > 0"));
  Set_t collected = Set_MakeEmpty();
  ASSERT_TRUE(w->guarded([&] { collected = ArchParameterCollector_collect(spec); })) << w->errors();
  // d's body reads d + 2 after the first call, so n enters the set through the guard n > 0 of x. d
  // is a DEFINE and is not listed.
  EXPECT_EQ(printed(collected), (std::set<std::string>{"top.n"}));
  Set_ReleaseSet(collected);
}
