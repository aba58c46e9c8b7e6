// The quantifier-elimination driver: the flat entry points and their errors,
// the model limit, the equality splitter, and random LRA formulas with
// Boolean structure eliminated by both algorithms (integer ones by virtual
// term substitution) and checked by z3.
#include "smt/api/existelim/qe_oracle.h"

#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/api/existelim/existelim.h"
#include "smt/api/zoltrixexistelim.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/terms/termvisitor.h"

#include "../zoltrix_test_util.h"
#include "teld_test_tmpdir.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

using zolt::QNumber;
using zolt::Term_;
using zolt::TermManager;
namespace qe = zolt::existelim;

namespace {

struct DriverFixture {
  zolt::Configuration cfg;
  zolt::Environment env{&cfg, false};
  TermManager& m = *env.get_term_manager();
  zolt::Logger log;
  const Term_* real(const char* n) { return m.make_constant(m.make_symbol(n, m.get_real_type())); }
  const Term_* boolean(const char* n) { return m.make_constant(m.make_symbol(n, m.get_bool_type())); }
  const Term_* n(long k) { return m.make_number(QNumber(k)); }
  const Term_* elim(const Term_* phi, std::vector<const Term_*> vs, int algo, qe::ExistElimOptions o = {}) {
    return qe::exist_elim(&m, &log, phi, vs, algo, o);
  }
};

class ExistElimFlat : public zolt::testutil::ZoltEnvTest {
 protected:
  zolt_term real(const char* n) { return constant(n, zolt_get_rational_type(env)); }
};

TEST_F(ExistElimFlat, BothAlgorithmsProjectABound) {
  const zolt_term x = real("x"), y = real("y");
  const zolt_term phi = zolt_make_and(env, zolt_make_leq(env, y, x), zolt_make_leq(env, x, num("3")));
  const zolt_term expect = zolt_make_leq(env, y, num("3"));
  const zolt_exist_elim_options opts{1, 0, 0};
  TermManager& m = *zolt::flat::tmgr(env);
  qe_oracle::Questions q(m);
  for (zolt_exist_elim_algorithm a : {ZOLT_EXIST_ELIM_ALLSAT_FM, ZOLT_EXIST_ELIM_VTS}) {
    const zolt_term r = zolt_exist_elim(env, phi, &x, 1, a, opts);
    ASSERT_FALSE(ZOLT_ERROR_TERM(r)) << last_error();
    q.add_equiv(zolt::flat::T(r), zolt::flat::T(expect));
    // Without propagation the enumeration itself does the work.
    const zolt_term r2 = zolt_exist_elim(env, phi, &x, 1, a, zolt_exist_elim_options{0, 0, 0});
    ASSERT_FALSE(ZOLT_ERROR_TERM(r2)) << last_error();
    q.add_equiv(zolt::flat::T(r2), zolt::flat::T(expect));
  }
  const std::vector<std::string> answers = q.run();
  EXPECT_EQ(answers, std::vector<std::string>(4, "unsat")) << q.script();
}

TEST_F(ExistElimFlat, ErrorsAndUnsatisfiableFormulas) {
  const zolt_term x = real("x"), y = real("y");
  const zolt_term phi = zolt_make_and(env, zolt_make_leq(env, y, x), zolt_make_leq(env, x, num("3")));
  // An unknown algorithm is refused before anything runs: the last error
  // stays what it was.
  const std::string before = last_error();
  EXPECT_TRUE(ZOLT_ERROR_TERM(
      zolt_exist_elim(env, phi, &x, 1, static_cast<zolt_exist_elim_algorithm>(2), zolt_exist_elim_options{1, 0, 0})));
  EXPECT_EQ(last_error(), before);

  const zolt_term unsat = zolt_make_and(env, phi, zolt_make_not(env, zolt_make_leq(env, y, num("3"))));
  for (zolt_exist_elim_algorithm a : {ZOLT_EXIST_ELIM_ALLSAT_FM, ZOLT_EXIST_ELIM_VTS}) {
    for (int prop : {0, 1}) {
      const zolt_term r = zolt_exist_elim(env, unsat, &x, 1, a, zolt_exist_elim_options{prop, 0, 0});
      ASSERT_FALSE(ZOLT_ERROR_TERM(r)) << last_error();
      EXPECT_EQ(zolt::flat::T(r), zolt::flat::tmgr(env)->get_false_term()) << a << " " << prop;
    }
  }
  // Redundancy removal finds nothing to remove in y <= 3; with y <= 5
  // beside it, the looser bound goes.
  EXPECT_FALSE(ZOLT_ERROR_TERM(zolt_exist_elim(env, phi, &x, 1, ZOLT_EXIST_ELIM_ALLSAT_FM, {0, 1, 1})));
  const zolt_term more = zolt_make_and(env, phi, zolt_make_leq(env, y, num("5")));
  const zolt_term reduced = zolt_exist_elim(env, more, &x, 1, ZOLT_EXIST_ELIM_ALLSAT_FM, {0, 0, 1});
  ASSERT_FALSE(ZOLT_ERROR_TERM(reduced)) << last_error();
  EXPECT_EQ(zolt::flat::T(reduced), zolt::flat::T(zolt_make_leq(env, y, num("3"))));
}

TEST_F(ExistElimFlat, ModelProjectionUsesTheLastValueOfATerm) {
  const zolt_term x = real("x"), y = real("y");
  // y is given twice, 7 then 1: only y = 1 makes the model one of phi.
  const zolt_term phi = zolt_make_and(env, zolt_make_leq(env, y, x), zolt_make_leq(env, x, num("3")));
  const zolt_term terms[] = {x, y, y};
  const zolt_term values[] = {num("2"), num("7"), num("1")};
  const zolt_term r = zolt_exist_elim_model(env, phi, &x, 1, terms, values, 3);
  ASSERT_FALSE(ZOLT_ERROR_TERM(r)) << last_error();
  // The projection holds in the model that was meant: y = 1.
  TermManager& m = *zolt::flat::tmgr(env);
  TermManager::TermMap md;
  md[zolt::flat::T(y)] = m.make_number(QNumber(1L));
  std::vector<bool> marks;
  EXPECT_EQ(m.substitute(zolt::flat::T(r), md, marks, false), m.get_true_term());
}

TEST(ExistElimDriver, UnknownAlgorithmAndBadModel) {
  DriverFixture f;
  const Term_* x = f.real("x");
  const Term_* y = f.real("y");
  const Term_* phi = f.m.make_and(f.m.make_leq(y, x), f.m.make_leq(x, f.n(3)));
  qe::ExistElimOptions o;
  o.toplevel_propagation = false;
  EXPECT_EQ(qe_oracle::error_of([&] { f.elim(phi, {x}, 5, o); }), "unknown algorithm!");

  // An if-then-else term makes the encoder add a constant, whose value the
  // driver looks up under the given model: there is none for y = 5.
  const Term_* ite = f.m.make_term_ite(f.boolean("p"), x, y);
  const Term_* g = f.m.make_and(phi, f.m.make_leq(ite, f.n(3)));
  std::vector<const Term_*> vs{x};
  zolt::hsh::HashMap<const Term_*, const Term_*> bad;
  bad[x] = f.n(0);
  bad[y] = f.n(5);
  bad[f.boolean("p")] = f.m.get_true_term();
  EXPECT_EQ(qe_oracle::error_of([&] { qe::exist_elim_model(&f.m, &f.log, g, vs, bad); }), "bad model for formula");
  zolt::hsh::HashMap<const Term_*, const Term_*> good = bad;
  good[y] = f.n(-1);
  EXPECT_EQ(qe_oracle::error_of([&] { qe::exist_elim_model(&f.m, &f.log, g, vs, good); }), "<no error>");
}

TEST(ExistElimDriver, ModelLimitStopsTheEnumeration) {
  DriverFixture f;
  const Term_* x = f.real("x");
  const Term_* y = f.real("y");
  const Term_* z = f.real("z");
  // Two disjoint projections: y <= 0 or z >= 5 (with x between).
  const Term_* phi = f.m.make_or(f.m.make_and(f.m.make_leq(y, x), f.m.make_leq(x, f.n(0))),
                                 f.m.make_and(f.m.make_leq(z, x), f.m.make_leq(f.n(5), z)));
  qe::ExistElimOptions o;
  o.toplevel_propagation = false;
  qe_oracle::Questions q(f.m);
  const Term_* all = f.m.make_or(f.m.make_leq(y, f.n(0)), f.m.make_leq(f.n(5), z));
  for (int limit : {0, -1}) {
    o.max_models = limit;
    q.add_equiv(f.elim(phi, {x}, qe::ALLSAT_FM, o), all);
  }
  o.max_models = 1;
  const Term_* one = f.elim(phi, {x}, qe::ALLSAT_FM, o);
  // One cube only: it implies the full projection but is narrower.
  std::set<const Term_*> cs;
  const std::string a = qe_oracle::text(f.m, one, cs);
  const std::string b = qe_oracle::text(f.m, all, cs);
  q.add_valid(std::string("(=> ").append(a).append(" ").append(b).append(")"), cs);
  q.add_equiv(one, all);
  const std::vector<std::string> answers = q.run();
  EXPECT_EQ(answers, (std::vector<std::string>{"unsat", "unsat", "unsat", "sat"})) << q.script();
}

TEST(ExistElimDriver, EqualitySplitterTakesArithmeticEqualitiesOnly) {
  DriverFixture f;
  const Term_* x = f.real("x");
  const Term_* y = f.real("y");
  const Term_* i = f.m.make_constant(f.m.make_symbol("i", f.m.get_int_type()));
  const Term_* p = f.boolean("p");
  const Term_* q = f.boolean("q");
  const Term_* exy = f.m.make_equal(x, y);
  const Term_* ei = f.m.make_equal(i, f.m.make_number(QNumber(2L)));
  // Positive and negative occurrences, a shared one, and a Boolean
  // equivalence that is not split.
  const Term_* phi =
      f.m.make_and(f.m.make_or(exy, f.m.make_not(ei)), f.m.make_and(f.m.make_or(f.m.make_iff(p, q), exy), ei));
  qe::EqSplitter s(&f.m, nullptr);
  zolt::TermVisitor<qe::EqSplitter> walk(&s, true);
  walk.visit(phi, true);
  ASSERT_EQ(s.get_result().size(), 2u);
  for (const Term_* c : s.get_result()) {
    EXPECT_TRUE(c->get_child(0) == exy || c->get_child(0) == ei);
  }
}

TEST(ExistElimOracle, RandomFormulasBothAlgorithms) {
  DriverFixture f;
  std::mt19937 rng(1100);
  std::vector<const Term_*> rv{f.real("a"), f.real("b"), f.real("c"), f.real("d")};
  std::vector<const Term_*> bv{f.boolean("p"), f.boolean("q")};
  qe_oracle::Questions q(f.m);
  for (int round = 0; round < 24; ++round) {
    auto atom = [&]() -> const Term_* {
      if (rng() % 5 == 0) {
        const Term_* b = bv[rng() % bv.size()];
        return rng() % 2 ? b : f.m.make_not(b);
      }
      const Term_* sum = f.n(0);
      for (const Term_* v : rv) {
        if (rng() % 2) {
          sum = f.m.make_plus(sum, f.m.make_times(f.n(static_cast<long>(rng() % 7) - 3), v));
        }
      }
      const Term_* k = f.n(static_cast<long>(rng() % 9) - 4);
      switch (rng() % 3) {
        case 0:
          return f.m.make_leq(sum, k);
        case 1:
          return f.m.make_not(f.m.make_leq(sum, k));
        default:
          return rng() % 2 ? f.m.make_equal(sum, k) : f.m.make_not(f.m.make_equal(sum, k));
      }
    };
    const Term_* phi = f.m.get_true_term();
    const int nconj = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < nconj; ++c) {
      const Term_* d = atom();
      if (rng() % 2) {
        const Term_* disjunct = nullptr;
        if (rng() % 2) {
          disjunct = atom();
        } else {
          const Term_* first = atom();  // drawn before the second
          disjunct = f.m.make_and(first, atom());
        }
        d = f.m.make_or(d, disjunct);
      }
      phi = f.m.make_and(phi, d);
    }
    std::vector<const Term_*> elim;
    for (const Term_* v : rv) {
      if (rng() % 2) {
        elim.push_back(v);
      }
    }
    qe::ExistElimOptions o;
    o.toplevel_propagation = round % 2 == 0;
    o.bool_simplification = round % 3 == 0;
    const Term_* fm = f.elim(phi, elim, qe::ALLSAT_FM, o);
    const Term_* vts = f.elim(phi, elim, qe::VTS, o);
    q.add_projection(phi, elim, fm);
    q.add_projection(phi, elim, vts);
    q.add_equiv(fm, vts);
  }
  // Integers with unit coefficients, through virtual term substitution:
  // Fourier-Motzkin projection is exact over the rationals only.
  std::vector<const Term_*> iv;
  for (const char* name : {"i", "j", "k"}) {
    iv.push_back(f.m.make_constant(f.m.make_symbol(name, f.m.get_int_type())));
  }
  for (int round = 0; round < 10; ++round) {
    auto atom = [&]() -> const Term_* {
      const Term_* sum = f.n(0);
      for (const Term_* v : iv) {
        if (rng() % 2) {
          sum = f.m.make_plus(sum, f.m.make_times(f.n(rng() % 2 ? 1 : -1), v));
        }
      }
      const Term_* k = f.n(static_cast<long>(rng() % 9) - 4);
      return rng() % 3 ? f.m.make_leq(sum, k) : f.m.make_equal(sum, k);
    };
    const auto draw1 = atom();
    const auto draw2 = atom();
    const auto draw3 = f.m.make_or(draw1, draw2);
    const auto draw4 = atom();
    const auto draw5 = atom();
    const auto draw6 = f.m.make_and(draw4, draw5);
    const Term_* phi = f.m.make_and(draw3, draw6);
    std::vector<const Term_*> elim{iv[rng() % iv.size()]};
    qe::ExistElimOptions o;
    o.toplevel_propagation = round % 2 == 0;
    q.add_projection(phi, elim, f.elim(phi, elim, qe::VTS, o));
  }
  const std::vector<std::string> answers = q.run();
  ASSERT_EQ(answers.size(), q.size()) << q.script();
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "unsat") << "question " << i;
  }
}

}  // namespace

