// Proof and unsat-core benchmark driver: for a fixed set of generated
// problems per family (the differential harness's generators), counts the
// resolution steps of each refutation before and after pivot-recycling
// compaction (a chain of k steps counts k),
// times the cores of proof-based (1) and label-based (3) generation, and
// writes the unsatisfiable problems with named assertions into one SMT-LIB 2
// script per family for a peer's get-unsat-core (bench/smt/proof/run.sh).
//
//   bench_smt_proof OUTDIR   prints one line per family:
//   family unsat steps_before steps_after core1 seconds1 core3 seconds3 script

#include "smt/api/environment.h"
#include "smt/diff/generators.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/itp/proofsimplifier.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The resolution steps of a proof DAG, each shared chain counted once.
std::size_t proof_steps(zolt::proof::Proof* root) {
  std::size_t steps = 0;
  std::set<const zolt::proof::Proof*> seen;
  std::vector<zolt::proof::Proof*> todo{root};
  while (!todo.empty()) {
    zolt::proof::Proof* p = todo.back();
    todo.pop_back();
    if (!p || !seen.insert(p).second) {
      continue;
    }
    if (auto* c = dynamic_cast<zolt::dpll::proof::BooleanResolutionChain*>(p)) {
      steps += c->steps().size();
      todo.push_back(c->start());
      for (const auto& s : c->steps()) {
        todo.push_back(s.second);
      }
    }
  }
  return steps;
}

zolt_env core_env(const char* mode) {
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "unsat_core_generation", mode);
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  return e;
}

// Solves the problem and takes its core; the core's size, or -1 when the
// problem is satisfiable.
long solve_core(const smt_diff::Family& fam, uint32_t seed, unsigned scale, const char* mode, double& seconds,
                std::size_t* before, std::size_t* after) {
  zolt_env e = core_env(mode);
  smt_diff::Problem p = fam.gen(e, seed, "", scale);
  auto start = std::chrono::steady_clock::now();
  for (zolt_term t : p.assertions) {
    zolt_assert_formula(e, t);
  }
  long size = -1;
  if (zolt_solve(e) == ZOLT_UNSAT) {
    size_t n = 0;
    zolt_term* core = zolt_get_unsat_core(e, &n);
    size = core ? static_cast<long>(n) : 0;
    zolt_free(core);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (before) {
      zolt::proof::Proof* proof = zolt::flat::rec(e)->instance->get_dpll()->get_unsat_proof();
      *before += proof_steps(proof);
      zolt::proof::ProofSimplifier s;
      zolt::proof::Proof* q = s.simplify(proof);
      *after += proof_steps(q);
      zolt::proof::release(q);
    }
  }
  zolt_destroy_env(e);
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_smt_proof OUTDIR\n");
    return 2;
  }
  struct Plan {
    const char* family;
    unsigned scale;
    unsigned problems;
  };
  const Plan plans[] = {{"cnf3", 10, 40}, {"circuit", 4, 300}, {"pigeon", 2, 24}};
  for (const Plan& plan : plans) {
    smt_diff::Family fam{};
    for (const auto& f : smt_diff::families()) {
      if (std::string(f.name) == plan.family) {
        fam = f;
      }
    }
    std::string path = std::string(argv[1]).append("/").append(plan.family).append("-core.smt2");
    std::ofstream script(path);
    script << "(set-option :produce-unsat-cores true)\n(set-logic QF_UF)\n";
    unsigned unsat = 0;
    std::size_t before = 0;
    std::size_t after = 0;
    long core1 = 0;
    long core3 = 0;
    double seconds1 = 0;
    double seconds3 = 0;
    for (unsigned seed = 1; seed <= plan.problems; ++seed) {
      const long c1 = solve_core(fam, seed, plan.scale, "1", seconds1, &before, &after);
      if (c1 < 0) {
        continue;
      }
      ++unsat;
      core1 += c1;
      core3 += solve_core(fam, seed, plan.scale, "3", seconds3, nullptr, nullptr);
      zolt_env gen = core_env("0");
      smt_diff::Problem p = fam.gen(gen, seed, "", plan.scale);
      script << "(push 1)\n" << smt_diff::declarations(p);
      for (std::size_t i = 0; i < p.assertions.size(); ++i) {
        script << "(assert (! " << smt_diff::smtlib(gen, p.assertions[i]) << " :named a" << i << "))\n";
      }
      script << "(check-sat)\n(get-unsat-core)\n(pop 1)\n";
      zolt_destroy_env(gen);
    }
    std::printf("%s %u %zu %zu %ld %.4f %ld %.4f %s\n", plan.family, unsat, before, after, core1, seconds1, core3,
                seconds3, path.c_str());
  }
  return 0;
}
