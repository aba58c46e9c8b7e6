// The objective factory and whole arithmetic searches: cost constants and
// their names, definitions, minmax and maxmin with their type checks, the
// report and log of a run, and optima of generated QF_LIA and QF_LRA
// problems compared with z3's optimisation and with brute force.
#include "smt/opt/laoptsearch.h"
#include "smt/opt/optenvironment.h"
#include "smt/opt/optsearchfactory.h"
#include "smt/terms/termmanager.h"
#include "tests/smt/opt/int_search.h"
#include "tests/smt/solver_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::opt::testing {
namespace {

// A plain delete would bypass the search's own release function, so the smart pointer hands the
// object to OptSearch::release instead.
struct FactoryReleaser {
  void operator()(OptSearch* s) const { OptSearch::release(s); }
};
using Search = std::unique_ptr<OptSearch, FactoryReleaser>;

class FactoryTest : public ::testing::Test {
 protected:
  // Replaces the environment, the term manager pointer and the factory together. A test may call
  // it repeatedly, but terms from an earlier call belong to the replaced environment and must not
  // be mixed with new ones. The optional callback adjusts the configuration before the environment
  // is built from it.
  void make(const std::function<void(Configuration&)>& set = {}) {
    Configuration cfg;
    cfg.model_generation = true;
    if (set) {
      set(cfg);
    }
    env = std::make_unique<OptEnvironment>(&cfg);
    m = env->get_term_manager();
    factory = std::make_unique<OptSearchFactory>(env.get());
  }
  const Term_* decl(const std::string& name, const Type* t) { return m->make_constant(env->declare_function(name, t)); }
  const Term_* num(long n, long d = 1) { return m->make_number(QNumber(n, d)); }
  std::string name_of(const Term_* t) { return env->to_smt2_string(t); }
  // Turns a thrown Exception into its message so that refusals can be compared as text. Exceptions
  // of other types pass through and fail the test.
  static std::string error_of(const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.get_msg();
    }
    return "(no error)";
  }
  // Asserts the objective's definition and runs the search to its end.
  void solve(OptSearch& s) {
    // The definition ties the cost constant to the objective term. Without it the search would
    // optimise an unconstrained constant.
    env->assert_formula(s.get_objective()->definition);
    // A fatal assertion in a helper leaves just the helper, so the calling test still runs its
    // later checks after a failure here.
    ASSERT_GT(run_protocol(*env, s), 0);
  }

  // Members are destroyed in reverse order, so the factory goes before the environment it points
  // to. Searches held as locals of a test body are released before both.
  std::unique_ptr<OptEnvironment> env;
  TermManager* m = nullptr;
  std::unique_ptr<OptSearchFactory> factory;
};

TEST_F(FactoryTest, CostConstantsAndDefinitions) {
  make();
  const Term_* x = decl("x", m->get_int_type());
  const Term_* y = decl("y", m->get_int_type());
  // A user's symbol of the name of the next unnamed cost constant.
  Search probe(factory->make_minimize(m->make_plus(x, y), "", false));
  const std::string first = probe->get_objective()->cost_term->get_symbol()->get_name();
  // Fatal on purpose: the next line parses a number out of the text after this prefix, and
  // std::stol throws if there is none.
  ASSERT_EQ(first.rfind(".cost", 0), 0u) << first;
  const long n = std::stol(first.substr(5));
  // With n = 0 the user takes .cost1, so the factory has to skip that name and go on to .cost2.
  const Term_* user = decl(".cost" + std::to_string(n + 1), m->get_int_type());

  // An objective that is already a constant serves as its own cost term. No name is used up, which
  // is why the numbering below still continues from the probe.
  Search sx(factory->make_minimize(x, "", false));
  EXPECT_EQ(sx->get_objective()->cost_term, x);
  Search sxy(factory->make_maximize(m->make_plus(x, y), "", false));
  const Objective* o = sxy->get_objective();
  EXPECT_EQ(o->goal, Objective::GOAL_MAXIMIZE);
  EXPECT_EQ(o->term, m->make_plus(x, y));
  EXPECT_NE(o->cost_term, user);
  // Terms are compared by pointer, so this expects the term manager to return the same object when
  // an equal term is built twice. The leading true is part of the expected shape.
  EXPECT_EQ(o->definition, m->make_and(m->get_true_term(), m->make_equal(o->cost_term, o->term)));
  // The numbering goes on; the user's symbol keeps its meaning.
  EXPECT_EQ(std::string(o->cost_term->get_symbol()->get_name()).rfind(".cost" + std::to_string(n + 2), 0), 0u);
  EXPECT_EQ(env->get_symbol(".cost" + std::to_string(n + 1)), user->get_symbol());
  if (n == 0) {
    EXPECT_EQ(first, ".cost0");
  }

  // A name that is a user's symbol: the cost constant is another symbol, so
  // the definition does not tie the user's x to the objective.
  Search named(factory->make_minimize(m->make_plus(y, num(1)), "x", false));
  EXPECT_NE(named->get_objective()->cost_term, x);
  // Had x been reused as the cost constant, the definition would force x = y + 1 = 3 and
  // contradict x = 40. A satisfiable check shows that the two are separate.
  env->assert_formula(named->get_objective()->definition);
  env->assert_formula(m->make_equal(x, num(40)));
  env->assert_formula(m->make_equal(y, num(2)));
  EXPECT_EQ(env->check(), 1);
}

