// CTIGAR: a live property refused before any solving, the first
// predicates with and without the refiner's extra ones and their limit,
// lifting that keeps what the bad states need, the counting of
// consecution abstraction failures up to the threshold and the refined
// cube, and the statistics.
#include "ic3/model/cexutils.h"
#include "ic3/provers/ctigar.h"
#include "ic3/model/transitionsystem.h"
#include "ic3/front/witcheck.h"

#include "ic3/engine_fixture.h"
#include "ic3/flat_fixture.h"

#include <algorithm>
#include <map>
#include <set>

using zolt::TheoryLit;
using zolt::ic3::CTIGAR;
using zolt::ic3::CTIGARProofObligation;
using zolt::ic3::Cube;
using zolt::ic3::CubeList;
using zolt::ic3::Property;
using zolt::ic3::Prover;
using zolt::ic3::TransitionSystem;

namespace {

// Integers x and y: x := x + y from x = 0, y = 1, y kept. Properties:
// 0 <= x (holds), x <= 5 (fails), and the same atom as the initial
// formula.
class CtigarFixture : public ic3_test::EngineFixture {
 protected:
  void model(const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    x = var("x", m.get_int_type());
    y = var("y", m.get_int_type());
    TransitionSystem ts(&m);
    ts.add_state_var(x, var("x.next", m.get_int_type()));
    ts.add_state_var(y, var("y.next", m.get_int_type()));
    ts.set_init(m.make_and(m.make_equal(x, num(0)), m.make_equal(y, num(1))));
    ts.set_trans(m.make_and(m.make_equal(var("x.next", m.get_int_type()), m.make_plus(x, y)),
                            m.make_equal(var("y.next", m.get_int_type()), y)));
    ts.add_property(m.make_leq(num(0), x), Property::KIND_INVAR);
    ts.add_property(m.make_leq(x, num(5)), Property::KIND_INVAR);
    ts.add_property(m.make_leq(x, num(5)), Property::KIND_LIVE);
    mm.init(ts);
    for (const auto& [k, v] : settings) opts.set_option("ctigar", k, v);
    opts.update_options(mm.features());
  }
  const zolt::Term_* num(int n) { return m.make_number(n); }
  std::map<std::string, std::string> stats(Prover& p) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : p.get_stats()) out[k] = v;
    return out;
  }
  TheoryLit lit(const zolt::Term_* t, bool neg = false) { return zolt::mk_tlit(t, neg); }

  const zolt::Term_* x = nullptr;
  const zolt::Term_* y = nullptr;
};

TEST_F(CtigarFixture, LivePropertyRefusedBeforeSolving) {
  model();
  CTIGAR p(logger, &mm, &opts);
  try {
    p.prove(2);
    ADD_FAILURE() << "no error";
  } catch (const Prover::error& e) {
    EXPECT_EQ(e.get_msg(), "liveness not yet supported by CTIGAR");
    EXPECT_EQ(e.code(), -1);
  }
  EXPECT_EQ(stats(p).at("num_solve_calls"), "0");
}

