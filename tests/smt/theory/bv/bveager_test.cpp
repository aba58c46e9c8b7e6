// The eager bit-vector solver against its own engine: atoms tied to their
// bits in every bit-blast mode, unit lemmas of constant encodings, the
// refusals (proof generation, terms no circuit encodes, calls out of turn),
// theory equalities under proxies, model values and hints, alien terms and
// the bias of a bit-vector objective.

#include "smt/api/environment.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/opt/bvoptsearch.h"
#include "smt/theory/bv/bitblast_test_util.h"
#include "smt/theory/bv/bveagerinterface.h"

#include <sstream>

namespace zolt::bvtest {
namespace {

using bv::eager::EagerBVSolverInterface;
using dpll::mk_lit;

// An equality with a reason of its own, as another theory hands one over.
class ReasonedEq : public TheoryEq {
 public:
  ReasonedEq(const Term_* a, const Term_* b, TheoryLit why) : TheoryEq(a, b), why_(why) {}
  // Appends the reason to out without clearing it first, so literals a caller has gathered there
  // already stay. The proof argument is left untouched.
  bool explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof**) override {
    out.push_back(why_);
    return true;
  }
  // The copy is a new heap object with the same two sides and the same reason, so it explains
  // itself just as the original does, even after a test's local equality has gone out of scope.
  TheoryEq* new_copy() const override { return new ReasonedEq(lhs_, rhs_, why_); }

 private:
  TheoryLit why_;
};

class EagerSolverTest : public ::testing::Test {
 protected:
  // The order matters at the end: make hands the solver the address of logger, so the stream,
  // verbosity and sections are set first. The log goes to a string stream so that a test can
  // search it for a message.
  EagerSolverTest() {
    m.set_simplifier(&simp);
    logger.set_stream(log);
    logger.set_verbosity(4);
    logger.enable_all_sections(true);
    make(1);
  }
  // The solver goes first because it works on the engine and the term manager through raw
  // pointers. The simplifier is detached by hand: simp is declared after m and so is destroyed
  // before it, which would leave m with a dangling pointer during its own destruction.
  ~EagerSolverTest() override {
    solver.reset();
    m.set_simplifier(nullptr);
  }

  // Replaces the engine and the solver but keeps the term manager, so terms built earlier stay
  // valid while their engine variables and bits do not carry over. The old solver has to be
  // dropped before the engine is reassigned, since that assignment destroys the engine the solver
  // still points to.
  void make(int mode) {
    solver.reset();
    cfg.theory.bv.bit_blast_mode = mode;
    engine = std::make_unique<DpllSolver>(&cfg.dpll, &m);
    solver = std::make_unique<EagerBVSolverInterface>(&cfg.theory.bv, &m, engine.get());
    solver->set_logger(&logger);
  }
  const Term_* bv(const std::string& name, unsigned w) {
    return m.make_constant(m.make_symbol(name, m.get_bv_type(w)));
  }
  const Term_* num(uint64_t v, unsigned w) { return m.make_bv_number(QNumber(mpz_class(v), mpz_class(1)), w); }
  const Term_* boolean(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_bool_type())); }
  // A result below zero means that the engine has no variable for the term, which is why tests
  // that need one check for it first.
  int var(const Term_* t) { return engine->proxy_for_term(t); }
  // A decision of the engine, with the solver told of the new level.
  void decide(const Term_* atom, bool value) {
    // Both level counters rise before the literal is enqueued, so the decision belongs to the new
    // level on either side and a later cancel_until with one number undoes the same work in both.
    // The second argument of mk_lit is the sign: value true passes false and gives the positive
    // literal.
    engine->new_decision_level();
    solver->new_decision_level();
    engine->unchecked_enqueue(mk_lit(var(atom), !value));
  }
  // Reads the word from the solver's model, so a satisfiable solve or a build_model has to come
  // first. When there is no value the expectation fails and the result is all ones, which no 4-bit
  // word can equal. The numerator is enough because bit-vector numerals are integers.
  uint64_t value_of(const Term_* t) {
    const Term_* v = solver->get_model_value(t);
    QNumber q;
    EXPECT_TRUE(v && m.is_number(v->get_symbol(), &q));
    return v ? mpz_get_ui(q.to_mpq().get_num_mpz_t()) : ~uint64_t(0);
  }
  // Interface terms make the solver take equalities from other theories.
  void share(std::initializer_list<const Term_*> ts) {
    for (const Term_* t : ts) {
      solver->notify_interface_term(t);
    }
  }

  Configuration cfg;
  TermManager m;
  StdTermSimplifier simp{&m};
  std::ostringstream log;
  Logger logger;
  std::unique_ptr<DpllSolver> engine;
  std::unique_ptr<EagerBVSolverInterface> solver;
  // Stands in for a literal of another theory: the tests use it as the reason of their equalities
  // and look for it again in conflicts and explanations. Its initializer needs m, which is
  // declared earlier.
  const TheoryLit why = mk_tlit(boolean("why"));
};

