// Contracts and operations of components: named property forms, the
// normalised guarantee, printing, copies, and the comparison of operation
// signatures.
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldOperation.h"
#include "teld_test_capture.h"
#include "tool/core/teld_model_fixture.h"

namespace {

// Adds two helpers to the model fixture: capture of a printed contract and a switch for the time
// domain. Formulas are mostly compared as node pointers, which relies on f() giving the same
// shared node for the same text.
class TeldContractTest : public TeldModelTest {
 protected:
  std::string printed_contract(TeldContract_ptr c) {
    return teld_written_text([&](std::FILE* f) { TeldContract_print(c, f); });
  }
  // Writes both options on each call, so a case doesn't inherit a value from the case before it.
  void set_domain(bool discrete, bool timed) {
    OptsHandler_set_bool_option_value(opts, TELD_OPT_DISCRETE_TIME, discrete);
    OptsHandler_set_bool_option_value(opts, TELD_OPT_TIMED, timed);
  }
};

TEST_F(TeldContractTest, NamedFormsKeepIndexesAndFollowTheTimeDomain) {
  TeldContract_ptr c = TeldContract_create_from_assertions(env, f("a"), f("G b"));
  // The index has to move behind the suffix: c[3] becomes c_guarantee[3], not c[3]_guarantee.
  TeldContract_set_id(c, f("c[3]"));
  struct Case {
    bool discrete, timed;
    int kind;
  };
  // Discrete or timed gives an LTLSPEC node, neither gives BRELAN_HRELTLSPEC. One contract serves
  // the three cases, so the kind must come from the options at the time of the call and not from
  // creation.
  for (const Case& k :
       {Case{true, false, LTLSPEC}, Case{false, true, LTLSPEC}, Case{false, false, BRELAN_HRELTLSPEC}}) {
    set_domain(k.discrete, k.timed);
    node_ptr g = TeldContract_get_named_guarantee(c);
    EXPECT_EQ(node_get_type(g), k.kind);
    EXPECT_EQ(car(g), f("G b"));
    EXPECT_EQ(cdr(g), f("c_guarantee[3]"));
  }
  set_domain(true, false);
  EXPECT_EQ(cdr(TeldContract_get_named_assumption(c)), f("c_assumption[3]"));
  TeldContract_set_id(c, f("k[1][2]"));
  EXPECT_EQ(cdr(TeldContract_get_named_norm_guarantee(c)), f("k_norm_guarantee[1][2]"));
  TeldContract_set_id(c, f("plain"));
  EXPECT_EQ(cdr(TeldContract_get_named_guarantee(c)), f("plain_guarantee"));
  // The string belongs to the caller, who frees it with MMfree.
  char* id = TeldContract_get_id_as_string(c);
  EXPECT_STREQ(id, "plain");
  MMfree(id);
  TeldContract_destroy(c);
}

TEST_F(TeldContractTest, NormalisedGuarantee) {
  TeldContract_ptr c = TeldContract_create_from_assertions(env, f("TRUE"), f("G b"));
  // An assumption of TRUE adds nothing, so the guarantee comes back as the same node, with no
  // implication around it.
  EXPECT_EQ(TeldContract_get_norm_guarantee(c), f("G b"));
  // The normalised form was already asked for under TRUE; a result kept from that call would still
  // read G b below.
  TeldContract_set_assumption(c, f("a"));
  EXPECT_EQ(print(TeldContract_get_norm_guarantee(c)),
            "(!a |  G b)");  // the manager builds the implication as a disjunction
  TeldContract_destroy(c);
}

TEST_F(TeldContractTest, PrintingShowsAssertionNamesUntilAPlainFormulaIsSet) {
  TeldContract_ptr c = TeldContract_create(env);
  TeldContract_set_id(c, f("c"));
  TeldContract_set_assumption_with_assertion(c, f("env_ok"), f("a"));
  TeldContract_set_guarantee(c, f("G b"));
  EXPECT_TRUE(TeldContract_is_assumption_assertion(c));
  // The assertion's name affects printing; the getter still answers with the formula behind it.
  EXPECT_EQ(TeldContract_get_assumption(c), f("a"));
  EXPECT_EQ(printed_contract(c), "CONTRACT c\nassume:\nenv_ok;\nguarantee:\n G b;\n");
  // The formula is the same a as before, but setting it plainly must drop the name env_ok.
  TeldContract_set_assumption(c, f("a"));
  EXPECT_FALSE(TeldContract_is_assumption_assertion(c));
  EXPECT_EQ(printed_contract(c), "CONTRACT c\nassume:\na;\nguarantee:\n G b;\n");
  TeldContract_destroy(c);
}

TEST_F(TeldContractTest, ACopyIsNormalisedOnItsOwn) {
  // Formulas as the reader leaves them: fresh nodes.
  ASSERT_EQ(read_formula("a & b"), 0);
  // teld_parsed is the parser's shared result, so the node is kept in a local before more formulas
  // are read.
  node_ptr fresh = teld_parsed;
  TeldContract_ptr c = TeldContract_create_from_assertions(env, fresh, fresh);
  TeldContract_set_guarantee_with_assertion(c, f("g"), fresh);
  TeldContract_set_id(c, f("c"));
  TeldContract_ptr copy = TeldContract_copy(c);
  EXPECT_EQ(TeldContract_get_assumption(copy), fresh);
  EXPECT_TRUE(TeldContract_is_guarantee_assertion(copy));
  TeldContract_normalize(copy);
  EXPECT_EQ(TeldContract_get_assumption(copy), f("a & b"));
  // Without this the test would prove little: were fresh already the shared node, normalising
  // could not be seen to change anything.
  EXPECT_NE(fresh, f("a & b"));
  EXPECT_EQ(TeldContract_get_assumption(c), fresh);
  TeldContract_destroy(copy);
  TeldContract_destroy(c);
}

class TeldOperationTest : public TeldModelTest {
 protected:
  // The operations of a component's interface, in order.
  std::vector<TeldOperation_ptr> operations(const std::string& items) {
    const std::string text = "COMPONENT c INTERFACE " + items;
    EXPECT_EQ(guarded([&] { return TeldParser_ReadQCTFromString(env, text.c_str(), 0); }), 0) << err_text();
    // The caller owns the operations and has to destroy them.
    std::vector<TeldOperation_ptr> ops;
    // The item list hangs inside the parse result and ends with Nil. Its elements go straight to
    // TeldOperation_create, so the items given may hold nothing but operations.
    for (node_ptr l = car(cdr(car(cdr(teld_parsed)))); l != Nil; l = cdr(l))
      ops.push_back(TeldOperation_create(env, car(l)));
    return ops;
  }
};

TEST_F(TeldOperationTest, SignaturesCompareByTypesOnly) {
  auto ops = operations(
      "PROVIDED OPERATION get(IN key : integer, OUT val : boolean) : boolean;"
      "REQUIRED OPERATION fetch(IN k : integer, OUT v : boolean) : boolean;"
      "PROVIDED OPERATION other(IN key : boolean, OUT val : boolean) : boolean;"
      "PROVIDED OPERATION shorter(IN key : integer) : boolean;"
      "PROVIDED OPERATION put() : void;");
  ASSERT_EQ(ops.size(), 5u);
  // ops[0] and ops[1] differ in direction, in name and in parameter names, yet their types agree:
  // integer in, boolean out, boolean returned.
  EXPECT_TRUE(TeldOperation_is_equal_to(ops[0], ops[1]));
  EXPECT_FALSE(TeldOperation_is_equal_to(ops[0], ops[2]));
  EXPECT_FALSE(TeldOperation_is_equal_to(ops[0], ops[3]));
  EXPECT_FALSE(TeldOperation_is_equal_to(ops[3], ops[4]));
  EXPECT_TRUE(TeldOperation_type_is(ops[1], TELD_REQUIRED));
  EXPECT_EQ(TeldOperation_get_name(ops[0]), atom("get"));
  EXPECT_EQ(Olist_get_size(TeldOperation_get_parameters(ops[0])), 2);
  EXPECT_EQ(Olist_get_size(TeldOperation_get_parameters(ops[4])), 0);
  EXPECT_TRUE(TeldOperation_ret_type_is(ops[4], TELD_VOID));
  EXPECT_EQ(TeldOperation_get_call_port(ops[0], nullptr), atom("get_call"));
  EXPECT_EQ(TeldOperation_get_ret_port(ops[0], nullptr), atom("get_ret"));
  EXPECT_EQ(TeldOperation_get_ret_value_port(ops[0], nullptr), atom("get_ret_value"));
  for (TeldOperation_ptr op : ops) TeldOperation_destroy(op);
}

TEST_F(TeldOperationTest, ACopyHasListsOfItsOwn) {
  auto ops = operations("PROVIDED OPERATION get(IN key : integer) : boolean;");
  TeldOperation_ptr op = ops[0];
  TeldOperation_add_generated_symbol(op, atom("get_call"));
  TeldOperation_add_callee_controlled(op, atom("get_ret"));
  TeldOperation_ptr copy = TeldOperation_copy(op);
  TeldOperation_add_generated_symbol(copy, atom("get_ret"));
  TeldOperation_add_callee_controlled(copy, atom("get_ret_value"));
  EXPECT_EQ(Olist_get_size(TeldOperation_get_generated_symbols(op)), 1);
  EXPECT_EQ(Olist_get_size(TeldOperation_get_generated_symbols(copy)), 2);
  // Inherited from the source at the time of copying, while get_ret_value below was added to the
  // copy alone.
  EXPECT_TRUE(TeldOperation_is_callee_controlled(copy, atom("get_ret")));
  EXPECT_FALSE(TeldOperation_is_callee_controlled(op, atom("get_ret_value")));
  // The lists are separate but their elements are shared: both hold the same parameter pointer.
  EXPECT_EQ(Oiter_element(Olist_first(TeldOperation_get_parameters(copy))),
            Oiter_element(Olist_first(TeldOperation_get_parameters(op))));
  // op has one generated symbol and copy has two, which doesn't count in the comparison.
  EXPECT_TRUE(TeldOperation_is_equal_to(op, copy));
  TeldOperation_destroy(copy);
  TeldOperation_destroy(op);
}

}  // namespace
