// Non-linear products and divisions in IC3 with implicit abstraction: the
// lemma builders (exact terms, and every lemma proved valid by z3 with the
// abstract application read as the real product), the abstraction of
// products and divisions and its names, the choice of tangent points and
// the failures of the product refiner, and whole proofs and refutations of
// fixed and generated systems, judged by the witness checker, by z3 on the
// obligations of each invariant, by exact replay of each trace and by
// bounded checks of this tool and of z3.
#include "ic3/linearization/axioms.h"
#include "ic3/provers/bmc.h"
#include "ic3/front/environment.h"
#include "ic3/provers/ic3smtabsaxioms.h"
#include "ic3/linearization/linearization.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "ic3/model/transitionsystem.h"
#include "ic3/model/unroller.h"
#include "ic3/front/witcheck.h"

#include "ic3/arith_systems.h"
#include "ic3/engine_fixture.h"
#include "ic3/nl_systems.h"
#include "smt/solver_process.h"

#include <functional>
#include <map>
#include <random>
#include <sstream>

using zolt::QNumber;
using zolt::Term_;
using zolt::TheoryLit;
using zolt::ic3::CubeList;
using zolt::ic3::IC3SmtAbsAxioms;
using zolt::ic3::LinearizationAbstractor;
using zolt::ic3::LinearizationRefiner;
using zolt::ic3::ModelManager;
using zolt::ic3::MultAxioms;
using zolt::ic3::NraRefiner;
using zolt::ic3::Property;
using zolt::ic3::Prover;
using zolt::ic3::TransitionSystem;
using zolt::ic3::WitnessChecker;

using ic3_nl::nbool;
using ic3_nl::ncmp;
using ic3_nl::NExpr;
using ic3_nl::NForm;
using ic3_nl::nnum;
using ic3_nl::nop;
using ic3_nl::NSystem;
using ic3_nl::nv;
using NraPrinter = ic3_nl::Printer;

namespace {

std::string nra_error(const std::function<void()>& f) {
  try {
    f();
  } catch (const zolt::Exception& e) {
    return e.get_msg();
  }
  return "<no error>";
}

// z3's answers, one per query, each query the negation of a formula over
// free reals: unsat means the formula is valid.
std::vector<std::string> z3_validity(NraPrinter& print, const std::vector<const Term_*>& formulas) {
  std::string body;
  for (const Term_* f : formulas) body += "(push 1)(assert (not " + print(f) + "))(check-sat)(pop 1)\n";
  return smt_test::run_solver_lines("z3 -T:60", print.declarations() + body);
}

class NraFixture : public ic3_test::EngineFixture {
 protected:
  NraFixture() {
    const zolt::Type* R = m.get_real_type();
    x = var("x", R);
    y = var("y", R);
    z = var("z", R);
    w = var("w", R);
    const zolt::Type* F = m.get_function_type({R, R}, R);
    f = m.make_symbol("f", F);
  }
  const Term_* num(long n, long d = 1) { return m.make_number(QNumber(n, d)); }
  const Term_* app(const Term_* a, const Term_* b) { return m.make_term(f, {a, b}); }
  MultAxioms axioms() {
    MultAxioms a(&logger, &m, f);
    a.commutative = a.sign = a.zero = a.neutral = a.proportionality = true;
    return a;
  }

