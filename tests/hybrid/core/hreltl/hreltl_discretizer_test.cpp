// The HRELTL discretiser: plain copies of discrete fragments, defines of
// discrete relations, flows of derivatives, frame conditions, the six
// relations of a continuous pair made once, and the derivative that no
// flow can hold.
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "hybrid/core/hreltl/HreltlDiscretizer.h"
#include "hybrid/core/hreltl/hreltl_fixture.h"

namespace {

// Each test reads a text into spec, discretises it into result and compares the printed parts of
// result with expected strings. Both pointers live on the fixture so that TearDown releases them
// even when an ASSERT leaves a test early.
class HreltlDiscretizerTest : public HreltlTest {
 protected:
  void TearDown() override {
    if (result != nullptr) HrcNode_destroy(result);
    if (spec != nullptr) Hreltl_destroy(spec);
    HreltlTest::TearDown();
  }

  // Reads and compiles text over the environment's table; the fragment is
  // decided after the symbols are declared.
  Hreltl_ptr read(const std::string& text) {
    EXPECT_EQ(Hreltl_parser_read_from_string(env, text.c_str()), 0) << text << errors();
    EXPECT_TRUE(guarded([&] { spec = Hreltl_compile(env, Hreltl_parser_get_parsed()); })) << errors();
    // A failed compile has already been reported above. An empty specification takes its place so
    // that the calls that follow still have an object to work on.
    if (spec == nullptr) spec = Hreltl_create(env);
    HrcNode_set_symbol_table(HRC_NODE(spec), static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE)));
    return spec;
  }
  // Discretises spec in the given fragment (the decided one for 0).
  HrcNode_ptr discretize(int fragment) {
    // The fragment is stored on spec itself, so one specification can be discretised again under
    // another fragment.
    Hreltl_replace_fragment(spec, fragment);
    // The guard releases the discretiser when this function returns, while the model it built
    // lives on in result and is destroyed by the test.
    HreltlDiscretizerGuard d(HreltlDiscretizer_create(spec));
    const bool ok = guarded([&] { result = HreltlDiscretizer_discretize(d.get()); });
    EXPECT_TRUE(ok) << errors();
    return result;
  }

  // Prints the elements in list order, so comparing with a whole vector checks the order as well
  // as the content.
  std::vector<std::string> texts(Oiter it) {
    std::vector<std::string> out;
    for (; !Oiter_is_end(it); it = Oiter_next(it)) out.push_back(show(static_cast<node_ptr>(Oiter_element(it))));
    return out;
  }
  // Each element is a pair of name and body, printed as "name := body". A Nil body prints as "?"
  // so that a missing one shows up in the comparison.
  std::vector<std::string> pairs(Oiter it) {
    std::vector<std::string> out;
    for (; !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr v = static_cast<node_ptr>(Oiter_element(it));
      out.push_back(show(car(v)) + " := " + (cdr(v) != Nil ? show(cdr(v)) : "?"));
    }
    return out;
  }
  std::vector<std::string> names(Oiter it) {
    std::vector<std::string> out;
    for (; !Oiter_is_end(it); it = Oiter_next(it)) out.push_back(show(car(static_cast<node_ptr>(Oiter_element(it)))));
    return out;
  }
  // The formula is the car of each property element; the rest of the element is ignored.
  std::vector<std::string> properties() {
    std::vector<std::string> out;
    for (Oiter it = HrcNode_get_ltl_properties_iter(result); !Oiter_is_end(it); it = Oiter_next(it)) {
      out.push_back(show(car(static_cast<node_ptr>(Oiter_element(it)))));
    }
    return out;
  }
  // Looks for a part of the text, so an expected formula may sit inside a larger one. When used to
  // show absence it is strict: the text may occur in no element at all.
  static bool mentions(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& s : list) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }

  Hreltl_ptr spec = nullptr;
  HrcNode_ptr result = nullptr;
};

