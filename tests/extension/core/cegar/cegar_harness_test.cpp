// The CEGAR loop against independent answers. On generated finite models
// (invariant and LTL properties) every verdict of every refinement method
// is BDD model checking's on the concrete model; on generated models over
// unbounded integers it agrees with SMT bounded model checking up to the
// bound. Every genuine counterexample is replayed on the model: on the
// explicit model for the finite ones, by the generator's own evaluation
// for the others.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cegar_fixture.h"
#include "checker/core/mc/model_harness.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "teld_test_seeds.h"

namespace {

// Passed to Cegar_loop as its iteration limit. A run that ends with neither true nor false is only
// counted as unknown; it does not fail the test.
constexpr unsigned kIterations = 30;
// The position in this array is the method number in the printed tallies and traces. The loops and
// the tally arrays below use a literal 3, so a new method means changing those too.
constexpr unsigned kMethods[] = {CEGAR_REFINEMENT_ITP, CEGAR_REFINEMENT_WP, CEGAR_REFINEMENT_UC};

// How a batch went, per method; printed so that runs can be compared.
struct Tally {
  int runs = 0;
  int verdicts = 0;  // True or False
  int agreed = 0;    // the same as the independent answer
  int unknown = 0;   // the loop stopped without a verdict
  int replayed = 0;  // genuine counterexamples that replayed
  void print(const char* what, unsigned method) const {
    std::printf("[cegar %s method %u] runs %d verdicts %d agreed %d without verdict %d replayed %d\n", what, method,
                runs, verdicts, agreed, unknown, replayed);
  }
};

// The parameter is a batch number from which each test derives its model seeds, so a failing model
// can be rebuilt from the seed in its trace message.
class CegarHarnessTest : public CegarTest, public ::testing::WithParamInterface<int> {
 protected:
  // The explicit states of a trace; -1 for a step whose values name none.
  std::vector<int> states_of(const harness::Model& m, Trace_ptr t) {
    std::vector<int> out;
    for (TraceIter step = Trace_first_iter(t); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
      harness::State s(m.vars.size());
      bool ok = true;
      for (size_t k = 0; k < m.vars.size() && ok; ++k) {
        const harness::Var& v = m.vars[k];
        node_ptr value = Trace_step_get_value(t, step, qualified(v.name));
        if (value == Nil) {
          // A variable without a value ends the inner loop, since no explicit state can be named
          // from a partial assignment.
          ok = false;
        } else if (v.kind == 0) {
          s[k] = node_get_type(value) == TRUE ? 1 : 0;
        } else if (v.kind == 2) {
          // Range values are kept as offsets from the lower bound: with lo 2, the value 5 is
          // stored as 3.
          s[k] = node_get_int(value) - v.lo;
        } else {
          // Symbols are matched by their printed text. The -1 survives when none matches and marks
          // the whole step as unusable.
          s[k] = -1;
          for (size_t i = 0; i < v.symbols.size(); ++i) {
            if (v.symbols[i] == text_of(value)) s[k] = static_cast<int>(i);
          }
          ok = s[k] >= 0;
        }
      }
      // The -1 keeps the step's place in the sequence, so is_path rejects the trace instead of
      // silently joining its neighbours.
      out.push_back(ok ? m.index_of(s) : -1);
    }
    return out;
  }
  // A path of the explicit model from an initial state.
  static bool is_path(const harness::Model& m, const std::vector<int>& w) {
    // The sign test must come before state_of, which would otherwise be handed -1. A trace of one
    // initial state counts as a path.
    if (w.empty() || w[0] < 0 || !m.initial(m.state_of(w[0]))) return false;
    for (size_t i = 0; i + 1 < w.size(); ++i) {
      if (w[i + 1] < 0 || !m.step(m.state_of(w[i]), m.state_of(w[i + 1]))) return false;
    }
    return true;
  }
  // Some lasso of the trace (its last state equal to an earlier one) is
  // fair and breaks f.
  static bool breaks_on_a_lasso(const harness::Model& m, const harness::FormulaPtr& f, const std::vector<int>& w) {
    // Needs a non-empty w, or the unsigned subtraction wraps. The caller runs is_path first, which
    // refuses an empty trace.
    const size_t n = w.size() - 1;
    for (size_t l = 0; l < n; ++l) {
      // For w = {4, 7, 9, 7}, n is 3 and l = 1 matches, giving prefix {4} and loop {7, 9}; the
      // closing 7 is left out because it repeats the loop's start. Every matching l is tried, as
      // one loop may be unfair or satisfy f while another breaks it.
      if (w[l] != w[n]) continue;
      std::vector<int> prefix(w.begin(), w.begin() + static_cast<long>(l));
      std::vector<int> loop(w.begin() + static_cast<long>(l), w.begin() + static_cast<long>(n));
      if (m.loop_is_fair(loop) && !m.ltl_on_lasso(f, prefix, loop)) return true;
    }
    return false;
  }
};

TEST_P(CegarHarnessTest, FiniteModelsAgreeWithBddModelChecking) {
  Tally tally[3];
  for (int k = 0; k < 6; ++k) {
    const unsigned seed = static_cast<unsigned>(GetParam() * 1000 + k);
    harness::Model m(seed);
    m.generate();
    // Odd k gives an LTL property and even k an invariant, so a batch holds three models of each.
    const bool ltl = k % 2 == 1;
    harness::Prop invariant = m.condition(2);
    harness::FormulaPtr formula = ltl ? m.ltl(2) : nullptr;
    const std::string section = ltl ? "LTLSPEC " + harness::text_of(formula) : "INVARSPEC " + invariant.text;
    const std::string text = m.text({section});
    for (size_t method = 0; method < 3; ++method) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " method " << method << "\n" << text);
      load(text, true);
      // The expected verdict is computed on a copy of the property, so the status read after the
      // loop comes from the loop and not from this check.
      const Prop_Status expected = bdd_verdict(0);
      Run r = cegar(0, kIterations, kMethods[method]);
      ASSERT_TRUE(r.finished) << r.err;
      EXPECT_EQ(r.result, 0);
      Tally& t = tally[method];
      ++t.runs;
      if (r.status == Prop_True || r.status == Prop_False) {
        ++t.verdicts;
        EXPECT_EQ(r.status, expected);
        if (r.status == expected) ++t.agreed;
      } else {
        ++t.unknown;
      }
      if (r.status == Prop_False) {
        ASSERT_NE(r.trace, nullptr);
        const std::vector<int> w = states_of(m, r.trace);
        // Must come first: it guarantees that w is non-empty and has no -1 before the checks below
        // index into it.
        bool replays = is_path(m, w);
        if (replays && !ltl) {
          bool broken = false;
          // A violation in any state of the path is enough; it need not be the last one.
          for (int s : w) broken = broken || !invariant.holds(m.state_of(s));
          replays = broken;
        }
        if (replays && ltl) replays = breaks_on_a_lasso(m, formula, w);
        EXPECT_TRUE(replays) << text_of(Prop_get_expr(prop(0)));
        if (replays) ++t.replayed;
      }
      restart();
    }
  }
  for (unsigned method = 0; method < 3; ++method) tally[method].print("finite", method);
}

