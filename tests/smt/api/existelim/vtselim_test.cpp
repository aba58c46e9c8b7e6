// Virtual term substitution: bounds and pivots on small formulas, the
// one-model and the full projection, and random LRA and LIA formulas (with
// congruences) whose projections z3 checks against the quantified formula.
#include "smt/api/existelim/qe_oracle.h"

#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/api/existelim/existelim.h"
#include "smt/api/existelim/vtselim.h"

#include <random>

using zolt::QNumber;
using zolt::Term_;
using zolt::TermManager;
using zolt::existelim::VtsExistElim;

namespace {

struct VtsFixture {
  zolt::Configuration cfg;
  zolt::Environment env{&cfg, false};
  TermManager& m = *env.get_term_manager();
  zolt::Logger log;
  const Term_* real(const char* n) { return m.make_constant(m.make_symbol(n, m.get_real_type())); }
  const Term_* integer(const char* n) { return m.make_constant(m.make_symbol(n, m.get_int_type())); }
  const Term_* n(long k) { return m.make_number(QNumber(k)); }
  const Term_* lt(const Term_* a, const Term_* b) { return m.make_not(m.make_leq(b, a)); }
  const Term_* conj(std::vector<const Term_*> ts) {
    const Term_* f = m.get_true_term();
    for (const Term_* t : ts) {
      f = m.make_and(f, t);
    }
    return f;
  }
  VtsExistElim::Model model(std::vector<std::pair<const Term_*, long>> vals) {
    VtsExistElim::Model md;
    for (auto& [t, v] : vals) {
      md[t] = n(v);
    }
    return md;
  }
  bool holds(const Term_* f, VtsExistElim::Model md) {
    std::vector<bool> marks;
    return m.substitute(f, md, marks, false) == m.get_true_term();
  }
};

TEST(VtsBounds, PivotsFromTheModel) {
  VtsFixture f;
  const Term_* v = f.real("v");
  const Term_* y = f.real("y");
  const Term_* z = f.real("z");
  qe_oracle::Questions q(f.m);
  {
    VtsExistElim e(&f.env, &f.log, f.m.get_true_term(), {v}, nullptr);
    const Term_* phi = f.conj({f.lt(y, v), f.lt(z, v)});
    VtsExistElim::Bounds b;
    EXPECT_TRUE(e.collect_bounds(v, phi, b));
    EXPECT_EQ(b.lower.size(), 2u);
    auto md = f.model({{y, 1}, {z, 3}, {v, 4}});
    VtsExistElim::Value p = e.eval_pivots(true, v, f.n(4), b, md);
    EXPECT_EQ(p.kind, VtsExistElim::plus_eps);
    q.add_equiv(f.m.make_equal(p.term, z), f.m.get_true_term());
    // No upper bound: plus infinity on the upper side.
    EXPECT_EQ(e.eval_pivots(false, v, f.n(4), b, md).kind, VtsExistElim::plus_inf);
    // A lower bound false in the model gives minus infinity.
    VtsExistElim::Bounds b2;
    e.collect_bounds(v, f.lt(f.n(7), v), b2);
    EXPECT_EQ(e.eval_pivots(true, v, f.n(4), b2, md).kind, VtsExistElim::minus_inf);
    EXPECT_EQ(e.make_congr(QNumber(1L), p), nullptr);
  }
  {
    // v <= 5 met with equality: exact 5 on either side.
    VtsExistElim e(&f.env, &f.log, f.m.get_true_term(), {v}, nullptr);
    VtsExistElim::Bounds b;
    e.collect_bounds(v, f.m.make_leq(v, f.n(5)), b);
    auto md = f.model({{v, 5}});
    for (bool side : {true, false}) {
      VtsExistElim::Value p = e.eval_pivots(side, v, f.n(5), b, md);
      EXPECT_EQ(p.kind, VtsExistElim::exact);
      QNumber k;
      ASSERT_TRUE(f.m.is_number(p.term->get_symbol(), &k));
      EXPECT_EQ(k, QNumber(5L));
    }
    // A disequality is filed on both sides.
    VtsExistElim::Bounds d;
    e.collect_bounds(v, f.m.make_not(f.m.make_equal(v, y)), d);
    EXPECT_EQ(d.lower.size(), 1u);
    EXPECT_EQ(d.upper.size(), 1u);
  }
  {
    // Integer v with 2v - x <= 0: an upper bound, L = 2.
    const Term_* iv = f.integer("iv");
    const Term_* ix = f.integer("ix");
    VtsExistElim e(&f.env, &f.log, f.m.get_true_term(), {iv}, nullptr);
    VtsExistElim::Bounds b;
    e.collect_bounds(iv, f.m.make_leq(f.m.make_times(f.n(2), iv), ix), b);
    EXPECT_EQ(b.upper.size(), 1u);
    EXPECT_TRUE(b.lower.empty());
    EXPECT_EQ(b.coeff_lcm, QNumber(2L));
  }
  std::vector<std::string> answers = q.run();
  ASSERT_EQ(answers.size(), q.size()) << q.script();
  for (const std::string& a : answers) {
    EXPECT_EQ(a, "unsat");
  }
}

TEST(VtsBounds, SharedTermsAreWalkedOnce) {
  // An atom over a chain of 80 doubly shared levels: searching it for v
  // without marks would take 2^80 steps.
  VtsFixture f;
  const Term_* v = f.real("v");
  const Term_* y = f.real("y");
  const zolt::Type* fn = f.m.get_type_universe()->make_type(
      {f.m.get_type_universe()->get_application_type(), f.m.get_real_type(), f.m.get_real_type(), f.m.get_real_type()});
  const zolt::Symbol* g = f.m.make_symbol("g", fn);
  const Term_* s = y;
  for (int i = 0; i < 80; ++i) {
    s = f.m.make_term(g, {s, s});
  }
  const Term_* phi = f.conj({f.m.make_leq(s, f.n(0)), f.m.make_leq(v, f.n(1))});
  VtsExistElim e(&f.env, &f.log, phi, {v}, nullptr);
  VtsExistElim::Bounds b;
  EXPECT_TRUE(e.collect_bounds(v, phi, b));
  EXPECT_EQ(b.upper.size(), 1u);
  EXPECT_EQ(b.equalities.size(), 1u);
  auto md = f.model({{v, 0}, {y, 0}});
  md[s] = f.n(-1);
  std::vector<const Term_*> vs{v};
  const Term_* r = e.mb_elim(vs, phi, md);
  EXPECT_EQ(r, f.m.make_leq(s, f.n(0)));
}

TEST(VtsProjection, OneModelAndFull) {
  VtsFixture f;
  const Term_* v = f.real("v");
  const Term_* x = f.real("x");
  const Term_* y = f.real("y");
  const Term_* iv = f.integer("iv");
  const Term_* ix = f.integer("ix");
  const Term_* b = f.m.make_constant(f.m.make_symbol("b", f.m.get_bool_type()));
  qe_oracle::Questions q(f.m);

  const Term_* phi = f.conj({f.lt(x, v), f.lt(v, y)});
  {
    VtsExistElim e(&f.env, &f.log, phi, {v}, nullptr);
    q.add_equiv(e(f.model({{x, 0}, {y, 2}, {v, 1}})), f.lt(x, y));
  }
  {
    VtsExistElim e(&f.env, &f.log, phi, {v}, nullptr);
    EXPECT_EQ(qe_oracle::error_of([&] { e(f.model({{x, 0}, {y, 2}})); }), "variable v not in model");
  }
  {
    // 2iv = ix at ix = 6, iv = 3: ix is even.
    const Term_* eq = f.m.make_equal(f.m.make_times(f.n(2), iv), ix);
    VtsExistElim e(&f.env, &f.log, eq, {iv}, nullptr);
    q.add_equiv(e(f.model({{ix, 6}, {iv, 3}})), f.m.make_int_modular_congruence(QNumber(2L), ix, f.n(0)));
  }
  {
    // A Boolean variable of a cube is dropped.
    VtsExistElim e(&f.env, &f.log, f.conj({b, f.m.make_leq(x, f.n(1))}), {b}, nullptr);
    auto md = f.model({{x, 0}});
    md[b] = f.m.get_true_term();
    q.add_equiv(e(md), f.m.make_leq(x, f.n(1)));
  }
  {
    // Empty vars: the cube itself.
    VtsExistElim e(&f.env, &f.log, phi, {}, nullptr);
    q.add_equiv(e(f.model({})), phi);
  }
  {
    VtsExistElim e(&f.env, &f.log, f.conj({f.lt(v, x), f.lt(x, v)}), {v}, nullptr);
    EXPECT_EQ(e(), f.m.get_false_term());
  }
  {
    const Term_* g = f.m.make_or(f.m.make_leq(x, y), f.m.make_leq(y, f.n(0)));
    VtsExistElim e(&f.env, &f.log, g, {v}, nullptr);
    q.add_equiv(e(), g);
  }
  {
    VtsExistElim e(&f.env, &f.log, f.m.make_or(phi, f.m.make_equal(v, x)), {v}, nullptr);
    q.add_equiv(e(), f.m.make_or(f.lt(x, y), f.m.get_true_term()));
  }
  {
    // A congruence in which iv cancels (coefficient 1 on both sides)
    // does not take part in iv's pivot.
    const Term_* c = f.m.make_int_modular_congruence(QNumber(3L), f.m.make_plus(iv, ix), iv);
    const Term_* g = f.conj({c, f.m.make_leq(f.n(1), iv), f.m.make_leq(iv, ix)});
    VtsExistElim e(&f.env, &f.log, g, {iv}, nullptr);
    const Term_* r = e();
    std::set<const Term_*> cs;
    std::string body = std::string("(= ")
                           .append(qe_oracle::text(f.m, r, cs))
                           .append(" (exists ((iv Int)) ")
                           .append(qe_oracle::text(f.m, g, cs))
                           .append("))");
    q.add_valid(body, cs);
  }
  std::vector<std::string> answers = q.run();
  ASSERT_EQ(answers.size(), q.size()) << q.script();
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "unsat") << "question " << i;
  }
}