namespace {

// A projection that returns the cube as it is.
struct IdentityProjection : qe::Projection {
  void operator()(const std::vector<zolt::TheoryLit>& cube, std::vector<zolt::TheoryLit>& result) override {
    result = cube;
  }
};

TEST(ExistElimDriver, HookJoinsCubesAndDumpsIntoAFreshDirectory) {
  DriverFixture f;
  const Term_* x = f.real("x");
  const Term_* a = f.m.make_leq(x, f.n(1));
  IdentityProjection id;
  qe::ExistElimCallback hook(&f.m, &f.log, id, nullptr, 0);
  const std::vector<zolt::TheoryLit> cube{reinterpret_cast<zolt::TheoryLit>(a) | 1};
  EXPECT_TRUE(hook(cube));
  // The queued clause blocks the cube: the literal comes back flipped.
  ASSERT_TRUE(hook.has_new_clauses());
  std::vector<zolt::TheoryLit> clause;
  hook.get_new_clause(clause);
  EXPECT_EQ(clause, std::vector<zolt::TheoryLit>{reinterpret_cast<zolt::TheoryLit>(a)});
  EXPECT_FALSE(hook.has_new_clauses());
  // The empty cube makes the result true and stops the enumeration.
  EXPECT_FALSE(hook({}));
  EXPECT_EQ(hook.get_result(), f.m.get_true_term());

  TeldTempDir tmp("existelim_dump");
  ASSERT_TRUE(tmp.made());
  const std::string dir = tmp.file("dump");
  hook.dump_proj(dir, cube, a);
  std::ifstream in(dir + "/proj_model_1.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind(";; original model\n(and\n", 0), 0u) << text;
  EXPECT_NE(text.find(";; projection\n"), std::string::npos) << text;
  // An existing directory is refused rather than written into.
  EXPECT_NE(qe_oracle::error_of([&] { hook.dump_proj(dir, cube, a); }), "<no error>");
}

}  // namespace

namespace {

TEST(ExistElimSimplifiers, RedundancySearchKeepsTheTighterBound) {
  DriverFixture f;
  const Term_* x = f.real("x");
  const Term_* i = f.m.make_constant(f.m.make_symbol("i", f.m.get_int_type()));
  const Term_* le5 = f.m.make_leq(x, f.n(5));
  const Term_* le7 = f.m.make_leq(x, f.n(7));
  qe::FormulaSimplifier s(&f.m, &f.log, nullptr);
  for (const Term_* g : {f.m.make_and(le5, le7), f.m.make_and(le7, le5)}) {
    qe::FormulaSimplifier::ConstraintPairs cs;
    std::vector<bool> removed;
    EXPECT_EQ(s.find_redundant(g, cs, removed), g);
    ASSERT_EQ(cs.size(), 2u);
    for (std::size_t k = 0; k < cs.size(); ++k) {
      EXPECT_EQ(removed[k], cs[k].first == le7);
    }
  }
  // Two equal bounds make each other redundant: only the first goes.
  const Term_* a = f.m.make_leq(i, f.m.make_number(QNumber(2L)));
  const Term_* b = f.m.make_not(f.m.make_leq(f.m.make_number(QNumber(3L)), i));
  qe::FormulaSimplifier::ConstraintPairs cs;
  std::vector<bool> removed;
  s.find_redundant(f.m.make_and(a, b), cs, removed);
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_EQ(removed, (std::vector<bool>{true, false}));
  // Without constraints there is nothing to remove.
  const Term_* p = f.boolean("p");
  EXPECT_EQ(s(p), p);
}

bool mentions(const Term_* t, const Term_* sub) {
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (u == sub) {
      return true;
    }
    todo.insert(todo.end(), u->begin(), u->end());
  }
  return false;
}

TEST(ExistElimSimplifiers, RedundantConstraintsLeaveEquivalentFormulasZ3Confirms) {
  // Random Boolean combinations of bounds and differences over three reals,
  // with near-duplicate bounds that make some of them redundant: the
  // simplified formula must be equivalent to the input and mention no
  // constraint found redundant.
  DriverFixture f;
  qe::AigBoolSimplifier aig(&f.m);
  qe::FormulaSimplifier s(&f.m, &f.log, &aig);
  qe_oracle::Questions q(f.m);
  std::vector<std::string> shown;
  std::mt19937 rng(23);
  const Term_* vars[] = {f.real("x"), f.real("y"), f.real("z")};
  int reduced = 0;
  for (int round = 0; round < 12; ++round) {
    auto atom = [&]() {
      const Term_* a = vars[rng() % 3];
      const Term_* k = f.n(static_cast<long>(rng() % 5) - 2);
      if (rng() % 3 == 0) {
        const Term_* b = vars[rng() % 3];
        return f.m.make_leq(f.m.make_plus(a, f.m.make_times(f.n(-1), b)), k);
      }
      return rng() % 2 ? f.m.make_leq(a, k) : f.m.make_leq(k, a);
    };
    const Term_* phi = f.m.get_true_term();
    for (int c = 0; c < 3; ++c) {
      // One draw per statement: the same seed whatever order the compiler
      // evaluates arguments in.
      const Term_* first = atom();
      const Term_* second = atom();
      const Term_* cl = f.m.make_or(first, rng() % 2 ? second : f.m.make_and(second, atom()));
      phi = f.m.make_and(phi, cl);
    }
    const Term_* out = s(phi);
    qe::FormulaSimplifier::ConstraintPairs cs;
    std::vector<bool> removed;
    s.find_redundant(phi, cs, removed);
    for (std::size_t k = 0; k < cs.size(); ++k) {
      if (removed[k]) {
        ++reduced;
        EXPECT_FALSE(mentions(out, cs[k].first)) << cs[k].first->to_str() << " stays in " << out->to_str();
      }
    }
    q.add_equiv(phi, out);
    shown.push_back(phi->to_str() + "\n  ==> " + out->to_str());
  }
  EXPECT_GT(reduced, 0);
  const std::vector<std::string> answers = q.run();
  ASSERT_EQ(answers.size(), shown.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "unsat") << shown[i];
  }
}

TEST(ExistElimSimplifiers, FailureAfterTheInterpolationInstanceLeaksNothing) {
  // A Boolean simplifier that fails on the reduced formula, while the
  // interpolation instance still stands: the failure reaches the caller and
  // the leak checker of the sanitizer build finds that instance gone.
  struct FailingSecondTime : qe::BoolSimplifier {
    int calls = 0;
    const Term_* operator()(const Term_* t) override {
      if (++calls == 2) {
        throw zolt::Exception("simplifier failed");
      }
      return t;
    }
  } failing;
  DriverFixture f;
  const Term_* x = f.real("x");
  qe::FormulaSimplifier s(&f.m, &f.log, &failing);
  EXPECT_EQ(qe_oracle::error_of([&] { s(f.m.make_and(f.m.make_leq(x, f.n(5)), f.m.make_leq(x, f.n(7)))); }),
            "simplifier failed");
  EXPECT_EQ(failing.calls, 2);
}

TEST(ExistElimSimplifiers, EliminationWithRedundancyRemovalKeepsTheProjection) {
  DriverFixture f;
  const Term_* x = f.real("x");
  const Term_* y = f.real("y");
  // exists x. y <= x & x <= 3 & x <= 5: y <= 3, without y <= 5.
  const Term_* phi = f.m.make_and(f.m.make_leq(y, x), f.m.make_and(f.m.make_leq(x, f.n(3)), f.m.make_leq(x, f.n(5))));
  qe::ExistElimOptions o;
  o.remove_redundant_constraints = true;
  qe_oracle::Questions q(f.m);
  for (int algo : {0, 1}) {
    const Term_* out = f.elim(phi, {x}, algo, o);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(mentions(out, f.m.make_leq(y, f.n(5)))) << out->to_str();
    q.add_projection(phi, {x}, out);
  }
  for (const std::string& a : q.run()) {
    EXPECT_EQ(a, "unsat");
  }
}

}  // namespace

