// IC3 with implicit abstraction over a linearised model: the prover on
// linear models (counterexamples that reach the linearisation, proofs,
// learnt information, statistics, the model's preprocessing and the
// options it restores), a transcendental violation, the abstractor's copy
// and its term queries, the refiner on
// linear and non-linear models, and the two reducers with their labels.
#include "ic3/front/environment.h"
#include "ic3/provers/ic3smtabs.h"
#include "ic3/provers/ic3smtabsaxioms.h"
#include "ic3/linearization/linearization.h"
#include "ic3/linearization/linutils.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "ic3/model/transitionsystem.h"
#include "ic3/model/unroller.h"
#include "ic3/front/witcheck.h"

#include "ic3/engine_fixture.h"

#include <map>
#include <sstream>

using zolt::QNumber;
using zolt::Term_;
using zolt::TheoryLit;
using zolt::ic3::CubeList;
using zolt::ic3::IC3SmtAbsAxioms;
using zolt::ic3::LinearizationAbstractor;
using zolt::ic3::LinearizationRefiner;
using zolt::ic3::ModelManager;
using zolt::ic3::Property;
using zolt::ic3::Prover;
using zolt::ic3::TransitionSystem;
using zolt::ic3::WitnessChecker;

namespace {

std::string axioms_error(const std::function<void()>& f) {
  try {
    f();
  } catch (const zolt::Exception& e) {
    return e.get_msg();
  }
  return "<no error>";
}

// Reals x and y from 0: y grows by one up to 4, x follows y while below
// it. x <= 4 holds (through x <= y and y <= 4, atoms of neither the
// initial states nor the property); x <= 2 fails after four steps.
class AxiomsFixture : public ic3_test::EngineFixture {
 protected:
  void follow(const std::function<void(TransitionSystem&)>& more = nullptr) {
    const zolt::Type* R = m.get_real_type();
    x = var("x", R);
    y = var("y", R);
    b = var("b", m.get_bool_type());
    xn = var("x.next", R);
    yn = var("y.next", R);
    const Term_* bn = var("b.next", m.get_bool_type());
    TransitionSystem ts(&m);
    ts.add_state_var(x, xn);
    ts.add_state_var(y, yn);
    ts.add_state_var(b, bn);
    ts.set_init(m.make_and(m.make_equal(x, num(0)), m.make_equal(y, num(0))));
    const Term_* ylt = m.make_not(m.make_leq(num(4), y));
    const Term_* xlt = m.make_not(m.make_leq(y, x));
    ts.set_trans(m.make_and(m.make_and(m.make_equal(yn, m.make_term_ite(ylt, m.make_plus(y, num(1)), y)),
                                       m.make_equal(xn, m.make_term_ite(xlt, m.make_plus(x, num(1)), x))),
                            m.make_iff(bn, m.make_not(b))));
    ts.add_property(m.make_leq(x, num(4)), Property::KIND_INVAR);
    ts.add_property(m.make_leq(x, num(2)), Property::KIND_INVAR);
    if (more) more(ts);
    mm.init(ts);
    opts.update_options(mm.features());
  }
  const Term_* num(int n) { return m.make_number(n); }
  TheoryLit lit(const Term_* t, bool neg = false) { return zolt::mk_tlit(t, neg); }
  std::map<std::string, std::string> stats(Prover& p) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : p.get_stats()) out[k] = v;
    return out;
  }

  const Term_* x = nullptr;
  const Term_* y = nullptr;
  const Term_* b = nullptr;
  const Term_* xn = nullptr;
  const Term_* yn = nullptr;
};

