// Parameter synthesis with SMT IC3 on small Boolean systems: the region
// found against the exact safe set of an explicit search of every
// instantiated system, confirmed equivalent by z3; the callback's stop,
// counterexamples of every valuation, the at-most constraint and the
// property formula kept.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "engine_fixture.h"
#include "ic3/provers/ic3smtparam.h"
#include "ic3/model/transitionsystem.h"
#include "smt/solver_process.h"
#include "smt/terms/symboltag.h"
#include "teld_test_seeds.h"

namespace {

using zolt::l_False;
using zolt::l_True;
using zolt::Term_;
using zolt::ic3::IC3SmtParam;
using zolt::ic3::Property;
using zolt::ic3::TransitionSystem;

// A random Boolean formula over variables 0 .. n-1, kept both as a tree to
// evaluate and as a term.
struct Expr {
  int op;  // 0 variable, 1 not, 2 and, 3 or
  int var;
  int a, b;
};

class ParamSynthesisTest : public ic3_test::EngineFixture {
 protected:
  // Variables: x0..x2 (state), i (input), p0..p2 (parameters).
  static constexpr int kStates = 3, kParams = 3;
  int index_of_input() const { return kStates; }
  int index_of_param(int j) const { return kStates + 1 + j; }
  int num_vars() const { return kStates + 1 + kParams; }

  // Without `inputs` the input is left out (properties read states only).
  // With `monotone` states occur positively and parameters negatively under
  // ands and ors only, so that a parameter made true removes behaviours.
  int random_expr(std::mt19937_64& rng, int depth, bool inputs = true) {
    Expr e{};
    if (monotone && (depth == 0 || rng() % 3 == 0)) {
      e.op = 0;
      e.var = int(rng() % unsigned(num_vars()));
      if (!inputs && e.var == index_of_input()) e.var = 0;
      if (e.var > index_of_input() || (e.var == index_of_input() && rng() % 2 == 0)) {
        exprs.push_back(e);
        e = Expr{1, 0, int(exprs.size()) - 1, -1};
      }
    } else if (monotone) {
      e.op = 2 + int(rng() % 2);
      e.a = random_expr(rng, depth - 1, inputs);
      e.b = random_expr(rng, depth - 1, inputs);
    } else if (depth == 0 || rng() % 3 == 0) {
      e.op = 0;
      e.var = int(rng() % unsigned(num_vars()));
      if (!inputs && e.var == index_of_input()) e.var = 0;
    } else {
      e.op = 1 + int(rng() % 3);
      e.a = random_expr(rng, depth - 1, inputs);
      e.b = e.op == 1 ? -1 : random_expr(rng, depth - 1, inputs);
    }
    exprs.push_back(e);
    return int(exprs.size()) - 1;
  }

  bool eval(int e, const std::vector<bool>& v) const {
    const Expr& x = exprs[std::size_t(e)];
    switch (x.op) {
      case 0:
        return v[std::size_t(x.var)];
      case 1:
        return !eval(x.a, v);
      case 2:
        return eval(x.a, v) && eval(x.b, v);
      default:
        return eval(x.a, v) || eval(x.b, v);
    }
  }

  const Term_* term(int e) {
    const Expr& x = exprs[std::size_t(e)];
    switch (x.op) {
      case 0:
        return vars[std::size_t(x.var)];
      case 1:
        return m.make_not(term(x.a));
      case 2:
        return m.make_and(term(x.a), term(x.b));
      default:
        return m.make_or(term(x.a), term(x.b));
    }
  }

  // A system: x from all false, x_j' = next[j](x, i, p), bad = bad_e.
  void build(std::mt19937_64& rng) {
    exprs.clear();
    vars.clear();
    const zolt::Type* b = m.get_bool_type();
    const std::string tag = std::to_string(serial++);
    for (int j = 0; j < kStates; ++j) vars.push_back(var("x" + std::to_string(j) + "_" + tag, b));
    vars.push_back(var("i_" + tag, b));
    for (int j = 0; j < kParams; ++j) vars.push_back(var("p" + std::to_string(j) + "_" + tag, b));
    next.clear();
    for (int j = 0; j < kStates; ++j) next.push_back(random_expr(rng, 3));
    bad = random_expr(rng, 2, false);
    // Rarer bad states: conjoined with a state variable.
    Expr e{2, 0, bad, -1};
    exprs.push_back(Expr{0, int(rng() % kStates), 0, 0});
    e.b = int(exprs.size()) - 1;
    exprs.push_back(e);
    bad = int(exprs.size()) - 1;
  }

