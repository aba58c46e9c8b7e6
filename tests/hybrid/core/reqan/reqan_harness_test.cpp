// Consistency of random LTL requirement pairs on the cross-engine harness's
// random models, through the proxy with the BDD engine and with SAT and
// SMT SBMC: the explicit checker's lassos decide where they can (a fair
// lasso on which both requirements hold means consistent), the engines
// agree, and every witness is an execution of the explicit model from an
// initial state whose lasso is fair and satisfies both requirements.
#include "checker/core/mc/model_harness.h"
#include "reqan_fixture.h"

namespace {

class ReqanHarnessTest : public ReqanTest {
 protected:
  // The states of a trace as explicit state numbers; -1 for a state whose
  // values do not name one.
  std::vector<int> explicit_states(const harness::Model& m, Trace_ptr t) {
    std::vector<int> out;
    for (TraceIter step = Trace_first_iter(t); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
      harness::State s(m.vars.size());
      bool ok = true;
      for (size_t k = 0; k < m.vars.size() && ok; ++k) {
        const harness::Var& v = m.vars[k];
        node_ptr value = Trace_step_get_value(t, step, qualified(v.name));
        if (value == Nil) {
          ok = false;
        } else if (v.kind == 0) {
          s[k] = node_get_type(value) == TRUE ? 1 : 0;
        } else if (v.kind == 2) {
          s[k] = node_get_int(value) - v.lo;
        } else {
          s[k] = -1;
          for (size_t i = 0; i < v.symbols.size(); ++i) {
            if (v.symbols[i] == text_of(value)) s[k] = static_cast<int>(i);
          }
          ok = s[k] >= 0;
        }
      }
      out.push_back(ok ? m.index_of(s) : -1);
    }
    return out;
  }

  // Whether the witness is a fair lasso of m from an initial state on
  // which f holds.
  testing::AssertionResult witnesses(const harness::Model& m, const harness::FormulaPtr& f, Trace_ptr t) {
    const std::vector<int> states = explicit_states(m, t);
    if (states.empty() || states[0] < 0 || !m.initial(m.state_of(states[0]))) {
      return testing::AssertionFailure() << "no initial state";
    }
    for (size_t i = 1; i < states.size(); ++i) {
      if (states[i] < 0 || !m.step(m.state_of(states[i - 1]), m.state_of(states[i]))) {
        return testing::AssertionFailure() << "no step at " << i;
      }
    }
    int loop = -1;
    int k = 0;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++k) {
      if (loop < 0 && Trace_step_is_loopback(t, s)) loop = k;
    }
    if (loop < 0) {
      // A witness without a loop is a prefix that every continuation
      // keeps: some fair lasso through it satisfies the requirements.
      return extends_to_witness(m, f, states) ? testing::AssertionSuccess()
                                              : testing::AssertionFailure() << "no fair continuation satisfies it";
    }
    std::vector<int> path = states;
    // A single state looping on itself is not repeated in the trace.
    if (path.size() == 1) {
      if (!m.step(m.state_of(path[0]), m.state_of(path[0]))) return testing::AssertionFailure() << "no self-loop";
      path.push_back(path[0]);
    }
    if (path.back() != path[static_cast<size_t>(loop)]) return testing::AssertionFailure() << "no lasso";
    std::vector<int> prefix(path.begin(), path.begin() + loop);
    std::vector<int> cycle(path.begin() + loop, path.end() - 1);
    if (!m.loop_is_fair(cycle)) return testing::AssertionFailure() << "the loop is not fair";
    if (!m.ltl_on_lasso(f, prefix, cycle)) return testing::AssertionFailure() << "the requirements fail on it";
    return testing::AssertionSuccess();
  }

