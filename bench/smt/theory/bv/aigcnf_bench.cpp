// Bit-blasting benchmark: clauses, variables and time of the three
// bit-blast modes (clauses directly; AIG with Tseitin; AIG with cut-based
// conversion) on a generated family of bit-vector circuits, beside
// berkeley-abc's CNF writer on the same graphs written as AIGER (read and
// converted by one abc process per problem; its own reported conversion
// time, and its wall time less that of an empty abc run). The family: random
// arithmetic-heavy DAGs over six words (sums, differences, negations,
// products, additions of constants, bitwise operators, shifts by constants
// and by words, rotations), whose root joins an unsigned and a signed
// comparison and a disequality of the last words; fixed seeds, widths 8, 16
// and 32, 25 to 200 operators. A second table gives clauses and variables
// per arithmetic operator at widths 8 to 64.
//
//   build/bench-theory-bv/bench/bench_smt_theory_bv [abc-binary]

#include "smt/terms/utils/configuration.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/bv/aigwordclausifier.h"
#include "smt/theory/bv/clausesink.h"
#include "smt/theory/bv/wordclausifier.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using zolt::Term_;
using zolt::TermManager;
using zolt::bv::BvLit;

// Counts what it is handed.
class CountingSink : public zolt::bv::ClauseSink {
 public:
  BvLit new_atom() override { return BvLit(next_++); }
  bool get_proxy(const Term_*, BvLit*) override { return false; }
  void add_clause() override {
    ++clauses;
    buffer.clear();
  }
  long vars() const { return next_ - 2; }
  long clauses = 0;

 private:
  int next_ = 2;
};

