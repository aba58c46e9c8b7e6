// Floating-point objective benchmark driver: generates a fixed set of
// optimisation problems over Float16 and Float32, times the bit search
// (engine 1) and the bit-pivot search (engine 2) on each in the eager mode,
// counts the problems where their optima agree, and writes for z3 one
// SMT-LIB 2 script per format that checks each optimum found: attained
// (sat) and not beaten (unsat) (bench/smt/opt/run.sh times it).
//
//   bench_smt_opt_fp OUTDIR   prints "family bs_s bls_s problems agree checks script" lines

#include "smt/opt/optenvironment.h"
#include "smt/opt/optsearch.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/ieeefloat.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace zolt;

namespace {

// Assertions and objective are kept as SMT-LIB text, so that each engine parses them into its own
// environment and the script for z3 gets the very same strings.
struct Problem {
  std::vector<std::string> assertions;
  std::string objective;
  bool minimize = true;
};

// Here m counts the stored significand bits, while SMT-LIB also counts the hidden one, hence m +
// 1: Float16 is e = 5, m = 10 and is written (_ to_fp 5 11).
Problem generate(std::size_t e, std::size_t m, unsigned seed) {
  std::mt19937_64 rng(seed * 7919 + e * 31 + m);
  const std::string cast = "(_ to_fp " + std::to_string(e) + " " + std::to_string(m + 1) + ")";
  // A constant of the given sign (0 either), at most 1000 in magnitude.
  auto constant = [&](int sign = 0) {
    long v = static_cast<long>(rng() % 1000);
    if (sign < 0 || (sign == 0 && rng() % 2)) {
      v = -v;
    }
    // SMT-LIB has no negative numerals, so a minus sign becomes an application. With v = -250 and
    // divisor 4 the constant is (/ (- 250.0) 4.0), that is -62.5, rounded to the format.
    const std::string num = v < 0 ? "(- " + std::to_string(-v) + ".0)" : std::to_string(v) + ".0";
    return "(" + cast + " RNE (/ " + num + " " + std::to_string(1 + rng() % 16) + ".0))";
  };
  const char* vars[] = {"x", "y", "z"};
  auto var = [&] { return std::string(vars[rng() % 3]); };
  auto term = [&] {
    static const char* ops[] = {"fp.add", "fp.sub", "fp.mul"};
    const std::string op = ops[rng() % 3];
    return "(" + op + " RNE " + var() + " " + (rng() % 2 ? var() : constant()) + ")";
  };
  Problem p;
  p.minimize = rng() % 2;
  // Every variable lies between two finite constants. Since fp.leq is false on NaN, this also
  // rules out NaN and the infinities for the variables, though products of them may still overflow
  // in Float16.
  for (const char* v : vars) {
    p.assertions.push_back("(fp.leq " + constant(-1) + " " + v + ")");
    p.assertions.push_back("(fp.leq " + std::string(v) + " " + constant(1) + ")");
  }
  p.assertions.push_back("(fp.lt " + term() + " " + term() + ")");
  p.objective = "(fp.add RNE " + term() + " " + var() + ")";
  return p;
}

struct Run {
  double seconds = 0;
  bool found = false;
  IEEEFloat value;
};

// Each run has its own environment, so nothing learnt by one engine helps the other. The time
// covers parsing, asserting and the check, but not the declarations.
Run solve(const Problem& p, std::size_t e, std::size_t m, int engine) {
  Configuration cfg;
  cfg.model_generation = true;
  cfg.theory.fp.fp_opt_engine = engine;
  opt::OptEnvironment env(&cfg);
  TermManager* tm = env.get_term_manager();
  for (const char* v : {"x", "y", "z"}) {
    env.declare_function(v, tm->get_fp_type(e, m));
  }
  Run out;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& a : p.assertions) {
    env.assert_formula(env.from_smt2(a));
  }
  const Term_* o = env.from_smt2(p.objective);
  opt::OptSearch* s = p.minimize ? env.make_minimize(o, "", false) : env.make_maximize(o, "", false);
  env.assert_optsearch(s);
  const int r = env.check();
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  QNumber bits;
  // The order of the tests matters: the optimum is read only after a satisfiable check with an
  // optimal status. In all other cases, an unsatisfiable problem among them, found stays false and
  // value is not meaningful.
  if (r == 1 && s->get_status() == opt::OptSearch::STATUS_SAT_OPTIMAL &&
      tm->is_number(s->value_to_term(opt::OptSearch::API_OPTIMUM, nullptr, nullptr)->get_symbol(), &bits)) {
    out.found = true;
    out.value = IEEEFloat::from_bits(bits, IEEEFloat::format(e, m));
  }
  env.destroy_optsearch(s);
  return out;
}

