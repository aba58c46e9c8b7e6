// Differential harness of the lazy bit-blasting solvers: the QF_BV and
// QF_UFBV families of bv_generators.h with theory.bv.eager off, and the
// QF_FP and QF_UFFP families of fp_generators.h with theory.fp.mode 0 (the
// FP/BV combination off), each in the three bit-blast modes, plainly, under
// assumptions and under a backtrack point with one more assertion. Their
// answers must equal the eager solver's and the oracles', every model must
// make each assertion true and satisfy the oracles, and every theory
// conflict the runs report (dumped by debug.dump_theory_lemmas) must be
// unsatisfiable for z3. TELD_LAZY_DIFF_SEEDS lists seeds to replay,
// TELD_DIFF_SEEDS sets their number (3 by default).

#include "bv_generators.h"
#include "fp_generators.h"
#include "mode_diff.h"
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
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
};

std::vector<LazyFamily> lazy_families() {
  std::vector<LazyFamily> out;
  for (const auto& f : bv_families()) {
    if (f.name == std::string("qf_bv") || f.name == std::string("qf_ufbv")) {
      out.push_back({f.name,
                     f.gen,
                     "theory.bv.bit_blast_mode",
                     {},
                     {{"theory.bv.eager", "false"}},
                     "cvc5 --lang smt2 --incremental"});
    }
  }
  for (const auto& f : fp_families()) {
    if (f.name == std::string("qf_fp") || f.name == std::string("qf_uffp")) {
      out.push_back({f.name,
                     f.gen,
                     "theory.fp.bit_blast_mode",
                     {{"theory.fp.mode", "1"}},
                     {{"theory.fp.mode", "0"}, {"theory.fp.bv_combination_enabled", "false"}},
                     "cvc5 --lang smt2 --incremental --fp-exp"});
    }
  }
  return out;
}

// Runs in a fresh directory, so that the dumped conflicts are this run's.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    if (getcwd(old_, sizeof old_) == nullptr || chdir(dir.c_str()) != 0) {
      ADD_FAILURE() << "cannot enter " << dir;
      old_[0] = 0;
    }
  }
  ~InDirectory() {
    if (old_[0] && chdir(old_) != 0) {
      ADD_FAILURE() << "cannot go back to " << old_;
    }
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  char old_[4096];
};

class SmtLazyDiff : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SmtLazyDiff, AgreesWithTheEagerSolverAndTheOracles) {
  const LazyFamily fam = lazy_families()[GetParam()];
  Script script("ALL");
  Script conflicts("ALL");
  int sat = 0;
  int unsat = 0;
  for (uint32_t seed : family_seeds("TELD_LAZY_DIFF_SEEDS", 3)) {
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

INSTANTIATE_TEST_SUITE_P(Families, SmtLazyDiff, ::testing::Range<std::size_t>(0, lazy_families().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string n = lazy_families()[info.param].name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
