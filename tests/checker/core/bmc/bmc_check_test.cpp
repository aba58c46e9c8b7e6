// The walk over formula lists and the fairness filter: propositional
// formulas kept in order, the others named in the warning, every formula of
// a long list looked at.
#include "bmc_fixture.h"
#include "checker/core/opt/opt.h"

namespace {

class BmcCheckTest : public BmcTest {
 protected:
  void SetUp() override {
    BmcTest::SetUp();
    a = state_var("a");
    b = state_var("b");
  }
  node_ptr list_of(const std::vector<node_ptr>& v) {
    node_ptr l = Nil;
    for (auto e = v.rbegin(); e != v.rend(); ++e) l = op(CONS, *e, l);
    return l;
  }
  std::vector<node_ptr> elements(node_ptr l) {
    std::vector<node_ptr> out;
    for (; l != Nil; l = cdr(l)) out.push_back(car(l));
    return out;
  }
  node_ptr filter(node_ptr list) {
    node_ptr kept_list = Bmc_CheckFairnessListForPropositionalFormulae(env, list);
    std::vector<node_ptr> out = elements(kept_list);
    free_list(nodes, kept_list);
    return list_of(out);
  }
  static bool not_b(MarvoEnv_ptr, node_ptr wff, int, void* arg) { return wff != *static_cast<node_ptr*>(arg); }

  node_ptr a = Nil, b = Nil;
};

TEST_F(BmcCheckTest, TemporalFormulasAreDroppedAndNamedByIndex) {
  node_ptr temporal = op(OP_GLOBAL, a);
  node_ptr list = list_of({a, temporal, disj(a, b)});
  // Quiet at verbose level 0.
  EXPECT_EQ(elements(filter(list)), (std::vector<node_ptr>{a, disj(a, b)}));
  EXPECT_EQ(take_log(), "");

  set_verbose_level(opts, 1);
  EXPECT_EQ(elements(filter(list)), (std::vector<node_ptr>{a, disj(a, b)}));
  EXPECT_EQ(take_log(),
            "Warning!\n  One offending fairness formula contains one or more temporal operators.\n"
            "  The offending formula has been found at index [1] into the fairness list.\n"
            "  (The first formula is located at index zero.)\n"
            "  The invalid formula will be ignored.\n");

  // Two: the plural warning. A next-state formula is not propositional
  // either.
  EXPECT_EQ(elements(filter(list_of({op(OP_FUTURE, b), a, eq(next(a), b)}))), (std::vector<node_ptr>{a}));
  EXPECT_EQ(take_log(),
            "Warning!\n  2 offending fairness formulae contain one or more temporal operators.\n"
            "  The offending formulae have been found at indexes [0, 2] into the fairness list.\n"
            "  (The first formula is located at index zero.)\n"
            "  All invalid formulae will be ignored.\n");

  // Nothing to say about a propositional list, nor about an empty one.
  EXPECT_EQ(elements(filter(list_of({a, b}))), (std::vector<node_ptr>{a, b}));
  EXPECT_EQ(filter(Nil), Nil);
  EXPECT_EQ(take_log(), "");
  set_verbose_level(opts, 0);
}

TEST_F(BmcCheckTest, EveryFormulaOfALongListIsKept) {
  // The filter once kept only the first 2047 formulas.
  std::vector<node_ptr> formulas;
  for (int k = 0; k < 3000; ++k) formulas.push_back(k % 2 == 0 ? a : neg(b));
  node_ptr kept_list = Bmc_CheckFairnessListForPropositionalFormulae(env, list_of(formulas));
  EXPECT_EQ(elements(kept_list), formulas);
  free_list(nodes, kept_list);
}

TEST_F(BmcCheckTest, IndexesOfAnySizeAreNamed) {
  // Indexes were printed through 6-character buffers, and one of 100,000
  // or more ended the program; the text was capped at 16,384 characters.
  const int n = 100002;
  std::vector<node_ptr> formulas(n, a);
  formulas[3] = op(OP_GLOBAL, b);
  formulas[n - 1] = op(OP_GLOBAL, a);
  for (int k = 0; k < 3000; ++k) formulas[static_cast<std::size_t>(10 + k)] = op(OP_FUTURE, a);
  set_verbose_level(opts, 1);
  node_ptr kept_list = Bmc_CheckFairnessListForPropositionalFormulae(env, list_of(formulas));
  set_verbose_level(opts, 0);
  EXPECT_EQ(llength(kept_list), n - 3002);
  free_list(nodes, kept_list);
  const std::string log = take_log();
  EXPECT_NE(log.find("  3002 offending fairness formulae contain"), std::string::npos);
  EXPECT_NE(log.find("at indexes [3, 10, 11, 12, "), std::string::npos);
  EXPECT_NE(log.find(", 3008, 3009, 100001] into the fairness list."), std::string::npos);
}

TEST_F(BmcCheckTest, WalkStopsAfterItsMatches) {
  node_ptr list = list_of({a, b, a, b, b});
  node_ptr target = b;
  int indexes[6] = {7, 7, 7, 7, 7, 7};
  std::vector<int> answered;
  auto answer = [](MarvoEnv_ptr, node_ptr, int index, void* arg) {
    static_cast<std::vector<int>*>(arg)->push_back(index);
  };
  EXPECT_EQ(Bmc_WffListMatchProperty(env, list, not_b, &target, 1, indexes, answer, &answered), 1);
  EXPECT_EQ(indexes[0], 1);
  EXPECT_EQ(indexes[1], -1);
  EXPECT_EQ(answered, (std::vector<int>{1}));

  answered.clear();
  EXPECT_EQ(Bmc_WffListMatchProperty(env, list, not_b, &target, -1, indexes, answer, &answered), 3);
  EXPECT_EQ((std::vector<int>(indexes, indexes + 4)), (std::vector<int>{1, 3, 4, -1}));
  EXPECT_EQ(answered, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(Bmc_WffListMatchProperty(env, list, not_b, &target, 2, nullptr, nullptr, nullptr), 2);

  // Nothing for an empty list or a limit of 0 or below -1.
  EXPECT_EQ(Bmc_WffListMatchProperty(env, Nil, not_b, &target, -1, indexes, nullptr, nullptr), 0);
  EXPECT_EQ(indexes[0], -1);
  EXPECT_EQ(Bmc_WffListMatchProperty(env, list, not_b, &target, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Bmc_WffListMatchProperty(env, list, not_b, &target, -2, nullptr, nullptr, nullptr), 0);
}

}  // namespace
