// The lazy bit-vector solver and its atom map: registration and the restore
// of backtrack points, the assumption trail and its levels, complete and
// approximate checks with their conflicts (each one unsatisfiable for the
// inner engine alone), equalities of other theories in two phases, model
// values read from the inner model, the conflict proof and its export, the
// statistics and the refusals.

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/itp/proofmanager.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/theory/bv/atommap.h"
#include "smt/itp/classifier.h"
#include "smt/theory/bv/bitblast_test_util.h"
#include "smt/theory/bv/bvinterpolator.h"
#include "smt/theory/bv/bvlazyinterface.h"
#include "smt/theory/nested_solvers.h"

#include <algorithm>
#include <sstream>

namespace zolt::bvtest {
namespace {

using bv::lazy::AtomMap;
using bv::lazy::BvProof;
using bv::lazy::LazyBVSolverInterface;

// An equality between two terms whose whole explanation is one literal fixed at construction. A
// test can therefore state the exact conflict it expects: wherever this equality takes part in a
// refutation, `why` must appear in its place.
class LazyReasonedEq : public TheoryEq {
 public:
  LazyReasonedEq(const Term_* a, const Term_* b, TheoryLit why) : TheoryEq(a, b), why_(why) {}
  // Appends to `out` and leaves what is already there, so the reasons of several equalities can
  // gather in one vector. The proof slot is left untouched.
  bool explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof**) override {
    out.push_back(why_);
    return true;
  }
  // The copy carries the same reason. The tests build these equalities on the stack, so a copy
  // made here is the form that can outlive the scope of the test.
  TheoryEq* new_copy() const override { return new LazyReasonedEq(lhs_, rhs_, why_); }

 private:
  TheoryLit why_;
};

// Drives the atom map directly, with literals chosen by hand and no solver behind them. Variable
// numbers can thus have gaps and arrive out of order, which the tests on the saved top depend on.
class AtomMapTest : public ::testing::Test {
 protected:
  AtomMapTest() {
    logger.set_stream(log);
    logger.set_verbosity(1);
    logger.enable_all_sections(true);
    map.set_logger(&logger);
  }
  const Term_* atom(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_bool_type())); }

  TermManager m;
  // Declared before the logger that writes to it, and the logger before the map that points to it.
  // Members are destroyed in reverse order, so neither is left with a dead target.
  std::ostringstream log;
  Logger logger;
  AtomMap map;
};

TEST_F(AtomMapTest, PopForgetsExactlyTheVariablesAboveTheSavedTop) {
  const Term_* a3 = atom("a3");
  const Term_* a5 = atom("a5");
  map.add_atom(a3, bv::lit_of_var(3));
  // The sign belongs to the atom's literal and not to the variable: a5 sits on variable 5, and
  // asking for its literal later must give the negative one back.
  map.add_atom(a5, -bv::lit_of_var(5));
  // The top is the highest variable index seen, not a count: two atoms on 3 and 5 give 5.
  EXPECT_EQ(map.get_top_var(), 5);
  // Saves the top, 5, and no list of atoms. The pop then goes by index: 7 and 9 lie above 5 and
  // are dropped, while 4 stays although it was added after this point.
  map.push_backtrack_point();
  const Term_* a7 = atom("a7");
  const Term_* a9 = atom("a9");
  const Term_* a4 = atom("a4");
  const Term_* c = atom("c");
  map.add_atom(a7, bv::lit_of_var(7));
  map.add_atom(a9, bv::lit_of_var(9));
  // Below the saved top, and a constant on index -1: both outlive the pop.
  map.add_atom(a4, bv::lit_of_var(4));
  // The constant literal reports variable index -1, which is below any saved top, so it can be
  // looked up under -1 after the pop.
  map.add_atom(c, bv::l_true);
  map.pop_backtrack_point();
  EXPECT_EQ(map.get_top_var(), 5);
  EXPECT_FALSE(map.has_atom(a7));
  EXPECT_FALSE(map.has_atom(a9));
  EXPECT_FALSE(map.has_var(7));
  EXPECT_TRUE(map.has_atom(a3));
  EXPECT_EQ(map.get_atom(3), a3);
  EXPECT_EQ(map.get_lit(a5), -bv::lit_of_var(5));
  EXPECT_TRUE(map.has_atom(a4));
  EXPECT_EQ(map.get_atom(-1), c);
  // remove_atom never lowers the top; an unregistered atom changes nothing.
  map.remove_atom(a5);
  // a7 already went with the pop, so this is the removal of an atom the map doesn't know.
  map.remove_atom(a7);
  EXPECT_EQ(map.get_top_var(), 5);
  // Six atoms were added. The pop took a7 and a9, remove_atom took a5, and a3, a4 and c are left.
  EXPECT_EQ(map.size(), 3u);
  map.remove_atom(c);
  EXPECT_FALSE(map.has_var(-1));
  // The single saved point was used up above, so a further pop has nothing to return to and must
  // throw.
  EXPECT_THROW(map.pop_backtrack_point(), AtomMap::error);
}

