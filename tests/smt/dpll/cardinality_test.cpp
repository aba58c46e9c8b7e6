// The cardinality checker over the congruence closure: value lemmas for
// small finite sorts, one pairwise-merge lemma for large sorts and for the
// small sorts whose values are not listed, instantiated representatives
// taken back with their backtrack point, and, through the engine, enumerated
// sorts pinned in the model or refuted.
#include "theory_test_util.h"

#include "smt/itp/classifier.h"
#include "smt/dpll/cardinalitychecker.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/theory/euf/eufsolver.h"
#include "smt/itp/theoryatomclassifier.h"

#include <memory>
#include <sstream>

using namespace theory_test;
using zolt::CardinalityChecker;

namespace {

// Gives every term of the sort the same value, so that pinning the
// classes of a chain of disequalities fails.
class OneValueSolver : public zolt::TheorySolver {
 public:
  OneValueSolver(TermManager* m, const Term_* v) : TheorySolver(m), value_(v) {}
  const Term_* get_model_value(const Term_*) override { return value_; }

 private:
  const Term_* value_;
};

struct ChainFixture {
  Terms t;
  zolt::euf::Solver euf{&t.m};
  std::vector<const Term_*> cs;

  // n pairwise-unrelated classes of sort s, neighbours told distinct.
  void chain(const Type* s, int n) {
    for (int i = 0; i < n; ++i) {
      cs.push_back(t.cnst(std::string("c").append(std::to_string(i)).c_str(), s));
    }
    for (int i = 0; i + 1 < n; ++i) {
      const Term_* eq = t.m.make_equal(cs[i], cs[i + 1]);
      euf.tell_atom(eq);
      euf.push_constraint(eq, false);
    }
    ASSERT_TRUE(euf.check());
  }
};

TEST(CardinalityChecker, LemmaKindBySortSize) {
  struct Case {
    const char* sort;
    int reps;
    std::size_t lemmas;
    std::size_t literals;  // of the first lemma
  };
  // Width 2: a value lemma per representative over the numerals 0..3.
  // Width 8 has exactly 256 values: one merge lemma. A floating-point
  // sort of 32 values has no listed values: a merge lemma too, never an
  // empty value lemma.
  const Case cases[] = {{"bv2", 5, 5, 4}, {"bv8", 257, 1, 257 * 256 / 2}, {"fp2.2", 33, 1, 33 * 32 / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sort);
    ChainFixture f;
    const std::string name = c.sort;
    const Type* s = name == "bv2"   ? f.t.m.get_bv_type(2)
                    : name == "bv8" ? f.t.m.get_bv_type(8)
                                    : f.t.m.get_fp_type(2, 2);
    f.chain(s, c.reps);
    CardinalityChecker checker(&f.euf);
    OneValueSolver values(&f.t.m, f.t.cnst("z", s));
    checker.add_theory_solver(&values);
    EXPECT_TRUE(checker.check());
    std::size_t n = 0;
    std::vector<TheoryLit> lemma;
    while (checker.has_lemmas()) {
      const zolt::TheoryLemmaInfo info = checker.get_lemma(lemma);
      EXPECT_EQ(info.flags, 0x0bu);
      if (n++ == 0) {
        EXPECT_EQ(lemma.size(), c.literals);
      }
      EXPECT_FALSE(lemma.empty());
    }
    EXPECT_EQ(n, c.lemmas);
    // The checker left the congruence closure as it found it.
    EXPECT_TRUE(f.euf.check());
  }
}

TEST(CardinalityChecker, InstantiatedRepresentativesAreTakenBackWithTheirPoint) {
  ChainFixture f;
  const Type* s = f.t.m.get_bv_type(1);
  f.chain(s, 3);
  CardinalityChecker checker(&f.euf);
  OneValueSolver values(&f.t.m, f.t.cnst("z", s));
  checker.add_theory_solver(&values);
  checker.push_backtrack_point();
  EXPECT_TRUE(checker.check());
  std::vector<TheoryLit> lemma;
  while (checker.has_lemmas()) {
    checker.get_lemma(lemma);
  }
  // Each representative gets its lemma once...
  EXPECT_FALSE(checker.check());
  EXPECT_TRUE(checker.is_instantiated(f.cs[0]));
  // ...until the point its lemmas were made under is popped.
  checker.pop_backtrack_point();
  EXPECT_FALSE(checker.is_instantiated(f.cs[0]));
  EXPECT_TRUE(checker.check());
}

TEST(CardinalityChecker, ProofsComeInLemmaOrderAndInterpolateByTheRepresentativesSide) {
  for (const char* sort : {"bv1", "bv8"}) {
    SCOPED_TRACE(sort);
    ChainFixture f;
    f.euf.proofs_enabled = true;
    const bool small = std::string(sort) == "bv1";
    const Type* s = f.t.m.get_bv_type(small ? 1 : 8);
    f.chain(s, small ? 3 : 257);
    CardinalityChecker checker(&f.euf);
    OneValueSolver values(&f.t.m, f.t.cnst("z", s));
    checker.add_theory_solver(&values);
    ASSERT_TRUE(checker.check());
    zolt::itp::AtomClassifier colour_groups(&f.t.m);
    zolt::itp::TheoryAtomClassifier colours(&colour_groups);
    colours.add_A_atom(f.cs[0]);
    colours.add_B_atom(f.cs[1]);
    std::vector<TheoryLit> lemma;
    for (int i = 0; checker.has_lemmas(); ++i) {
      checker.get_lemma(lemma);
      zolt::proof::Proof* p = checker.get_lemma_proof(nullptr);
      ASSERT_NE(p, nullptr);
      if (!small) {
        EXPECT_EQ(error_of<CardinalityChecker::error>([&] { checker.get_theory_interpolant(&colours, p); }),
                  "interpolation not supported for cardinality constraints");
      } else {
        auto* v = dynamic_cast<CardinalityChecker::CardValueProof*>(p);
        ASSERT_NE(v, nullptr);
        if (v->term == f.cs[0]) {
          EXPECT_EQ(checker.get_theory_interpolant(&colours, p), f.t.m.get_false_term());
        } else if (v->term == f.cs[1]) {
          EXPECT_EQ(checker.get_theory_interpolant(&colours, p), f.t.m.get_true_term());
        } else {
          EXPECT_EQ(error_of<CardinalityChecker::error>([&] { checker.get_theory_interpolant(&colours, p); }),
                    "uncolorable term in cardinality constraint");
        }
      }
      zolt::proof::release(p);
    }
    EXPECT_FALSE(checker.has_lemma_proofs());
  }
}

struct CardinalityEnum : ::testing::Test {
  Terms t;
  zolt::Configuration cfg;
  std::unique_ptr<zolt::DpllSolver> engine;
  std::unique_ptr<zolt::TheoryManager> tm;
  std::ostringstream text;
  zolt::Logger logger;