TEST_F(EagerSolverTest, AtomsAreTiedToTheirBitsInEveryMode) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    make(mode);
    const Term_* x = bv("x", 4);
    const Term_* y = bv("y", 4);
    const Term_* lt = m.make_bv_ult(x, y);
    const Term_* gt = m.make_bv_ult(y, x);
    const Term_* eq = m.make_equal(x, y);
    const Term_* slt = m.make_bv_slt(x, y);
    for (const Term_* a : {lt, gt, eq, slt}) {
      EXPECT_EQ(solver->tell_atom(a), std::make_pair(true, true));
      ASSERT_GE(var(a), 0);
    }
    // The engine's own variables of the atoms decide the words.
    auto lit = [&](const Term_* a, bool pos) { return mk_lit(var(a), !pos); };
    // The literals are assumptions of a single call, so an unsatisfiable answer does not carry
    // over to the next one. The three calls cover x < y with y < x, x < y with x = y, and the case
    // where neither word is smaller and yet they differ.
    EXPECT_FALSE(engine->solve({lit(lt, true), lit(gt, true)}));
    EXPECT_FALSE(engine->solve({lit(lt, true), lit(eq, true)}));
    EXPECT_FALSE(engine->solve({lit(lt, false), lit(gt, false), lit(eq, false)}));
    for (bool s : {false, true}) {
      // Both signs of slt fit with x < y. For example x = 1 and y = 2 are in order under either
      // reading, while x = 1 and y = 8 are in order only when unsigned, since 8 reads as -8 in
      // four signed bits.
      ASSERT_TRUE(engine->solve({lit(lt, true), lit(slt, s)}));
      const uint64_t vx = value_of(x);
      const uint64_t vy = value_of(y);
      // Reads a 4-bit word as two's complement. For v = 15 the unsigned subtraction wraps around
      // to 2^64 - 1, and the cast to int turns that into -1; for v = 7 the value stays 7.
      const auto sgn = [](uint64_t v) { return static_cast<int>(v >= 8 ? v - 16 : v); };
      EXPECT_LT(vx, vy);
      EXPECT_EQ(sgn(vx) < sgn(vy), s) << vx << " " << vy;
    }
  }
}

TEST_F(EagerSolverTest, OnlyBitVectorAtomsAreTaken) {
  const Term_* i = m.make_constant(m.make_symbol("i", m.get_int_type()));
  const Term_* j = m.make_constant(m.make_symbol("j", m.get_int_type()));
  // The count of engine variables is taken before the call to show that an atom the solver turns
  // down leaves no variable behind.
  const int before = engine->next_var();
  EXPECT_EQ(solver->tell_atom(m.make_equal(i, j)), std::make_pair(false, false));
  EXPECT_EQ(engine->next_var(), before);
  EXPECT_NE(log.str().find("BV:Interface - don't have to handle this!: "), std::string::npos) << log.str();
}