TEST_F(HreltlDiscretizerTest, ADiscreteFragmentIsAPlainCopyWithLtlProperties) {
  read("VAR b : boolean; i : integer;\nCONSTRAINT G (b -> i > 0)\n");
  for (int fragment : {HRELTL_FRAGMENT_LTL, HRELTL_FRAGMENT_LTL_SMT}) {
    // discretize overwrites the pointer, so the model of the previous round has to go first.
    if (result != nullptr) HrcNode_destroy(result);
    ASSERT_NE(discretize(fragment), nullptr);
    // The variables come out in the reverse of their declaration order: b then i in the text, i
    // then b here.
    EXPECT_EQ(names(HrcNode_get_state_variables_iter(result)), (std::vector<std::string>{"i", "b"}));
    EXPECT_EQ(HrcNode_get_input_vars_num(result), 0) << "no delta_time";
    EXPECT_EQ(properties(), (std::vector<std::string>{" G (b -> i > 0)"}));
    EXPECT_TRUE(Oiter_is_end(HrcNode_get_trans_exprs_iter(result)));
  }
}

TEST_F(HreltlDiscretizerTest, TheShapeOfADiscretisedModel) {
  read(
      "VAR x : continuous; i : integer; b : boolean;\n"
      "IVAR e : boolean;\n"
      "CONSTRAINT G (i < 3)\n"
      "CONSTRAINT G (der(x) <= 2)\n"
      "CONSTRAINT X b & e\n");
  ASSERT_NE(discretize(HRELTL_FRAGMENT_HRELTL), nullptr);
  // Continuous becomes real; the discrete state variables are framed.
  EXPECT_EQ(names(HrcNode_get_input_variables_iter(result)), (std::vector<std::string>{"e", "delta_time"}));
  EXPECT_EQ(node_get_type(cdr(HrcNode_find_var(result, atom("delta_time"), IVAR))), REAL);
  EXPECT_EQ(node_get_type(cdr(HrcNode_find_var(result, atom("x"), VAR))), REAL);
  const std::vector<std::string> state = names(HrcNode_get_state_variables_iter(result));
  // The sampled relation becomes a state variable of its own, named by its printed text in double
  // quotes.
  EXPECT_EQ(state, (std::vector<std::string>{"b", "i", "x", "time_point", "\"next(x) - x <= 2 * delta_time\""}));

  // A relation over discrete variables is a define, and no TRANS names it.
  const std::vector<std::string> defines = pairs(HrcNode_get_defines_iter(result));
  EXPECT_TRUE(mentions(defines, "\"i < 3\" := i < 3")) << testing::PrintToString(defines);
  const std::vector<std::string> trans = texts(HrcNode_get_trans_exprs_iter(result));
  EXPECT_FALSE(mentions(trans, "\"i < 3\"")) << testing::PrintToString(trans);

  // der(x) <= 2 is sampled over each evolution.
  node_ptr flow = op(LE, op(MINUS, op(NEXT, atom("x")), atom("x")), op(TIMES, num(2), atom("delta_time")));
  const std::string name = "\"" + show(flow) + "\"";
  EXPECT_EQ(show(flow), "next(x) - x <= 2 * delta_time");
  // The tie holds only when time passes. At delta_time = 0 the formula shrinks to next(x) - x <=
  // 0, which says nothing about the slope.
  EXPECT_TRUE(mentions(trans, "(\"delta_time>0\" -> (" + name + " <-> " + show(flow) + "))"))
      << testing::PrintToString(trans);
  EXPECT_TRUE(mentions(defines, "\"delta_time=0\" := delta_time = 0"));
  EXPECT_TRUE(mentions(defines, "\"delta_time>0\" := delta_time > 0"));
  EXPECT_EQ(texts(HrcNode_get_init_exprs_iter(result)), (std::vector<std::string>{"time_point"}));
  // Justice asks for infinitely many steps that let time pass, so a run that ends in discrete
  // steps alone is not fair.
  EXPECT_EQ(texts(HrcNode_get_justice_exprs_iter(result)), (std::vector<std::string>{"\"delta_time>0\""}));
  // Discrete variables keep their values while time passes. The continuous x must have no such
  // condition, or it could not evolve.
  EXPECT_TRUE(mentions(trans, "(\"delta_time>0\" -> next(i) = i)"));
  EXPECT_TRUE(mentions(trans, "(\"delta_time>0\" -> next(b) = b)"));
  EXPECT_FALSE(mentions(trans, "next(x) = x"));

  // X waits for a discrete step, and so do the events.
  EXPECT_EQ(properties(), (std::vector<std::string>{"((\"delta_time=0\" &  X b) & (\"delta_time=0\" & e))",
                                                    " G " + name, " G \"i < 3\""}));
}

