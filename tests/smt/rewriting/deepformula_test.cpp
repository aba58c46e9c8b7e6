// Every Boolean pass and the free coder walk deep formulas with explicit
// stacks: a chain tens of thousands of connectives deep goes through each
// without exhausting the call stack.
#include "simplifier_test_util.h"

#include "smt/rewriting/cnfhelper.h"
#include "smt/rewriting/freecoder.h"
#include "smt/rewriting/nnfgenerator.h"
#include "smt/rewriting/termaig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolt::testutil {
namespace {

class DeepFormulaTest : public SimplifierTest {
 protected:
  static constexpr int depth = 40000;
};

TEST_F(DeepFormulaTest, BooleanPassesWalkIteratively) {
  std::vector<const Term_*> atoms;
  for (int i = 0; i < depth; ++i) {
    atoms.push_back(cnst(("d" + std::to_string(i)).c_str(), B));
  }
  // not (a0 or (a1 or ...)): a clause only after the negation is pushed.
  const Term_* chain = atoms.back();
  for (int i = depth - 2; i >= 0; --i) {
    chain = raw(m.get_or_symbol(), {atoms[i], chain});
  }
  const Term_* negated = raw(m.get_not_symbol(), {chain});

  CnfHelper helper(&m);
  CnfHelper::ClauseCache cache;
  helper.check_clause(chain, cache);
  helper.check_clause(negated, cache);
  EXPECT_TRUE(cache.get(chain));
  EXPECT_FALSE(cache.get(negated));
  CnfHelper::CountMap counts;
  helper.find_parents(chain, counts, true);
  EXPECT_EQ(counts.get(atoms[depth / 2]), 1);

  NNFGenerator nnf(&m);
  const Term_* pushed = nnf(negated);
  EXPECT_EQ(pushed->get_symbol(), m.get_and_symbol());

  TermAigSimplifier aig(&m, nullptr);
  const Term_* back = aig(chain);
  EXPECT_EQ(aig.term2aig(back), aig.term2aig(chain));
  EXPECT_EQ(aig(negated), nnf(negated));
}

TEST_F(DeepFormulaTest, FreeCoderClimbsALongChain) {
  // Shorter: every replacement is a rewrite step, and the rewrite stack
  // grows its array one entry at a time.
  const int length = depth / 4;
  const Type* bv4 = m.get_bv_type(4);
  const Term_* sum = cnst("s0", bv4);
  for (int i = 1; i < length; ++i) {
    sum = m.make_bv_add(cnst(("s" + std::to_string(i)).c_str(), bv4), sum);
  }
  const Term_* f = m.make_bv_ult(sum, m.make_bv_number(3, 4));
  RewriteStack stack;
  FreeCoder coder(&m, &stack);
  coder.open_session();
  const Term_* coded = coder(f);
  const Term_* restored = nullptr;
  coder.close_session(restored);
  EXPECT_EQ(coded->get_arity(), 0u) << "every sum and the comparison are replaced";
  EXPECT_EQ(restored, m.get_true_term());
}

}  // namespace
}  // namespace zolt::testutil
