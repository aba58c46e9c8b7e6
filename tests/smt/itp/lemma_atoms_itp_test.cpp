// Interpolants of problems whose refutations rest on theory lemmas, one row
// per theory that interpolates: the atoms a lemma brings into the search
// must keep the colour the resolution steps give them (the theory
// interpolants read the same groups). Each interpolant, with either group
// as A, must hold for z3: A implies it and it contradicts B.
#include "smt/api/zoltrix.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<std::string, std::string>> Options;

struct ItpRow {
  const char* name;
  const char* logic;
  const char* decls;
  std::vector<std::string> sides[2];
  // One solve per variant: each mode of the theory that makes lemmas.
  std::vector<Options> variants;
};

const char* const kBvArrayDecls =
    "(declare-fun x0 () (_ BitVec 4))\n"
    "(declare-fun x1 () (_ BitVec 4))\n"
    "(declare-fun a0 () (Array (_ BitVec 4) (_ BitVec 4)))\n"
    "(declare-fun a1 () (Array (_ BitVec 4) (_ BitVec 4)))\n";

const char* const kUfDecls =
    "(declare-sort U 0)\n(declare-fun f (U) U)\n(declare-fun p (U) Bool)\n(declare-fun x0 () U)\n"
    "(declare-fun x1 () U)\n(declare-fun x2 () U)\n(declare-fun x3 () U)\n";

const char* const kRealDecls = "(declare-fun x0 () Real)\n(declare-fun x1 () Real)\n(declare-fun x2 () Real)\n";

const char* const kFpDecls =
    "(declare-fun x0 () (_ FloatingPoint 3 5))\n(declare-fun x1 () (_ FloatingPoint 3 5))\n"
    "(declare-fun x2 () (_ FloatingPoint 3 5))\n";

const char* const kBvDecls =
    "(declare-fun x0 () (_ BitVec 4))\n(declare-fun x1 () (_ BitVec 4))\n(declare-fun x2 () (_ BitVec 4))\n";

const char* const kIntDecls =
    "(declare-fun x0 () Int)\n(declare-fun x1 () Int)\n(declare-fun x2 () Int)\n(declare-fun x3 () Int)\n";

std::string z3_answer(const std::string& decls, const std::string& facts) {
  const std::vector<std::string> lines =
      smt_test::run_solver_lines("z3", std::string("(set-logic ALL)\n") + decls + facts + "(check-sat)\n");
  return lines.empty() ? "" : lines[0];
}