TEST_F(EagerSolverTest, AConstantEncodingBecomesAUnitLemma) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    make(mode);
    const Term_* x = bv("x", 4);
    // Built plain, so that only the bit-blaster sees through them.
    TermManager::SimplifySwitch plain(m, false);
    // Masking with 0 leaves 0, which is not 1, so this atom is false for every x. The next one is
    // true for every x, since masking with 3 leaves at most 3: x = 13 gives 1, and x = 15 gives 3.
    const Term_* never = m.make_equal(m.make_bv_and(x, num(0, 4)), num(1, 4));
    const Term_* always = m.make_bv_ule(m.make_bv_and(x, num(3, 4)), num(3, 4));
    ASSERT_EQ(solver->tell_atom(never), std::make_pair(true, true));
    ASSERT_EQ(solver->tell_atom(always), std::make_pair(true, true));
    // The vector starts with a literal that belongs to no lemma, so the comparison after the call
    // also shows that get_lemma replaces the contents instead of adding to them.
    std::vector<TheoryLit> out{why};
    ASSERT_TRUE(solver->has_lemmas());
    TheoryLemmaInfo info = solver->get_lemma(out);
    // The atom that is always false comes back as a negated unit, and the one that is always true
    // as a positive unit further down. Lemmas leave in the order in which their atoms were told.
    EXPECT_EQ(out, std::vector<TheoryLit>{mk_tlit(never, true)});
    EXPECT_EQ(info.flags, 1u);
    EXPECT_EQ(info.lemma, nullptr);
    solver->get_lemma(out);
    EXPECT_EQ(out, std::vector<TheoryLit>{mk_tlit(always)});
    EXPECT_FALSE(solver->has_lemmas());
    // Told again, a cached atom adds nothing.
    EXPECT_EQ(solver->tell_atom(never), std::make_pair(true, true));
    EXPECT_FALSE(solver->has_lemmas());
  }
}

TEST_F(EagerSolverTest, ProofGenerationIsRefusedForBitVectorAtomsOnly) {
  // The fixture has already built the solver at this point, so the refusal depends on the flag
  // being looked up when an atom is told, not when the solver is constructed.
  cfg.proof_generation = true;
  const Term_* x = bv("x", 4);
  try {
    solver->tell_atom(m.make_bv_ult(x, num(3, 4)));
    // Reached only if the call did not throw. Without this line a solver that accepted the atom
    // would pass the test unnoticed.
    ADD_FAILURE() << "told";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "eager bv solver does not support proof generation");
  }
  const Term_* i = m.make_constant(m.make_symbol("i", m.get_int_type()));
  // An atom of another sort gets the ordinary answer even with proofs on. The solver therefore has
  // to find out whether the atom is its own before it objects to proof generation.
  EXPECT_EQ(solver->tell_atom(m.make_leq(i, m.make_number(2))), std::make_pair(false, false));
  try {
    solver->get_lemma_proof(nullptr);
    ADD_FAILURE() << "a proof";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "EagerBVSolverInterface does not support proof generation");
  }
}

