// Non-linear benchmark: the families of the differential harness at a larger
// scale, each problem solved through the flat interface under a time limit
// and by z3 and cvc5 as child processes under the same limit, in the same
// run. Per family: problems answered by each, total wall time of each (an
// unanswered problem counts its full time) and the ratios, and the tangent
// lemmas we made (from the instance's statistics); then the transcendental
// families against cvc5.
//
//   bench_smt_na_solver [--count N] [--timeout-ms T] [--opt KEY=VALUE]...

#include "smt/api/zoltrix.h"
#include "smt/diff/na_generators.h"
#include "smt/solver_process.h"
#include "smt/theory/na/nta_generators.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The environment is handed the address of one of these, so the object must outlive it; main
// destroys each environment before its Deadline goes out of scope.
struct Deadline {
  Clock::time_point end;
  static int test(void* d) { return Clock::now() > static_cast<Deadline*>(d)->end ? 1 : 0; }
};

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The number after name in the statistics text, summed over its lines.
long stat_value(const std::string& text, const std::string& name) {
  long sum = 0;
  // The search resumes one character after the start of a match, so every occurrence counts, also
  // one inside a longer key.
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    std::size_t p = at + name.size();
    // Steps over separators and a closing quote, so both `name = 12` and `"name": 12` lead to the
    // 12.
    while (p < text.size() && (text[p] == ' ' || text[p] == ':' || text[p] == '=' || text[p] == '"')) {
      ++p;
    }
    // strtol yields 0 when no number follows, so such a match adds nothing.
    sum += std::strtol(text.c_str() + p, nullptr, 10);
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 20;
  int timeout_ms = 2000;
  std::vector<std::pair<std::string, std::string>> opts;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--count")) {
      count = std::atoi(argv[i + 1]);
    } else if (!std::strcmp(argv[i], "--timeout-ms")) {
      timeout_ms = std::atoi(argv[i + 1]);
    } else if (!std::strcmp(argv[i], "--opt")) {
      std::string kv = argv[i + 1];
      const std::size_t eq = kv.find('=');
      // Splits at the first '=' alone: a=b=c gives key a and value b=c. Without any '=' the whole
      // text is the key, since substr(0, npos) takes everything, and the value is empty.
      opts.emplace_back(kv.substr(0, eq), eq == std::string::npos ? "" : kv.substr(eq + 1));
    }
  }
  std::printf("| family | ours | z3 | cvc5 | ours s | z3 s | cvc5 s | ours/z3 | ours/cvc5 | tangent lemmas |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  // z3 takes its limit in whole seconds, so the milliseconds round up: 2000 gives 2999/1000 = 2,
  // 2500 gives 3499/1000 = 3, and 500 gives 1 where plain division would give 0.
  const std::string secs = std::to_string((timeout_ms + 999) / 1000);
  for (const na_diff::NaFamily& fam : na_diff::na_families()) {
    int ours = 0, z3 = 0, cvc5 = 0;
    double t_ours = 0, t_z3 = 0, t_cvc5 = 0;
    long tangents = 0;
    for (int seed = 1; seed <= count; ++seed) {
      const na_diff::NaProblem p = fam.gen(static_cast<uint32_t>(seed) + 1000u, 2);
      const std::string script = std::string("(set-logic ") + fam.logic + ")\n" + p.script() + "(check-sat)\n";
      {
        // The clock starts before the configuration is made, so setup and parsing count in our
        // time and against the deadline, which is measured from t0.
        auto t0 = Clock::now();
        zolt_config cfg = zolt_create_config();
        for (const auto& o : opts) {
          zolt_set_option(cfg, o.first.c_str(), o.second.c_str());
        }
        zolt_env e = zolt_create_env(cfg);
        zolt_destroy_config(cfg);
        Deadline d{t0 + std::chrono::milliseconds(timeout_ms)};
        zolt_set_termination_test(e, &Deadline::test, &d);
        zolt_term f = zolt_from_smtlib2(e, p.script().c_str());
        // A script that fails to parse or to assert counts as unanswered, and the short circuit
        // keeps an error term from being asserted or solved.
        const zolt_result r = ZOLT_ERROR_TERM(f) || zolt_assert_formula(e, f) != 0 ? ZOLT_UNKNOWN : zolt_solve(e);
        // The statistics are asked of the environment, so this has to come before it is destroyed.
        if (char* s = zolt_get_search_stats(e)) {
          tangents += stat_value(s, "num_tangent_lemmas");
          zolt_free(s);
        }
        zolt_destroy_env(e);
        ours += r != ZOLT_UNKNOWN;
        t_ours += r != ZOLT_UNKNOWN ? since(t0) : timeout_ms / 1000.0;
      }
      for (int k = 0; k < 2; ++k) {
        auto t0 = Clock::now();
        const std::string cmd =
            k == 0 ? "z3 -smt2 -T:" + secs : "cvc5 --lang smt2 --tlimit=" + std::to_string(timeout_ms);
        const std::string out = smt_test::run_solver_text(cmd, script);
        // Only the start of the output is looked at. "unsat" does not begin with "sat", so both
        // are tested; empty output, "unknown" or an error message counts as unanswered. The
        // answers of the solvers are not compared with each other.
        const bool answered = out.compare(0, 3, "sat") == 0 || out.compare(0, 5, "unsat") == 0;
        const double t = answered ? since(t0) : timeout_ms / 1000.0;
        (k == 0 ? z3 : cvc5) += answered;
        (k == 0 ? t_z3 : t_cvc5) += t;
      }
    }
    std::printf("| %s | %d | %d | %d | %.2f | %.2f | %.2f | %.2f | %.2f | %ld |\n", fam.name, ours, z3, cvc5, t_ours,
                t_z3, t_cvc5, t_ours / t_z3, t_ours / t_cvc5, tangents);
    std::fflush(stdout);
  }
  // The transcendental families, against cvc5 alone (z3 has no sine).
  std::printf("\n| family | ours | cvc5 | ours s | cvc5 s | ours/cvc5 |\n|---|---|---|---|---|---|\n");
  for (const nta_gen::TransFamily& fam : nta_gen::kFamilies) {
    int ours = 0, cvc5 = 0;
    double t_ours = 0, t_cvc5 = 0;
    for (int seed = 1; seed <= count; ++seed) {
      // Each problem has a generator seeded from its own number, 40510 for seed 1, so it does not
      // depend on the problems drawn before it.
      nta_gen::Gen g{std::mt19937(static_cast<uint32_t>(seed) * 40503u + 7u)};
      const nta_gen::TransProblem p = fam.gen(g);
      auto t0 = Clock::now();
      zolt_config cfg = zolt_create_config();
      for (const auto& o : opts) {
        zolt_set_option(cfg, o.first.c_str(), o.second.c_str());
      }
      zolt_env e = zolt_create_env(cfg);
      zolt_destroy_config(cfg);
      Deadline d{t0 + std::chrono::milliseconds(timeout_ms)};
      zolt_set_termination_test(e, &Deadline::test, &d);
      // Both solvers get the same problem, but each script names the constant in that solver's
      // spelling: pi here, real.pi for cvc5.
      zolt_term f = zolt_from_smtlib2(e, p.script("pi").c_str());
      const zolt_result r = ZOLT_ERROR_TERM(f) || zolt_assert_formula(e, f) != 0 ? ZOLT_UNKNOWN : zolt_solve(e);
      zolt_destroy_env(e);
      ours += r != ZOLT_UNKNOWN;
      t_ours += r != ZOLT_UNKNOWN ? since(t0) : timeout_ms / 1000.0;
      // Restarted so that cvc5 is not charged for our solve.
      t0 = Clock::now();
      const std::string out =
          smt_test::run_solver_text("cvc5 --lang smt2 --tlimit=" + std::to_string(timeout_ms),
                                    "(set-logic QF_NRAT)\n" + p.script("real.pi") + "(check-sat)\n");
      const bool answered = out.compare(0, 3, "sat") == 0 || out.compare(0, 5, "unsat") == 0;
      cvc5 += answered;
      t_cvc5 += answered ? since(t0) : timeout_ms / 1000.0;
    }
    std::printf("| %s | %d | %d | %.2f | %.2f | %.2f |\n", fam.name, ours, cvc5, t_ours, t_cvc5, t_ours / t_cvc5);
    std::fflush(stdout);
  }
  return 0;
}
