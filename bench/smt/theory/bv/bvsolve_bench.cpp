// Bit-vector solving benchmark: the differential harness's QF_BV, QF_UFBV
// and QF_ABV families and its equivalences (tests/smt/diff/bv_generators.h),
// larger (deeper terms, more assertions, products and quotients up to 16
// bits), a batch of fixed seeds per family read from SMT-LIB 2 text and
// solved through the flat interface in each bit-blast mode, and z3 and cvc5
// on the same batch as one script (push and pop around each problem). Our
// time is this thread's processor time per batch, from reading the text to
// the answers; each peer's is its processor time as a child process, best
// of three, less its time on an empty script. Every peer must give our
// answers. Arguments: family (0 QF_BV, 1 equivalences, 2 QF_UFBV, 3 QF_ABV),
// bit-blast mode, scale (assertions per problem).
//
//   bench/smt/theory/bv/run.sh [bench_smt_theory_bv_solve-binary] [--benchmark_min_time=1]

#include "../clause_problem_bench.h"
#include "smt/api/zoltrix.h"
#include "smt/diff/bv_generators.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
  const smt_diff::BvFamily fam = smt_diff::bv_families(16, 3)[static_cast<std::size_t>(family)];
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
  zolt_set_option(cfg, "theory.bv.bit_blast_mode", std::to_string(mode).c_str());
  if (lazy) {
    zolt_set_option(cfg, "theory.bv.eager", "false");
  }
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  const zolt_term f = zolt_from_smtlib2(e, text_of(p).c_str());
  const zolt_result r = ZOLT_ERROR_TERM(f) || zolt_assert_formula(e, f) != 0 ? ZOLT_UNKNOWN : zolt_solve(e);
  zolt_destroy_env(e);
  return r;
}

struct Peer {
  const char* name;
  const char* command;
};
const Peer kPeers[] = {{"z3", "/usr/bin/z3 -smt2"}, {"cvc5", "/usr/bin/cvc5 --lang smt2 --incremental"}};

double peer_startup(const Peer& peer) { return theory_bench::peer_seconds(peer.command, "(exit)\n", nullptr); }

void BM_BvSolve(benchmark::State& st) {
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
  for (const Peer& peer : kPeers) {
    std::vector<std::string> theirs;
    const double s = theory_bench::peer_seconds(peer.command, peer_script(ps), &theirs) - peer_startup(peer);
    if (theirs != ours) {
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

void Args(benchmark::internal::Benchmark* b) {
  for (int family : {0, 1, 2, 3}) {
    for (int scale : family == 1 ? std::vector<int>{1, 3} : std::vector<int>{2, 8}) {
      for (int mode : {0, 1, 2}) {
        b->Args({family, mode, scale});
      }
    }
  }
}

// The lazy solver (theory.bv.eager off) beside the eager one in the same
// bit-blast mode and the peers, on QF_BV and QF_UFBV: its answers must be
// the eager solver's and every peer's.
void BM_BvLazySolve(benchmark::State& st) {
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
  for (const Peer& peer : kPeers) {
    std::vector<std::string> theirs;
    const double s = theory_bench::peer_seconds(peer.command, peer_script(ps), &theirs) - peer_startup(peer);
    if (theirs != ours) {
      st.SkipWithError((std::string(peer.name) + " disagreed").c_str());
      return;
    }
    st.counters[std::string(peer.name) + "_ms"] = s * 1e3;
    st.counters[std::string("/") + peer.name] = s > 0 ? mine / s : 0;
  }
}

void LazyArgs(benchmark::internal::Benchmark* b) {
  for (int family : {0, 2}) {
    for (int scale : {2, 8}) {
      for (int mode : {0, 1, 2}) {
        b->Args({family, mode, scale});
      }
    }
  }
}

}  // namespace

BENCHMARK(BM_BvSolve)->Apply(Args)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BvLazySolve)->Apply(LazyArgs)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
