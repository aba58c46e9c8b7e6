// Floating-point interpolants against z3: the QF_FP families of
// fp_generators.h, their assertions and assumed literals dealt into two or
// three interpolation groups, solved with interpolation by the interval
// search (theory.fp.mode 2) and by lazy bit-blasting (mode 0) under each of
// the six theory.fp.interpolation_mode values (the Boolean system turning
// with them). For every unsatisfiable
// one and every split of the groups into A and B, the interpolant I of
// zolt_get_interpolant must satisfy: A and not I unsatisfiable, B and I
// unsatisfiable (z3), and I names only symbols of both sides. A request may
// fail with a message (an operation the intervals do not cover, a lemma
// that mixes the sides), never give a wrong interpolant.
// TELD_FP_ITP_SEEDS lists seeds to replay, TELD_DIFF_SEEDS sets their
// number (CI: three chosen seeds; TELD_DIFF_SEEDS=60 for a sweep);
// TELD_FP_ITP_VERBOSE prints each refusal with its problem.

#include "fp_generators.h"
#include "mode_diff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace smt_diff;

struct ItpDeadline {
  std::chrono::steady_clock::time_point end;
  static int test(void* self) { return std::chrono::steady_clock::now() > static_cast<ItpDeadline*>(self)->end; }
};

// The names the declarations introduce.
std::set<std::string> declared_names(const std::string& decls) {
  std::set<std::string> out;
  for (const char* head : {"(declare-const ", "(declare-fun "}) {
    for (std::size_t at = decls.find(head); at != std::string::npos; at = decls.find(head, at + 1)) {
      const std::size_t b = at + std::strlen(head);
      out.insert(decls.substr(b, decls.find(' ', b) - b));
    }
  }
  return out;
}

struct Counts {
  int problems = 0, unsat = 0, interpolants = 0, refused = 0, unknown = 0;
  std::map<std::string, int> messages;
};

// The problem's formulas (assertions, then the assumed literals as
// assertions) dealt into groups.
struct Grouped {
  std::vector<std::string> formulas;
  std::vector<int> group;
  int groups;
};

Grouped deal(const BvProblem& p, uint32_t seed) {
  std::mt19937 rng(seed * 2654435761u + 11u);
  Grouped g;
  g.groups = 2 + static_cast<int>(rng() % 2);
  g.formulas = p.assertions;
  g.formulas.insert(g.formulas.end(), p.assumptions.begin(), p.assumptions.end());
  for (std::size_t i = 0; i < g.formulas.size(); ++i) {
    // Every group gets a formula first.
    g.group.push_back(i < static_cast<std::size_t>(g.groups) ? static_cast<int>(i)
                                                             : static_cast<int>(rng() % g.groups));
  }
  return g;
}

