// Soft-formula benchmark driver: random weighted MaxSAT problems of 10 to
// 1000 soft clauses over a satisfiable random 3-CNF, their sum minimised
// through the optimising instance's lexicographic check with each sum
// encoding (simple sum, sequential counters, sorting networks), and by
// MaxRes over unsat cores in box mode (shown as encoding 3); writes each
// problem as an SMT-LIB 2 script with assert-soft for z3 to time
// (bench/smt/opt/run.sh).
//
//   bench_smt_opt_soft OUTDIR [LIMIT_SECONDS [ENCODINGS]]
//   ENCODINGS: the digits of the encodings to run (default "0123");
//   with SOFT_STATS set in the environment, each run's solver statistics
//   go to standard error; SOFT_ONLY=N runs the sets of N soft formulas only
//   prints "soft_formulas encoding clauses seconds optimum script" lines
//   (optimum "timeout" when the check ran past the limit)

#include "smt/opt/optenvironment.h"
#include "smt/opt/pbmanager.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/termination.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

using namespace zolt;

namespace {

class Deadline : public TerminationTest {
 public:
  explicit Deadline(double seconds)
      : end_(std::chrono::steady_clock::now() +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds))) {}
  bool operator()() const override {
    if (std::chrono::steady_clock::now() > end_) {
      throw terminated();
    }
    return false;
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

struct Clause {
  std::vector<int> lits;  // v + 1, negative for a negation
};

struct Problem {
  int vars;
  std::vector<Clause> hard;
  std::vector<std::pair<Clause, long>> soft;
};

// A planted assignment keeps the hard part satisfiable; soft clauses of
// one to two literals carry weights 1 to 4.
Problem generate(int n, unsigned seed) {
  std::mt19937 rng(seed);
  Problem p;
  p.vars = n / 2 + 5;
  std::vector<bool> planted(p.vars);
  for (int v = 0; v < p.vars; ++v) {
    planted[v] = rng() % 2;
  }
  auto literal = [&] {
    const int v = static_cast<int>(rng() % p.vars);
    return rng() % 2 ? v + 1 : -(v + 1);
  };
  for (int i = 0; i < p.vars / 2; ++i) {
    Clause c;
    bool sat = false;
    for (int k = 0; k < 3; ++k) {
      c.lits.push_back(literal());
      const int l = c.lits.back();
      sat = sat || planted[std::abs(l) - 1] == (l > 0);
    }
    if (!sat) {
      c.lits[0] = -c.lits[0];
    }
    p.hard.push_back(c);
  }
  for (int i = 0; i < n; ++i) {
    Clause c;
    const int k = 1 + static_cast<int>(rng() % 2);
    for (int j = 0; j < k; ++j) {
      c.lits.push_back(literal());
    }
    p.soft.push_back({c, 1 + static_cast<long>(rng() % 4)});
  }
  return p;
}

// Built by appending: GCC 12 warns falsely on some concatenations.
std::string text(const Clause& c) {
  std::string s;
  if (c.lits.size() > 1) {
    s += "(or";
  }
  for (int l : c.lits) {
    if (c.lits.size() > 1) {
      s += ' ';
    }
    if (l < 0) {
      s += "(not ";
    }
    s += 'b';
    s += std::to_string(std::abs(l) - 1);
    if (l < 0) {
      s += ')';
    }
  }
  if (c.lits.size() > 1) {
    s += ')';
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_smt_opt_soft OUTDIR [LIMIT_SECONDS [ENCODINGS]]\n");
    return 2;
  }
  const double limit = argc > 2 ? std::atof(argv[2]) : 60.0;
  const std::string encodings = argc > 3 ? argv[3] : "0123";
  const char* only = std::getenv("SOFT_ONLY");
  for (int n : {10, 30, 100, 300, 1000}) {
    if (only && std::atoi(only) != n) {
      continue;
    }
    const Problem p = generate(n, static_cast<unsigned>(n));
    std::string path = argv[1];
    path += "/soft";
    path += std::to_string(n);
    path += ".smt2";
    {
      std::ofstream script(path);
      script << "(set-logic QF_UF)\n";
      for (int v = 0; v < p.vars; ++v) {
        script << "(declare-const b" << v << " Bool)\n";
      }
      for (const Clause& c : p.hard) {
        script << "(assert " << text(c) << ")\n";
      }
      for (const auto& [c, w] : p.soft) {
        script << "(assert-soft " << text(c) << " :weight " << w << " :id goal)\n";
      }
      script << "(check-sat)\n(get-objectives)\n";
    }
    // Encodings 0 to 2 through the chain of labels; 3 stands for MaxRes
    // over unsat cores (box mode, sorting networks for the definitions).
    for (int encoding : {0, 1, 2, 3}) {
      if (encodings.find(static_cast<char>('0' + encoding)) == std::string::npos) {
        continue;
      }
      Configuration cfg;
      if (encoding == 3) {
        cfg.optimization.maxsat_engine = 1;
        cfg.unsat_core_generation = 3;
      } else {
        cfg.optimization.multi_objective_mode = 1;
        cfg.optimization.lex_engine = 0;
        cfg.optimization.pb_sum_encoding = encoding;
      }
      opt::OptEnvironment env(&cfg);
      TermManager* m = env.get_term_manager();
      std::vector<const Term_*> b;
      for (int v = 0; v < p.vars; ++v) {
        std::string name = "b";
        name += std::to_string(v);
        b.push_back(m->make_constant(env.declare_function(name, m->get_bool_type())));
      }
      auto formula = [&](const Clause& c) {
        const Term_* f = m->get_false_term();
        for (int l : c.lits) {
          const Term_* a = b[std::abs(l) - 1];
          f = m->make_or(f, l > 0 ? a : m->make_not(a));
        }
        return f;
      };
      const auto start = std::chrono::steady_clock::now();
      for (const Clause& c : p.hard) {
        env.assert_formula(formula(c));
      }
      for (const auto& [c, w] : p.soft) {
        env.assert_soft_formula(formula(c), m->make_number(QNumber(w)), "goal");
      }
      opt::OptSearch* s = env.make_minimize(env.get_pb_manager()->get_sum_term("goal"), "", false);
      env.assert_optsearch(s);
      Deadline deadline(limit);
      env.set_termination_test(&deadline);
      std::string optimum;
      try {
        const int r = env.check();
        optimum = r == 1 && s->get_status() == opt::OptSearch::STATUS_SAT_OPTIMAL
                      ? s->value_to_str(opt::OptSearch::API_OPTIMUM)
                      : "none";
      } catch (const TerminationTest::terminated&) {
        optimum = "timeout";
      }
      env.set_termination_test(nullptr);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const uint32_t clauses = env.get_raw_stats().cnf_clauses;
      if (std::getenv("SOFT_STATS")) {
        env.print_stats(std::cerr, std::to_string(n) + " ");
      }
      env.destroy_optsearch(s);
      std::printf("%d %d %u %.3f %s %s\n", n, encoding, clauses, seconds, optimum.c_str(), path.c_str());
      std::fflush(stdout);
    }
  }
  return 0;
}
