// Objective-search benchmark driver: generates a fixed set of LIA
// optimisation problems per family, times the arithmetic search driven
// step by step to its optimum (each step solved under its literal as an
// assumption), or, for the lexicographic family, the optimising
// instance's check through the chain of labels, and writes the same
// problems with (minimize ...) or (maximize ...) as one SMT-LIB 2 script
// per family for z3 to time (bench/smt/opt/run.sh).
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
  // The lexicographic family's further objectives, maximised after the
  // first in this order.
  std::vector<const Term_*> more;
};

// knap: maximise the value of items taken 0..3 times under two capacities.
// spread: minimise the largest of several linear loads of bounded tasks.
// lexknap: knap with two further values, maximised in priority order.
Problem generate(const std::string& family, unsigned seed, Environment& env) {
  std::mt19937 rng(seed);
  TermManager* m = env.get_term_manager();
  auto num = [&](long v) { return m->make_number(QNumber(v)); };
  Problem p;
  const bool knap = family != "spread";
  const int n = knap ? 10 : 8;
  std::vector<const Term_*> v;
  for (int i = 0; i < n; ++i) {
    std::string name = "v";
    name += std::to_string(i);
    v.push_back(m->make_constant(env.declare_function(name, m->get_int_type())));
    p.assertions.push_back(m->make_leq(num(0), v.back()));
    p.assertions.push_back(m->make_leq(v.back(), num(knap ? 3 : 9)));
  }
  auto sum = [&](auto weight) {
    const Term_* s = num(0);
    for (int i = 0; i < n; ++i) {
      s = m->make_plus(s, m->make_times(num(weight(i)), v[i]));
    }
    return s;
  };
  if (knap) {
    for (int c = 0; c < 2; ++c) {
      std::vector<long> w(n);
      for (long& x : w) {
        x = 3 + long(rng() % 20);
      }
      p.assertions.push_back(m->make_leq(sum([&](int i) { return w[i]; }), num(60 + long(rng() % 40))));
    }
    auto value = [&] {
      std::vector<long> val(n);
      for (long& x : val) {
        x = 1 + long(rng() % 30);
      }
      return sum([&](int i) { return val[i]; });
    };
    p.objective = value();
    p.minimize = false;
    if (family == "lexknap") {
      p.more = {value(), value()};
    }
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
  for (const std::string family : {"knap", "spread", "lexknap"}) {
    const bool lex = family == "lexknap";
    const unsigned problems = lex ? 20 : 10;
    const std::string path = std::string(argv[1]) + "/" + family + ".smt2";
    std::ofstream script(path);
    script << "(set-logic QF_LIA)\n";
    if (lex) {
      script << "(set-option :opt.priority lex)\n";
    }
    double seconds = 0;
    std::string optima;
    auto add = [&](const std::string& v) {
      if (!optima.empty()) {
        optima += ',';
      }
      optima += v;
    };
    for (unsigned seed = 1; seed <= problems; ++seed) {
      Configuration cfg;
      cfg.model_generation = true;
      cfg.optimization.multi_objective_mode = 1;
      cfg.optimization.lex_engine = 0;
      opt::OptEnvironment env(&cfg);
      Problem p = generate(family, seed, env);
      script << "(push 1)\n";
      for (int i = 0; i < (family == "spread" ? 8 : 10); ++i) {
        script << "(declare-const v" << i << " Int)\n";
      }
      if (family == "spread") {
        script << "(declare-const top Int)\n";
      }
      for (const Term_* a : p.assertions) {
        script << "(assert " << env.to_smt2_string(a) << ")\n";
      }
      script << (p.minimize ? "(minimize " : "(maximize ") << env.to_smt2_string(p.objective) << ")\n";
      for (const Term_* o : p.more) {
        script << "(maximize " << env.to_smt2_string(o) << ")\n";
      }
      script << "(check-sat)\n(get-objectives)\n(pop 1)\n";

      const auto start = std::chrono::steady_clock::now();
      for (const Term_* a : p.assertions) {
        env.assert_formula(a);
      }
      if (lex) {
        std::vector<opt::OptSearch*> searches = {env.make_maximize(p.objective, "", false)};
        for (const Term_* o : p.more) {
          searches.push_back(env.make_maximize(o, "", false));
        }
        for (opt::OptSearch* s : searches) {
          env.assert_optsearch(s);
        }
        const int r = env.check();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (opt::OptSearch* s : searches) {
          add(r == 1 && s->get_status() == opt::OptSearch::STATUS_SAT_OPTIMAL
                  ? s->value_to_str(opt::OptSearch::API_OPTIMUM)
                  : "none");
          env.destroy_optsearch(s);
        }
        continue;
      }
      opt::OptSearchFactory factory(&env);
      opt::OptSearch* s =
          p.minimize ? factory.make_minimize(p.objective, "", false) : factory.make_maximize(p.objective, "", false);
      env.assert_formula(s->get_objective()->definition);
      const int status = run(env, *s);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      add(status == opt::OptSearch::STATUS_SAT_OPTIMAL ? s->value_to_str(opt::OptSearch::API_OPTIMUM) : "none");
      opt::OptSearch::release(s);
    }
    const unsigned values = lex ? problems * 3 : problems;
    std::printf("%s %.3f %u %s %s\n", family.c_str(), seconds, values, optima.c_str(), path.c_str());
  }
  return 0;
}