  void make() {
    engine = std::make_unique<zolt::DpllSolver>(&cfg.dpll, &t.m);
    tm = std::make_unique<zolt::TheoryManager>(&cfg.theory, &t.m, engine.get());
    engine->set_theory_manager(tm.get());
    logger.set_stream(text);
    logger.set_verbosity(2);
    logger.enable_section("TMANAGER");
    logger.enable_section("CARDINALITY");
    tm->set_logger(&logger);
  }
  int proxy(const Term_* term) {
    int v = -1;
    engine->make_proxy(term, &v);
    return v;
  }
};

TEST_F(CardinalityEnum, OverPopulatedEnumeratedSortIsPinnedInTheModel) {
  cfg.model_generation = true;
  make();
  const Type* e = t.m.get_enum_type("E3", {"r", "g", "b"});
  const zolt::Symbol* p = t.m.make_symbol("p", t.fn({e}, t.B));
  std::vector<const Term_*> xs;
  for (int i = 0; i < 4; ++i) {
    xs.push_back(t.cnst(std::string("e").append(std::to_string(i)).c_str(), e));
    const int v = proxy(t.m.make_term(p, {xs.back()}));
    std::vector<zolt::dpll::Lit> unit{zolt::dpll::mk_lit(v)};
    engine->add_clause_inplace(unit);
  }
  ASSERT_TRUE(engine->solve());
  EXPECT_NE(text.str().find("    no violation"), std::string::npos);
  EXPECT_EQ(text.str().find("    FOUND"), std::string::npos);
  // The engine built the model with the fix in place: the four share a
  // value.
  const Term_* v0 = tm->get_model_value(xs[0]);
  ASSERT_NE(v0, nullptr);
  for (const Term_* x : xs) {
    EXPECT_EQ(tm->get_model_value(x), v0) << x->to_str();
  }
}

TEST_F(CardinalityEnum, TwoDistinctClassesOfAOneValueSortAreRefuted) {
  // With proofs, the refutation has the checker's lemma as a leaf.
  cfg.proof_generation = true;
  make();
  engine->set_proof_logging(true);
  const Type* e = t.m.get_enum_type("E1", {"only"});
  const Term_* a = t.cnst("a", e);
  const Term_* b = t.cnst("b", e);
  const int v = proxy(t.m.make_equal(a, b));
  std::vector<zolt::dpll::Lit> unit{zolt::dpll::mk_lit(v, true)};
  engine->add_clause_inplace(unit);
  EXPECT_FALSE(engine->solve());
  EXPECT_NE(text.str().find("    FOUND"), std::string::npos);
  EXPECT_NE(text.str().find("forcing instantiation of "), std::string::npos);
  EXPECT_NE(engine->get_unsat_proof(), nullptr);
}

}  // namespace
