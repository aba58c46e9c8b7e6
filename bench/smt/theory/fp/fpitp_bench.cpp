// Floating-point interpolation benchmark: the differential harness's QF_FP
// families (tests/smt/diff/fp_generators.h), the first 20 seeds whose
// problem the eager solver finds unsatisfiable, each
// problem's assertions and assumed literals dealt into two interpolation
// groups as the harness deals them, solved with interpolation by the
// interval search (theory.fp.mode 2) or by lazy bit-blasting (mode 0) under
// one theory.fp.interpolation_mode value; for each unsatisfiable one the
// interpolant of group 1 against group 2. Per row: this thread's processor
// time in zolt_get_interpolant over the batch (solving not counted), the
// interpolants got and refused, their mean size (distinct sub-terms), and
// beside it the processor time z3 takes on the same run's two checks of
// every interpolant (A and not I, B and I), each of which must be
// unsatisfiable. No packaged peer computes floating-point interpolants.
// Arguments: family (0 QF_FP, 1 over Float16, Float32 and Float64), fp mode,
// interpolation mode.
//
//   bench/smt/theory/fp/run.sh itp [bench_smt_theory_fp_itp-binary] [benchmark options...]

#include "../clause_problem_bench.h"
#include "smt/api/zoltrix.h"
#include "smt/diff/fp_generators.h"
#include "smt/diff/generators.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/terms/utils/hashtable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using smt_diff::BvProblem;

constexpr uint32_t kSeeds = 60;
constexpr std::size_t kProblems = 20;

struct Deadline {
  std::chrono::steady_clock::time_point end;
  static int test(void* self) { return std::chrono::steady_clock::now() > static_cast<Deadline*>(self)->end; }
};

std::size_t dag_size(const zolt::Term_* t) {
  zolt::hsh::HashSet<const zolt::Term_*> seen;
  std::vector<const zolt::Term_*> todo{t};
  while (!todo.empty()) {
    const zolt::Term_* u = todo.back();
    todo.pop_back();
    if (seen.insert(u).second) {
      for (const zolt::Term_* c : *u) {
        todo.push_back(c);
      }
    }
  }
  return seen.size();
}

struct Row {
  double itp_seconds = 0;
  int unsat = 0, interpolants = 0, refused = 0;
  std::size_t size = 0;
  std::string checks = "(set-logic ALL)\n";
};

// One problem: solved, and when unsatisfiable its interpolant timed and
// its two checks written.
void run_one(const BvProblem& p, uint32_t seed, int fp_mode, int itp_mode, Row& row) {
  std::mt19937 rng(seed * 2654435761u + 11u);
  std::vector<std::string> formulas = p.assertions;
  formulas.insert(formulas.end(), p.assumptions.begin(), p.assumptions.end());
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "interpolation", "true");
  zolt_set_option(cfg, "theory.fp.mode", std::to_string(fp_mode).c_str());
  zolt_set_option(cfg, "theory.fp.interpolation_mode", std::to_string(itp_mode).c_str());
  if (fp_mode == 0) {
    zolt_set_option(cfg, "theory.fp.bv_combination_enabled", "false");
  }
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  Deadline d{std::chrono::steady_clock::now() + std::chrono::seconds(2)};
  zolt_set_termination_test(e, &Deadline::test, &d);
  const int groups[2] = {zolt_create_itp_group(e), zolt_create_itp_group(e)};
  zolt_from_smtlib2(e, p.decls.c_str());
  std::string text[2];
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    const int g = i < 2 ? static_cast<int>(i) : static_cast<int>(rng() % 2);
    zolt_set_itp_group(e, groups[g]);
    text[g] += "(assert " + formulas[i] + ")\n";
    zolt_assert_formula(e, zolt_from_string(e, formulas[i].c_str()));
  }
  if (zolt_solve(e) == ZOLT_UNSAT) {
    ++row.unsat;
    d.end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    const double t0 = theory_bench::thread_cpu_seconds();
    const zolt_term itp = zolt_get_interpolant(e, &groups[0], 1);
    row.itp_seconds += theory_bench::thread_cpu_seconds() - t0;
    if (ZOLT_ERROR_TERM(itp)) {
      ++row.refused;
    } else {
      ++row.interpolants;
      row.size += dag_size(zolt::flat::T(itp));
      const std::string i = smt_diff::smtlib(e, itp);
      const std::string decls = p.decls + smt_diff::four_rounding_modes(p.decls);
      row.checks += "(push 1)\n" + decls + text[0] + "(assert (not " + i + "))\n(check-sat)\n(pop 1)\n";
      row.checks += "(push 1)\n" + decls + text[1] + "(assert " + i + ")\n(check-sat)\n(pop 1)\n";
    }
  }
  zolt_destroy_env(e);
}