// ---- Unbounded models ------------------------------------------------------------------------

// x, y integers and b boolean, assigned by cases over the input i; the
// generator also evaluates what it writes.
struct Unbounded {
  struct S {
    long long x, y;
    bool b;
    bool operator==(const S& o) const { return x == o.x && y == o.y && b == o.b; }
  };
  int x0, y0, dx, dy, c;
  bool b0;
  // Both are indices from 0 to 3 into the string tables in text(). step() and holds() repeat the
  // same cases in C++, so a changed table entry must be changed there as well.
  int next_b, prop_kind;
  std::string text() const {
    static const char* const kNextB[] = {"!b", "i", "b & i", "b | i"};
    static const char* const kProp[] = {"x != ", "x + y < ", "b | y != ", "x - y != "};
    return "MODULE main\nVAR x : integer; y : integer; b : boolean;\nIVAR i : boolean;\n"
           "ASSIGN\n  init(x) := " +
           std::to_string(x0) + ";\n  init(y) := " + std::to_string(y0) + ";\n  init(b) := " + (b0 ? "TRUE" : "FALSE") +
           ";\n  next(x) := case i : x + " + std::to_string(dx) + "; TRUE : y; esac;\n  next(y) := case b : y - " +
           std::to_string(dy) +
           "; TRUE : x + 1; esac;\n"
           "  next(b) := " +
           kNextB[next_b] + ";\nINVARSPEC " + kProp[prop_kind] + std::to_string(c) + "\n";
  }
  bool initial(const S& s) const { return s.x == x0 && s.y == y0 && s.b == b0; }
  bool step(const S& s, const S& t) const {
    // The input i is not part of S, so a move is accepted if either value of i explains it. With
    // dx = 1, dy = 2 and next_b = 0, the state (2, 0, true) may go to (0, -2, false) or (3, -2,
    // false).
    for (bool i : {false, true}) {
      const long long nx = i ? s.x + dx : s.y;
      const long long ny = s.b ? s.y - dy : s.x + 1;
      const bool nb = next_b == 0 ? !s.b : next_b == 1 ? i : next_b == 2 ? (s.b && i) : (s.b || i);
      if (t == S{nx, ny, nb}) return true;
    }
    return false;
  }
  bool holds(const S& s) const {
    switch (prop_kind) {
      case 0:
        return s.x != c;
      case 1:
        return s.x + s.y < c;
      case 2:
        return s.b || s.y != c;
      default:
        return s.x - s.y != c;
    }
  }
};

