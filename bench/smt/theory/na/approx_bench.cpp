// Enclosures per second of the power-series approximator, exp, sin and pi
// at 10, 50 and 200 digits, beside MPFR's time for the same enclosures in
// the same run. Each round starts from empty caches (a new approximator) and
// encloses the function at the 18 arguments k/3, k = -9..9 but 0 (pi: one
// enclosure). MPFR's enclosure of one value is two calls, rounded down and
// up, at the bits the digits need (plus 8) on the argument rounded down and
// up; its constant cache is freed every round, as ours starts empty.
//
//   bench/smt/theory/na/run.sh [bench_smt_na_approx-binary] [--benchmark_min_time=1]

#include "smt/theory/na/approximators.h"

#include <benchmark/benchmark.h>
#include <gmpxx.h>
#include <mpfr.h>

#include <time.h>

#include <cmath>
#include <vector>

namespace {

using zolt::QNumber;
using zolt::na::PowerSeriesApproximator;
using zolt::na::RationalApproximator;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

enum Function { EXP = 0, SIN = 1, PI = 2 };

std::vector<QNumber> arguments() {
  std::vector<QNumber> xs;
  for (long k = -9; k <= 9; ++k) {
    if (k != 0) {
      xs.emplace_back(k, 3);
    }
  }
  return xs;
}

// One round of ours; returns the enclosures made.
std::size_t ours(Function f, uint32_t digits, const std::vector<QNumber>& xs) {
  RationalApproximator ra;
  PowerSeriesApproximator ps(ra);
  if (f == PI) {
    benchmark::DoNotOptimize(ps.machin_pi_bounds(digits));
    return 1;
  }
  for (const QNumber& x : xs) {
    if (f == EXP) {
      benchmark::DoNotOptimize(ps.maclaurin_exp_bounds(x, digits));
    } else {
      benchmark::DoNotOptimize(ps.maclaurin_sin_bounds(x, digits));
    }
  }
  return xs.size();
}

// The same round with MPFR.
void peer_round(Function f, mpfr_prec_t bits, const std::vector<mpq_class>& xs) {
  mpfr_t xd, xu, lo, hi;
  mpfr_inits2(bits, xd, xu, lo, hi, static_cast<mpfr_ptr>(nullptr));
  mpfr_free_cache();
  if (f == PI) {
    mpfr_const_pi(lo, MPFR_RNDD);
    mpfr_const_pi(hi, MPFR_RNDU);
  } else {
    for (const mpq_class& x : xs) {
      mpfr_set_q(xd, x.get_mpq_t(), MPFR_RNDD);
      mpfr_set_q(xu, x.get_mpq_t(), MPFR_RNDU);
      if (f == EXP) {
        mpfr_exp(lo, xd, MPFR_RNDD);
        mpfr_exp(hi, xu, MPFR_RNDU);
      } else {
        mpfr_sin(lo, xd, MPFR_RNDD);
        mpfr_sin(hi, xu, MPFR_RNDU);
      }
    }
  }
  benchmark::DoNotOptimize(mpfr_get_d(hi, MPFR_RNDN));
  mpfr_clears(xd, xu, lo, hi, static_cast<mpfr_ptr>(nullptr));
}

void BM_Enclosures(benchmark::State& st) {
  const auto f = static_cast<Function>(st.range(0));
  const auto digits = static_cast<uint32_t>(st.range(1));
  const std::vector<QNumber> xs = arguments();
  std::size_t made = 0;
  const double t0 = thread_cpu_seconds();
  for (auto _ : st) {
    made += ours(f, digits, xs);
  }
  const double our_time = thread_cpu_seconds() - t0;

  std::vector<mpq_class> qs;
  for (const QNumber& x : xs) {
    qs.push_back(x.to_mpq());
  }
  const auto bits = static_cast<mpfr_prec_t>(std::ceil(digits * 3.3219280948873623)) + 8;
  // At least as many rounds as ours, and at least a fifth of a second.
  std::size_t rounds = 0;
  const double t1 = thread_cpu_seconds();
  double peer_time = 0;
  while (rounds < static_cast<std::size_t>(st.iterations()) || peer_time < 0.2) {
    peer_round(f, bits, qs);
    ++rounds;
    peer_time = thread_cpu_seconds() - t1;
  }
  const double per_round_ours = our_time / static_cast<double>(st.iterations());
  const double per_round_mpfr = peer_time / static_cast<double>(rounds);
  const double per_round = static_cast<double>(made) / static_cast<double>(st.iterations());
  st.counters["enclosures/s"] = per_round / per_round_ours;
  st.counters["mpfr/s"] = per_round / per_round_mpfr;
  st.counters["ours/mpfr"] = per_round_ours / per_round_mpfr;
}

}  // namespace

// (function, digits): 0 exp, 1 sin, 2 pi.
BENCHMARK(BM_Enclosures)->ArgsProduct({{EXP, SIN, PI}, {10, 50, 200}})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