TEST_F(EagerSolverTest, TermsNoCircuitEncodesAreRefusedBeforeAnyBit) {
  // With fresh bits in place of int2bv(n), n = 300 and int2bv(n) = 3 would
  // be satisfiable; the solver refuses the atom instead, leaving nothing
  // behind in the engine or the bit-blaster. Floats without the FP/BV
  // combination would be fresh bits as well, unknown to the floating-point
  // theory.
  const Term_* n = m.make_constant(m.make_symbol("n", m.get_int_type()));
  const Term_* x = bv("x", 8);
  const Term_* r = m.make_constant(m.make_symbol("r", m.get_fprounding_type()));
  const Term_* f = m.make_constant(m.make_symbol("f", m.get_fp_type(5, 10)));
  const Term_* g = m.make_constant(m.make_symbol("g", m.get_fp_type(5, 10)));
  // Each atom pairs x with one term that is refused. Both sides need equal widths: the float has 1
  // + 5 + 10 = 16 bits, so the 8-bit x is extended by 8 in the last atom. The integer conversion
  // comes first because the handler below picks the expected message by position.
  const std::initializer_list<const Term_*> atoms = {
      m.make_equal(m.make_bv_add(x, m.make_int_to_bv(8, n)), num(3, 8)), m.make_bv_ult(x, m.make_fp_to_ubv(8, r, f)),
      m.make_bv_ult(m.make_fp_as_ieeebv(g), m.make_bv_zero_extend(8, x))};
  for (const Term_* atom : atoms) {
    SCOPED_TRACE(atom->to_str());
    const int before = engine->next_var();
    // The second round shows that a refusal is not remembered as an atom already dealt with:
    // telling the same atom again has to throw again, with the same message.
    for (int again = 0; again < 2; ++again) {
      try {
        solver->tell_atom(atom);
        ADD_FAILURE() << "told";
      } catch (const TheorySolver::error& e) {
        // This local string is the expected part of the message and hides the fixture's literal of
        // the same name.
        const std::string why = atom == *atoms.begin() ? "the bit-vector solver does not support the term"
                                                       : "the bit-vector solver cannot share the floating-point term";
        EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(engine->next_var(), before);
    // x is a plain word and could be encoded without trouble. That it has no bits shows that the
    // whole atom is examined before any part of it is blasted.
    EXPECT_FALSE(solver->get_clausifier()->is_cached(x));
  }
}

TEST_F(EagerSolverTest, EqualitiesBeforeAnyInterfaceTermAreIgnored) {
  const Term_* x = bv("x", 4);
  const Term_* y = bv("y", 4);
  ReasonedEq e(x, y, why);
  // With no interface term announced, assume still returns true, but it queues no implication and
  // makes no proxy variable. The unchanged count shows the latter.
  const int before = engine->next_var();
  EXPECT_TRUE(solver->assume(&e));
  EXPECT_EQ(solver->get_next_implied(), tlit_Undef);
  EXPECT_EQ(engine->next_var(), before);
  // Nor are equalities of other sorts once there are.
  share({x, y});
  const Term_* i = m.make_constant(m.make_symbol("i", m.get_int_type()));
  ReasonedEq ints(i, m.make_number(2), why);
  EXPECT_TRUE(solver->assume(&ints));
  EXPECT_EQ(solver->get_next_implied(), tlit_Undef);
}

TEST_F(EagerSolverTest, AnEqualityOfTwoNumeralsConflictsAlone) {
  // Sharing x is enough to make the solver listen to equalities, although x does not occur in the
  // one assumed next.
  share({bv("x", 4)});
  ReasonedEq e(num(1, 4), num(2, 4), why);
  // Two different numerals can never be equal, so no proxy is needed: the call fails at once, and
  // the reason of the equality is the entire conflict.
  EXPECT_FALSE(solver->assume(&e));
  EXPECT_FALSE(solver->check(false));
  std::vector<TheoryLit> conflict;
  solver->get_conflict(conflict);
  EXPECT_EQ(conflict, std::vector<TheoryLit>{why});
  // Fetching the conflict consumes it. Until then check keeps failing, and afterwards the solver
  // is usable again without backtracking.
  EXPECT_TRUE(solver->check(false));
}

TEST_F(EagerSolverTest, AnEqualityIsImpliedThroughItsProxy) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    make(mode);
    // Words of their own: a name taken already would be made unique.
    const Term_* x = bv("x" + std::to_string(mode), 4);
    const Term_* y = bv("y" + std::to_string(mode), 4);
    share({x, y});
    ReasonedEq e(x, y, why);
    EXPECT_TRUE(solver->assume(&e));
    // The implied literal is a proxy, not the equality that was assumed. Taking it empties the
    // queue, which is why the next request returns tlit_Undef.
    const TheoryLit p = solver->get_next_implied();
    ASSERT_NE(p, tlit_Undef);
    EXPECT_FALSE(tlit_negated(p));
    // The proxy's name is built from the id of the normalised equality, so building that equality
    // again for the same two words gives the number to compare with.
    const Term_* atom = make_interface_equality(&m, x, y);
    EXPECT_EQ(std::string(tlit_atom(p)->get_symbol()->get_name()), ".bvteq" + std::to_string(atom->get_id()));
    EXPECT_EQ(solver->get_next_implied(), tlit_Undef);
    // Explanations wait until the engine needs them, and are given once.
    std::vector<TheoryLit> reason{tlit_neg(why)};
    EXPECT_FALSE(solver->get_explanation(p, false, reason));
    ASSERT_TRUE(solver->get_explanation(p, true, reason));
    EXPECT_EQ(reason, std::vector<TheoryLit>{why});
    EXPECT_THROW(solver->get_explanation(p, true, reason), TheorySolver::error);
    // The proxy stands for the equality of the words.
    const Term_* lt = m.make_bv_ult(x, y);
    // The atom has to be told before var(lt) is used, because telling it is what ties its variable
    // to the bits of x and y.
    solver->tell_atom(lt);
    const int v = var(tlit_atom(p));
    // The search must not branch on the proxy. It still takes part in propagation, so assuming it
    // forces x = y, which contradicts x < y.
    EXPECT_FALSE(engine->is_decision_var(v));
    EXPECT_FALSE(engine->solve({mk_lit(v), mk_lit(var(lt))}));
    ASSERT_TRUE(engine->solve(std::vector<dpll::Lit>{mk_lit(v)}));
    EXPECT_EQ(value_of(x), value_of(y));
    // Assumed again, the equality keeps its proxy.
    const int vars = engine->next_var();
    EXPECT_TRUE(solver->assume(&e));
    EXPECT_EQ(solver->get_next_implied(), p);
    // An unchanged count shows that the second assumption reused the proxy and encoded nothing
    // new.
    EXPECT_EQ(engine->next_var(), vars);
    // Assumed twice before the implication is taken, it is implied once,
    // and what waits behind it is not held up.
    const Term_* z = bv("z" + std::to_string(mode), 4);
    share({z});
    ReasonedEq other(x, z, why);
    EXPECT_TRUE(solver->assume(&e));
    EXPECT_TRUE(solver->assume(&e));
    EXPECT_TRUE(solver->assume(&other));
    EXPECT_EQ(solver->get_next_implied(), p);
    // The second copy of e is passed over, and the next literal out is the proxy of x = z. An
    // empty queue after it shows that the duplicate was dropped, not just moved back.
    const TheoryLit q = solver->get_next_implied();
    EXPECT_NE(q, tlit_Undef);
    EXPECT_NE(q, p);
    EXPECT_EQ(solver->get_next_implied(), tlit_Undef);
  }
}

