// The C program trace of the optimising instance: its frame, the statements
// of objectives and soft assertions, missing inputs, the switch that keeps
// the instance's inner plain calls out, and objective variables that stay
// distinct C identifiers whatever the client names them.
#include "smt/api/optcapitracer.h"

#include "smt/opt/optenvironment.h"
#include "smt/opt/optsearch.h"
#include "smt/terms/termmanager.h"
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::testutil {
namespace {

// Works like a reader of the generated C program: each test takes the text a call appended and
// looks for the statements it should hold. Objectives made through env trace themselves, while
// direct calls on tracer write text without touching any objective. The tracer and manager belong
// to env, and dir comes before env so that the directory is removed last.
class OptCApiTracerTest : public ::testing::Test {
 protected:
  void open() {
    Configuration cfg;
    cfg.debug.api_call_trace = 2;
    cfg.debug.api_call_trace_dump_config = false;
    cfg.debug.api_call_trace_filename = path = dir.file("opt" + std::to_string(++files) + ".c");
    env = std::make_unique<opt::OptEnvironment>(&cfg);
    tracer = env->get_api_tracer();
    // Mode 2 on an optimising instance must give the derived tracer; a plain CApiTracer would also
    // be non-null, so a null check would not tell them apart.
    ASSERT_NE(dynamic_cast<OptCApiTracer*>(tracer), nullptr);
    mgr = env->get_term_manager();
  }
  std::string text() const { return teld_read_file(path); }
  // Returns what f added at the end of the file, so the program's frame and earlier statements
  // stay out of the comparison.
  std::string added(const std::function<void()>& f) const {
    const std::string before = text();
    f();
    return text().substr(before.size());
  }
  const Term_* int_constant(const std::string& name) {
    return mgr->make_constant(mgr->make_symbol(name, mgr->get_int_type()));
  }
  // The objective variable's name as the trace gives it.
  static std::string declared_name(const std::string& statements) {
    // The leading blanks and the trailing one limit the match to a declaration statement. From "
    // zolt_objective m = zolt_make_minimize(...)" the result is "m"; text without a declaration
    // gives an empty string, which the callers can test for.
    const std::string head = "    zolt_objective ";
    const std::size_t at = statements.find(head);
    if (at == std::string::npos) {
      return std::string();
    }
    const std::size_t from = at + head.size();
    return statements.substr(from, statements.find(' ', from) - from);
  }
  // Term variables are named by id, such as t5 for id 5. That is why a client's objective name of
  // the same shape must be changed.
  static std::string tv(const Term_* t) { return "t" + std::to_string(t->get_id()); }

  TeldTempDir dir{"teld_optcapitracer"};
  std::string path;
  int files = 0;
  std::unique_ptr<opt::OptEnvironment> env;
  ApiTracer* tracer = nullptr;
  TermManager* mgr = nullptr;
};

// The program less its date line.
std::string undated(const std::string& program) {
  std::istringstream in(program);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    // rfind with position 0 is a prefix test. The date line differs between two programs written
    // at different moments, so it must go before they are compared.
    if (line.rfind("/* on ", 0) != 0) {
      // Ends each kept line with a newline, even a last line that had none, so both programs are
      // normalised alike.
      out += line + "\n";
    }
  }
  return out;
}

TEST_F(OptCApiTracerTest, TheHooksChangeTheIncludesAndTheEnvironmentOnly) {
  open();
  // Destroying the instance first lets the tracer finish the program, so the closing part is in
  // the file too. From here on tracer and mgr dangle; text() needs just the path.
  env.reset();
  const std::string opt = undated(text());
  Configuration cfg;
  // The plain tracer gets its own manager and writes to a string. Its block ends at once, so its
  // destructor has completed the program before the string is read.
  TermManager plain_mgr;
  std::ostringstream plain_out;
  { CApiTracer plain(&cfg, &plain_mgr, plain_out, false); }
  std::string expected = undated(plain_out.str());
  // Replaces the first occurrence and reports a missing one. Without that check, a change to the
  // plain frame would show up as a puzzling mismatch of whole programs.
  auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  replace("#include \"zoltrix.h\"\n", "#include \"zoltrix.h\"\n#include \"quellor.h\"\n");
  // Besides the creating call, the frame gains the variable terms, which the minmax and maxmin
  // statements fill with their term arrays.
  replace("    env = zolt_create_env(cfg);\n    zolt_destroy_config(cfg);\n\n",
          "    env = zolt_create_opt_env(cfg);\n    zolt_destroy_config(cfg);\n\n    zolt_term *terms;\n\n");
  EXPECT_EQ(opt, expected);
}

TEST_F(OptCApiTracerTest, ObjectiveStatements) {
  open();
  const Term_* x = int_constant("x");
  const Term_* y = int_constant("y");
  const Term_* sum = mgr->make_plus(x, y);
  // A signed minimisation with the default cost name: "cost" and the
  // process's counter.
  opt::OptSearch* min = nullptr;
  const std::string a = added([&] { min = env->make_minimize(sum, "", true); });
  // The symbol has one character in front that the C variable lacks, so it is cut off. The number
  // after "cost" depends on what ran earlier in the process, so the name is read back and not
  // written out.
  const std::string cost = std::string(min->get_objective()->cost_term->get_symbol()->get_name()).substr(1);
  ASSERT_EQ(cost.rfind("cost", 0), 0u) << cost;
  EXPECT_NE(a.find("    zolt_objective " + cost + " = zolt_make_minimize_signed(env, " + tv(sum) +
                   ");\n    assert(!ZOLT_ERROR_OBJECTIVE(" + cost + "));\n"),
            std::string::npos)
      << a;
  // Its term's statements come first.
  EXPECT_LT(a.find("zolt_term " + tv(sum) + " = zolt_make_plus(env, "), a.find("zolt_objective")) << a;
  opt::OptSearch* mm = nullptr;
  // The two terms go through a heap array: allocate 2, fill terms[0] and terms[1], make the
  // objective, then free. The order of the list must match the array's indices.
  const std::string b = added([&] { mm = env->make_minmax({x, y}, "", false); });
  const std::string mm_name = declared_name(b);
  EXPECT_NE(b.find("    terms = (zolt_term*) malloc(sizeof(zolt_term) * 2);\n    assert(terms);\n"), std::string::npos)
      << b;
  EXPECT_NE(b.find("    terms[0] = " + tv(x) + ";\n"), std::string::npos) << b;
  EXPECT_NE(b.find("    terms[1] = " + tv(y) + ";\n"), std::string::npos) << b;
  EXPECT_NE(b.find("    zolt_objective " + mm_name +
                   " = zolt_make_minmax(env, 2, terms);\n    assert(!ZOLT_ERROR_OBJECTIVE(" + mm_name +
                   "));\n    free(terms);\n"),
            std::string::npos)
      << b;
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string text;
  };
  const Term_* p = mgr->make_constant(mgr->make_symbol("p", mgr->get_bool_type()));
  // The texts are exact, so order matters: the first soft case also writes the statements for p,
  // which lets the later one expect nothing but its own lines. The destroy case only writes text;
  // mm stays alive and is used again below. A null weight leaves a note but the call is still
  // written with NULL, whereas a null term or objective leaves notes alone.
  const Case cases[] = {
      {"assert", [&] { tracer->trace_assert_optsearch(min); }, "    zolt_assert_objective(env, " + cost + ");\n"},
      {"load", [&] { tracer->trace_load_objective_model(min); },
       "    res = zolt_load_objective_model(env, " + cost + ");\n    assert(res == 0);\n"},
      {"destroy", [&] { tracer->trace_destroy_optsearch(mm); }, "    zolt_destroy_objective(env, " + mm_name + ");\n"},
      {"load by index", [&] { tracer->trace_load_objective_model(2); }, ""},
      {"objectives", [&] { tracer->trace_get_objectives(); }, ""},
      // The identifier is user text: it stays inside its literal.
      {"soft with weight and id", [&] { tracer->trace_assert_soft_formula(p, x, "w\"); abort(); (\""); },
       "    res = zolt_assert_soft_formula(env, " + tv(p) + ", " + tv(x) +
           ", \"w\\\"); abort(); (\\\"\");\n    assert(res == 0);\n"},
      {"soft without weight", [&] { tracer->trace_assert_soft_formula(p, nullptr, ""); },
       "// trace_assert_soft_formula: input weight is null\n    res = zolt_assert_soft_formula(env, " + tv(p) +
           ", NULL, NULL);\n    assert(res == 0);\n"},
      {"missing term and objective", [&] { tracer->trace_make_maximize(nullptr, nullptr, "", false); },
       "// trace_make_maximize: input term is null\n// trace_make_maximize: input objective is null\n"},
      {"missing list term",
       [&] {
         // Two of the three terms are null, yet one note is expected: the first null ends the
         // statement. The objective is valid here, so no second note about it appears.
         tracer->trace_make_maxmin(mm, {x, nullptr, nullptr}, "", false);
       },
       "// trace_make_maxmin: input term is null\n"},
      {"missing soft term", [&] { tracer->trace_assert_soft_formula(nullptr, x, ""); },
       "// trace_assert_soft_formula: input term is null\n"},
      {"missing objective", [&] { tracer->trace_destroy_optsearch(nullptr); },
       "// trace_destroy_optsearch: input objective is null\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = added(c.call);
    // This case is a search and not an equality, as statements for the terms come ahead of the
    // expected text.
    if (std::string(c.what) == "soft with weight and id") {
      // The weight's statement comes first.
      EXPECT_NE(got.find(c.text), std::string::npos) << got;
    } else {
      EXPECT_EQ(got, c.text);
    }
  }
  // The objectives made through env are handed back to it while it is still alive.
  env->destroy_optsearch(min);
  env->destroy_optsearch(mm);
}

TEST_F(OptCApiTracerTest, IgnoredPlainCallsLeaveObjectivesWritten) {
  open();
  const Term_* a = mgr->make_constant(env->declare_function("a", mgr->get_bool_type()));
  // Ignoring is switched on before z exists, so the trace has no statement about z until the
  // objective asks for it.
  tracer->trace_ignore(true);
  const Term_* z = int_constant("z");
  EXPECT_EQ(added([&] {
              env->assert_formula(a);
              env->push_backtrack_point();
              env->Environment::check();
              env->pop_backtrack_point();
            }),
            "");
  // The objective's term gets its statements all the same.
  opt::OptSearch* max = nullptr;
  // The sum is built inside the measured call, so statements from making the term and from making
  // the objective both land in o.
  const std::string o = added([&] { max = env->make_maximize(mgr->make_plus(z, mgr->make_number(1)), "", false); });
  EXPECT_NE(o.find("zolt_declare_function(env, \"z\", "), std::string::npos) << o;
  EXPECT_NE(o.find(" = zolt_make_maximize(env, t"), std::string::npos) << o;
  tracer->trace_ignore(false);
  // With ignoring off, an ordinary assertion is written again; a search suffices, as the
  // statements that prepare the formula may precede it.
  EXPECT_NE(added([&] { env->assert_formula(a); }).find("    res = zolt_assert_formula(env, formula);\n"),
            std::string::npos);
  env->destroy_optsearch(max);
}

TEST_F(OptCApiTracerTest, ObjectiveVariablesAreDistinctIdentifiers) {
  open();
  const Term_* x = int_constant("x");
  const Term_* y = int_constant("y");
  const Term_* sum = mgr->make_plus(x, y);
  // The client's names: one kept, its repetition, names that are no C
  // identifier or another variable of the program, and the objective term
  // itself as cost variable (x, whose name less one character is empty).
  struct Case {
    const Term_* term;
    const char* id;
  };
  // The second "m" would redeclare a variable, "a b" and x"y hold characters no identifier may
  // have, "int" is a keyword, "env" is the program's own variable and "t5" has the form of a term
  // variable. The last two pass no name, so one must be derived from the cost variable.
  const Case cases[] = {{sum, "m"},  {sum, "m"},    {sum, "a b"}, {sum, "int"}, {sum, "env"},
                        {sum, "t5"}, {sum, "x\"y"}, {x, ""},      {y, ""}};
  std::set<std::string> names;
  std::vector<opt::OptSearch*> searches;
  for (const Case& c : cases) {
    const std::string s = added([&] { searches.push_back(env->make_minimize(c.term, c.id, false)); });
    const std::string name = declared_name(s);
    SCOPED_TRACE(c.id);
    ASSERT_FALSE(name.empty()) << s;
    // insert reports false for a name already present, so this one check covers clashes between
    // all cases.
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_NE(name[0], '_');
    // The cast matters: isalpha is undefined for a negative char value.
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(name[0]))) << name;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"),
              std::string::npos)
        << name;
  }
  EXPECT_TRUE(names.count("m")) << "a fresh identifier keeps its name";
  EXPECT_FALSE(names.count("int"));
  EXPECT_FALSE(names.count("env"));
  EXPECT_FALSE(names.count("t5"));
  // Later statements use the name the objective was declared with.
  const std::string d = added([&] { tracer->trace_destroy_optsearch(searches[2]); });
  // Cuts out the text between ", " and ")": "zolt_destroy_objective(env, m);" would give "m".
  // Search 2 was made with "a b", a name that had to be changed, so the set holds it only if the
  // tracer remembers the name it chose.
  EXPECT_TRUE(names.count(d.substr(d.find(", ") + 2, d.find(')') - d.find(", ") - 2))) << d;
  for (opt::OptSearch* s : searches) {
    env->destroy_optsearch(s);
  }
}

}  // namespace
}  // namespace zolt::testutil
