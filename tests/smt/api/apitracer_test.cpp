// The SMT-LIB 2 trace of a solver instance's calls: the head and settings,
// each traced call's text in both declaration modes, the labelled
// definitions, the declarations that follow the push levels, interpolation
// groups, and the faults: one trace per file, quotes in settings, printer
// refusals, pops with no level open, collections while a trace names terms.
#include "smt/api/environment.h"

#include "smt/api/tccenvironment.h"
#include "smt/smtlib/smtlib2apitracer.h"
#include "smt/smtlib/smtlib2parser.h"
#include "smt/terms/termprinter.h"
#include "smt/terms/termmanager.h"
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::testutil {
namespace {

// Occurrences of needle in text.
std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  // The search resumes one character further on, not after the match, so overlapping occurrences
  // count as well: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// Gives each test its own directory and reads traces back from disk. The reading helpers go
// through path, which names the latest file: after a second call of traced() they look at the new
// trace, not at the earlier instance's.
class ApiTracerTest : public ::testing::Test {
 protected:
  // An instance traced into the test's file in the given mode, settings
  // block off unless set turns it on.
  std::unique_ptr<Environment> traced(int mode, const std::function<void(Configuration&)>& set = {}) {
    Configuration cfg;
    cfg.debug.api_call_trace = mode;
    // Every instance gets a new name, trace1.smt2, trace2.smt2 and so on, because a file name once
    // traced to is not accepted again, even after its instance is gone.
    cfg.debug.api_call_trace_filename = dir.file(std::string("trace").append(std::to_string(++files)).append(".smt2"));
    cfg.debug.api_call_trace_dump_config = false;
    if (set) {
      set(cfg);
    }
    // Taken only after set has run, since set may have chosen another file name.
    path = cfg.debug.api_call_trace_filename;
    return std::make_unique<Environment>(&cfg, true);
  }
  // Reads the file as it is on disk, so output still buffered in the tracer does not show.
  std::string text() const { return teld_read_file(path); }
  // The trace less its head (the comment lines and the mode's option).
  std::string body() const {
    std::istringstream in(text());
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
      if (line.rfind(";;", 0) == 0 || line == "(set-option :global-declarations true)") {
        continue;
      }
      // Every line gets a newline here, so a missing one at the very end of the trace cannot be
      // seen through this function.
      out += line + "\n";
    }
    return out;
  }
  // What the calls of f add to the trace.
  std::string added(const std::function<void()>& f) const {
    const std::string before = text();
    f();
    const std::string after = text();
    // The old text must still be the beginning of the new one. This is an EXPECT because the fatal
    // macros need a function returning void; if the trace has become shorter, the substr below
    // throws std::out_of_range.
    EXPECT_EQ(after.compare(0, before.size(), before), 0) << "the trace was rewritten";
    return after.substr(before.size());
  }
  // Declares the function through the instance, so its declaration reaches the trace at once.
  // Tests that want it to appear only at the first use make the symbol through the term manager
  // instead. No type means Boolean.
  static const Term_* constant(Environment& env, const std::string& name, const Type* type = nullptr) {
    TermManager* m = env.get_term_manager();
    return m->make_constant(env.declare_function(name, type ? type : m->get_bool_type()));
  }
  // The name the trace defines for a term under the default prefix: the term with id 12 is .12.
  static std::string label(const Term_* t) { return std::string(".").append(std::to_string(t->get_id())); }
  // Packs a literal into one word: the term's address with the lowest bit as the negation. This
  // needs addresses that are even.
  static TheoryLit lit(const Term_* t, bool neg) { return reinterpret_cast<TheoryLit>(t) | (neg ? 1 : 0); }

  // A member, so it outlives the instances that are local to a test body and may still write on
  // their way out.
  TeldTempDir dir{"teld_apitracer"};
  std::string path;
  int files = 0;
};

TEST_F(ApiTracerTest, HeadAndSettingsBlock) {
  {
    auto env = traced(1, [](Configuration& c) {
      c.debug.api_call_trace_dump_config = true;
      c.model_generation = true;
    });
    const std::string t = text();
    // rfind with position 0 tries only the start of the text, so this is a prefix test, here and
    // in the other tests.
    EXPECT_EQ(t.rfind(";; Zoltrix API call trace\n;; generated on ", 0), 0u) << t;
    EXPECT_NE(t.find("\n(set-option :global-declarations true)\n(set-option :config \""), std::string::npos) << t;
    EXPECT_NE(t.find("(set-option :config \"model_generation=true\")\n"), std::string::npos) << t;
    // The trace's own settings stay out of the block, although the fixture sets several of them.
    EXPECT_EQ(t.find("api_call_trace"), std::string::npos) << t;
    // The block ends with an empty line.
    EXPECT_EQ(t.substr(t.size() - 3), ")\n\n");
  }
  {
    auto env = traced(3);
    // Scoped declarations vanish at a pop, so the option that makes them global must not be
    // announced in this mode.
    EXPECT_EQ(text().find("global-declarations"), std::string::npos);
    EXPECT_EQ(body(), "");
  }
}

// Made without a configuration the tracer prints with the default settings
// and writes no settings block, even when asked for one.
TEST_F(ApiTracerTest, WithoutAConfigurationTheDefaultsPrint) {
  TermManager mgr;
  const Term_* x = mgr.make_constant(mgr.make_symbol("x", mgr.get_bool_type()));
  std::ostringstream out;
  {
    // The tracer lives in a block of its own, so that the text is read only once it is complete,
    // including anything written at the end of its life.
    SmtLib2ApiTracer tracer(nullptr, &mgr, out, true, true);
    tracer.trace_assert_formula(mgr.make_not(x));
    tracer.trace_check();
  }
  const std::string t = out.str();
  EXPECT_EQ(t.find(":config"), std::string::npos) << t;
  EXPECT_NE(t.find("(check-sat)"), std::string::npos) << t;
  // A second manager knows nothing of x, so the trace must contain every declaration it needs to
  // be read back.
  TermManager back;
  SmtLib2Parser reader(&back, false);
  std::istringstream in(t);
  EXPECT_NE(reader.parse(in), nullptr);
}

TEST_F(ApiTracerTest, AQuoteInASettingStaysInsideItsString) {
  // Escaped with a backslash, the quote would end the string and the rest
  // of the value would run as commands: here an assertion of false.
  auto env = traced(1, [](Configuration& c) {
    c.debug.api_call_trace_dump_config = true;
    // The value closes a string, goes on with two commands and ends in another quote, so both a
    // quote in the middle and one right before the closing quote are covered.
    c.debug.log_sections = {"x\") (assert false) (set-info :a \""};
  });
  const std::string t = text();
  // SMT-LIB writes a quote inside a string as two. The value's last quote therefore becomes two,
  // and the third one closes the string.
  EXPECT_NE(t.find("(set-option :config \"debug.log_sections=x\"\") (assert false) (set-info :a \"\"\")\n"),
            std::string::npos)
      << t;
  TermManager mgr;
  SmtLib2Parser reader(&mgr, false);
  std::istringstream in(t);
  // With no assertion in the text the parser returns true; had the setting's value escaped from
  // its string, the asserted false would show up here.
  EXPECT_EQ(reader.parse(in), mgr.get_true_term());
}

TEST_F(ApiTracerTest, GlobalModeDefinesEachSubtermOnce) {
  auto env = traced(1);
  TermManager* m = env->get_term_manager();
  const Term_* x = constant(*env, "x", m->get_int_type());
  const Term_* y = constant(*env, "y", m->get_int_type());
  const Term_* eq = m->make_equal(x, y);
  const Term_* b = constant(*env, "b");
  const Term_* conj = m->make_and(eq, b);
  // The expected text spells out the arguments in order, so these two lines first make sure that
  // the manager has not swapped them.
  ASSERT_EQ((*eq)[0], x);
  ASSERT_EQ((*conj)[0], eq);
  // Declaring writes at once, but the terms built so far leave no mark: they are defined only when
  // a traced call uses them.
  EXPECT_EQ(body(), "(declare-fun x () Int)\n(declare-fun y () Int)\n(declare-fun b () Bool)\n");
  const std::string first = added([&] { env->assert_formula(conj); });
  // Arguments come before the terms that use them, so each definition refers only to labels
  // already known: x, y, the equality, b, and the conjunction last.
  EXPECT_EQ(first, "(define-fun " + label(x) + " () Int x)\n(define-fun " + label(y) + " () Int y)\n(define-fun " +
                       label(eq) + " () Bool (= " + label(x) + " " + label(y) + "))\n(define-fun " + label(b) +
                       " () Bool b)\n(define-fun " + label(conj) + " () Bool (and " + label(eq) + " " + label(b) +
                       "))\n(assert " + label(conj) + ")\n");
  // Everything is defined by now, so asserting the same term again costs one line.
  EXPECT_EQ(added([&] { env->assert_formula(conj); }), "(assert " + label(conj) + ")\n");
  // An argument twice in one application is named twice; a numeral gets
  // a definition of its own; what is defined already is only named.
  const Symbol* f =
      env->declare_function("f", m->get_function_type({m->get_int_type(), m->get_int_type()}, m->get_bool_type()));
  const Term_* five = m->make_number(5);
  const Term_* fxx = m->make_uninterpreted_function(f, {x, x});
  const Term_* f5y = m->make_uninterpreted_function(f, {five, y});
  const Term_* both = m->make_and(fxx, f5y);
  const std::string s = added([&] { env->assert_formula(both); });
  EXPECT_NE(s.find("(define-fun " + label(fxx) + " () Bool (f " + label(x) + " " + label(x) + "))\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("(define-fun " + label(five) + " () Int 5)\n"), std::string::npos) << s;
  // The four are 5, (f x x), (f 5 y) and the conjunction; x and y keep the definitions made by the
  // first assertion.
  EXPECT_EQ(count_of(s, "(define-fun "), 4u) << s;
}

TEST_F(ApiTracerTest, GlobalModeQuantifiedTermsBecomeFunctionsOfTheirVariables) {
  // The prefix replaces the dot in the labels, so label() does not fit here and the names are put
  // together by hand.
  auto env = traced(1, [](Configuration& c) { c.printer.defines_prefix = "p"; });
  TermManager* m = env->get_term_manager();
  const Term_* y = constant(*env, "y", m->get_int_type());
  const Term_* v = m->make_named_variable("x", m->get_int_type());
  const Term_* eq = m->make_equal(v, y);
  const Term_* all = m->make_forall(v, eq);
  const std::string s = added([&] { env->assert_formula(all); });
  const std::string p = "p";
  // A define-fun has no access to variables bound elsewhere, so a term with a free variable takes
  // it as a parameter, down to the variable itself.
  EXPECT_NE(s.find("(define-fun p" + std::to_string(v->get_id()) + " ((x Int)) Int x)\n"), std::string::npos) << s;
  // The body passes the bound x on to the equality's function. The quantified formula has no free
  // variable left and so takes no parameters, which lets the assertion use it by its bare name.
  EXPECT_NE(s.find("(define-fun p" + std::to_string(all->get_id()) + " () Bool (forall ((x Int)) (p" +
                   std::to_string(eq->get_id()) + " x)))\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("(assert p" + std::to_string(all->get_id()) + ")\n"), std::string::npos) << s;
}

// Each call's text in both modes, over a Boolean constant a declared first.
TEST_F(ApiTracerTest, EachCallsTextInBothModes) {
  struct Case {
    const char* what;
    // Gets a, already declared in the trace, and c, of which the trace knows nothing yet.
    std::function<void(Environment&, const Term_* a, const Term_* c)> call;
    // In global mode, LA and LC stand for the labels of a and c, which
    // the call defines first when it needs them.
    std::string global;
    // Terms are written out by name here instead of by label, and only a declaration can come
    // before the command.
    std::string scoped;
  };
  const std::vector<Case> cases = {
      {"check", [](Environment& e, auto, auto) { e.check(); }, "(check-sat)\n", "(check-sat)\n"},
      {"assumptions",
       [](Environment& e, const Term_* a, const Term_* c) {
         // Since c is new to the trace, its declaration precedes the command in both modes. Global
         // mode then adds the definitions of both terms; the negation stays in the command and
         // gets no definition.
         e.check_with_assumptions({lit(a, true), lit(c, false)});
       },
       "DECC DA DEFC (check-sat-assuming ((not LA) LC ))\n",
       "(declare-fun c () Bool)\n(check-sat-assuming ((not a) c ))\n"},
      {"one assumption", [](Environment& e, const Term_* a, auto) { e.check_with_assumptions({lit(a, true)}); },
       "DA (check-sat-assuming ((not LA) ))\n", "(check-sat-assuming ((not a) ))\n"},
      {"allsat none", [](Environment& e, auto, auto) { e.allsat(nullptr, {}); }, "(check-allsat ())\n",
       "(check-allsat ())\n"},
      {"allsat", [](Environment& e, const Term_* a, auto) { e.allsat(nullptr, {a}); }, "DA (check-allsat (LA ))\n",
       "(check-allsat (a ))\n"},
      {"model value", [](Environment& e, const Term_* a, auto) { e.get_model_value(a); }, "DA (get-value (LA))\n",
       "(get-value (a))\n"},
      {"model", [](Environment& e, auto, auto) { e.model_begin(); }, "(get-model)\n", "(get-model)\n"},
      {"core", [](Environment& e, auto, auto) { e.unsat_core_begin(); }, "(get-unsat-core)\n", "(get-unsat-core)\n"},
      {"failed assumptions", [](Environment& e, auto, auto) { e.unsat_assumptions_begin(); },
       "(get-unsat-assumptions)\n", "(get-unsat-assumptions)\n"},
      {"interpolant none", [](Environment& e, auto, auto) { e.get_interpolant({}); }, "(get-interpolant ())\n",
       "(get-interpolant ())\n"},
      {"interpolant",
       [](Environment& e, auto, auto) {
         // No such groups exist. The text is built from the numbers alone, before the instance has
         // its say.
         e.get_interpolant({1, 3});
       },
       "(get-interpolant (.g1 .g3))\n", "(get-interpolant (.g1 .g3))\n"},
      {"new group", [](Environment& e, auto, auto) { e.new_interpolation_group(); }, "", ""},
      {"push", [](Environment& e, auto, auto) { e.push_backtrack_point(); }, "(push 1)\n", "(push 1)\n"},
      {"pop", [](Environment& e, auto, auto) { e.pop_backtrack_point(); }, "(pop 1)\n", "(pop 1)\n"},
      {"reset", [](Environment& e, auto, auto) { e.reset_assertions(); }, "(reset-assertions)\n",
       "(reset-assertions)\n"},
      {"declare twice",
       [](Environment& e, auto, auto) { e.declare_function("a", e.get_term_manager()->get_bool_type()); }, "", ""},
      {"sort", [](Environment& e, auto, auto) { e.declare_simple_type("S"); }, "(declare-sort |S| 0)\n",
       "(declare-sort |S| 0)\n"},
      {"enum",
       [](Environment& e, auto, auto) {
         e.declare_enum_type("E", {"r", "g"});
       },
       "(declare-enum-sort |E| (|r| |g|))\n", "(declare-enum-sort |E| (|r| |g|))\n"},
  };
  for (int mode : {1, 3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " in mode " + std::to_string(mode));
      // Nothing solves: what the instance rejects afterwards (no model,
      // no core, no open level) is in the trace all the same.
      auto env = traced(mode, [](Configuration& cfg) { cfg.debug.solver_enabled = false; });
      const Term_* a = constant(*env, "a");
      TermManager* m = env->get_term_manager();
      // Made through the manager and not through the instance, so that the trace does not hold its
      // declaration before the call under test.
      const Term_* cc = m->make_constant(m->make_symbol("c", m->get_bool_type()));
      const std::string s = added([&] {
        // Only the added text matters here; a call that throws must already have written its
        // command.
        try {
          c.call(*env, a, cc);
        } catch (const Exception&) {
        }
      });
      std::string want = mode == 3 ? c.scoped : c.global;
      // Replaces until the key is gone, so a value must never contain its own key or the loop
      // would not end. The first three keys include the space after them, which disappears with
      // the key, while LA and LC leave the spaces of the command alone.
      auto put = [&](const std::string& key, const std::string& value) {
        for (std::size_t at = want.find(key); at != std::string::npos; at = want.find(key)) {
          want.replace(at, key.size(), value);
        }
      };
      put("DA ", "(define-fun " + label(a) + " () Bool a)\n");
      put("DECC ", "(declare-fun c () Bool)\n");
      put("DEFC ", "(define-fun " + label(cc) + " () Bool c)\n");
      put("LA", label(a));
      put("LC", label(cc));
      EXPECT_EQ(s, want);
    }
  }
}

TEST_F(ApiTracerTest, ScopedDeclarationsFollowThePushLevels) {
  struct Case {
    int mode;
    // Declarations of b in the trace: inside the level, and again after
    // its pop in scoped mode.
    std::size_t b_declared;
  };
  // In mode 1 one declaration lasts for the whole trace. In mode 3 the pop discards the one made
  // inside the level, so the next use of b needs a second.
  for (const Case& c : {Case{1, 1}, Case{3, 2}}) {
    SCOPED_TRACE(c.mode);
    auto env = traced(c.mode);
    TermManager* m = env->get_term_manager();
    // Both symbols come from the manager, so their declarations appear at the first use and at the
    // level open at that time.
    const Term_* a = m->make_constant(m->make_symbol("a", m->get_bool_type()));
    const Term_* b = m->make_constant(m->make_symbol("b", m->get_bool_type()));
    env->assert_formula(a);
    env->push_backtrack_point();
    env->assert_formula(m->make_or(a, b));
    env->pop_backtrack_point();
    env->assert_formula(m->make_or(a, b));
    EXPECT_EQ(count_of(text(), "(declare-fun b () Bool)"), c.b_declared) << text();
    // After a reset the declarations made outside every level stay (b's
    // second one included), those made inside one go.
    const Term_* d = m->make_constant(m->make_symbol("d", m->get_bool_type()));
    env->push_backtrack_point();
    env->assert_formula(m->make_and(b, d));
    env->reset_assertions();
    // Uses all three after the reset: a and b were last declared outside every level and need
    // nothing, while d was declared inside one and must be declared again in mode 3.
    env->assert_formula(m->make_or(a, m->make_or(b, d)));
    EXPECT_EQ(count_of(text(), "(declare-fun a () Bool)"), 1u) << text();
    EXPECT_EQ(count_of(text(), "(declare-fun b () Bool)"), c.b_declared) << text();
    EXPECT_EQ(count_of(text(), "(declare-fun d () Bool)"), c.b_declared) << text();
  }
}

TEST_F(ApiTracerTest, APopWithNoLevelOpenKeepsTheDeclarationsInForce) {
  auto env = traced(3);
  TermManager* m = env->get_term_manager();
  const Term_* a = m->make_constant(m->make_symbol("a", m->get_bool_type()));
  const Term_* b = m->make_constant(m->make_symbol("b", m->get_bool_type()));
  env->assert_formula(a);
  // The instance refuses the pop, yet the command is in the trace, as the text at the end shows.
  // The tracer must not drop its outermost declarations for it.
  EXPECT_THROW(env->pop_backtrack_point(), Environment::error);
  // If the failed pop had discarded the declarations, a would be declared a second time here.
  env->assert_formula(a);
  // The levels still work after it.
  env->push_backtrack_point();
  env->assert_formula(b);
  env->pop_backtrack_point();
  env->assert_formula(b);
  // a is declared once in spite of the stray pop; b is declared twice, inside the level and again
  // after the pop that really closed one.
  EXPECT_EQ(body(),
            "(declare-fun a () Bool)\n(assert a)\n(pop 1)\n(assert a)\n(push 1)\n(declare-fun b () Bool)\n(assert b)\n"
            "(pop 1)\n(declare-fun b () Bool)\n(assert b)\n");
}

TEST_F(ApiTracerTest, InterpolationGroupsAnnotateAssertions) {
  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    auto env = traced(mode, [](Configuration& c) { c.interpolation = true; });
    const Term_* a = constant(*env, "a");
    int g[4];
    // Four groups, so that the ones used below are neither the first nor each other's names by
    // accident: g[2] must appear as .g2.
    for (int& x : g) {
      x = env->new_interpolation_group();
    }
    const std::string ref = mode == 1 ? label(a) : "a";
    // The first group chosen writes nothing, nor does choosing it again.
    EXPECT_EQ(added([&] { env->set_interpolation_group(g[2]); }), "");
    EXPECT_EQ(added([&] { env->set_interpolation_group(g[2]); }), "");
    const std::string s = added([&] { env->assert_formula(a); });
    // Global mode defines a before asserting it, so the comparison starts at the assertion to fit
    // both modes.
    EXPECT_EQ(s.substr(s.find("(assert")), "(assert (! " + ref + " :interpolation-group .g2))\n");
    // Leaving a group asserts true in it; the line waits for the next
    // command's flush.
    EXPECT_EQ(added([&] {
                env->set_interpolation_group(g[3]);
                env->check();
              }),
              "(assert (! true :interpolation-group .g2))\n(check-sat)\n");
    // A reset forgets the current group.
    env->reset_assertions();
    const int h = env->new_interpolation_group();
    // Had g[3] still been current, leaving it would have left an assertion of true in .g3 waiting
    // for the next flush, and a later command would then refer to a group from before the reset.
    EXPECT_EQ(added([&] { env->set_interpolation_group(h); }), "");
  }
}

TEST_F(ApiTracerTest, ARefusedCommandLeavesNoHalfOfItAndNoAssertion) {
  {
    // Scoped mode writes terms out with let-bindings, which cannot carry
    // a bound variable: the printer refuses quantified formulas.
    auto env = traced(3);
    TermManager* m = env->get_term_manager();
    const Term_* y = constant(*env, "y", m->get_int_type());
    const Term_* v = m->make_named_variable("x", m->get_int_type());
    const Term_* all = m->make_forall(v, m->make_equal(v, y));
    // Taken after y was declared, so that an unchanged text means nothing at all of the refused
    // assertion was written.
    const std::string before = text();
    EXPECT_THROW(env->assert_formula(all), TermPrinter::error);
    EXPECT_EQ(text(), before);
    // The formula must not reach the solver either, or the trace and the instance would disagree
    // about what is asserted.
    EXPECT_TRUE(env->get_assertion_stack().empty());
    const Term_* b = constant(*env, "b");
    env->assert_formula(b);
    EXPECT_EQ(added([&] { env->check(); }), "(check-sat)\n");
    // Shows that the next commands follow on cleanly, with nothing left over from the refusal that
    // a later flush could bring out.
    EXPECT_EQ(body(), "(declare-fun y () Int)\n(declare-fun b () Bool)\n(assert b)\n(check-sat)\n");
  }
  {
    // A name that cannot be written: its declaration is refused, and the
    // symbol counts as undeclared afterwards.
    auto env = traced(1);
    TermManager* m = env->get_term_manager();
    // SMT-LIB has no way to write a backslash in a symbol, not even between bars. Going through
    // the manager puts the refusal off until the term is first used.
    const Term_* bad = m->make_constant(m->make_symbol("a\\", m->get_bool_type()));
    const Term_* b = constant(*env, "b");
    const std::string before = text();
    // b is harmless and could have been defined before the bad name was met; the unchanged text
    // proves that such a start is withdrawn too.
    EXPECT_THROW(env->assert_formula(m->make_and(b, bad)), TermPrinter::error);
    EXPECT_EQ(text(), before);
    EXPECT_TRUE(env->get_assertion_stack().empty());
    // If the failed attempt had marked the symbol as declared, this call would write a command
    // that uses a name the trace never introduces.
    EXPECT_THROW(env->get_model_value(bad), TermPrinter::error);
    EXPECT_EQ(text(), before);
    // b's definition may have gone with the refused command, so it must be written now. Reading
    // the trace back fails if the assertion names a label without one.
    env->assert_formula(b);
    TermManager reader_mgr;
    SmtLib2Parser reader(&reader_mgr, false);
    std::istringstream in(text());
    EXPECT_NE(reader.parse(in), nullptr);
  }
}

TEST_F(ApiTracerTest, ACollectionWhileTracedKeepsEveryLabel) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "traced sibling of the owner" : "traced owner");
    Configuration plain;
    // Declared before env so that it is destroyed after it: in the shared case env uses the
    // owner's term manager to the end.
    std::unique_ptr<Environment> owner;
    std::unique_ptr<Environment> env = traced(1);
    if (shared) {
      owner = std::make_unique<Environment>(&plain, false);
      Configuration cfg;
      cfg.debug.api_call_trace = 1;
      cfg.debug.api_call_trace_dump_config = false;
      // Sets path as well, so that the reading helpers follow the sibling's trace and not that of
      // the instance being replaced.
      cfg.debug.api_call_trace_filename = path = dir.file("shared.smt2");
      env = std::make_unique<Environment>(&cfg, owner->get_term_manager(), true);
    }
    // The collection is started by the instance that owns the terms, which in the shared case is
    // not the traced one and has no tracer of its own.
    Environment& collector = shared ? *owner : *env;
    TermManager* m = env->get_term_manager();
    const Term_* a = constant(*env, "a");
    const Term_* b = constant(*env, "b");
    env->push_backtrack_point();
    const Term_* f = m->make_and(a, m->make_not(b));
    // Kept as a number, because f must not be touched after the collection unless the trace really
    // has kept it alive.
    const uint64_t id = f->get_id();
    env->assert_formula(f);
    env->pop_backtrack_point();
    // Nothing holds f now but the trace.
    collector.gc(hsh::HashSet<const Term_*>());
    // Equal terms are shared, so this yields the old term if it survived. A collected one would
    // come back under a new id, and the label in the trace would stand for nothing.
    const Term_* again = m->make_and(a, m->make_not(b));
    EXPECT_EQ(again->get_id(), id);
    // A single line: the definition from inside the level still holds, since in global mode
    // neither the pop nor the collection takes it back.
    EXPECT_EQ(added([&] { env->assert_formula(again); }), "(assert ." + std::to_string(id) + ")\n");
  }
}

