// The sequential model: loading from AIGER, fairness degeneralisation,
// derived relations, copies and refusal of malformed structures.
#include <gtest/gtest.h>

#include <memory>

#include "aig/graph/aiger.h"
#include "aig/model/model.h"
#include "aig_helpers.h"

namespace {

using brenlox::Aig;
using brenlox::AigManager;
using brenlox::Model;
using brenlox::Property;

// Parses AIGER text into an aiger structure, loads it into a Model and compares the resulting
// formulas, properties and variable numbers with ones worked out by hand. The structure is freed
// as soon as loading returns, so the checks rest on what the model holds itself. Formulas within
// one manager are compared as handles; across two managers they are compared by variable index or
// printed text, because handles of different managers do not correspond. In the texts a literal is
// twice its variable index, plus 1 when negated.
struct AigerFree {
  void operator()(aiger* a) const { aiger_reset(a); }
};

std::unique_ptr<aiger, AigerFree> parse(const std::string& text) {
  std::unique_ptr<aiger, AigerFree> a(aiger_init());
  // A null result means success. The message is streamed only when the check fails, so a null
  // pointer is not printed.
  const char* e = aiger_read_from_string(a.get(), text);
  EXPECT_EQ(e, nullptr) << e;
  return a;
}

// The temporary from parse lives to the end of the full expression, so the structure outlasts the
// call that reads it.
bool load_model(Model& m, const std::string& text) { return m.init_from_aiger(parse(text).get()); }

// Meaningful for variable nodes only, whose left field holds the index.
int index_of(Aig v) { return int(int64_t(AigManager::get_node(v)->left)); }

TEST(ModelTest, OutputsAndBadStatesBecomeSafetyProperties) {
  {
    Model m(nullptr);
    ASSERT_TRUE(load_model(m, "aag 3 2 0 1 1\n2\n4\n6\n6 2 4\n"));
    ASSERT_EQ(m.properties().size(), 1u);
    EXPECT_EQ(m.properties()[0].kind, Property::INVAR);
    AigManager& g = *m.aigmgr();
    // The literal stored is the negation of the bad state: the property states what must hold.
    EXPECT_EQ(m.properties()[0].lit, AigManager::aig_not(g.aig_and(g.aig_var(1), g.aig_var(2))));
    EXPECT_EQ(m.prop_formula(0), m.properties()[0].lit);
    // The header's highest variable is 3, so the first free index is 4.
    EXPECT_EQ(m.next_var(), 4);
    EXPECT_EQ(m.maxvar(), 3);
  }
  {
    Model m(nullptr);
    // Output 4 and bad state 2 are both present, and only the bad state makes a property.
    ASSERT_TRUE(load_model(m, "aag 2 2 0 1 0 1\n2\n4\n4\n2\n"));
    ASSERT_EQ(m.properties().size(), 1u);
    EXPECT_EQ(m.properties()[0].lit, AigManager::aig_not(m.aigmgr()->aig_var(1)));
  }
  {
    Model m(nullptr);
    // Two outputs without a bad state make no property; a single one, as in the first case, does.
    ASSERT_TRUE(load_model(m, "aag 2 2 0 2 0\n2\n4\n2\n4\n"));
    EXPECT_TRUE(m.properties().empty());
  }
}

TEST(ModelTest, LatchesAndConstraints) {
  Model m(nullptr);
  // Latch 4 starts uninitialised, latch 6 at 1; two constraints.
  ASSERT_TRUE(load_model(m, "aag 4 1 2 0 1 1 2\n2\n4 8 4\n6 5 1\n7\n2\n5\n8 2 6\n"));
  AigManager& g = *m.aigmgr();
  const Aig l4 = g.aig_var(2), l6 = g.aig_var(3);
  ASSERT_EQ(m.statevars(), (brenlox::AigList{l4, l6}));
  // An uninitialised latch has itself as initial value, which makes its initial formula trivially
  // true.
  EXPECT_EQ(m.init_value(l4), l4);
  EXPECT_EQ(m.init_formula(l4), g.aig_true());
  EXPECT_EQ(m.init_value(l6), g.aig_true());
  EXPECT_EQ(m.next_value(l6), AigManager::aig_not(l4));
  // An input has no latch record, and the answer is then 0, which is no formula at all rather than
  // the constant false.
  EXPECT_EQ(m.init_value(g.aig_var(1)), 0u);
  EXPECT_EQ(m.constraint(), g.aig_and(g.aig_var(1), AigManager::aig_not(l4)));
  // Only latch 6 adds a conjunct to the constraint, since the formula of latch 4 is true.
  EXPECT_EQ(m.init_relation(), g.aig_and(m.constraint(), l6));
  EXPECT_TRUE(m.is_nextstatevar(m.next(l4)));
  EXPECT_EQ(m.cur(m.next(l6)), l6);
  // Next-state variables take the indices after the header's maximum of 4, in latch order.
  EXPECT_EQ(index_of(m.next(l4)), 5);
  EXPECT_EQ(index_of(m.next(l6)), 6);
  // The question is about the variable itself, so its negation does not count as a state variable.
  EXPECT_FALSE(m.is_statevar(AigManager::aig_not(l4)));
  // Re-adding a latch replaces its record only.
  m.add_aiger_latch(l4, g.aig_false(), l6);
  EXPECT_EQ(m.statevars().size(), 2u);
  // Still 7, that is 5 plus one next-state variable for each of the two latches: the second add
  // takes no new index.
  EXPECT_EQ(m.next_var(), 7);
  EXPECT_EQ(m.init_value(l4), g.aig_false());
}

TEST(ModelTest, JusticeAndFairnessBecomeLivenessProperties) {
  {
    // One justice literal, no fairness: no latch, one pair without one.
    Model m(nullptr);
    ASSERT_TRUE(load_model(m, "aag 1 1 0 0 0 0 0 1 0\n2\n1\n2\n"));
    ASSERT_EQ(m.properties().size(), 1u);
    const Property& p = m.properties()[0];
    EXPECT_EQ(p.kind, Property::LIVE);
    EXPECT_EQ(p.lit, AigManager::aig_not(m.aigmgr()->aig_var(1)));
    ASSERT_NE(p.get_fairness(), nullptr);
    EXPECT_EQ(p.get_fairness()->size(), 1u);
    // The second member of a pair is the seen latch, and 0 says that there is none.
    EXPECT_EQ(p.get_fairness()->at(0).second, 0u);
    EXPECT_TRUE(m.statevars().empty());
  }
  {
    // Two literals, mode 0: two seen latches from next_var on, one input.
    // The bad state comes first whatever the order of the file.
    Model m(nullptr);
    ASSERT_TRUE(load_model(m, "aag 2 2 0 0 0 1 0 1 0\n2\n4\n2\n2\n2\n4\n"));
    ASSERT_EQ(m.properties().size(), 2u);
    EXPECT_EQ(m.properties()[0].kind, Property::INVAR);
    EXPECT_EQ(m.properties()[1].kind, Property::LIVE);
    ASSERT_EQ(m.statevars().size(), 2u);
    EXPECT_EQ(index_of(m.statevars()[0]), 3);
    EXPECT_EQ(index_of(m.statevars()[1]), 4);
    EXPECT_EQ(m.init_value(m.statevars()[0]), m.aigmgr()->aig_false());
    // Two inputs come from the file and the third is added by the encoding.
    EXPECT_EQ(m.inputs().size(), 3u);
    EXPECT_EQ(m.properties()[1].get_fairness()->at(1).second, m.statevars()[1]);
  }
  // In these modes the two justice literals and the fairness literal give three seen latches, but
  // the inputs stay at the file's three.
  for (int mode : {1, 2}) {
    brenlox::Options opts;
    opts.live_single_fairness_encoding = mode;
    Model m(&opts);
    ASSERT_TRUE(load_model(m, "aag 3 3 0 0 0 0 0 1 1\n2\n4\n6\n2\n2\n4\n6\n"));
    EXPECT_EQ(m.statevars().size(), 3u) << mode;
    EXPECT_EQ(m.inputs().size(), 3u) << mode;
    EXPECT_EQ(m.properties()[0].get_fairness()->size(), 3u);
  }
  {
    // No literals and no fairness: the property is false; fairness alone
    // makes no property.
    Model m(nullptr);
    ASSERT_TRUE(load_model(m, "aag 1 1 0 0 0 0 0 1 0\n2\n0\n"));
    // An empty set of conditions is met by every infinite path, so the liveness property cannot
    // hold.
    EXPECT_EQ(m.properties()[0].lit, m.aigmgr()->aig_false());
    Model n(nullptr);
    ASSERT_TRUE(load_model(n, "aag 1 1 0 0 0 0 0 0 1\n2\n2\n"));
    EXPECT_TRUE(n.properties().empty());
  }
}

// The loader takes structures its callers build: it must refuse what the
// reader would refuse, and leave the model empty.
TEST(ModelTest, LoaderRefusesMalformedStructures) {
  // Literal 6 is variable 3, which nothing defines.
  auto undefined = [](aiger* a) {
    aiger_add_input(a, 2, nullptr);
    aiger_add_bad(a, 6, nullptr);
  };
  // Gates 4 and 6 read each other, so no order of evaluation exists.
  auto cycle = [](aiger* a) {
    aiger_add_input(a, 2, nullptr);
    aiger_add_and(a, 4, 6, 2);
    aiger_add_and(a, 6, 4, 3);
    aiger_add_bad(a, 4, nullptr);
  };
  // A latch may reset to 0, to 1 or to itself; here the reset is input 2.
  auto reset = [](aiger* a) {
    aiger_add_input(a, 2, nullptr);
    aiger_add_latch(a, 4, 2, 2, nullptr);
  };
  auto justice = [](aiger* a) {
    aiger_add_input(a, 2, nullptr);
    // Literal 9 is the negation of variable 4, which is undefined.
    const unsigned lits[] = {2, 9};
    aiger_add_justice(a, 2, lits, nullptr);
  };
  // The unary plus turns each lambda into a plain function pointer; as lambdas the four have
  // different types and could not share one list.
  for (auto build : {+undefined, +cycle, +reset, +justice}) {
    aiger* a = aiger_init();
    build(a);
    Model m(nullptr);
    EXPECT_FALSE(m.init_from_aiger(a));
    // Input 2 is valid in all four structures, yet it must not remain after the refusal.
    EXPECT_TRUE(m.inputs().empty());
    EXPECT_TRUE(m.properties().empty());
    aiger_reset(a);
  }
  Model m(nullptr);
  EXPECT_FALSE(m.init_from_aiger(std::string("/nonexistent/file.aag")));
  EXPECT_TRUE(m.inputs().empty());
  // The largest index allowed, on a circuit of one input: no table of that
  // size is made.
  Model big(nullptr);
  ASSERT_TRUE(load_model(big, "aag 536870911 1 0 1 0 0 1\n1073741822\n1073741823\n1\n"));
  EXPECT_EQ(big.properties().size(), 1u);
  // The lone output is taken as the bad state. It is the negated input, so negating it again gives
  // the plain variable.
  EXPECT_EQ(big.properties()[0].lit, big.aigmgr()->aig_var(536870911));
  EXPECT_EQ(big.next_var(), 536870912);
}

TEST(ModelTest, CopyKeepsIndicesAndTransferMovesEverything) {
  Model m(nullptr);
  // The variables used have gaps, with inputs 1 and 3 and latches 5 and 7, so a copy that
  // renumbered them would show.
  ASSERT_TRUE(load_model(m, "aag 7 2 2 0 2 1 1 1 0\n2\n6\n10 12 10\n14 3 0\n13\n7\n1\n2\n12 2 11\n8 6 2\n"));
  Model c(nullptr);
  m.copy_to(c);
  ASSERT_NE(c.aigmgr(), m.aigmgr());
  ASSERT_EQ(c.inputs().size(), m.inputs().size());
  for (std::size_t i = 0; i < m.inputs().size(); ++i) EXPECT_EQ(index_of(c.inputs()[i]), index_of(m.inputs()[i]));
  ASSERT_EQ(c.statevars().size(), m.statevars().size());
  for (std::size_t i = 0; i < m.statevars().size(); ++i) {
    EXPECT_EQ(index_of(c.statevars()[i]), index_of(m.statevars()[i]));
    EXPECT_EQ(c.aigmgr()->aig2str(c.next_value(c.statevars()[i])), m.aigmgr()->aig2str(m.next_value(m.statevars()[i])));
    // Next-state variables are the exception to kept indices: the copy makes its own, starting at
    // the source's next free index, hence the 2 added below.
    EXPECT_EQ(index_of(c.next(c.statevars()[i])), m.next_var() + int(i));
  }
  ASSERT_EQ(c.properties().size(), m.properties().size());
  for (std::size_t i = 0; i < m.properties().size(); ++i) {
    EXPECT_EQ(c.aigmgr()->aig2str(c.properties()[i].lit), m.aigmgr()->aig2str(m.properties()[i].lit));
    EXPECT_EQ(c.properties()[i].kind, m.properties()[i].kind);
  }
  EXPECT_EQ(c.aigmgr()->aig2str(c.constraint()), m.aigmgr()->aig2str(m.constraint()));
  EXPECT_EQ(c.next_var(), m.next_var() + 2);

  // The text has to be taken before the transfer, which leaves m without a manager.
  const std::string before = m.aigmgr()->aig2str(m.trans_relation());
  AigManager* mgr = m.aigmgr();
  Model t(nullptr);
  m.transfer_to(t);
  EXPECT_EQ(m.aigmgr(), nullptr);
  // The manager itself moves, so handles made before the transfer stay valid in t.
  EXPECT_EQ(t.aigmgr(), mgr);
  EXPECT_EQ(t.aigmgr()->aig2str(t.trans_relation()), before);
  EXPECT_EQ(t.properties().size(), c.properties().size());
}

TEST(ModelTest, PropertyCopiesItsLists) {
  Property p(4, Property::LIVE);
  p.set_fairness({{2, 0}});
  p.set_witness({{2, 3}});
  Property q = p;
  // Setting the list of q must not reach p, so the copy constructor has to duplicate the lists and
  // not share them.
  q.set_fairness({{6, 0}});
  EXPECT_EQ(p.get_fairness()->at(0).first, 2u);
  Property r(8, Property::INVAR);
  q = r;
  // Assigning from a property without lists must also drop the ones q held.
  EXPECT_EQ(q.get_fairness(), nullptr);
  EXPECT_EQ(q.get_witness(), nullptr);
  EXPECT_EQ(q.status, 2);
}

}  // namespace

