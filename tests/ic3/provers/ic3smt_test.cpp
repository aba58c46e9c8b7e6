// The SMT IC3 prover and its two widening devices: the pre-image (state
// assignment without elimination, disequality splitting, cubes that do not
// hold together, an abandoned Fourier-Motzkin projection), the
// interpolating generaliser (no query for an empty cube, interpolants as
// cubes or not), the prover's statistics under its options, the
// counterexample replay of the Boolean handler, and the flat interface on
// a counter over the integers with z3 confirming the invariant.
#include "ic3/model/cexutils.h"
#include "ic3/provers/ic3smt.h"
#include "ic3/provers/smtgeneralizer.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/provers/smtpreimage.h"
#include "ic3/model/transitionsystem.h"
#include "ic3/front/witcheck.h"
#include "smt/api/environment.h"

#include "ic3/flat_fixture.h"
#include "smt/solver_process.h"

#include <algorithm>
#include <map>
#include <memory>

using zolt::TheoryLit;
using zolt::ic3::Cube;
using zolt::ic3::CubeList;
using zolt::ic3::IC3Smt;
using zolt::ic3::Property;
using zolt::ic3::Prover;
using zolt::ic3::SmtGeneralizer;
using zolt::ic3::SmtPreimage;
using zolt::ic3::TransitionSystem;
using zolt::ic3::WitnessChecker;

namespace {

// Integer state variables x and y, a Boolean state variable b and an
// integer input u; x' = x + u with u in 0..1, y and b kept.
class SmtFixture : public ::testing::Test {
 protected:
  SmtFixture() : owner(&owner_config, false), m(*owner.get_term_manager()) {}
  const zolt::Term_* var(const std::string& name, const zolt::Type* type) {
    return m.make_constant(m.make_symbol(name, type));
  }
  // A fresh model (and options with the settings given) each call; the
  // variables are the same terms each time.
  void model(const zolt::Type* num = nullptr, bool bool_state_only = false,
             const std::vector<std::pair<std::string, std::string>>& settings = {}, bool with_live = false) {
    mm_ = std::make_unique<zolt::ic3::ModelManager>(&m);
    opts_ = std::make_unique<zolt::ic3::OptionsManager>();
    for (const auto& [key, value] : settings) opts_->set_option("ic3smt", key, value);
    const zolt::Type* I = num != nullptr ? num : m.get_int_type();
    const zolt::Type* B = m.get_bool_type();
    TransitionSystem ts(&m);
    b = var("b", B);
    bn = var("b.next", B);
    ts.add_state_var(b, bn);
    u = var("u", I);
    const zolt::Term_* step = m.make_and(m.make_leq(m.make_number(0), u), m.make_leq(u, m.make_number(1)));
    if (bool_state_only) {
      // b' = (u <= 0): the only state variable is Boolean.
      ts.set_init(m.make_not(b));
      ts.set_trans(m.make_and(step, m.make_iff(bn, m.make_leq(u, m.make_number(0)))));
      ts.add_property(m.make_not(b), Property::KIND_INVAR);
    } else {
      x = var("x", I);
      xn = var("x.next", I);
      y = var("y", I);
      yn = var("y.next", I);
      ts.add_state_var(x, xn);
      ts.add_state_var(y, yn);
      ts.set_init(m.make_and(m.make_equal(x, m.make_number(0)), m.make_equal(y, m.make_number(0))));
      ts.set_trans(m.make_and(m.make_and(step, m.make_equal(xn, m.make_plus(x, u))),
                              m.make_and(m.make_equal(yn, y), m.make_iff(bn, b))));
      // x <= 3 fails after three steps; 0 <= x holds.
      ts.add_property(m.make_leq(x, m.make_number(3)), Property::KIND_INVAR);
      ts.add_property(m.make_leq(m.make_number(0), x), Property::KIND_INVAR);
      if (with_live) ts.add_property(m.make_leq(x, m.make_number(3)), Property::KIND_LIVE);
    }
    mm_->init(ts);
    opts_->update_options(mm_->features());
  }
  TheoryLit lit(const zolt::Term_* t, bool neg = false) { return zolt::ic3::term_lit(&m, neg ? m.make_not(t) : t); }
  const zolt::Term_* num(int n) { return m.make_number(n); }
  std::map<std::string, std::string> stats(Prover& p) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : p.get_stats()) out[k] = v;
    return out;
  }

  zolt::Configuration owner_config;
  zolt::Environment owner;
  zolt::TermManager& m;
  std::unique_ptr<zolt::ic3::ModelManager> mm_;
  std::unique_ptr<zolt::ic3::OptionsManager> opts_;
  zolt::Logger logger;
  const zolt::Term_* x = nullptr;
  const zolt::Term_* xn = nullptr;
  const zolt::Term_* y = nullptr;
  const zolt::Term_* yn = nullptr;
  const zolt::Term_* b = nullptr;
  const zolt::Term_* bn = nullptr;
  const zolt::Term_* u = nullptr;
};