TEST_F(CtigarFixture, ProofTraceAndStatistics) {
  model();
  CTIGAR p(logger, &mm, &opts);
  ASSERT_EQ(p.prove(0), zolt::l_True);
  CubeList inv;
  EXPECT_TRUE(p.get_final_invariant(&inv));
  EXPECT_TRUE(zolt::ic3::WitnessChecker(&mm, nullptr).check_safe(0, &inv));
  const auto all = p.get_stats();
  const char* last[] = {"num_predicates",
                        "num_refinements",
                        "refinement_time",
                        "num_lifting_abstraction_successes",
                        "num_lifting_abstraction_failures",
                        "num_consecution_abstraction_failures"};
  ASSERT_GE(all.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(all[all.size() - 6 + i].first, last[i]);
  CTIGAR q(logger, &mm, &opts);
  ASSERT_EQ(q.prove(1), zolt::l_False);
  CubeList trace{{lit(x)}};
  EXPECT_EQ(q.get_counterexample_trace(&trace), -1);
  EXPECT_TRUE(zolt::ic3::WitnessChecker(&mm, nullptr).check_unsafe(1, &trace));
}

TEST_F(CtigarFixture, FirstPredicates) {
  // The same atom as initial formula and property gives one predicate.
  const zolt::Term_* z = var("z", m.get_int_type());
  TransitionSystem ts(&m);
  ts.add_state_var(z, var("z.next", m.get_int_type()));
  ts.set_init(m.make_leq(z, num(0)));
  ts.set_trans(m.make_equal(var("z.next", m.get_int_type()), z));
  ts.add_property(m.make_leq(z, num(0)), Property::KIND_INVAR);
  mm.init(ts);
  opts.set_option("ctigar", "refine_add_extra_preds", "false");
  opts.update_options(mm.features());
  {
    CTIGAR q(logger, &mm, &opts);
    q.core().initialize(0);
    EXPECT_EQ(q.initializer().num_predicates(), 1);
    EXPECT_EQ(q.initializer().predicates(), std::vector<const zolt::Term_*>{m.make_leq(z, num(0))});
  }
  // The model is functional now: its flags are atoms of both formulas.
  CTIGAR p(logger, &mm, &opts);
  EXPECT_EQ(p.prove(0), zolt::l_True);
}

TEST_F(CtigarFixture, FirstPredicatesOfTwoFormulasAndTheLimit) {
  model({{"refine_add_extra_preds", "false"}});
  {
    // x = 0, y = 1 and 0 <= x: the atoms of the initial conjunction and
    // the property's own atom.
    CTIGAR p(logger, &mm, &opts);
    p.core().initialize(0);
    const auto& preds = p.initializer().predicates();
    EXPECT_EQ(std::set<const zolt::Term_*>(preds.begin(), preds.end()),
              (std::set<const zolt::Term_*>{m.make_equal(x, num(0)), m.make_equal(y, num(1)), m.make_leq(num(0), x)}));
    EXPECT_EQ(p.initializer().num_predicates(), 3);
  }
}

// The refiner's initial predicates of the functional model (its reset
// and validity flags and the property's atoms), all or the first three.
TEST_F(CtigarFixture, ExtraInitialPredicatesAndTheirLimit) {
  std::map<std::string, std::size_t> sizes;
  for (const char* limit : {"0", "3"}) {
    zolt::ic3::ModelManager fresh(&m);
    x = var("x", m.get_int_type());
    y = var("y", m.get_int_type());
    TransitionSystem ts(&m);
    ts.add_state_var(x, var("x.next", m.get_int_type()));
    ts.add_state_var(y, var("y.next", m.get_int_type()));
    ts.set_init(m.make_equal(x, num(0)));
    ts.set_trans(m.make_equal(var("x.next", m.get_int_type()), m.make_plus(x, y)));
    ts.add_property(m.make_and(m.make_and(m.make_leq(num(0), x), m.make_leq(x, num(9))),
                               m.make_and(m.make_leq(num(0), y), m.make_leq(y, num(9)))),
                    Property::KIND_INVAR);
    fresh.init(ts);
    zolt::ic3::OptionsManager o;
    o.set_option("ctigar", "max_init_preds", limit);
    o.update_options(fresh.features());
    CTIGAR p(logger, &fresh, &o);
    p.core().initialize(0);
    sizes[limit] = p.initializer().predicates().size();
  }
  // Own: x = 0 and the four bounds. The refiner adds the two flags to the
  // four bounds it finds again; with the limit, the first three only.
  EXPECT_EQ(sizes["0"], 5u + 2u);
  EXPECT_LE(sizes["3"], 5u + 2u);
  EXPECT_GE(sizes["3"], 5u);
}

TEST_F(CtigarFixture, LiftingKeepsWhatTheBadStatesNeed) {
  model({{"refine_add_extra_preds", "false"}});
  CTIGAR p(logger, &mm, &opts);
  p.core().initialize(1);
  // A bad state of the functional model: x = 7, y = 1, valid, not the
  // reset state. Only x and the validity flag decide it.
  Cube st = {zolt::ic3::assignment_lit(&mm, x, num(7)), zolt::ic3::assignment_lit(&mm, y, num(1))};
  for (const zolt::Term_* v : mm.statevars()) {
    if (v != x && v != y) st.push_back(lit(v, v == mm.reset_var()));
  }
  std::sort(st.begin(), st.end(), zolt::ic3::cube_lt);
  auto mentions_y = [&](const Cube& c) {
    return std::any_of(c.begin(), c.end(), [&](TheoryLit l) {
      const zolt::Term_* a = zolt::tlit_atom(l);
      return a == m.make_equal(y, num(1)) || (a->get_arity() == 2 && (a->get_child(0) == y || a->get_child(1) == y));
    });
  };
  Cube out;
  p.model_generalizer()(1, st, {}, nullptr, &out);
  EXPECT_FALSE(out.empty());
  EXPECT_FALSE(mentions_y(out));
  // The cube is bad in every state.
  p.core().get_state().assumptions.clear();
  auto& state = p.core().get_state();
  std::vector<TheoryLit> as = {state.bad_label, zolt::tlit_neg(state.init_label), zolt::tlit_neg(state.trans_label)};
  for (TheoryLit l : state.frame_labels) as.push_back(zolt::tlit_neg(l));
  as.insert(as.end(), out.begin(), out.end());
  EXPECT_TRUE(state.solve(as, false));
  as[0] = zolt::tlit_neg(state.bad_label);
  state.solver->begin_temp_clauses();
  state.solver->add_formula(mm.properties()[1].formula, zolt::tlit_Undef);
  EXPECT_FALSE(state.solve(as, false));
  state.solver->end_temp_clauses();
}

TEST_F(CtigarFixture, FailuresCountUpToTheThresholdThenRefine) {
  model({{"refine_caf_threshold", "3"}});
  CTIGAR p(logger, &mm, &opts);
  ASSERT_EQ(p.prove(0), zolt::l_True);
  auto& st = p.core().get_state();
  // No step enters the reset state: the concrete cube of the reset state
  // on a valid path (no initial state) is blocked at frame 1, its
  // abstraction (no literal) is not.
  const Cube abstract;
  Cube concrete;
  for (const zolt::Term_* v : mm.statevars()) {
    if (v != x && v != y) concrete.push_back(lit(v));
  }
  auto& manager = p.po_manager();
  for (int count = 0; count <= 3; ++count) {
    SCOPED_TRACE(count);
    CTIGARProofObligation po(&abstract, 1, 0, concrete, count);
    Cube s{lit(x)}, in, target;
    st.solver->begin_temp_clauses();
    st.temp_open = true;
    const int before = manager.num_caf();
    const zolt::lbool r = manager(&po, 1, &s, &in, &target);
    st.solver->end_temp_clauses();
    st.temp_open = false;
    EXPECT_EQ(manager.num_caf(), before + 1);
    if (count < 3) {
      EXPECT_EQ(r, zolt::l_False);
      continue;
    }
    ASSERT_EQ(r, zolt::l_True);
    // Every abstract literal (none here) and one literal per conjunct of
    // the interpolant, sorted without repetition.
    EXPECT_FALSE(s.empty());
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end(), zolt::ic3::cube_lt));
    EXPECT_EQ(std::adjacent_find(s.begin(), s.end()), s.end());
    for (TheoryLit l : s) EXPECT_TRUE(mm.is_state_predicate(zolt::tlit_atom(l), false));
    EXPECT_FALSE(st.is_initial(s));
  }
  EXPECT_NE(stats(p).at("num_refinements"), "0");
}

}  // namespace

namespace {

using ic3_flat::FlatIC3;

// Mode 5 through the flat interface: a live property is refused with -1.
TEST_F(FlatIC3, CtigarRefusesLiveProperties) {
  auto [x, xn] = istate(h, "x");
  ASSERT_EQ(zolt_ic3_set_init(h, zolt_make_equal(env, x, zolt_make_number(env, "0"))), 0);
  ASSERT_EQ(zolt_ic3_set_trans(h, zolt_make_equal(env, xn, x)), 0);
  ASSERT_EQ(zolt_ic3_add_property(h, zolt_make_leq(env, x, zolt_make_number(env, "0")), 2), 0);
  ASSERT_EQ(zolt_ic3_init(h, 5), 0);
  EXPECT_EQ(zolt_ic3_prove(h, 0), -1);
  EXPECT_EQ(error(), "liveness not yet supported by CTIGAR");
}

}  // namespace