  std::unique_ptr<zolt::ic3::ModelManager> model() {
    TransitionSystem ts(&m);
    const zolt::Type* b = m.get_bool_type();
    const Term_* init = m.get_true_term();
    const Term_* trans = m.get_true_term();
    for (int j = 0; j < kStates; ++j) {
      const Term_* n = var(vars[std::size_t(j)]->to_str() + ".next", b);
      ts.add_state_var(vars[std::size_t(j)], n);
      init = m.make_and(init, m.make_not(vars[std::size_t(j)]));
      trans = m.make_and(trans, m.make_iff(n, term(next[std::size_t(j)])));
    }
    for (int j = 0; j < kParams; ++j) {
      const Term_* p = vars[std::size_t(index_of_param(j))];
      const Term_* n = var(p->to_str() + ".next", b);
      ts.add_state_var(p, n);
      ts.add_parameter(p);
      trans = m.make_and(trans, m.make_iff(n, p));
    }
    ts.set_init(init);
    ts.set_trans(trans);
    ts.add_property(m.make_not(term(bad)), Property::KIND_INVAR);
    auto mm2 = std::make_unique<zolt::ic3::ModelManager>(&m);
    mm2->init(ts);
    return mm2;
  }

  // Whether the property holds for parameter valuation `pv`: every state
  // reachable from all-false, under both input values.
  bool safe(unsigned pv) const {
    std::vector<char> seen(1u << kStates, 0);
    std::vector<unsigned> work{0};
    seen[0] = 1;
    std::vector<bool> v(static_cast<std::size_t>(num_vars()), false);
    for (std::size_t q = 0; q < work.size(); ++q) {
      for (unsigned in = 0; in < 2; ++in) {
        for (int j = 0; j < kStates; ++j) v[std::size_t(j)] = ((work[q] >> j) & 1) != 0;
        v[std::size_t(index_of_input())] = in != 0;
        for (int j = 0; j < kParams; ++j) v[std::size_t(index_of_param(j))] = ((pv >> j) & 1) != 0;
        if (eval(bad, v)) return false;
        unsigned s = 0;
        for (int j = 0; j < kStates; ++j) s |= unsigned(eval(next[std::size_t(j)], v)) << j;
        if (!seen[s]) {
          seen[s] = 1;
          work.push_back(s);
        }
      }
    }
    return true;
  }

  // The value of a Boolean term over the parameters.
  bool value(const Term_* t, unsigned pv) const {
    using namespace zolt::SymbolTag;
    for (int j = 0; j < kParams; ++j) {
      if (t == vars[std::size_t(index_of_param(j))]) return ((pv >> j) & 1) != 0;
    }
    switch (m.get_tag(t->get_symbol())) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case NOT:
        return !value(t->get_child(0), pv);
      case AND: {
        bool r = true;
        for (const Term_* a : *t) r = r && value(a, pv);
        return r;
      }
      case OR: {
        bool r = false;
        for (const Term_* a : *t) r = r || value(a, pv);
        return r;
      }
      case IFF:
        return value(t->get_child(0), pv) == value(t->get_child(1), pv);
      default:
        ADD_FAILURE() << "unexpected term " << t->to_str();
        return false;
    }
  }

  // The term as SMT-LIB 2 text (Boolean connectives over the parameters).
  std::string smt2(const Term_* t) const {
    using namespace zolt::SymbolTag;
    switch (m.get_tag(t->get_symbol())) {
      case TRUE:
        return "true";
      case FALSE:
        return "false";
      case NOT:
        return "(not " + smt2(t->get_child(0)) + ")";
      case AND:
      case OR:
      case IFF: {
        const zolt::SymbolTag::tag g = m.get_tag(t->get_symbol());
        std::string s = g == AND ? "(and" : g == OR ? "(or" : "(=";
        for (const Term_* a : *t) s += " " + smt2(a);
        return s + ")";
      }
      default:
        return "|" + t->to_str() + "|";
    }
  }

  std::vector<Expr> exprs;
  bool monotone = false;
  std::vector<const Term_*> vars;
  std::vector<int> next;
  int bad = 0;
  int serial = 0;
};