// Which values the cube's two-sided bounds fix, by variable.
std::map<const zolt::Term_*, std::string> fixed_values(zolt::TermManager& m, const Cube& cube) {
  std::map<const zolt::Term_*, std::string> out;
  for (TheoryLit l : cube) {
    const zolt::Term_* a = zolt::tlit_atom(l);
    if (zolt::tlit_negated(l) || a->get_symbol() != m.get_int_leq_symbol()) continue;
    const zolt::Term_* v = a->get_child(0)->get_arity() == 0 && !m.is_number(a->get_child(0)->get_symbol())
                               ? a->get_child(0)
                               : a->get_child(1);
    out[v] = (v == a->get_child(0) ? a->get_child(1) : a->get_child(0))->to_str();
  }
  return out;
}

TEST_F(SmtFixture, PreimageWithoutEliminationIsTheStateAssignment) {
  model(nullptr, false, {{"preimage_use_qelim", "false"}});
  SmtPreimage pre(mm_.get(), opts_.get());
  // x = 2, the step u = 1, the successor x' >= 3: y and b are free.
  const Cube a = {lit(m.make_leq(x, num(2))), lit(m.make_leq(num(2), x))};
  const Cube in = {lit(m.make_equal(u, num(1))), lit(m.make_equal(xn, m.make_plus(x, u)))};
  const Cube c = {lit(m.make_leq(num(3), xn))};
  Cube out{lit(b)};
  pre(a, in, c, &out);
  // One literal for b, two bounds for each of x and y, in state order.
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(zolt::tlit_atom(out[0]), b);
  const auto values = fixed_values(m, out);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values.at(x), "2");
  EXPECT_TRUE(values.count(y));
  EXPECT_EQ(pre.environment()->num_backtrack_points(), 0u);
}

TEST_F(SmtFixture, PreimageEliminatesInputsAndNextStates) {
  for (const char* vts : {"true", "false"}) {
    SCOPED_TRACE(vts);
    model(m.get_real_type(), false, {{"preimage_use_vts", vts}});
    SmtPreimage pre(mm_.get(), opts_.get());
    const Cube a = {lit(m.make_leq(x, num(3)))};
    const Cube in = {lit(m.make_equal(xn, m.make_plus(x, u))), lit(m.make_leq(num(0), u)), lit(m.make_leq(u, num(1)))};
    const Cube c = {lit(m.make_leq(num(3), xn))};
    Cube out;
    pre(a, in, c, &out);
    ASSERT_FALSE(out.empty());
    for (TheoryLit l : out)
      EXPECT_TRUE(mm_->is_state_predicate(zolt::tlit_atom(l), false)) << zolt::tlit_atom(l)->to_str();
    // Every state of the result steps into x' >= 3 from x <= 3: with
    // x <= 3 it lies in 2 <= x <= 3, checked by a solver here.
    zolt::Configuration config;
    zolt::Environment check(&config, &m, false);
    const zolt::Term_* r = m.get_true_term();
    for (TheoryLit l : out)
      r = m.make_and(r, zolt::tlit_negated(l) ? m.make_not(zolt::tlit_atom(l)) : zolt::tlit_atom(l));
    check.assert_formula(r);
    check.assert_formula(m.make_or(m.make_not(m.make_leq(num(2), x)), m.make_not(m.make_leq(x, num(3)))));
    EXPECT_EQ(check.check(), 0);
  }
}