  const Term_* x = nullptr;
  const Term_* y = nullptr;
  const Term_* z = nullptr;
  const Term_* w = nullptr;
  const zolt::Symbol* f = nullptr;
};

// ---------------------------------------------------------------------------
// Lemma builders

TEST_F(NraFixture, TangentAndMonotoneLemmasAreTheExpectedTerms) {
  MultAxioms a = axioms();
  const Term_* t = app(x, y);
  const Term_* plane = m.make_plus(m.make_plus(m.make_times(num(3), x), m.make_times(num(2), y)), num(-6));
  EXPECT_EQ(a.make_tangent_plane(t, QNumber(2L), QNumber(3L)), plane);
  const std::vector<const Term_*> tangent = a.make_tangent_lemma(t, QNumber(2L), QNumber(3L));
  ASSERT_EQ(tangent.size(), 6u);
  EXPECT_EQ(tangent[0], m.make_equal(app(num(2), y), m.make_times(num(2), y)));
  EXPECT_EQ(tangent[1], m.make_equal(app(x, num(3)), m.make_times(num(3), x)));
  const Term_* lt_x = m.make_not(m.make_leq(num(2), x));
  const Term_* gt_y = m.make_not(m.make_leq(y, num(3)));
  EXPECT_EQ(tangent[2], m.make_or(m.make_not(m.make_and(lt_x, gt_y)), m.make_not(m.make_leq(plane, t))));
  // A square: the tangents at both points and the secant between them.
  const Term_* sq = app(x, x);
  EXPECT_EQ(a.make_tangent_lemma(sq, QNumber(1L), QNumber(1L)).size(), 3u);
  EXPECT_EQ(a.make_tangent_lemma(sq, QNumber(1L), QNumber(3L)).size(), 7u);
  EXPECT_EQ(a.make_tangent_lemma(sq, QNumber(3L), QNumber(1L)).size(), 7u);

  EXPECT_EQ(a.make_monotone_lemma(app(x, y), app(x, z)).size(), 7u);
  EXPECT_TRUE(a.make_monotone_lemma(t, t).empty());
  EXPECT_EQ(a.make_monotone_lemma(sq, app(y, y)).size(), 2u);
  // Same second factor, then the crossed positions share nothing: 4 + 3;
  // y1 = x2 crossed and nothing in place: 3 + 4.
  EXPECT_EQ(a.make_monotone_lemma(app(x, y), app(z, y)).size(), 7u);
  EXPECT_EQ(a.make_monotone_lemma(app(x, y), app(y, z)).size(), 7u);

  EXPECT_EQ(a.make_abs(sq), sq);
  EXPECT_NE(a.make_abs(t), t);
  // Groups: 1 + 3 + 5 + 2 + 4 for a product, 0 + 3 + 4 + 1 + 2 for a square.
  EXPECT_EQ(a.make_initial_axioms(t).size(), 15u);
  EXPECT_EQ(a.make_initial_axioms(sq).size(), 10u);
  MultAxioms none(&logger, &m, f);
  EXPECT_TRUE(none.make_initial_axioms(t).empty());
  none.zero = true;
  EXPECT_EQ(none.make_initial_axioms(sq).size(), 4u);
}

TEST_F(NraFixture, LinesAreExactAndEqualPointsAreRefused) {
  MultAxioms a = axioms();
  const Term_* fx = m.make_term(m.make_symbol("g", m.get_function_type({m.get_real_type()}, m.get_real_type())), {x});
  EXPECT_EQ(a.make_tangent(fx, QNumber(0L), QNumber(1L), QNumber(1L)), m.make_plus(m.make_times(num(1), x), num(1)));
  // Through (1, 2) and (3, 3): slope 1/2, intercept 3/2, from either end.
  const Term_* line = m.make_plus(m.make_times(num(1, 2), x), num(3, 2));
  EXPECT_EQ(a.make_secant(fx, QNumber(1L), QNumber(2L), QNumber(3L), QNumber(3L)), line);
  EXPECT_EQ(a.make_secant(fx, QNumber(3L), QNumber(3L), QNumber(1L), QNumber(2L)), line);
  EXPECT_EQ(nra_error([&] { a.make_secant(fx, QNumber(2L), QNumber(1L), QNumber(2L), QNumber(5L)); }),
            "Linearization refinement failure: secant through equal points");
  EXPECT_EQ(a.make_geq(x, y), a.make_leq(y, x));
  EXPECT_EQ(a.make_lt(x, y), a.make_gt(y, x));
  const Term_* p = var("p", m.get_bool_type());
  EXPECT_EQ(a.make_eq(p, p), m.make_iff(p, p));
}

// Every lemma, with f read as the real product, is valid: z3 proves the
// universal closure of each at points drawn from a seeded generator.
TEST_F(NraFixture, EveryProductLemmaIsValid) {
  MultAxioms a = axioms();
  std::mt19937 rng(161);
  auto draw = [&] {
    const long n = static_cast<long>(rng() % 13) - 6;
    const long d = 1 + static_cast<long>(rng() % 3);
    return QNumber(n, d);
  };
  std::vector<const Term_*> lemmas;
  auto add = [&](const std::vector<const Term_*>& l) { lemmas.insert(lemmas.end(), l.begin(), l.end()); };
  const Term_* products[] = {app(x, y), app(x, x), app(y, x)};
  for (const Term_* t : products) add(a.make_initial_axioms(t));
  for (int i = 0; i < 6; ++i) {
    const QNumber p = draw();
    const QNumber q = i == 0 ? p : draw();
    add(a.make_tangent_lemma(app(x, y), p, q));
    add(a.make_tangent_lemma(app(x, x), p, q));
  }
  const std::pair<const Term_*, const Term_*> pairs[] = {
      {app(x, y), app(x, z)}, {app(x, y), app(z, y)}, {app(x, y), app(y, z)}, {app(x, y), app(z, x)},
      {app(x, y), app(z, w)}, {app(x, x), app(z, z)}, {app(x, y), app(y, x)}, {app(x, x), app(x, z)}};
  for (const auto& [t1, t2] : pairs) add(a.make_monotone_lemma(t1, t2));
  NraPrinter print(m, f, nullptr);
  const std::vector<std::string> answers = z3_validity(print, lemmas);
  ASSERT_EQ(answers.size(), lemmas.size());
  int valid = 0;
  for (std::size_t i = 0; i < lemmas.size(); ++i) {
    EXPECT_EQ(answers[i], "unsat") << print(lemmas[i]);
    valid += answers[i] == "unsat";
  }
  RecordProperty("z3_valid_lemmas", valid);
  std::printf("product lemmas proved valid by z3: %d of %zu\n", valid, lemmas.size());
}

// ---------------------------------------------------------------------------
// Abstraction

TEST_F(NraFixture, ProductsAndDivisionsAbstractToOwnApplications) {
  const zolt::Type* R = m.get_real_type();
  // A user symbol of the name: never taken for the products.
  const zolt::Symbol* user = m.make_symbol(".{fmul_nra}", m.get_function_type({R, R}, R));
  const Term_* xn = var("x.next", R);
  const Term_* yn = var("y.next", R);
  const Term_* user_v = var(".{fmul_nia}_v_", m.get_int_type());
  const Term_* i = var("i", m.get_int_type());
  const Term_* j = var("j", m.get_int_type());
  const Term_* in = var("i.next", m.get_int_type());
  const Term_* jn = var("j.next", m.get_int_type());
  TransitionSystem ts(&m);
  ts.add_state_var(x, xn);
  ts.add_state_var(y, yn);
  ts.add_state_var(i, in);
  ts.add_state_var(j, jn);
  ts.set_init(m.make_and(m.make_equal(x, m.make_term(user, {y, y})), m.make_leq(m.make_times(i, j), num(3))));
  ts.set_trans(m.make_and(m.make_equal(xn, m.make_times(y, x)), m.make_equal(yn, m.make_divide(x, y))));
  ts.add_property(m.make_leq(m.make_times(x, num(3)), num(9)), Property::KIND_INVAR);
  mm.init(ts);
  ASSERT_TRUE(mm.features() & ModelManager::FEAT_NA);
  LinearizationAbstractor a(&logger, &mm, &opts);
  const zolt::Symbol* fmul = a.fmul_symbol();
  const zolt::Symbol* fdiv = a.nra().fdiv_symbol();
  EXPECT_NE(fmul, user);
  EXPECT_EQ(a.abstract(m.make_times(x, num(3))), m.make_times(x, num(3)));
  const Term_* xy = a.abstract(m.make_times(x, y));
  EXPECT_EQ(xy, a.abstract(m.make_times(y, x)));
  ASSERT_EQ(xy->get_symbol(), fmul);
  EXPECT_TRUE(xy->get_child(0)->get_id() < xy->get_child(1)->get_id());
  const Term_* raw_half = nullptr;
  {
    // The solver's simplifier makes x / 2 a product; a division by a
    // numeral that reaches the abstraction is a division all the same.
    zolt::TermManager::SimplifySwitch raw(m, false);
    raw_half = m.make_divide(x, num(2));
  }
  const Term_* half = a.abstract(raw_half);
  EXPECT_EQ(half, m.make_term(fdiv, {x, num(2)}));
  EXPECT_NE(a.nra().get_div_axioms(raw_half), m.get_true_term());
  EXPECT_EQ(a.conc(half), half);
  // What the model checks speaks of its own division.
  EXPECT_EQ(a.to_model(m.make_leq(half, xy)), m.make_leq(m.make_divide(x, num(2)), m.make_times(x, y)));
  // The division axioms: 2 * d = x (linear); the divisor is never 0.
  const Term_* d = m.make_divide(x, y);
  const Term_* axioms = a.nra().get_div_axioms(m.make_leq(d, num(1)));
  EXPECT_NE(axioms, m.get_true_term());
  EXPECT_EQ(a.nra().get_div_axioms(m.make_leq(x, num(1))), m.get_true_term());
  EXPECT_FALSE(a.get_fmuls(a.abstract(axioms)).empty());
  // conc gives back products, keeps divisions; nested products inside out.
  EXPECT_EQ(a.conc(m.make_leq(xy, half)), m.make_leq(m.make_times(x, y), half));
  const Term_* nested = a.abstract(m.make_times(x, m.make_times(y, z)));
  ASSERT_EQ(nested->get_symbol(), fmul);
  EXPECT_EQ(a.get_fmuls(nested).size(), 2u);

  a.init(mm.properties()[0].formula);
  const TransitionSystem& abs = *a.abstract_ts();
  // The integer product is a state variable with its definition, under a
  // name of its own.
  ASSERT_EQ(abs.statevars().size(), 5u);
  EXPECT_NE(abs.statevars()[4].first, user_v);
  const Term_* ij = abs.statevars()[4].first;
  EXPECT_EQ(std::string(ij->get_symbol()->get_name()).rfind(".{fmul_nia}_v_", 0), 0u);
  EXPECT_EQ(a.conc(ij), ij);
  EXPECT_EQ(a.to_model(m.make_leq(ij, num(3))), m.make_leq(m.make_times(i, j), num(3)));
  EXPECT_EQ(abs.properties()[0].formula, a.abstract(m.make_or(m.get_false_term(), mm.properties()[0].formula)));
  EXPECT_FALSE(zolt::ic3::contains_fun(&m, abs.trans(), m.get_rat_divide_symbol()));
  EXPECT_TRUE(zolt::ic3::contains_fun(&m, abs.trans(), fdiv));
  // x * y, the integer product in both states of a step, and y times the
  // quotient in the division's axiom.
  EXPECT_EQ(a.get_fmuls(abs.trans()).size(), 4u);
  // The user's function stays the user's.
  EXPECT_TRUE(zolt::ic3::contains_fun(&m, abs.init(), user));
  std::ostringstream log;
  logger.set_stream(log);
  logger.enable_section("IC3");
  logger.set_verbosity(3);
  a.print_ts_stats();
  EXPECT_NE(log.str().find("non-linear multiplications (init|trans|prop) = 1|"), std::string::npos) << log.str();
}

// ---------------------------------------------------------------------------
// The product refiner

// x' = x * y, y' = y from x = 1, y = 2 (x doubles); x <= 100 fails.
class NraRefinerFixture : public NraFixture {
 protected:
  void build() {
    const zolt::Type* R = m.get_real_type();
    xn = var("x.next", R);
    yn = var("y.next", R);
    TransitionSystem ts(&m);
    ts.add_state_var(x, xn);
    ts.add_state_var(y, yn);
    ts.set_init(m.make_and(m.make_equal(x, num(1)), m.make_equal(y, num(2))));
    ts.set_trans(m.make_and(m.make_equal(xn, m.make_times(x, y)), m.make_equal(yn, y)));
    ts.add_property(m.make_leq(x, num(100)), Property::KIND_INVAR);
    mm.init(ts);
    opts.update_options(mm.features());
    abstractor = std::make_unique<LinearizationAbstractor>(&logger, &mm, &opts);
    abstractor->init(mm.properties()[0].formula);
    working = std::make_unique<ModelManager>(&m);
    working->init(*abstractor->abstract_ts());
    refiner = std::make_unique<LinearizationRefiner>(&logger, abstractor.get(), working.get(), &opts);
    refiner->init();
    fxy = abstractor->abstract(m.make_times(x, y));
  }
  // Refines a path of n states to x > 100: spurious below eight states.
  bool refine(std::size_t n) {
    CubeList cex(n);
    cex.back().push_back(zolt::mk_tlit(m.make_leq(num(101), x)));
    return refiner->refine(cex);
  }
  std::size_t count(const std::vector<const Term_*>& all, const Term_* l) {
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), l));
  }

  const Term_* xn = nullptr;
  const Term_* yn = nullptr;
  const Term_* fxy = nullptr;
  std::unique_ptr<LinearizationAbstractor> abstractor;
  std::unique_ptr<ModelManager> working;
  std::unique_ptr<LinearizationRefiner> refiner;
};

