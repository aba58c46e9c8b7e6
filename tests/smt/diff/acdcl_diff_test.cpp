// Differential harness of the interval search (theory.fp.mode 2): the QF_FP
// families of fp_generators.h solved plainly, under assumptions and under a
// backtrack point with one more assertion, under every conflict
// generalisation level. A mode-2 answer must equal the eager solver's (mode
// 1) and the oracles'; every mode-2 model must make each assertion true
// under zolt_model_eval and satisfy the oracles with its values. Mode 2
// may decline (an operation the intervals do not cover, or its time
// limit): such a run answers unknown with a message, never sat or unsat.
// Every theory conflict of mode 2 (dumped by debug.dump_theory_lemmas) must
// be unsatisfiable for z3. On some seeds mode 2 makes proofs: each interval
// proof is checked to derive the empty clause as it is made (a debug-build
// invariant of the solver), every unsat answer exports a proof whose
// floating-point steps keep their shape, and sampled interval lemmas of it
// ("fp-icp-lemma", clauses of bounds) must be valid for z3.
// TELD_ACDCL_DIFF_SEEDS lists seeds to replay, TELD_DIFF_SEEDS sets their
// number (CI: a few chosen seeds per family).

#include "fp_generators.h"
#include "in_directory.h"
#include "mode_diff.h"
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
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

// What the proofs of mode 2 showed over a family.
struct ProofTally {
  int proofs = 0;    // unsat answers with an exported proof
  int fp_steps = 0;  // floating-point nodes in them
  int lemmas = 0;    // interval lemmas sent to the oracle
  int none = 0;      // unsat answers without a proof
};

// Walks the exported proof of an unsat answer: each floating-point node
// keeps its shape (a hypothesis has its literal, a resolution a premise
// and then pivot and premise pairs), and the interval lemmas of every
// sample-th proof go to the oracle as clauses that must be valid.
void check_exported_proof(zolt_env e, const BvProblem& p, const std::string& what, Script& lemmas, ProofTally& tally) {
  zolt_proof_manager pm = zolt_get_proof_manager(e);
  if (!pm.impl) {
    // An answer found before the search (the preprocessing's) has none.
    ++tally.none;
    return;
  }
  zolt_proof root = zolt_get_proof(pm);
  if (!root.impl) {
    ADD_FAILURE() << what << ": no proof: " << zolt_last_error_message(e);
    zolt_destroy_proof_manager(pm);
    return;
  }
  ++tally.proofs;
  std::set<std::size_t> seen;
  std::vector<zolt_proof> todo{root};
  int sent = 0;
  while (!todo.empty()) {
    const zolt_proof n = todo.back();
    todo.pop_back();
    if (zolt_proof_is_term(n) || !seen.insert(zolt_proof_id(n)).second) {
      continue;
    }
    const std::string rule = zolt_proof_get_name(n);
    const int arity = zolt_proof_get_arity(n);
    std::vector<zolt_proof> kids;
    for (int i = 0; i < arity; ++i) {
      kids.push_back(zolt_proof_get_child(n, i));
      todo.push_back(kids.back());
    }
    if (rule.rfind("fp-", 0) != 0) {
      continue;
    }
    ++tally.fp_steps;
    if (rule == "fp-hyp") {
      EXPECT_TRUE(arity == 1 && zolt_proof_is_term(kids[0])) << what << ": fp-hyp of " << arity;
    } else if (rule == "fp-acdcl-res") {
      EXPECT_TRUE(arity % 2 == 1) << what << ": fp-acdcl-res of " << arity;
      for (int i = 1; i < arity; i += 2) {
        EXPECT_TRUE(zolt_proof_is_term(kids[i])) << what << ": pivot " << i << " is no term";
      }
    } else if (rule == "fp-icp-lemma") {
      std::string clause = "(or false";
      for (const zolt_proof k : kids) {
        ASSERT_TRUE(zolt_proof_is_term(k)) << what << ": an interval lemma holds a step";
        clause += " " + smtlib(e, zolt_proof_get_term(k));
      }
      clause += ")";
      // A few lemmas of each proof, the first ones met.
      if (sent < 3) {
        ++sent;
        ++tally.lemmas;
        lemmas.block(p.decls + "(assert (not " + clause + "))\n", "(check-sat)", what + " lemma " + clause,
                     Expect::Unsat);
      }
    }
  }
  zolt_destroy_proof_manager(pm);
}