TEST_F(FactoryTest, RequestsThatAreRefused) {
  make();
  const Term_* x = decl("x", m->get_int_type());
  const Term_* b = decl("b", m->get_bool_type());
  EXPECT_EQ(error_of([&] { factory->make_minmax({}, "", false); }), "minmax objective: empty list of terms");
  EXPECT_EQ(error_of([&] { factory->make_maxmin({}, "", false); }), "maxmin objective: empty list of terms");
  EXPECT_EQ(error_of([&] { factory->make_minimize(b, "", false); }), "unsupported objective type");
  EXPECT_EQ(error_of([&] {
              factory->make_minmax({x, b}, "", false);
            }),
            "minmax terms must have the same type: use conversion operators");
  // The same mix with the Boolean first, so the refusal cannot depend on which type leads the
  // list.
  EXPECT_EQ(error_of([&] {
              factory->make_maxmin({b, x}, "", false);
            }),
            "maxmin terms must have the same type: use conversion operators");
  // A Boolean list passes the type check; its bound cannot be compared.
  EXPECT_NE(error_of([&] { factory->make_minmax({b}, "", false); }), "(no error)");
}

TEST_F(FactoryTest, MinmaxOverIntegersAndRealsIsBoundedByAReal) {
  make();
  const Term_* x = decl("x", m->get_int_type());
  env->assert_formula(m->make_leq(num(0), x));
  // Both orders are tried because the bound must be real even when the first term is an integer.
  for (bool int_first : {true, false}) {
    std::vector<const Term_*> terms = {x, num(1, 2)};
    if (!int_first) {
      std::swap(terms[0], terms[1]);
    }
    // The scope confines the definition asserted by solve() to this round. The bound x >= 0 lies
    // outside it and also serves the maxmin below.
    env->push_backtrack_point();
    Search s(factory->make_minmax(terms, "", false));
    const Term_* bound = s->get_objective()->cost_term;
    EXPECT_EQ(bound->get_symbol()->get_output_type(), m->get_real_type());
    EXPECT_EQ(std::string(bound->get_symbol()->get_name()).rfind("minmax", 0), 0u);
    solve(*s);
    EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
    // The larger of x and 1/2 is smallest at x = 0, where it is 1/2. An integer bound could get no
    // lower than 1.
    EXPECT_EQ(s->value_to_str(OptSearch::API_OPTIMUM), "(/ 1 2)");
    env->pop_backtrack_point();
  }
  // maxmin of x and 5 - x over 0 <= x <= 3 is 2 (x = 2 or 3).
  env->assert_formula(m->make_leq(x, num(3)));
  // Over the reals the optimum would be 2.5 at x = 2.5, so the expected 2 also shows that x stays
  // an integer.
  Search mm(factory->make_maxmin({x, m->make_plus(num(5), m->make_times(num(-1), x))}, "", false));
  solve(*mm);
  EXPECT_EQ(mm->value_to_str(OptSearch::API_OPTIMUM), "2");
}