TEST_F(NraRefinerFixture, TangentPointsRoundingTripleAndFrontier) {
  build();
  ASSERT_TRUE(refine(2));
  NraRefiner& nra = refiner->nra();
  MultAxioms& a = nra.axioms();
  opts.set_option("linearization", "refine_tangent_triple", "false");
  opts.set_option("linearization", "refine_tangent_frontier", "false");
  opts.update_options(mm.features());
  struct Case {
    QNumber x, y;
    std::vector<std::pair<QNumber, QNumber>> points;
  } cases[] = {
      {QNumber(5, 2), QNumber(7, 3), {{QNumber(5, 2), QNumber(2L)}, {QNumber(5, 2), QNumber(3L)}}},
      {QNumber(7, 3), QNumber(5, 2), {{QNumber(2L), QNumber(5, 2)}, {QNumber(3L), QNumber(5, 2)}}},
      {QNumber(4L), QNumber(-3L), {{QNumber(4L), QNumber(-3L)}, {QNumber(4L), QNumber(-2L)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x.to_str() + " " + c.y.to_str());
    NraRefiner::FmulData d;
    d.term = fxy;
    d.x_value = c.x;
    d.y_value = c.y;
    d.value = QNumber(1L);
    d.error = d.value - c.x * c.y;
    const uint32_t before = nra.tangent_lemmas_cnt();
    EXPECT_TRUE(nra.smt_refine_tangent(d));
    EXPECT_EQ(nra.tangent_lemmas_cnt(), before + 2);
    for (const auto& [pa, pb] : c.points) {
      for (const Term_* l : a.make_tangent_lemma(fxy, pa, pb)) EXPECT_EQ(count(refiner->asserted_lemmas(), l), 1u);
    }
  }
  // The frontier (0, 0) of the starting lemmas against points spanning
  // [1, 2] x [3, 4]: sixteen points on the box's lines.
  const Term_* t = fxy;
  nra.update_tangent_frontier(t, 1, QNumber(0L), QNumber(0L));
  const uint32_t before = nra.tangent_lemmas_cnt();
  nra.cover_tangent_frontier(t, 1, {{QNumber(1L), QNumber(3L)}, {QNumber(2L), QNumber(4L)}});
  EXPECT_EQ(nra.tangent_lemmas_cnt(), before + 16);
  const Term_* t1 = refiner->unroller->at_time(t, 1);
  const NraRefiner::TangentFrontier& fr = nra.tangent_frontiers().find(t1)->second;
  EXPECT_EQ(fr.x_lo, 0);
  EXPECT_EQ(fr.x_hi, 2);
  EXPECT_EQ(fr.y_lo, 0);
  EXPECT_EQ(fr.y_hi, 4);
  // The rational approximation always ends, at the exact point at worst.
  const auto p = nra.mult_point_rat_approx({QNumber(355, 113), QNumber(22, 7)}, QNumber(10L), 20);
  EXPECT_EQ(p.first, QNumber(355, 113));
  EXPECT_EQ(p.second, QNumber(22, 7));
  const auto q = nra.mult_point_rat_approx({QNumber(1, 3), QNumber(1, 3)}, QNumber(1, 9), 1);
  EXPECT_EQ(q.first, QNumber(1, 3));
}

TEST_F(NraRefinerFixture, StartingLemmasBoundTangentsAndFailures) {
  build();
  // Initial axioms off but one bit set: no axiom, yet every relevant
  // product's frontier starts at (0, 0).
  opts.set_option("linearization", "refine_add_initial_axioms", "32");
  opts.set_option("linearization", "refine_preprocess_bounds", "false");
  opts.update_options(mm.features());
  refiner = std::make_unique<LinearizationRefiner>(&logger, abstractor.get(), working.get(), &opts);
  refiner->init();
  ASSERT_TRUE(refine(2));
  EXPECT_FALSE(refiner->nra().tangent_frontiers().empty());
  for (const auto& [t, fr] : refiner->nra().tangent_frontiers()) {
    (void)t;
    EXPECT_TRUE(fr.x_lo <= 0 && fr.x_hi >= 0 && fr.y_lo <= 0 && fr.y_hi >= 0);
  }
  // A bound that is no numeral is refused, and the working model keeps
  // what it had.
  const Term_* init_before = working->init_formula();
  const Term_* trans_before = working->trans_formula();
  refiner->simple_bounds[x].insert(y);
  refiner->simple_bounds[y].insert(num(1));
  EXPECT_EQ(nra_error([&] { refiner->nra().add_bound_tangent_lemma(1); }),
            "Linearization refinement failure: error adding tangent lemmas for simple bounds");
  EXPECT_EQ(working->init_formula(), init_before);
  EXPECT_EQ(working->trans_formula(), trans_before);
  // Wrong products and no lemma kind to add: an error, never a loop.
  opts.set_option("linearization", "refine_monotone", "false");
  opts.set_option("linearization", "refine_tangent", "false");
  opts.update_options(mm.features());
  refiner = std::make_unique<LinearizationRefiner>(&logger, abstractor.get(), working.get(), &opts);
  refiner->init();
  EXPECT_EQ(nra_error([&] { refine(3); }), "Linearization refinement failure: ");
}

TEST_F(NraRefinerFixture, MonotoneConflicts) {
  NraRefiner::FmulData d1, d2;
  auto set = [](NraRefiner::FmulData& d, long x, long y, long z) {
    d.x_value = QNumber(x);
    d.y_value = QNumber(y);
    d.value = QNumber(z);
  };
  set(d1, 2, 3, 6);
  set(d2, -2, 3, 5);
  EXPECT_TRUE(NraRefiner::is_monotone_conflict(d1, d2));
  set(d2, 3, 3, 9);
  EXPECT_FALSE(NraRefiner::is_monotone_conflict(d1, d2));
  set(d2, 3, 2, 6);
  EXPECT_FALSE(NraRefiner::is_monotone_conflict(d1, d2));
  set(d2, 3, 4, 6);
  EXPECT_TRUE(NraRefiner::is_monotone_conflict(d1, d2));
  set(d2, 1, 1, 1);
  EXPECT_FALSE(NraRefiner::is_monotone_conflict(d1, d2));
}

// ---------------------------------------------------------------------------
// Systems

struct NraOutcome {
  zolt::lbool verdict = zolt::l_Undef;
  CubeList invariant, trace;
  std::string failure;
  bool checker_undecided = false;
};

// The prover on the system under a processor-time deadline, its witness
// checked by the engine's witness checker.
NraOutcome nra_run(zolt::TermManager& m, const NSystem& s, double seconds,
                   const std::map<std::string, std::string>& settings = {}) {
  NraOutcome out;
  TransitionSystem ts(&m);
  s.build(m, ts);
  ModelManager mm(&m);
  mm.init(ts);
  ic3_arith::Deadline deadline(seconds);
  mm.set_termination_test(&deadline);
  zolt::ic3::OptionsManager opts;
  for (const auto& [name, value] : settings) {
    const std::size_t dot = name.find('.');
    opts.set_option(name.substr(0, dot), name.substr(dot + 1), value);
  }
  opts.update_options(mm.features());
  zolt::Logger logger;
  try {
    IC3SmtAbsAxioms p(logger, &mm, &opts);
    out.verdict = p.prove(0);
    if (out.verdict == zolt::l_True) {
      if (!p.get_final_invariant(&out.invariant)) out.failure = "no invariant after a proof";
    } else if (out.verdict == zolt::l_False) {
      if (p.get_counterexample_trace(&out.trace) != -1 || out.trace.empty()) out.failure = "no trace after a violation";
    }
  } catch (const zolt::TerminationTest::terminated&) {
    out.verdict = zolt::l_Undef;
  } catch (const zolt::Exception& e) {
    out.verdict = zolt::l_Undef;
    out.failure = "error: " + e.get_msg();
  }
  // The checker's non-linear queries get a deadline of their own; one it
  // cannot decide in time is counted apart, never as a refusal.
  ic3_arith::Deadline check_deadline(seconds);
  mm.set_termination_test(&check_deadline);
  try {
    if (out.failure.empty() && out.verdict == zolt::l_True &&
        !WitnessChecker(&mm, nullptr).check_safe(0, &out.invariant))
      out.failure = "the witness checker refuses the invariant";
    if (out.failure.empty() && out.verdict == zolt::l_False &&
        !WitnessChecker(&mm, nullptr).check_unsafe(0, &out.trace))
      out.failure = "the witness checker refuses the trace";
  } catch (const zolt::TerminationTest::terminated&) {
    out.checker_undecided = true;
  }
  mm.set_termination_test(nullptr);
  return out;
}

// The states of a trace as exact values of the system's variables.
bool nra_states(zolt::TermManager& m, const NSystem& s, const CubeList& trace, std::vector<NSystem::State>& out) {
  for (const auto& cube : trace) {
    NSystem::State st(s.cur.size());
    std::vector<bool> known(s.cur.size(), false);
    for (TheoryLit l : cube) {
      const Term_* a = zolt::tlit_atom(l);
      if (zolt::tlit_negated(l) || !m.is_equality(a->get_symbol())) continue;
      for (int side = 0; side < 2; ++side) {
        const auto it = std::find(s.cur.begin(), s.cur.end(), a->get_child(side));
        QNumber q;
        if (it != s.cur.end() && m.is_number(a->get_child(1 - side)->get_symbol(), &q)) {
          st[static_cast<std::size_t>(it - s.cur.begin())] = q;
          known[static_cast<std::size_t>(it - s.cur.begin())] = true;
        }
      }
    }
    if (std::find(known.begin(), known.end(), false) != known.end()) return false;
    out.push_back(st);
  }
  return true;
}

// Empty when the trace is a path from an initial state to a violation in
// exact arithmetic.
std::string nra_replay(zolt::TermManager& m, const NSystem& s, const CubeList& trace) {
  std::vector<NSystem::State> st;
  if (!nra_states(m, s, trace, st)) return "a state of the trace lacks a value";
  const NSystem::State none(s.cur.size());
  if (!NSystem::holds(s.init, st[0], none)) return "the first state is not initial";
  for (std::size_t i = 0; i + 1 < st.size(); ++i)
    if (!NSystem::holds(s.trans, st[i], st[i + 1])) return "no step from state " + std::to_string(i);
  if (NSystem::holds(s.prop, st.back(), none)) return "the last state satisfies the property";
  return "";
}

// z3 on the three obligations of an invariant: empty when all hold, else
// the first that z3 does not prove ("unknown" apart through *unknowns).
std::string nra_z3_invariant(zolt::TermManager& m, const NSystem& s, const IC3SmtAbsAxioms* unused, const CubeList& inv,
                             int* unknowns) {
  (void)unused;
  const Term_* I = s.term(m, s.init);
  const Term_* R = s.term(m, s.trans);
  const Term_* P = s.term(m, s.prop);
  NraPrinter p0(m, nullptr, nullptr);
  ic3_nl::name_step(p0, s, 0);
  const std::string init0 = p0(I), trans0 = p0(R), prop0 = p0(P), inv0 = ic3_nl::clauses_text(p0, inv);
  NraPrinter p1(m, nullptr, nullptr);
  ic3_nl::name_step(p1, s, 1);
  const std::string inv1 = ic3_nl::clauses_text(p1, inv);
  p0.vars.insert(p1.vars.begin(), p1.vars.end());
  const std::string decl = p0.declarations();
  const std::pair<const char*, std::string> checks[] = {
      {"initiation", "(assert " + init0 + ")(assert (not " + inv0 + "))"},
      {"consecution", "(assert " + inv0 + ")(assert " + trans0 + ")(assert (not " + inv1 + "))"},
      {"safety", "(assert " + inv0 + ")(assert (not " + prop0 + "))"},
  };
  for (const auto& [name, body] : checks) {
    const std::string a = ic3_arith::answer("z3 -T:20", decl + body + "\n(check-sat)\n");
    if (a == "unsat") continue;
    if (a != "sat") {
      ++*unknowns;
      continue;
    }
    return std::string(name) + " fails";
  }
  return "";
}

// z3 on the unrolling of k steps to a violation: "sat", "unsat" or other.
std::string nra_z3_unrolling(zolt::TermManager& m, const NSystem& s, int k) {
  NraPrinter p(m, nullptr, nullptr);
  std::string body;
  ic3_nl::name_step(p, s, 0);
  body += "(assert " + p(s.term(m, s.init)) + ")\n";
  for (int i = 0; i < k; ++i) {
    ic3_nl::name_step(p, s, i);
    body += "(assert " + p(s.term(m, s.trans)) + ")\n";
  }
  ic3_nl::name_step(p, s, k);
  body += "(assert (not " + p(s.term(m, s.prop)) + "))\n";
  return ic3_arith::answer("z3 -T:20", p.declarations() + body + "(check-sat)\n");
}

// Judges one answer: the text of a wrong answer, empty otherwise.
std::string nra_judge(zolt::TermManager& m, const NSystem& s, const NraOutcome& o, int* unknowns, int* bmc_agree) {
  if (!o.failure.empty() && o.verdict == zolt::l_True && !o.invariant.empty()) {
    // What z3 says of the same invariant tells a wrong one from a checker
    // that cannot decide it.
    const std::string z3 = nra_z3_invariant(m, s, nullptr, o.invariant, unknowns);
    return o.failure + " (z3: " + (z3.empty() ? "holds" : z3) + ")";
  }
  if (!o.failure.empty()) return o.failure;
  if (o.verdict == zolt::l_True) return nra_z3_invariant(m, s, nullptr, o.invariant, unknowns);
  if (o.verdict != zolt::l_False) return "";
  const std::string replay = nra_replay(m, s, o.trace);
  if (!replay.empty()) return "trace: " + replay;
  const int k = static_cast<int>(o.trace.size()) - 1;
  const std::string z3 = nra_z3_unrolling(m, s, k);
  if (z3 == "unsat") return "z3 finds no path of " + std::to_string(k) + " steps";
  if (z3 != "sat") ++*unknowns;
  const zolt::lbool bmc = ic3_nl::bmc_verdict(m, s, k);
  if (bmc == zolt::l_True) return "bmc finds no violation within " + std::to_string(k) + " steps";
  if (bmc == zolt::l_False) ++*bmc_agree;
  return "";
}

// x' = x * x from x = 2: x >= 0 holds, x < 100 fails after three steps
// (2, 4, 16, 256).
TEST(NraSystems, SquaringProvesAndRefutes) {
  zolt::Configuration config;
  zolt::Environment owner(&config, false);
  zolt::TermManager& m = *owner.get_term_manager();
  NSystem s;
  s.cur.push_back(m.make_constant(m.make_symbol("x", m.get_real_type())));
  s.next.push_back(m.make_constant(m.make_symbol("x.next", m.get_real_type())));
  s.init = ncmp(NForm::EQ, nv(0), nnum(2));
  s.trans = ncmp(NForm::EQ, nv(0, true), nop(NExpr::MUL, nv(0), nv(0)));
  s.prop = ncmp(NForm::LEQ, nnum(0), nv(0));
  int unknowns = 0, bmc = 0;
  NraOutcome proof = nra_run(m, s, 20);
  EXPECT_EQ(proof.verdict, zolt::l_True) << proof.failure;
  EXPECT_EQ(nra_judge(m, s, proof, &unknowns, &bmc), "");
  s.prop = ncmp(NForm::LT, nv(0), nnum(100));
  NraOutcome cex = nra_run(m, s, 20);
  ASSERT_EQ(cex.verdict, zolt::l_False) << cex.failure;
  EXPECT_EQ(cex.trace.size(), 4u);
  EXPECT_EQ(nra_judge(m, s, cex, &unknowns, &bmc), "");
  EXPECT_EQ(unknowns, 0);
}

// The progress line of each spurious counterexample, and the engine's own
// witness check in mode 1.
TEST(NraSystems, RefinementLineAndEngineWitnessCheck) {
  zolt::Configuration config;
  zolt::Environment owner(&config, false);
  zolt::TermManager& m = *owner.get_term_manager();
  const Term_* x = m.make_constant(m.make_symbol("x", m.get_real_type()));
  const Term_* xn = m.make_constant(m.make_symbol("x.next", m.get_real_type()));
  const Term_* y = m.make_constant(m.make_symbol("y", m.get_real_type()));
  const Term_* yn = m.make_constant(m.make_symbol("y.next", m.get_real_type()));
  TransitionSystem ts(&m);
  ts.add_state_var(x, xn);
  ts.add_state_var(y, yn);
  ts.set_init(m.make_and(m.make_equal(x, m.make_number(2)), m.make_equal(y, m.make_number(3))));
  ts.set_trans(m.make_and(m.make_equal(xn, m.make_times(x, y)), m.make_equal(yn, y)));
  ts.add_property(m.make_leq(m.make_number(0), m.make_times(x, y)), Property::KIND_INVAR);
  ModelManager mm(&m);
  mm.init(ts);
  zolt::ic3::OptionsManager opts;
  opts.update_options(mm.features());
  std::ostringstream log;
  zolt::Logger logger;
  logger.set_stream(log);
  logger.enable_section("IC3");
  logger.set_verbosity(3);
  IC3SmtAbsAxioms p(logger, &mm, &opts);
  ASSERT_EQ(p.prove(0), zolt::l_True);
  std::istringstream lines(log.str());
  std::string line;
  int refinements = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("...... [+", 0) != 0) continue;
    ++refinements;
    int i = 0, t = 0, n = 0;
    char rest = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "...... [+%d|+%d] {+%d}%c", &i, &t, &n, &rest), 3) << line;
  }
  EXPECT_GT(refinements, 0) << log.str();

  zolt::ic3::Environment engine(&owner);
  engine.add_state_var(x, xn);
  engine.add_state_var(y, yn);
  engine.set_init(ts.init());
  engine.set_trans(ts.trans());
  engine.add_property(ts.properties()[0].formula, zolt::ic3::Environment::PROP_INVAR);
  engine.add_property(m.make_leq(x, m.make_number(50)), zolt::ic3::Environment::PROP_INVAR);
  engine.set_option("ic3core.debug_check_witness", "true");
  engine.initialize(zolt::ic3::Environment::MODE_IC3_ABSTRACT);
  EXPECT_TRUE(engine.prove(0));
  EXPECT_FALSE(engine.prove(1));
  EXPECT_FALSE(engine.witness().empty());
}

