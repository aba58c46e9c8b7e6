// Refutations and unsat cores of the generated families, checked outside the
// solver: every refutation, as the engine made it and after compaction, is
// replayed by the resolution checker down to its leaves; its exported
// records are replayed as a resolution DAG over literal terms; and the
// cores of proof-based, extractor-based (a greedy extractor that drops
// groups while the rest stays unsatisfiable) and label-based generation
// must be unsatisfiable for z3 on the core formulas alone.

#include "generators.h"
#include "oracle_script.h"
#include "smt/api/environment.h"
#include "smt/api/zoltrix.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/proof_checker.h"
#include "smt/itp/proofmanager.h"
#include "smt/itp/proofsimplifier.h"
#include "smt/solver_process.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace proof_replay {

using namespace smt_diff;

// TELD_DIFF_SEEDS raises the number of seeds per family (run_many.sh).
uint32_t replay_seeds() {
  const char* s = std::getenv("TELD_DIFF_SEEDS");
  return s ? static_cast<uint32_t>(std::strtoul(s, nullptr, 10)) : 12;
}

// The greedy extractor: keeps group 0, then drops each formula group in
// turn while the clauses left stay unsatisfiable for a fresh engine.
struct Greedy {
  int calls = 0;
  std::string error;
};

bool greedy_unsat(const std::vector<std::vector<int>>& clauses, const std::vector<int>& groups,
                  const std::set<int>& keep) {
  zolt::Configuration cfg;
  zolt::DpllSolver s(&cfg.dpll, nullptr);
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    if (groups[i] != 0 && !keep.count(groups[i])) {
      continue;
    }
    std::vector<zolt::dpll::Lit> lits;
    for (int x : clauses[i]) {
      const int v = std::abs(x) - 1;
      while (s.next_var() <= v) {
        s.new_var();
      }
      lits.push_back(zolt::dpll::mk_lit(v, x < 0));
    }
    s.add_clause_inplace(lits);
  }
  return !s.solve();
}

int greedy_extract(int* flat, int* groups, size_t* count, void* data) {
  auto* g = static_cast<Greedy*>(data);
  ++g->calls;
  std::vector<std::vector<int>> clauses(*count);
  for (std::size_t i = 0; i < *count; ++i) {
    for (; *flat != 0; ++flat) {
      clauses[i].push_back(*flat);
    }
    ++flat;
  }
  const std::vector<int> group(groups, groups + *count);
  std::set<int> keep;
  for (int x : group) {
    if (x != 0) {
      keep.insert(x);
    }
  }
  if (!greedy_unsat(clauses, group, keep)) {
    g->error = "the clauses handed over are satisfiable";
    return 1;
  }
  for (int x : std::vector<int>(keep.begin(), keep.end())) {
    keep.erase(x);
    if (!greedy_unsat(clauses, group, keep)) {
      keep.insert(x);
    }
  }
  std::size_t n = 0;
  for (int x : keep) {
    groups[n++] = x;
  }
  *count = n;
  return 0;
}

zolt_env replay_env(const char* mode) {
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "unsat_core_generation", mode);
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  return e;
}

struct Oracle {
  std::string text = "(set-logic QF_UF)\n";
  std::vector<std::string> what;
};

// Checks the engine's current refutation before and after compaction, and
// the records of both. False when the engine has none: a formula that
// simplified to false was refuted before the engine saw it.
bool check_refutation(zolt_env e, const std::string& id) {
  zolt::Environment* env = zolt::flat::rec(e)->instance.get();
  zolt::proof::Proof* p = env->get_dpll()->get_unsat_proof();
  if (!p) {
    return false;
  }
  EXPECT_EQ(proof_check::replay_refutation(p, env->get_term_manager(), env->get_dpll(), env->get_theory_manager()), "")
      << id;
  return true;
}

