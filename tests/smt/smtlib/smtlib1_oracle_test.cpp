// The SMT-LIB 1 reader against independent answers: random formulas of the
// version 1 vocabulary printed as benchmarks read back as the same terms,
// and hand-written benchmarks, read here and written as SMT-LIB 2, get
// their stated status from z3.

#include "smt/terms/utils/configuration.h"
#include "smt/smtlib/smtlib1parser.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zolt {
namespace {

// Random formulas over integers with a function and arrays, bit-vectors
// and arrays of bit-vectors.
class V1Gen {
 public:
  // Fills the leaf pools and makes the symbols. The pools don't change afterwards, unlike those of
  // a generator that reuses its terms, so sharing arises only where equal terms happen to be
  // drawn.
  V1Gen(TermManager& m, unsigned seed) : m(m), rng(seed) {
    const Type* I = m.get_int_type();
    ints = {m.make_constant(m.make_symbol("x", I)), m.make_constant(m.make_symbol("y", I)), m.make_number(-3),
            m.make_number(7)};
    f = m.make_symbol("f", m.get_function_type({I}, I));
    arr = m.make_constant(m.make_symbol("a", m.get_array_type(I, I)));
    const Type* bv8 = m.get_bv_type(8);
    bvs = {m.make_constant(m.make_symbol("u", bv8)), m.make_constant(m.make_symbol("w", bv8)), m.make_bv_number(5, 8),
           m.make_bv_number(200, 8)};
    bvarr = m.make_constant(m.make_symbol("ba", m.get_array_type(bv8, bv8)));
    props = {m.make_constant(m.make_symbol("p", m.get_bool_type())),
             m.make_constant(m.make_symbol("q", m.get_bool_type()))};
    // An uninterpreted predicate despite its name: it has no tie to the built-in comparisons.
    pred = m.make_symbol("lt", m.get_function_type({I, I}, m.get_bool_type()));
  }

  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

  // Calls boolean() for the condition of an ite, and boolean() calls back for its operands; each
  // call lowers d by one, so the recursion ends at the leaves.
  const Term_* integer(int d) {
    if (d == 0) {
      return ints[pick(static_cast<unsigned>(ints.size()))];
    }
    switch (pick(6)) {
      case 0: {
        // The operands are drawn in separate statements because the order of evaluating call
        // arguments is unspecified, and a different order would give other formulas for the same
        // seed.
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        return m.make_plus(draw1, draw2);
      }
      case 1:
        return m.make_uninterpreted_function(f, {integer(d - 1)});
      case 2: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = integer(d - 1);
        const auto draw3 = integer(d - 1);
        return m.make_term_ite(draw1, draw2, draw3);
      }
      case 3: {
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        const auto draw3 = m.make_array_write(arr, draw1, draw2);
        const auto draw4 = integer(d - 1);
        return m.make_array_read(draw3, draw4);
      }
      case 4:
        return m.make_times(m.make_number(-2), integer(d - 1));
      default:
        // Ends the branch early with a leaf, so terms come out uneven in depth.
        return integer(0);
    }
  }

