// Differential harness of the lazy bit-blasting solvers: the QF_BV and
// QF_UFBV families of bv_generators.h with theory.bv.eager off, and the
// QF_FP and QF_UFFP families of fp_generators.h with theory.fp.mode 0 (the
// FP/BV combination off), each in the three bit-blast modes, plainly, under
// assumptions and under a backtrack point with one more assertion. Their
// answers must equal the eager solver's and the oracles', every model must
// make each assertion true and satisfy the oracles, and every theory
// conflict the runs report (dumped by debug.dump_theory_lemmas) must be
// unsatisfiable for z3. TELD_LAZY_DIFF_SEEDS lists seeds to replay,
// TELD_DIFF_SEEDS sets their number (CI: three chosen seeds per family). Interpolants of the
// lazy bit-vector solver through the flat interface are checked by z3 too
// (TELD_LAZY_ITP_SEEDS, 8 seeds by default).

#include "bv_generators.h"
#include "fp_generators.h"
#include "in_directory.h"
#include "mode_diff.h"
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace smt_diff;

using Options = std::vector<std::pair<std::string, std::string>>;

struct LazyFamily {
  std::string name;
  std::function<BvProblem(uint32_t, unsigned)> gen;
  const char* mode_key;
  Options eager;  // the reference run, in bit-blast mode 1
  Options lazy;   // the lazy runs, in every bit-blast mode
  const char* cvc5;
  // The seeds CI runs when no variable names others: for the floating-point
  // families three quick ones (seed 3 of QF_FP alone takes seconds).
  std::vector<uint32_t> ci_seeds;
};

std::vector<uint32_t> seeds_of(const LazyFamily& fam) {
  if (std::getenv("TELD_LAZY_DIFF_SEEDS") || std::getenv("TELD_DIFF_SEEDS")) {
    return family_seeds("TELD_LAZY_DIFF_SEEDS", 3);
  }
  return fam.ci_seeds;
}

std::vector<LazyFamily> lazy_families() {
  std::vector<LazyFamily> out;
  for (const auto& f : bv_families()) {
    if (f.name == std::string("qf_bv") || f.name == std::string("qf_ufbv")) {
      out.push_back({f.name,
                     f.gen,
                     "theory.bv.bit_blast_mode",
                     {},
                     {{"theory.bv.eager", "false"}},
                     "cvc5 --lang smt2 --incremental",
                     {1, 2, 3}});
    }
  }
  for (const auto& f : fp_families()) {
    if (f.name == std::string("qf_fp") || f.name == std::string("qf_uffp")) {
      out.push_back(
          {f.name,
           f.gen,
           "theory.fp.bit_blast_mode",
           {{"theory.fp.mode", "1"}},
           {{"theory.fp.mode", "0"}, {"theory.fp.bv_combination_enabled", "false"}},
           "cvc5 --lang smt2 --incremental --fp-exp",
           // Seed 12 of QF_UFFP pins a rounding mode to a
           // value its solver has moved from by the model.
           f.name == std::string("qf_uffp") ? std::vector<uint32_t>{1, 2, 6, 12} : std::vector<uint32_t>{1, 2, 6}});
    }
  }
  return out;
}

class SmtLazyDiff : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SmtLazyDiff, AgreesWithTheEagerSolverAndTheOracles) {
  const LazyFamily fam = lazy_families()[GetParam()];
  Script script("ALL");
  Script conflicts("ALL");
  int sat = 0;
  int unsat = 0;
  for (uint32_t seed : seeds_of(fam)) {
    const std::string id = fam.name + " seed " + std::to_string(seed);
    const BvProblem p = fam.gen(seed, 1);
    const ModeRun eager =
        ModeDiff(p, id + " eager", script, fam.mode_key, "TELD_LAZY_DIFF_OPTIONS").with(fam.eager).run(1);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
    ASSERT_EQ(eager.answers.size(), 3u) << id;
    TeldTempDir dir("teld_lazy_diff");
    ASSERT_TRUE(dir.made());
    {
      InDirectory in(dir.str());
      Options lazy = fam.lazy;
      lazy.push_back({"debug.dump_theory_lemmas", "true"});
      for (int mode : {0, 1, 2}) {
        const ModeRun r =
            ModeDiff(p, id + " lazy", script, fam.mode_key, "TELD_LAZY_DIFF_OPTIONS").with(lazy).run(mode);
        if (::testing::Test::HasFatalFailure()) {
          return;
        }
        EXPECT_EQ(r.answers, eager.answers) << id << " mode " << mode << ": lazy and eager disagree";
      }
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::string text = teld_read_file(entry.path().string());
      const std::string check = "(check-sat)\n";
      if (text.size() >= check.size() && text.compare(text.size() - check.size(), check.size(), check) == 0) {
        text.resize(text.size() - check.size());
      }
      conflicts.block(text, "(check-sat)", id + " " + entry.path().filename().string(), Expect::Unsat);
    }
    sat += eager.answers[0] == ZOLT_SAT;
    unsat += eager.answers[0] == ZOLT_UNSAT;
    std::string lits;
    for (const std::string& l : p.assumptions) {
      lits.append(l).append(" ");
    }
    script.block(p.decls + asserted(p.assertions), "(check-sat)", id, Expect::Compare, eager.answers[0]);
    script.block(p.decls + asserted(p.assertions), "(check-sat-assuming (" + lits + "))", id + " assuming",
                 Expect::Compare, eager.answers[1]);
    std::vector<std::string> more = p.assertions;
    more.push_back(p.extra);
    script.block(p.decls + asserted(more), "(check-sat)", id + " extra", Expect::Compare, eager.answers[2]);
  }
  std::printf("%s: %zu oracle queries, %zu theory conflicts; %d sat, %d unsat\n", fam.name.c_str(),
              script.queries.size(), conflicts.queries.size(), sat, unsat);
  run_oracle("z3 -smt2", script);
  if (!conflicts.queries.empty()) {
    run_oracle("z3 -smt2", conflicts);
  }
  run_oracle(fam.cvc5, script);
}