TEST_F(ParamSynthesisTest, RegionsAreTheExactSafeSets) {
  const bool z3 = access("/usr/bin/z3", X_OK) == 0;
  int systems = 0, agreed = 0, z3_agreed = 0, empty = 0;
  for (uint64_t seed : teld_test_seeds<uint64_t>("TELD_IC3_SEEDS", {156})) {
    std::mt19937_64 rng(seed);
    for (int c = 0; c < 30; ++c) {
      build(rng);
      auto mm2 = model();
      zolt::ic3::OptionsManager o;
      // Every third system flushes the obligation queue at each blocked
      // region, every third blocks regions without the trace blocking.
      if (c % 3 == 1) o.set_option("ic3param", "param_blk_preg_qflush", "true");
      if (c % 3 == 2) o.set_option("ic3param", "param_blk_ptrace", "false");
      o.update_options(mm2->features());
      IC3SmtParam prover(logger, mm2.get(), &o);
      const zolt::lbool r = prover.prove(0);
      ++systems;
      unsigned safe_set = 0;
      for (unsigned pv = 0; pv < (1u << kParams); ++pv) safe_set |= unsigned(safe(pv)) << pv;
      if (safe_set == 0) {
        ++empty;
        EXPECT_EQ(r, l_False) << "seed " << seed << " system " << c;
        agreed += r == l_False ? 1 : 0;
        continue;
      }
      ASSERT_EQ(r, l_True) << "seed " << seed << " system " << c;
      zolt::ic3::Prover::Trace region;
      ASSERT_TRUE(prover.get_final_invariant(&region));
      ASSERT_EQ(region.size(), 1u);
      const Term_* R = zolt::tlit_atom(region[0][0]);
      bool same = true;
      for (unsigned pv = 0; pv < (1u << kParams); ++pv) same = same && value(R, pv) == (((safe_set >> pv) & 1) != 0);
      EXPECT_TRUE(same) << "seed " << seed << " system " << c << ": " << R->to_str();
      agreed += same ? 1 : 0;
      if (!z3) continue;
      // z3: the region is equivalent to the disjunction of the safe
      // valuations.
      std::string script, exact = "(or false";
      for (int j = 0; j < kParams; ++j)
        script += "(declare-const " + smt2(vars[std::size_t(index_of_param(j))]) + " Bool)\n";
      for (unsigned pv = 0; pv < (1u << kParams); ++pv) {
        if (((safe_set >> pv) & 1) == 0) continue;
        exact += " (and true";
        for (int j = 0; j < kParams; ++j) {
          const std::string p = smt2(vars[std::size_t(index_of_param(j))]);
          exact += ((pv >> j) & 1) != 0 ? " " + p : " (not " + p + ")";
        }
        exact += ")";
      }
      exact += ")";
      script += "(assert (not (= " + smt2(R) + " " + exact + ")))\n(check-sat)\n";
      const std::string answer = smt_test::run_solver_text("z3 -smt2", script);
      EXPECT_EQ(answer, "unsat\n") << script;
      z3_agreed += answer == "unsat\n" ? 1 : 0;
    }
  }
  std::printf(
      "%d parametric systems (%d without a safe valuation): %d regions equal the brute-force safe set, %d "
      "confirmed by z3\n",
      systems, empty, agreed, z3_agreed);
  EXPECT_EQ(agreed, systems);
}

TEST_F(ParamSynthesisTest, AtMostFalse) {
  std::vector<const Term_*> ps;
  for (int j = 0; j < 3; ++j) ps.push_back(var("q" + std::to_string(j), m.get_bool_type()));
  vars.assign(std::size_t(kStates + 1), nullptr);
  vars.insert(vars.end(), ps.begin(), ps.end());
  for (int k = 0; k <= 4; ++k) {
    const Term_* c = IC3SmtParam::at_most_false(&m, ps, k);
    for (unsigned pv = 0; pv < 8; ++pv) {
      const int falses = 3 - __builtin_popcount(pv);
      EXPECT_EQ(value(c, pv), falses <= k) << "k " << k << " valuation " << pv;
    }
  }
  EXPECT_EQ(IC3SmtParam::at_most_false(&m, {}, 2), m.get_true_term());
  EXPECT_EQ(IC3SmtParam::at_most_false(&m, {}, 0), m.get_true_term());
}

