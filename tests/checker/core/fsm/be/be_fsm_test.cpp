// The BE machine: made from a boolean machine (temporal justice dropped
// with a warning, compassion left behind), copies sharing their fairness
// list, and the synchronous product.
#include "checker/core/bmc/bmc_fixture.h"
#include "checker/core/opt/opt.h"

namespace {

// Checks that a BE machine holds the converted sections of a boolean machine, and that copies and
// products treat its fairness list correctly. SetUp declares the variables, and each test calls
// be_encode() before it converts any expression. Machines pushed into be_machines are left to the
// fixture, so a machine that a test destroys itself is not pushed there.
class BeFsmTest : public BmcTest {
 protected:
  void SetUp() override {
    BmcTest::SetUp();
    a = state_var("a");
    b = state_var("b");
    // Three values take two bits and leave one code unused, so x has a mask that is not simply
    // true. The check that the invariant is not constant relies on this.
    x = state_var("x", enumeration(3));
    i = input_var("i");
  }
  // The list cells carry be_ptr values stored as node_ptr, so each car is cast back. Nil gives an
  // empty vector.
  std::vector<be_ptr> bes(node_ptr list) {
    std::vector<be_ptr> out;
    for (; list != Nil; list = cdr(list)) out.push_back(reinterpret_cast<be_ptr>(car(list)));
    return out;
  }
  node_ptr a = Nil, b = Nil, x = Nil, i = Nil;
};

TEST_F(BeFsmTest, MadeFromTheBooleanMachine) {
  FlatHierarchy_ptr fh = hierarchy({a, b, x, i});
  FlatHierarchy_set_init(fh, conj(neg(a), eq(x, num(0))));
  FlatHierarchy_set_invar(fh, op(NOTEQUAL, x, num(2)));
  FlatHierarchy_set_trans(fh, conj(eq(next(a), i), eq(next(x), x)));
  // The temporal formula is the middle one of three, so its index, counted from 0, is 1 whether or
  // not the list is reversed on the way.
  FlatHierarchy_set_justice(fh, op(CONS, a, op(CONS, op(OP_GLOBAL, b), op(CONS, eq(x, num(1)), Nil))));
  FlatHierarchy_set_compassion(fh, op(CONS, op(CONS, a, b), Nil));
  be_encode();
  BoolSexpFsm_ptr bfsm = nullptr;
  ASSERT_FALSE(reports([&] {
    bfsm = FsmBuilder_create_boolean_sexp_fsm(builder, fh, set_of({a, b, x, i}), enc, nullptr);
  })) << errors();
  kept(SEXP_FSM(bfsm));
  // Raised only around the call whose log is read below.
  set_verbose_level(opts, 1);
  BeFsm_ptr fsm = BeFsm_create_from_sexp_fsm(be_enc, bfsm);
  set_verbose_level(opts, 0);
  be_machines.push_back(fsm);

  SexpFsm_ptr sfsm = SEXP_FSM(bfsm);
  EXPECT_EQ(BeFsm_get_be_encoding(fsm), be_enc);
  // Handles are compared, not meanings, so converting the same section again must give the very
  // same expression.
  EXPECT_EQ(BeFsm_get_init(fsm), conv(SexpFsm_get_init(sfsm)));
  EXPECT_EQ(BeFsm_get_invar(fsm), conv(SexpFsm_get_invar(sfsm)));
  EXPECT_EQ(BeFsm_get_trans(fsm), conv(SexpFsm_get_trans(sfsm)));
  EXPECT_FALSE(Be_IsConstant(be, BeFsm_get_invar(fsm)));  // the mask of x is there
  // The justice list as the boolean machine has it, the temporal formula
  // (in the middle) left out and named.
  std::vector<be_ptr> expected;
  for (node_ptr l = SexpFsm_get_justice(sfsm); l != Nil; l = cdr(l)) {
    if (node_get_type(car(l)) != OP_GLOBAL) expected.push_back(conv(car(l)));
  }
  // Two of the three constraints remain. Stopping here on any other size keeps the comparison
  // below from passing with a wrong expectation.
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(bes(BeFsm_get_fairness_list(fsm)), expected);
  EXPECT_NE(take_log().find("The offending formula has been found at index [1] into the fairness list."),
            std::string::npos);
}

TEST_F(BeFsmTest, MachineWithoutFairnessHasAnEmptyList) {
  FlatHierarchy_ptr fh = hierarchy({a});
  be_encode();
  BeFsm_ptr fsm = be_machine(fh, {a});
  ASSERT_NE(fsm, nullptr) << errors();
  EXPECT_EQ(BeFsm_get_fairness_list(fsm), Nil);
  // A section that was never set becomes the constant true, so it restricts nothing.
  EXPECT_TRUE(Be_IsTrue(be, BeFsm_get_init(fsm)));
  EXPECT_TRUE(Be_IsTrue(be, BeFsm_get_trans(fsm)));
}

TEST_F(BeFsmTest, CopiesShareTheListAndProductsLeaveItAlone) {
  be_encode();
  be_ptr A = untimed(a), B = untimed(b), I = untimed(i);
  node_ptr list =
      NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(A), NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(B), Nil));
  BeFsm_ptr fsm = BeFsm_create(be_enc, A, B, I, list);
  be_machines.push_back(fsm);
  EXPECT_EQ(BeFsm_get_init(fsm), A);
  EXPECT_EQ(BeFsm_get_invar(fsm), B);
  EXPECT_EQ(BeFsm_get_trans(fsm), I);
  EXPECT_EQ(BeFsm_get_fairness_list(fsm), list);

  BeFsm_ptr copy = BeFsm_copy(fsm);
  EXPECT_EQ(BeFsm_get_fairness_list(copy), list);
  // Destroying a copy must leave the shared list intact; the original reads it again just below.
  BeFsm_destroy(copy);
  EXPECT_EQ(bes(BeFsm_get_fairness_list(fsm)), (std::vector<be_ptr>{A, B}));

  // Taken before the product, so this copy starts on the same list cells as fsm. The product may
  // put new cells in front but must not change the shared ones.
  copy = BeFsm_copy(fsm);
  be_machines.push_back(copy);
  be_ptr NA = Be_Not(be, A), NB = Be_Not(be, B);
  node_ptr other_list =
      NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(NA), NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(NB), Nil));
  BeFsm_ptr other = BeFsm_create(be_enc, NA, NB, Be_Truth(be), other_list);
  be_machines.push_back(other);
  // The list starts as (A, B); NA goes in front, giving (NA, A, B), then NB, giving (NB, NA, A,
  // B).
  BeFsm_apply_synchronous_product(fsm, other);
  // Each of the other's constraints goes to the front in turn.
  EXPECT_EQ(bes(BeFsm_get_fairness_list(fsm)), (std::vector<be_ptr>{NB, NA, A, B}));
  EXPECT_EQ(BeFsm_get_init(fsm), Be_And(be, A, NA));
  EXPECT_EQ(BeFsm_get_invar(fsm), Be_And(be, B, NB));
  EXPECT_EQ(BeFsm_get_trans(fsm), I);
  // The copy and the other machine are as they were.
  EXPECT_EQ(bes(BeFsm_get_fairness_list(copy)), (std::vector<be_ptr>{A, B}));
  EXPECT_EQ(BeFsm_get_init(copy), A);
  EXPECT_EQ(bes(BeFsm_get_fairness_list(other)), (std::vector<be_ptr>{NA, NB}));
}

}  // namespace
