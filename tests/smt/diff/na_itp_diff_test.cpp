// Interpolation over non-linear lemmas: generated QF_NRA problems in three
// interpolation groups, whose products are local to one side (a side's
// atoms use its own variable and the shared one), are solved with
// interpolation on; for every unsatisfiable one and every split of the
// groups into A and B the interpolant I is checked by z3: A implies I,
// I and B are unsatisfiable, and I mentions only symbols of both sides. A
// lemma that mixes the sides must fail the request with its error, never
// give an interpolant (the Boolean side puts an atom over shared symbols on
// B, so a lemma with such an atom and an A-local one is refused). The
// theory lemmas of every check of the plain
// families (tangent and bound lemmas among them) are valid for z3.
// TELD_NA_DIFF_SEEDS sets the number of seeds (default 8).

#include "generators.h"
#include "na_generators.h"
#include "oracle_script.h"
#include "smt/api/zoltrix.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace na_diff;
using smt_diff::smt_tokens;

std::string z3(const std::string& body) {
  const std::string out = smt_test::run_solver_text("z3 -smt2 -t:4000", "(set-logic ALL)\n" + body + "(check-sat)\n");
  if (out.find("(error") != std::string::npos) {
    ADD_FAILURE() << out << body;
  }
  return out.compare(0, 5, "unsat") == 0 ? "unsat" : out.compare(0, 3, "sat") == 0 ? "sat" : "unknown";
}

// Variables r0 (side A), r1 (shared), r2 (side B); groups 0 and 1 hold
// atoms of side A, group 2 atoms of side B.
struct ItpProblem {
  NaProblem p;
  std::vector<int> group;  // per clause
};

ItpProblem gen_itp(uint32_t seed) {
  NaGen g(seed * 48271u + 17u);
  ItpProblem out;
  out.p.nvars = 3;
  auto side = [&](int own, int grp) {
    const long lo = g.pick(-2, 2);
    out.p.clauses.push_back({Atom{{Monomial{1, {own}}}, ">=", lo}});
    out.group.push_back(grp);
    out.p.clauses.push_back({Atom{{Monomial{1, {own}}}, "<=", lo + g.pick(1, 3)}});
    out.group.push_back(grp);
    Atom a{{Monomial{g.pick(1, 2), {own, 1}}}, g.pick(0, 1) ? ">=" : "<=", g.pick(-4, 4)};
    if (g.pick(0, 2) == 0) {
      a.sum.push_back(Monomial{g.pick(-2, 2), {1}});
    }
    out.p.clauses.push_back({a});
    out.group.push_back(grp == 2 ? 2 : static_cast<int>(g.pick(0, 1)));
  };
  side(0, 0);
  side(2, 2);
  if (g.pick(0, 1)) {
    out.p.clauses.push_back({Atom{{Monomial{1, {0, 0}}, Monomial{g.pick(-2, 2), {1}}}, g.rel(false), g.pick(-3, 5)}});
    out.group.push_back(1);
  }
  return out;
}

// Seeds 1 to three times the family seed count, in three test cases of a
// third each, so that each stays short (every interpolant goes to z3 twice).
class NaItpDiff : public ::testing::TestWithParam<uint32_t> {};