// One problem in one mode: plain, under the assumptions, with the extra
// assertion; mode 2's models are checked and sent to the oracle.
AcdclRun acdcl_solve(const BvProblem& p, const std::string& id, int mode, int gen, Script& models, bool proofs = false,
                     Script* lemmas = nullptr, ProofTally* tally = nullptr) {
  AcdclRun out;
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "model_generation", "true");
  if (proofs) {
    zolt_set_option(cfg, "proof_generation", "true");
  }
  if (mode == 2) {
    zolt_set_option(cfg, "debug.dump_theory_lemmas", "true");
  }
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
    if (r == ZOLT_UNSAT && proofs && lemmas && tally) {
      check_exported_proof(e, p, id + " " + what, *lemmas, *tally);
    }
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
  // Seed 19 makes proofs with interval steps in both families.
  return {1, 2, 3, 4, 19};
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
  Script conflicts("ALL");
  ProofTally tally;
  int answered = 0, sat = 0, unsat = 0, declined = 0, unsupported = 0;
  for (uint32_t seed : acdcl_seeds()) {
    const BvProblem p = fam.gen(seed, 1);
    const std::string id = std::string(fam.name) + " seed " + std::to_string(seed);
    const AcdclRun ref = acdcl_solve(p, id + " mode 1", 1, 2, models);
    ASSERT_EQ(ref.answers.size(), 3u);
    const int gen = static_cast<int>(seed % 4);
    // Proofs on seeds 0-3, 8-11, ...: every generalisation level meets both.
    const bool proofs = seed / 4 % 2 == 0;
    TeldTempDir dir("teld_acdcl_diff");
    ASSERT_TRUE(dir.made());
    AcdclRun r;
    {
      InDirectory in(dir.str());
      r = acdcl_solve(p, id + " mode 2 generalization " + std::to_string(gen) + (proofs ? " proofs" : ""), 2, gen,
                      models, proofs, &conflicts, &tally);
    }
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
    if (std::getenv("TELD_ACDCL_DIFF_VERBOSE")) {
      std::printf("%s: %d proofs so far, %d floating-point steps\n", id.c_str(), tally.proofs, tally.fp_steps);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::string text = teld_read_file(entry.path().string());
      const std::string check = "(check-sat)\n";
      if (text.size() >= check.size() && text.compare(text.size() - check.size(), check.size(), check) == 0) {
        text.resize(text.size() - check.size());
      }
      // The system knows four rounding modes (no nearest-ties-away): its
      // lemma that a mode term is one of them is valid only so.
      for (std::size_t at = text.find("(declare-fun "); at != std::string::npos;
           at = text.find("(declare-fun ", at + 1)) {
        const std::size_t from = at + std::string("(declare-fun ").size();
        const std::size_t end = text.find('\n', from);
        const std::string line = text.substr(from, end - from);
        const std::string mode = " () RoundingMode)";
        if (line.size() > mode.size() && line.compare(line.size() - mode.size(), mode.size(), mode) == 0) {
          text += "(assert (not (= RNA " + line.substr(0, line.find(' ')) + ")))\n";
        }
      }
      conflicts.block(text, "(check-sat)", id + " " + entry.path().filename().string(), Expect::Unsat);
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
      "queries; %d proofs (%d floating-point steps, %d lemmas sampled, %d unsat answers without one); %zu "
      "conflicts and lemmas for the oracle\n",
      fam.name, answered, sat, unsat, declined, unsupported, models.queries.size(), tally.proofs, tally.fp_steps,
      tally.lemmas, tally.none, conflicts.queries.size());
  run_oracle("z3 -smt2", script);
  run_oracle("cvc5 --lang smt2 --incremental --fp-exp", script);
  if (std::getenv("TELD_ACDCL_DIFF_VERBOSE")) {
    std::printf("%s", models.text.c_str());
  }
  if (!models.queries.empty()) {
    run_oracle("z3 -smt2", models);
  }
  if (!conflicts.queries.empty()) {
    run_oracle("z3 -smt2", conflicts);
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