TEST(VtsProjection, AnUndecidedCheckIsAnError) {
  // A solver instance with its solver switched off answers -1; the private
  // instance copies that configuration, and its answer is no model.
  zolt::Configuration cfg;
  cfg.debug.solver_enabled = false;
  zolt::Environment env(&cfg, false);
  TermManager& m = *env.get_term_manager();
  const Term_* v = m.make_constant(m.make_symbol("v", m.get_real_type()));
  zolt::Logger log;
  VtsExistElim e(&env, &log, m.make_leq(v, m.make_number(1)), {v}, nullptr);
  EXPECT_EQ(qe_oracle::error_of([&] { e(); }), "existential elimination: the solver could not decide the formula");
}

// Random formulas: and/or over linear atoms on four variables (integers with
// congruences in the LIA rounds); full projections must equal the quantified
// formula, one-model projections must hold in their model and imply it.
TEST(VtsOracle, RandomProjections) {
  VtsFixture f;
  std::mt19937 rng(1090);
  std::vector<const Term_*> rv{f.real("a"), f.real("b"), f.real("c"), f.real("d")};
  std::vector<const Term_*> iv{f.integer("i"), f.integer("j"), f.integer("k"), f.integer("l")};
  qe_oracle::Questions q(f.m);
  std::size_t one_model = 0;
  for (int round = 0; round < 40; ++round) {
    const bool ints = round % 2 == 1;
    // Integer rounds alternate between unit coefficients without
    // congruences, projected in full, and the general form, projected
    // for one model only: the integer solver does not always finish on
    // the negated congruences that blocking general projections adds.
    const bool general = ints && round % 4 == 3;
    const std::vector<const Term_*>& vs = ints ? iv : rv;
    auto atom = [&]() -> const Term_* {
      const Term_* sum = f.n(0);
      for (const Term_* v : vs) {
        if (rng() % 2) {
          const long c = general || !ints ? static_cast<long>(rng() % 7) - 3 : (rng() % 2 ? 1 : -1);
          sum = f.m.make_plus(sum, f.m.make_times(f.n(c), v));
        }
      }
      const Term_* k = f.n(static_cast<long>(rng() % 9) - 4);
      switch (rng() % (general ? 4 : 3)) {
        case 0:
          return f.m.make_leq(sum, k);
        case 1:
          return f.m.make_not(f.m.make_leq(sum, k));
        case 2:
          return f.m.make_equal(sum, k);
        default:
          return f.m.make_int_modular_congruence(QNumber(2L + static_cast<long>(rng() % 3)), sum, k);
      }
    };
    const Term_* phi = f.m.get_true_term();
    const int nconj = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < nconj; ++c) {
      const Term_* d = atom();
      if (rng() % 2) {
        d = f.m.make_or(d, atom());
      }
      phi = f.m.make_and(phi, d);
    }
    std::vector<const Term_*> elim;
    for (const Term_* v : vs) {
      if (rng() % 2) {
        elim.push_back(v);
      }
    }
    if (!general) {
      VtsExistElim full(&f.env, &f.log, phi, elim, nullptr);
      q.add_projection(phi, elim, full());
    }

    VtsExistElim::Model md;
    for (const Term_* v : vs) {
      md[v] = f.n(static_cast<long>(rng() % 7) - 3);
    }
    if (!f.holds(phi, md)) {
      continue;
    }
    ++one_model;
    VtsExistElim one(&f.env, &f.log, phi, elim, nullptr);
    const Term_* psi = one(md);
    EXPECT_TRUE(f.holds(psi, md)) << "round " << round;
    q.add_implies_projection(phi, elim, psi);
  }
  EXPECT_GT(one_model, 3u);
  std::vector<std::string> answers = q.run();
  ASSERT_EQ(answers.size(), q.size()) << q.script();
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "unsat") << "question " << i;
  }
}

}  // namespace