void add_core(Oracle& o, zolt_env e, const Problem& p, zolt_term* core, size_t n, const std::string& what) {
  ASSERT_NE(core, nullptr) << what << ": " << zolt_last_error_message(e);
  std::vector<zolt_term> cs(core, core + n);
  zolt_free(core);
  for (zolt_term c : cs) {
    bool asserted = false;
    for (zolt_term a : p.assertions) {
      asserted = asserted || a.impl == c.impl;
    }
    EXPECT_TRUE(asserted) << what << ": a core formula that was not asserted";
  }
  o.text.append("(push 1)\n").append(declarations(p)).append(assertions(e, cs)).append("(check-sat)\n(pop 1)\n");
  o.what.push_back(what);
}

TEST(SmtDiffProofs, RefutationsReplayAndCoresAreUnsatForZ3) {
  Oracle oracle;
  int refutations = 0;
  for (const Family& fam : families()) {
    for (uint32_t seed = 1; seed <= replay_seeds(); ++seed) {
      const std::string id = std::string(fam.name).append(" seed ").append(std::to_string(seed));
      zolt_env e = replay_env("1");
      Problem p = fam.gen(e, seed, "", 1);
      for (zolt_term t : p.assertions) {
        ASSERT_EQ(zolt_assert_formula(e, t), 0) << id;
      }
      const zolt_result plain = zolt_solve(e);
      bool trivial = false;
      if (plain == ZOLT_UNSAT) {
        trivial = !check_refutation(e, id);
        refutations += !trivial;
        size_t n = 0;
        zolt_term* core = zolt_get_unsat_core(e, &n);
        if (trivial) {
          EXPECT_EQ(n, 1u) << id << ": no refutation, yet no trivial core";
        }
        add_core(oracle, e, p, core, n, id + " proof core");
      }
      if (zolt_solve_with_assumptions(e, p.assumptions.data(), p.assumptions.size()) == ZOLT_UNSAT) {
        const bool made = check_refutation(e, id + " assuming");
        EXPECT_TRUE(made || trivial) << id << " assuming: no refutation";
        refutations += made;
      }
      zolt_destroy_env(e);
      if (plain != ZOLT_UNSAT) {
        continue;
      }
      for (const char* mode : {"2", "3"}) {
        zolt_env c = replay_env(mode);
        Problem q = fam.gen(c, seed, "", 1);
        for (zolt_term t : q.assertions) {
          zolt_assert_formula(c, t);
        }
        ASSERT_EQ(zolt_solve(c), ZOLT_UNSAT) << id << " mode " << mode;
        size_t n = 0;
        Greedy greedy;
        zolt_term* core = std::string(mode) == "2" ? zolt_get_unsat_core_ext(c, &n, greedy_extract, &greedy)
                                                   : zolt_get_unsat_core(c, &n);
        EXPECT_EQ(greedy.error, "") << id;
        add_core(oracle, c, q, core, n, id + " mode " + mode + " core");
        zolt_destroy_env(c);
      }
    }
  }
  EXPECT_GT(refutations, 10);
  const std::vector<std::string> answers =
      smt_diff::oracle_answers(smt_diff::with_query_limit("z3 -smt2"), oracle.text, oracle.what.size()).answers;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_NE(answers[i], "sat") << oracle.what[i] << ": the core is satisfiable";
  }
}

// Larger random refutations share premises deeply: discarding a subproof
// then reaches some nodes along several cut paths at once (seed 11 did).
TEST(SmtDiffProofs, LargerRefutationsCompact) {
  int refutations = 0;
  for (uint32_t seed = 9; seed <= 12; ++seed) {
    const std::string id = "cnf3 scale 5 seed " + std::to_string(seed);
    zolt_env e = replay_env("1");
    Problem p = gen_cnf3(e, seed, "", 5);
    for (zolt_term t : p.assertions) {
      zolt_assert_formula(e, t);
    }
    if (zolt_solve(e) == ZOLT_UNSAT) {
      refutations += check_refutation(e, id);
    }
    zolt_destroy_env(e);
  }
  EXPECT_GT(refutations, 0);
}

}  // namespace proof_replay
