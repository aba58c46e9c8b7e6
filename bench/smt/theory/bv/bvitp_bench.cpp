// Bit-vector interpolation benchmark: conflicts of the lazy bit-vector
// solver over four 8-bit words (sums, products and masks by constants,
// comparisons and equalities, a fixed seed), each literal put on a random
// side (shared workload), or A's literals over x and y and B's over x and z
// (local workload), interpolated in each theory.bv.interpolation_mode
// value. Per mode:
// this thread's processor time for all interpolants, the shares equality
// substitution and LA(Z) answer (the rest is the bit-level technique's),
// the conflicts LA(Z) was tried on, the mean
// size of an interpolant (distinct sub-terms), and beside it the processor
// time z3 takes on the same run's two checks of every interpolant (A and not
// I, B and I), each of which must be unsatisfiable. No packaged peer computes
// bit-vector interpolants.
//
//   bench/smt/theory/bv/run.sh itp [bench_smt_theory_bv_itp-binary] [benchmark options...]

#include "../clause_problem_bench.h"
#include "smt/terms/utils/configuration.h"
#include "smt/itp/classifier.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/bv/bvinterpolator.h"
#include "smt/theory/bv/bvlazyinterface.h"

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zolt;

constexpr int kConflicts = 40;
constexpr unsigned kWidth = 8;

struct Conflict {
  std::vector<TheoryLit> lits;
  std::vector<bool> on_a;
};

// Shared: every word on both sides, each literal on a random side. Local:
// A's literals over x and y, B's over x and z, so that x alone is shared.
class Workload {
 public:
  explicit Workload(bool local) {
    m.set_simplifier(&simp);
    cfg.theory.bv.eager = false;
    for (const char* n : {"x", "y", "z", "u"}) {
      vars.push_back(m.make_constant(m.make_symbol(n, m.get_bv_type(kWidth))));
    }
    std::mt19937 rng(2024);
    while (conflicts.size() < static_cast<std::size_t>(kConflicts)) {
      bv::lazy::LazyBVSolverInterface solver(&cfg.theory.bv, &m);
      std::vector<TheoryLit> lits;
      std::vector<bool> side;
      for (int i = 0; i < 7; ++i) {
        pool = local ? std::vector<const Term_*>{vars[0], vars[i % 2 == 0 ? 1 : 2]} : vars;
        const Term_* a = atom(rng);
        if (a == m.get_true_term() || a == m.get_false_term() || !solver.tell_atom(a).first) {
          continue;
        }
        lits.push_back(mk_tlit(a, rng() % 2));
        side.push_back(i % 2 == 0);
        solver.assume(lits.back());
      }
      if (solver.check(false) || solver.get_check_conflict().size() < 2) {
        continue;
      }
      Conflict c;
      c.lits = solver.get_check_conflict();
      bool a_side = false;
      bool b_side = false;
      for (std::size_t i = 0; i < c.lits.size(); ++i) {
        if (local) {
          std::size_t k = 0;
          while (tlit_atom(lits[k]) != tlit_atom(c.lits[i])) {
            ++k;
          }
          c.on_a.push_back(side[k]);
        } else {
          c.on_a.push_back(i == 0 || (i > 1 && rng() % 2));
        }
        (c.on_a.back() ? a_side : b_side) = true;
      }
      if (a_side && b_side) {
        conflicts.push_back(c);
      }
    }
  }
  ~Workload() { m.set_simplifier(nullptr); }

  const Term_* num(uint64_t v) { return m.make_bv_number(QNumber(mpz_class(v), mpz_class(1)), kWidth); }
  const Term_* term(std::mt19937& rng) {
    const Term_* v = pool[rng() % pool.size()];
    switch (rng() % 5) {
      case 0:
        return m.make_bv_add(v, pool[rng() % pool.size()]);
      case 1:
        return m.make_bv_mul(v, num(rng() % 256));
      case 2:
        return m.make_bv_and(v, num(rng() % 256));
      case 3:
        return num(rng() % 256);
      default:
        return v;
    }
  }
  const Term_* atom(std::mt19937& rng) {
    switch (rng() % 3) {
      case 0:
        return m.make_bv_ult(term(rng), term(rng));
      case 1:
        return m.make_bv_sle(term(rng), term(rng));
      default:
        return m.make_equal(term(rng), term(rng));
    }
  }
  std::string smt(const Term_* f) {
    std::ostringstream out;
    SmtLib2TermPrinter printer(&m, &cfg.printer);
    printer.print_formula(out, f);
    return out.str();
  }

  Configuration cfg;
  TermManager m;
  StdTermSimplifier simp{&m};
  std::vector<const Term_*> vars;
  std::vector<const Term_*> pool;
  std::vector<Conflict> conflicts;
};