TEST_F(AtomMapTest, ASecondRegistrationKeepsTheFirstAndAVariableStandsForOneAtom) {
  const Term_* a = atom("a");
  map.add_atom(a, bv::lit_of_var(2));
  // Repeating the same atom with the same literal is harmless and silent; the empty log on the
  // next line proves it.
  map.add_atom(a, bv::lit_of_var(2));
  EXPECT_EQ(log.str(), "");
  map.add_atom(a, bv::lit_of_var(6));
  map.add_atom(a, bv::lit_of_var(6));
  // The first literal wins. Variable 6 must not be entered either, or it would lead back to an
  // atom whose literal names variable 2.
  EXPECT_EQ(map.get_lit(a), bv::lit_of_var(2));
  EXPECT_FALSE(map.has_var(6));
  // To the logger, once per call, never to standard output.
  const std::string text = log.str();
  const std::string line = "Atom : a: already seen with a different clausification";
  EXPECT_NE(text.find(line), std::string::npos) << text;
  // The second search starts one character past the first hit, so it succeeds only if the message
  // was logged twice, once for each of the two calls with variable 6.
  EXPECT_NE(text.find(line, text.find(line) + 1), std::string::npos) << text;
  // Another atom on a taken variable is an internal error, not an abort.
  try {
    // The opposite sign doesn't help: a variable leads back to one atom, so variable 2 is taken
    // for b whichever way the literal points.
    map.add_atom(atom("b"), -bv::lit_of_var(2));
    ADD_FAILURE() << "no error";
  } catch (const AtomMap::error& e) {
    EXPECT_NE(std::string(e.what()).find("already stands for a"), std::string::npos) << e.what();
  }
  // The refused atom b must leave no entry behind, so only a is counted.
  EXPECT_EQ(map.size(), 1u);
}

// Holds a solver over a real term manager and simplifier. The configuration is a plain member, so
// a test can change a setting and call make() to get a fresh solver under it.
class LazySolverTest : public ::testing::Test {
 protected:
  LazySolverTest() {
    m.set_simplifier(&simp);
    logger.set_stream(log);
    logger.set_verbosity(4);
    logger.enable_all_sections(true);
    make(1);
  }
  // The solver goes first, while the manager still has its simplifier. The manager is then
  // detached by hand because `simp` is declared after `m` and so is destroyed before it, which
  // would leave `m` with a dangling pointer.
  ~LazySolverTest() override {
    solver.reset();
    m.set_simplifier(nullptr);
  }

