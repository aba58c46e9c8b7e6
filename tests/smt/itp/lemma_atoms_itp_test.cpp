// Interpolants of bit-vector array problems with the lazy bit-vector solver,
// in every array mode: the lemmas-on-demand solver's lemma atoms must keep
// the colour the resolution steps give them. Each interpolant, with either
// group as A, must hold for z3: A implies it and it contradicts B.
#include "smt/api/zoltrix.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kDecls =
    "(declare-fun x0 () (_ BitVec 4))\n"
    "(declare-fun x1 () (_ BitVec 4))\n"
    "(declare-fun a0 () (Array (_ BitVec 4) (_ BitVec 4)))\n"
    "(declare-fun a1 () (Array (_ BitVec 4) (_ BitVec 4)))\n";

struct ItpCase {
  const char* name;
  std::vector<std::string> sides[2];
};

std::string z3_answer(const std::string& facts) {
  const std::vector<std::string> lines =
      smt_test::run_solver_lines("z3", std::string("(set-logic ALL)\n") + kDecls + facts + "(check-sat)\n");
  return lines.empty() ? "" : lines[0];
}

TEST(ArrLodItp, LazyBvInterpolantsHoldForZ3InEveryArrayMode) {
  // A's read through a write meets only through shared atoms the array
  // solver's write lemma makes: its atom is in no group of its own.
  const std::vector<ItpCase> cases = {
      {"write read meets a B read",
       {{"(not (bvugt (select (store a1 x1 #b1011) (bvsrem x1 #b1001)) (bvshl (bvor x0 x0) (ite (bvugt x1 x1) "
         "#b1110 x0))))",
         "(bvult (bvnot ((_ sign_extend 3) ((_ extract 0 0) #b1011))) x1)"},
        {"(and (not (bvule (select a0 ((_ zero_extend 3) ((_ extract 1 1) #b1000))) (bvand (select a1 x1) (ite "
         "(bvslt #b1001 x1) x1 x0)))) (distinct x1 (bvnot x1)))",
         "(bvule (bvneg (bvor x1 #b0001)) (bvlshr ((_ zero_extend 2) ((_ extract 1 0) #b1011)) ((_ zero_extend 3) "
         "((_ extract 0 0) x1))))"}}},
  };
  for (const ItpCase& c : cases) {
    std::string text[2];
    for (int side = 0; side < 2; ++side) {
      for (const std::string& f : c.sides[side]) {
        text[side] += "(assert " + f + ")\n";
      }
    }
    for (int mode = 0; mode < 3; ++mode) {
      const std::string id = std::string(c.name) + ", array mode " + std::to_string(mode);
      zolt_config cfg = zolt_create_default_config("QF_ABV");
      zolt_set_option(cfg, "interpolation", "true");
      zolt_set_option(cfg, "theory.bv.eager", "false");
      zolt_set_option(cfg, "theory.arr.mode", std::to_string(mode).c_str());
      zolt_env e = zolt_create_env(cfg);
      zolt_destroy_config(cfg);
      ASSERT_FALSE(ZOLT_ERROR_ENV(e)) << id;
      const int groups[2] = {zolt_create_itp_group(e), zolt_create_itp_group(e)};
      ASSERT_FALSE(ZOLT_ERROR_TERM(zolt_from_smtlib2(e, kDecls))) << zolt_last_error_message(e);
      for (int side = 0; side < 2; ++side) {
        zolt_set_itp_group(e, groups[side]);
        for (const std::string& f : c.sides[side]) {
          zolt_term t = zolt_from_string(e, f.c_str());
          ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << id << ": " << zolt_last_error_message(e);
          ASSERT_EQ(zolt_assert_formula(e, t), 0) << id;
        }
      }
      ASSERT_EQ(zolt_solve(e), ZOLT_UNSAT) << id;
      for (int side = 0; side < 2; ++side) {
        zolt_term itp = zolt_get_interpolant(e, &groups[side], 1);
        ASSERT_FALSE(ZOLT_ERROR_TERM(itp)) << id << ": " << zolt_last_error_message(e);
        char* s = zolt_to_smtlib2_term(e, itp);
        const std::string i = s;
        zolt_free(s);
        EXPECT_EQ(z3_answer(text[side] + "(assert (not " + i + "))\n"), "unsat") << id << ", A implies " << i;
        EXPECT_EQ(z3_answer(text[1 - side] + "(assert " + i + ")\n"), "unsat") << id << ", B refutes " << i;
      }
      zolt_destroy_env(e);
    }
  }
}

}  // namespace