  const Term_* bitvector(int d) {
    if (d == 0) {
      return bvs[pick(static_cast<unsigned>(bvs.size()))];
    }
    switch (pick(6)) {
      case 0: {
        const auto draw1 = bitvector(d - 1);
        const auto draw2 = bitvector(d - 1);
        return m.make_bv_add(draw1, draw2);
      }
      case 1: {
        const auto draw1 = bitvector(d - 1);
        const auto draw2 = bitvector(d - 1);
        return m.make_bv_and(draw1, draw2);
      }
      case 2: {
        // The upper four bits of one term and the lower four of another join to 8 bits, the width
        // each result of this method must have.
        const auto draw1 = m.make_bv_extract(7, 4, bitvector(d - 1));
        const auto draw2 = m.make_bv_extract(3, 0, bitvector(d - 1));
        return m.make_bv_concat(draw1, draw2);
      }
      case 3:
        // Extending by 4 gives 12 bits, and taking bits 7 to 0 brings the width back to 8.
        return m.make_bv_extract(7, 0, m.make_bv_zero_extend(4, bitvector(d - 1)));
      case 4: {
        const auto draw1 = bitvector(d - 1);
        const auto draw2 = bitvector(d - 1);
        // Index and element are both 8 bits wide here, in contrast to the integer array above.
        const auto draw3 = m.make_array_write(bvarr, draw1, draw2);
        const auto draw4 = bitvector(d - 1);
        return m.make_array_read(draw3, draw4);
      }
      default: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = bitvector(d - 1);
        const auto draw3 = bitvector(d - 1);
        return m.make_term_ite(draw1, draw2, draw3);
      }
    }
  }

  const Term_* boolean(int d) {
    if (d == 0) {
      // The pool holds exactly two propositions, p and q, which the fixed bound 2 relies on.
      if (pick(2)) return props[pick(2)];
      const auto draw1 = integer(0);  // drawn before the right side
      return m.make_leq(draw1, integer(0));
    }
    switch (pick(8)) {
      case 0: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = boolean(d - 1);
        return m.make_and(draw1, draw2);
      }
      case 1: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = boolean(d - 1);
        return m.make_or(draw1, draw2);
      }
      case 2:
        return m.make_not(boolean(d - 1));
      case 3: {
        const auto draw1 = boolean(d - 1);
        const auto draw2 = boolean(d - 1);
        return m.make_iff(draw1, draw2);
      }
      case 4: {
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        return m.make_equal(draw1, draw2);
      }
      case 5: {
        const auto draw1 = bitvector(d - 1);
        const auto draw2 = bitvector(d - 1);
        return m.make_bv_ult(draw1, draw2);
      }
      case 6:
        // The braced list is evaluated from left to right, so both draws can stand in it.
        return m.make_uninterpreted_function(pred, {integer(d - 1), integer(d - 1)});
      default: {
        const auto draw1 = integer(d - 1);
        const auto draw2 = integer(d - 1);
        return m.make_leq(draw1, draw2);
      }
    }
  }

  TermManager& m;
  std::mt19937 rng;
  std::vector<const Term_*> ints, bvs, props;
  const Symbol* f;
  const Symbol* pred;
  const Term_* arr;
  const Term_* bvarr;
};

TEST(SmtLib1RoundTrip, PrintedBenchmarksReadBackAsTheSameTerms) {
  TermManager m;
  // The fixed seed makes the 200 formulas the same on each run with a given standard library.
  V1Gen gen(m, 114);
  // Labels of shared terms need a prefix that starts with a letter to be
  // variables of the version 1 text; the constants come in each of the
  // three bases.
  Configuration::Printer cfg(nullptr);
  cfg.defines_prefix = "d";
  for (int i = 0; i < 200; ++i) {
    const Term_* t = gen.boolean(1 + i % 4);
    // Depth follows i % 4 and the number format i % 3. As 3 and 4 share no factor, any twelve
    // rounds in a row cover every pairing: round 5, for example, has depth 2 and format 2. The
    // printer below gets the address of cfg, so the format has to be set before it prints.
    cfg.bv_number_format = i % 3;
    std::ostringstream text;
    SmtLib1TermPrinter(&m, &cfg, "QF_AUFLIA", "unknown").print_formula(text, t);
    SmtLib1Parser reader(&m);
    std::ostringstream stray;
    // Collects what the reader would write on the side, so the test can require that a valid
    // benchmark causes none.
    reader.set_stray_output(&stray);
    std::istringstream in(text.str());
    const Term_* back = nullptr;
    try {
      back = reader.parse(in);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.get_msg() << "\n" << text.str();
      continue;
    }
    // The generator makes no quantifiers, so no bound variable can be renamed and the same handle
    // must come back.
    EXPECT_EQ(back, t) << text.str();
    EXPECT_EQ(reader.get_logic(), "QF_AUFLIA");
    EXPECT_EQ(stray.str(), "");
  }
}

// The option limits the whole z3 run to 30 seconds, and all benchmarks share that time because
// they go in as one script.
std::string v1_run_z3(const std::string& script) { return smt_test::run_solver_text("/usr/bin/z3 -T:30", script); }

