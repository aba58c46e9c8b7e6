// Floating-point solving benchmark: the differential harness's QF_FP
// (formats (3, 4) to (4, 6), and Float16, Float32, Float64 apart) and QF_BVFP
// families (tests/smt/diff/fp_generators.h), larger (deeper terms, more
// assertions), a batch of fixed seeds per family read from SMT-LIB 2 text
// and solved through the flat interface in each bit-blast mode of the eager
// floating-point solver, and z3 and cvc5 on the same batch as one script
// (push and pop around each problem). Our time is this thread's processor
// time per batch, from reading the text to the answers; each peer's is its
// processor time as a child process, best of three, less its time on an
// empty script. Every answer a peer gives must be ours (its "unknown" is
// counted apart). Arguments: family (0
// QF_FP, 1 QF_FP over Float16, Float32 and Float64, 2 QF_BVFP), bit-blast mode,
// scale (assertions per problem). BM_FpAcdclSolve runs the interval search
// (theory.fp.mode 2) on the QF_FP families beside the eager solver and the
// peers, each problem under a time limit.
//
//   bench/smt/theory/fp/run.sh [bench_smt_theory_fp_solve-binary] [--benchmark_min_time=1]

#include "../clause_problem_bench.h"
#include "smt/api/zoltrix.h"
#include "smt/diff/fp_generators.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using smt_diff::BvProblem;

constexpr unsigned kProblems = 20;

std::string text_of(const BvProblem& p) {
  std::string s = p.decls;
  for (const std::string& a : p.assertions) {
    s.append("(assert ").append(a).append(")\n");
  }
  return s;
}

std::vector<BvProblem> batch(int family, unsigned scale) {
  // Families 0, 1, 2 of the harness: QF_FP, its Float16, Float32 and
  // Float64 one, QF_BVFP; terms one level deeper than in the tests.
  const smt_diff::FpFamily fam = smt_diff::fp_families(11, 3)[static_cast<std::size_t>(family)];
  std::vector<BvProblem> out;
  for (uint32_t seed = 1; seed <= kProblems; ++seed) {
    out.push_back(fam.gen(seed, scale));
  }
  return out;
}

std::string peer_script(const std::vector<BvProblem>& ps) {
  std::string s = "(set-logic ALL)\n";
  for (const BvProblem& p : ps) {
    s.append("(push 1)\n").append(text_of(p)).append("(check-sat)\n(pop 1)\n");
  }
  return s.append("(exit)\n");
}

const char* answer(zolt_result r) { return r == ZOLT_SAT ? "sat" : r == ZOLT_UNSAT ? "unsat" : "unknown"; }

zolt_result solve(const BvProblem& p, int mode, bool lazy = false) {
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "theory.fp.bit_blast_mode", std::to_string(mode).c_str());
  if (lazy) {
    zolt_set_option(cfg, "theory.fp.mode", "0");
    zolt_set_option(cfg, "theory.fp.bv_combination_enabled", "false");
  }
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  const zolt_term f = zolt_from_smtlib2(e, text_of(p).c_str());
  const zolt_result r = ZOLT_ERROR_TERM(f) || zolt_assert_formula(e, f) != 0 ? ZOLT_UNKNOWN : zolt_solve(e);
  zolt_destroy_env(e);
  return r;
}

// The interval search on one problem, stopped after limit_ms: unknown
// when it declines (an operation it has no propagation for) or runs out
// of time.
zolt_result solve_acdcl(const BvProblem& p, long limit_ms) {
  struct Deadline {
    std::chrono::steady_clock::time_point end;
    static int test(void* self) { return std::chrono::steady_clock::now() > static_cast<Deadline*>(self)->end; }
  } d{std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms)};
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "theory.fp.mode", "2");
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  zolt_set_termination_test(e, &Deadline::test, &d);
  const zolt_term f = zolt_from_smtlib2(e, text_of(p).c_str());
  const zolt_result r = ZOLT_ERROR_TERM(f) || zolt_assert_formula(e, f) != 0 ? ZOLT_UNKNOWN : zolt_solve(e);
  zolt_destroy_env(e);
  return r;
}