TEST_F(EagerSolverTest, AnEqualityWhoseProxyIsFalseConflictsAtTheNextCheck) {
  const Term_* x = bv("x", 4);
  const Term_* y = bv("y", 4);
  share({x, y});
  ReasonedEq e(x, y, why);
  ASSERT_TRUE(solver->assume(&e));
  const TheoryLit p = solver->get_next_implied();
  ASSERT_NE(p, tlit_Undef);
  // With the proxy false in the engine, assuming the equality again still returns true. The clash
  // is kept back and reported by the next check.
  decide(tlit_atom(p), false);
  EXPECT_TRUE(solver->assume(&e));
  EXPECT_FALSE(solver->check(true));
  std::vector<TheoryLit> conflict;
  solver->get_conflict(conflict);
  // The reason makes x and y equal, which would make the proxy true, while the engine holds it
  // false. The conflict needs both literals; the reason alone would wrongly rule out the other
  // theory's equality at every later point.
  EXPECT_EQ(conflict, (std::vector<TheoryLit>{why, tlit_neg(p)}));
  EXPECT_TRUE(solver->check(false));

  // A proxy that turns false while its implication waits conflicts too.
  engine->cancel_until(0);
  solver->cancel_until(0);
  EXPECT_TRUE(solver->assume(&e));
  // Here the order is the reverse of the first half: the equality is queued while the proxy is
  // still unassigned, and the decision comes afterwards. The request for an implication then must
  // not hand out a literal that is already false.
  decide(tlit_atom(p), false);
  EXPECT_EQ(solver->get_next_implied(), tlit_Undef);
  EXPECT_FALSE(solver->check(false));
}

TEST_F(EagerSolverTest, BacktrackingDropsWaitingImplicationsAndConflicts) {
  const Term_* x = bv("x", 4);
  const Term_* y = bv("y", 4);
  share({x, y});
  ReasonedEq e(x, y, why);
  ReasonedEq apart(num(1, 4), num(2, 4), why);
  // The equality waits at level 1 and the conflict arises at level 2, so returning to level 0 has
  // to drop both. Only the solver changes level here, because nothing is enqueued in the engine.
  solver->new_decision_level();
  ASSERT_TRUE(solver->assume(&e));
  solver->new_decision_level();
  ASSERT_FALSE(solver->assume(&apart));
  solver->cancel_until(0);
  EXPECT_EQ(solver->get_next_implied(), tlit_Undef);
  EXPECT_TRUE(solver->check(false));
}