  // Whether the path continues, within a few more states, into a fair
  // lasso of m on which f holds.
  static bool extends_to_witness(const harness::Model& m, const harness::FormulaPtr& f, std::vector<int> path) {
    const size_t limit = path.size() + 5;
    std::function<bool()> dfs = [&]() -> bool {
      const int last = path.back();
      for (size_t l = 0; l < path.size(); ++l) {
        bool closes = false;
        for (int t : m.succ[static_cast<size_t>(last)]) closes = closes || t == path[l];
        if (!closes) continue;
        std::vector<int> prefix(path.begin(), path.begin() + static_cast<long>(l));
        std::vector<int> loop(path.begin() + static_cast<long>(l), path.end());
        if (m.loop_is_fair(loop) && m.ltl_on_lasso(f, prefix, loop)) return true;
      }
      if (path.size() >= limit) return false;
      for (int t : m.succ[static_cast<size_t>(last)]) {
        path.push_back(t);
        if (dfs()) return true;
        path.pop_back();
      }
      return false;
    };
    return dfs();
  }

  // The verdict of the consistency of {r1, r2} with one algorithm; the
  // witness checked against the explicit model.
  Prop_Status consistency(const harness::Model& m, const std::string& text, const harness::FormulaPtr& r1,
                          const harness::FormulaPtr& r2, const harness::FormulaPtr& both, ReqanProxyAlg algorithm) {
    Prop_Status status = Prop_NoStatus;
    if (!make_proxy(text)) return status;
    const auto before = slots();
    const bool ok = ErrorMgr_protect(errmgr, [&] {
      ReqanProxySetUp up(proxy, ReqanProxyAlg_get_request(algorithm));
      Set_t rs = set_of({req(harness::text_of(r1).c_str()), req(harness::text_of(r2).c_str())});
      Prop_ptr p = keep(ReqanProxy_check_consistency(proxy, rs, algorithm, nullptr));
      status = Prop_get_status(p);
      if (status == Prop_False) {
        Trace_ptr t = trace_of(p);
        EXPECT_NE(t, nullptr);
        if (t != nullptr) {
          EXPECT_TRUE(replays(t)) << text;
          EXPECT_TRUE(witnesses(m, both, t))
              << text << " algorithm " << static_cast<int>(algorithm) << " length " << Trace_get_length(t);
        }
      }
    });
    EXPECT_TRUE(ok) << text << err_text();
    EXPECT_EQ(slots(), before);
    return status;
  }
};

TEST_F(ReqanHarnessTest, RandomRequirementPairsAgreeWithTheExplicitChecker) {
  int consistent = 0;
  int inconsistent = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    harness::Model m(seed * 7919u);
    m.generate();
    // Compassion is beyond bounded model checking.
    m.compassion.clear();
    harness::FormulaPtr r1 = m.ltl(2);
    harness::FormulaPtr r2 = m.ltl(2);
    harness::FormulaPtr both = m.node(harness::kAnd, r1, r2);
    const std::string text = m.text({});
    const Prop_Status bdd = consistency(m, text, r1, r2, both, ReqanProxyAlg::Bdd);
    ReqanTest::TearDown();
    ReqanTest::SetUp();
    const Prop_Status sbmc = consistency(m, text, r1, r2, both, ReqanProxyAlg::SatBmc);
    ReqanTest::TearDown();
    ReqanTest::SetUp();
    const Prop_Status smt = consistency(m, text, r1, r2, both, ReqanProxyAlg::SmtSbmc);
    ReqanTest::TearDown();
    ReqanTest::SetUp();
    const std::string what = text + "requirements " + harness::text_of(r1) + ", " + harness::text_of(r2);
    // A fair lasso on which both hold (the negation fails) is a witness.
    // A small budget: the search is the slowest part of the test.
    const bool found = m.ltl_violation_found(m.node(harness::kNot, both), 5, 3000);

    if (found) {
      EXPECT_EQ(bdd, Prop_False) << what;
    }
    EXPECT_TRUE(bdd == Prop_True || bdd == Prop_False) << what;
    EXPECT_EQ(sbmc, bdd == Prop_True ? Prop_Unchecked : Prop_False) << what;
    EXPECT_EQ(smt, sbmc) << what << " (SMT SBMC)";
    (bdd == Prop_False ? consistent : inconsistent) += 1;
  }
  std::printf("%d consistent and %d inconsistent requirement pairs agreed\n", consistent, inconsistent);
}

}  // namespace
