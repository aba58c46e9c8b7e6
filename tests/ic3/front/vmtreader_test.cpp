// The VMT model reader on hand-written models: what each annotation adds,
// the orders of state variables and properties, index values, warnings,
// the scripts it refuses and that a refused script changes none of its
// results; and IC3 on generated systems read as VMT text against z3's
// Horn engine on the same systems written as Horn clauses.
#include "ic3/front/smtmodelparser.h"
#include "ic3/front/zoltic3.h"
#include "smt/terms/utils/logger.h"

#include "ic3/arith_systems.h"
#include "teld_test_seeds.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using zolt::Term_;
using zolt::TermManager;
using zolt::ic3::Property;
using zolt::ic3::SmtModelParser;

// One reader, term manager and log serve all the reads of a test, and what a read leaves in the
// reader stays there for the next one. The tests on refused scripts and on Horn scripts depend on
// this: they fill the reader first, then look at what a second script changed.
class VmtReaderTest : public ::testing::Test {
 protected:
  VmtReaderTest() {
    // The log goes to a string, so tests can compare it whole, even for being empty. Level 2 is
    // where the reader's warnings show; at level 1 the same script logs nothing.
    logger.set_stream(log);
    logger.set_verbosity(2);
    logger.enable_section("IC3");
  }

  // The reader's error text, empty when the script reads.
  std::string read(const std::string& text) {
    std::istringstream in(text);
    // Only the library's own exception becomes text. Another kind of exception leaves the helper
    // and fails the test.
    try {
      reader.parse(in);
    } catch (const zolt::Exception& e) {
      return e.get_msg();
    }
    return "";
  }

  // Builds the expected term in the reader's own manager. Equal terms there are one object, so the
  // tests compare plain pointers; a term from a second manager would never match.
  const Term_* var(const std::string& name, const zolt::Type* sort) {
    return tm.make_constant(tm.make_symbol(name, sort));
  }
  const Term_* ivar(const std::string& name) { return var(name, tm.get_int_type()); }
  const Term_* leq(const Term_* a, long n) { return tm.make_leq(a, tm.make_number(n)); }

  TermManager tm;
  // Declared before the logger that writes to it, as the logger and the manager are before the
  // reader that gets their addresses. Members are destroyed in reverse order, so this order keeps
  // what the reader points to alive as long as the reader.
  std::ostringstream log;
  zolt::Logger logger;
  SmtModelParser reader{&logger, &tm, nullptr};
};

// Declares x before y. Tests that expect x's pair first rely on x having the smaller term number,
// so swapping these declarations can change their results.
const std::string kDecls = "(declare-fun x () Int)(declare-fun y () Int)(declare-fun x1 () Int)";