std::vector<ItpRow> rows() {
  return {
      // A's read through a write meets B only through shared atoms the
      // array solver's write lemma makes: its atom is in no group of its own.
      {"bit-vector arrays, write read meets a B read",
       "QF_ABV",
       kBvArrayDecls,
       {{"(not (bvugt (select (store a1 x1 #b1011) (bvsrem x1 #b1001)) (bvshl (bvor x0 x0) (ite (bvugt x1 x1) "
         "#b1110 x0))))",
         "(bvult (bvnot ((_ sign_extend 3) ((_ extract 0 0) #b1011))) x1)"},
        {"(and (not (bvule (select a0 ((_ zero_extend 3) ((_ extract 1 1) #b1000))) (bvand (select a1 x1) (ite "
         "(bvslt #b1001 x1) x1 x0)))) (distinct x1 (bvnot x1)))",
         "(bvule (bvneg (bvor x1 #b0001)) (bvlshr ((_ zero_extend 2) ((_ extract 1 0) #b1011)) ((_ zero_extend 3) "
         "((_ extract 0 0) x1))))"}},
       {{{"theory.bv.eager", "false"}, {"theory.arr.mode", "0"}},
        {{"theory.bv.eager", "false"}, {"theory.arr.mode", "1"}},
        {{"theory.bv.eager", "false"}, {"theory.arr.mode", "2"}}}},
      // The non-linear solver's product lemmas bring atoms over the shared
      // x1 and x3 that both sides know.
      {"non-linear integers, product lemmas over shared variables",
       "QF_NIA",
       kIntDecls,
       {{"(< (- (+ x0 x1) (ite (>= (- 2) x1) x1 x3)) x1)",
         "(not (=> (distinct (+ (ite (<= (- 6) x1) (- 1) x1) x3) (div (+ x3 3) 3)) (< (* (- x0 x3) x3) (div (ite "
         "(distinct x1 (- 1)) x2 x2) 2))))",
         "(>= (+ (* (- 2) x0) (+ x0 2)) (* 1 (+ x3 (- 5))))"},
        {"(and (>= (+ (* 0 x3) x2) x1) (not (distinct (- (div x2 2) (* 6 x2)) x2)))", "(<= (* (- 2 x0) 2) x2)",
         "(=> (or (< (ite (distinct (+ x2 x0) (- 2)) x0 (* x3 0)) (+ x2 (- 5))) (<= (+ (+ 2 (- 3)) (div x1 4)) "
         "x3)) (distinct (- (* x1 (- 3)) (- 6)) (+ x1 x2)))"}},
       {{}, {{"theory.na.permanent_lemmas", "false"}}}},
      // The congruence of f x0 and f x1 in the conflict brings the
      // Ackermann lemma's equality over symbols both sides know.
      {"uninterpreted functions, Ackermann lemma over shared symbols",
       "QF_UF",
       kUfDecls,
       {{"(= x0 x1)", "(= (f x0) x2)", "(p x2)"}, {"(= (f x1) x3)", "(not (p x3))", "(distinct x0 x3)"}},
       {{{"theory.euf.dyn_ack", "1"}}, {{"theory.euf.dyn_ack", "2"}}}},
      // The split of A's equality brings two bounds over A's own x2.
      {"linear reals, split equality",
       "QF_LRA",
       kRealDecls,
       {{"(not (= (+ x0 x2) x1))", "(<= x2 0.0)", "(>= x2 0.0)"}, {"(<= x0 x1)", "(>= x0 x1)"}},
       {{}}},
      // Only branch and bound refutes an even number equal to an odd one.
      {"linear integers, branch and bound",
       "QF_LIA",
       kIntDecls,
       {{"(<= (* 2 x0) x2)", "(<= x2 (* 2 x0))"}, {"(= x2 (+ (* 2 x1) 1))"}},
       {{}}},
      {"non-linear reals, a square is not negative",
       "QF_NRA",
       kRealDecls,
       {{"(= (* x0 x0) x1)"}, {"(< x1 0.0)"}},
       {{}}},
      {"floating point, order through A's own x1",
       "QF_FP",
       kFpDecls,
       {{"(fp.leq x0 x1)", "(fp.leq x1 x2)"}, {"(fp.lt x2 x0)"}},
       {{{"theory.fp.mode", "2"}}, {{"theory.fp.mode", "0"}, {"theory.fp.bv_combination_enabled", "false"}}}},
      {"bit-vectors, an increment is not the same word",
       "QF_BV",
       kBvDecls,
       {{"(= (bvadd x0 #b0001) x2)"}, {"(= x2 x1)", "(= x0 x1)"}},
       {{{"theory.bv.eager", "false"}}}},
  };
}

TEST(LemmaAtomsItp, InterpolantsHoldForZ3InEveryTheoryAndMode) {
  for (const ItpRow& row : rows()) {
    std::string text[2];
    for (int side = 0; side < 2; ++side) {
      for (const std::string& f : row.sides[side]) {
        text[side] += "(assert " + f + ")\n";
      }
    }
    for (const Options& opts : row.variants) {
      std::string id = row.name;
      zolt_config cfg = zolt_create_default_config(row.logic);
      zolt_set_option(cfg, "interpolation", "true");
      for (const auto& [key, value] : opts) {
        id += ", " + key + "=" + value;
        ASSERT_EQ(zolt_set_option(cfg, key.c_str(), value.c_str()), 0) << id;
      }
      zolt_env e = zolt_create_env(cfg);
      zolt_destroy_config(cfg);
      ASSERT_FALSE(ZOLT_ERROR_ENV(e)) << id;
      const int groups[2] = {zolt_create_itp_group(e), zolt_create_itp_group(e)};
      ASSERT_FALSE(ZOLT_ERROR_TERM(zolt_from_smtlib2(e, row.decls))) << zolt_last_error_message(e);
      for (int side = 0; side < 2; ++side) {
        zolt_set_itp_group(e, groups[side]);
        for (const std::string& f : row.sides[side]) {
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
        EXPECT_EQ(z3_answer(row.decls, text[side] + "(assert (not " + i + "))\n"), "unsat")
            << id << ", A implies " << i;
        EXPECT_EQ(z3_answer(row.decls, text[1 - side] + "(assert " + i + ")\n"), "unsat") << id << ", B refutes " << i;
      }
      zolt_destroy_env(e);
    }
  }
}

}  // namespace
