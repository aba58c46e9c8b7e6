// Interpolants of the lazy bit-vector solver's conflicts: the modes and
// the order of their techniques, the splitting of mixed equalities, the
// errors, the conjuncts of a bit-level interpolant, and interpolants of
// generated conflicts under random A/B splits checked by z3 (A implies I,
// I and B unsatisfiable, I over shared symbols only).

#include "smt/api/cnfgenerator.h"
#include "smt/dpll/dpllclausesink.h"
#include "smt/itp/classifier.h"
#include "smt/itp/classifiersink.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/solver_process.h"
#include "smt/theory/bv/bitblast_test_util.h"
#include "smt/theory/bv/bvinterpolator.h"
#include "smt/theory/bv/bvlazyinterface.h"
#include "smt/theory/nested_solvers.h"
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace zolt::bvtest {
namespace {

using bv::lazy::BvProof;
using bv::lazy::Interpolator;

class BvItpTest : public ::testing::Test {
 protected:
  // The simplifier is attached before any test builds a term and detached in the destructor,
  // because simp is declared after m and is destroyed first.
  BvItpTest() { m.set_simplifier(&simp); }
  ~BvItpTest() override { m.set_simplifier(nullptr); }

  const Term_* bv(const std::string& name, unsigned w) {
    return m.make_constant(m.make_symbol(name, m.get_bv_type(w)));
  }
  const Term_* num(uint64_t v, unsigned w) { return m.make_bv_number(QNumber(mpz_class(v), mpz_class(1)), w); }
  // Each call gives a fresh interpolator over the same term manager and options. Its list of
  // techniques tried and its statistics therefore belong to that object alone.
  std::unique_ptr<Interpolator> make(int key) {
    return std::make_unique<Interpolator>(&m, Interpolator::mode_of_key(key), false, &cfg.theory.bv);
  }
  // Each literal's atom on its side: 'A', 'B' or '*' for both.
  void classify(const std::vector<TheoryLit>& lits, const std::string& sides) {
    // The side is given to the atom, not the literal, so the sign plays no role here. A '*' passes
    // both tests and lands on both sides. The string needs one character for each literal, and the
    // classification adds up over several calls on the same tc.
    for (std::size_t i = 0; i < lits.size(); ++i) {
      if (sides[i] != 'B') {
        tc.add_A_atom(tlit_atom(lits[i]));
      }
      if (sides[i] != 'A') {
        tc.add_B_atom(tlit_atom(lits[i]));
      }
    }
  }
  // The printed text brings the declarations along with the assertion. Callers only add the
  // check-sat command, and push and pop where several formulas share a script.
  std::string smt(const Term_* f) {
    std::ostringstream out;
    SmtLib2TermPrinter printer(&m, &cfg.printer);
    printer.print_formula(out, f);
    return out.str();
  }

  theory_test::NestedConfiguration cfg;
  TermManager m;
  StdTermSimplifier simp{&m};
  // ac comes before tc because tc keeps working on it through the pointer taken here, and so has
  // to be destroyed first.
  itp::AtomClassifier ac{&m};
  itp::TheoryAtomClassifier tc{&ac};
};

TEST_F(BvItpTest, ModesOrderTheirTechniques) {
  const std::pair<int, Interpolator::Mode> table[] = {
      {0, Interpolator::MODE_E_L_B}, {1, Interpolator::MODE_L_B}, {2, Interpolator::MODE_B},
      {3, Interpolator::MODE_L_E_B}, {4, Interpolator::MODE_E_B}, {7, Interpolator::MODE_E_L_B},
  };
  for (const auto& row : table) {
    // Key 7 stands for a key outside the range 0 to 4: it falls back on the mode of key 0.
    EXPECT_EQ(Interpolator::mode_of_key(row.first), row.second) << row.first;
  }
  // x < 2 (A) against 3 < x (B).
  const Term_* x = bv("x", 4);
  const std::vector<TheoryLit> lits{mk_tlit(m.make_bv_ult(x, num(2, 4))), mk_tlit(m.make_bv_ult(num(3, 4), x))};
  classify(lits, "AB");
  // The proof is no more than the list of literals that cannot hold together. Here A leaves x in 0
  // to 1 and B leaves it in 4 to 15.
  BvProof p(lits);
  auto bit_only = make(2);
  EXPECT_FALSE(bit_only->has_eq_subst());
  ASSERT_NE(bit_only->get_interpolant(&tc, &p), nullptr);
  // The list records the techniques in the order they were tried. With key 2 there is just one, so
  // the whole list can be compared.
  EXPECT_EQ(bit_only->last_tried(), std::vector<std::string>{"bit-level"});
  for (int key : {0, 3, 4}) {
    auto front = make(key);
    EXPECT_TRUE(front->has_eq_subst()) << key;
    ASSERT_NE(front->get_interpolant(&tc, &p), nullptr);
    ASSERT_FALSE(front->last_tried().empty());
    // Only the first entry is fixed for these keys. A technique may give up and pass the problem
    // on, so the entries after it are left open.
    EXPECT_EQ(front->last_tried().front(), key == 3 ? "laz" : "eq-subst") << key;
  }
  // The integer reading answers x <= 1 alone.
  auto laz_first = make(1);
  EXPECT_FALSE(laz_first->has_eq_subst());
  ASSERT_NE(laz_first->get_interpolant(&tc, &p), nullptr);
  // The mode of key 1 also has the bit-level technique behind this one. That the list ends here
  // shows that later techniques are not tried once one has answered.
  EXPECT_EQ(laz_first->last_tried(), std::vector<std::string>{"laz"});
}

TEST_F(BvItpTest, ContradictionsOfOneSideAndBadClassifications) {
  const Term_* x = bv("x", 4);
  const Term_* y = bv("y", 4);
  // x < 0 is false by its bits: its unit clause is empty in the sink.
  const Term_* never = m.make_bv_ult(x, num(0, 4));
  const Term_* other = m.make_bv_ult(y, num(9, 4));
  auto front = make(2);
  {
    const std::vector<TheoryLit> a{mk_tlit(never), mk_tlit(other)};
    classify(a, "AB");
    BvProof p(a);
    // An interpolant has to follow from A and contradict B. When A is contradictory by itself,
    // false meets both demands whatever B says.
    EXPECT_EQ(front->get_interpolant(&tc, &p), m.get_false_term());
  }
  // A second classifier is needed because the first already holds the contradictory atom on side
  // A, and classifications are not taken back. With that atom on side B, the interpolant becomes
  // true: it follows from any A, and B fails without help.
  itp::AtomClassifier ac2{&m};
  itp::TheoryAtomClassifier tc2{&ac2};
  tc2.add_A_atom(other);
  tc2.add_B_atom(never);
  BvProof p(std::vector<TheoryLit>{mk_tlit(other), mk_tlit(never)});
  EXPECT_EQ(front->get_interpolant(&tc2, &p), m.get_true_term());
  // An atom of neither side.
  const Term_* z = bv("z", 4);
  // The equality over z was given to neither classifier, so the interpolator cannot place its
  // literal and has to throw.
  BvProof q(std::vector<TheoryLit>{mk_tlit(other), mk_tlit(m.make_equal(z, num(1, 4)), true)});
  try {
    front->get_interpolant(&tc2, &q);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // Searching backwards from position 0 finds the text only at the very start, so this tests a
    // prefix. How the numeral is printed after it is left open.
    EXPECT_EQ(std::string(e.what()).rfind("Bad classification for lit (not (= z ", 0), 0u) << e.what();
  }
}

TEST_F(BvItpTest, MixedEqualitiesSplitIntoTheirHalves) {
  const Term_* a = bv("a", 4);
  const Term_* b = bv("b", 4);
  const Term_* c = bv("c", 4);
  // The equality joins a, which occurs only in A's atoms, to b, which occurs only in B's. The word
  // c occurs on both sides, so the equality can be cut at c into one half for each side.
  const Term_* mixed = m.make_equal(a, b);
  const Term_* lt = m.make_bv_ult(a, c);
  tc.add_A_atom(m.make_equal(a, c));
  tc.add_B_atom(m.make_equal(b, c));
  tc.add_A_atom(lt);
  itp::EqItpMap eqs(&m);
  itp::EqItpInfo info;
  info.A_term = a;
  info.B_term = b;
  info.C_term = c;
  eqs.insert(mixed, info);
  auto front = make(0);
  BvProof p(std::vector<TheoryLit>{mk_tlit(mixed), mk_tlit(lt, true)});
  proof::Held<BvProof> split(front->split_mixed_proof(&tc, &p, eqs));
  // The halves take the place of the mixed equality at the front, and the other literal keeps its
  // position and its sign. The halves are built through make_interface_equality so that they match
  // whichever way round that function orders the two words.
  const std::vector<TheoryLit> expected{mk_tlit(make_interface_equality(&m, a, c)),
                                        mk_tlit(make_interface_equality(&m, b, c)), mk_tlit(lt, true)};
  EXPECT_EQ(split->lits, expected);
  // The split returns a new proof and leaves the one it was given as it was, still with the mixed
  // equality in it.
  EXPECT_EQ(p.lits.size(), 2u);
  // A proof without literals is accepted and gives another empty proof, not an error.
  BvProof empty(std::vector<TheoryLit>{});
  proof::Held<BvProof> none(front->split_mixed_proof(&tc, &empty, eqs));
  EXPECT_TRUE(none->lits.empty());
  // From a = c and b = c follows a = b, so the positive equality can be replaced by its halves.
  // The negated one cannot: if a differs from b, then at least one half fails, but not which. With
  // a = 1, b = 2 and c = 1 only the second does.
  BvProof negated(std::vector<TheoryLit>{mk_tlit(mixed, true)});
  try {
    front->split_mixed_proof(&tc, &negated, eqs);
    ADD_FAILURE() << "no error";
  } catch (const Interpolator::error& e) {
    EXPECT_STREQ(e.what(), "can't handle negated AB-mixed equality");
  }
}

TEST_F(BvItpTest, OneBitConjunctsAreSimplifiedApart) {
  const Term_* x = bv("x", 1);
  const Term_* y = bv("y", 1);
  const Term_* z = bv("z", 1);
  bv::lazy::BitInterpolator bits(&m, false, &cfg.theory.bv);
  std::vector<const Term_*> out;
  bits.extract_toplevel_conjuncts(m.make_bv_and(m.make_bv_and(x, y), m.make_bv_not(z)), out);
  ASSERT_EQ(out.size(), 3u);
  std::vector<const Term_*> expected{x, y, m.make_bv_not(z)};
  // The conjuncts may come in any order, so both lists are sorted before they are compared. The
  // order is that of the pointers and means nothing beyond this comparison.
  std::sort(out.begin(), out.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(out, expected);
  // A conjunct the graph folds: x or not x is the constant 1; an OR stays.
  out.clear();
  bits.extract_toplevel_conjuncts(m.make_bv_or(x, m.make_bv_not(x)), out);
  EXPECT_EQ(out, std::vector<const Term_*>{num(1, 1)});
  out.clear();
  bits.extract_toplevel_conjuncts(m.make_bv_or(x, y), out);
  // A disjunction cannot be taken apart into conjuncts, so it comes back as a single entry with
  // its operator intact.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(m.is_bv_or(out[0]->get_symbol()));
}

// Conflicts of the lazy solver over three words, each atom on a random
// side; every mode's interpolant checked by z3.
TEST_F(BvItpTest, InterpolantsOfLazyConflictsHoldForZ3) {
  if (access("/usr/bin/z3", X_OK) != 0) {
    GTEST_SKIP() << "z3 is not installed";
  }
  const char* env = std::getenv("TELD_BV_ITP_CASES");
  const int cases = env ? std::atoi(env) : 12;
  // The fixed seed lets a failing case be run again. Other compilers may generate other cases,
  // because calls such as make_bv_add(var(), var()) do not fix which argument draws first.
  std::mt19937 rng(7);
  const unsigned w = 4;
  const Term_* vars[] = {bv("x", w), bv("y", w), bv("z", w), bv("u", w)};
  auto var = [&] { return vars[rng() % 4]; };
  auto term = [&]() -> const Term_* {
    switch (rng() % 5) {
      case 0:
        return m.make_bv_add(var(), var());
      case 1:
        return m.make_bv_mul(var(), num(rng() % 16, w));
      case 2:
        return m.make_bv_and(var(), num(rng() % 16, w));
      case 3:
        return num(rng() % 16, w);
      default:
        return var();
    }
  };
  auto atom = [&]() -> const Term_* {
    switch (rng() % 3) {
      case 0:
        return m.make_bv_ult(term(), term());
      case 1:
        return m.make_bv_sle(term(), term());
      default:
        return m.make_equal(term(), term());
    }
  };
  std::string script = "(set-logic QF_BV)\n";
  std::vector<std::string> what;
  int found = 0;
  int laz_answers = 0;
  bv::lazy::LiaInterpolator::Stats laz;
  // Many attempts yield no usable conflict, so they are bounded apart from the cases: 12 cases
  // allow at most 600 attempts. The number actually found is checked after the loop.
  for (int attempt = 0; found < cases && attempt < 50 * cases; ++attempt) {
    cfg.theory.bv.eager = false;
    // A new solver for each attempt starts without the literals assumed in the last one. The terms
    // stay shared through m, which the formulas built below rely on.
    bv::lazy::LazyBVSolverInterface solver(&cfg.theory.bv, &m);
    std::vector<TheoryLit> lits;
    for (int i = 0; i < 6; ++i) {
      const Term_* a = atom();
      // The simplifier can fold a random atom to a constant, for example an equality of a word
      // with itself. Such atoms, and those the solver does not take, are skipped, so an attempt
      // may end up with fewer than six literals.
      if (a == m.get_true_term() || a == m.get_false_term() || !solver.tell_atom(a).first) {
        continue;
      }
      lits.push_back(mk_tlit(a, rng() % 2));
      solver.assume(lits.back());
    }
    // The literals are consistent, so there is nothing to interpolate.
    if (solver.check(false)) {
      continue;
    }
    const std::vector<TheoryLit> conflict = solver.get_check_conflict();
    // A conflict of a single literal could not give each side one, which the split below depends
    // on.
    if (conflict.size() < 2) {
      continue;
    }
    ++found;
    itp::AtomClassifier classifier{&m};
    itp::TheoryAtomClassifier sides{&classifier};
    // Both formulas start as true and grow by one conjunct for each literal of their side. They
    // mirror the classification in formula form, which is what z3 is asked about.
    const Term_* A = m.get_true_term();
    const Term_* B = m.get_true_term();
    hsh::HashSet<const Symbol*> a_syms;
    hsh::HashSet<const Symbol*> b_syms;
    // Collects the symbols of the leaves, numerals included, and no operators. Shared sub-terms
    // are walked once for each use, which is cheap for terms this small.
    auto symbols = [](const Term_* t, hsh::HashSet<const Symbol*>& out) {
      std::vector<const Term_*> todo{t};
      while (!todo.empty()) {
        const Term_* u = todo.back();
        todo.pop_back();
        if (u->get_arity() == 0) {
          out.insert(u->get_symbol());
        }
        for (const Term_* c : *u) {
          todo.push_back(c);
        }
      }
    };
    for (std::size_t i = 0; i < conflict.size(); ++i) {
      // The classifier is told the bare atom, but the formula needs the literal as it was assumed,
      // so a negated literal is turned into a negation here.
      const Term_* f = tlit_negated(conflict[i]) ? m.make_not(tlit_atom(conflict[i])) : tlit_atom(conflict[i]);
      // The first literal on A and the second on B, so both sides hold one.
      const bool on_a = i == 0 || (i > 1 && rng() % 2);
      if (on_a) {
        sides.add_A_atom(tlit_atom(conflict[i]));
        A = m.make_and(A, f);
        symbols(f, a_syms);
      } else {
        sides.add_B_atom(tlit_atom(conflict[i]));
        B = m.make_and(B, f);
        symbols(f, b_syms);
      }
    }
    BvProof p(conflict);
    for (int key = 0; key <= 4; ++key) {
      // The interpolator is made anew for each key, so the statistics read below count this
      // conflict alone and can simply be added up.
      auto front = make(key);
      const Term_* itp = front->get_interpolant(&sides, &p);
      ASSERT_NE(itp, nullptr);
      // The last technique tried is the one that answered, since the list stops there.
      if (key == 1 && front->last_tried().back() == "laz") {
        ++laz_answers;
      }
      if (key == 1) {
        const auto* st = front->laz_stats();
        laz.ready += st->ready;
        laz.queries += st->queries;
        laz.refuted += st->refuted;
        laz.untranslated += st->untranslated;
        laz.rejected += st->rejected;
        laz.confirmed += st->confirmed;
      }
      hsh::HashSet<const Symbol*> i_syms;
      symbols(itp, i_syms);
      for (const Symbol* s : i_syms) {
        // Numerals are let through: a constant such as 3 may appear in an interpolant even if one
        // side does not mention it. Each word, in contrast, has to occur in both A and B.
        if (m.is_constant(s) && !m.is_number(s)) {
          EXPECT_TRUE(a_syms.count(s) && b_syms.count(s))
              << "case " << found << " key " << key << ": " << s->get_name() << " is not shared";
        }
      }
      const std::string id = "case " + std::to_string(found) + " key " + std::to_string(key);
      script += "(push 1)\n" + smt(m.make_and(A, m.make_not(itp))) + "(check-sat)\n(pop 1)\n";
      // Each check-sat gets one entry here, in the same order, so the answer at position k can be
      // traced back to its case, key and question.
      what.push_back(id + ": A and not I");
      script += "(push 1)\n" + smt(m.make_and(B, itp)) + "(check-sat)\n(pop 1)\n";
      what.push_back(id + ": B and I");
    }
  }
  // Half the requested number is enough, so with the default of 12 at least 6 conflicts are
  // needed. This guards against a test that passes because it checked nothing.
  ASSERT_GE(found, cases / 2) << "too few conflicts generated";
  // Most of these conflicts are settled without the integer query; when
  // it ran, some of its answers must have been confirmed.
  if (laz.refuted >= 5) {
    EXPECT_GT(laz.confirmed, 0u);
  }
  std::printf(
      "conflicts %d, answered by LA(Z) in mode 1: %d (trivial %lu, queries %lu, refuted %lu, "
      "untranslated %lu, rejected %lu, confirmed %lu)\n",
      found, laz_answers, laz.ready, laz.queries, laz.refuted, laz.untranslated, laz.rejected, laz.confirmed);
  // All queries run in one z3 process, as one long script.
  const std::vector<std::string> answers = smt_test::run_solver_lines("z3 -smt2", script);
  std::size_t k = 0;
  for (const std::string& line : answers) {
    // Lines that are no answer, such as an error message, are skipped. If one appears in place of
    // an answer, the count falls short and the final comparison reports it. An answer of unknown
    // counts as an answer and fails the expectation.
    if (line == "sat" || line == "unsat" || line == "unknown") {
      ASSERT_LT(k, what.size());
      EXPECT_EQ(line, "unsat") << what[k];
      ++k;
    }
  }
  // The text after the macro is evaluated only on failure, so z3 runs a second time just to show
  // the start of its output.
  EXPECT_EQ(k, what.size()) << smt_test::run_solver_text("z3 -smt2", script).substr(0, 400);
}

TEST_F(BvItpTest, DumpsAreNewFilesOfTheNamedDirectory) {
  const Term_* x = bv("x", 4);
  const std::vector<TheoryLit> lits{mk_tlit(m.make_bv_ult(x, num(2, 4))), mk_tlit(m.make_bv_ult(num(3, 4), x))};
  classify(lits, "AB");
  BvProof p(lits);
  auto front = make(2);
  const Term_* itp = front->get_interpolant(&tc, &p);
  TeldTempDir dir("teld_bv_itp");
  ASSERT_TRUE(dir.made());
  ASSERT_TRUE(front->dump_interpolation_problem(&tc, &p, dir.str()));
  // The same problem is dumped a second time on purpose: the second dump has to find a new name
  // and leave the first file in place.
  ASSERT_TRUE(front->dump_interpolation_problem(&tc, &p, dir.str()));
  ASSERT_TRUE(front->dump_interpolation_check(&tc, &p, itp, dir.str()));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(e.path().filename().string());
  }
  // Two dumps of the problem give two files, and one dump of the check gives two more, one for
  // each condition on the interpolant.
  ASSERT_EQ(names.size(), 4u);
  int queries = 0;
  for (const std::string& n : names) {
    const std::string text = teld_read_file(dir.path() / n);
    // A directory is listed in no fixed order, so the files are told apart by the prefix of their
    // names.
    if (n.rfind("itp_query.", 0) == 0) {
      ++queries;
      EXPECT_NE(text.find(":interpolation-group .gA))"), std::string::npos) << text;
      EXPECT_NE(text.find("(get-interpolant (gA))"), std::string::npos) << text;
      EXPECT_NE(text.find("(declare-fun x"), std::string::npos) << text;
    } else if (access("/usr/bin/z3", X_OK) == 0) {
      // Both checks of a valid interpolant are unsatisfiable.
      EXPECT_EQ(smt_test::run_solver_text("z3 -smt2", text), "unsat\n") << n << "\n" << text;
    }
  }
  EXPECT_EQ(queries, 2);
  // A name taken by a link is not followed: the dump fails and the target
  // keeps its text.
  TeldTempDir links("teld_bv_itp_links");
  ASSERT_TRUE(links.made());
  { std::ofstream(links.path() / "target") << "keep\n"; }
  for (int i = 1; i <= 64; ++i) {
    // The link's target is a relative name and resolves inside the same directory. The links
    // occupy the numbers 1 to 64, and the test counts on the dump giving up after these and not
    // moving on to a higher number.
    ASSERT_EQ(symlink("target", (links.path() / ("itp_query." + std::to_string(i) + ".smt")).c_str()), 0);
  }
  EXPECT_FALSE(front->dump_interpolation_problem(&tc, &p, links.str()));
  EXPECT_EQ(teld_read_file(links.path() / "target"), "keep\n");
  // A directory that does not exist makes the dump return false.
  EXPECT_FALSE(front->dump_interpolation_check(&tc, &p, itp, links.str() + "/missing"));
}

// The Tseitin conversion into the classifying sink, as the LA(Z) technique
// would use it: every clause and atom in the current group, and the clauses
// equisatisfiable with each formula by its truth table over up to 8 atoms.
TEST_F(BvItpTest, TseitinClausesOverClassifiedAtomsFollowTheirFormulas) {
  std::mt19937 rng(11);
  for (int round = 0; round < 12; ++round) {
    // A new engine for each round means that the clauses and variables inspected below come from
    // this round's formula alone.
    DpllSolver engine(&cfg.dpll, &m);
    itp::AtomClassifier groups(&m);
    groups.set_dpll(&engine);
    DpllClauseSink clauses(&m, &engine, nullptr, false);
    itp::AtomClassifierSink sink(&m, &groups, &clauses);
    TseitinCNFGenerator<itp::AtomClassifierSink> cnf(&m, &sink, false);
    const int g = groups.new_group_index();
    // The group has to be set before the conversion runs, because a clause or variable is filed
    // under the group that is current when it is made.
    groups.set_current_group(g);
    // Runs through 3 to 8 atoms as the rounds go on. The upper end matches the eight names in the
    // table below, so a larger range needs more names.
    const int n = 3 + round % 6;
    std::vector<const Term_*> atoms;
    // Named from a table: GCC 12 sees a false overflow in "p" + to_string.
    static const char* const names[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"};
    for (int i = 0; i < n; ++i) {
      atoms.push_back(m.make_constant(m.make_symbol(names[i], m.get_bool_type())));
    }
    // New formulas are drawn from the atoms and all formulas built so far, so sub-terms are shared
    // and the nesting can get deeper with each of the ten steps.
    std::vector<const Term_*> pool = atoms;
    for (int k = 0; k < 10; ++k) {
      const Term_* a = pool[rng() % pool.size()];
      const Term_* b = pool[rng() % pool.size()];
      switch (rng() % 4) {
        case 0:
          pool.push_back(m.make_and(a, b));
          break;
        case 1:
          pool.push_back(m.make_or(a, m.make_not(b)));
          break;
        case 2:
          pool.push_back(m.make_iff(a, b));
          break;
        default:
          pool.push_back(m.make_not(m.make_and(a, b)));
      }
    }
    const Term_* f = m.make_and(pool.back(), pool[pool.size() - 2]);
    // A formula that folded to a constant has no connective to convert, and the evaluation below
    // could not handle it: it reads a first child from each term that is not an atom.
    if (f == m.get_true_term() || f == m.get_false_term()) {
      continue;
    }
    cnf(f);
    for (const dpll::Clause* c : engine.get_clauses()) {
      EXPECT_TRUE(groups.has_clause(c, g)) << "round " << round;
    }
    // This covers the atoms and also the variables the conversion introduced for inner formulas,
    // which must not escape the group either.
    for (int v = 0; v < engine.next_var(); ++v) {
      EXPECT_TRUE(groups.has_atom(v, g)) << "round " << round << " variable " << v;
    }
    // Goes through all assignments of the atoms, from 8 for three atoms to 256 for eight. Bit i of
    // the counter is the value of atom i.
    for (uint32_t bits = 0; bits < (1u << n); ++bits) {
      std::vector<dpll::Lit> assume;
      hsh::HashMap<const Term_*, bool> value;
      for (int i = 0; i < n; ++i) {
        const bool on = (bits >> i) & 1;
        value[atoms[i]] = on;
        const int v = engine.proxy_for_term(atoms[i]);
        // An atom that does not occur in the formula has no engine variable. It is left out of the
        // assumptions, and it cannot affect the formula's value.
        if (v >= 0) {
          assume.push_back(dpll::mk_lit(v, !on));
        }
      }
      // The formula's value by evaluation, bottom-up over its terms.
      std::vector<const Term_*> todo{f};
      while (!todo.empty()) {
        const Term_* u = todo.back();
        // A shared sub-term can be pushed more than once before it is evaluated. Later copies find
        // the value already there and are just removed.
        if (value.count(u)) {
          todo.pop_back();
          continue;
        }
        bool ready = true;
        for (const Term_* c : *u) {
          if (!value.count(c)) {
            todo.push_back(c);
            ready = false;
          }
        }
        // The term stays on the stack below its children and is looked at again once they have
        // values, so nested formulas need no recursion.
        if (!ready) {
          continue;
        }
        todo.pop_back();
        const bool x = value[u->get_child(0)];
        const Symbol* sym = u->get_symbol();
        // Only negation, conjunction, disjunction and equivalence are expected here. The last case
        // takes any other symbol for an equivalence, so a new connective in the pool needs its own
        // case.
        value[u] = sym == m.get_not_symbol()   ? !x
                   : sym == m.get_and_symbol() ? x && value[u->get_child(1)]
                   : sym == m.get_or_symbol()  ? x || value[u->get_child(1)]
                                               : x == value[u->get_child(1)];
      }
      // With the formula's atoms fixed, only the introduced variables are left open. The clauses
      // must then be satisfiable exactly when the formula is true under this assignment, which
      // checks both directions of the conversion.
      EXPECT_EQ(engine.solve(assume), value[f]) << "round " << round << " assignment " << bits;
    }
  }
  // A negated equivalence at the top: the two clauses (a, b), (not b, not a).
  DpllSolver engine(&cfg.dpll, &m);
  itp::AtomClassifier groups(&m);
  groups.set_dpll(&engine);
  DpllClauseSink clauses(&m, &engine, nullptr, false);
  itp::AtomClassifierSink sink(&m, &groups, &clauses);
  TseitinCNFGenerator<itp::AtomClassifierSink> cnf(&m, &sink, false);
  groups.set_current_group(groups.new_group_index());
  const Term_* a = m.make_constant(m.make_symbol("a", m.get_bool_type()));
  const Term_* b = m.make_constant(m.make_symbol("b", m.get_bool_type()));
  cnf(m.make_not(m.make_iff(a, b)));
  ASSERT_EQ(engine.get_clauses().size(), 2u);
  // The two variables are a and b themselves: at the top level the equivalence needs no variable
  // of its own. Of the four assignments, a and b both true break the second clause and both false
  // break the first, which leaves the two where they differ.
  EXPECT_EQ(engine.next_var(), 2);
}

}  // namespace
}  // namespace zolt::bvtest