TEST_F(VmtReaderTest, EveryAnnotationAndItsOrder) {
  ASSERT_EQ(read("(declare-fun z () Int)" + kDecls),  // no annotated term
            "");
  // With nothing annotated, both formulas are the constant true, not null. Annotated formulas are
  // then conjoined onto that true.
  EXPECT_EQ(reader.init, tm.get_true_term());
  EXPECT_EQ(reader.trans, tm.get_true_term());
  EXPECT_TRUE(reader.properties.empty());
  EXPECT_TRUE(reader.statevars.empty());

  // The script lists properties with indices 2, 0, 1 and annotates y before x, so keeping the
  // file's order would fail the checks below. It also declares x, y and x1 a second time in the
  // same manager, which has to be accepted.
  ASSERT_EQ(read(kDecls + "(define-fun p () Bool (! (<= x 1) :invar-property 2))"
                          "(define-fun q () Bool (! (<= y 2) :invar-property 0))"
                          "(define-fun r () Bool (! (<= x 3) :live-property 1))"
                          "(define-fun sy () Int (! y :next |y next|))"
                          "(define-fun sx () Int (! x :next x1 :kzeno-time-var))"
                          "(define-fun i1 () Bool (! (<= x 0) :init :trans true))"
                          "(define-fun i2 () Bool (! (<= 0 x) :init true :predicate :param))"
                          "(define-fun b () Int (! (+ x 1) :kzeno-bound 2))"),
            "");
  const Term_* x = ivar("x");
  const Term_* y = ivar("y");
  // q, r, p: by index, whatever the kind.
  ASSERT_EQ(reader.properties.size(), 3u);
  // Sorted by index, 0 is y <= 2, 1 is the live x <= 3 and 2 is x <= 1, although x <= 1 comes
  // first in the script.
  EXPECT_EQ(reader.properties[0].formula, leq(y, 2));
  EXPECT_EQ(reader.properties[1].formula, leq(x, 3));
  EXPECT_EQ(reader.properties[1].kind, Property::KIND_LIVE);
  EXPECT_EQ(reader.properties[2].formula, leq(x, 1));
  EXPECT_EQ(reader.properties[2].kind, Property::KIND_INVAR);
  // x was made before y: the pairs come by the numbers of their terms. The
  // next name in bars was never declared: it takes y's sort.
  ASSERT_EQ(reader.statevars.size(), 2u);
  EXPECT_EQ(reader.statevars[0].first, x);
  EXPECT_EQ(reader.statevars[0].second, ivar("x1"));
  EXPECT_EQ(reader.statevars[1].first, y);
  EXPECT_EQ(reader.statevars[1].second, ivar("y next"));
  const Term_* i1 = leq(x, 0);
  const Term_* i2 = tm.make_leq(tm.make_number(0), x);
  // A bare :init and :init true count alike, and several initial formulas are conjoined in turn:
  // true, then x <= 0, then 0 <= x. The expected term is nested the same way because the
  // comparison is by pointer, not by meaning.
  EXPECT_EQ(reader.init, tm.make_and(tm.make_and(tm.get_true_term(), i1), i2));
  // The first formula carries :init and :trans together and lands in both results; the second has
  // no :trans and must not show up here.
  EXPECT_EQ(reader.trans, tm.make_and(tm.get_true_term(), i1));
  EXPECT_EQ(reader.predicates, std::vector<const Term_*>{i2});
  EXPECT_EQ(reader.params, std::vector<const Term_*>{i2});
  EXPECT_EQ(reader.kzeno_time_var, x);
  ASSERT_EQ(reader.kzeno_bounds.size(), 1u);
  // A bound may sit on a compound term, unlike :next, which needs a variable. Its number names a
  // property, and index 2 exists here; a bound for a missing one is refused.
  EXPECT_EQ(reader.kzeno_bounds[0].first, tm.make_plus(x, tm.make_number(1)));
  EXPECT_EQ(reader.kzeno_bounds[0].second, 2);
  EXPECT_EQ(log.str(), "");
}