TEST_F(SmtFixture, PreimageOfCubesThatDoNotHoldTogetherFails) {
  for (const char* vts : {"true", "false"}) {
    model(nullptr, false, {{"preimage_use_vts", vts}});
    SmtPreimage pre(mm_.get(), opts_.get());
    Cube out;
    try {
      pre({lit(m.make_leq(x, num(1)))}, {}, {lit(m.make_leq(x, num(2)), true)}, &out);
      ADD_FAILURE() << "no error";
    } catch (const Prover::error& e) {
      EXPECT_EQ(e.get_msg(), "SMT preimage of cubes that do not hold together");
    }
    EXPECT_EQ(pre.environment()->num_backtrack_points(), 0u);
  }
}

TEST_F(SmtFixture, AbandonedProjectionFallsBackAtTheBacktrackPoint) {
  model(m.get_real_type(), false, {{"preimage_use_vts", "false"}, {"preimage_qelim_maxpivots", "0"}});
  SmtPreimage pre(mm_.get(), opts_.get());
  // Enough bounds for the projection's simplex to pivot.
  const Cube a = {lit(m.make_leq(x, num(3))), lit(m.make_leq(y, x)), lit(m.make_leq(num(1), m.make_plus(x, y)))};
  const Cube in = {lit(m.make_equal(xn, m.make_plus(x, u))), lit(m.make_leq(num(0), u)), lit(m.make_leq(u, num(1))),
                   lit(m.make_leq(m.make_plus(y, u), num(2)))};
  const Cube c = {lit(m.make_leq(num(3), xn))};
  auto mentions_b = [&](const Cube& cube) {
    return std::any_of(cube.begin(), cube.end(), [&](TheoryLit l) { return zolt::tlit_atom(l) == b; });
  };
  for (int round = 0; round < 2; ++round) {
    Cube out;
    pre(a, in, c, &out);
    // The state assignment: b, then two bounds for x and for y.
    EXPECT_EQ(out.size(), 5u);
    EXPECT_TRUE(mentions_b(out));
    EXPECT_EQ(pre.environment()->num_backtrack_points(), 0u);
  }
  EXPECT_EQ(pre.get_fmelim_pivot_limit(), 0u);
  // Without the limit the projection of the model's cube says nothing of
  // b, which no cube mentions.
  model(m.get_real_type(), false, {{"preimage_use_vts", "false"}});
  SmtPreimage full(mm_.get(), opts_.get());
  Cube out;
  full(a, in, c, &out);
  EXPECT_FALSE(out.empty());
  EXPECT_FALSE(mentions_b(out));
}

