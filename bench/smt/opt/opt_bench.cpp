// Objective-search benchmark driver: generates a fixed set of LIA
// optimisation problems per family, times the arithmetic search driven
// step by step to its optimum (each step solved under its literal as an
// assumption), and writes the same problems with (minimize ...) or
// (maximize ...) as one SMT-LIB 2 script per family for z3 to time
// (bench/smt/opt/run.sh).
//
//   bench_smt_opt OUTDIR   prints "family seconds problems optima script" lines
//   (optima: the optimum values found, joined by commas)

#include "smt/opt/optenvironment.h"
#include "smt/opt/optsearch.h"
#include "smt/opt/optsearchfactory.h"
#include "smt/terms/termmanager.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace zolt;

namespace {

// Runs the step protocol; the answer is the search's status.
int run(Environment& env, opt::OptSearch& s) {
  if (s.search_should_start() && s.theory_solver_enabled()) {
    s.search_start();
  }
  while (s.search_should_continue()) {
    const auto k = s.search_propose_next_step();
    s.search_step_start(k);
    const dpll::Lit l =
        k == opt::OptSearch::STEP_LINEAR ? s.search_get_linear_step_lit(false) : s.search_get_binary_step_lit(false);
    std::vector<TheoryLit> assumptions;
    if (l != dpll::lit_Undef) {
      const Term_* atom = env.get_dpll()->term_of_var(dpll::var(l));
      assumptions.push_back(reinterpret_cast<TheoryLit>(atom) | (dpll::sign(l) ? 1 : 0));
    }
    const int r = env.check_with_assumptions(assumptions);
    if (r < 0) {
      break;
    }
    if (r == 1) {
      s.candidate_optimum_store(env.get_model_value(s.get_objective()->cost_term));
      s.search_step_sat(false);
    } else if (k == opt::OptSearch::STEP_BINARY) {
      s.search_step_unsat_pivot();
    } else {
      s.search_step_unsat();
    }
  }
  return s.get_status();
}

struct Problem {
  std::vector<const Term_*> assertions;
  const Term_* objective;
  bool minimize;
};

// knap: maximise the value of items taken 0..3 times under two capacities.
// spread: minimise the largest of several linear loads of bounded tasks.
Problem generate(const std::string& family, unsigned seed, Environment& env) {
  std::mt19937 rng(seed);
  TermManager* m = env.get_term_manager();
  auto num = [&](long v) { return m->make_number(QNumber(v)); };
  Problem p;
  const int n = family == "knap" ? 10 : 8;
  std::vector<const Term_*> v;
  for (int i = 0; i < n; ++i) {
    std::string name = "v";
    name += std::to_string(i);
    v.push_back(m->make_constant(env.declare_function(name, m->get_int_type())));
    p.assertions.push_back(m->make_leq(num(0), v.back()));
    p.assertions.push_back(m->make_leq(v.back(), num(family == "knap" ? 3 : 9)));
  }
  auto sum = [&](auto weight) {
    const Term_* s = num(0);
    for (int i = 0; i < n; ++i) {
      s = m->make_plus(s, m->make_times(num(weight(i)), v[i]));
    }
    return s;
  };
  if (family == "knap") {
    for (int c = 0; c < 2; ++c) {
      std::vector<long> w(n);
      for (long& x : w) {
        x = 3 + long(rng() % 20);
      }
      p.assertions.push_back(m->make_leq(sum([&](int i) { return w[i]; }), num(60 + long(rng() % 40))));
    }
    std::vector<long> val(n);
    for (long& x : val) {
      x = 1 + long(rng() % 30);
    }
    p.objective = sum([&](int i) { return val[i]; });
    p.minimize = false;
    return p;
  }
  // Every task's amount must add up to a demand; loads are sums over
  // three machines, and the largest load is minimised through a bound.
  p.assertions.push_back(m->make_leq(num(30 + long(rng() % 20)), sum([](int) { return 1; })));
  const Term_* top = m->make_constant(env.declare_function("top", m->get_int_type()));
  for (int machine = 0; machine < 3; ++machine) {
    std::vector<long> w(n);
    for (long& x : w) {
      x = long(rng() % 4);
    }
    p.assertions.push_back(m->make_leq(sum([&](int i) { return w[i]; }), top));
  }
  p.objective = top;
  p.minimize = true;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_smt_opt OUTDIR\n");
    return 2;
  }
  for (const std::string family : {"knap", "spread"}) {
    const unsigned problems = 10;
    const std::string path = std::string(argv[1]) + "/" + family + ".smt2";
    std::ofstream script(path);
    script << "(set-logic QF_LIA)\n";
    double seconds = 0;
    std::string optima;
    for (unsigned seed = 1; seed <= problems; ++seed) {
      Configuration cfg;
      cfg.model_generation = true;
      opt::OptEnvironment env(&cfg);
      Problem p = generate(family, seed, env);
      script << "(push 1)\n";
      for (int i = 0; i < (family == "knap" ? 10 : 8); ++i) {
        script << "(declare-const v" << i << " Int)\n";
      }
      if (family == "spread") {
        script << "(declare-const top Int)\n";
      }
      for (const Term_* a : p.assertions) {
        script << "(assert " << env.to_smt2_string(a) << ")\n";
      }
      script << (p.minimize ? "(minimize " : "(maximize ") << env.to_smt2_string(p.objective)
             << ")\n(check-sat)\n(get-objectives)\n(pop 1)\n";

      const auto start = std::chrono::steady_clock::now();
      for (const Term_* a : p.assertions) {
        env.assert_formula(a);
      }
      opt::OptSearchFactory factory(&env);
      opt::OptSearch* s =
          p.minimize ? factory.make_minimize(p.objective, "", false) : factory.make_maximize(p.objective, "", false);
      env.assert_formula(s->get_objective()->definition);
      const int status = run(env, *s);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!optima.empty()) {
        optima += ',';
      }
      optima += status == opt::OptSearch::STATUS_SAT_OPTIMAL ? s->value_to_str(opt::OptSearch::API_OPTIMUM) : "none";
      opt::OptSearch::release(s);
    }
    std::printf("%s %.3f %u %s %s\n", family.c_str(), seconds, problems, optima.c_str(), path.c_str());
  }
  return 0;
}