void interpolate(const BvProblem& p, const Grouped& g, const std::string& id, uint32_t seed, int fp_mode, int itp_mode,
                 Script& script, Counts& n) {
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "interpolation", "true");
  zolt_set_option(cfg, "theory.fp.mode", std::to_string(fp_mode).c_str());
  zolt_set_option(cfg, "theory.fp.interpolation_mode", std::to_string(itp_mode).c_str());
  // The Boolean side's system (McMillan, symmetric, McMillan-prime) turns
  // with the seed and the mode, so that each meets every theory system.
  zolt_set_option(cfg, "dpll.interpolation_mode", std::to_string((seed + itp_mode) % 3).c_str());
  if (fp_mode == 0) {
    zolt_set_option(cfg, "theory.fp.bv_combination_enabled", "false");
  }
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  ItpDeadline d{std::chrono::steady_clock::now() + std::chrono::milliseconds(1000)};
  zolt_set_termination_test(e, &ItpDeadline::test, &d);
  std::vector<int> groups;
  for (int i = 0; i < g.groups; ++i) {
    groups.push_back(zolt_create_itp_group(e));
  }
  ASSERT_FALSE(ZOLT_ERROR_TERM(zolt_from_smtlib2(e, p.decls.c_str()))) << id << ": " << zolt_last_error_message(e);
  std::vector<std::string> text(g.groups);
  for (std::size_t i = 0; i < g.formulas.size(); ++i) {
    zolt_set_itp_group(e, groups[g.group[i]]);
    text[g.group[i]] += "(assert " + g.formulas[i] + ")\n";
    zolt_term t = zolt_from_string(e, g.formulas[i].c_str());
    ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << id << ": " << zolt_last_error_message(e);
    ASSERT_EQ(zolt_assert_formula(e, t), 0) << id << ": " << zolt_last_error_message(e);
  }
  ++n.problems;
  const zolt_result r = zolt_solve(e);
  if (r != ZOLT_UNSAT) {
    n.unknown += r == ZOLT_UNKNOWN;
    zolt_destroy_env(e);
    return;
  }
  ++n.unsat;
  std::string all;
  for (const std::string& t : text) {
    all += t;
  }
  const std::string decls = p.decls + smt_diff::four_rounding_modes(p.decls);
  script.block(decls + all, "(check-sat)", id + ": the problem", Expect::Unsat);
  const std::set<std::string> names = declared_names(p.decls);
  for (int mask = 1; mask + 1 < (1 << g.groups); ++mask) {
    std::vector<int> a_groups;
    std::string a_text, b_text;
    for (int gi = 0; gi < g.groups; ++gi) {
      if (mask & (1 << gi)) {
        a_groups.push_back(groups[gi]);
        a_text += text[gi];
      } else {
        b_text += text[gi];
      }
    }
    const std::string what = id + " A groups " + std::to_string(mask);
    // Each request gets its own time (the lazy method searches again).
    d.end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    zolt_term itp = zolt_get_interpolant(e, a_groups.data(), a_groups.size());
    if (ZOLT_ERROR_TERM(itp)) {
      const std::string msg = zolt_last_error_message(e);
      EXPECT_FALSE(msg.empty()) << what << ": a refusal without a message";
      ++n.refused;
      ++n.messages[msg.substr(0, 60)];
      if (std::getenv("TELD_FP_ITP_VERBOSE")) {
        std::printf("%s: %s\n%s;; A\n%s;; B\n%s", what.c_str(), msg.c_str(), p.decls.c_str(), a_text.c_str(),
                    b_text.c_str());
      }
      continue;
    }
    ++n.interpolants;
    const std::string i_text = smtlib(e, itp);
    script.block(decls + a_text + "(assert (not " + i_text + "))\n", "(check-sat)",
                 what + ": A does not imply " + i_text, Expect::Unsat);
    script.block(decls + b_text + "(assert " + i_text + ")\n", "(check-sat)", what + ": B and " + i_text,
                 Expect::Unsat);
    const std::set<std::string> a_names = smt_tokens(a_text), b_names = smt_tokens(b_text);
    for (const std::string& t : smt_tokens(i_text)) {
      if (names.count(t)) {
        EXPECT_TRUE(a_names.count(t) && b_names.count(t)) << what << ": " << t << " is not shared in " << i_text;
      }
    }
  }
  zolt_destroy_env(e);
}

std::vector<uint32_t> fp_itp_seeds() {
  if (std::getenv("TELD_FP_ITP_SEEDS") || std::getenv("TELD_DIFF_SEEDS")) {
    return family_seeds("TELD_FP_ITP_SEEDS", 8);
  }
  // Seeds whose problems are unsatisfiable in both modes, a few seconds
  // in all under the sanitizers.
  return {1, 4, 7};
}

class FpItpDiff : public ::testing::TestWithParam<int> {};

TEST_P(FpItpDiff, InterpolantsHoldForZ3) {
  const int fp_mode = GetParam();
  Script script("ALL");
  Counts n;
  for (const FpFamily& fam : fp_families()) {
    if (std::string(fam.name) != "qf_fp" && std::string(fam.name) != "qf_fp-wide") {
      continue;
    }
    for (uint32_t seed : fp_itp_seeds()) {
      const BvProblem p = fam.gen(seed, 1);
      const Grouped g = deal(p, seed);
      for (int itp_mode = 0; itp_mode < 6; ++itp_mode) {
        const std::string id = std::string(fam.name) + " seed " + std::to_string(seed) + " fp mode " +
                               std::to_string(fp_mode) + " itp mode " + std::to_string(itp_mode);
        interpolate(p, g, id, seed, fp_mode, itp_mode, script, n);
        if (::testing::Test::HasFatalFailure()) {
          return;
        }
      }
    }
  }
  std::printf("fp mode %d: %d problems, %d unsat, %d unknown; %d interpolants checked, %d refused\n", fp_mode,
              n.problems, n.unsat, n.unknown, n.interpolants, n.refused);
  for (const auto& [msg, k] : n.messages) {
    std::printf("  refused %d: %s\n", k, msg.c_str());
  }
  if (!script.queries.empty()) {
    run_oracle("z3 -smt2", script);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FpItpDiff, ::testing::Values(2, 0), [](const ::testing::TestParamInfo<int>& info) {
  return info.param == 2 ? std::string("interval") : std::string("lazy");
});

}  // namespace