const Term_* generate(TermManager& m, unsigned w, int ops, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<const Term_*> pool;
  for (int i = 0; i < 6; ++i) {
    std::ostringstream name;
    name << "x" << seed << "_" << i;
    pool.push_back(m.make_constant(m.make_symbol(name.str(), m.get_bv_type(w))));
  }
  for (int i = 0; i < ops; ++i) {
    // Recent words are preferred, so the circuit gets deep.
    auto pick = [&] {
      const std::size_t n = pool.size();
      return pool[n - 1 - rng() % std::min<std::size_t>(n, 12)];
    };
    const Term_* a = pick();
    const Term_* b = pick();
    switch (rng() % 10) {
      case 0:
      case 1:
        pool.push_back(m.make_bv_add(a, b));
        break;
      case 2:
        pool.push_back(m.make_bv_sub(a, b));
        break;
      case 3:
        // Products are the heaviest circuits: one in four draws.
        pool.push_back(rng() % 4 == 0 ? m.make_bv_mul(a, b) : m.make_bv_neg(a));
        break;
      case 4:
        pool.push_back(m.make_bv_xor(a, b));
        break;
      case 5:
        pool.push_back(m.make_bv_and(a, m.make_bv_not(b)));
        break;
      case 6:
        pool.push_back(m.make_bv_lshl(a, m.make_bv_number(static_cast<int>(1 + rng() % (w - 1)), w)));
        break;
      case 7:
        pool.push_back(m.make_bv_rotate_left(1 + rng() % (w - 1), a));
        break;
      case 8:
        pool.push_back(m.make_bv_add(a, m.make_bv_number(static_cast<int>(rng() % (1u << (w < 10 ? w : 10))), w)));
        break;
      default:
        pool.push_back(m.make_bv_lshr(a, b));
    }
  }
  // Comparisons and an equality over the last words, joined.
  const std::size_t n = pool.size();
  const Term_* atom = m.make_and(m.make_bv_ult(pool[n - 1], pool[n - 2]), m.make_bv_slt(pool[n - 3], pool[n - 4]));
  return m.make_and(atom, m.make_not(m.make_equal(pool[n - 5], pool[n - 6])));
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The ASCII AIGER of aig2aiger turned binary (abc reads only that):
// inputs first, AND nodes after them in the order given, which lists
// children before parents.
std::string to_binary_aiger(const std::string& ascii) {
  std::istringstream in(ascii);
  std::string tag;
  unsigned long maxvar = 0, ni = 0, nl = 0, no = 0, na = 0;
  in >> tag >> maxvar >> ni >> nl >> no >> na;
  std::map<unsigned long, unsigned long> var;  // old variable -> new
  unsigned long next = 1;
  for (unsigned long i = 0; i < ni; ++i) {
    unsigned long l;
    in >> l;
    var[l / 2] = next++;
  }
  unsigned long out;
  in >> out;
  std::vector<std::array<unsigned long, 3>> ands(na);
  for (auto& a : ands) {
    in >> a[0] >> a[1] >> a[2];
    var[a[0] / 2] = next++;
  }
  auto lit = [&](unsigned long l) { return l < 2 ? l : 2 * var[l / 2] + (l & 1); };
  std::string bin = "aig " + std::to_string(ni + na) + " " + std::to_string(ni) + " 0 1 " + std::to_string(na) + "\n" +
                    std::to_string(lit(out)) + "\n";
  auto put = [&](unsigned long x) {
    while (x & ~0x7ful) {
      bin.push_back(static_cast<char>((x & 0x7f) | 0x80));
      x >>= 7;
    }
    bin.push_back(static_cast<char>(x));
  };
  for (const auto& a : ands) {
    unsigned long l = lit(a[0]), r0 = lit(a[1]), r1 = lit(a[2]);
    if (r0 < r1) {
      std::swap(r0, r1);
    }
    put(l - r0);
    put(r0 - r1);
  }
  return bin;
}

struct AbcResult {
  long vars = -1, clauses = -1;
  double own_s = 0, wall_s = 0;
};

AbcResult run_abc(const std::string& abc, const std::string& binary, double startup) {
  const std::string base = "/tmp/teld_bvbench_" + std::to_string(getpid());
  {
    std::ofstream f(base + ".aig", std::ios::binary);
    f << binary;
  }
  const std::string cmd =
      abc + " -c \"read_aiger " + base + ".aig; write_cnf " + base + ".cnf\" > " + base + ".log 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  AbcResult r;
  if (std::system(cmd.c_str()) != 0) {
    return r;
  }
  r.wall_s = seconds_since(t0) - startup;
  std::ifstream log(base + ".log");
  std::string line;
  while (std::getline(log, line)) {
    if (std::sscanf(line.c_str(), "CNF stats: Vars = %ld. Clauses = %ld. Literals = %*d. Time = %lf", &r.vars,
                    &r.clauses, &r.own_s) == 3) {
      break;
    }
  }
  std::remove((base + ".aig").c_str());
  std::remove((base + ".cnf").c_str());
  std::remove((base + ".log").c_str());
  return r;
}

// Clauses and variables per operator: op(x, y) = z over fresh words (the
// comparisons: op(x, y) itself), blasted in each mode, and in mode 1's
// graph through abc's CNF writer.
void operator_table(const std::string& abc) {
  typedef const Term_* (TermManager::*Binary)(const Term_*, const Term_*);
  struct Op {
    const char* name;
    Binary f;
    bool predicate;
  };
  const Op ops[] = {
      {"bvult", &TermManager::make_bv_ult, true},
      {"bvslt", &TermManager::make_bv_slt, true},
      {"bvule", &TermManager::make_bv_ule, true},
      {"bvsle", &TermManager::make_bv_sle, true},
      {"bvneg", nullptr, false},
      {"bvadd", &TermManager::make_bv_add, false},
      {"bvsub", &TermManager::make_bv_sub, false},
      {"bvmul", &TermManager::make_bv_mul, false},
      {"bvudiv", &TermManager::make_bv_udiv, false},
      {"bvsdiv", &TermManager::make_bv_sdiv, false},
      {"bvurem", &TermManager::make_bv_urem, false},
      {"bvsrem", &TermManager::make_bv_srem, false},
  };
  std::printf(
      "\n| op | w | m0 vars | m0 clauses | m1 vars | m1 clauses | m2 vars | m2 clauses | abc vars | abc clauses | "
      "m1/abc clauses | m2/abc clauses |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Op& op : ops) {
    for (unsigned w : {8u, 16u, 32u, 64u}) {
      zolt::Configuration cfg;
      TermManager m;
      zolt::StdTermSimplifier simp(&m);
      m.set_simplifier(&simp);
      auto word = [&](const char* name) { return m.make_constant(m.make_symbol(name, m.get_bv_type(w))); };
      const Term_* x = word("x");
      const Term_* y = word("y");
      const Term_* app = op.f ? (m.*op.f)(x, y) : m.make_bv_neg(x);
      const Term_* root = op.predicate ? app : m.make_equal(app, word("z"));
      long vars[3], clauses[3];
      std::string aiger;
      for (int mode = 0; mode < 3; ++mode) {
        CountingSink sink;
        cfg.theory.bv.bit_blast_mode = mode;
        if (mode == 0) {
          zolt::bv::WordClausifier wc(&m, &cfg.theory.bv);
          wc.bit_blast(root, &sink);
        } else {
          zolt::bv::AigWordClausifier ac(&m, &cfg.theory.bv);
          ac.bit_blast(root, &sink);
          if (mode == 1) {
            std::ostringstream out;
            ac.get_aig_manager().aig2aiger(ac.bit_blast(root), out);
            aiger = out.str();
          }
        }
        vars[mode] = sink.vars();
        clauses[mode] = sink.clauses;
      }
      const AbcResult r = run_abc(abc, to_binary_aiger(aiger), 0);
      std::printf("| %s | %u | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %ld | %.2f | %.2f |\n", op.name, w, vars[0],
                  clauses[0], vars[1], clauses[1], vars[2], clauses[2], r.vars, r.clauses,
                  static_cast<double>(clauses[1]) / static_cast<double>(r.clauses),
                  static_cast<double>(clauses[2]) / static_cast<double>(r.clauses));
      m.set_simplifier(nullptr);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string abc = argc > 1 ? argv[1] : "/usr/bin/berkeley-abc";
  double startup = 0;
  {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
      (void)std::system((abc + " -c quit > /dev/null 2>&1").c_str());
    }
    startup = seconds_since(t0) / 3;
  }
  std::printf(
      "| w | ops | m0 vars | m0 clauses | m0 ms | m1 vars | m1 clauses | m1 ms | m2 vars | m2 clauses | m2 ms "
      "| abc vars | abc clauses | abc ms (own) | abc ms (wall) |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  struct Sum {
    double v[3] = {0, 0, 0}, c[3] = {0, 0, 0}, t[3] = {0, 0, 0}, av = 0, ac = 0, at = 0, aw = 0;
  } sum;
  for (unsigned w : {8u, 16u, 32u}) {
    for (int ops : {25, 50, 100, 200}) {
      for (unsigned seed = 1, found = 0; found < 3; ++seed) {
        zolt::Configuration cfg;
        TermManager m;
        zolt::StdTermSimplifier simp(&m);
        m.set_simplifier(&simp);
        const Term_* root = generate(m, w, ops, seed * 1000 + w * 10 + static_cast<unsigned>(ops));
        {
          // Roots whose graph is a constant need no clause at all: they
          // are skipped.
          zolt::bv::AigWordClausifier probe(&m, &cfg.theory.bv);
          const auto r = probe.bit_blast(root);
          if (r == probe.get_aig_manager().aig_true() || r == probe.get_aig_manager().aig_false()) {
            m.set_simplifier(nullptr);
            continue;
          }
        }
        ++found;
        long vars[3], clauses[3];
        double ms[3];
        std::string aiger;
        for (int mode = 0; mode < 3; ++mode) {
          CountingSink sink;
          cfg.theory.bv.bit_blast_mode = mode;
          ms[mode] = 1e30;
          // Best of three fresh runs; the counts are the same each time.
          for (int rep = 0; rep < 3; ++rep) {
            sink = CountingSink();
            if (mode == 0) {
              const auto t0 = std::chrono::steady_clock::now();
              zolt::bv::WordClausifier wc(&m, &cfg.theory.bv);
              wc.bit_blast(root, &sink);
              ms[mode] = std::min(ms[mode], seconds_since(t0) * 1000);
              continue;
            }
            zolt::bv::AigWordClausifier ac(&m, &cfg.theory.bv);
            if (mode == 2) {
              // The cover table is built once per manager: not part of a
              // conversion.
              ac.get_aig_manager().get_sop_data();
            }
            const auto t1 = std::chrono::steady_clock::now();
            ac.bit_blast(root, &sink);
            ms[mode] = std::min(ms[mode], seconds_since(t1) * 1000);
            if (mode == 1 && rep == 0) {
              std::ostringstream out;
              ac.get_aig_manager().aig2aiger(ac.bit_blast(root), out);
              aiger = out.str();
            }
          }
          vars[mode] = sink.vars();
          clauses[mode] = sink.clauses;
          sum.v[mode] += static_cast<double>(vars[mode]);
          sum.c[mode] += static_cast<double>(clauses[mode]);
          sum.t[mode] += ms[mode];
        }
        AbcResult r = run_abc(abc, to_binary_aiger(aiger), startup);
        for (int rep = 0; rep < 2; ++rep) {
          const AbcResult again = run_abc(abc, to_binary_aiger(aiger), startup);
          r.wall_s = std::min(r.wall_s, again.wall_s);
          r.own_s = std::min(r.own_s, again.own_s);
        }
        sum.av += static_cast<double>(r.vars);
        sum.ac += static_cast<double>(r.clauses);
        sum.at += r.own_s * 1000;
        sum.aw += r.wall_s * 1000;
        std::printf("| %u | %d | %ld | %ld | %.2f | %ld | %ld | %.2f | %ld | %ld | %.2f | %ld | %ld | %.0f | %.1f |\n",
                    w, ops, vars[0], clauses[0], ms[0], vars[1], clauses[1], ms[1], vars[2], clauses[2], ms[2], r.vars,
                    r.clauses, r.own_s * 1000, r.wall_s * 1000);
        m.set_simplifier(nullptr);
      }
    }
  }
  std::printf(
      "\nTotals: vars m0 %.0f m1 %.0f m2 %.0f abc %.0f; clauses m0 %.0f m1 %.0f m2 %.0f abc %.0f; "
      "ms m0 %.1f m1 %.1f m2 %.1f abc(own) %.0f abc(wall) %.1f\n",
      sum.v[0], sum.v[1], sum.v[2], sum.av, sum.c[0], sum.c[1], sum.c[2], sum.ac, sum.t[0], sum.t[1], sum.t[2], sum.at,
      sum.aw);
  std::printf(
      "Ratios to abc: clauses m1 %.2f m2 %.2f (m0 %.2f); vars m1 %.2f m2 %.2f; time m1/abc(wall) %.2f "
      "m2/abc(wall) %.2f\n",
      sum.c[1] / sum.ac, sum.c[2] / sum.ac, sum.c[0] / sum.ac, sum.v[1] / sum.av, sum.v[2] / sum.av, sum.t[1] / sum.aw,
      sum.t[2] / sum.aw);
  operator_table(abc);
  return 0;
}
