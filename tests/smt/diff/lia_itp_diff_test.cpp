// Interpolation over integer congruences: generated QF_LIA problems over
// words of w bits read as integers in [0, 2^w), whose atoms are products
// of a variable by a constant modulo 2^w, div and mod by constants,
// divisibility and plain sums, each side over the two shared variables and
// one of its own and true at a point of its own. A's atoms are dealt into
// two groups, asserted before and after B's (as definitions that come
// after B are). For every unsatisfiable one and each side as A,
// zolt_get_interpolant's I is checked by z3: A implies I, I and B are
// unsatisfiable, and I names only the shared variables. The integer
// options rotate over the seeds; TELD_LIA_ITP_SEEDS lists seeds to replay,
// TELD_DIFF_SEEDS sets how many (default 60).

#include "mode_diff.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace smt_diff;

struct LiaItpProblem {
  std::string decls;
  std::vector<std::string> atoms[3];  // A before B, B, A after B
};

// Each side's atoms hold at a point of its own (its shared values equal
// the other side's about half the time), so each side is satisfiable
// alone and a conflict needs both.
LiaItpProblem gen_lia_itp(uint32_t seed, long M) {
  std::mt19937 rng(seed * 7919u + 3u);
  auto pick = [&](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); };
  LiaItpProblem p;
  for (const char* n : {"x", "y", "a", "b"}) {
    p.decls += std::string("(declare-fun ") + n + " () Int)\n";
  }
  const std::string top = std::to_string(M - 1);
  auto range = [&](const std::string& v) { return "(and (<= 0 " + v + ") (<= " + v + " " + top + "))"; };
  auto num = [](long k) { return k < 0 ? "(- " + std::to_string(-k) + ")" : std::to_string(k); };
  auto mod = [](long v, long d) { return ((v % d) + d) % d; };
  // Variables x, y, own with their values at the side's point.
  auto atom = [&](const std::string& own, const long(&val)[3]) -> std::string {
    const char* names[] = {"x", "y", own.c_str()};
    const int i = static_cast<int>(pick(0, 3) % 3);
    const int j = static_cast<int>(pick(0, 2));
    const std::string v = names[i], u = names[j];
    const long vv = val[i], uv = val[j];
    switch (pick(0, 5)) {
      case 0:
      case 1: {
        // c v modulo 2^w, as a word product by a constant reads.
        const long c = pick(2, M - 1);
        return "(= (mod (* " + std::to_string(c) + " " + v + ") " + std::to_string(M) + ") " +
               std::to_string(mod(c * vv, M)) + ")";
      }
      case 2: {
        const long d = pick(2, 5);
        const long q = (vv + uv) / d;
        return pick(0, 1) ? "(= (div (+ " + v + " " + u + ") " + std::to_string(d) + ") " + std::to_string(q) + ")"
                          : "(<= (div (+ " + v + " " + u + ") " + std::to_string(d) + ") " + std::to_string(q) + ")";
      }
      case 3: {
        const long d = pick(2, 6);
        return "(= (mod " + v + " " + std::to_string(d) + ") " + std::to_string(mod(vv, d)) + ")";
      }
      case 4: {
        // Divisibility, spelt with mod: z3 has no (_ divisible d).
        const long d = pick(2, 4);
        return "(= (mod (+ " + v + " " + num(mod(-vv, d)) + ") " + std::to_string(d) + ") 0)";
      }
      default: {
        const long c = pick(-2, 2);
        const std::string s = "(+ " + v + " (* " + num(c) + " " + u + "))";
        const long sv = vv + c * uv;
        return pick(0, 1) ? "(<= " + s + " " + num(sv + pick(0, 1)) + ")"
                          : "(<= " + num(sv - pick(0, 1)) + " " + s + ")";
      }
    }
  };
  long at_a[3] = {pick(0, M - 1), pick(0, M - 1), pick(0, M - 1)};
  long at_b[3] = {pick(0, 1) ? at_a[0] : pick(0, M - 1), pick(0, 1) ? at_a[1] : pick(0, M - 1), pick(0, M - 1)};
  for (const char* v : {"x", "y"}) {
    p.atoms[0].push_back(range(v));
    p.atoms[1].push_back(range(v));
  }
  p.atoms[0].push_back(range("a"));
  p.atoms[1].push_back(range("b"));
  for (int i = static_cast<int>(pick(3, 5)); i > 0; --i) {
    const std::string f = atom("a", at_a);
    p.atoms[pick(0, 1) ? 0 : 2].push_back(f);
  }
  for (int i = static_cast<int>(pick(3, 5)); i > 0; --i) {
    p.atoms[1].push_back(atom("b", at_b));
  }
  return p;
}

// An interpolant as z3 4.8 reads it: (definitions, formula), where each
// (_ divisible k) becomes a function defined as (= (mod t k) 0).
std::pair<std::string, std::string> lia_itp_for_z3(const std::string& itp) {
  const std::string head = "(_ divisible ";
  std::string defs, body;
  std::set<std::string> moduli;
  std::size_t i = 0;
  for (std::size_t j; (j = itp.find(head, i)) != std::string::npos; i = itp.find(')', j) + 1) {
    const std::string k = itp.substr(j + head.size(), itp.find(')', j) - j - head.size());
    body += itp.substr(i, j - i) + "divisible_" + k;
    if (moduli.insert(k).second) {
      defs += "(define-fun divisible_" + k + " ((t Int)) Bool (= (mod t " + k + ") 0))\n";
    }
  }
  return {defs, body + itp.substr(i)};
}