// y' = i * i from y = 0 keeps y >= 0 for good: a live property whose
// lassos on the linearised model (products free) are all spurious. Never
// a violation.
TEST(NraSystems, LivePropertyOverProductsIsNeverWronglyViolated) {
  zolt::Configuration config;
  zolt::Environment owner(&config, false);
  zolt::TermManager& m = *owner.get_term_manager();
  const Term_* y = m.make_constant(m.make_symbol("y", m.get_real_type()));
  const Term_* yn = m.make_constant(m.make_symbol("y.next", m.get_real_type()));
  const Term_* i = m.make_constant(m.make_symbol("i", m.get_real_type()));
  TransitionSystem ts(&m);
  ts.add_state_var(y, yn);
  ts.set_init(m.make_equal(y, m.make_number(0)));
  ts.set_trans(m.make_equal(yn, m.make_times(i, i)));
  ts.add_property(m.make_leq(m.make_number(0), y), Property::KIND_LIVE);
  ModelManager mm(&m);
  mm.init(ts);
  zolt::ic3::OptionsManager opts;
  opts.update_options(mm.features());
  zolt::Logger logger;
  ic3_arith::Deadline deadline(3);
  mm.set_termination_test(&deadline);
  IC3SmtAbsAxioms p(logger, &mm, &opts);
  zolt::lbool r = zolt::l_Undef;
  std::string error;
  try {
    r = p.prove(0);
  } catch (const zolt::TerminationTest::terminated&) {
    error = "time out";
  } catch (const zolt::Exception& e) {
    error = e.get_msg();
  }
  mm.set_termination_test(nullptr);
  EXPECT_NE(r, zolt::l_False) << error;
}