TEST_F(FactoryTest, ReportsAndLogOfARun) {
  make([](Configuration& c) {
    c.optimization.dpll.log_search = true;
    c.optimization.dpll.search_strategy = 0;
  });
  std::ostringstream log;
  env->get_logger().set_stream(log);
  const Term_* x = decl("x", m->get_int_type());
  env->assert_formula(m->make_leq(num(3), x));
  env->assert_formula(m->make_leq(x, num(10)));
  Search s(factory->make_minimize(x, "", false));
  // Before the first step there is no value and neither side of the range is known.
  EXPECT_EQ(s->to_str(), " (x unknown), range: [ (- oo), oo ]\n");
  // The first model is at 10, so several linear steps follow.
  env->push_backtrack_point();
  // Pinning x inside a scope dictates which model the solver finds. The pop drops the equality,
  // while the candidate stored in the search remains.
  env->assert_formula(m->make_equal(x, num(10)));
  s->search_start();
  s->search_step_start(OptSearch::STEP_LINEAR);
  ASSERT_EQ(env->check(), 1);
  // The value is read while the model for the pinned x is current, so this must come after the
  // check and before the pop.
  s->candidate_optimum_store(env->get_model_value(x));
  s->search_step_sat(false);
  env->pop_backtrack_point();
  env->push_backtrack_point();
  // A second hand-made step improves the candidate from 10 to 7.
  env->assert_formula(m->make_equal(x, num(7)));
  s->search_step_start(OptSearch::STEP_LINEAR);
  ASSERT_EQ(env->check(), 1);
  s->candidate_optimum_store(env->get_model_value(x));
  s->search_step_sat(false);
  env->pop_backtrack_point();
  // Satisfiable steps of a minimisation lower the upper end to the best value found, here 7.
  // Nothing has been refuted yet, so the lower end stays infinite.
  EXPECT_EQ(s->to_str(), " (x 7), partial search, range: [ (- oo), 7 ]\n");
  // The same search object now runs to the end with x free between 3 and 10, so the optimum is 3.
  solve(*s);
  EXPECT_EQ(s->to_str(), " (x 3)\n");
  // The leading newline in the pattern requires the entry to start a line of its own.
  EXPECT_NE(log.str().find("\n# obj(x) - linear step: 3\n"), std::string::npos) << log.str();
}

// z3's optimum of one objective, as a rational; "oo" texts are not
// expected for the bounded problems below.
bool z3_optimum(const std::string& script, QNumber& out) {
  const std::string text = smt_test::run_solver_text("z3", script);
  const std::size_t at = text.find(" (obj ");
  // An answer of unsat does not begin with sat, so it yields false, as does output without an
  // entry for obj. The output parameter is then left untouched.
  if (text.rfind("sat", 0) != 0 || at == std::string::npos) {
    return false;
  }
  // The value: a numeral, a decimal, (- v) or (/ v v).
  std::string v = text.substr(at + 6);
  // For the entry " (obj (/ 7 2))" the text after the prefix is "(/ 7 2))", and dropping the last
  // character leaves "(/ 7 2)".
  v = v.substr(0, v.find('\n'));
  v.pop_back();  // the closing parenthesis of the entry
  // A std::function, since the lambda calls itself for nested operands.
  std::function<QNumber(const std::string&)> parse = [&](std::string s) -> QNumber {
    while (!s.empty() && s.front() == ' ') {
      s.erase(0, 1);
    }
    if (s.rfind("(- ", 0) == 0) {
      // The length less four removes the three-character opening and the closing parenthesis: "(-
      // 5)" becomes "5".
      return parse(s.substr(3, s.size() - 4)).neg();
    }
    if (s.rfind("(/ ", 0) == 0) {
      std::string inner = s.substr(3, s.size() - 4);
      // Split at the blank that follows the first complete operand.
      int depth = 0;
      std::size_t i = 0;
      for (; i < inner.size(); ++i) {
        // In "(- 7) 2" the blank after the minus sign is at depth 1 and is skipped. The one after
        // the closing parenthesis is at depth 0 and separates the operands.
        depth += inner[i] == '(' ? 1 : inner[i] == ')' ? -1 : 0;
        if (depth == 0 && inner[i] == ' ') {
          break;
        }
      }
      return parse(inner.substr(0, i)) / parse(inner.substr(i + 1));
    }
    const std::size_t dot = s.find('.');
    if (dot != std::string::npos) {
      s = s.substr(0, dot);  // z3 writes integral decimals such as 3.0
    }
    return QNumber(std::stol(s));
  };
  out = parse(v);
  return true;
}