  // The old solver is destroyed before the settings change, since it was given a pointer to them.
  // Terms belong to the manager and stay valid across calls, but atoms, assumptions and interface
  // terms belong to the solver and must be told again to the new one.
  void make(int mode) {
    solver.reset();
    cfg.theory.bv.bit_blast_mode = mode;
    cfg.theory.bv.eager = false;
    solver = std::make_unique<LazyBVSolverInterface>(&cfg.theory.bv, &m);
    solver->set_logger(&logger);
  }
  const Term_* bv(const std::string& name, unsigned w) {
    return m.make_constant(m.make_symbol(name, m.get_bv_type(w)));
  }
  const Term_* num(uint64_t v, unsigned w) { return m.make_bv_number(QNumber(mpz_class(v), mpz_class(1)), w); }
  const Term_* boolean(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_bool_type())); }
  // Both halves of the result must be true for an atom the solver accepts. A failed ASSERT_EQ
  // leaves only this helper, so the calling test still runs on.
  void tell(std::initializer_list<const Term_*> atoms) {
    for (const Term_* a : atoms) {
      ASSERT_EQ(solver->tell_atom(a), std::make_pair(true, true));
    }
  }
  // Needs a model, so call it after a check or a solve that succeeded. If there is no value, the
  // expectation fails and the result is all ones, which lies outside the range of the narrow words
  // used here.
  uint64_t value_of(const Term_* t) {
    const Term_* v = solver->get_model_value(t);
    QNumber q;
    EXPECT_TRUE(v && m.is_number(v->get_symbol(), &q)) << t->to_shallow_str();
    return v ? mpz_get_ui(q.to_mpq().get_num_mpz_t()) : ~uint64_t(0);
  }
  // A conflict is a set of assumed literals the inner engine alone refutes.
  void expect_refuted(const std::vector<TheoryLit>& conflict) {
    std::vector<dpll::Lit> lits;
    for (TheoryLit l : conflict) {
      ASSERT_TRUE(solver->get_atom_map().has_atom(tlit_atom(l)));
      bv::BvLit b = solver->get_atom_map().get_lit(tlit_atom(l));
      // The two signs combine: a negated theory literal over an atom mapped to -v becomes +v for
      // the engine.
      b = tlit_negated(l) ? -b : b;
      // A literal that is true by its encoding can't contribute to a refutation, and it has no
      // variable to assume, so it is left out.
      if (b == bv::l_true) {
        continue;
      }
      ASSERT_NE(b, bv::l_false) << "a constant-false literal stands alone";
      lits.push_back(bv::engine_lit(b));
    }
    if (conflict.size() == 1 && solver->get_atom_map().get_lit(tlit_atom(conflict[0])).is_constant()) {
      return;
    }
    // Solves under assumptions on the solver's own engine, whose clauses define the atoms. Call it
    // while the atoms in the conflict are still registered.
    EXPECT_FALSE(solver->get_inner_engine()->solve(lits));
  }

  // The solver receives pointers to the settings, the manager and the logger, so all of these are
  // declared before it and outlive it.
  theory_test::NestedConfiguration cfg;
  TermManager m;
  StdTermSimplifier simp{&m};
  std::ostringstream log;
  Logger logger;
  std::unique_ptr<LazyBVSolverInterface> solver;
};

TEST_F(LazySolverTest, CompleteChecksDecideTheAssumedLiteralsInEveryMode) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    make(mode);
    const Term_* x = bv("x", 4);
    const Term_* y = bv("y", 4);
    const Term_* z = bv("z", 4);
    const Term_* lt = m.make_bv_ult(x, y);
    const Term_* lt2 = m.make_bv_ult(y, z);
    // Closes the cycle x < y < z < x. Any two of the three hold together with x + y = 9, for
    // example x = 4, y = 5, z = 6 without this one. A correct conflict must therefore contain all
    // three, while the sum is not needed.
    const Term_* lt3 = m.make_bv_ult(z, x);
    const Term_* sum = m.make_equal(m.make_bv_add(x, y), num(9, 4));
    tell({lt, lt2, lt3, sum});
    solver->assume(mk_tlit(lt));
    solver->assume(mk_tlit(sum));
    // Splits the trail: x < y and the sum stay at level 0, and the two literals that complete the
    // cycle can be undone together.
    solver->new_decision_level();
    solver->assume(mk_tlit(lt2));
    solver->assume(mk_tlit(lt3));
    // An approximate check never runs the inner engine.
    EXPECT_TRUE(solver->check(true));
    EXPECT_FALSE(solver->check(false));
    std::vector<TheoryLit> conflict;
    solver->get_conflict(conflict);
    // Assumed literals only, the whole cycle among them.
    const std::vector<TheoryLit> assumed{mk_tlit(lt), mk_tlit(sum), mk_tlit(lt2), mk_tlit(lt3)};
    for (TheoryLit l : conflict) {
      EXPECT_NE(std::find(assumed.begin(), assumed.end(), l), assumed.end());
    }
    for (const Term_* a : {lt, lt2, lt3}) {
      EXPECT_NE(std::find(conflict.begin(), conflict.end(), mk_tlit(a)), conflict.end());
    }
    expect_refuted(conflict);
    // Back to level 0: the first two literals hold, with a model.
    solver->cancel_until(0);
    // Assumes the negation of z < x, that is x <= z, which the model must then respect as well.
    solver->assume(mk_tlit(lt3, true));
    ASSERT_TRUE(solver->check(false));
    const uint64_t vx = value_of(x);
    const uint64_t vy = value_of(y);
    EXPECT_LT(vx, vy);
    // The sum wraps at four bits: x = 4, y = 5 is a solution, but so is x = 10, y = 15, where 25
    // mod 16 is 9.
    EXPECT_EQ((vx + vy) % 16, 9u);
    EXPECT_LE(value_of(x), value_of(z));
    // A sum never bit-blasted, over bit-blasted words, is evaluated.
    EXPECT_EQ(value_of(m.make_bv_add(x, z)), (vx + value_of(z)) % 16);
  }
}