namespace {

TEST(ModelTest, DebugDumpsOnStandardOutput) {
  Model m(nullptr);
  ASSERT_TRUE(load_model(m, "aag 3 1 1 0 1 1 1\n2\n4 6 1\n7\n2\n6 2 4\n"));
  // One capture can be open at a time, so each dump is read back before the next starts.
  testing::internal::CaptureStdout();
  m.debug_dump_aiger();
  const std::string aiger_text = testing::internal::GetCapturedStdout();
  // Literals are twice the node ids: the constant 1, input 2, latch 3, the
  // gate 4, the next-state variable 5.
  EXPECT_EQ(aiger_text, "aag 6 1 1 0 1 1 1\n4\n6 8 1\n9\n4\n8 4 6\n");
  testing::internal::CaptureStdout();
  m.debug_dump(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "BEGIN MODEL DUMP\nINPUTS 1\nv1\n\nSTATEVARS 1\nv2\nEND MODEL DUMP\n");
  testing::internal::CaptureStdout();
  m.debug_dump(false);
  const std::string full = testing::internal::GetCapturedStdout();
  // The reset value 1 is printed as a circuit without inputs whose output is the constant true.
  // The next-state formula is an AND that takes the latch as a second input.
  EXPECT_NE(full.find("LATCHES\n-- 0 --\nINIT\naag 0 0 0 1 0\n1\nNEXT\naag 3 2 0 1 1\n"), std::string::npos) << full;
  EXPECT_NE(full.find("PROPERTIES\n-- 0 --\naag 3 2 0 1 1\n"), std::string::npos) << full;
}

}  // namespace