struct Peer {
  const char* name;
  const char* command;
};
// cvc5 takes formats other than Float32 and Float64 with --fp-exp only.
const Peer kPeers[] = {{"z3", "/usr/bin/z3 -smt2"}, {"cvc5", "/usr/bin/cvc5 --lang smt2 --incremental --fp-exp"}};

double peer_startup(const Peer& peer) { return theory_bench::peer_seconds(peer.command, "(exit)\n", nullptr); }

// The peers on the batch beside our answers and time (seconds).
void compare_with_peers(benchmark::State& st, const std::vector<BvProblem>& ps, const std::vector<std::string>& ours,
                        double mine) {
  for (const Peer& peer : kPeers) {
    std::vector<std::string> theirs;
    const double s = theory_bench::peer_seconds(peer.command, peer_script(ps), &theirs) - peer_startup(peer);
    // A peer's "unknown" is no answer (z3 gives it on some formats with
    // "invalid extract application"), and so are the answers a crash
    // leaves out (cvc5 --fp-exp stops on some problems with a segfault);
    // every other answer must be ours.
    bool agree = theirs.size() <= ours.size();
    int unknown = static_cast<int>(ours.size()) - static_cast<int>(theirs.size());
    for (std::size_t i = 0; agree && i < theirs.size(); ++i) {
      if (theirs[i] == "unknown") {
        ++unknown;
      } else {
        agree = theirs[i] == ours[i];
      }
    }
    st.counters[std::string(peer.name) + "_unknown"] = unknown;
    if (theirs.size() < ours.size()) {
      // A crashed run's time says nothing: no ratio.
      st.counters[std::string(peer.name) + "_crashed"] = 1;
      if (!agree) {
        st.SkipWithError((std::string(peer.name) + " disagreed before crashing").c_str());
        return;
      }
      continue;
    }
    if (!agree) {
      std::string got;
      for (const std::string& l : theirs) {
        got.append(l).append(" ");
      }
      st.SkipWithError((std::string(peer.name) + " answered " + got).c_str());
      return;
    }
    st.counters[std::string(peer.name) + "_ms"] = s * 1e3;
    st.counters[std::string("/") + peer.name] = s > 0 ? mine / s : 0;
  }
}

void BM_FpSolve(benchmark::State& st) {
  const int family = static_cast<int>(st.range(0));
  const int mode = static_cast<int>(st.range(1));
  const std::vector<BvProblem> ps = batch(family, static_cast<unsigned>(st.range(2)));
  std::vector<std::string> ours;
  const double t0 = theory_bench::thread_cpu_seconds();
  for (auto _ : st) {
    ours.clear();
    for (const BvProblem& p : ps) {
      ours.emplace_back(answer(solve(p, mode)));
    }
  }
  const double mine = (theory_bench::thread_cpu_seconds() - t0) / static_cast<double>(st.iterations());
  st.counters["sat"] = static_cast<double>(std::count(ours.begin(), ours.end(), "sat"));
  st.counters["ms"] = mine * 1e3;
  compare_with_peers(st, ps, ours, mine);
}

void Args(benchmark::internal::Benchmark* b) {
  for (int family : {0, 1, 2}) {
    for (int scale : {1, 3}) {
      for (int mode : {0, 1, 2}) {
        b->Args({family, mode, scale});
      }
    }
  }
}

// The lazy solver (theory.fp.mode 0, no combination) beside the eager one
// in the same bit-blast mode and the peers, on the two QF_FP families: its
// answers must be the eager solver's.
void BM_FpLazySolve(benchmark::State& st) {
  const int family = static_cast<int>(st.range(0));
  const int mode = static_cast<int>(st.range(1));
  const std::vector<BvProblem> ps = batch(family, static_cast<unsigned>(st.range(2)));
  std::vector<std::string> ours;
  std::vector<std::string> eager;
  double mine = 0;
  double eager_s = 0;
  for (auto _ : st) {
    ours.clear();
    eager.clear();
    double t0 = theory_bench::thread_cpu_seconds();
    for (const BvProblem& p : ps) {
      ours.emplace_back(answer(solve(p, mode, true)));
    }
    mine = theory_bench::thread_cpu_seconds() - t0;
    t0 = theory_bench::thread_cpu_seconds();
    for (const BvProblem& p : ps) {
      eager.emplace_back(answer(solve(p, mode)));
    }
    eager_s = theory_bench::thread_cpu_seconds() - t0;
  }
  if (eager != ours) {
    st.SkipWithError("the lazy and the eager solver disagree");
    return;
  }
  st.counters["sat"] = static_cast<double>(std::count(ours.begin(), ours.end(), "sat"));
  st.counters["ms"] = mine * 1e3;
  st.counters["eager_ms"] = eager_s * 1e3;
  st.counters["/eager"] = eager_s > 0 ? mine / eager_s : 0;
  compare_with_peers(st, ps, ours, mine);
}