TEST_F(LazySolverTest, TrailLevelsAtomsAndPoints) {
  const Term_* x = bv("x", 3);
  const Term_* y = bv("y", 3);
  const Term_* eq = m.make_equal(x, y);
  const Term_* lt = m.make_bv_ult(x, y);
  // No atom: true without the engine.
  EXPECT_TRUE(solver->check(false));
  tell({eq, lt});
  // Telling x = y twice and retracting it once keeps it.
  tell({eq});
  // Registrations are counted. The equality was told twice, so it survives this call and leaves
  // the map only with the second retraction at the end of the test.
  solver->retract_atom(eq);
  EXPECT_TRUE(solver->get_atom_map().has_atom(eq));
  solver->assume(mk_tlit(eq));
  solver->new_decision_level();
  solver->assume(mk_tlit(lt));
  EXPECT_FALSE(solver->check(false));
  std::vector<TheoryLit> conflict;
  solver->get_conflict(conflict);
  // x = y and x < y are each satisfiable alone, so the conflict needs both, although they were
  // assumed at different levels.
  EXPECT_EQ(conflict.size(), 2u);
  solver->cancel_until(1);  // the current level: nothing goes
  EXPECT_FALSE(solver->check(false));
  solver->cancel_until(0);
  EXPECT_TRUE(solver->check(false));
  solver->cancel_until(0);
  // An atom told under a point is gone with it; older ones stay.
  solver->push_backtrack_point();
  const Term_* le = m.make_bv_ule(y, num(2, 3));
  tell({le});
  EXPECT_TRUE(solver->get_atom_map().has_atom(le));
  solver->pop_backtrack_point();
  EXPECT_FALSE(solver->get_atom_map().has_atom(le));
  EXPECT_TRUE(solver->get_atom_map().has_atom(lt));
  // After the pop the same term can be told again, and it must be before it can be assumed, since
  // its registration is gone.
  tell({le});
  solver->assume(mk_tlit(le));
  EXPECT_TRUE(solver->check(false));
  EXPECT_LE(value_of(y), 2u);
  solver->retract_atom(le);
  solver->retract_atom(eq);
  EXPECT_FALSE(solver->get_atom_map().has_atom(eq));
}

TEST_F(LazySolverTest, ApproximateChecksPassContradictionsAndConstantsConflictAlone) {
  const Term_* x = bv("x", 4);
  // No unsigned value is below 0, so the encoding folds to the constant false literal instead of a
  // variable.
  const Term_* never = m.make_bv_ult(x, num(0, 4));  // false by its bits
  const Term_* lt = m.make_bv_ult(x, num(3, 4));
  tell({lt, never});
  EXPECT_EQ(solver->get_atom_map().get_lit(never), bv::l_false);
  solver->assume(mk_tlit(lt));
  // A literal and its negation together are the plainest contradiction there is. The approximate
  // check still passes it, so a true answer from that check says nothing about satisfiability.
  solver->assume(mk_tlit(lt, true));
  EXPECT_TRUE(solver->check(true));
  EXPECT_FALSE(solver->check(false));
  std::vector<TheoryLit> conflict;
  solver->get_conflict(conflict);
  EXPECT_EQ(conflict.size(), 2u);
  solver->cancel_until(0);
  solver->new_decision_level();
  solver->assume(mk_tlit(lt));
  solver->assume(mk_tlit(never));
  EXPECT_FALSE(solver->check(false));
  conflict.clear();
  solver->get_conflict(conflict);
  // x < 3 is assumed too but must not be named: a literal that is false by its bits is a conflict
  // by itself.
  EXPECT_EQ(conflict, std::vector<TheoryLit>{mk_tlit(never)});
}

