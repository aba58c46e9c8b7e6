// Differential harness: generated propositional problems are built and
// solved through the flat interface and the same problems, written as
// SMT-LIB 2, answered by z3 and cvc5. Answers must agree; every model is
// checked by evaluating each assertion and by the oracles on the
// assertions with the model's values; every core, and the failed
// assumptions with the assertions, must be unsatisfiable for the oracles.
// Each problem is also written to an .smt2 file that zolt reads through
// zolt_from_smtlib2_file and the oracles read as it is.
// TELD_DIFF_SEEDS sets the number of seeds per family (run_many.sh).

#include "generators.h"
#include "oracle_script.h"
#include "smt/api/zoltrix.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using namespace smt_diff;

unsigned seeds_per_family() {
  const char* s = std::getenv("TELD_DIFF_SEEDS");
  return s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : 25;
}

zolt_env diff_env() {
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "model_generation", "true");
  zolt_set_option(cfg, "unsat_core_generation", "1");
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  return e;
}

// Solves one problem through the flat interface, checks its models by
// evaluation, and adds the oracle's queries to the script.
void solve_one(const Family& fam, uint32_t seed, Script& script, int& unknowns) {
  std::string id = std::string(fam.name).append(" seed ").append(std::to_string(seed));
  zolt_env e = diff_env();
  ASSERT_FALSE(ZOLT_ERROR_ENV(e));
  Problem p = fam.gen(e, seed, "", 1);
  std::string decls = declarations(p);
  std::string asserts = assertions(e, p.assertions);
  for (zolt_term t : p.assertions) {
    ASSERT_EQ(zolt_assert_formula(e, t), 0) << id << ": " << zolt_last_error_message(e);
  }
  zolt_term tt = zolt_make_true(e);

  // The model's values of every variable, as assertions for the oracle.
  auto check_model = [&](const std::vector<zolt_term>& also, const std::string& what) {
    zolt_model m = zolt_get_model(e);
    ASSERT_FALSE(ZOLT_ERROR_MODEL(m)) << id << ": " << zolt_last_error_message(e);
    for (zolt_term t : p.assertions) {
      EXPECT_EQ(zolt_model_eval(m, t).impl, tt.impl) << id << " " << what << ": assertion false in the model";
    }
    for (zolt_term t : also) {
      EXPECT_EQ(zolt_model_eval(m, t).impl, tt.impl) << id << " " << what << ": assumption false in the model";
    }
    std::string values;
    for (std::size_t i = 0; i < p.vars.size(); ++i) {
      zolt_term v = zolt_model_eval(m, p.vars[i]);
      ASSERT_FALSE(ZOLT_ERROR_TERM(v)) << id;
      values.append("(assert ")
          .append(v.impl == tt.impl ? "" : "(not ")
          .append(p.names[i])
          .append(v.impl == tt.impl ? ")\n" : "))\n");
    }
    zolt_destroy_model(m);
    script.block(decls + asserts + assertions(e, also) + values, "(check-sat)", id + " " + what + " model",
                 Expect::Sat);
  };

  zolt_result plain = zolt_solve(e);
  unknowns += plain == ZOLT_UNKNOWN;
  script.block(decls + asserts, "(check-sat)", id, Expect::Compare, plain);
  if (plain == ZOLT_SAT) {
    check_model({}, "plain");
  } else if (plain == ZOLT_UNSAT) {
    size_t n = 0;
    zolt_term* core = zolt_get_unsat_core(e, &n);
    ASSERT_NE(core, nullptr) << id << ": " << zolt_last_error_message(e);
    std::vector<zolt_term> cs(core, core + n);
    zolt_free(core);
    script.block(decls + assertions(e, cs), "(check-sat)", id + " core", Expect::Unsat);
  }

  zolt_result assumed = zolt_solve_with_assumptions(e, p.assumptions.data(), p.assumptions.size());
  unknowns += assumed == ZOLT_UNKNOWN;
  std::string lits;
  for (zolt_term t : p.assumptions) {
    lits.append(smtlib(e, t)).append(" ");
  }
  script.block(decls + asserts, "(check-sat-assuming (" + lits + "))", id + " assuming", Expect::Compare, assumed);
  if (assumed == ZOLT_SAT) {
    check_model(p.assumptions, "assuming");
  } else if (assumed == ZOLT_UNSAT) {
    size_t n = 0;
    zolt_term* failed = zolt_get_unsat_assumptions(e, &n);
    ASSERT_NE(failed, nullptr) << id << ": " << zolt_last_error_message(e);
    std::vector<zolt_term> fs(failed, failed + n);
    zolt_free(failed);
    for (zolt_term f : fs) {
      bool given = false;
      for (zolt_term a : p.assumptions) {
        given = given || a.impl == f.impl;
      }
      EXPECT_TRUE(given) << id << ": a failed assumption that was not assumed";
    }
    script.block(decls + asserts + assertions(e, fs), "(check-sat)", id + " failed assumptions", Expect::Unsat);
  }
  zolt_destroy_env(e);
}