TEST_F(EagerSolverTest, CallsOutOfTurnAreRefused) {
  std::vector<TheoryLit> out;
  EXPECT_THROW(solver->get_conflict(out), TheorySolver::error);
  EXPECT_THROW(solver->get_lemma(out), TheorySolver::error);
  EXPECT_THROW(solver->get_explanation(mk_tlit(boolean("q")), true, out), TheorySolver::error);
  // Each refusal is thrown before anything is written, so a caller that catches the error finds
  // its vector unchanged.
  EXPECT_TRUE(out.empty());
}

TEST_F(EagerSolverTest, ValuesHintsAndEqualityInTheModel) {
  make(0);
  const Term_* x = bv("x", 4);
  const Term_* five = num(5, 4);
  // Announcing x as an interface term gives it the bits that are read below. The numeral consists
  // of constant bits that wait for no decision, hence its hint of 0. Terms that are no words, or
  // words without bits, get -1.
  share({x, five});
  EXPECT_EQ(solver->get_model_value_hint(five), 0);
  EXPECT_EQ(solver->get_model_value_hint(boolean("q")), -1);
  EXPECT_EQ(solver->get_model_value_hint(bv("never", 4)), -1);
  // x = 5 decided bit by bit, its top bit last: the hint is the deepest
  // level among x's bits.
  std::vector<BvLit> bits;
  ASSERT_TRUE(solver->get_clausifier()->get_bits(x, bits));
  for (std::size_t i = 0; i < bits.size(); ++i) {
    engine->new_decision_level();
    // Bits are listed from the lowest up, and 5 is 0101. Levels 1 to 4 therefore set true, false,
    // true, false, and a zero bit is enqueued as the negated literal.
    engine->unchecked_enqueue(bv::engine_lit((5 >> i) & 1 ? bits[i] : -bits[i]));
  }
  EXPECT_EQ(solver->get_model_value_hint(x), 4);
  // equal_in_model reads the current assignment, get_model_value the model.
  EXPECT_EQ(solver->equal_in_model(x, five), l_True);
  // 6 is 0110 and differs from 5 in its two lowest bits, so the answer is a definite no. A word
  // without bits gives l_Undef instead, as nothing can be compared.
  EXPECT_EQ(solver->equal_in_model(x, num(6, 4)), l_False);
  EXPECT_EQ(solver->equal_in_model(x, bv("never", 4)), l_Undef);
  // No model has been built yet, so the bits read as 0 although all four are assigned. Comparing
  // pointers is enough here, since the manager returns the same term for equal numerals.
  EXPECT_EQ(solver->get_model_value(x), num(0, 4));
  solver->build_model();
  EXPECT_EQ(solver->get_model_value(x), five);
  // The sum was never encoded. Its value is computed from that of x: 5 + 1 = 6.
  EXPECT_EQ(solver->get_model_value(m.make_bv_add(x, num(1, 4))), num(6, 4));
  EXPECT_EQ(solver->get_model_value(boolean("q")), nullptr);
}

// The cases show where the line runs. An uninterpreted application, an integer or an array read is
// alien itself, but a bit-vector operator above one is not, as bvadd over f shows. An equality
// differs from such an operator: it is alien as soon as one of its sides is.
TEST_F(EagerSolverTest, AlienTerms) {
  const Term_* x = bv("x", 4);
  const Term_* i = m.make_constant(m.make_symbol("i", m.get_int_type()));
  const Term_* f =
      m.make_uninterpreted_function(m.make_symbol("f", m.get_function_type({m.get_bv_type(4)}, m.get_bv_type(4))), {x});
  const Term_* a = m.make_constant(m.make_symbol("a", m.get_array_type(m.get_bv_type(4), m.get_bv_type(4))));
  struct Case {
    const Term_* t;
    bool alien;
  };
  for (const Case& c : {Case{x, false}, Case{num(3, 4), false}, Case{m.make_bv_add(x, f), false},
                        Case{m.make_term_ite(boolean("c"), x, num(1, 4)), false}, Case{m.make_int_to_bv(4, i), false},
                        Case{m.make_equal(x, num(3, 4)), false}, Case{f, true}, Case{i, true},
                        Case{m.make_array_read(a, x), true}, Case{m.make_equal(x, f), true}}) {
    EXPECT_EQ(solver->is_alien(c.t), c.alien) << c.t->to_str();
  }
}

