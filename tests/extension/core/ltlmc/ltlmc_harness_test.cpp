// The check of a formula on a trace against the lasso evaluator of the
// cross-engine harness: on random lassos of random models, the SAT and the
// SMT engines, and the check's own evaluation where it decides, give the
// verdict the explicit evaluation gives, with past operators and
// next-state values in the formulas, on a single loopback and on all
// loopbacks.
#include "ltlmc_fixture.h"

namespace {

using harness::FormulaPtr;

// A formula that reads a next-state value: its text with next(p) and its
// meaning with X p.
struct NextFormula {
  std::string text;
  FormulaPtr meaning;
};

NextFormula with_next(harness::Model& m, const FormulaPtr& f) {
  static const harness::Op kJoins[] = {harness::kAnd, harness::kOr, harness::kImplies};
  static const char* const kJoinText[] = {" & ", " | ", " -> "};
  const int j = m.pick(3);
  harness::Prop p = m.condition(1);
  FormulaPtr leaf = std::make_shared<harness::Formula>(harness::Formula{harness::kAtom, p, nullptr, nullptr});
  NextFormula out{"(" + harness::text_of(f) + kJoinText[j] + "next(" + p.text + "))",
                  m.node(kJoins[j], f, m.node(harness::kX, leaf))};
  if (m.chance(0.5)) {
    out.text = "(G " + out.text + ")";
    out.meaning = m.node(harness::kG, out.meaning);
  }
  return out;
}

class LtlmcHarnessTest : public LtlmcTest {};

TEST_P(LtlmcHarnessTest, BothEnginesAgreeWithTheLassoEvaluator) {
  int held = 0;
  int failed = 0;
  int evaluated = 0;
  const int batch = models_per_batch() / 2;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    const unsigned seed = 24000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    // The check reads no constraint of the model: its fairness would only
    // rule lassos out.
    m.justice.clear();
    m.compassion.clear();
    std::vector<std::string> texts;
    std::vector<FormulaPtr> meanings;
    for (int i = 0; i < 3; ++i) {
      FormulaPtr f = m.ltl(i == 0 ? 2 : 3);
      texts.push_back(harness::text_of(f));
      meanings.push_back(f);
    }
    NextFormula nf = with_next(m, m.ltl(2));
    texts.push_back(nf.text);
    meanings.push_back(nf.meaning);
    std::vector<std::string> sections;
    for (const std::string& t : texts) sections.push_back("LTLSPEC " + t);
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    set_keep_single_value_vars(opts);
    ASSERT_TRUE(load(text)) << problems;
    std::vector<node_ptr> formulas = ltl_props();
    ASSERT_EQ(formulas.size(), meanings.size());
    for (size_t i = 0; i < formulas.size(); ++i) {
      SCOPED_TRACE(texts[i]);
      for (int lasso = 0; lasso < 2; ++lasso) {
        std::vector<int> prefix(static_cast<size_t>(m.pick(3)));
        std::vector<int> loop(static_cast<size_t>(1 + m.pick(3)));
        for (int& s : prefix) s = m.pick(m.n_states);
        for (int& s : loop) s = m.pick(m.n_states);
        std::vector<int> states = prefix;
        states.insert(states.end(), loop.begin(), loop.end());
        states.push_back(loop[0]);
        const int l = static_cast<int>(prefix.size());
        const bool expected = m.ltl_on_lasso(meanings[i], prefix, loop);
        // On all loopbacks: some loop the last state closes gives a lasso
        // on which the formula holds.
        bool any = false;
        for (size_t j = 0; j + 1 < states.size(); ++j) {
          if (states[j] != states.back()) continue;
          any = any ||
                m.ltl_on_lasso(meanings[i], std::vector<int>(states.begin(), states.begin() + static_cast<long>(j)),
                               std::vector<int>(states.begin() + static_cast<long>(j), states.end() - 1));
        }
        Trace_ptr t = trace_of_states(m, states);
        for (const bool smt : {false, true}) {
          SCOPED_TRACE(smt ? "SMT" : "SAT");
          SCOPED_TRACE("lasso at " + std::to_string(l) + " of " + std::to_string(states.size()));
          Prop_ptr p = ltl_property(formulas[i]);
          EXPECT_EQ(check(p, t, l, smt), expected ? 0 : 1) << err_text();
          if (!smt) {
            // The solver on the same problem, and the evaluation alone.
            EXPECT_EQ(check(ltl_property(formulas[i]), t, l, false, LtlmcWay::Solver), expected ? 0 : 1) << err_text();
            const int by_evaluation = check(ltl_property(formulas[i]), t, l, false, LtlmcWay::Evaluation);
            if (by_evaluation != -1) {
              EXPECT_EQ(by_evaluation, expected ? 0 : 1);
              ++evaluated;
            }
          }
          Prop_ptr q = ltl_property(formulas[i]);
          EXPECT_EQ(check(q, t, Bmc_Utils_GetAllLoopbacks(), smt), any ? 0 : 1) << err_text();
        }
        (expected ? held : failed) += 1;
      }
    }
  }
  // Both verdicts occur: a check that always answers one way fails here.
  EXPECT_GT(held, 0);
  EXPECT_GT(failed, 0);
  // The evaluation decides some lassos: one that always leaves them to
  // the solver is no fast path.
  EXPECT_GT(evaluated, 0);
}

INSTANTIATE_TEST_SUITE_P(Batches, LtlmcHarnessTest, ::testing::ValuesIn(harness_batches(0, 3)));

}  // namespace