TEST_F(HreltlDiscretizerTest, RelationsOverNextValuesAreSampledAtDiscreteSteps) {
  read("VAR x : continuous; i : integer;\nIVAR u : integer;\nCONSTRAINT G (next(i) = i + 1)\nCONSTRAINT F u > x\n");
  ASSERT_NE(discretize(HRELTL_FRAGMENT_HRELTL), nullptr);
  const std::vector<std::string> state = names(HrcNode_get_state_variables_iter(result));
  EXPECT_TRUE(mentions(state, "\"next(i) = i + 1\"")) << testing::PrintToString(state);
  EXPECT_TRUE(mentions(state, "\"u > x\"")) << testing::PrintToString(state);
  const std::vector<std::string> trans = texts(HrcNode_get_trans_exprs_iter(result));
  // The match is on part of the text, so it leaves open whether a condition on the step surrounds
  // the equivalence.
  EXPECT_TRUE(mentions(trans, "(\"next(i) = i + 1\" <-> next(i) = i + 1)")) << testing::PrintToString(trans);
  EXPECT_TRUE(mentions(trans, "(\"u > x\" <-> u > x)")) << testing::PrintToString(trans);
  // Properties are listed last constraint first. The leading space before F and G comes from the
  // printer and belongs in the expected text.
  EXPECT_EQ(properties(), (std::vector<std::string>{" F (\"delta_time=0\" & \"u > x\")",
                                                    " G (\"delta_time=0\" & \"next(i) = i + 1\")"}));
}

TEST_F(HreltlDiscretizerTest, TheTwoVariablesCanBeRenamedAndTheDefinesKeepTheirNames) {
  read("VAR x : continuous;\nCONSTRAINT G der(x) = 1\n");
  Hreltl_replace_fragment(spec, HRELTL_FRAGMENT_HRELTL);
  HreltlDiscretizerGuard d(HreltlDiscretizer_create(spec));
  // Both names are set after the discretiser is created and before it runs, which is why this test
  // does not go through the discretize helper.
  HreltlDiscretizer_set_delta_time(d.get(), atom("dt"));
  HreltlDiscretizer_set_time_point(d.get(), atom("tp"));
  ASSERT_TRUE(guarded([&] { result = HreltlDiscretizer_discretize(d.get()); })) << errors();
  EXPECT_EQ(names(HrcNode_get_input_variables_iter(result)), (std::vector<std::string>{"dt"}));
  EXPECT_TRUE(mentions(names(HrcNode_get_state_variables_iter(result)), "tp"));
  const std::vector<std::string> defines = pairs(HrcNode_get_defines_iter(result));
  // Only the body follows the new variable. The define keeps its name, so formulas that refer to
  // "delta_time=0" read the same under any renaming.
  EXPECT_TRUE(mentions(defines, "\"delta_time=0\" := dt = 0")) << testing::PrintToString(defines);
  EXPECT_TRUE(mentions(defines, "\"delta_time>0\" := dt > 0"));
  EXPECT_TRUE(mentions(texts(HrcNode_get_trans_exprs_iter(result)), "next(x) - x = 1 * dt"));
  EXPECT_EQ(texts(HrcNode_get_init_exprs_iter(result)), (std::vector<std::string>{"tp"}));
}

TEST_F(HreltlDiscretizerTest, ArraysAreFramedElementByElement) {
  read("VAR x : continuous; a : array 1..3 of boolean;\nCONSTRAINT G x > 0\n");
  ASSERT_NE(discretize(HRELTL_FRAGMENT_HRELTL), nullptr);
  const std::vector<std::string> trans = texts(HrcNode_get_trans_exprs_iter(result));
  // The array is framed by one equation per index, 1 to 3. Either nesting of the conjunction is
  // accepted, since both mean the same.
  EXPECT_TRUE(mentions(trans, "(\"delta_time>0\" -> ((next(a[1]) = a[1] & next(a[2]) = a[2]) & next(a[3]) = a[3]))") ||
              mentions(trans, "(\"delta_time>0\" -> (next(a[1]) = a[1] & (next(a[2]) = a[2] & next(a[3]) = a[3])))"))
      << testing::PrintToString(trans);
}