// Monotone systems with monotonic parameters: the single run and the
// layered search give the exact safe set.
TEST_F(ParamSynthesisTest, LayeredAndSingleRunsAgree) {
  monotone = true;
  int systems = 0, nontrivial = 0;
  for (uint64_t seed : teld_test_seeds<uint64_t>("TELD_IC3_SEEDS", {156})) {
    std::mt19937_64 rng(seed);
    for (int c = 0; c < 20; ++c) {
      build(rng);
      unsigned safe_set = 0;
      for (unsigned pv = 0; pv < (1u << kParams); ++pv) safe_set |= unsigned(safe(pv)) << pv;
      if (safe_set == 0) continue;
      ++systems;
      nontrivial += safe_set != (1u << (1u << kParams)) - 1 ? 1 : 0;
      for (const int run : {0, 1, 2, 3}) {
        // The concrete prover, then the one under implicit abstraction;
        // each in a single run and layered.
        const bool layered = (run & 1) != 0, abstract = run >= 2;
        auto mm2 = model();
        zolt::ic3::OptionsManager o;
        o.set_option("ic3param", "param_monotonic", "true");
        if (layered) o.set_option("ic3param", "param_monotonic_layering", "true");
        // Abstracted Boolean variables: the parameters must become
        // predicates for the regions to be read off.
        if (abstract && c % 2 == 1) o.set_option("varnic", "abstract_bool_vars", "true");
        o.update_options(mm2->features());
        std::unique_ptr<zolt::ic3::Prover> prover;
        if (abstract) {
          prover = std::make_unique<zolt::ic3::IC3SmtAbsParam>(logger, mm2.get(), &o);
        } else {
          prover = std::make_unique<IC3SmtParam>(logger, mm2.get(), &o);
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + " system " + std::to_string(c) + " run " + std::to_string(run));
        ASSERT_EQ(prover->prove(0), l_True);
        zolt::ic3::Prover::Trace region;
        ASSERT_TRUE(prover->get_final_invariant(&region));
        const Term_* R = zolt::tlit_atom(region[0][0]);
        for (unsigned pv = 0; pv < (1u << kParams); ++pv) {
          EXPECT_EQ(value(R, pv), ((safe_set >> pv) & 1) != 0) << "valuation " << pv;
        }
        if (layered) {
          zolt::ic3::Prover::Trace trace;
          EXPECT_EQ(prover->get_counterexample_trace(&trace), -2);
        }
      }
    }
  }
  std::printf(
      "%d monotone systems (%d with unsafe valuations): single and layered regions of both provers equal the safe "
      "set\n",
      systems, nontrivial);
  EXPECT_GT(nontrivial, 3);
}

// Monotonic parameters under an at-most bound of 0: only the valuation
// with every parameter true is searched, so the region is that valuation
// at most, even where no counterexample was met.
TEST_F(ParamSynthesisTest, TheBoundLimitsTheRegion) {
  std::mt19937_64 rng(2);
  build(rng);
  // x from false, x' = !p0, bad x: safe exactly when p0 holds.
  exprs.clear();
  exprs.push_back(Expr{0, index_of_param(0), 0, 0});
  exprs.push_back(Expr{1, 0, 0, -1});
  exprs.push_back(Expr{0, 0, 0, 0});
  next.assign(kStates, 2);
  next[0] = 1;
  bad = 2;
  for (const int bound : {0, 1, 3}) {
    auto mm2 = model();
    zolt::ic3::OptionsManager o;
    o.set_option("ic3param", "param_monotonic", "true");
    o.set_option("ic3param", "param_monotonic_atmost", std::to_string(bound));
    o.update_options(mm2->features());
    IC3SmtParam prover(logger, mm2.get(), &o);
    ASSERT_EQ(prover.prove(0), l_True) << bound;
    zolt::ic3::Prover::Trace region;
    ASSERT_TRUE(prover.get_final_invariant(&region));
    const Term_* R = zolt::tlit_atom(region[0][0]);
    for (unsigned pv = 0; pv < 8; ++pv) {
      const int falses = 3 - __builtin_popcount(pv);
      EXPECT_EQ(value(R, pv), (pv & 1) != 0 && falses <= bound) << "bound " << bound << " valuation " << pv;
    }
  }
}

// Stops at the first region.
struct StopAtFirst : zolt::ic3::Prover::ParamRegionCallback {
  int calls = 0;
  bool answer = false;
  std::string last;
  bool operator()(const Term_* r) override {
    ++calls;
    last = r->to_str();
    return answer;
  }
  bool layers = true;
  std::vector<int> layer_calls;
  bool operator()(int layer) override {
    layer_calls.push_back(layer);
    return layers;
  }
};