// The names a problem declares.
std::vector<std::string> declared(const std::string& decls) {
  std::vector<std::string> names;
  for (const char* key : {"(declare-const ", "(declare-fun "}) {
    for (std::size_t at = decls.find(key); at != std::string::npos; at = decls.find(key, at + 1)) {
      const std::size_t from = at + std::string(key).size();
      names.push_back(decls.substr(from, decls.find_first_of(" )", from) - from));
    }
  }
  return names;
}

bool has_token(const std::string& text, const std::string& name) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const auto delim = [](char c) { return c == ' ' || c == '(' || c == ')' || c == '\n'; };
    const bool left = at == 0 || delim(text[at - 1]);
    const std::size_t end = at + name.size();
    if (left && (end == text.size() || delim(text[end]))) {
      return true;
    }
  }
  return false;
}

// zolt_get_interpolant with the lazy solver on the QF_BV and QF_UFBV
// problems, their assertions (the extra one and the assumptions asserted
// too) dealt into two groups: for each unsatisfiable one and each side as
// A, z3 finds A and not I, and B and I, unsatisfiable, and I names only
// symbols of both sides. The interpolation modes rotate over the seeds.
TEST(SmtLazyItp, InterpolantsOfGroupedProblemsHoldForZ3) {
  Script script("ALL");
  int unsat = 0;
  int interpolants = 0;
  for (const auto& fam : bv_families()) {
    if (fam.name != std::string("qf_bv") && fam.name != std::string("qf_ufbv")) {
      continue;
    }
    for (uint32_t seed : family_seeds("TELD_LAZY_ITP_SEEDS", 8)) {
      const std::string id = std::string(fam.name) + " itp seed " + std::to_string(seed);
      const BvProblem p = fam.gen(seed, 1);
      std::vector<std::string> facts = p.assertions;
      facts.push_back(p.extra);
      facts.insert(facts.end(), p.assumptions.begin(), p.assumptions.end());
      zolt_config cfg = zolt_create_config();
      zolt_set_option(cfg, "interpolation", "true");
      zolt_set_option(cfg, "theory.bv.eager", "false");
      const std::string key = std::to_string(seed % 5);
      zolt_set_option(cfg, "theory.bv.interpolation_mode", key.c_str());
      zolt_env e = zolt_create_env(cfg);
      zolt_destroy_config(cfg);
      const int groups[2] = {zolt_create_itp_group(e), zolt_create_itp_group(e)};
      ASSERT_FALSE(ZOLT_ERROR_TERM(zolt_from_smtlib2(e, p.decls.c_str()))) << zolt_last_error_message(e);
      std::string text[2];
      for (std::size_t i = 0; i < facts.size(); ++i) {
        zolt_set_itp_group(e, groups[i % 2]);
        text[i % 2] += "(assert " + facts[i] + ")\n";
        zolt_term t = zolt_from_string(e, facts[i].c_str());
        ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << id << ": " << zolt_last_error_message(e);
        ASSERT_EQ(zolt_assert_formula(e, t), 0) << id << ": " << zolt_last_error_message(e);
      }
      const zolt_result r = zolt_solve(e);
      ASSERT_NE(r, ZOLT_UNKNOWN) << id << ": " << zolt_last_error_message(e);
      script.block(p.decls + text[0] + text[1], "(check-sat)", id, Expect::Compare, r);
      if (r == ZOLT_UNSAT) {
        ++unsat;
        for (int side = 0; side < 2; ++side) {
          zolt_term itp = zolt_get_interpolant(e, &groups[side], 1);
          ASSERT_FALSE(ZOLT_ERROR_TERM(itp)) << id << " side " << side << ": " << zolt_last_error_message(e);
          ++interpolants;
          const std::string i_text = smtlib(e, itp);
          const std::string& a_text = text[side];
          const std::string& b_text = text[1 - side];
          script.block(p.decls + a_text + "(assert (not " + i_text + "))\n", "(check-sat)",
                       id + " side " + std::to_string(side) + " mode key " + key + ": A and not I", Expect::Unsat);
          script.block(p.decls + b_text + "(assert " + i_text + ")\n", "(check-sat)",
                       id + " side " + std::to_string(side) + " mode key " + key + ": B and I", Expect::Unsat);
          for (const std::string& n : declared(p.decls)) {
            if (has_token(i_text, n)) {
              EXPECT_TRUE(has_token(a_text, n) && has_token(b_text, n)) << id << ": " << n << " in " << i_text;
            }
          }
        }
      }
      zolt_destroy_env(e);
    }
  }
  std::printf("lazy bv interpolation: %d unsat, %d interpolants, %zu oracle queries\n", unsat, interpolants,
              script.queries.size());
  run_oracle("z3 -smt2", script);
}

INSTANTIATE_TEST_SUITE_P(Families, SmtLazyDiff, ::testing::Range<std::size_t>(0, lazy_families().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string n = lazy_families()[info.param].name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