// Whether the eager solver (the default mode) finds the problem with its
// assumed literals unsatisfiable.
bool eager_unsat(const BvProblem& p) {
  zolt_config cfg = zolt_create_config();
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  zolt_from_smtlib2(e, p.decls.c_str());
  std::vector<std::string> formulas = p.assertions;
  formulas.insert(formulas.end(), p.assumptions.begin(), p.assumptions.end());
  for (const std::string& f : formulas) {
    zolt_assert_formula(e, zolt_from_string(e, f.c_str()));
  }
  const bool unsat = zolt_solve(e) == ZOLT_UNSAT;
  zolt_destroy_env(e);
  return unsat;
}

// The first kProblems unsatisfiable problems of the family's seeds, with
// their seeds: only they have interpolants.
const std::vector<std::pair<uint32_t, BvProblem>>& batch(int family) {
  static std::vector<std::pair<uint32_t, BvProblem>> cache[2];
  std::vector<std::pair<uint32_t, BvProblem>>& out = cache[family];
  if (out.empty()) {
    const smt_diff::FpFamily fam = smt_diff::fp_families()[static_cast<std::size_t>(family)];
    for (uint32_t seed = 1; seed <= kSeeds && out.size() < kProblems; ++seed) {
      BvProblem p = fam.gen(seed, 1);
      if (eager_unsat(p)) {
        out.emplace_back(seed, std::move(p));
      }
    }
  }
  return out;
}

void BM_FpInterpolate(benchmark::State& st) {
  const int fp_mode = static_cast<int>(st.range(1));
  const int itp_mode = static_cast<int>(st.range(2));
  const auto& ps = batch(static_cast<int>(st.range(0)));
  Row row;
  for (auto _ : st) {
    row = Row();
    for (const auto& [seed, p] : ps) {
      run_one(p, seed, fp_mode, itp_mode, row);
    }
  }
  std::vector<std::string> answers;
  const double z3 = theory_bench::peer_seconds("/usr/bin/z3 -smt2 -t:10000", row.checks + "(exit)\n", &answers) -
                    theory_bench::peer_seconds("/usr/bin/z3 -smt2 -t:10000", "(exit)\n", nullptr);
  if (answers.size() != 2 * static_cast<std::size_t>(row.interpolants)) {
    st.SkipWithError("z3 gave too few answers");
    return;
  }
  // z3's "unknown" (its floating-point reasoning gives up on some
  // queries) is counted apart; any "sat" is a wrong interpolant.
  int z3_unknown = 0;
  for (const std::string& a : answers) {
    if (a == "unknown") {
      ++z3_unknown;
    } else if (a != "unsat") {
      st.SkipWithError(("z3 answered " + a + " on a check of an interpolant").c_str());
      return;
    }
  }
  st.counters["z3_unknown"] = z3_unknown;
  st.counters["unsat"] = row.unsat;
  st.counters["interpolants"] = row.interpolants;
  st.counters["refused"] = row.refused;
  st.counters["itp_ms"] = row.itp_seconds * 1e3;
  st.counters["mean_size"] =
      row.interpolants ? static_cast<double>(row.size) / static_cast<double>(row.interpolants) : 0.0;
  st.counters["z3_check_ms"] = z3 * 1e3;
}

}  // namespace

// Arguments: family (0, 1), fp mode (2 interval, 0 lazy), interpolation mode.
BENCHMARK(BM_FpInterpolate)
    ->ArgsProduct({{0, 1}, {2, 0}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
