// Differential harness of the interval search (theory.fp.mode 2): the QF_FP
// families of fp_generators.h solved plainly, under assumptions and under a
// backtrack point with one more assertion, under every conflict
// generalisation level. A mode-2 answer must equal the eager solver's (mode
// 1) and the oracles'; every mode-2 model must make each assertion true
// under zolt_model_eval and satisfy the oracles with its values. Mode 2
// may decline (an operation the intervals do not cover, or its time
// limit): such a run answers unknown with a message, never sat or unsat.
// TELD_ACDCL_DIFF_SEEDS lists seeds to replay, TELD_DIFF_SEEDS sets their
// number (CI: a few chosen seeds per family).

#include "fp_generators.h"
#include "mode_diff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace smt_diff;

struct AcdclDeadline {
  std::chrono::steady_clock::time_point end;
  static int test(void* self) { return std::chrono::steady_clock::now() > static_cast<AcdclDeadline*>(self)->end; }
};

// The time a mode-2 solve may take (TELD_ACDCL_DIFF_MS, default 1000).
long acdcl_time_limit_ms() {
  const char* s = std::getenv("TELD_ACDCL_DIFF_MS");
  return s ? std::strtol(s, nullptr, 10) : 1000;
}

struct AcdclRun {
  std::vector<zolt_result> answers;
  std::vector<std::string> messages;
};

// One problem in one mode: plain, under the assumptions, with the extra
// assertion; mode 2's models are checked and sent to the oracle.
AcdclRun acdcl_solve(const BvProblem& p, const std::string& id, int mode, int gen, Script& models) {
  AcdclRun out;
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "model_generation", "true");
  zolt_set_option(cfg, "theory.fp.mode", std::to_string(mode).c_str());
  zolt_set_option(cfg, "theory.fp.acdcl_conflict_generalization", std::to_string(gen).c_str());
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  AcdclDeadline d;
  zolt_set_termination_test(e, &AcdclDeadline::test, &d);
  EXPECT_FALSE(ZOLT_ERROR_TERM(zolt_from_smtlib2(e, p.decls.c_str()))) << id << ": " << zolt_last_error_message(e);
  std::vector<zolt_term> assertions, assumptions;
  for (const std::string& f : p.assertions) {
    assertions.push_back(zolt_from_string(e, f.c_str()));
    EXPECT_EQ(zolt_assert_formula(e, assertions.back()), 0) << id << ": " << zolt_last_error_message(e);
  }
  for (const std::string& a : p.assumptions) {
    assumptions.push_back(zolt_from_string(e, a.c_str()));
  }
  auto answer = [&](zolt_result r, const std::vector<zolt_term>& also, const std::vector<std::string>& also_text,
                    const char* what) {
    out.answers.push_back(r);
    out.messages.push_back(r == ZOLT_UNKNOWN ? zolt_last_error_message(e) : "");
    if (r != ZOLT_SAT || mode != 2) {
      return;
    }
    zolt_model m = zolt_get_model(e);
    ASSERT_FALSE(ZOLT_ERROR_MODEL(m)) << id << ": " << zolt_last_error_message(e);
    std::vector<zolt_term> all = assertions;
    all.insert(all.end(), also.begin(), also.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(zolt_model_eval(m, all[i]).impl, zolt_make_true(e).impl)
          << id << " " << what << ": formula " << i << " is not true in the model";
    }
    std::string values;
    for (const std::string& o : p.observables) {
      zolt_term v = zolt_model_eval(m, zolt_from_string(e, o.c_str()));
      if (ZOLT_ERROR_TERM(v)) {
        ADD_FAILURE() << id << " " << what << ": no value for " << o;
        continue;
      }
      values.append("(assert (= ").append(o).append(" ").append(smtlib(e, v)).append("))\n");
    }
    zolt_destroy_model(m);
    std::vector<std::string> fs = p.assertions;
    fs.insert(fs.end(), also_text.begin(), also_text.end());
    models.block(p.decls + asserted(fs) + values, "(check-sat)", id + " " + what + " model", Expect::Sat);
  };
  const auto limit = std::chrono::milliseconds(mode == 2 ? acdcl_time_limit_ms() : 60000);
  d.end = std::chrono::steady_clock::now() + limit;
  answer(zolt_solve(e), {}, {}, "plain");
  d.end = std::chrono::steady_clock::now() + limit;
  answer(zolt_solve_with_assumptions(e, assumptions.data(), assumptions.size()), assumptions, p.assumptions,
         "assuming");
  zolt_push_backtrack_point(e);
  const zolt_term extra = zolt_from_string(e, p.extra.c_str());
  EXPECT_EQ(zolt_assert_formula(e, extra), 0) << id;
  d.end = std::chrono::steady_clock::now() + limit;
  answer(zolt_solve(e), {extra}, {p.extra}, "extra");
  zolt_pop_backtrack_point(e);
  zolt_destroy_env(e);
  return out;
}

