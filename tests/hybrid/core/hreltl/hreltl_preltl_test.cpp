// The discrete-step reading of a problem without continuous variables:
// the step rewriting of next() and X, the progress constraint and frame
// conditions, the refusal of array variables, and the X-readable subset.
#include <algorithm>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "hybrid/core/hreltl/HreltlDiscretizer.h"
#include "hybrid/core/hreltl/HreltlPreltl.h"
#include "hybrid/core/hreltl/hreltl_fixture.h"

namespace {

// Parses a small problem text, discretises it in the LTL fragment and compares the printed
// formulas and variables with expected strings. The helper discretized() fills spec and result,
// and the test bodies then rewrite or inspect result directly. It is meant for one call per test,
// because a second call would overwrite the two pointers that TearDown frees. TearDown destroys
// the discretised node before the specification it came from, and both before the base fixture
// goes.
class HreltlPreltlTest : public HreltlTest {
 protected:
  void TearDown() override {
    if (result != nullptr) HrcNode_destroy(result);
    if (spec != nullptr) Hreltl_destroy(spec);
    HreltlTest::TearDown();
  }

  // Reads text and discretises it in the LTL fragment.
  HrcNode_ptr discretized(const std::string& text) {
    EXPECT_EQ(Hreltl_parser_read_from_string(env, text.c_str()), 0) << text << errors();
    EXPECT_TRUE(guarded([&] { spec = Hreltl_compile(env, Hreltl_parser_get_parsed()); })) << errors();
    // After a failed compile an empty specification stands in, so the failure shows as a failed
    // expectation and the calls below still have an object to work on.
    if (spec == nullptr) spec = Hreltl_create(env);
    HrcNode_set_symbol_table(HRC_NODE(spec), static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE)));
    Hreltl_replace_fragment(spec, HRELTL_FRAGMENT_LTL);
    HreltlDiscretizerGuard d(HreltlDiscretizer_create(spec));
    EXPECT_TRUE(guarded([&] { result = HreltlDiscretizer_discretize(d.get()); })) << errors();
    return result;
  }

  // With first set the elements are pairs and the head of each is printed, so a variable paired
  // with its type gives its name. The iterator is a copy, and the caller's stays where it was.
  std::vector<std::string> texts(Oiter it, bool first = false) {
    std::vector<std::string> out;
    for (; !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr n = static_cast<node_ptr>(Oiter_element(it));
      out.push_back(show(first ? car(n) : n));
    }
    return out;
  }

  Hreltl_ptr spec = nullptr;
  HrcNode_ptr result = nullptr;
};

TEST_F(HreltlPreltlTest, ProgressAndFrameConditionsOfABooleanAndAnInteger) {
  ASSERT_NE(discretized("VAR b : boolean; x : integer;\nCONSTRAINT G (b -> X x > 0)\n"), nullptr);
  // Taken before the call: each of these variables must get one frame condition, while the step
  // variable added by the call gets none.
  std::vector<std::string> before = texts(HrcNode_get_state_variables_iter(result), true);
  ASSERT_TRUE(guarded([&] { hreltl_preltl_add_progress_constraint(result); })) << errors();

  const std::string frame_b = show(op(EQUAL, atom("b"), op(NEXT, atom("b"))));
  EXPECT_EQ(frame_b, "b = next(b)");
  std::vector<std::string> ltl = texts(HrcNode_get_ltl_properties_iter(result), true);
  // The rewritten constraint and the progress constraint come first, then the frames, whose order
  // is left open by searching for them.
  ASSERT_EQ(ltl.size(), 2 + before.size()) << testing::PrintToString(ltl);
  EXPECT_EQ(ltl[0], " G (b -> ( X x > 0 & step))") << "X holds across a discrete step";
  EXPECT_EQ(ltl[1], " G ( F !step)");
  EXPECT_TRUE(std::find(ltl.begin(), ltl.end(), " G (!step -> " + frame_b + ")") != ltl.end())
      << testing::PrintToString(ltl);
  EXPECT_TRUE(std::find(ltl.begin(), ltl.end(), " G (!step -> x = next(x))") != ltl.end())
      << testing::PrintToString(ltl);

  // The boolean frame goes through an input named after its equality
  // (one atom: the printer shows its name bare).
  Oiter inputs = HrcNode_get_input_variables_iter(result);
  ASSERT_FALSE(Oiter_is_end(inputs));
  node_ptr input = car(static_cast<node_ptr>(Oiter_element(inputs)));
  EXPECT_EQ(node_get_type(input), ATOM);
  EXPECT_EQ(show(input), frame_b);
  EXPECT_TRUE(Oiter_is_end(Oiter_next(inputs)));
  Oiter trans = HrcNode_get_trans_exprs_iter(result);
  ASSERT_FALSE(Oiter_is_end(trans));
  node_ptr iff = static_cast<node_ptr>(Oiter_element(trans));
  EXPECT_EQ(node_get_type(iff), IFF);
  // Compares node pointers: the left side must be the very node declared as input, not one that
  // merely prints alike.
  EXPECT_EQ(car(iff), input);
  EXPECT_EQ(show(cdr(iff)), frame_b);
  std::vector<std::string> state = texts(HrcNode_get_state_variables_iter(result), true);
  EXPECT_EQ(state.back(), "step");
  EXPECT_EQ(state.size(), before.size() + 1);
}

// A relation gains the step conjunct when it reads a next state or an input, since both have a
// meaning only across a transition. So x < 3 stays as it is, and in b & next(b) the conjunct goes
// to the second operand alone.
TEST_F(HreltlPreltlTest, StepRewritingOfNextPastAndRelations) {
  ASSERT_NE(discretized("VAR b : boolean; x : integer;\nIVAR u : integer;\nCONSTRAINT G b\n"), nullptr);
  HrcNode_ptr p = result;
  struct Case {
    node_ptr in;
    std::string out;
  } cases[] = {
      {op(EQUAL, op(NEXT, atom("x")), atom("x")), "(next(x) = x & step)"},
      {op(LT, atom("u"), atom("x")), "(u < x & step)"},
      {op(LT, atom("x"), num(3)), "x < 3"},
      {op(AND, atom("b"), op(NEXT, atom("b"))), "(b & (next(b) & step))"},
      {op(OP_PREC, atom("b"), Nil), " Y (step & b)"},
      {op(HRELTL_STEP, Nil, Nil), "step"},
      {atom("b"), "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(hreltl_add_step_to_next_pred(p, c.in, false)), c.out) << show(c.in);
}

TEST_F(HreltlPreltlTest, AnArrayStateVariableIsAUserErrorNamingIt) {
  ASSERT_NE(discretized("VAR b : boolean;\nCONSTRAINT G b\n"), nullptr);
  node_ptr array_type = op(ARRAY_TYPE, op(TWODOTS, num(0), num(2)), type(BOOLEAN));
  // Put straight into the discretised node, so the refusal tested is that of the progress
  // constraint. The property count taken next shows that it refuses before adding any formula.
  HrcNode_add_state_variable(result, cons(atom("arr"), array_type));
  const int before = static_cast<int>(texts(HrcNode_get_ltl_properties_iter(result), true).size());
  EXPECT_FALSE(guarded([&] { hreltl_preltl_add_progress_constraint(result); }));
  EXPECT_NE(errors().find("\"arr\" has an array type"), std::string::npos) << errors();
  EXPECT_EQ(static_cast<int>(texts(HrcNode_get_ltl_properties_iter(result), true).size()), before) << "left unchanged";
}

}  // namespace