// Spells the value bit by bit as sign, exponent and significand, highest bit first. In Float16,
// 1.0 becomes (fp #b0 #b01111 #b0000000000).
std::string literal(const IEEEFloat& v, std::size_t e, std::size_t m) {
  const QNumber bits = v.get_bits();
  std::string s = "(fp #b";
  s += BVNumber::test_bit(bits, e + m) ? '1' : '0';
  s += " #b";
  // The index is unsigned, so it is decremented inside the test and the body sees e + m - 1 down
  // to m, for Float16 bits 14 to 10. The loop below reaches bit 0 in the same way.
  for (std::size_t k = e + m; k-- > m;) {
    s += BVNumber::test_bit(bits, k) ? '1' : '0';
  }
  s += " #b";
  for (std::size_t k = m; k-- > 0;) {
    s += BVNumber::test_bit(bits, k) ? '1' : '0';
  }
  return s + ")";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_smt_opt_fp OUTDIR\n");
    return 2;
  }
  const unsigned problems = 10;
  const struct {
    const char* name;
    std::size_t e, m;
  } formats[] = {{"f16", 5, 10}, {"f32", 8, 23}};
  for (const auto& f : formats) {
    const std::string path = std::string(argv[1]) + "/" + f.name + ".smt2";
    std::ofstream script(path);
    double bs = 0;
    double bls = 0;
    unsigned agree = 0;
    unsigned checks = 0;
    for (unsigned seed = 1; seed <= problems; ++seed) {
      const Problem p = generate(f.e, f.m, seed);
      const Run a = solve(p, f.e, f.m, 1);
      const Run b = solve(p, f.e, f.m, 2);
      bs += a.seconds;
      bls += b.seconds;
      // Two runs without an optimum count as agreeing. NaN differs from itself under IEEE
      // comparison, so two NaN optima need their own case.
      agree += a.found == b.found && (!a.found || a.value == b.value || (a.value.is_nan() && b.value.is_nan()));
      // The script checks the optimum of engine 1. A NaN cannot be tested with fp.eq or fp.lt,
      // which are false on it, so such a problem is left out and checks may stay below problems.
      if (!a.found || a.value.is_nan()) {
        continue;
      }
      // The optimum attained, then nothing better: sat, unsat.
      std::ostringstream head;
      // The declarations are repeated inside each push and pop pair, so the names can be declared
      // anew for the next query.
      for (const char* v : {"x", "y", "z"}) {
        head << "(declare-const " << v << " (_ FloatingPoint " << f.e << " " << f.m + 1 << "))\n";
      }
      for (const std::string& x : p.assertions) {
        head << "(assert " << x << ")\n";
      }
      const std::string opt = literal(a.value, f.e, f.m);
      // Better means strictly smaller when minimising and strictly larger when maximising. An
      // assignment that makes the objective NaN satisfies neither comparison and so does not count
      // as better.
      const std::string better =
          p.minimize ? "(fp.lt " + p.objective + " " + opt + ")" : "(fp.lt " + opt + " " + p.objective + ")";
      // fp.eq treats the two zeros as equal, so the sign of a zero optimum does not affect this
      // query.
      script << "(push 1)\n"
             << head.str() << "(assert (fp.eq " << p.objective << " " << opt << "))\n(check-sat)\n(pop 1)\n";
      script << "(push 1)\n" << head.str() << "(assert " << better << ")\n(check-sat)\n(pop 1)\n";
      // One check stands for two check-sat answers, so ten problems give at most twenty.
      ++checks;
    }
    std::printf("%s %.3f %.3f %u %u %u %s\n", f.name, bs, bls, problems, agree, checks, path.c_str());
  }
  return 0;
}
