// The SMT-LIB 2 trace of the optimising instance: the objective commands,
// soft assertions and objective queries, the switch that keeps the
// instance's inner plain calls out, and objectives in scoped mode.
#include "smt/opt/optenvironment.h"

#include "smt/smtlib/apitracer.h"
#include "smt/terms/termmanager.h"
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zolt::testutil {
namespace {

// Each test opens an instance that writes its trace to a file, runs one call and compares just the
// text that the call appended. The tracer and term manager are borrowed from env and are valid as
// long as it lives. Expected texts are built from real term ids, since those ids depend on what
// the manager has made before.
class OptApiTracerTest : public ::testing::Test {
 protected:
  void open(int mode) {
    Configuration cfg;
    cfg.debug.api_call_trace = mode;
    cfg.debug.api_call_trace_dump_config = false;
    // The chained assignment keeps the same name in path for reading back. The counter makes the
    // first file opt1.smt2, the next opt2.smt2, so a second open() in a test would not write over
    // the first trace.
    cfg.debug.api_call_trace_filename = path =
        dir.file(std::string("opt").append(std::to_string(++files)).append(".smt2"));
    env = std::make_unique<opt::OptEnvironment>(&cfg);
    tracer = env->get_api_tracer();
    ASSERT_NE(tracer, nullptr);
    mgr = env->get_term_manager();
  }
  std::string text() const { return teld_read_file(path); }
  // Reads the whole file before and after f and returns the tail: with 40 characters before and 65
  // after, the last 25. This needs the tracer to have its text in the file when the call returns.
  std::string added(const std::function<void()>& f) const {
    const std::string before = text();
    f();
    return text().substr(before.size());
  }
  // Goes through the term manager, not env->declare_function, so the declaration is still
  // unwritten and turns up in the text of the first command that needs the constant.
  const Term_* int_constant(const std::string& name) {
    return mgr->make_constant(mgr->make_symbol(name, mgr->get_int_type()));
  }
  // A term with id 7 is named ".7" in the trace.
  static std::string label(const Term_* t) { return std::string(".").append(std::to_string(t->get_id())); }
  // The sort is fixed to Int, so the tests spell out the definitions of Boolean terms by hand.
  static std::string define(const Term_* t, const std::string& body) {
    return "(define-fun " + label(t) + " () Int " + body + ")\n";
  }

  // Declared before env on purpose: members are destroyed in reverse order, so the trace file's
  // directory outlives the instance that writes to it.
  TeldTempDir dir{"teld_optapitracer"};
  std::string path;
  int files = 0;
  std::unique_ptr<opt::OptEnvironment> env;
  ApiTracer* tracer = nullptr;
  TermManager* mgr = nullptr;
};

// All cases share one tracer and run in order. A declaration or definition is expected just in the
// first case that uses its term: x in "minimize", y in "minmax", p in "soft", the weight in "soft
// with weight and id". Moving a case means moving those prefixes too.
TEST_F(OptApiTracerTest, ObjectiveCommands) {
  open(1);
  const Term_* x = int_constant("x");
  const Term_* y = int_constant("y");
  const std::string dx = "(declare-fun x () Int)\n" + define(x, "x");
  const std::string dy = "(declare-fun y () Int)\n" + define(y, "y");
  const Term_* two = mgr->make_number(2);
  const Term_* p = mgr->make_constant(mgr->make_symbol("p", mgr->get_bool_type()));
  const std::string lp = label(p);
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string text;
  };
  // The trace functions are called directly with a null search, so no objective is created. Calls
  // that concern a search object add no text in this format.
  const std::vector<Case> cases = {
      {"minimize", [&] { tracer->trace_make_minimize(nullptr, x, "", false); }, dx + "(minimize " + label(x) + ")\n"},
      {"maximize signed with id", [&] { tracer->trace_make_maximize(nullptr, x, "m", true); },
       "(maximize " + label(x) + " :signed :id m)\n"},
      // One blank after every label, then one before :signed.
      {"minmax",
       [&] {
         tracer->trace_make_minmax(nullptr, {x, y}, "o", true);
       },
       dy + "(minmax " + label(x) + " " + label(y) + "  :signed :id o)\n"},
      {"maxmin",
       [&] {
         // The list is given as y, x to show that its order is kept. The blank after the last
         // label stays even when no option follows.
         tracer->trace_make_maxmin(nullptr, {y, x}, "", false);
       },
       "(maxmin " + label(y) + " " + label(x) + " )\n"},
      {"soft", [&] { tracer->trace_assert_soft_formula(p, nullptr, ""); },
       "(declare-fun p () Bool)\n(define-fun " + lp + " () Bool p)\n(assert-soft " + lp + ")\n"},
      {"soft with weight and id", [&] { tracer->trace_assert_soft_formula(p, two, "w"); },
       define(two, "2") + "(assert-soft " + lp + " :weight 2 :id w)\n"},
      {"load by index", [&] { tracer->trace_load_objective_model(3); }, "(load-objective-model 3)\n"},
      {"load by search", [&] { tracer->trace_load_objective_model(static_cast<opt::OptSearch*>(nullptr)); }, ""},
      {"objectives", [&] { tracer->trace_get_objectives(); }, "(get-objectives)\n"},
      {"assert search", [&] { tracer->trace_assert_optsearch(nullptr); }, ""},
      {"destroy search", [&] { tracer->trace_destroy_optsearch(nullptr); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(added(c.call), c.text);
  }
}

TEST_F(OptApiTracerTest, IgnoredPlainCallsLeaveObjectivesWritten) {
  open(1);
  // Declared through the instance while tracing is on, so its declare-fun is already in the file
  // before the first measurement.
  const Term_* a = mgr->make_constant(env->declare_function("a", mgr->get_bool_type()));
  tracer->trace_ignore(true);
  const Term_* z = int_constant("z");
  // The plain check: the optimising one switches the ignore state itself.
  EXPECT_EQ(added([&] {
              env->assert_formula(a);
              env->push_backtrack_point();
              env->Environment::check();
              env->pop_backtrack_point();
            }),
            "");
  // What the objective needs is declared all the same, or the script
  // would not read back.
  EXPECT_EQ(added([&] { tracer->trace_make_minimize(nullptr, z, "", false); }),
            "(declare-fun z () Int)\n" + define(z, "z") + "(minimize " + label(z) + ")\n");
  tracer->trace_ignore(false);
  // The definition of a appears here for the first time: the ignored assertion must not have
  // marked its label as written, or this script would use an undefined name.
  EXPECT_EQ(added([&] { env->assert_formula(a); }),
            "(define-fun " + label(a) + " () Bool a)\n(assert " + label(a) + ")\n");
}

TEST_F(OptApiTracerTest, ScopedObjectivesNameTheirTermsByLabels) {
  // Mode 3 is the scoped mode, where written declarations belong to the backtrack level they were
  // written at.
  open(3);
  const Term_* x = int_constant("x");
  env->push_backtrack_point();
  const std::string inside = added([&] { tracer->trace_make_minimize(nullptr, x, "", false); });
  EXPECT_EQ(inside, "(declare-fun x () Int)\n" + define(x, "x") + "(minimize " + label(x) + ")\n");
  // The pop takes the declaration and the definition away in a replay:
  // both are written again.
  env->pop_backtrack_point();
  EXPECT_EQ(added([&] { tracer->trace_make_maximize(nullptr, x, "", false); }),
            "(declare-fun x () Int)\n" + define(x, "x") + "(maximize " + label(x) + ")\n");
  // The previous command wrote x at the current level and no pop came between, so the command
  // stands alone.
  EXPECT_EQ(added([&] { tracer->trace_make_minimize(nullptr, x, "", false); }), "(minimize " + label(x) + ")\n");
}

}  // namespace
}  // namespace zolt::testutil