TEST_F(ParamSynthesisTest, CallbacksCountersAndTheProperty) {
  // x from false, x' = p0: bad when x holds. Safe exactly when p0 is false.
  std::mt19937_64 rng(1);
  build(rng);
  exprs.clear();
  exprs.push_back(Expr{0, index_of_param(0), 0, 0});
  exprs.push_back(Expr{0, 0, 0, 0});
  next.assign(kStates, 1);
  next[0] = 0;
  bad = 1;
  {
    SCOPED_TRACE("stopped");
    auto mm2 = model();
    zolt::ic3::OptionsManager o;
    o.update_options(mm2->features());
    IC3SmtParam prover(logger, mm2.get(), &o);
    StopAtFirst cb;
    prover.set_param_region_callback(&cb);
    const Term_* before = mm2->properties()[0].formula;
    EXPECT_THROW(prover.prove(0), zolt::ic3::ParamCexHandler::interrupted);
    EXPECT_EQ(cb.calls, 1);
    EXPECT_EQ(mm2->properties()[0].formula, before);
  }
  {
    auto mm2 = model();
    zolt::ic3::OptionsManager o;
    o.update_options(mm2->features());
    IC3SmtParam prover(logger, mm2.get(), &o);
    StopAtFirst cb;
    SCOPED_TRACE("goes on");
    cb.answer = true;
    prover.set_param_region_callback(&cb);
    EXPECT_EQ(prover.prove(0), l_True);
    std::string regions;
    for (const auto& [n, v] : prover.get_stats()) {
      if (n == "num_bad_param_regions") regions = v;
    }
    EXPECT_EQ(regions, std::to_string(cb.calls));
  }
  for (const int run : {0, 1, 2}) {
    // The layered search reports each finished layer; a layer callback
    // answering false ends it without a region. Bound 3 starts at 1; bound
    // 0 runs the one layer 0.
    const bool go_on = run != 1;
    const char* bound = run == 2 ? "0" : "3";
    SCOPED_TRACE(run);
    // x' = !p0 here: monotone, safe exactly when p0 holds.
    std::vector<Expr> saved = exprs;
    std::vector<int> saved_next = next;
    exprs = {Expr{0, index_of_param(0), 0, 0}, Expr{1, 0, 0, -1}, Expr{0, 0, 0, 0}};
    next.assign(kStates, 2);
    next[0] = 1;
    bad = 2;
    auto mm2 = model();
    exprs = saved;
    next = saved_next;
    bad = 1;
    zolt::ic3::OptionsManager o;
    o.set_option("ic3param", "param_monotonic", "true");
    o.set_option("ic3param", "param_monotonic_layering", "true");
    o.set_option("ic3param", "param_monotonic_atmost", bound);
    o.update_options(mm2->features());
    IC3SmtParam prover(logger, mm2.get(), &o);
    StopAtFirst cb;
    cb.answer = true;
    cb.layers = go_on;
    prover.set_param_region_callback(&cb);
    EXPECT_EQ(prover.prove(0), go_on ? l_True : zolt::l_Undef);
    ASSERT_FALSE(cb.layer_calls.empty());
    EXPECT_EQ(cb.layer_calls[0], run == 2 ? 0 : 1);
    if (run != 0) {
      EXPECT_EQ(cb.layer_calls.size(), 1u);
    }
  }
  {
    // Bad whatever the parameters: x' = true. The states IC3 meets carry
    // every parameter, so each valuation is blocked in turn; once none is
    // left the counterexample is reported.
    exprs.push_back(Expr{1, 0, 1, -1});
    exprs.push_back(Expr{3, 0, 1, int(exprs.size()) - 1});
    next[0] = int(exprs.size()) - 1;
    auto mm2 = model();
    zolt::ic3::OptionsManager o;
    o.update_options(mm2->features());
    IC3SmtParam prover(logger, mm2.get(), &o);
    StopAtFirst cb;
    cb.answer = true;
    prover.set_param_region_callback(&cb);
    EXPECT_EQ(prover.prove(0), l_False);
    EXPECT_EQ(cb.calls, 1 << kParams);
    zolt::ic3::Prover::Trace trace;
    EXPECT_GE(prover.get_counterexample_trace(&trace), -1);
    EXPECT_FALSE(trace.empty());
  }
  {
    // No parameter: the plain property; its counterexample is reported
    // without a region.
    TransitionSystem ts(&m);
    const Term_* x = var("solo", m.get_bool_type());
    const Term_* xn = var("solo.next", m.get_bool_type());
    ts.add_state_var(x, xn);
    ts.set_init(m.make_not(x));
    ts.set_trans(xn);
    ts.add_property(m.make_not(x), Property::KIND_INVAR);
    zolt::ic3::ModelManager plain(&m);
    plain.init(ts);
    zolt::ic3::OptionsManager o;
    o.update_options(plain.features());
    IC3SmtParam prover(logger, &plain, &o);
    StopAtFirst cb;
    prover.set_param_region_callback(&cb);
    EXPECT_EQ(prover.prove(0), l_False);
    EXPECT_EQ(cb.calls, 0) << cb.last;
  }
}