std::vector<uint32_t> acdcl_seeds() {
  if (std::getenv("TELD_ACDCL_DIFF_SEEDS") || std::getenv("TELD_DIFF_SEEDS")) {
    return family_seeds("TELD_ACDCL_DIFF_SEEDS", 8);
  }
  return {1, 2, 3, 4};
}

class SmtAcdclDiff : public ::testing::TestWithParam<const char*> {};

TEST_P(SmtAcdclDiff, AgreesWithTheEagerSolverAndTheOracles) {
  FpFamily fam{};
  for (const auto& f : fp_families()) {
    if (std::string(f.name) == GetParam()) {
      fam = f;
    }
  }
  ASSERT_NE(fam.name, nullptr);
  Script script("ALL");
  Script models("ALL");
  int answered = 0, sat = 0, unsat = 0, declined = 0, unsupported = 0;
  for (uint32_t seed : acdcl_seeds()) {
    const BvProblem p = fam.gen(seed, 1);
    const std::string id = std::string(fam.name) + " seed " + std::to_string(seed);
    const AcdclRun ref = acdcl_solve(p, id + " mode 1", 1, 2, models);
    ASSERT_EQ(ref.answers.size(), 3u);
    const int gen = static_cast<int>(seed % 4);
    const AcdclRun r = acdcl_solve(p, id + " mode 2 generalization " + std::to_string(gen), 2, gen, models);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
    ASSERT_EQ(r.answers.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      if (r.answers[i] == ZOLT_UNKNOWN) {
        ++declined;
        unsupported += r.messages[i].find("unsupported operation") != std::string::npos;
        if (std::getenv("TELD_ACDCL_DIFF_VERBOSE")) {
          std::printf("%s run %zu declined: %s\n", id.c_str(), i, r.messages[i].c_str());
        }
        EXPECT_FALSE(r.messages[i].empty()) << id << " run " << i << ": unknown without a message";
        continue;
      }
      ++answered;
      (r.answers[i] == ZOLT_SAT ? sat : unsat)++;
      EXPECT_EQ(r.answers[i], ref.answers[i]) << id << " run " << i << ": modes 2 and 1 disagree";
    }
    std::string lits;
    for (const std::string& l : p.assumptions) {
      lits.append(l).append(" ");
    }
    std::vector<std::string> more = p.assertions;
    more.push_back(p.extra);
    script.block(p.decls + asserted(p.assertions), "(check-sat)", id, Expect::Compare, r.answers[0]);
    script.block(p.decls + asserted(p.assertions), "(check-sat-assuming (" + lits + "))", id + " assuming",
                 Expect::Compare, r.answers[1]);
    script.block(p.decls + asserted(more), "(check-sat)", id + " extra", Expect::Compare, r.answers[2]);
  }
  std::printf(
      "%s in mode 2: %d answered (%d sat, %d unsat), %d declined (%d unsupported operations); %zu model "
      "queries\n",
      fam.name, answered, sat, unsat, declined, unsupported, models.queries.size());
  run_oracle("z3 -smt2", script);
  run_oracle("cvc5 --lang smt2 --incremental --fp-exp", script);
  if (std::getenv("TELD_ACDCL_DIFF_VERBOSE")) {
    std::printf("%s", models.text.c_str());
  }
  if (!models.queries.empty()) {
    run_oracle("z3 -smt2", models);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, SmtAcdclDiff, ::testing::Values("qf_fp", "qf_fp-wide"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           for (char& c : n) {
                             if (c == '-') {
                               c = '_';
                             }
                           }
                           return n;
                         });

}  // namespace