TEST(LiaItpDiff, InterpolantsOfCongruenceConflictsHoldForZ3) {
  // ALL: interpolants with floors are written with to_int and to_real.
  Script script("ALL");
  int unsat = 0, interpolants = 0, refused = 0;
  for (uint32_t seed : family_seeds("TELD_LIA_ITP_SEEDS", 60)) {
    const long M = seed % 2 ? 8 : 16;
    const LiaItpProblem p = gen_lia_itp(seed, M);
    const std::string id = "lia itp seed " + std::to_string(seed);
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "interpolation", "true");
    zolt_set_option(cfg, "theory.la.interpolation_laz_use_floor", seed % 3 ? "true" : "false");
    zolt_set_option(cfg, "theory.la.laz_equality_elimination", (seed / 2) % 2 ? "true" : "false");
    const bool inner_bb = (seed / 4) % 2 != 0;
    const uint32_t cuts = (seed / 8) % 4;
    zolt_set_option(cfg, "theory.la.laz_internal_branch_and_bound", inner_bb ? "true" : "false");
    zolt_set_option(cfg, "theory.la.laz_cuts_from_proofs_mode", std::to_string(cuts).c_str());
    zolt_env e = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    const int groups[3] = {zolt_create_itp_group(e), zolt_create_itp_group(e), zolt_create_itp_group(e)};
    ASSERT_FALSE(ZOLT_ERROR_TERM(zolt_from_smtlib2(e, p.decls.c_str()))) << zolt_last_error_message(e);
    std::string text[3];
    for (int g = 0; g < 3; ++g) {
      zolt_set_itp_group(e, groups[g]);
      for (const std::string& a : p.atoms[g]) {
        text[g] += "(assert " + a + ")\n";
        zolt_term t = zolt_from_string(e, a.c_str());
        ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << id << ": " << zolt_last_error_message(e) << " in " << a;
        ASSERT_EQ(zolt_assert_formula(e, t), 0) << id << ": " << zolt_last_error_message(e);
      }
    }
    const zolt_result r = zolt_solve(e);
    ASSERT_NE(r, ZOLT_UNKNOWN) << id << ": " << zolt_last_error_message(e);
    script.block(p.decls + text[0] + text[1] + text[2], "(check-sat)", id, Expect::Compare, r);
    if (r == ZOLT_UNSAT) {
      ++unsat;
      // Each side holds at its own point: alone it is satisfiable.
      for (const std::string& part : {text[0] + text[2], text[1]}) {
        zolt_config c2 = zolt_create_config();
        zolt_env e2 = zolt_create_env(c2);
        zolt_destroy_config(c2);
        zolt_term t = zolt_from_smtlib2(e2, (p.decls + part).c_str());
        zolt_assert_formula(e2, t);
        EXPECT_EQ(zolt_solve(e2), ZOLT_SAT) << id << ": one side alone";
        zolt_destroy_env(e2);
      }
      const std::string a_text = text[0] + text[2];
      const std::string& b_text = text[1];
      const int a_groups[2] = {groups[0], groups[2]};
      for (int side = 0; side < 2; ++side) {
        zolt_term itp = side == 0 ? zolt_get_interpolant(e, a_groups, 2) : zolt_get_interpolant(e, &groups[1], 1);
        if (ZOLT_ERROR_TERM(itp)) {
          // A cut of the inner branch and bound may mix A-local and
          // B-local variables; such a refutation is refused, never
          // interpolated. Any other refusal is a fault.
          const std::string msg = zolt_last_error_message(e);
          EXPECT_TRUE(msg == "AB-mixed term in LaHyp" && cuts != 0 && inner_bb)
              << id << " side " << side << ": " << msg;
          ++refused;
          continue;
        }
        ++interpolants;
        const std::string i_text = smtlib(e, itp);
        const auto [defs, i_z3] = lia_itp_for_z3(i_text);
        const std::string& in_a = side == 0 ? a_text : b_text;
        const std::string& in_b = side == 0 ? b_text : a_text;
        const std::string what = id + " side " + std::to_string(side) + ", I = " + i_text;
        script.block(p.decls + defs + in_a + "(assert (not " + i_z3 + "))\n", "(check-sat)", what + ": A and not I",
                     Expect::Unsat);
        script.block(p.decls + defs + in_b + "(assert " + i_z3 + ")\n", "(check-sat)", what + ": B and I",
                     Expect::Unsat);
        const std::set<std::string> names = smt_tokens(i_text);
        EXPECT_FALSE(names.count("a") || names.count("b")) << what;
      }
    }
    zolt_destroy_env(e);
  }
  std::printf(
      "lia congruence interpolation: %d unsat, %d interpolants, %d refused over mixed cuts, %zu oracle queries\n",
      unsat, interpolants, refused, script.queries.size());
  EXPECT_GT(unsat, 0);
  run_oracle("z3 -smt2", script);
}

}  // namespace
