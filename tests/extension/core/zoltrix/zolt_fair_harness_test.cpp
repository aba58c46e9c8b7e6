// The FAIR search against independent answers on the cross-engine
// harness's random finite models: a fair path from an initial state exists
// exactly when the explicit checker's fair states and the BDD machine's
// fair states meet the initial states; the BDD method always decides, the
// SMT method decides or says undecided, never the wrong answer. The
// satisfiability of an LTL formula on fair paths agrees with the BDD LTL
// checker on its negation, and each search leaves the symbol table's
// layers as it found them.
#include <cstdio>

#include "checker/core/mc/harness_fixture.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/trace/exec_fixture.h"
#include "extension/core/zoltrix/bmc/zoltFair.h"
#include "zolt_bmc_driver_fixture.h"
#include "zolt_harness_fixture.h"

namespace {

class ZoltFairHarnessTest : public ZoltHarnessTest {
 protected:
  bool start(const std::string& text) {
    if (!load_model(text)) return false;
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    zenc = zolt_bmc_new_encoder(enc);
    return true;
  }
  int layer_count() { return NodeList_get_length(SymbTable_get_layers(st)); }
};

TEST_P(ZoltFairHarnessTest, SearchAgreesWithFairStates) {
  int exist = 0;
  int none = 0;
  int undecided = 0;
  const int batch = models_per_batch() / 2;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    const unsigned seed = 96000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    m.compassion.clear();
    if (m.justice.empty()) m.justice.push_back(m.condition(1));
    const std::string text = m.text({});
    SCOPED_TRACE(text);
    ASSERT_TRUE(start(text)) << problems;
    bool expected = false;
    for (int i = 0; i < m.n_states; ++i)
      expected = expected || (m.fair()[static_cast<size_t>(i)] && m.initial(m.state_of(i)));
    // The BDD machine's fair states, for a second opinion.
    bdd_handle fair_states = BddFsm_get_fair_states(fsm);
    bdd_handle init = BddFsm_get_init(fsm);
    bdd_handle both = bdd_and(dd, fair_states, init);
    ASSERT_EQ(!bdd_is_false(dd, both), expected);
    bdd_free(dd, both);
    bdd_free(dd, init);
    bdd_free(dd, fair_states);
    for (int method : {ZOLT_FAIR_REACH_BDD, ZOLT_FAIR_REACH_SMT}) {
      for (int d : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "method " << method << ", radius " << d);
        const int layers = layer_count();
        int r = -7;
        ASSERT_TRUE(guarded([&] { r = ZoltFair_GenSolve(env, sexp, zenc, d, 8, 0, 0, method); }));
        out_text();
        err_text();
        if (method == ZOLT_FAIR_REACH_BDD) {
          EXPECT_EQ(r, expected ? 1 : 0);
        } else {
          EXPECT_TRUE(r == 2 || r == (expected ? 1 : 0)) << r;
        }
        (r == 1 ? exist : r == 0 ? none : undecided) += 1;
        EXPECT_LE(layer_count(), layers + 1) << "only the encoder's own layer may come";
      }
    }
  }
  std::printf("fair batch %d: %d searches found a fair path, %d none, %d undecided\n", GetParam(), exist, none,
              undecided);
}

TEST_P(ZoltFairHarnessTest, LtlSatisfiabilityAgreesWithBdd) {
  int sat = 0;
  int unsat = 0;
  int undecided = 0;
  const int batch = models_per_batch() / 4;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    const unsigned seed = 97000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    m.compassion.clear();
    std::vector<harness::FormulaPtr> ltl = {m.ltl(2), m.ltl(3)};
    std::vector<std::string> sections;
    for (const auto& f : ltl) sections.push_back("LTLSPEC " + harness::text_of(f));
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    ASSERT_TRUE(start(text)) << problems;
    const std::vector<node_ptr> formulas = ltl_props();
    for (size_t j = 0; j < formulas.size(); ++j) {
      SCOPED_TRACE(harness::text_of(ltl[j]));
      // Some fair path satisfies f exactly when not every one satisfies !f.
      McSpec bdd = spec(op(NOT, formulas[j]), "LTL");
      ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &bdd); }));
      out_text();
      const bool satisfiable = bdd.status == 3;
      for (int method : {ZOLT_FAIR_REACH_BDD, ZOLT_FAIR_REACH_SMT}) {
        SCOPED_TRACE(testing::Message() << "method " << method);
        const int layers = layer_count();
        Prop_ptr p = property(formulas[j], Prop_Ltl);
        int r = -7;
        ASSERT_TRUE(guarded([&] { r = ZoltFair_GenSolveLtl(env, zenc, p, method, 1, 8, 0, 0); }));
        out_text();
        err_text();
        const Prop_Status status = Prop_get_status(p);
        if (method == ZOLT_FAIR_REACH_BDD) {
          EXPECT_NE(status, Prop_Unchecked);
        }
        if (status != Prop_Unchecked) {
          EXPECT_EQ(status == Prop_True, satisfiable);
        }
        (status == Prop_True ? sat : status == Prop_False ? unsat : undecided) += 1;
        EXPECT_EQ(r, status == Prop_True ? 1 : status == Prop_False ? 0 : r);
        EXPECT_LE(layer_count(), layers + 1);
        EXPECT_EQ(SymbTable_get_layer(st, "___LTLSPEC_LAYER___"), nullptr);
      }
    }
  }
  std::printf("ltl batch %d: %d satisfiable, %d unsatisfiable, %d undecided\n", GetParam(), sat, unsat, undecided);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ZoltFairHarnessTest, ::testing::ValuesIn(harness_batches(0, 3)));

}  // namespace