TEST(SmtDiff, FamiliesAgreeWithOracles) {
  Script script;
  int unknowns = 0;
  unsigned seeds = seeds_per_family();
  for (const Family& fam : families()) {
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
      solve_one(fam, seed, script, unknowns);
      if (HasFatalFailure()) {
        return;
      }
    }
  }
  int sat = 0;
  int unsat = 0;
  for (const Query& q : script.queries) {
    sat += q.expect == Expect::Compare && q.zolt == ZOLT_SAT;
    unsat += q.expect == Expect::Compare && q.zolt == ZOLT_UNSAT;
  }
  std::printf("%zu oracle queries; zolt: %d sat, %d unsat, %d unknown\n", script.queries.size(), sat, unsat, unknowns);
  run_oracle("z3 -smt2", script);
  run_oracle("cvc5 --lang smt2 --incremental", script);
}

// The problems as .smt2 files: zolt reads each file into a fresh env and
// answers it; the oracles answer the same files' texts.
TEST(SmtDiff, Smt2FilesAgreeWithOracles) {
  Script script;
  unsigned seeds = seeds_per_family() < 10 ? seeds_per_family() : 10;
  for (const Family& fam : families()) {
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
      std::string id = std::string(fam.name).append(" seed ").append(std::to_string(seed)).append(" file");
      zolt_env gen = diff_env();
      ASSERT_FALSE(ZOLT_ERROR_ENV(gen));
      Problem p = fam.gen(gen, seed, "", 1);
      std::string text = "(set-logic QF_UF)\n" + declarations(p) + assertions(gen, p.assertions) + "(check-sat)\n";
      zolt_destroy_env(gen);

      char path[] = "/tmp/teld_diff_XXXXXX";
      int fd = mkstemp(path);
      ASSERT_GE(fd, 0);
      close(fd);
      std::ofstream(path) << text;
      zolt_env e = diff_env();
      FILE* f = std::fopen(path, "r");
      ASSERT_NE(f, nullptr);
      zolt_term formula = zolt_from_smtlib2_file(e, f);
      std::fclose(f);
      std::ifstream back(path);
      std::string written{std::istreambuf_iterator<char>(back), std::istreambuf_iterator<char>()};
      unlink(path);
      ASSERT_FALSE(ZOLT_ERROR_TERM(formula)) << id << ": " << zolt_last_error_message(e);
      ASSERT_EQ(zolt_assert_formula(e, formula), 0) << id;
      zolt_result r = zolt_solve(e);
      zolt_destroy_env(e);
      // The file less its logic line, as one block of the oracles' script.
      script.block(written.substr(written.find('\n') + 1), "", id, Expect::Compare, r);
    }
  }
  run_oracle("z3 -smt2", script);
  run_oracle("cvc5 --lang smt2 --incremental", script);
}

}  // namespace