TEST_F(HreltlDiscretizerTest, AContinuousRelationMetTwiceDefinesItsSixNamesOnce) {
  read("VAR x : continuous;\nCONSTRAINT G x < 1\nCONSTRAINT F (x < 1 | x >= 1)\n");
  ASSERT_NE(discretize(HRELTL_FRAGMENT_HRELTL), nullptr);
  const std::vector<std::string> defines = pairs(HrcNode_get_defines_iter(result));
  // The three relations in the text all compare x with 1, so they share one set of six names; with
  // the two delta_time defines that makes eight. Comparing the whole list catches a name defined
  // twice.
  EXPECT_EQ(defines,
            (std::vector<std::string>{"\"x = 1\" := x = 1", "\"x < 1\" := x < 1", "\"x != 1\" := x != 1",
                                      "\"x >= 1\" := x >= 1", "\"x <= 1\" := x <= 1", "\"x > 1\" := x > 1",
                                      "\"delta_time=0\" := delta_time = 0", "\"delta_time>0\" := delta_time > 0"}));
  const std::vector<std::string> trans = texts(HrcNode_get_trans_exprs_iter(result));
  // Continuity between an open interval and a time point: if x = 1 all through the interval, it is
  // still 1 at the point that closes it. The check after this one covers the other direction, from
  // a point into an interval.
  EXPECT_TRUE(mentions(trans, "((!time_point & \"delta_time>0\") -> (\"x = 1\" -> next(\"x = 1\")))"))
      << testing::PrintToString(trans);
  EXPECT_TRUE(mentions(trans, "((time_point & \"delta_time>0\") -> (next(\"x = 1\") -> \"x = 1\"))"));
  // x cannot jump across the bound while time passes. From x = 0 the next value may be 1 but not
  // 2: "x < 1" holds now, so "x <= 1" must hold next.
  EXPECT_TRUE(
      mentions(trans, "(\"delta_time>0\" -> ((\"x < 1\" -> next(\"x <= 1\")) & (\"x > 1\" -> next(\"x >= 1\"))))"));
  EXPECT_EQ(properties(), (std::vector<std::string>{" F (\"x < 1\" | \"x >= 1\")", " G \"x < 1\""}));
}

TEST_F(HreltlDiscretizerTest, ADerivativeNoFlowCanHoldIsAnErrorAtItsLine) {
  read("VAR x : continuous;\nCONSTRAINT G x > 0\n");
  // The relation as a reader leaves it at line 4.
  const int saved = marvo_yylineno;
  // New nodes take their line from this global, so it is set just while the relation is built and
  // then put back for whatever is created later.
  marvo_yylineno = 4;
  // The derivative sits inside a comparison that is itself an operand, (der(x) > 0) = TRUE, so it
  // cannot be rewritten as a bound on next(x) - x.
  node_ptr bad = op(EQUAL, op(GT, op(HRELTL_DER, atom("x")), num(0)), op(TRUE, Nil));
  marvo_yylineno = saved;
  Hreltl_add_hreltl_property_expr(spec, op(BRELAN_HRELTLSPEC, bad, Nil));
  Hreltl_replace_fragment(spec, HRELTL_FRAGMENT_HRELTL);
  HreltlDiscretizerGuard d(HreltlDiscretizer_create(spec));
  EXPECT_FALSE(guarded([&] { result = HreltlDiscretizer_discretize(d.get()); }));
  const std::string text = errors();
  EXPECT_NE(text.find("line 4: not allowed in predicate on derivative"), std::string::npos) << text;
  // The error leaves the lambda before the assignment, so result keeps its initial null and
  // TearDown skips it.
  EXPECT_EQ(result, nullptr);
}

}  // namespace