TEST_F(LazySolverTest, AtomsOnOneVariableGetTiedVariablesOfTheirOwn) {
  // Two constant encodings share index -1; so may two atoms whose
  // encodings the AIG hashes to one gate.
  const Term_* x = bv("x", 4);
  const Term_* a = m.make_bv_ule(x, num(15, 4));  // true by its bits
  const Term_* b = m.make_bv_ule(num(0, 4), x);   // true as well
  // For unsigned words x < 5 and x <= 4 are the same predicate, so these two may well reach one
  // gate. Each must still get its own variable, because the atom map allows one atom per variable.
  const Term_* c = m.make_bv_ult(x, num(5, 4));
  const Term_* d = m.make_bv_ule(x, num(4, 4));
  tell({a, b, c, d});
  const AtomMap& map = solver->get_atom_map();
  EXPECT_EQ(map.get_lit(a), bv::l_true);
  // Index -1 was taken by the first true atom, so the second gets a real variable although its
  // encoding is constant.
  EXPECT_FALSE(map.get_lit(b).is_constant());
  EXPECT_NE(map.get_lit(c).var(), map.get_lit(d).var());
  // Tests the tie itself: the literal of b looks free, but its variable is bound to true, so
  // denying it must be refuted with no other literal involved.
  solver->assume(mk_tlit(b, true));
  EXPECT_FALSE(solver->check(false));
  std::vector<TheoryLit> conflict;
  solver->get_conflict(conflict);
  EXPECT_EQ(conflict, std::vector<TheoryLit>{mk_tlit(b, true)});
  solver->cancel_until(0);
}

TEST_F(LazySolverTest, EqualitiesOfOtherTheoriesComeInTheSecondPhase) {
  for (bool delay : {true, false}) {
    SCOPED_TRACE(delay);
    // Set before make(), so that each round runs on a new solver built under its own value of the
    // flag.
    cfg.theory.bv.delay_propagated_eqs = delay;
    make(1);
    const Term_* x = bv("x", 4);
    const Term_* y = bv("y", 4);
    const Term_* lt = m.make_bv_ult(x, y);
    const Term_* gt = m.make_bv_ult(y, x);
    const TheoryLit why = mk_tlit(boolean("why"));
    tell({lt, gt});
    // Ignored until an interface term is known.
    LazyReasonedEq early(x, y, why);
    EXPECT_TRUE(solver->assume(&early));
    solver->notify_interface_term(x);
    solver->notify_interface_term(y);
    solver->new_decision_level();
    LazyReasonedEq eq(x, y, why);
    EXPECT_TRUE(solver->assume(&eq));
    solver->assume(mk_tlit(lt));
    EXPECT_FALSE(solver->check(false));
    std::vector<TheoryLit> conflict;
    solver->get_conflict(conflict);
    std::sort(conflict.begin(), conflict.end());
    // The conflict is between x = y and x < y, but an equality from outside is not a literal of
    // this solver, so its reason stands in for it. Both sides are sorted because the order of a
    // conflict is not fixed.
    std::vector<TheoryLit> expected{mk_tlit(lt), why};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(conflict, expected);
    solver->cancel_until(0);
    // Its own literals in conflict: with the delay, no equality is named.
    solver->new_decision_level();
    EXPECT_TRUE(solver->assume(&eq));
    // Now three pairs contradict each other: x < y with y < x, and the equality with either of
    // them. With the delay the solver's own literals are tried first, so only the first pair may
    // come back; without it any pair would be correct, hence no exact check in that case.
    solver->assume(mk_tlit(lt));
    solver->assume(mk_tlit(gt));
    EXPECT_FALSE(solver->check(false));
    conflict.clear();
    solver->get_conflict(conflict);
    if (delay) {
      std::sort(conflict.begin(), conflict.end());
      std::vector<TheoryLit> own{mk_tlit(lt), mk_tlit(gt)};
      std::sort(own.begin(), own.end());
      EXPECT_EQ(conflict, own);
    }
    solver->cancel_until(0);
    // An equality false by its bits is answered at once.
    LazyReasonedEq wrong(num(1, 4), num(2, 4), why);
    EXPECT_FALSE(solver->assume(&wrong));
    // Even the approximate check reports this one, as the contradiction was already found when the
    // equality was assumed.
    EXPECT_FALSE(solver->check(true));
    conflict.clear();
    solver->get_conflict(conflict);
    EXPECT_EQ(conflict, std::vector<TheoryLit>{why});
    // Once its conflict has been fetched, the refused equality leaves nothing behind and the
    // solver is usable again.
    EXPECT_TRUE(solver->check(false));
  }
}