TEST_F(AxiomsFixture, LinearCounterexampleReachesTheLinearisationOnce) {
  follow();
  std::unique_ptr<Prover> p(zolt::ic3::new_ic3_prover(logger, &mm, &opts, zolt::ic3::ProverMode::IC3_ABSTRACT));
  auto* axioms = dynamic_cast<IC3SmtAbsAxioms*>(p.get());
  ASSERT_NE(axioms, nullptr);
  ASSERT_EQ(p->prove(1), zolt::l_False);
  const auto s = stats(*p);
  // The only counterexample predicate refinement keeps is the real one.
  EXPECT_EQ(s.at("num_lin_refinements"), "1");
  EXPECT_LT(std::stod(s.at("lin_refinement_time")), 0.05);
  const auto all = p->get_stats();
  ASSERT_GE(all.size(), 5u);
  EXPECT_EQ(all[all.size() - 5].first, "num_predicates");
  EXPECT_EQ(all[all.size() - 4].first, "num_refinements");
  EXPECT_EQ(all[all.size() - 3].first, "refinement_time");
  EXPECT_EQ(all[all.size() - 2].first, "num_lin_refinements");
  EXPECT_EQ(all[all.size() - 1].first, "lin_refinement_time");
  CubeList trace{{lit(b)}};
  ASSERT_EQ(p->get_counterexample_trace(&trace), -1);
  EXPECT_GE(trace.size(), 5u);
  EXPECT_TRUE(WitnessChecker(&mm, nullptr).check_unsafe(1, &trace));
  // No lemma: the working model is the model itself, and the trace is the
  // one implicit abstraction alone gives.
  EXPECT_EQ(axioms->working_model().init_formula(), mm.init_formula());
  EXPECT_EQ(axioms->working_model().trans_formula(), mm.trans_formula());
  zolt::ic3::IC3SmtAbs plain(logger, &mm, &opts);
  ASSERT_EQ(plain.prove(1), zolt::l_False);
  CubeList base;
  ASSERT_EQ(plain.get_counterexample_trace(&base), -1);
  EXPECT_EQ(trace, base);
  // After a refutation the learnt clauses are those of the last frame.
  std::unique_ptr<Prover::LearntInfo> info(p->get_learnt_info());
  auto* abs = dynamic_cast<zolt::ic3::IC3SmtAbsLearntInfo*>(info.get());
  ASSERT_NE(abs, nullptr);
  CubeList last;
  axioms->core().get_all_clauses(&last, axioms->core().get_state().frames.size() - 1);
  EXPECT_EQ(abs->clauses, last);
}

TEST_F(AxiomsFixture, ProofInvariantAndLearntInformation) {
  follow();
  IC3SmtAbsAxioms p(logger, &mm, &opts);
  ASSERT_EQ(p.prove(0), zolt::l_True);
  EXPECT_EQ(stats(p).at("num_lin_refinements"), "0");
  EXPECT_NE(stats(p).at("num_refinements"), "0");
  CubeList inv;
  ASSERT_TRUE(p.get_final_invariant(&inv));
  EXPECT_TRUE(WitnessChecker(&mm, nullptr).check_safe(0, &inv));
  std::unique_ptr<Prover::LearntInfo> info(p.get_learnt_info());
  auto* abs = dynamic_cast<zolt::ic3::IC3SmtAbsLearntInfo*>(info.get());
  ASSERT_NE(abs, nullptr);
  EXPECT_EQ(abs->clauses, inv);
  EXPECT_EQ(abs->predicates, p.initializer().refiner()->get_all_predicates());
  EXPECT_FALSE(abs->predicates.empty());
  // The record seeds the next prover of its kind.
  IC3SmtAbsAxioms again(logger, &mm, &opts);
  again.set_learnt_info(info.get());
  ASSERT_EQ(again.prove(0), zolt::l_True);
  EXPECT_EQ(stats(again).at("num_refinements"), "0");
  // A record of another kind is ignored: its clause would block the
  // violation if it were taken.
  zolt::ic3::IC3SatLearntInfo other;
  other.clauses.push_back({lit(m.make_leq(x, num(2)))});
  IC3SmtAbsAxioms q(logger, &mm, &opts);
  q.set_learnt_info(&other);
  EXPECT_EQ(q.prove(1), zolt::l_False);
  CubeList none;
  EXPECT_FALSE(q.get_final_invariant(&none));
}