// Benchmarks with the status that a solver must find; each is read into a
// term manager of its own and written as an SMT-LIB 2 script.
const std::vector<const char*> v1_benchmarks = {
    "(benchmark lia :logic QF_LIA :status sat :extrafuns ((x Int) (y Int))\n"
    " :assumption (< x y) :formula (and (<= 0 x) (= (+ x (* 2 y)) 7)))",
    "(benchmark lia2 :logic QF_LIA :status unsat :extrafuns ((x Int))\n"
    " :formula (let (?d (+ x 1)) (and (< ?d 3) (> ?d 4))))",
    "(benchmark uf :logic QF_UF :status unsat :extrasorts (S) :extrafuns ((a S) (b S) (f S S))\n"
    " :extrapreds ((p S)) :assumption (= a b) :formula (and (p (f a)) (not (p (f b)))))",
    "(benchmark core :status sat :extrapreds ((p) (q) (r))\n"
    " :formula (flet ($e (iff p q)) (and $e (implies q r) (if_then_else r (not p) p))))",
    "(benchmark core2 :status unsat :extrapreds ((p) (q))\n"
    " :formula (and (xor p q) (iff p q)))",
    "(benchmark bv :logic QF_BV :status unsat :extrafuns ((u BitVec[8]) (w BitVec[8]))\n"
    " :formula (and (= (extract[3:0] u) bvhexA) (= (concat bvbin0110 (extract[3:0] u)) w)\n"
    "               (not (= w bv106[8]))))",
    "(benchmark bits :logic QF_BV :status sat :extrafuns ((u BitVec[8]))\n"
    " :formula (and (bvult bv200[8] u) (= (bvand u bvhex0F) bvhex03)))",
    "(benchmark ax :logic QF_AX :status unsat :extrafuns ((a Array) (i Index) (j Index) (e Element))\n"
    " :assumption (not (= i j)) :formula (not (= (select (store a i e) j) (select a j))))",
    "(benchmark aufbv :logic QF_AUFBV :status sat :extrafuns ((m Array[8:8]) (k BitVec[8]))\n"
    " :formula (= (select (store m k bv1[8]) bv0[8]) bv2[8]))",
    "(benchmark alia :logic QF_AUFLIA :status unsat :extrafuns ((a Array) (x Int) (f Int Int))\n"
    " :formula (and (= (select a x) (f x)) (= (store a x (f x)) a) (distinct (f x) (select a x))))",
};

// Reads each benchmark with the version 1 reader, writes it as version 2 and lets z3 judge it. All
// scripts are joined and run once, while the expected answers are gathered in the same order, so
// the two texts must stay in step line by line.
TEST(SmtLib1Oracle, BenchmarksGetTheirStatusFromZ3) {
  if (access("/usr/bin/z3", X_OK) != 0) {
    GTEST_SKIP() << "z3 is not installed";
  }
  std::string script;
  std::string expected;
  for (const char* b : v1_benchmarks) {
    // The benchmarks use one name with different types, such as a, which is a constant of sort S
    // in one and an array in another. A shared manager would refuse the second declaration.
    TermManager m;
    SmtLib1Parser reader(&m);
    std::istringstream in(b);
    const Term_* t = nullptr;
    try {
      t = reader.parse(in);
    } catch (const Exception& e) {
      ADD_FAILURE() << e.get_msg() << "\n" << b;
      // Leaves before either text is extended, so a benchmark that can't be read doesn't shift the
      // answers of the others.
      continue;
    }
    // A benchmark without a status has no expected answer, so the test stops here.
    ASSERT_NE(reader.get_status(), 0) << b;
    // Status 2 stands for sat; the other nonzero value is taken as unsat. In the bv benchmark, for
    // instance, the low half of u is 1010, and 0110 in front of it gives 01101010, which is 106.
    // That forces w to the value the last conjunct rules out, hence unsat.
    expected += reader.get_status() == 2 ? "sat\n" : "unsat\n";
    std::ostringstream out;
    SmtLib2TermPrinter(&m, nullptr).print_formula(out, t);
    // Each check-sat adds one answer line, and the reset drops all declarations and assertions, so
    // the next benchmark may declare the same names with other sorts.
    script += out.str() + "(check-sat)\n(reset)\n";
  }
  // Compares the complete output, so an error message, an unknown or a missing answer from z3
  // fails the test just as a wrong status does.
  EXPECT_EQ(v1_run_z3(script), expected) << script;
}

}  // namespace
}  // namespace zolt