Workload& workload(bool local) {
  static Workload shared(false);
  static Workload own(true);
  return local ? own : shared;
}

std::size_t dag_size(const Term_* t) {
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (seen.insert(u).second) {
      for (const Term_* c : *u) {
        todo.push_back(c);
      }
    }
  }
  return seen.size();
}

void BM_BvInterpolate(benchmark::State& st) {
  Workload& w = workload(st.range(1) != 0);
  const int key = static_cast<int>(st.range(0));
  std::vector<const Term_*> itps;
  int by_eq_subst = 0;
  int by_laz = 0;
  int laz_tried = 0;
  unsigned long laz_ready = 0;
  unsigned long laz_confirmed = 0;
  double mine = 0;
  for (auto _ : st) {
    itps.clear();
    by_eq_subst = 0;
    by_laz = 0;
    laz_tried = 0;
    laz_ready = laz_confirmed = 0;
    const double t0 = theory_bench::thread_cpu_seconds();
    for (const Conflict& c : w.conflicts) {
      itp::AtomClassifier groups(&w.m);
      itp::TheoryAtomClassifier sides(&groups);
      for (std::size_t i = 0; i < c.lits.size(); ++i) {
        if (c.on_a[i]) {
          sides.add_A_atom(tlit_atom(c.lits[i]));
        } else {
          sides.add_B_atom(tlit_atom(c.lits[i]));
        }
      }
      bv::lazy::Interpolator front(&w.m, bv::lazy::Interpolator::mode_of_key(key), false, &w.cfg.theory.bv);
      bv::lazy::BvProof p(c.lits);
      itps.push_back(front.get_interpolant(&sides, &p));
      by_eq_subst += front.last_tried().back() == "eq-subst";
      by_laz += front.last_tried().back() == "laz";
      for (const std::string& t : front.last_tried()) {
        laz_tried += t == "laz";
      }
      if (const bv::lazy::LiaInterpolator::Stats* ls = front.laz_stats()) {
        laz_ready += ls->ready;
        laz_confirmed += ls->confirmed;
      }
    }
    mine = theory_bench::thread_cpu_seconds() - t0;
  }
  std::string script = "(set-logic QF_BV)\n";
  std::size_t size = 0;
  for (std::size_t k = 0; k < itps.size(); ++k) {
    const Conflict& c = w.conflicts[k];
    const Term_* a = w.m.get_true_term();
    const Term_* b = w.m.get_true_term();
    for (std::size_t i = 0; i < c.lits.size(); ++i) {
      const Term_* f = tlit_negated(c.lits[i]) ? w.m.make_not(tlit_atom(c.lits[i])) : tlit_atom(c.lits[i]);
      (c.on_a[i] ? a : b) = w.m.make_and(c.on_a[i] ? a : b, f);
    }
    size += dag_size(itps[k]);
    script += "(push 1)\n" + w.smt(w.m.make_and(a, w.m.make_not(itps[k]))) + "(check-sat)\n(pop 1)\n";
    script += "(push 1)\n" + w.smt(w.m.make_and(b, itps[k])) + "(check-sat)\n(pop 1)\n";
  }
  std::vector<std::string> answers;
  const double z3 = theory_bench::peer_seconds("/usr/bin/z3 -smt2", script + "(exit)\n", &answers) -
                    theory_bench::peer_seconds("/usr/bin/z3 -smt2", "(exit)\n", nullptr);
  for (const std::string& a : answers) {
    if (a != "unsat") {
      st.SkipWithError(("z3 answered " + a + " on a check of an interpolant").c_str());
      return;
    }
  }
  if (answers.size() != 2 * itps.size()) {
    st.SkipWithError("z3 gave too few answers");
    return;
  }
  st.counters["ms"] = mine * 1e3;
  st.counters["eq_subst_share"] = static_cast<double>(by_eq_subst) / static_cast<double>(itps.size());
  st.counters["laz_share"] = static_cast<double>(by_laz) / static_cast<double>(itps.size());
  st.counters["laz_tried"] = laz_tried;
  // Of the LA(Z) answers: settled without the query (a side true or over
  // shared symbols), and solved, translated and confirmed.
  st.counters["laz_trivial"] = static_cast<double>(laz_ready);
  st.counters["laz_solved"] = static_cast<double>(laz_confirmed);
  st.counters["mean_size"] = static_cast<double>(size) / static_cast<double>(itps.size());
  st.counters["z3_check_ms"] = z3 * 1e3;
}

}  // namespace

// Arguments: the mode key, then 0 for the shared workload, 1 for the local.
BENCHMARK(BM_BvInterpolate)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