TEST_F(FactoryTest, OptimaAgreeWithZ3AndBruteForce) {
  // A fixed seed repeats the same problems on a given C library. The number of draws per problem
  // matters: adding or removing one changes all later problems.
  std::srand(1812);
  int agreed = 0, compared = 0;
  for (int problem = 0; problem < 8; ++problem) {
    // Even problems are integer and odd ones real, four of each.
    const bool real = problem % 2 == 1;
    long a[2][3], c[2], w[3];
    for (int i = 0; i < 2; ++i) {
      for (long& v : a[i]) {
        v = std::rand() % 7 - 3;
      }
      // Right-hand sides run from -3 to 7. The negative ones can make a problem infeasible, which
      // the checks below allow for.
      c[i] = std::rand() % 11 - 3;
    }
    for (long& v : w) {
      v = std::rand() % 9 - 4;
    }
    const bool minimize = std::rand() % 2 == 0;
    // Over the reals a search that only sees models (and not the theory's
    // own optimum) may approach the optimum without reaching it: there it
    // bisects down to an absolute threshold, and z3's optimum must lie in
    // the final interval.
    const int strategy = real ? 3 : std::rand() % 4;
    // Each problem gets a new environment, so the names a, b and c can be declared again and no
    // assertion carries over.
    make([&](Configuration& cfg) {
      cfg.optimization.dpll.search_strategy = strategy;
      if (real) {
        cfg.optimization.dpll.abs_threshold = QNumber(1, 1000);
      }
    });
    const Type* t = real ? m->get_real_type() : m->get_int_type();
    const Term_* v[3] = {decl("a", t), decl("b", t), decl("c", t)};
    std::ostringstream script;
    script << "(set-option :opt.priority box)\n";
    for (const char* n : {"a", "b", "c"}) {
      script << "(declare-const " << n << (real ? " Real)\n" : " Int)\n");
    }
    // The constant obj exists in the z3 script alone. An equality below binds it to the objective,
    // and its name is what z3_optimum looks for in the answer.
    script << "(declare-const obj " << (real ? "Real" : "Int") << ")\n";
    auto lin = [&](const long* k) {
      const Term_* s = num(0);
      for (int i = 0; i < 3; ++i) {
        s = m->make_plus(s, m->make_times(num(k[i]), v[i]));
      }
      return s;
    };
    std::vector<const Term_*> assertions;
    // The box from -3 to 3 keeps every optimum finite, as the parser of z3's answer expects, and
    // limits the brute force to 343 integer points.
    for (int i = 0; i < 3; ++i) {
      assertions.push_back(m->make_leq(num(-3), v[i]));
      assertions.push_back(m->make_leq(v[i], num(3)));
    }
    for (int i = 0; i < 2; ++i) {
      assertions.push_back(m->make_leq(lin(a[i]), num(c[i])));
    }
    // Both solvers receive the same formulas, z3 through this environment's own printer.
    for (const Term_* f : assertions) {
      env->assert_formula(f);
      script << "(assert " << env->to_smt2_string(f) << ")\n";
    }
    const Term_* f = lin(w);
    script << "(assert (= obj " << env->to_smt2_string(f) << "))\n"
           << (minimize ? "(minimize obj)\n" : "(maximize obj)\n") << "(check-sat)\n(get-objectives)\n";
    Search s(minimize ? factory->make_minimize(f, "", false) : factory->make_maximize(f, "", false));
    // Every stored model satisfies the assertions.
    struct Checker : OptModelFoundHook {
      // A local struct cannot reach the test's variables, so it carries pointers to them. They and
      // the checker must stay alive while solve() runs.
      std::vector<const Term_*>* assertions;
      TermManager* m;
      bool operator()(OptSearch* o) const override {
        for (const Term_* f : *assertions) {
          EXPECT_EQ(o->get_model()->get_value(f), m->get_true_term());
        }
        return true;
      }
      using OptModelFoundHook::operator();
    } checker;
    checker.assertions = &assertions;
    checker.m = m;
    s->set_partial_model_handler(&checker);
    solve(*s);
    const std::string what = "problem " + std::to_string(problem) + " strategy " + std::to_string(strategy);

    // Brute force over the integer box.
    bool feasible = false;
    long best = 0;
    if (!real) {
      for (long p = -3; p <= 3; ++p) {
        for (long q = -3; q <= 3; ++q) {
          for (long u = -3; u <= 3; ++u) {
            const long val[3] = {p, q, u};
            bool ok = true;
            for (int i = 0; i < 2; ++i) {
              ok = ok && a[i][0] * p + a[i][1] * q + a[i][2] * u <= c[i];
            }
            if (ok) {
              const long o = w[0] * val[0] + w[1] * val[1] + w[2] * val[2];
              // The first feasible point is taken unconditionally. Otherwise the initial 0 would
              // survive a minimisation whose feasible values are all positive.
              if (!feasible || (minimize ? o < best : o > best)) {
                best = o;
              }
              feasible = true;
            }
          }
        }
      }
      if (!feasible) {
        EXPECT_EQ(s->get_status(), OptSearch::STATUS_UNSAT) << what;
        continue;
      }
      // The expected number goes through the same printer, so negative optima are compared in the
      // same notation.
      EXPECT_EQ(s->value_to_str(OptSearch::API_OPTIMUM), env->to_smt2_string(num(best))) << what;
    }
    QNumber z3_value;
    if (!z3_optimum(script.str(), z3_value)) {
      // An integer problem gets here only after brute force found a point, so a missing z3 optimum
      // is an error for it.
      EXPECT_TRUE(real) << what;  // integer problems were found feasible
      EXPECT_EQ(s->get_status(), OptSearch::STATUS_UNSAT) << what;
      continue;
    }
    ++compared;
    const auto* la = static_cast<LaOptSearch*>(s.get());
    if (real) {
      // A real search may hit the optimum exactly or stop once the interval is narrow enough, so
      // both outcomes are accepted.
      ASSERT_TRUE(s->get_status() == OptSearch::STATUS_SAT_APPROX || s->get_status() == OptSearch::STATUS_SAT_OPTIMAL)
          << what << " " << s->get_status();
      QNumber lo, hi;
      ASSERT_TRUE(m->is_number(s->value_to_term(OptSearch::API_LOWER, nullptr, nullptr)->get_symbol(), &lo));
      ASSERT_TRUE(m->is_number(s->value_to_term(OptSearch::API_UPPER, nullptr, nullptr)->get_symbol(), &hi));
      EXPECT_LE(hi - lo, QNumber(1, 1000)) << what;
      // z3's value may coincide with either end of the interval.
      if (lo <= z3_value && z3_value <= hi) {
        ++agreed;
      } else {
        ADD_FAILURE() << what << ": [" << lo << ", " << hi << "] against z3's " << z3_value << "\n" << script.str();
      }
      continue;
    }
    EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL) << what;
    // Integer optima must match exactly, without the tolerance granted to real ones.
    if (la::cmp(la->get_opt_value(), la::DNumber(z3_value, 0)) == 0) {
      ++agreed;
    } else {
      ADD_FAILURE() << what << ": " << la->get_opt_value() << " against z3's " << z3_value << "\n" << script.str();
    }
  }
  std::cout << "z3 agreement: " << agreed << " of " << compared << " optima\n";
  // Disagreements have already been reported one by one. This guards against a run in which most
  // problems were infeasible and hardly anything was compared.
  EXPECT_GE(compared, 4);
}

}  // namespace
}  // namespace zolt::opt::testing
