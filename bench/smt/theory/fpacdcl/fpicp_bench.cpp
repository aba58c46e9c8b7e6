// Interval propagation benchmark: projections applied per second. Each row
// runs one projection of the propagation engine over a fixed batch of 1024
// random interval pairs (seeded) of one format: 0 the 32-bit format (one
// machine word), 1 the 64-bit one, 2 the 16-bit format (5, 10), held as an
// exact number. BM_LiteralCheck runs whole one-pass checks of
// fp.leq(op(x, y), z) and counts the projections they apply. The ratio
// against z3 belongs to the solver's benchmark, which answers whole
// problems; a projection alone has no peer.
//
//   bench/smt/theory/fpacdcl/run.sh [bench_smt_theory_fpacdcl_icp-binary]

#include "smt/terms/termmanager.h"
#include "smt/terms/utils/rusage.h"
#include "smt/theory/fpacdcl/fpicabduction.h"
#include "smt/theory/fpacdcl/fpicdeduction.h"
#include "smt/theory/fpacdcl/fpicheuristics.h"
#include "smt/theory/fpacdcl/fpicp.h"

#include <benchmark/benchmark.h>

#include <gmpxx.h>

#include <random>
#include <vector>

namespace {

using zolt::IEEEFloat;
using zolt::Term_;
using zolt::fp::FpIcp;
using zolt::fp::FpValueElement;
using zolt::fp::FpValueInterval;

const IEEEFloat::format kFormats[] = {IEEEFloat::format(8, 23), IEEEFloat::format(11, 52), IEEEFloat::format(5, 10)};

struct Named {
  const char* name;
  FpIcp::Projection proj;
  bool op;  // an operation projection (t = x op y) or a predicate one
};

const Named kProjections[] = {
    {"add_direct", &FpIcp::proj_add_direct, true}, {"add_inv1", &FpIcp::proj_add_inv1, true},
    {"mul_direct", &FpIcp::proj_mul_direct, true}, {"mul_inv1", &FpIcp::proj_mul_inv1, true},
    {"div_direct", &FpIcp::proj_div_direct, true}, {"div_inv2", &FpIcp::proj_div_inv2, true},
    {"lt_arg1", &FpIcp::proj_lt_arg1, false},      {"fpeq_neg_arg1", &FpIcp::proj_fpeq_neg_arg1, false},
    {"isnormal", &FpIcp::proj_isnormal, false},
};

IEEEFloat random_value(std::mt19937_64& rng, IEEEFloat::format f) {
  const unsigned width = unsigned(f.exp_width + f.mant_width + 1);
  uint64_t bits = rng();
  if (width < 64) {
    bits &= (uint64_t(1) << width) - 1;
  }
  // Mostly moderate magnitudes: a random exponent near the bias.
  if (rng() % 4 != 0) {
    const uint64_t bias = (uint64_t(1) << (f.exp_width - 1)) - 1;
    const uint64_t e = bias - 8 + rng() % 16;
    bits = (bits & ((uint64_t(1) << f.mant_width) - 1)) | (e << f.mant_width) |
           ((rng() & 1) << (f.exp_width + f.mant_width));
  }
  mpz_class z;
  mpz_set_ui(z.get_mpz_t(), static_cast<unsigned long>(bits));
  return IEEEFloat::from_bits(zolt::QNumber(z, mpz_class(1)), f);
}

// A batch of intervals for x, y and t: random ends, put in order.
struct Batch {
  std::vector<IEEEFloat> lo, up;
};

Batch make_batch(IEEEFloat::format f, size_t n) {
  std::mt19937_64 rng(42);
  Batch b;
  for (size_t i = 0; i < n; ++i) {
    IEEEFloat a = random_value(rng, f), c = random_value(rng, f);
    if (IEEEFloat::Packed(c) < IEEEFloat::Packed(a)) {
      std::swap(a, c);
    }
    b.lo.push_back(a);
    b.up.push_back(c);
  }
  return b;
}

void set(FpValueInterval& i, const IEEEFloat& lo, const IEEEFloat& up) {
  i.lows.back() = lo;
  i.highs.back() = up;
}

void BM_Projection(benchmark::State& state) {
  const Named& p = kProjections[state.range(0)];
  const IEEEFloat::format f = kFormats[state.range(1)];
  zolt::TermManager m;
  zolt::fp::FpIntervalDomain dom(&m);
  FpIcp icp(nullptr, dom, true, 1);
  const zolt::Type* ty = m.get_fp_type(f.exp_width, f.mant_width);
  const Term_* x = m.make_constant(m.make_symbol("x", ty));
  const Term_* y = m.make_constant(m.make_symbol("y", ty));
  const Term_* rne = m.make_fprounding_even();
  FpIcp::ProjData d;
  d.x = x;
  d.y = y;
  if (p.op) {
    d.rm = rne;
    d.term = p.proj == &FpIcp::proj_mul_direct || p.proj == &FpIcp::proj_mul_inv1   ? m.make_fp_mul(rne, x, y)
             : p.proj == &FpIcp::proj_div_direct || p.proj == &FpIcp::proj_div_inv2 ? m.make_fp_div(rne, x, y)
                                                                                    : m.make_fp_add(rne, x, y);
  }
  const size_t n = 1024;
  const Batch bx = make_batch(f, n), by = make_batch(f, n + 7), bt = make_batch(f, n + 13);
  FpValueElement values;
  values[x].init(f);
  values[y].init(f);
  if (d.term) {
    values[d.term].init(f);
  }
  uint64_t applied = 0, narrowed = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      set(values[x], bx.lo[i], bx.up[i]);
      set(values[y], by.lo[i], by.up[i]);
      if (d.term) {
        // Results near the operands' range: a full range half of the time.
        if (i % 2) {
          set(values[d.term], bt.lo[i], bt.up[i]);
        } else {
          values[d.term].lows.back().self_nan();
          values[d.term].highs.back().self_inf(false);
        }
      }
      narrowed += icp.run_projection(p.proj, values, d) != nullptr;
      ++applied;
    }
  }
  state.SetItemsProcessed(int64_t(applied));
  state.counters["narrowed"] = double(narrowed) / double(applied ? applied : 1);
  state.SetLabel(p.name);
}