TEST_F(SmtFixture, DisequalitiesAndConjunctions) {
  model();
  SmtPreimage pre(mm_.get(), opts_.get());
  const zolt::Term_* eq = m.make_equal(x, y);
  const Cube c = {lit(eq, true)};
  EXPECT_EQ(pre.cube2term(c, true),
            m.make_and(m.get_true_term(), m.make_or(m.make_not(m.make_leq(x, y)), m.make_not(m.make_leq(y, x)))));
  EXPECT_EQ(pre.cube2term(c, false), m.make_and(m.get_true_term(), m.make_not(eq)));
  // Mode 1 fixes the inputs of disequalities that touch the state only.
  std::vector<const zolt::Term_*> fixed;
  pre.collect_vars_in_disequalities({lit(m.make_equal(u, xn), true), lit(m.make_equal(u, x), true)}, fixed);
  EXPECT_EQ(fixed, std::vector<const zolt::Term_*>{u});
  Cube out;
  EXPECT_TRUE(pre.conj2cube(m.get_true_term(), &out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(pre.conj2cube(m.make_and(m.make_leq(x, num(1)), m.make_or(b, m.make_leq(y, num(0)))), &out));
}

TEST_F(SmtFixture, GeneralizerCubesOfInterpolants) {
  model();
  SmtGeneralizer gen(mm_.get(), opts_.get());
  Cube out{lit(b)};
  EXPECT_FALSE(gen.compute({}, out));
  EXPECT_EQ(out, Cube{lit(b)});
  // No query was made for the empty cube.
  EXPECT_EQ(gen.environment()->get_status(), -1);

  const zolt::Term_* a = m.make_leq(xn, num(1));
  Cube g;
  EXPECT_TRUE(gen.term2cube(m.make_and(a, m.make_not(bn)), true, g));
  EXPECT_EQ(g, (Cube{lit(m.make_leq(x, num(1))), lit(b, true)}));
  EXPECT_FALSE(gen.term2cube(m.make_and(a, m.make_or(bn, m.make_leq(yn, num(0)))), true, g));
  EXPECT_FALSE(gen.term2cube(m.get_true_term(), true, g));

  // x' <= -1 is unreachable from the initial states: the interpolant is a
  // cube over x that the query's cube implies.
  gen.begin_compute();
  gen.add_init();
  Cube blocked = {lit(m.make_leq(x, num(-1))), lit(b)};
  ASSERT_TRUE(gen.compute(blocked, g));
  gen.end_compute();
  for (TheoryLit l : g) EXPECT_TRUE(mm_->is_state_predicate(zolt::tlit_atom(l), false));
  // Reachable: x' = 1 after one step.
  gen.begin_compute();
  gen.add_init();
  Cube kept{lit(b)};
  EXPECT_FALSE(gen.compute({lit(m.make_leq(num(1), x))}, kept));
  EXPECT_EQ(kept, Cube{lit(b)});
  gen.end_compute();
  EXPECT_EQ(gen.environment()->num_backtrack_points(), 0u);
}

TEST_F(SmtFixture, ProofsTracesAndStatisticsUnderTheOptions) {
  const struct {
    const char* key;
    const char* value;
  } rows[] = {{"", ""}, {"cubegen_use_itp", "false"}, {"cube_semsub", "false"}, {"preimage_use_qelim", "false"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    std::vector<std::pair<std::string, std::string>> settings;
    if (*row.key != '\0') settings.emplace_back(row.key, row.value);
    model(nullptr, false, settings);
    IC3Smt violated(logger, mm_.get(), opts_.get());
    ASSERT_EQ(violated.prove(0), zolt::l_False);
    CubeList trace;
    EXPECT_EQ(violated.get_counterexample_trace(&trace), -1);
    EXPECT_TRUE(WitnessChecker(mm_.get(), nullptr).check_unsafe(0, &trace));
    // x = 0, 1, 2, 3, 4 at the shortest; every step lists b, x, y, then u.
    EXPECT_GE(trace.size(), 5u);
    for (const Cube& step : trace) EXPECT_EQ(step.size(), 4u);
    auto s = stats(violated);
    EXPECT_NE(s.at("num_smt_preimages"), "0");
    IC3Smt holds(logger, mm_.get(), opts_.get());
    ASSERT_EQ(holds.prove(1), zolt::l_True);
    CubeList inv;
    ASSERT_TRUE(holds.get_final_invariant(&inv));
    EXPECT_TRUE(WitnessChecker(mm_.get(), nullptr).check_safe(1, &inv));
    s = stats(holds);
    if (std::string(row.key) == "cubegen_use_itp") {
      EXPECT_EQ(s.at("num_smt_generalizations"), "0");
    }
    const auto all = holds.get_stats();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[all.size() - 4].first, "num_smt_generalizations");
    EXPECT_EQ(all[all.size() - 3].first, "smt_generalization_time");
    EXPECT_EQ(all[all.size() - 2].first, "num_smt_preimages");
    EXPECT_EQ(all[all.size() - 1].first, "smt_preimage_time");
  }
}

TEST_F(SmtFixture, BooleanStateGetsNoPreimage) {
  model(nullptr, true);
  IC3Smt p(logger, mm_.get(), opts_.get());
  EXPECT_EQ(p.prove(0), zolt::l_False);
  const auto s = stats(p);
  EXPECT_EQ(s.at("num_smt_preimages"), "0");
  EXPECT_EQ(s.at("num_smt_generalizations"), "0");
}

// x may grow past 3 and stay there: the live property x <= 3 ends at the
// K limit.
TEST_F(SmtFixture, FailingLivePropertyEndsAtTheKLimit) {
  model(nullptr, false, {}, true);
  opts_->set_option("live", "klive_max_k", "2");
  opts_->update_options(mm_->features());
  IC3Smt p(logger, mm_.get(), opts_.get());
  try {
    p.prove(2);
    ADD_FAILURE() << "no error";
  } catch (const Prover::error& e) {
    EXPECT_EQ(e.get_msg(), "exceeded maximum K for K-liveness: ");
    EXPECT_EQ(e.code(), -4);
  }
}

// The Boolean prover's trace handler rebuilds the trace from the chain of
// obligations; a chain that is no path of the model gives no trace.
TEST_F(SmtFixture, ChainThatDoesNotReplayGivesNoTrace) {
  model();
  IC3Smt p(logger, mm_.get(), opts_.get());
  ASSERT_EQ(p.prove(0), zolt::l_False);
  CubeList& chain = p.core().get_state().cex_trace;
  ASSERT_GE(chain.size(), 2u);
  chain[1] = {lit(m.make_leq(num(7), x))};
  CubeList trace;
  try {
    p.get_counterexample_trace(&trace);
    ADD_FAILURE() << "no error";
  } catch (const Prover::error& e) {
    EXPECT_EQ(e.get_msg(), "counterexample trace does not replay");
  }
}

// ---------------------------------------------------------------------------
// The flat interface

using ic3_flat::FlatIC3;
using ic3_flat::take;
using ic3_flat::take_witness;

class FlatSmt : public FlatIC3 {
 protected:
  // x := x + 1 from 0 over the integers.
  void counter() {
    auto [cx, nx] = istate(h, "x");
    x = cx;
    ASSERT_EQ(zolt_ic3_set_init(h, zolt_make_equal(env, x, zolt_make_number(env, "0"))), 0);
    ASSERT_EQ(zolt_ic3_set_trans(h, zolt_make_equal(env, nx, zolt_make_plus(env, x, zolt_make_number(env, "1")))), 0);
    ASSERT_EQ(zolt_ic3_add_invar_property(h, zolt_make_leq(env, zolt_make_number(env, "0"), x)), 0);
    ASSERT_EQ(zolt_ic3_add_invar_property(h, no(zolt_make_leq(env, zolt_make_number(env, "5"), x))), 1);
  }
  std::string text(zolt_term t) { return take(zolt_to_smtlib2_term(env, t)); }
  zolt_term x{};
};

TEST_F(FlatSmt, CounterOverTheIntegers) {
  counter();
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  ASSERT_EQ(zolt_ic3_prove(h, 0), 0) << error();
  const ic3_flat::Witness inv = take_witness(zolt_ic3_witness(h));
  ASSERT_FALSE(inv.groups.empty());
  // z3 on initiation, consecution and safety of the clauses.
  std::string clauses = "(and true";
  for (const auto& clause : inv.groups) {
    clauses += " (or false";
    for (zolt_term l : clause) clauses += " " + text(l);
    clauses += ")";
  }
  clauses += ")";
  const std::string head = "(define-fun Inv ((x Int)) Bool " + clauses + ")\n(declare-const x Int)\n";
  for (const std::string& body :
       {std::string("(assert (and (= x 0) (not (Inv x))))"), std::string("(assert (and (Inv x) (not (Inv (+ x 1)))))"),
        std::string("(assert (and (Inv x) (not (<= 0 x))))")}) {
    EXPECT_EQ(smt_test::run_solver_text("z3 -smt2", head + body + "\n(check-sat)\n"), "unsat\n") << head + body;
  }

  ASSERT_EQ(zolt_ic3_prove(h, 1), 1) << error();
  const ic3_flat::Witness cex = take_witness(zolt_ic3_witness(h));
  ASSERT_EQ(cex.groups.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    ASSERT_EQ(cex.groups[k].size(), 1u);
    EXPECT_EQ(text(cex.groups[k][0]), "(= x " + std::to_string(k) + ")");
  }
}

TEST_F(FlatSmt, IntegersAndRealsTogetherAreRefused) {
  counter();
  auto [r, rn] = std::pair{constant("r", zolt_get_rational_type(env)), constant("r.next", zolt_get_rational_type(env))};
  ASSERT_EQ(zolt_ic3_add_state_var(h, r, rn), 0);
  ASSERT_EQ(zolt_ic3_add_invar_property(h, zolt_make_leq(env, r, zolt_make_number(env, "1"))), 2);
  ASSERT_EQ(zolt_ic3_init(h, 0), 0);
  EXPECT_EQ(zolt_ic3_prove(h, 0), -1);
  EXPECT_EQ(error(), "model features incompatible with concrete ic3");
}

}  // namespace