// The search of a bit-vector objective, reduced to what the solver reads:
// the objective term and the value it stands at.
class StubBvSearch : public opt::BvOptSearch {
 public:
  // The solver's question about the objective is answered from the field at, filled here, and not
  // from the objective handed to the base class.
  StubBvSearch(Environment* env, const Term_* t, uint64_t v)
      : BvOptSearch(env, new opt::BvObjective(opt::Objective::GOAL_MINIMIZE, t, t, nullptr, false, 8, QNumber(-1),
                                              QNumber(256), QNumber(0))) {
    at.term = t;
    at.value = QNumber(static_cast<long>(v));
  }
  BvObjectiveValue get_objective() const override { return at; }
  BvObjectiveValue at;

  bool theory_solver_enabled() const override { return true; }
  // The overrides from here on do nothing or return fixed answers. The test itself calls none of
  // them.
  void search_start() override {}
  search_step search_propose_next_step() override { return STEP_LINEAR; }
  void search_step_start(search_step) override {}
  void search_step_unsat_pivot() override {}
  void search_step_unsat() override {}
  void search_step_sat(bool) override {}
  bool is_bounded() const override { return false; }
  bool is_lower_bounded() const override { return false; }
  bool is_upper_bounded() const override { return false; }
  void candidate_optimum_store(const Term_*) override {}
  bool value_is_unbounded(api_code) const override { return true; }
  bool value_is_minus_inf(api_code) const override { return false; }
  bool value_is_plus_inf(api_code) const override { return false; }
  bool value_is_strict(api_code) const override { return false; }
  int value_get_epsilon(api_code) const override { return 0; }
  const Term_* value_to_term(api_code, const Term_*, const Term_*) const override { return nullptr; }
  std::string value_to_str(api_code) override { return ""; }
  const Term_* make_equal(const Term_*) const override { return nullptr; }
  const Term_* make_worse_than(const Term_*) const override { return nullptr; }
  const Term_* make_not_worse_than(const Term_*) const override { return nullptr; }
  const Term_* make_better_than(const Term_*) const override { return nullptr; }
  const Term_* make_not_better_than(const Term_*) const override { return nullptr; }
  bool has_solution() const override { return false; }
  bool has_reached_goal() const override { return false; }

 protected:
  bool compute_pivot() override { return false; }
  const Term_* make_better_than_optvalue(bool) const override { return nullptr; }
  const Term_* make_better_than_pivot(bool) const override { return nullptr; }
};

TEST_F(EagerSolverTest, ABitVectorObjectiveBiasesThePhasesOfItsBits) {
  make(0);
  Configuration env_cfg;
  Environment env(&env_cfg, &m, false);
  const Term_* x = bv("x", 4);
  share({x});
  std::vector<BvLit> bits;
  ASSERT_TRUE(solver->get_clausifier()->get_bits(x, bits));
  std::vector<lbool> before;
  // The saved phases are recorded first, so that the calls which must change nothing can be
  // compared bit by bit.
  for (BvLit b : bits) {
    before.push_back(engine->get_saved_phase(b.var()));
  }
  // Nothing else moves a phase: no search, no bit-vector search.
  EXPECT_TRUE(solver->optimization_set(nullptr));
  // This word has no bits in the solver, so there is no phase to set. The call still succeeds, and
  // the bits of x must be left alone.
  StubBvSearch unknown(&env, bv("unblasted", 4), 0xa);
  EXPECT_TRUE(solver->optimization_set(&unknown));
  for (std::size_t i = 0; i < bits.size(); ++i) {
    EXPECT_EQ(engine->get_saved_phase(bits[i].var()), before[i]);
  }
  StubBvSearch search(&env, x, 0xa);
  EXPECT_TRUE(solver->optimization_set(&search));
  for (std::size_t i = 0; i < bits.size(); ++i) {
    // The value 0xa is 1010, so from the lowest bit up the phases become false, true, false, true.
    // The search then tries the objective's current value first when it branches on these bits.
    EXPECT_EQ(engine->get_saved_phase(bits[i].var()), ((0xa >> i) & 1) ? l_True : l_False) << i;
  }
  EXPECT_TRUE(solver->optimization_unset());
}

}  // namespace
}  // namespace zolt::bvtest