// The queue after a blocked region: emptied with the flush option, else
// only its top gone; each call counts as a region.
TEST_F(ParamSynthesisTest, BlockedRegionsAndTheQueue) {
  std::mt19937_64 rng(1);
  build(rng);
  // x from false, x' = p0, bad x: the region not p0.
  exprs = {Expr{0, index_of_param(0), 0, 0}, Expr{0, 0, 0, 0}};
  next.assign(kStates, 1);
  next[0] = 0;
  bad = 1;
  for (const bool flush : {false, true}) {
    auto mm2 = model();
    zolt::ic3::OptionsManager o;
    o.set_option("ic3param", "param_blk_preg_qflush", flush ? "true" : "false");
    o.set_option("ic3param", "param_blk_ptrace", "false");
    o.update_options(mm2->features());
    IC3SmtParam prover(logger, mm2.get(), &o);
    ASSERT_EQ(prover.prove(0), l_True);
    zolt::ic3::ParamCexHandler& h = prover.cex_handler().param;
    const int before = h.num_bad_param_regions;
    // Obligations at the initial frame whose states carry not p1.
    const zolt::ic3::Cube c{zolt::mk_tlit(vars[std::size_t(index_of_param(1))], true)};
    zolt::ic3::ProofObligation a(&c, 0, 0), b(&c, 0, 1), d(&c, 0, 2);
    zolt::ic3::ProofObligationQueue queue;
    for (zolt::ic3::ProofObligation* po : {&a, &b, &d}) queue.push(po);
    EXPECT_FALSE(h(queue)) << "an initial state is left";
    EXPECT_EQ(queue.size(), flush ? 0u : 2u);
    EXPECT_EQ(h.num_bad_param_regions, before + 1);
    ASSERT_FALSE(h.blocked_regions().empty());
    const Term_* p1 = vars[std::size_t(index_of_param(1))];
    EXPECT_EQ(h.blocked_regions().back(), m.make_not(m.make_and(m.get_true_term(), m.make_not(p1))));
  }
}

// The progress line of a search that blocked regions: the region count,
// the trace count (trace blocking on) and the layer under a bound.
TEST_F(ParamSynthesisTest, ProgressLine) {
  std::mt19937_64 rng(1);
  build(rng);
  // x from false, x' = !p0, bad x: one region, not p0 (monotone).
  exprs = {Expr{0, index_of_param(0), 0, 0}, Expr{1, 0, 0, -1}, Expr{0, 0, 0, 0}};
  next.assign(kStates, 2);
  next[0] = 1;
  bad = 2;
  for (const bool bound : {false, true}) {
    auto mm2 = model();
    zolt::ic3::OptionsManager o;
    if (bound) {
      o.set_option("ic3param", "param_monotonic", "true");
      o.set_option("ic3param", "param_monotonic_atmost", "2");
      o.set_option("ic3param", "param_blk_ptrace", "false");
    }
    o.update_options(mm2->features());
    std::ostringstream out;
    zolt::Logger log;
    log.set_stream(out);
    log.enable_section("IC3");
    log.set_verbosity(3);
    IC3SmtParam prover(log, mm2.get(), &o);
    ASSERT_EQ(prover.prove(0), l_True);
    const std::string text = out.str();
    EXPECT_NE(text.find("blocked bad region: "), std::string::npos) << text;
    const std::regex line(bound ? " \\[[1-9][0-9]*<2>\\]" : " \\[[1-9][0-9]*/[0-9]+\\]");
    EXPECT_TRUE(std::regex_search(text, line)) << text;
  }
}

}  // namespace