TEST_F(LazySolverTest, ModelValuesComeFromTheInnerModel) {
  const Term_* x = bv("x", 3);
  std::vector<bv::BvLit> bits{bv::lit_of_var(solver->get_inner_engine()->new_var()), bv::l_false, bv::l_true};
  // Binds the word to chosen bits directly, without any atom, so that the test alone decides what
  // the model can say about it.
  solver->get_clausifier()->set_bits(x, solver->get_sink(), bits);
  const Term_* w = bv("w", 3);
  std::vector<bv::BvLit> unassigned{bv::lit_of_var(solver->get_inner_engine()->new_var()), bv::l_true, bv::l_false};
  solver->get_clausifier()->set_bits(w, solver->get_sink(), unassigned);
  // Only v is known to the model: w's first bit counts as 0.
  DpllSolver* inner = solver->get_inner_engine();
  std::vector<dpll::Lit> assume{dpll::mk_lit(bits[0].var())};
  ASSERT_TRUE(inner->solve(assume));
  // With the variable assumed true the bits are 1, 0, 1, which is 5. The pattern reads the same
  // from either end, so this value doesn't pin down the bit order.
  EXPECT_EQ(value_of(x), 5u);
  EXPECT_EQ(solver->equal_in_model(x, x), l_True);
  // The bits of w are 0, 1, 0, which is 2, against 5 for x.
  EXPECT_EQ(solver->equal_in_model(x, w), l_False);
  const Term_* i = m.make_constant(m.make_symbol("i", m.get_int_type()));
  EXPECT_EQ(solver->get_model_value(i), nullptr);
  EXPECT_EQ(solver->get_model_value(boolean("p")), nullptr);
  // A number is its own value. Comparing pointers is enough, because the manager returns the same
  // term for the same number.
  EXPECT_EQ(solver->get_model_value(num(6, 3)), num(6, 3));
  // The answer is undefined and not true even for a term against itself, since an integer has no
  // value in this model.
  EXPECT_EQ(solver->equal_in_model(i, i), l_Undef);
}