void BM_LiteralCheck(benchmark::State& state) {
  const int op = int(state.range(0));
  const IEEEFloat::format f = kFormats[state.range(1)];
  zolt::TermManager m;
  zolt::fp::FpIntervalDomain dom(&m);
  FpIcp icp(nullptr, dom, true, 1);
  FpIcp::stats s;
  icp.stats_ptr = &s;
  const zolt::Type* ty = m.get_fp_type(f.exp_width, f.mant_width);
  const Term_* x = m.make_constant(m.make_symbol("x", ty));
  const Term_* y = m.make_constant(m.make_symbol("y", ty));
  const Term_* z = m.make_constant(m.make_symbol("z", ty));
  const Term_* rne = m.make_fprounding_even();
  const Term_* t = op == 0 ? m.make_fp_add(rne, x, y) : op == 1 ? m.make_fp_mul(rne, x, y) : m.make_fp_div(rne, x, y);
  zolt::fp::FpTLitConstraint c(zolt::mk_tlit(m.make_fp_le(t, z)));
  const size_t n = 1024;
  const Batch bx = make_batch(f, n), by = make_batch(f, n + 7), bz = make_batch(f, n + 13);
  FpValueElement values;
  values[x].init(f);
  values[y].init(f);
  values[z].init(f);
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      set(values[x], bx.lo[i], bx.up[i]);
      set(values[y], by.lo[i], by.up[i]);
      set(values[z], bz.lo[i], bz.up[i]);
      benchmark::DoNotOptimize(icp.check_sat(values, &c, 1, false));
    }
  }
  state.SetItemsProcessed(int64_t(s.attempts));
  state.SetLabel(op == 0 ? "add" : op == 1 ? "mul" : "div");
}

// Conflict explanations per generalisation level (0 to 3, as the setting):
// conflicts of fp.leq(x op y, z) (op add, mul, div by turns) against a
// trail of random bounds on Float32, each explained for the domain's
// bottom; counters give the explanation's width and the generalisation
// time per explanation.
void BM_Abduction(benchmark::State& state) {
  const int level = int(state.range(0));
  const IEEEFloat::format f(8, 23);
  zolt::TermManager m;
  const zolt::Type* ty = m.get_fp_type(8, 23);
  const Term_* x = m.make_constant(m.make_symbol("x", ty));
  const Term_* y = m.make_constant(m.make_symbol("y", ty));
  const Term_* z = m.make_constant(m.make_symbol("z", ty));
  const Term_* rne = m.make_fprounding_even();
  const Term_* atoms[3] = {m.make_fp_le(m.make_fp_add(rne, x, y), z), m.make_fp_le(m.make_fp_mul(rne, x, y), z),
                           m.make_fp_le(m.make_fp_div(rne, x, y), z)};
  std::mt19937_64 rng(42);
  uint64_t explained = 0, width = 0;
  double gen_time = 0;
  for (auto _ : state) {
    state.PauseTiming();
    zolt::fp::FpIntervalDomain dom(&m);
    zolt::fp::FpBoundsTrail trail(dom);
    zolt::fp::FpIntervalDeductionManager ded(nullptr, dom, 0);
    zolt::fp::FpIntervalAbductionManager::stats s;
    zolt::fp::FpIntervalAbductionManager abd(nullptr, dom, level >= 2 ? 1 : 0, false, level != 3, 0, false);
    abd.set_stats(s);
    zolt::fp::FpIntervalChoiceHeuristic h(dom, trail);
    zolt::fp::FpTLitConstraint c(zolt::mk_tlit(atoms[explained % 3]));
    // Bounds until the literal conflicts with them.
    for (int k = 0; k < 24; ++k) {
      const Term_* t = k % 3 == 0 ? x : k % 3 == 1 ? y : z;
      trail.push(dom.new_element(t, (rng() & 1) != 0, random_value(rng, f)));
      if (trail.conflict_term) {
        trail.pop();
      }
    }
    std::vector<const zolt::fp::FpBoundElement*> out;
    const bool conflict = !ded.deduce(trail, &c, out);
    out.clear();
    state.ResumeTiming();
    if (conflict) {
      abd.abduce(h, trail, trail.size(), &dom.bottom, &c, false, out);
      ++explained;
      width += out.size();
      gen_time += s.time;
    }
  }
  state.counters["explained"] = double(explained);
  state.counters["width"] = double(width) / double(explained ? explained : 1);
  state.counters["gen_us"] = 1e6 * gen_time / double(explained ? explained : 1);
}

BENCHMARK(BM_Projection)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2}});
BENCHMARK(BM_LiteralCheck)->ArgsProduct({{0, 1, 2}, {0, 1, 2}});
BENCHMARK(BM_Abduction)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