Unbounded make_unbounded(unsigned seed) {
  std::mt19937 rng(seed);
  // Both bounds are inclusive. The draws share one generator, so reordering the picks below gives
  // a different model for the same seed.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Unbounded u{};
  u.x0 = pick(-2, 2);
  u.y0 = pick(-2, 2);
  u.dx = pick(0, 2);
  u.dy = pick(0, 2);
  u.b0 = pick(0, 1) == 1;
  u.next_b = pick(0, 3);
  u.prop_kind = pick(0, 3);
  u.c = pick(-3, 6);
  return u;
}

TEST_P(CegarHarnessTest, UnboundedModelsAgreeWithSmtBoundedModelChecking) {
  constexpr int kBound = 6;
  Tally tally[3];
  for (int k = 0; k < 3; ++k) {
    // The offset of 500 keeps these seeds apart from the finite ones: batch 2 uses 2500 to 2502
    // here and 2000 to 2005 there.
    const unsigned seed = static_cast<unsigned>(GetParam() * 1000 + 500 + k);
    const Unbounded u = make_unbounded(seed);
    const std::string text = u.text();
    for (size_t method = 0; method < 3; ++method) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " method " << method << "\n" << text);
      // The integers are unbounded, so no BDD machine is built and bdd_verdict cannot be used in
      // this test.
      load(text, false);
      // The bounded answer on a copy of the property.
      Prop_ptr copy = Prop_create_partial(env, Prop_get_expr(prop(0)), Prop_Invar);
      props_made.push_back(copy);
      Prop_set_scalar_sexp_fsm(copy, sexp);
      ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
        Zoltrix_bmc_check_invar(env, copy, kBound, 1, ZOLT_BMC_INVAR_FALSIFICATION, false, false, false, 0, nullptr);
      })) << err_text();
      out_text();
      // Only a violation found by the bounded search is conclusive; any other status says nothing
      // about deeper states.
      const bool bounded_false = Prop_get_status(copy) == Prop_False;
      Run r = cegar(0, kIterations, kMethods[method]);
      ASSERT_TRUE(r.finished) << r.err;
      Tally& t = tally[method];
      ++t.runs;
      if (r.status == Prop_True || r.status == Prop_False) {
        ++t.verdicts;
        // True contradicts a bounded counterexample. False is accepted for now, because its trace
        // may be longer than the bounded search reaches.
        bool agrees = r.status == Prop_True ? !bounded_false : true;
        // A trace of length 4 must also have been found within the bound of 6, while one of length
        // 9 may disagree with the bounded search and still count as agreeing.
        if (r.status == Prop_False && r.trace != nullptr && Trace_get_length(r.trace) <= kBound) {
          agrees = bounded_false;
        }
        // When the bounded search found a violation, the loop must have answered false.
        if (bounded_false) agrees = agrees && r.status == Prop_False;
        EXPECT_TRUE(agrees) << "bounded " << bounded_false;
        if (agrees) ++t.agreed;
      } else {
        ++t.unknown;
      }
      if (r.status == Prop_False) {
        ASSERT_NE(r.trace, nullptr);
        std::vector<Unbounded::S> w;
        for (TraceIter s = Trace_first_iter(r.trace); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
          node_ptr x = Trace_step_get_value(r.trace, s, name("x"));
          node_ptr y = Trace_step_get_value(r.trace, s, name("y"));
          node_ptr b = Trace_step_get_value(r.trace, s, name("b"));
          ASSERT_TRUE(x != Nil && y != Nil && b != Nil);
          w.push_back({node_get_int(x), node_get_int(y), node_get_type(b) == TRUE});
        }
        bool replays = !w.empty() && u.initial(w[0]);
        for (size_t i = 0; replays && i + 1 < w.size(); ++i) replays = u.step(w[i], w[i + 1]);
        // Stricter than the finite test: the violation must be in the last state. The replays
        // guard also keeps back() away from an empty vector.
        replays = replays && !u.holds(w.back());
        EXPECT_TRUE(replays);
        if (replays) ++t.replayed;
      }
      restart();
    }
  }
  for (unsigned method = 0; method < 3; ++method) tally[method].print("unbounded", method);
}

// With the eight batches listed here, the finite test makes 8 * 6 * 3 = 144 loop runs and the
// unbounded one 8 * 3 * 3 = 72. Tallies are printed per batch, not summed over them.
INSTANTIATE_TEST_SUITE_P(Batches, CegarHarnessTest,
                         ::testing::ValuesIn(teld_test_seeds<int>("TELD_CEGAR_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8})));

}  // namespace
