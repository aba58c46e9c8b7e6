// Cone-of-influence reduction of models.
#include <gtest/gtest.h>

#include <memory>

#include "aig/graph/aiger.h"
#include "aig/model/coi.h"

namespace {

using brenlox::Aig;
using brenlox::AigManager;
using brenlox::Coi;
using brenlox::Model;
using brenlox::Property;

int idx(Aig v) { return int(int64_t(AigManager::get_node(v)->left)); }

std::vector<int> indices(const brenlox::AigList& l) {
  std::vector<int> out;
  for (Aig v : l) out.push_back(idx(v));
  return out;
}

bool load_coi(Model& m, const std::string& text) {
  aiger* a = aiger_init();
  const bool ok = aiger_read_from_string(a, text) == nullptr && m.init_from_aiger(a);
  aiger_reset(a);
  return ok;
}

TEST(CoiTest, RemovesWhatNoPropertyReads) {
  // Inputs 1, 2, 3; latch 4 reads input 3 only and itself and is read by
  // nothing; latch 5 feeds the bad state with input 1. Input 2 is read by
  // nothing.
  Model m(nullptr);
  ASSERT_TRUE(load_coi(m, "aag 7 3 2 0 2 1\n2\n4\n6\n8 12\n10 2\n14\n12 8 6\n14 10 2\n"));
  Coi coi(&m);
  Model* r = coi.simplify({});
  EXPECT_EQ(indices(r->inputs()), (std::vector<int>{1}));
  EXPECT_EQ(indices(r->statevars()), (std::vector<int>{5}));
  ASSERT_EQ(r->properties().size(), 1u);
  EXPECT_EQ(r->aigmgr()->aig2str(r->properties()[0].lit), m.aigmgr()->aig2str(m.properties()[0].lit));
  EXPECT_EQ(r->next_var(), m.next_var() + 1);
  EXPECT_EQ(r->aigmgr()->aig2str(r->next_value(r->statevars()[0])), "v1");
}

TEST(CoiTest, EdgeCases) {
  {
    Model m(nullptr);
    ASSERT_TRUE(load_coi(m, "aag 2 1 1 0 0\n2\n4 2\n"));
    Coi coi(&m);
    Model* r = coi.simplify({});
    EXPECT_TRUE(r->inputs().empty());
    EXPECT_TRUE(r->statevars().empty());
    EXPECT_EQ(r->constraint(), r->aigmgr()->aig_true());
  }
  {
    // A constant property stays.
    Model m(nullptr);
    ASSERT_TRUE(load_coi(m, "aag 1 1 0 0 0 1\n2\n0\n"));
    Coi coi(&m);
    Model* r = coi.simplify({});
    ASSERT_EQ(r->properties().size(), 1u);
    EXPECT_EQ(r->properties()[0].lit, r->aigmgr()->aig_true());
    EXPECT_TRUE(r->inputs().empty());
  }
  {
    // Reducing to property 0 keeps property 1, which lies in its cone, and
    // drops property 2 (on input 4); the constraint keeps input 3.
    Model m(nullptr);
    ASSERT_TRUE(load_coi(m, "aag 6 4 0 0 1 3 1\n2\n4\n6\n8\n12\n2\n8\n7\n12 2 4\n"));
    Coi coi(&m);
    Model* r = coi.simplify({m.properties()[0]});
    ASSERT_EQ(r->properties().size(), 2u);
    EXPECT_EQ(indices(r->inputs()), (std::vector<int>{1, 2, 3}));
    Model n(nullptr);
    ASSERT_TRUE(load_coi(n, "aag 6 4 0 0 1 3\n2\n4\n6\n8\n12\n2\n8\n12 2 4\n"));
    Coi coi2(&n);
    Model* s = coi2.simplify({n.properties()[0]});
    EXPECT_EQ(s->properties().size(), 2u);
    EXPECT_EQ(indices(s->inputs()), (std::vector<int>{1, 2}));
  }
  {
    // A liveness property keeps its fairness pairs and seen latches.
    Model m(nullptr);
    ASSERT_TRUE(load_coi(m, "aag 3 3 0 0 0 0 0 1 0\n2\n4\n6\n2\n2\n4\n"));
    Coi coi(&m);
    Model* r = coi.simplify({});
    ASSERT_EQ(r->properties().size(), 1u);
    ASSERT_NE(r->properties()[0].get_fairness(), nullptr);
    EXPECT_EQ(r->properties()[0].get_fairness()->size(), 2u);
    EXPECT_EQ(r->statevars().size(), 2u);
    EXPECT_EQ(indices(r->inputs()), (std::vector<int>{1, 2, 6}));
  }
  {
    // A constantly true condition folds away with its seen latch, which the
    // property literal then does not read: the pair still translates.
    Model m(nullptr);
    ASSERT_TRUE(load_coi(m, "aag 1 1 0 0 0 0 0 1 0\n2\n2\n1\n2\n"));
    Coi coi(&m);
    Model* r = coi.simplify({});
    ASSERT_EQ(r->properties().size(), 1u);
    const brenlox::FairnessList& f = *r->properties()[0].get_fairness();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].first, r->aigmgr()->aig_true());
    EXPECT_EQ(idx(f[0].second), 2);
    EXPECT_EQ(r->statevars().size(), 2u);
  }
}

}  // namespace
