// The bit-vector and floating-point front ends: the inner solver each picks
// by configuration (eager or lazy), what reaches it, and what a front says
// of the atoms of its theory when its configuration names a solver not
// built yet.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/bv/bveagerinterface.h"
#include "smt/theory/fp/bvsolverinterface.h"
#include "smt/theory/bv/bvlazyinterface.h"
#include "smt/theory/fp/fpbveagersolver.h"
#include "smt/theory/fp/fpbvlazysolver.h"
#include "smt/theory/fpacdcl/fpicacdclsolver.h"
#include "smt/theory/fp/fpsolverinterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolt {
namespace {

class FrontTest : public ::testing::Test {
 protected:
  const Term_* of(const std::string& name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Type* half() { return m.get_fp_type(5, 10); }
  // Expects the front to refuse the atom with its message.
  void expect_refused(TheorySolver& front, const Term_* atom, const std::string& message) {
    try {
      front.tell_atom(atom);
      ADD_FAILURE() << "told " << atom->to_str();
    } catch (const TheorySolver::error& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }

  Configuration cfg;
  TermManager m;
  DpllSolver engine{&cfg.dpll, &m};
};

TEST_F(FrontTest, TheBitVectorFrontHandsEverythingToTheEagerSolver) {
  BVSolverInterface front(&cfg.theory.bv, &m, &engine);
  ASSERT_TRUE(front.has_inner_solver());
  auto* eager = dynamic_cast<bv::eager::EagerBVSolverInterface*>(front.get_inner_solver());
  ASSERT_NE(eager, nullptr);
  EXPECT_STREQ(front.get_name(), "bv");
  const Term_* x = of("x", m.get_bv_type(4));
  const Term_* atom = m.make_bv_ult(x, m.make_bv_number(3, 4));
  EXPECT_EQ(front.tell_atom(atom), std::make_pair(true, true));
  EXPECT_TRUE(eager->get_clausifier()->is_cached(atom));
  EXPECT_FALSE(front.is_alien(x));
  // The combination's calls reach the eager solver's bits as well.
  FpBvCombListener& listener = front;
  front.notify_interface_term(x);
  std::vector<bv::BvLit> bits{bv::l_true};
  listener.fp_bv_comb_get_bits(x, bits);
  EXPECT_EQ(bits.size(), 4u);
  front.retract_atom(atom);
  EXPECT_FALSE(eager->get_clausifier()->is_cached(atom));
}

TEST_F(FrontTest, WithEagerOffTheBitVectorFrontHandsEverythingToTheLazySolver) {
  cfg.theory.bv.eager = false;
  BVSolverInterface front(&cfg.theory.bv, &m, &engine);
  ASSERT_TRUE(front.has_inner_solver());
  auto* lazy = dynamic_cast<bv::lazy::LazyBVSolverInterface*>(front.get_inner_solver());
  ASSERT_NE(lazy, nullptr);
  EXPECT_STREQ(front.get_name(), "bv");
  const Term_* x = of("x", m.get_bv_type(4));
  const Term_* atom = m.make_bv_ult(x, m.make_bv_number(3, 4));
  EXPECT_EQ(front.tell_atom(atom), std::make_pair(true, true));
  EXPECT_TRUE(lazy->get_atom_map().has_atom(atom));
  // Nothing reaches the main engine: the atom's bits are the inner one's.
  EXPECT_EQ(engine.next_var(), 0);
  const Term_* i = of("i", m.get_int_type());
  EXPECT_EQ(front.tell_atom(m.make_leq(i, m.make_number(1))), std::make_pair(false, false));
  EXPECT_FALSE(front.is_alien(x));
  front.retract_atom(atom);
  EXPECT_FALSE(lazy->get_atom_map().has_atom(atom));
}

TEST_F(FrontTest, TheFloatingPointFrontHandsMode0ToTheLazySolver) {
  cfg.theory.fp.mode = 0;
  FPSolverInterface front(&cfg.theory.fp, &m, &engine);
  ASSERT_TRUE(front.has_inner_solver());
  auto* lazy = dynamic_cast<fp::FpBvLazySolver*>(front.get_inner_solver());
  ASSERT_NE(lazy, nullptr);
  const Term_* f = of("f", half());
  const Term_* atom = m.make_fp_lt(f, of("g", half()));
  EXPECT_EQ(front.tell_atom(atom), std::make_pair(true, true));
  // Queued, not encoded, until a complete check.
  EXPECT_FALSE(lazy->has_atom(atom));
  front.assume(mk_tlit(atom));
  EXPECT_TRUE(front.check(false));
  EXPECT_TRUE(lazy->has_atom(atom));
  EXPECT_EQ(engine.next_var(), 0);
  try {
    static_cast<FpBvCombListener&>(front).set_fp_bv_combination(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Lazy FPBV solver doesn't support FP<->BV combination");
  }
}

TEST_F(FrontTest, TheFloatingPointFrontHandsMode2ToTheIntervalSolver) {
  cfg.theory.fp.mode = 2;
  FPSolverInterface front(&cfg.theory.fp, &m, &engine);
  ASSERT_TRUE(front.has_inner_solver());
  ASSERT_NE(dynamic_cast<fp::FpAcdclSolver*>(front.get_inner_solver()), nullptr);
  EXPECT_STREQ(front.get_name(), "fp");
  const Term_* f = of("f", half());
  const Term_* x = of("x", m.get_bv_type(4));
  const Term_* atom = m.make_fp_lt(f, of("g", half()));
  EXPECT_EQ(front.tell_atom(atom), std::make_pair(true, true));
  EXPECT_EQ(front.tell_atom(m.make_equal(x, of("y", m.get_bv_type(4)))), std::make_pair(false, false));
  front.new_decision_level();
  front.assume(mk_tlit(atom));
  EXPECT_TRUE(front.check(false));
  // The interval solver takes no part in the FP/BV combination.
  std::vector<bv::BvLit> bits;
  try {
    static_cast<FpBvCombListener&>(front).fp_bv_comb_get_bits(f, bits);
    ADD_FAILURE() << "no error";
  } catch (const TheorySolver::error& e) {
    EXPECT_STREQ(e.what(), "unimplemented");
  }
  EXPECT_FALSE(front.has_lemmas());
}

TEST_F(FrontTest, TheFloatingPointFrontHandsMode1ToTheEagerSolver) {
  cfg.theory.fp.mode = 1;
  FPSolverInterface front(&cfg.theory.fp, &m, &engine);
  ASSERT_TRUE(front.has_inner_solver());
  auto* eager = dynamic_cast<fp::FpBvEagerSolver*>(front.get_inner_solver());
  ASSERT_NE(eager, nullptr);
  EXPECT_STREQ(front.get_name(), "fp");
  const Term_* f = of("f", half());
  const Term_* atom = m.make_fp_lt(f, of("g", half()));
  EXPECT_EQ(front.tell_atom(atom), std::make_pair(true, true));
  EXPECT_NE(eager->get_encoder()->get_cached(atom), nullptr);
  EXPECT_EQ(front.tell_atom(m.make_equal(of("x", m.get_bv_type(4)), of("y", m.get_bv_type(4)))),
            std::make_pair(false, false));
  // The combination's calls reach the eager solver: the bits of f.
  FpBvCombListener& listener = front;
  std::vector<bv::BvLit> bits;
  listener.fp_bv_comb_get_bits(f, bits);
  EXPECT_EQ(bits.size(), 16u);
  // No hint is asked of the inner solver.
  EXPECT_EQ(front.get_model_value_hint(f), -1);
  front.retract_atom(atom);
  EXPECT_EQ(eager->get_encoder()->get_cached(atom), nullptr);
}

// A mode with no solver (only reachable by setting the record directly):
// the front refuses its own atoms and names the mode.
TEST_F(FrontTest, AModeWithoutSolverRefusesItsAtoms) {
  cfg.theory.fp.mode = 3;
  FPSolverInterface front(&cfg.theory.fp, &m, &engine);
  ASSERT_FALSE(front.has_inner_solver());
  const Term_* atom = m.make_fp_lt(of("f", half()), of("g", half()));
  try {
    front.tell_atom(atom);
    ADD_FAILURE() << "no error";
  } catch (const TheorySolver::error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("no floating-point solver for theory.fp.mode 3 (atom: ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace zolt