TEST_P(NaItpDiff, InterpolantsOfNonLinearRefutationsHoldForZ3) {
  int unsat = 0, interpolants = 0, mixed = 0, unknowns = 0;
  for (uint32_t seed = GetParam() * seeds() + 1; seed <= (GetParam() + 1) * seeds(); ++seed) {
    const ItpProblem ip = gen_itp(seed);
    const NaProblem& p = ip.p;
    const std::string id = "itp seed " + std::to_string(seed);
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "interpolation", "true");
    zolt_env e = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    Deadline d{std::chrono::steady_clock::now() + std::chrono::milliseconds(500)};
    zolt_set_termination_test(e, &Deadline::test, &d);
    int groups[3];
    for (int& gr : groups) {
      gr = zolt_create_itp_group(e);
    }
    // Read for the declarations only.
    ASSERT_FALSE(ZOLT_ERROR_TERM(zolt_from_smtlib2(e, p.declarations().c_str()))) << zolt_last_error_message(e);
    std::string text[3];
    for (std::size_t i = 0; i < p.clauses.size(); ++i) {
      const int gi = ip.group[i];
      zolt_set_itp_group(e, groups[gi]);
      const std::string c = p.clause(p.clauses[i]);
      text[gi] += "(assert " + c + ")\n";
      zolt_term t = zolt_from_string(e, c.c_str());
      ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << zolt_last_error_message(e);
      ASSERT_EQ(zolt_assert_formula(e, t), 0) << zolt_last_error_message(e);
    }
    const zolt_result r = zolt_solve(e);
    if (r != ZOLT_UNSAT) {
      unknowns += r == ZOLT_UNKNOWN;
      if (r == ZOLT_SAT) {
        EXPECT_NE(z3(p.script()), "unsat") << id;
      }
      zolt_destroy_env(e);
      continue;
    }
    ++unsat;
    EXPECT_NE(z3(p.script()), "sat") << id << "\n" << p.script();
    // Each split of the groups into a non-empty A and a non-empty B.
    for (int mask = 1; mask < 7; ++mask) {
      std::vector<int> a_groups;
      std::string a_text, b_text;
      for (int gi = 0; gi < 3; ++gi) {
        if (mask & (1 << gi)) {
          a_groups.push_back(groups[gi]);
          a_text += text[gi];
        } else {
          b_text += text[gi];
        }
      }
      zolt_term itp = zolt_get_interpolant(e, a_groups.data(), a_groups.size());
      if (ZOLT_ERROR_TERM(itp)) {
        const std::string msg = zolt_last_error_message(e);
        EXPECT_TRUE(msg.find("uncolorable") != std::string::npos) << id << " mask " << mask << ": " << msg;
        ++mixed;
        continue;
      }
      ++interpolants;
      const std::string i_text = smt_diff::smtlib(e, itp);
      EXPECT_NE(z3(p.declarations() + a_text + "(assert (not " + i_text + "))\n"), "sat")
          << id << " mask " << mask << ": A does not imply " << i_text;
      EXPECT_NE(z3(p.declarations() + b_text + "(assert " + i_text + ")\n"), "sat")
          << id << " mask " << mask << ": " << i_text << " and B are satisfiable";
      const std::set<std::string> a_names = smt_tokens(a_text), b_names = smt_tokens(b_text);
      for (int v = 0; v < p.nvars; ++v) {
        const std::string n = p.name(v);
        if (smt_tokens(i_text).count(n)) {
          EXPECT_TRUE(a_names.count(n) && b_names.count(n)) << id << " mask " << mask << ": " << n << " in " << i_text;
        }
      }
    }
    zolt_destroy_env(e);
  }
  std::printf("interpolation: %d unsat, %d interpolants, %d mixed refusals, %d unknown\n", unsat, interpolants, mixed,
              unknowns);
  EXPECT_GT(interpolants, 0);
}

INSTANTIATE_TEST_SUITE_P(Thirds, NaItpDiff, ::testing::Range<uint32_t>(0, 3));

// Every theory lemma of the checks of the plain families is valid: z3
// finds its negation unsatisfiable.
TEST(NaLemmaDiff, TheoryLemmasAreValid) {
  int lemmas = 0;
  for (const NaFamily& fam : na_families()) {
    // The printer writes integer numerals under to_real: logic ALL.
    std::string script = "(set-logic ALL)\n";
    std::vector<std::string> blocks;
    int here = 0;
    for (uint32_t seed = 1; seed <= seeds() / 2 + 1; ++seed) {
      const NaProblem p = fam.gen(seed, 1);
      zolt_config cfg = zolt_create_config();
      zolt_set_option(cfg, "dpll.store_tlemmas", "true");
      zolt_env e = zolt_create_env(cfg);
      zolt_destroy_config(cfg);
      Deadline d{std::chrono::steady_clock::now() + std::chrono::milliseconds(300)};
      zolt_set_termination_test(e, &Deadline::test, &d);
      ASSERT_EQ(zolt_assert_formula(e, zolt_from_smtlib2(e, p.script().c_str())), 0);
      zolt_solve(e);
      size_t n = 0;
      zolt_term* ls = zolt_get_theory_lemmas(e, &n);
      for (size_t i = 0; i < n && here < 60; ++i, ++here) {
        blocks.push_back("(push 1)\n" + p.declarations() + "(assert (not " + smt_diff::smtlib(e, ls[i]) +
                         "))\n(check-sat)\n(pop 1)\n");
        script += blocks.back();
      }
      zolt_free(ls);
      zolt_destroy_env(e);
    }
    lemmas += here;
    const smt_diff::OracleAnswers got =
        smt_diff::oracle_answers("z3 -smt2 -t:2000", script, static_cast<std::size_t>(here));
    for (const std::string& line : smt_test::split_lines(got.text)) {
      ASSERT_EQ(line.find("(error"), std::string::npos) << fam.name << ": " << line;
    }
    for (std::size_t i = 0; i < got.answers.size(); ++i) {
      if (got.answers[i] == "sat") {
        ADD_FAILURE() << fam.name << ": lemma " << i << " is not valid\n" << blocks[i];
      }
    }
  }
  std::printf("%d theory lemmas checked\n", lemmas);
}

}  // namespace