TEST_F(LazySolverTest, ConflictProofsAreHandedOverOnceAndExportedAsOneStep) {
  cfg.proof_generation = true;
  cfg.theory.bv.interpolation_mode = 3;
  make(1);
  const Term_* x = bv("x", 4);
  const Term_* a = m.make_bv_ult(x, num(3, 4));
  const Term_* b = m.make_bv_ult(x, num(5, 4));
  tell({a, b});
  solver->assume(mk_tlit(a));
  // Denies x < 5, which can't hold together with x < 3, so both literals are needed in the
  // conflict.
  solver->assume(mk_tlit(b, true));
  ASSERT_FALSE(solver->check(false));
  std::vector<TheoryLit> conflict;
  solver->get_conflict(conflict);
  proof::Proof* p = solver->get_conflict_proof();
  ASSERT_NE(p, nullptr);
  // The first call hands the proof to the caller, who must release it, as the test does further
  // down. A second call has nothing left to give.
  EXPECT_EQ(solver->get_conflict_proof(), nullptr);
  auto* own = dynamic_cast<BvProof*>(p);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->lits.size(), 2u);
  {
    ProofManager pm(&m, nullptr, nullptr, nullptr);
    ExternalProof* x1 = solver->get_external_proof(&pm, p);
    ASSERT_NE(x1, nullptr);
    EXPECT_STREQ(x1->get_name(), "bv-conflict");
    ASSERT_EQ(x1->get_arity(), 2u);
    // The leaves are the literals as they were assumed, so the denied atom appears as the term not
    // b.
    std::vector<const Term_*> leaves{x1->get_child(0)->get_term(), x1->get_child(1)->get_term()};
    std::sort(leaves.begin(), leaves.end());
    std::vector<const Term_*> expected{a, m.make_not(b)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(leaves, expected);
    // Exporting the same proof again through the same manager must return the step already built.
    EXPECT_EQ(solver->get_external_proof(&pm, p), x1);
    // A node of another kind is refused by every slot that takes one.
    proof::Held<> other(new proof::Proof());
    EXPECT_THROW(solver->get_external_proof(&pm, other.get()), TheorySolver::error);
    EXPECT_THROW(solver->get_theory_interpolant(nullptr, other.get()), TheorySolver::error);
    itp::EqItpMap eqs(&m);
    EXPECT_THROW(solver->split_mixed_proof(nullptr, other.get(), eqs), TheorySolver::error);
    // The interpolator comes with the first request, in the mode the
    // key gives: 3 is mode 1.
    itp::AtomClassifier groups(&m);
    itp::TheoryAtomClassifier sides(&groups);
    // Puts the two conflicting literals on opposite sides, so the refutation really needs an
    // interpolant between them.
    sides.add_A_atom(a);
    sides.add_B_atom(b);
    // Still null although an interpolant was requested above: that request was refused for its
    // proof before an interpolator was made.
    EXPECT_EQ(solver->get_interpolator(), nullptr);
    EXPECT_NE(solver->get_theory_interpolant(&sides, p), nullptr);
    ASSERT_NE(solver->get_interpolator(), nullptr);
    EXPECT_EQ(solver->get_interpolator()->get_mode(), bv::lazy::Interpolator::MODE_L_E_B);
  }
  proof::release(p);
  solver->cancel_until(0);
  // Without proof generation there is no proof.
  cfg.proof_generation = false;
  make(1);
  tell({a, b});
  solver->assume(mk_tlit(a));
  solver->assume(mk_tlit(b, true));
  ASSERT_FALSE(solver->check(false));
  conflict.clear();
  solver->get_conflict(conflict);
  EXPECT_EQ(solver->get_conflict_proof(), nullptr);
}

TEST_F(LazySolverTest, StatisticsAliensRefusalsAndCombinationHooks) {
  const Term_* x = bv("x", 4);
  tell({m.make_bv_ult(x, num(3, 4))});
  std::vector<std::string> names;
  for (const auto& s : solver->get_stats()) {
    names.push_back(s.first);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"num sat vars", "num sat clauses", "dpll restarts", "dpll decisions",
                                             "dpll propagations", "dpll conflicts"}));
  // Encoding the one atom told so far must have created variables in the inner engine.
  EXPECT_NE(solver->get_stats()[0].second, "0");
  const Term_* p = boolean("p");
  // By default a Boolean connective is not an atom of this theory. It is turned down through the
  // result pair and not by an exception, unlike the conversion from an integer further down.
  EXPECT_EQ(solver->tell_atom(m.make_and(p, boolean("q"))), std::make_pair(false, false));
  EXPECT_TRUE(solver->is_alien(m.make_and(p, p)));
  EXPECT_FALSE(solver->is_alien(m.make_bv_add(x, x)));
  EXPECT_FALSE(solver->is_alien(x));
  solver->set_handle_boolean_connectives(true);
  EXPECT_FALSE(solver->is_alien(m.make_and(p, p)));
  // With connectives enabled, a formula that mixes a bit-vector comparison with a plain Boolean
  // constant is accepted as one atom.
  EXPECT_EQ(solver->tell_atom(m.make_or(m.make_bv_ult(x, num(1, 4)), p)), std::make_pair(true, true));
  // int2bv has no circuit: refused before anything is written.
  const Term_* i = m.make_constant(m.make_symbol("i", m.get_int_type()));
  EXPECT_THROW(solver->tell_atom(m.make_equal(x, m.make_int_to_bv(4, i))), TheorySolver::error);
  FpBvCombListener& listener = *solver;
  std::vector<bv::BvLit> bits;
  // Each hook of the combination interface must refuse by throwing. ADD_FAILURE only records a
  // failure and throws nothing by default, so a hook that returns normally is reported and the
  // loop goes on to the next.
  for (auto call : std::vector<std::function<void()>>{[&] { listener.fp_bv_comb_notify_tell(x); },
                                                      [&] { listener.fp_bv_comb_notify_retract(x); },
                                                      [&] { listener.fp_bv_comb_get_bits(x, bits); }}) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "unsupported");
    }
  }
}

}  // namespace
}  // namespace zolt::bvtest