void LazyArgs(benchmark::internal::Benchmark* b) {
  for (int family : {0, 1}) {
    for (int scale : {1, 3}) {
      for (int mode : {0, 1, 2}) {
        b->Args({family, mode, scale});
      }
    }
  }
}

// The interval search (theory.fp.mode 2) beside the eager solver (mode 1,
// default bit-blasting) and the peers on the two QF_FP families, each
// problem stopped after the limit (third argument, ms). Every answer it
// gives must be the eager solver's; the ones it declines are counted.
void BM_FpAcdclSolve(benchmark::State& st) {
  const int family = static_cast<int>(st.range(0));
  const std::vector<BvProblem> ps = batch(family, static_cast<unsigned>(st.range(1)));
  const long limit_ms = static_cast<long>(st.range(2));
  std::vector<std::string> ours;
  std::vector<std::string> eager;
  // Per problem: the times of both solvers, to compare them also on the
  // problems the interval search answers.
  std::vector<double> ours_s(ps.size()), eager_each(ps.size());
  double mine = 0;
  double eager_s = 0;
  for (auto _ : st) {
    ours.clear();
    eager.clear();
    double t0 = theory_bench::thread_cpu_seconds();
    for (std::size_t i = 0; i < ps.size(); ++i) {
      const double t = theory_bench::thread_cpu_seconds();
      ours.emplace_back(answer(solve_acdcl(ps[i], limit_ms)));
      ours_s[i] = theory_bench::thread_cpu_seconds() - t;
    }
    mine = theory_bench::thread_cpu_seconds() - t0;
    t0 = theory_bench::thread_cpu_seconds();
    for (std::size_t i = 0; i < ps.size(); ++i) {
      const double t = theory_bench::thread_cpu_seconds();
      eager.emplace_back(answer(solve(ps[i], 2)));
      eager_each[i] = theory_bench::thread_cpu_seconds() - t;
    }
    eager_s = theory_bench::thread_cpu_seconds() - t0;
  }
  int declined = 0;
  double answered_s = 0;
  double answered_eager_s = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (ours[i] == "unknown") {
      ++declined;
      continue;
    }
    answered_s += ours_s[i];
    answered_eager_s += eager_each[i];
    if (ours[i] != eager[i]) {
      st.SkipWithError("the interval search and the eager solver disagree");
      return;
    }
  }
  st.counters["sat"] = static_cast<double>(std::count(ours.begin(), ours.end(), "sat"));
  st.counters["declined"] = declined;
  st.counters["ms"] = mine * 1e3;
  st.counters["eager_ms"] = eager_s * 1e3;
  st.counters["/eager"] = eager_s > 0 ? mine / eager_s : 0;
  st.counters["answered_ms"] = answered_s * 1e3;
  st.counters["answered_eager_ms"] = answered_eager_s * 1e3;
  st.counters["/eager_answered"] = answered_eager_s > 0 ? answered_s / answered_eager_s : 0;
  // The peers' answers are checked against the eager solver's, which
  // answers every problem.
  compare_with_peers(st, ps, eager, mine);
}

void AcdclArgs(benchmark::internal::Benchmark* b) {
  for (int family : {0, 1}) {
    for (int scale : {1, 3}) {
      b->Args({family, scale, 2000});
    }
  }
}

}  // namespace

BENCHMARK(BM_FpSolve)->Apply(Args)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FpLazySolve)->Apply(LazyArgs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FpAcdclSolve)->Apply(AcdclArgs)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