TEST_F(VmtReaderTest, IndexValuesAndWarnings) {
  // Equal indices order by term numbers; -1 before 0; " 3" and "3x" read
  // as 3.
  ASSERT_EQ(read(kDecls + "(define-fun a () Bool (! (<= x 5) :invar-property  3))"
                          "(define-fun b () Bool (! (<= x 6) :invar-property 3x))"
                          "(define-fun c () Bool (! (<= x 7) :invar-property 0))"
                          "(define-fun d () Bool (! (<= x 8) :invar-property -1))"),
            "");
  const Term_* x = ivar("x");
  ASSERT_EQ(reader.properties.size(), 4u);
  // The values read as 3, 3, 0 and -1, so the order is x <= 8, x <= 7, then the two with 3. Of
  // those, x <= 5 comes first because its term was made before x <= 6.
  EXPECT_EQ(reader.properties[0].formula, leq(x, 8));
  EXPECT_EQ(reader.properties[1].formula, leq(x, 7));
  EXPECT_EQ(reader.properties[2].formula, leq(x, 5));
  EXPECT_EQ(reader.properties[3].formula, leq(x, 6));

  // Warnings at level 2 only.
  const std::string ignored = kDecls +
                              "(define-fun i () Bool (! (<= x 0) :init false))"
                              "(define-fun j () Bool (! (<= x 1) :color red))";
  ASSERT_EQ(read(ignored), "");
  // A false value drops the annotation; it does not negate the formula. So x <= 0 leaves no trace
  // in the initial formula.
  EXPECT_EQ(reader.init, tm.get_true_term());
  EXPECT_NE(log.str().find("WARNING: ignoring :init annotation with value false"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("WARNING: ignoring annotation :color with value red"), std::string::npos) << log.str();
  // Without emptying the log, the warnings of the first read would still be there and the last
  // check would fail.
  log.str("");
  logger.set_verbosity(1);
  ASSERT_EQ(read(ignored), "");
  EXPECT_EQ(log.str(), "");
}

TEST_F(VmtReaderTest, RefusedScriptsChangeNoResult) {
  // Fills the properties, state variables, bounds and time variable, so that a refused script that
  // cleared or replaced them would be noticed. The initial formula stays true, which the case with
  // :init on x <= 0 would change.
  ASSERT_EQ(read(kDecls + "(define-fun p () Bool (! (<= x 1) :invar-property 0))"
                          "(define-fun s () Int (! x :next x1 :kzeno-time-var))"
                          "(define-fun b () Int (! y :kzeno-bound 0))"),
            "");
  const Term_* init = reader.init;
  // Copies, not references: a reference would follow the reader's field and compare equal to
  // itself after any change.
  const auto statevars = reader.statevars;
  const auto bounds = reader.kzeno_bounds;
  const Term_* time_var = reader.kzeno_time_var;
  // An empty error asks for some message without fixing its words, as for the script that ends too
  // early. The live-property index 2147483648 is one more than a 32-bit int holds.
  const struct {
    std::string script;
    std::string error;
  } cases[] = {
      {kDecls + "(define-fun p () Bool (! (<= x 1) :invar-property x3))", "bad index value: x3"},
      {kDecls + "(define-fun p () Bool (! (<= x 1) :invar-property))", "bad index value: "},
      {kDecls + "(define-fun p () Bool (! (<= x 1) :live-property 2147483648))", "bad index value: 2147483648"},
      {kDecls + "(define-fun a () Int (! x :kzeno-time-var))(define-fun b () Int (! y :kzeno-time-var true))",
       "model can contain at most one time var"},
      // A bound read before the error is not kept either.
      {kDecls + "(define-fun b () Int (! y :kzeno-bound 0))(define-fun i () Bool (! (<= x 0) :init))"
                "(define-fun p () Bool (! (<= x 1) :invar-property q))",
       "bad index value: q"},
      // A bound of a property that is not there.
      {kDecls + "(define-fun p () Bool (! (<= x 1) :invar-property 7))(define-fun b () Int (! y :kzeno-bound 1))",
       "kzeno bound for a missing property: 1"},
      {kDecls + "(define-fun b () Int (! y :kzeno-bound -1))", "kzeno bound for a missing property: -1"},
      {kDecls + "(define-fun a () Int (! (+ x 1) :next y))",
       "annotation :next on a term that is not a variable: (`+_int` _ _)"},
      {kDecls + "(declare-fun b () Bool)(define-fun a () Int (! x :next b))",
       "next-state variable of another sort than its state variable: b"},
      {kDecls + "(declare-fun f (Int) Int)(define-fun a () Int (! x :next f))",
       "next-state variable of another sort than its state variable: f"},
      // Two steps of one variable, or one copy for two: the engines would
      // each take another model.
      {kDecls + "(declare-fun u () Int)(define-fun a () Int (! x :next y))(define-fun b () Int (! x :next u))",
       "state variable with more than one :next annotation: x"},
      {kDecls + "(declare-fun u () Int)(define-fun a () Int (! x :next u))(define-fun b () Int (! y :next u))",
       "next-state variable of more than one state variable: u"},
      {"(set-logic HORN)(declare-fun P (Int) Bool)(assert (forall ((x Int)) (=> (= x 0) (P x))))"
       "(assert (forall ((x Int)) (=> (P x) (P (+ x 1)))))(assert (forall ((x Int)) (=> (P x) false)))"
       "(assert (forall ((x Int)) (=> (= x 3) (P x))))",
       "multiple init not collapsed"},
      {"(set-logic HORN)(declare-fun f (Int) Int)", "non-Boolean function declared: f"},
      {kDecls + "(define-fun p () Bool (! (<= x 1) :invar-property 0)", ""},
  };
  // The cases run on the same reader without a new baseline between them, so a result changed by
  // one case also fails the later ones.
  for (const auto& c : cases) {
    const std::string error = read(c.script);
    if (c.error.empty()) {
      EXPECT_NE(error, "") << c.script;
    } else {
      EXPECT_EQ(error, c.error) << c.script;
    }
    EXPECT_EQ(reader.init, init) << c.script;
    EXPECT_EQ(reader.statevars, statevars) << c.script;
    EXPECT_EQ(reader.kzeno_bounds, bounds) << c.script;
    EXPECT_EQ(reader.kzeno_time_var, time_var) << c.script;
    ASSERT_EQ(reader.properties.size(), 1u) << c.script;
  }
}

TEST_F(VmtReaderTest, HornScriptsGiveOneInvariantAndKeepTheKzenoData) {
  ASSERT_EQ(read(kDecls + "(define-fun p () Bool (! (<= x 1) :invar-property 0))"
                          "(define-fun s () Int (! x :next x1 :kzeno-time-var))"
                          "(define-fun b () Int (! y :kzeno-bound 0))"),
            "");
  const auto bounds = reader.kzeno_bounds;
  const Term_* time_var = reader.kzeno_time_var;
  // Annotations mean nothing in a Horn script.
  ASSERT_EQ(read("(set-logic HORN)(declare-fun R (Int) Bool)"
                 "(assert (forall ((x Int)) (=> (= x 0) (R x))))"
                 "(assert (! (forall ((x Int) (y Int)) (=> (and (R x) (= y (+ x 1))) (R y))) :init true))"
                 "(assert (forall ((x Int)) (=> (and (R x) (< x 0)) false)))"),
            "");
  ASSERT_EQ(reader.properties.size(), 1u);
  EXPECT_EQ(reader.properties[0].kind, Property::KIND_INVAR);
  ASSERT_EQ(reader.statevars.size(), 1u);
  // Taken from the result, since the test does not fix the name the reader gives the state
  // variable of a Horn script.
  const Term_* x = reader.statevars[0].first;
  // The step clause carries :init true. If that counted, the initial formula would hold more than
  // x = 0.
  EXPECT_EQ(reader.init, tm.make_equal(x, tm.make_number(0)));
  // The property negates the body of the query clause. That body, x < 0, is itself not (0 <= x),
  // hence the two negations.
  EXPECT_EQ(reader.properties[0].formula, tm.make_not(tm.make_not(tm.make_leq(tm.make_number(0), x))));
  EXPECT_EQ(reader.kzeno_bounds, bounds);
  EXPECT_EQ(reader.kzeno_time_var, time_var);
}

// The system as a VMT model: the state variables with their next-state
// copies, the initial and transition formulas and the property.
std::string vmt(const ic3_arith::System& s) {
  std::string out;
  for (const auto& v : s.vars) {
    out += "(declare-fun " + v.name + " () " + s.sort(v) + ")\n";
    // An input gets neither a next-state copy nor, below, a :next annotation; this is what sets it
    // apart from a state variable in the text.
    if (!v.input) out += "(declare-fun " + v.name + ".next () " + s.sort(v) + ")\n";
  }
  for (const auto& v : s.vars) {
    if (!v.input)
      out += "(define-fun .s_" + v.name + " () " + s.sort(v) + " (! " + v.name + " :next " + v.name + ".next))\n";
  }
  // Turns a variable's index into the name declared above, with .next when primed. Inputs have no
  // such declaration, so a formula that primed one would name an undeclared symbol.
  ic3_arith::Namer name = [&](int i, bool primed) {
    return s.vars[static_cast<std::size_t>(i)].name + (primed ? ".next" : "");
  };
  out += "(define-fun .init () Bool (! " + s.text(s.init, name) + " :init true))\n";
  out += "(define-fun .trans () Bool (! " + s.text(s.trans, name) + " :trans true))\n";
  out += "(define-fun .prop () Bool (! " + s.text(s.prop, name) + " :invar-property 0))\n";
  return out;
}

TEST(VmtReaderOracle, IC3OnTheVmtModelAgreesWithZ3OnItsHornClauses) {
  // Integer and real systems (TELD_IC3_VMT_SEEDS sweeps more); each read through the flat interface and
  // proved by IC3, each answered by z3's Horn engine on the generator's
  // clauses and on the engine's own Horn output for the model it read.
  int agreed = 0;
  int undecided = 0;
  for (uint32_t seed : teld_test_seeds<uint32_t>("TELD_IC3_VMT_SEEDS", {1, 2, 3, 4, 5})) {
    for (bool real : {false, true}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (real ? " real" : " int"));
      // Holds the generated system's terms apart from the environment's own manager; the engine
      // gets the system only as text.
      TermManager scratch;
      ic3_arith::System s = ic3_arith::Generator(seed, real).make(scratch, "v");
      const std::string text = vmt(s);
      const std::string expected = ic3_arith::z3_horn(s, 20);
      zolt_config cfg = zolt_create_config();
      zolt_env env = zolt_create_env(cfg);
      zolt_destroy_config(cfg);
      zolt_ic3 h = zolt_create_ic3(env);
      ASSERT_EQ(zolt_ic3_from_vmtlib(h, text.c_str()), 0) << zolt_ic3_last_error_message(h) << "\n" << text;
      // Written from the model just read, before the engine is initialized, so a difference from
      // z3's first answer points at the reader or the Horn writer and not at the proof. The string
      // is the caller's to free.
      char* horn = zolt_ic3_to_smtlib2_horn(h);
      ASSERT_NE(horn, nullptr) << zolt_ic3_last_error_message(h);
      const std::string written = ic3_arith::answer("z3 -T:20", horn);
      zolt_free(horn);
      ASSERT_EQ(zolt_ic3_setopt(h, "ic3core.max_frames", "40"), 0);
      ASSERT_EQ(zolt_ic3_init(h, 0), 0) << zolt_ic3_last_error_message(h);
      const int verdict = zolt_ic3_prove(h, 0);
      // The handle goes before the environment it was made over, and both go before the
      // comparisons, so the continue statements below leave nothing behind.
      zolt_destroy_ic3(h);
      zolt_destroy_env(env);
      // When z3 ran out of time on the generator's clauses there is nothing to compare with, so
      // the other two answers are skipped as well.
      if (expected != "sat" && expected != "unsat") {
        ++undecided;
        continue;
      }
      // Once z3 has decided the generator's clauses, it must give the same answer for the engine's
      // output; no answer there counts as a failure.
      EXPECT_EQ(written, expected) << text;
      if (verdict < 0) {
        ++undecided;
        continue;
      }
      // Satisfiable clauses mean that an invariant exists and the property holds, which is verdict
      // 0; a positive verdict is a violation and matches unsat.
      EXPECT_EQ(verdict == 0 ? "sat" : "unsat", expected) << text;
      ++agreed;
    }
  }
  std::printf("IC3 on VMT against z3 on Horn clauses: %d agree, %d undecided\n", agreed, undecided);
  // Without this, a run in which every system stayed undecided would pass having compared no
  // verdict.
  EXPECT_GT(agreed, 0);
}

}  // namespace