TEST_F(AxiomsFixture, FewInitialPredicatesPreprocessTheConcreteModel) {
  struct Case {
    const char* name;
    bool four_init_atoms;
    bool simple;
    bool reset;
  } cases[] = {{"4 initial atoms", true, true, true}, {"2 and 2", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zolt::Configuration config;
    zolt::Environment owner2(&config, false);
    zolt::TermManager& m2 = *owner2.get_term_manager();
    ModelManager model(&m2);
    const zolt::Type* R = m2.get_real_type();
    const Term_* u = m2.make_constant(m2.make_symbol("u", R));
    const Term_* v = m2.make_constant(m2.make_symbol("v", R));
    const Term_* un = m2.make_constant(m2.make_symbol("u.next", R));
    const Term_* vn = m2.make_constant(m2.make_symbol("v.next", R));
    TransitionSystem ts(&m2);
    ts.add_state_var(u, un);
    ts.add_state_var(v, vn);
    const Term_* zero = m2.make_number(0);
    const Term_* init = m2.make_and(m2.make_equal(u, zero), m2.make_equal(v, zero));
    if (c.four_init_atoms) init = m2.make_and(init, m2.make_and(m2.make_leq(u, v), m2.make_leq(v, m2.make_number(9))));
    ts.set_init(init);
    ts.set_trans(m2.make_and(m2.make_equal(un, m2.make_plus(u, v)), m2.make_equal(vn, v)));
    ts.add_property(m2.make_and(m2.make_leq(u, zero), m2.make_leq(v, zero)), Property::KIND_INVAR);
    model.init(ts);
    zolt::ic3::OptionsManager o;
    o.set_option("varnic", "max_init_preds", "3");
    o.update_options(model.features());
    IC3SmtAbsAxioms p(logger, &model, &o);
    EXPECT_EQ(p.prove(0), zolt::l_True);
    // A fresh state variable for the property, one for the reset.
    EXPECT_EQ(model.statevars().size(), 2u + c.simple + c.reset);
    EXPECT_EQ(model.reset_var() != nullptr, c.reset);
    if (!c.reset) {
      EXPECT_TRUE(model.is_statevar(model.properties()[0].formula));
    }
    // Done once, on the concrete model: the working model holds the same
    // variables, and the options are as they were.
    EXPECT_EQ(p.working_model().statevars(), model.statevars());
    EXPECT_EQ(o.varnic().max_init_preds, 3);
    EXPECT_FALSE(o.varnic().make_simple_property);
    EXPECT_FALSE(o.varnic().add_initial_reset);
  }
}

TEST_F(AxiomsFixture, TranscendentalViolationIsNeverAProof) {
  const Term_* z = nullptr;
  follow([&](TransitionSystem& ts) {
    z = var("z", m.get_real_type());
    ts.add_state_var(z, var("z.next", m.get_real_type()));
    ts.add_property(m.make_leq(m.make_exp(z), num(1)), Property::KIND_INVAR);
  });
  ASSERT_TRUE(mm.features() & ModelManager::FEAT_TRAN);
  std::unique_ptr<Prover> p(zolt::ic3::new_ic3_prover(logger, &mm, &opts, zolt::ic3::ProverMode::IC3_ABSTRACT));
  ASSERT_NE(dynamic_cast<IC3SmtAbsAxioms*>(p.get()), nullptr);
  EXPECT_EQ(axioms_error([&] { p->prove(7); }), "no property of index 7");
  CubeList trace;
  EXPECT_EQ(p->get_counterexample_trace(&trace), -2);
  // z is free at first: exp(z) > 1 for any positive z. The refinement
  // confirms the violation with exp(z) within its enclosure, and the trace
  // replays on the model with the same enclosures.
  ASSERT_EQ(p->prove(2), zolt::l_False);
  ASSERT_EQ(p->get_counterexample_trace(&trace), -1);
  ASSERT_EQ(trace.size(), 1u);
  QNumber zv;
  for (TheoryLit l : trace[0]) {
    const Term_* a = zolt::tlit_atom(l);
    if (a->get_arity() == 2 && a->get_child(0) == z) m.is_number(a->get_child(1)->get_symbol(), &zv);
    if (a->get_arity() == 2 && a->get_child(1) == z) m.is_number(a->get_child(0)->get_symbol(), &zv);
  }
  EXPECT_LT(QNumber(0L), zv);
  // The linear property of the same model is proved.
  IC3SmtAbsAxioms q(logger, &mm, &opts);
  EXPECT_EQ(q.prove(0), zolt::l_True);
}

// Live properties go to the liveness handler of implicit abstraction on
// the working model, in both liveness modes, with the verdicts of the
// plain implicit-abstraction prover; the k-liveness entries reach the
// concrete model and the option is as it was.
TEST_F(AxiomsFixture, LivePropertiesAgreeWithImplicitAbstraction) {
  // y reaches 4 and stays: eventually always y >= 4 holds.
  follow([&](TransitionSystem& ts) { ts.add_property(m.make_leq(num(4), y), Property::KIND_LIVE); });
  // k-liveness proves only; the refutation of the toggling b by liveness
  // to safety takes a minute in this prover (seven seconds in the plain
  // one) and is left out of the suite.
  const struct {
    const char* mode;
    int prop;
  } runs[] = {{"1", 2}, {"2", 2}};
  for (const auto& [mode, prop] : runs) {
    SCOPED_TRACE(std::string(mode) + " " + std::to_string(prop));
    opts.set_option("live", "mode", mode);
    opts.update_options(mm.features());
    {
      zolt::ic3::IC3SmtAbs plain(logger, &mm, &opts);
      const zolt::lbool expected = plain.prove(prop);
      IC3SmtAbsAxioms p(logger, &mm, &opts);
      const zolt::lbool got = p.prove(prop);
      EXPECT_EQ(got, expected);
      EXPECT_EQ(got, zolt::l_True);
      EXPECT_EQ(opts.live().mode, std::stoi(mode));
      const auto s = stats(p);
      EXPECT_EQ(s.count("num_liveness_refinements"), 1u);
      EXPECT_EQ(s.count("liveness_klive_reached_k"), std::string(mode) == "2" ? 1u : 0u);
      if (std::string(mode) == "2") {
        EXPECT_EQ(mm.properties()[static_cast<std::size_t>(prop)].klive_counter,
                  p.working_model().properties()[static_cast<std::size_t>(prop)].klive_counter);
        EXPECT_NE(mm.properties()[static_cast<std::size_t>(prop)].klive_counter, nullptr);
      }
    }
  }
}

// Through the engine: mode 1 on a linear real model, the engine's
// witness check on, both verdicts with their witnesses and the prover's
// statistics.
TEST_F(AxiomsFixture, EngineModeOneChecksItsWitnesses) {
  follow();
  zolt::ic3::Environment engine(&owner);
  engine.add_state_var(x, xn);
  engine.add_state_var(y, yn);
  engine.add_state_var(b, mm.next_var(b));
  engine.set_init(mm.init_formula());
  engine.set_trans(mm.trans_formula());
  engine.add_property(mm.properties()[0].formula, zolt::ic3::Environment::PROP_INVAR);
  engine.add_property(mm.properties()[1].formula, zolt::ic3::Environment::PROP_INVAR);
  engine.set_option("ic3core.debug_check_witness", "true");
  engine.initialize(zolt::ic3::Environment::MODE_IC3_ABSTRACT);
  for (uint64_t prop : {0, 1}) {
    SCOPED_TRACE(prop);
    EXPECT_EQ(engine.prove(prop), prop == 0);
    EXPECT_FALSE(engine.witness().empty());
    bool found = false;
    for (const auto& [name, value] : engine.stats()) found = found || name == "num_lin_refinements";
    EXPECT_TRUE(found);
  }
}

// ---------------------------------------------------------------------------
// The abstractor and the refiner

TEST_F(AxiomsFixture, LinearModelsAreTheirOwnAbstraction) {
  follow();
  std::ostringstream log;
  logger.set_stream(log);
  logger.enable_section("IC3");
  logger.set_verbosity(5);
  LinearizationAbstractor a(&logger, &mm, &opts);
  a.init(mm.properties()[0].formula);
  ASSERT_NE(a.abstract_ts(), nullptr);
  EXPECT_EQ(a.abstract_ts()->init(), TransitionSystem(&mm).init());
  EXPECT_EQ(a.abstract_ts()->trans(), TransitionSystem(&mm).trans());
  EXPECT_EQ(a.abstract_ts()->statevars().size(), 3u);
  EXPECT_EQ(a.abstract(mm.trans_formula()), mm.trans_formula());
  EXPECT_EQ(a.conc(mm.trans_formula()), mm.trans_formula());
  EXPECT_TRUE(a.get_fmuls(mm.trans_formula()).empty());
  a.print_ts_stats();
  EXPECT_NE(log.str().find("non-linear multiplications (init|trans|prop) = 0|0|0\n"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("sin (init|trans|prop) = 0|0|0\n"), std::string::npos);
  log.str("");
  logger.set_verbosity(2);
  a.print_ts_stats();
  EXPECT_EQ(log.str(), "");

  // The refiner answers at once, changes nothing and prints nothing.
  logger.set_verbosity(5);
  ModelManager working(&m);
  working.init(*a.abstract_ts());
  LinearizationRefiner r(&logger, &a, &working, &opts);
  r.init();
  EXPECT_FALSE(r.refine_initial(m.make_not(mm.properties()[0].formula)));
  EXPECT_FALSE(r.refine({{lit(m.make_leq(num(3), x))}}));
  r.print_stats();
  EXPECT_EQ(log.str(), "");
  CubeList untouched{{lit(b)}};
  EXPECT_EQ(r.get_counterexample_trace(&untouched), -2);
  EXPECT_EQ(untouched, (CubeList{{lit(b)}}));
  EXPECT_EQ(working.init_formula(), mm.init_formula());
}

TEST_F(AxiomsFixture, TermQueries) {
  follow();
  const zolt::Type* R = m.get_real_type();
  const zolt::Symbol* f = m.make_symbol("f", m.get_function_type({R}, R));
  const zolt::Symbol* g = m.make_symbol("g", m.get_function_type({R}, R));
  const Term_* fy = m.make_term(f, {y});
  const Term_* fx = m.make_term(f, {x});
  const Term_* gfx = m.make_term(g, {fx});
  // fy is older than fx; fx occurs twice, once under g.
  const Term_* t = m.make_and(m.make_leq(m.make_plus(fx, gfx), num(1)), m.make_not(m.make_leq(fy, fx)));
  EXPECT_EQ(zolt::ic3::get_fterms(&m, t, f), (std::vector<const Term_*>{fy, fx}));
  EXPECT_EQ(zolt::ic3::get_fterms(&m, t, g), (std::vector<const Term_*>{gfx}));
  EXPECT_TRUE(zolt::ic3::get_fterms(&m, m.make_leq(x, num(1)), f).empty());
  EXPECT_TRUE(zolt::ic3::contains_var(&m, t, x->get_symbol()));
  EXPECT_FALSE(zolt::ic3::contains_var(&m, t, b->get_symbol()));
  // A function symbol is no variable, a variable no application.
  EXPECT_FALSE(zolt::ic3::contains_var(&m, t, g));
  EXPECT_TRUE(zolt::ic3::contains_fun(&m, t, g));
  EXPECT_FALSE(zolt::ic3::contains_fun(&m, t, x->get_symbol()));
  EXPECT_FALSE(zolt::ic3::contains_fun(&m, fy, g));
}

// With products in the model the refiner works on their abstraction: a
// satisfiable check whose products are all right is a real
// counterexample, with its trace from that check's model; an
// unsatisfiable one is refuted without lemmas.
TEST_F(AxiomsFixture, RefinementLoopOnAModelWithProducts) {
  const Term_* z = nullptr;
  const Term_* zn = nullptr;
  follow([&](TransitionSystem& ts) {
    z = var("z", m.get_real_type());
    zn = var("z.next", m.get_real_type());
    ts.add_state_var(z, zn);
    ts.add_trans(m.make_equal(zn, m.make_times(x, y)));
  });
  ASSERT_TRUE(mm.features() & ModelManager::FEAT_NA);
  LinearizationAbstractor a(&logger, &mm, &opts);
  a.init(mm.properties()[0].formula);
  ModelManager working(&m);
  working.init(*a.abstract_ts());
  LinearizationRefiner r(&logger, &a, &working, &opts);
  r.init();
  CubeList trace;
  EXPECT_EQ(r.get_counterexample_trace(&trace), -2);
  // z = x * y is 0 after the first step: a path to z >= 0 exists.
  const CubeList real = {{}, {}, {lit(m.make_leq(num(0), z))}};
  EXPECT_EQ(axioms_error([&] { EXPECT_FALSE(r.refine(real)); }), "<no error>");
  ASSERT_EQ(r.get_counterexample_trace(&trace), -1);
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_TRUE(zolt::ic3::trace_replays(&mm, &opts, trace, m.make_not(m.make_leq(num(0), z))));
  // z = 7 in the initial state contradicts x = y = 0 there only through
  // the initial formula: no lemma is needed.
  const CubeList spurious = {{lit(m.make_leq(num(7), x))}};
  EXPECT_EQ(axioms_error([&] { EXPECT_TRUE(r.refine(spurious)); }), "<no error>");
  EXPECT_TRUE(r.get_init_lemmas().empty());
  EXPECT_TRUE(r.get_trans_lemmas().empty());
  EXPECT_EQ(r.get_counterexample_trace(&trace), -2);
}

// ---------------------------------------------------------------------------
// Reducers and labels

TEST_F(AxiomsFixture, AxiomsReducerKeepsTheCore) {
  follow();
  zolt::ic3::Unroller un(&mm);
  // A Boolean variable named like the first label: never taken for it.
  const Term_* clash = var(".lm0", m.get_bool_type());
  zolt::ic3::AxiomsReducer reduce(&logger, &opts, &m, &un);
  std::ostringstream log;
  logger.set_stream(log);
  logger.enable_section("IC3");
  logger.set_verbosity(4);
  auto at = [&](const Term_* t, int k) { return un.at_time(t, k); };
  std::vector<const Term_*> oi, ot;
  // Satisfiable with or without axioms: the reducer fails.
  const Term_* sat = m.make_and(m.make_not(clash), m.make_equal(at(x, 0), num(0)));
  EXPECT_EQ(axioms_error([&] { reduce(sat, 0, {}, {}, oi, ot); }),
            "Linearization refinement failure: Axiom Reducer failed ");
  EXPECT_EQ(axioms_error([&] { reduce(sat, 0, {m.make_leq(x, num(1))}, {}, oi, ot); }),
            "Linearization refinement failure: Axiom Reducer failed ");
  EXPECT_TRUE(oi.empty() && ot.empty());
  // Unsatisfiable alone: nothing is kept.
  reduce(m.get_false_term(), 2, {}, {}, oi, ot);
  EXPECT_TRUE(oi.empty() && ot.empty());
  EXPECT_NE(log.str().find("Reduced axioms init|trans from 0|0 to 0|0\n"), std::string::npos) << log.str();
  // x = 0 at step 0 and x >= 3 at step 2: x' <= x + 1 at every step
  // refutes it, x <= 5 and y <= x' do not; x >= 1 refutes it at step 0.
  const Term_* phi = m.make_and(m.make_equal(at(x, 0), num(0)), m.make_leq(num(3), at(x, 2)));
  const Term_* step = m.make_leq(xn, m.make_plus(x, num(1)));
  const Term_* weak = m.make_leq(y, xn);
  reduce(phi, 2, {m.make_leq(x, num(5))}, {weak, step}, oi, ot);
  EXPECT_TRUE(oi.empty());
  EXPECT_EQ(ot, std::vector<const Term_*>{step});
  // The outputs are appended to, and k = 0 takes step 0 only: x' <= x + 1
  // at step 0 cannot refute x >= 3 at step 2.
  const Term_* one = m.make_leq(num(1), x);
  reduce(phi, 0, {one}, {step}, oi, ot);
  EXPECT_EQ(oi, std::vector<const Term_*>{one});
  EXPECT_EQ(ot, std::vector<const Term_*>{step});
}

TEST_F(AxiomsFixture, AssignmentReducerKeepsWhatImpliesTheFormula) {
  follow();
  zolt::ic3::AssignmentReducer reduce(&logger, &opts, &m);
  const Term_* p = m.make_leq(x, num(1));
  const Term_* q = m.make_leq(y, num(2));
  std::vector<const Term_*> out;
  reduce(m.make_leq(x, num(3)), {q, p, m.make_not(b)}, out);
  EXPECT_EQ(out, std::vector<const Term_*>{p});
  out.clear();
  reduce(m.make_and(q, p), {q, p}, out);
  EXPECT_EQ(out, (std::vector<const Term_*>{q, p}));
  // A Boolean variable named like the first label is a variable: b
  // implies neither it nor p, so the reducer fails.
  const Term_* clash = var(".am0", m.get_bool_type());
  out.clear();
  EXPECT_EQ(axioms_error([&] { reduce(m.make_or(clash, p), {b}, out); }),
            "Linearization refinement: Assignment Reducer failed ");
  EXPECT_TRUE(out.empty());
  // Labels are the reducer's own, by position.
  EXPECT_EQ(reduce.create_assumption_label(0), reduce.create_assumption_label(0));
  EXPECT_NE(reduce.create_assumption_label(0), reduce.create_assumption_label(1));
}

TEST_F(AxiomsFixture, RefinerLabelsNeverCaptureModelVariables) {
  follow();
  const Term_* clash = var(".lr0", m.get_bool_type());
  LinearizationAbstractor a(&logger, &mm, &opts);
  a.init(mm.properties()[0].formula);
  LinearizationRefiner r(&logger, &a, &mm, &opts);
  const Term_* l0 = r.create_assumption_label(0);
  EXPECT_NE(l0, clash);
  EXPECT_EQ(r.create_assumption_label(0), l0);
  EXPECT_EQ(r.create_assumption_label(1)->get_symbol()->get_name(), std::string(".lr1"));
}

}  // namespace
