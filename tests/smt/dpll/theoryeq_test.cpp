// Theory equalities: copies, delivery to the other solvers (immediate,
// held and re-entrant), and canonical interface-equality atoms.
#include "theory_test_util.h"

#include "smt/dpll/iesimplifier.h"

using namespace theory_test;
using zolt::TheoryEq;
using zolt::TheoryEqPropagator;

namespace {

// Sends equalities from one scripted solver through a propagator and compares the shared journal
// with the exact deliveries expected. SetUp subscribes a, b and c in that order, which is also the
// order of their journal entries. Without a hold, propagate calls the receivers at once; after
// hold it only queues copies, which flush delivers before it ends the hold. The later tests build
// interface equalities directly on a term manager and check the resulting terms, along with the
// manager's simplifier and switch.
struct EqTest : ::testing::Test {
  Terms t;
  std::vector<std::string> journal;
  // Declared after t and journal, whose addresses the three solvers take.
  ScriptedSolver a{&t.m, "a", &journal}, b{&t.m, "b", &journal}, c{&t.m, "c", &journal};
  const Term_* x = t.cnst("x", t.U);
  const Term_* y = t.cnst("y", t.U);
  const Term_* z = t.cnst("z", t.U);
  TheoryEqPropagator p;

  void SetUp() override {
    p.subscribe(&a);
    p.subscribe(&b);
    p.subscribe(&c);
  }
};

TEST_F(EqTest, ImmediateDeliveryStopsAtTheFirstInconsistentSolver) {
  TheoryEq e(y, x);
  EXPECT_TRUE(p.propagate(&a, &e));
  // The source a gets nothing back. The text keeps the order y, x of the object passed in, unlike
  // a queued copy, which would print x first.
  EXPECT_EQ(journal, (std::vector<std::string>{"b: eq Teq(= y x)", "c: eq Teq(= y x)"}));
  journal.clear();
  b.eq_result = false;
  EXPECT_FALSE(p.propagate(&c, &e));
  // The false answer from b becomes the result of propagate, and nothing is queued, because no
  // hold is in force.
  EXPECT_EQ(journal, (std::vector<std::string>{"a: eq Teq(= y x)", "b: eq Teq(= y x)"}));
  EXPECT_EQ(p.queued(), 0u);
}

TEST_F(EqTest, HeldEqualitiesAreDeliveredInOrderToAllButTheSource) {
  p.hold();
  TheoryEq e1(x, y), e2(z, y), e3(x, z);
  // While held, propagate answers true without asking a receiver, so an inconsistency can only
  // come to light in flush.
  EXPECT_TRUE(p.propagate(&a, &e1));
  EXPECT_TRUE(p.propagate(&b, &e2));
  EXPECT_TRUE(p.propagate(&a, &e3));
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(p.queued(), 3u);
  c.eq_result = false;  // a false answer does not stop a flush
  // Three equalities with two receivers each give six deliveries. c refuses its first one, yet the
  // remaining four still happen and the refusal is kept for the final result.
  EXPECT_FALSE(p.flush());
  // Copies order their terms by identifier: y then z for e2.
  EXPECT_EQ(journal, (std::vector<std::string>{"b: eq Teq(= x y)", "c: eq Teq(= x y)", "a: eq Teq(= y z)",
                                               "c: eq Teq(= y z)", "b: eq Teq(= x z)", "c: eq Teq(= x z)"}));
  EXPECT_EQ(p.queued(), 0u);
  EXPECT_FALSE(p.held());
  // Not held any more: delivery is immediate again.
  journal.clear();
  c.eq_result = true;
  EXPECT_TRUE(p.propagate(&a, &e1));
  EXPECT_EQ(journal.size(), 2u);
}

// A receiver that propagates an equality of its own while receiving one.
struct Relay : ScriptedSolver {
  using ScriptedSolver::ScriptedSolver;
  TheoryEqPropagator* p = nullptr;
  const Term_* w = nullptr;
  // Answers an equality l = r with w = r, unless l is already w. The object mine dies on return,
  // so a propagator that is holding has to queue a copy and not the pointer.
  bool assume(TheoryEq* eq) override {
    ScriptedSolver::assume(eq);
    if (w && eq->lhs() != w) {
      TheoryEq mine(w, eq->rhs());
      p->propagate(this, &mine);
    }
    return true;
  }
};

// Both equalities from a go to r first. The two answers of r join the end of the queue and reach a
// within the same flush. They print as (= y w) and (= z w) because w was created after y and z,
// and copies put the older term first.
TEST_F(EqTest, EqualitiesPropagatedDuringAFlushFollowInTheSameFlush) {
  TheoryEqPropagator q;
  Relay r(&t.m, "r", &journal);
  r.p = &q;
  r.w = t.cnst("w", t.U);
  q.subscribe(&a);
  q.subscribe(&r);
  q.hold();
  TheoryEq e1(x, y), e2(x, z);
  q.propagate(&a, &e1);
  q.propagate(&a, &e2);
  EXPECT_TRUE(q.flush());
  EXPECT_EQ(journal,
            (std::vector<std::string>{"r: eq Teq(= x y)", "r: eq Teq(= x z)", "a: eq Teq(= y w)", "a: eq Teq(= z w)"}));
  EXPECT_EQ(q.queued(), 0u);
}

// The subscribers start as a, b, c, b. Removing b takes out the first of its two entries, which
// leaves a, c, b, and removing a then leaves c, b.
TEST_F(EqTest, DuplicateSubscriptionsReceiveTwiceAndUnsubscribeRemovesOne) {
  p.subscribe(&b);
  TheoryEq e(x, y);
  p.propagate(&a, &e);
  EXPECT_EQ(b.calls.size(), 2u);
  p.unsubscribe(&b);
  p.unsubscribe(&a);
  p.unsubscribe(&a);  // absent: nothing
  EXPECT_EQ(p.subscribers(), (std::vector<zolt::TheorySolver*>{&c, &b}));
}

TEST_F(EqTest, QueuedCopiesAreReleasedWithThePropagator) {
  // Under the leak checker: copies still queued are destroyed.
  auto* q = new TheoryEqPropagator();
  q->subscribe(&a);
  q->hold();
  TheoryEq e(x, y);
  q->propagate(&b, &e);
  q->propagate(&b, &e);
  delete q;
  // The two queued equalities were dropped by the destructor and not delivered late.
  EXPECT_TRUE(a.calls.empty());
}

TEST_F(EqTest, BaseEqualityNeitherExplainsNorKeepsASubclass) {
  TheoryEq e(z, x);
  std::vector<TheoryLit> lits;
  EXPECT_FALSE(e.explain(lits, nullptr));
  EXPECT_TRUE(lits.empty());
  // The copy swaps z and x into identifier order while e keeps its own order, as the last check
  // shows. Each copy is a separate object that its holder must end with destroy.
  TheoryEq* copy = e.new_copy();
  EXPECT_EQ(copy->lhs(), x);
  EXPECT_EQ(copy->rhs(), z);
  TheoryEq* again = copy->new_copy();
  EXPECT_EQ(again->lhs(), x);
  copy->destroy();
  again->destroy();
  EXPECT_EQ(e.to_str(), "Teq(= z x)");
}

struct InterfaceEq : ::testing::Test {
  Terms t;
  const Term_* x = t.cnst("x", t.R);
  const Term_* y = t.cnst("y", t.R);
  const Term_* two = t.m.make_number(2);
  const Term_* three = t.m.make_number(3);
};

// Runs with simplification off and then on, and compares terms by pointer, so both argument orders
// must lead to the same term object.
TEST_F(InterfaceEq, CanonicalFormsWhateverTheManagersSwitches) {
  zolt::TermManager& m = t.m;
  for (bool simplify : {false, true}) {
    m.set_simplify_enabled(simplify);
    EXPECT_EQ(make_interface_equality(&m, x, x), m.get_true_term());
    EXPECT_EQ(make_interface_equality(&m, two, two), m.get_true_term());
    // Two different numerals fold to the false term, and no equality atom is built.
    EXPECT_EQ(make_interface_equality(&m, two, three), m.get_false_term());
    const Term_* xy = make_interface_equality(&m, x, y);
    EXPECT_EQ(make_interface_equality(&m, y, x), xy);
    EXPECT_EQ(xy->get_child(0), x);  // the older term first
    const Term_* x5 = make_interface_equality(&m, m.make_number(5), x);
    EXPECT_EQ(x5->get_child(0), x);
    EXPECT_EQ(x5->get_child(1), m.make_number(5));
    EXPECT_EQ(make_interface_equality(&m, x, m.make_number(5)), x5);
    // An interpreted non-numeral side orders by identifier.
    const Term_* sum = m.make_plus(x, y);
    // sum was built from x and is therefore the newer term, so x comes first whichever side it is
    // passed on.
    const Term_* e = make_interface_equality(&m, sum, x);
    EXPECT_EQ(e, make_interface_equality(&m, x, sum));
    EXPECT_EQ(e->get_child(0), x);
    // Integer and rational numerals of the same value are one value.
    EXPECT_EQ(make_interface_equality(&m, m.make_number(zolt::QNumber(4, 2)), two), m.get_true_term());
    // Each construction has to leave the manager's switch and simplifier as it found them. The
    // second pass checks the same for the switch turned on.
    EXPECT_EQ(m.simplify_enabled(), simplify);
    EXPECT_EQ(m.get_simplifier(), nullptr);
  }
}

// Counts the applications it is offered and returns null for each, which lets a test tell whether
// the manager consulted it.
struct CountingSimplifier : zolt::TermSimplifier {
  int calls = 0;
  const Term_* operator()(const zolt::Symbol*, const std::vector<const Term_*>&) override {
    ++calls;
    return nullptr;
  }
};

TEST_F(InterfaceEq, AFailedConstructionRestoresTheSimplifierAndSwitch) {
  zolt::TermManager& m = t.m;
  CountingSimplifier own;
  m.set_simplifier(&own);
  m.set_simplify_enabled(false);
  const Term_* u = t.cnst("u", t.U);
  // x has type R and u has type U, so building the equality throws. The two checks after it cover
  // the restoring of state on that path.
  EXPECT_NE(error_of<zolt::Exception>([&] { make_interface_equality(&m, x, u); }), "<no error>");
  EXPECT_EQ(m.get_simplifier(), &own);
  EXPECT_FALSE(m.simplify_enabled());
  // The manager's own simplifier was not offered the interface equality.
  m.set_simplify_enabled(true);
  make_interface_equality(&m, x, y);
  EXPECT_EQ(own.calls, 0);
  // Shows that the count of zero above means something: the simplifier is active again and an
  // ordinary atom does reach it.
  m.make_leq(x, y);
  EXPECT_EQ(own.calls, 1);
  // own is a local object and the manager outlives it, so the pointer is withdrawn before the test
  // ends.
  m.set_simplifier(nullptr);
}

// A conjunction of two true terms could be reduced to true. The result still carries the and
// symbol, so the simplifier built it as given.
TEST_F(InterfaceEq, OtherApplicationsAreBuiltUnsimplified) {
  zolt::InterfaceEqSimplifier s(&t.m);
  const Term_* r = s(t.m.get_and_symbol(), {t.m.get_true_term(), t.m.get_true_term()});
  EXPECT_EQ(r->get_symbol(), t.m.get_and_symbol());
}

}  // namespace