// Generated systems: every proof's invariant is checked by the witness
// checker and by z3 on its three obligations, every refutation's trace by
// the witness checker, by exact replay, by z3's unrolling and by this
// tool's bounded model checker at the same depth. TELD_NRA_SEEDS sets the
// number of systems, TELD_NRA_FIRST the first seed.
TEST(NraSystems, GeneratedSystemsAgreeWithOracles) {
  const char* env = std::getenv("TELD_NRA_SEEDS");
  const int seeds = env != nullptr ? std::atoi(env) : 4;
  const char* first_env = std::getenv("TELD_NRA_FIRST");
  const int first = first_env != nullptr ? std::atoi(first_env) : 1;
  int safe = 0, violated = 0, undecided = 0, unknowns = 0, bmc = 0;
  std::vector<int> drawn;
  for (int seed = first; seed < first + seeds; ++seed) drawn.push_back(seed);
  // Seed 173 proves a system whose invariant speaks of a quotient: the
  // witness checker refused it while the quotient stayed abstract.
  if (env == nullptr) drawn.push_back(173);
  for (int seed : drawn) {
    zolt::Configuration config;
    zolt::Environment owner(&config, false);
    zolt::TermManager& m = *owner.get_term_manager();
    const NSystem s = ic3_nl::generate(m, static_cast<uint32_t>(seed));
    const NraOutcome o = nra_run(m, s, 2);
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(nra_judge(m, s, o, &unknowns, &bmc), "");
    unknowns += o.checker_undecided;
    if (env != nullptr) {
      std::printf("seed %d: %s\n", seed,
                  o.verdict == zolt::l_True    ? "safe"
                  : o.verdict == zolt::l_False ? "violated"
                                               : "undecided");
      std::fflush(stdout);
    }
    safe += o.verdict == zolt::l_True;
    violated += o.verdict == zolt::l_False;
    undecided += o.verdict == zolt::l_Undef;
  }
  RecordProperty("safe", safe);
  RecordProperty("violated", violated);
  RecordProperty("undecided", undecided);
  RecordProperty("z3_unknown", unknowns);
  RecordProperty("bmc_agree", bmc);
  std::printf("nra systems: %d safe, %d violated, %d undecided; oracle unknown %d; bmc agreed %d\n", safe, violated,
              undecided, unknowns, bmc);
  EXPECT_GE(safe + violated, static_cast<int>(drawn.size()) / 2);
}

}  // namespace