namespace {

TEST(ExistElimSimplifiers, IntegerFormulasWithCongruencesZ3Confirms) {
  // Integer bounds, equalities and congruences: a congruence is tied to the
  // bounds that decide it by clauses of the encoder, which the stored
  // lemmas do not carry, so the interpolation problem may be satisfiable.
  // The simplifier then keeps the formula; otherwise the reduced one is
  // equivalent. The first formula is such a case (x = -3 decides the
  // congruence, so y = -1 is redundant).
  DriverFixture f;
  qe::AigBoolSimplifier aig(&f.m);
  qe::FormulaSimplifier s(&f.m, &f.log, &aig);
  qe_oracle::Questions q(f.m);
  const Term_* x = f.m.make_constant(f.m.make_symbol("x", f.m.get_int_type()));
  const Term_* y = f.m.make_constant(f.m.make_symbol("y", f.m.get_int_type()));
  auto congr = [&](long r) { return f.m.make_int_modular_congruence(QNumber(2L), x, f.n(r)); };
  std::vector<const Term_*> inputs{
      f.m.make_and(f.m.make_equal(x, f.n(-3)), f.m.make_or(congr(1), f.m.make_equal(y, f.n(-1)))),
      f.m.make_and(congr(1), f.m.make_or(f.m.make_not(congr(0)), f.m.make_equal(y, f.n(0))))};
  std::mt19937 rng(5);
  for (int round = 0; round < 40; ++round) {
    auto atom = [&]() {
      if (rng() % 4 == 0) {
        return congr(static_cast<long>(rng() % 2));
      }
      const Term_* sum = f.n(0);
      for (const Term_* v : {x, y}) {
        if (rng() % 2) {
          sum = f.m.make_plus(sum, f.m.make_times(f.n(static_cast<long>(rng() % 7) - 3), v));
        }
      }
      const Term_* k = f.n(static_cast<long>(rng() % 9) - 4);
      return rng() % 3 ? f.m.make_leq(sum, k) : f.m.make_equal(sum, k);
    };
    const Term_* phi = f.m.get_true_term();
    for (int c = 0; c < 3; ++c) {
      const Term_* a1 = atom();
      const Term_* a2 = atom();
      phi = f.m.make_and(phi, f.m.make_or(a1, rng() % 2 ? f.m.make_not(a2) : a2));
    }
    inputs.push_back(phi);
  }
  int reduced = 0;
  for (const Term_* phi : inputs) {
    const Term_* out = nullptr;
    EXPECT_EQ(qe_oracle::error_of([&] { out = s(phi); }), "<no error>") << phi->to_str();
    if (out == nullptr) {
      continue;
    }
    reduced += out->to_str().size() < aig(phi)->to_str().size() ? 1 : 0;
    q.add_equiv(phi, out);
  }
  EXPECT_GT(reduced, 0);
  const std::vector<std::string> answers = q.run();
  ASSERT_EQ(answers.size(), q.size()) << q.script();
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "unsat") << "question " << i;
  }
}

}  // namespace