namespace {

TEST(VtsProjection, AnIntegerVariableBoundedByRealTerms) {
  // An integer if-then-else in a real sum, lifted to an integer constant
  // bounded by real terms: the one-model projection holds in the model and
  // implies the formula's projection, x <= 3; the full projection refuses.
  VtsFixture f;
  const Term_* x = f.real("x");
  const Term_* xn = f.real("xn");
  const Term_* b = f.m.make_constant(f.m.make_symbol("b", f.m.get_bool_type()));
  const Term_* ite = f.m.make_term(f.m.make_term_ite_symbol(f.m.get_int_type()), {b, f.n(1), f.n(0)});
  const Term_* bound = f.m.make_leq(x, f.n(3));
  qe_oracle::Questions q(f.m);
  {
    const Term_* F = f.conj({f.m.make_equal(xn, f.m.make_plus(x, ite)), f.m.make_leq(xn, f.n(3))});
    zolt::hsh::HashMap<const Term_*, const Term_*> md;
    md[x] = f.n(0);
    md[xn] = f.n(1);
    md[b] = f.m.get_true_term();
    std::vector<const Term_*> vars{xn, b};
    const Term_* r = nullptr;
    EXPECT_EQ(qe_oracle::error_of([&] { r = zolt::existelim::exist_elim_model(&f.m, &f.log, F, vars, md); }),
              "<no error>");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(f.holds(r, f.model({{x, 0}}))) << r->to_str();
    q.add_equiv(f.m.make_and(r, bound), r);
  }
  {
    // Over all models, "x is an integer" would be enumerated value by value.
    const Term_* iv = f.integer("iv");
    VtsExistElim e(&f.env, &f.log, f.m.make_equal(x, iv), {iv}, nullptr);
    EXPECT_EQ(qe_oracle::error_of([&] { e(); }), "existential elimination: an integer variable bounded by real terms");
  }
  const std::vector<std::string> answers = q.run();
  ASSERT_EQ(answers.size(), q.size()) << q.script();
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "unsat") << "question " << i;
  }
}

}  // namespace