TEST_F(ApiTracerTest, AnEarlierTraceInItsPlaceIsReplacedAndThatIsSaid) {
  const std::string target = dir.file("again.smt2");
  // The unnamed stream closes at the end of the statement, so the old contents are on disk before
  // the instance opens the file.
  std::ofstream(target) << "earlier\n";
  Configuration cfg;
  cfg.debug.api_call_trace = 1;
  cfg.debug.api_call_trace_filename = target;
  // The warning is printed while the instance is being made, so the capture has to start before
  // that.
  testing::internal::CaptureStdout();
  {
    Environment env(&cfg, true);
    EXPECT_NE(env.get_api_tracer(), nullptr);
  }
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("WARNING: the API call trace replaces the existing file `" + target + "'"), std::string::npos)
      << log;
  EXPECT_EQ(teld_read_file(target).find("earlier"), std::string::npos);
}

TEST_F(ApiTracerTest, NeverWritesThroughALink) {
  // A link in the trace's place, to a file outside the directory: the
  // instance runs untraced and the file keeps its bytes.
  TeldTempDir outside("teld_trace_outside");
  const std::string target = outside.file("kept.txt");
  std::ofstream(target) << "kept\n";
  const std::string link = dir.file("link.smt2");
  // Fatal, because without the link the instance would simply trace to a new file and the test
  // would show nothing.
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  Configuration cfg;
  cfg.verbosity = 1;
  cfg.debug.api_call_trace = 1;
  cfg.debug.api_call_trace_filename = link;
  testing::internal::CaptureStdout();
  {
    Environment env(&cfg, true);
    EXPECT_EQ(env.get_api_tracer(), nullptr);
    // The instance must stay usable without a tracer, and this call would write to the file if the
    // link had been followed after all.
    env.assert_formula(constant(env, "a"));
  }
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("tracing of API calls disabled"), std::string::npos) << log;
  EXPECT_EQ(teld_read_file(target), "kept\n");
}

