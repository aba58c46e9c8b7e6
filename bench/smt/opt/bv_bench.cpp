// Bit-vector objective benchmark driver: generates a fixed set of QF_BV
// optimisation problems per width (8 to 64 bits, unsigned and signed,
// minimised and maximised), times the optimising instance's check (the
// bit-by-bit engine claims bit-vector objectives by default), and writes
// the same problems as one SMT-LIB 2 script per width for z3 to time
// (bench/smt/opt/run.sh). z3 orders bit-vectors unsigned, so a signed
// objective goes to it with its sign bit flipped, and so does our optimum.
//
//   bench_smt_opt_bv OUTDIR   prints "family seconds problems optima script" lines

#include "smt/opt/optenvironment.h"
#include "smt/opt/optsearch.h"
#include "smt/terms/termmanager.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace zolt;

namespace {

struct Problem {
  std::vector<std::string> assertions;
  std::string objective;
  bool minimize = true;
  bool is_signed = false;
};

std::string bv(const QNumber& v, unsigned long w) { return "(_ bv" + v.to_str() + " " + std::to_string(w) + ")"; }

Problem generate(unsigned long w, unsigned seed) {
  std::mt19937_64 rng(seed * 7919 + w);
  const QNumber range = BVNumber::pow2(w);
  auto value = [&] {
    QNumber v(0);
    for (unsigned long i = 0; i < w; i += 16) {
      v = v * QNumber(65536) + QNumber(static_cast<long>(rng() % 65536));
    }
    return v - (v / range).floor() * range;
  };
  const char* vars[] = {"x", "y", "z"};
  auto var = [&] { return std::string(vars[rng() % 3]); };
  auto term = [&] {
    static const char* ops[] = {"bvadd", "bvsub", "bvand", "bvor", "bvxor", "bvmul"};
    const std::string op = ops[rng() % 6];
    const std::string rhs = op == "bvmul" ? bv(QNumber(static_cast<long>(1 + rng() % 7)), w) : var();
    return "(" + op + " " + var() + " " + rhs + ")";
  };
  Problem p;
  p.minimize = rng() % 2;
  p.is_signed = rng() % 2;
  static const char* cmp[] = {"bvule", "bvult", "bvsle", "bvslt"};
  for (int i = 0; i < 2; ++i) {
    const std::string c = cmp[rng() % 4];
    p.assertions.push_back(rng() % 2 ? "(" + c + " " + term() + " " + bv(value(), w) + ")"
                                     : "(" + c + " " + bv(value(), w) + " " + term() + ")");
  }
  p.assertions.push_back("(distinct " + term() + " " + term() + ")");
  p.objective = "(bvadd " + term() + " " + var() + ")";
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_smt_opt_bv OUTDIR\n");
    return 2;
  }
  const unsigned problems = 10;
  for (unsigned long w : {8ul, 16ul, 32ul, 64ul}) {
    const std::string family = "bv" + std::to_string(w);
    const std::string path = std::string(argv[1]) + "/" + family + ".smt2";
    std::ofstream script(path);
    double seconds = 0;
    std::string optima;
    const QNumber sign = BVNumber::pow2(w - 1);
    for (unsigned seed = 1; seed <= problems; ++seed) {
      const Problem p = generate(w, seed);
      script << "(push 1)\n";
      for (const char* v : {"x", "y", "z"}) {
        script << "(declare-const " << v << " (_ BitVec " << w << "))\n";
      }
      for (const std::string& a : p.assertions) {
        script << "(assert " << a << ")\n";
      }
      const std::string z3_term = p.is_signed ? "(bvxor " + p.objective + " " + bv(sign, w) + ")" : p.objective;
      script << (p.minimize ? "(minimize " : "(maximize ") << z3_term << ")\n(check-sat)\n(get-objectives)\n(pop 1)\n";

      Configuration cfg;
      cfg.model_generation = true;
      opt::OptEnvironment env(&cfg);
      TermManager* m = env.get_term_manager();
      for (const char* v : {"x", "y", "z"}) {
        env.declare_function(v, m->get_bv_type(w));
      }
      const auto start = std::chrono::steady_clock::now();
      for (const std::string& a : p.assertions) {
        env.assert_formula(env.from_smt2(a));
      }
      const Term_* o = env.from_smt2(p.objective);
      opt::OptSearch* s = p.minimize ? env.make_minimize(o, "", p.is_signed) : env.make_maximize(o, "", p.is_signed);
      env.assert_optsearch(s);
      const int r = env.check();
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::string v = "none";
      if (r == 1 && s->get_status() == opt::OptSearch::STATUS_SAT_OPTIMAL) {
        // The optimum's pattern, as z3 reports its (flipped) objective.
        const Term_* t = m->make_int_from_ubv(s->value_to_term(opt::OptSearch::API_OPTIMUM, nullptr, nullptr));
        QNumber q;
        m->is_number(t->get_symbol(), &q);
        if (p.is_signed) {
          q = q < sign ? q + sign : q - sign;
        }
        v = q.to_str();
      }
      if (!optima.empty()) {
        optima += ',';
      }
      optima += v;
      env.destroy_optsearch(s);
    }
    std::printf("%s %.3f %u %s %s\n", family.c_str(), seconds, problems, optima.c_str(), path.c_str());
  }
  return 0;
}