TEST_F(ApiTracerTest, OneTracePerFileAndOneOnTheStandardOutputAtATime) {
  {
    // The literal-consistency checker's instance copies the traced
    // configuration: it must not truncate the trace of the first.
    auto env = traced(1, [](Configuration& c) { c.verbosity = 1; });
    const Term_* a = constant(*env, "a");
    env->assert_formula(a);
    const std::string before = text();
    testing::internal::CaptureStdout();
    {
      // Tries to open the same trace as env. It has to give up with a warning and run untraced
      // while env goes on writing.
      TCCEnvironment tcc(env.get());
      // The constant is declared through env, which is why one more line turns up in the trace
      // although the assertion itself is not traced.
      tcc.assert_formula(constant(*env, "b"));
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("WARNING: can't open file `" + path + "' for writing, tracing of API calls disabled"),
              std::string::npos)
        << log;
    // Only the declaration of b, made through the first instance.
    EXPECT_EQ(text(), before + "(declare-fun b () Bool)\n");
    testing::internal::CaptureStdout();
    env->check();
    testing::internal::GetCapturedStdout();
    // The last 12 characters are exactly "(check-sat)" and its newline: the first instance still
    // writes to its file after the second one was turned away.
    EXPECT_EQ(text().substr(text().size() - 12), "(check-sat)\n");
    // The name stays taken after the first is gone, by any spelling.
    env.reset();
    const std::string done = text();
    Configuration cfg;
    cfg.verbosity = 1;
    cfg.debug.api_call_trace = 3;
    // The same file with "/./" in its path, so a plain comparison of the two names would miss that
    // it is taken.
    cfg.debug.api_call_trace_filename = dir.str() + "/./" + path.substr(path.rfind('/') + 1);
    testing::internal::CaptureStdout();
    {
      Environment other(&cfg, true);
      EXPECT_EQ(other.get_api_tracer(), nullptr);
    }
    testing::internal::GetCapturedStdout();
    // Merely opening the file for writing would have emptied it, so the finished trace has to be
    // recognised before that.
    EXPECT_EQ(text(), done);
  }
  {
    Configuration cfg;
    cfg.verbosity = 1;
    cfg.debug.api_call_trace = 3;
    cfg.debug.api_call_trace_dump_config = false;
    testing::internal::CaptureStdout();
    {
      // On the heap, so that it can be ended while second is still alive.
      auto first = std::make_unique<Environment>(&cfg, true);
      Environment second(&cfg, true);
      EXPECT_NE(first->get_api_tracer(), nullptr);
      EXPECT_EQ(second.get_api_tracer(), nullptr);
      // Unlike a file name, the standard output becomes free again when its tracer goes, so third
      // gets it.
      first.reset();
      Environment third(&cfg, true);
      EXPECT_NE(third.get_api_tracer(), nullptr);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // One head each from first and third, and below one refusal from second.
    EXPECT_EQ(count_of(out, ";; Zoltrix API call trace\n"), 2u) << out;
    EXPECT_EQ(count_of(out, "WARNING: can't open file `' for writing"), 1u) << out;
  }
}

TEST_F(ApiTracerTest, ModesWithoutAnSmtLibTracer) {
  {
    // Value 2 writes a C program, without the warning.
    testing::internal::CaptureStdout();
    auto env = traced(2, [](Configuration& c) { c.verbosity = 1; });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    EXPECT_NE(env->get_api_tracer(), nullptr);
    // Even the head is in the comment syntax of C, so nothing of the SMT-LIB tracer is involved in
    // this mode.
    EXPECT_EQ(text().rfind("/* C API trace generated by Zoltrix */\n", 0), 0u) << text();
  }
  {
    // Another value opens the file and traces nothing.
    auto env = traced(7);
    EXPECT_EQ(env->get_api_tracer(), nullptr);
    env->assert_formula(constant(*env, "a"));
    EXPECT_TRUE(std::filesystem::exists(path));
    // Not even a head is written, though the file exists and two calls were made.
    EXPECT_EQ(text(), "");
  }
}

TEST_F(ApiTracerTest, TracesWithGroupsAndAllSatReadBack) {
  // Uses a new manager each time, so a text that relies on a declaration it does not contain makes
  // the parser throw. What the parse returns does not matter here.
  auto reads_back = [](const std::string& t) {
    TermManager reader_mgr;
    SmtLib2Parser reader(&reader_mgr, false);
    std::istringstream in(t);
    EXPECT_NO_THROW(reader.parse(in)) << t;
  };
  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    {
      auto env = traced(mode, [](Configuration& c) {
        c.interpolation = true;
        c.proof_generation = true;
        c.debug.api_call_trace_dump_config = true;
      });
      TermManager* m = env->get_term_manager();
      const Term_* x = constant(*env, "x", m->get_int_type());
      const Term_* y = constant(*env, "y", m->get_int_type());
      const Term_* p = constant(*env, "p");
      const int ga = env->new_interpolation_group();
      const int gb = env->new_interpolation_group();
      env->set_interpolation_group(ga);
      env->assert_formula(m->make_leq(x, y));
      env->push_backtrack_point();
      // Asserted and popped while ga is current, so the trace mixes a level with the group
      // annotations; the check further down does not depend on it.
      env->assert_formula(m->make_or(p, m->make_leq(y, x)));
      env->pop_backtrack_point();
      env->set_interpolation_group(gb);
      // Contradicts the first assertion: x <= y and y + 1 <= x cannot both hold. Each group is
      // consistent alone, so the conflict needs both.
      env->assert_formula(m->make_leq(m->make_plus(y, m->make_number(1)), x));
      // Fatal, as an interpolant exists only for an unsatisfiable set of assertions.
      ASSERT_EQ(env->check(), 0);
      env->get_interpolant({ga});
      env->get_interpolant({});
      // Groups count from 0, so ga, the first one made, is written as .g0.
      ASSERT_NE(text().find("(get-interpolant (.g0))"), std::string::npos);
      reads_back(text());
    }
    {
      auto env = traced(mode);
      TermManager* m = env->get_term_manager();
      const Term_* x = constant(*env, "x", m->get_int_type());
      const Term_* p = constant(*env, "p");
      const Term_* atom = m->make_leq(x, m->make_number(3));
      env->assert_formula(m->make_or(p, atom));
      env->allsat(nullptr, {});
      env->push_backtrack_point();
      // Asks inside a level, where scoped mode must not lose track of what was declared outside; x
      // and p are still in force after the pop.
      env->allsat(nullptr, {p, atom});
      env->pop_backtrack_point();
      env->reset_assertions();
      // The atom is needed again after the reset. The declaration of x was made outside every
      // level and stays, so the trace must still read back in both modes.
      env->allsat(nullptr, {atom});
      ASSERT_NE(text().find("(check-allsat ())"), std::string::npos);
      reads_back(text());
    }
  }
}

}  // namespace
}  // namespace zolt::testutil
