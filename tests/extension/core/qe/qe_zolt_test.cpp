// The quantifier-elimination front end over the SMT engine: every method's
// result checked by z3 and cvc5 against the quantified formula, the
// methods against each other, timed elimination, the problem files and
// their safety, the runs from problem files and the package's start-up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/opt.h"
#include "extension/core/qe/qe.h"
#include "extension/core/qe/utils/ParserAprob.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zolt_enc_fixture.h"
#include "smt/solver_process.h"
#include "teld_test_logged.h"
#include "teld_test_exact.h"
#include "teld_test_tmpdir.h"

namespace {

class QeZoltTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    Tavox_Init(env);
    build("MODULE main\nVAR x : real; y : real; z : real; b : boolean; c : boolean;\n");
    SymbTable_layer_add_to_class(st, "model", QE_LAYER_CLASS);
    Qe_get_default(&opts, this->opts_handler());
    opts.engine = QE_ENGINE_ZOLT;
    err_text();
  }
  void TearDown() override {
    Tavox_Quit(env);
    ZoltEncTest::TearDown();
  }
  OptsHandler_ptr opts_handler() { return MarvoEnv_get_opts_handler(env); }
  // A variable of the model by its name, as flattening names it.
  node_ptr var(const char* text) { return name(text); }
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  node_ptr num(int v) { return ExprMgr_number(em, v); }
  node_ptr exist(std::vector<node_ptr> vars, node_ptr body) {
    node_ptr list = Nil;
    for (auto it = vars.rbegin(); it != vars.rend(); ++it) list = NodeMgr_cons(nodes, *it, list);
    return op(EXIST, list, body);
  }
  node_ptr eliminate(node_ptr formula, int method, std::string* report = nullptr) {
    QeOpts o = opts;
    o.zolt.engine = method;
    node_ptr result = Nil;
    const bool ok = ErrorMgr_protect(errmgr, [&] { result = Qe_quantifier_elimination(env, formula, o); });
    const std::string text = err_text();
    if (report != nullptr) *report = ok ? "" : text;
    if (!ok && report == nullptr) ADD_FAILURE() << text;
    return ok ? result : Nil;
  }
  // The SMT-LIB text of "(exists vars. body) <-> result is not valid".
  static std::string equivalence_query(const std::vector<std::string>& vars, node_ptr body, node_ptr result) {
    std::string bound;
    for (const std::string& v : vars) bound += "(" + v + " Real)";
    const std::string quantified =
        vars.empty() ? exact_test::smt(body) : "(exists (" + bound + ") " + exact_test::smt(body) + ")";
    return "(push)\n(assert (not (= " + quantified + " " + exact_test::smt(result) + ")))\n(check-sat)\n(pop)\n";
  }
  // z3's answers, quantifiers decided by its elimination tactic (its
  // default search may not end on them).
  static std::vector<std::string> z3_lines(std::string script) {
    for (std::size_t at = script.find("(check-sat)"); at != std::string::npos; at = script.find("(check-sat)", at)) {
      script.replace(at, 11, "(check-sat-using (then qe smt))");
    }
    return smt_test::run_solver_lines("z3", script);
  }
  static std::string header() {
    return "(set-logic ALL)\n(declare-const x Real)\n(declare-const y Real)\n(declare-const z Real)\n"
           "(declare-const b Bool)\n(declare-const c Bool)\n";
  }
  QeOpts opts{};
};

TEST_F(QeZoltTest, EachMethodEliminatesTheWorkedExample) {
  // exists x . (x = y + 1 & x > 0) is y + 1 > 0.
  node_ptr body = op(AND, op(EQUAL, var("x"), op(PLUS, var("y"), num(1))), op(GT, var("x"), num(0)));
  std::string script = header();
  for (int method : {QE_ZOLT_FM, QE_ZOLT_LW}) {
    node_ptr r = eliminate(exist({var("x")}, body), method);
    ASSERT_NE(r, Nil);
    EXPECT_TRUE(qe_is_quantifier_free_formula(env, r));
    script += "(push)\n(assert (not (= " + exact_test::smt(r) + " (> (+ y 1) 0))))\n(check-sat)\n(pop)\n";
  }
  // All-SMT projects on truth values: exists x, y . (x > y & (b | x < 0) &
  // (c -> y > 1)) keeps b and c.
  node_ptr boolean_body =
      op(AND, op(GT, var("x"), var("y")),
         op(AND, op(OR, var("b"), op(LT, var("x"), num(0))), op(IMPLIES, var("c"), op(GT, var("y"), num(1)))));
  node_ptr projected = eliminate(exist({var("x"), var("y")}, boolean_body), QE_ZOLT_ALLSMT);
  ASSERT_NE(projected, Nil);
  script += "(push)\n(assert (not (= " + exact_test::smt(projected) + " (not (and c (not b))))))\n(check-sat)\n(pop)\n";
  EXPECT_EQ(z3_lines(script), (std::vector<std::string>{"unsat", "unsat", "unsat"})) << script;
  // A real kept variable has no projection by all-SMT: refused.
  std::string report;
  EXPECT_EQ(eliminate(exist({var("x")}, body), QE_ZOLT_ALLSMT, &report), Nil);
  EXPECT_NE(report.find("keeps boolean variables only"), std::string::npos) << report;
}

TEST_F(QeZoltTest, AllSmtWithNothingKept) {
  // Every variable quantified: satisfiable is TRUE, unsatisfiable FALSE.
  node_ptr sat = exist({var("x"), var("b")}, op(AND, op(GT, var("x"), num(1)), var("b")));
  node_ptr unsat = exist({var("x")}, op(AND, op(GT, var("x"), num(1)), op(LT, var("x"), num(0))));
  EXPECT_EQ(eliminate(sat, QE_ZOLT_ALLSMT), ExprMgr_true(em));
  EXPECT_EQ(eliminate(unsat, QE_ZOLT_ALLSMT), ExprMgr_false(em));
  // An unsatisfiable body with a kept variable has no cube.
  node_ptr none =
      exist({var("x"), var("y")}, op(AND, var("b"), op(AND, op(GT, var("x"), var("y")), op(LT, var("x"), var("y")))));
  EXPECT_EQ(eliminate(none, QE_ZOLT_ALLSMT), ExprMgr_false(em));
}

TEST_F(QeZoltTest, ANextVariableIsEliminatedAtTimeOne) {
  node_ptr nx = op(NEXT, var("x"));
  node_ptr body = op(AND, op(EQUAL, nx, op(PLUS, var("y"), num(1))), op(GT, nx, num(0)));
  for (int method : {QE_ZOLT_FM, QE_ZOLT_LW}) {
    node_ptr r = eliminate(exist({nx}, body), method);
    ASSERT_NE(r, Nil);
    const std::string text = text_of(r);
    EXPECT_EQ(text.find("next(x)"), std::string::npos) << text;
    EXPECT_EQ(z3_lines(header() + "(push)\n(assert (not (= " + exact_test::smt(r) +
                       " (> (+ y 1) 0))))\n(check-sat)\n(pop)\n"),
              std::vector<std::string>{"unsat"})
        << text;
  }
}

// Generated formulas over linear real arithmetic and a boolean, one to three
// quantified variables: every method's result is equivalent to the
// quantified formula (z3 and cvc5 on SMT-LIB 2 text).
TEST_F(QeZoltTest, GeneratedEliminationsAgreeWithZ3AndCvc5) {
  std::mt19937 rng(2667);
  const char* names[] = {"x", "y", "z"};
  auto linear_atom = [&]() {
    node_ptr sum = num(static_cast<int>(rng() % 7) - 3);
    for (const char* v : names) {
      const int c = static_cast<int>(rng() % 5) - 2;
      if (c != 0) sum = op(PLUS, sum, op(TIMES, num(c), var(v)));
    }
    const int kinds[] = {LT, LE, GT, GE, EQUAL};
    return op(kinds[rng() % 5], sum, num(0));
  };
  std::function<node_ptr(int)> formula = [&](int depth) -> node_ptr {
    if (depth == 0) return rng() % 6 == 0 ? var("b") : linear_atom();
    switch (rng() % 3) {
      case 0:
        return op(AND, formula(depth - 1), formula(depth - 1));
      case 1:
        return op(OR, formula(depth - 1), formula(depth - 1));
      default:
        return op(NOT, formula(depth - 1));
    }
  };
  std::string script = header();
  int queries = 0;
  for (int round = 0; round < 18; ++round) {
    node_ptr body = formula(2);
    const int count = 1 + round % 3;
    std::vector<node_ptr> vars;
    std::vector<std::string> bound;
    for (int i = 0; i < count; ++i) {
      vars.push_back(var(names[i]));
      bound.push_back(names[i]);
    }
    for (int method : {QE_ZOLT_FM, QE_ZOLT_LW, QE_ZOLT_ALLSMT}) {
      // All-SMT projects on truth values: only with every real quantified.
      if (method == QE_ZOLT_ALLSMT && count < 3) continue;
      node_ptr r = eliminate(exist(vars, body), method);
      ASSERT_NE(r, Nil) << "round " << round << " method " << method;
      script += equivalence_query(bound, body, r);
      ++queries;
    }
  }
  const std::vector<std::string> z3 = z3_lines(script);
  ASSERT_EQ(static_cast<int>(z3.size()), queries) << script;
  for (int q = 0; q < queries; ++q) EXPECT_EQ(z3[q], "unsat") << "query " << q << "\n" << script;
  const std::vector<std::string> cvc5 = smt_test::run_solver_lines("cvc5 --lang smt2 --incremental", script);
  int agreements = 0;
  for (const std::string& answer : cvc5) {
    EXPECT_NE(answer, "sat");
    if (answer == "unsat") ++agreements;
  }
  EXPECT_GT(agreements, queries / 2);
  RecordProperty("z3_agreements", queries);
  RecordProperty("cvc5_agreements", agreements);
}

TEST_F(QeZoltTest, ProblemFilesAreNumberedAndNeverOverwritten) {
  TeldTempDir dir("teld_qe");
  node_ptr formula = op(GT, var("x"), var("y"));
  Set_t kept = Set_MakeSingleton(var("y"));
  // The quantified x is declared in its file, the kept y too.
  // Unset: nothing written, the number stays.
  qe_output_allsmt(env, kept, formula);
  ASSERT_TRUE(OptsHandler_set_option_value(opts_handler(), QE_OUTPUT_DIR, dir.path().string().c_str()));
  qe_output_allsmt(env, kept, formula);
  qe_output_allsmt(env, kept, formula);
  std::ifstream first(dir.path().string() + "/qe001.aprob");
  std::stringstream text;
  text << first.rdbuf();
  EXPECT_NE(text.str().find("VAR x : real;"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("ABSTRACT\nexists x : "), std::string::npos) << text.str();
  EXPECT_TRUE(std::ifstream(dir.path().string() + "/qe002.aprob").good());
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, QE_OUTPUT_IDX)), 3);

  // An existing file, or a link, is left as it is and the number stays.
  { std::ofstream(dir.path().string() + "/qe003.aprob") << "mine"; }
  ASSERT_EQ(::symlink((dir.path().string() + "/elsewhere").c_str(), (dir.path().string() + "/qe004.aprob").c_str()), 0);
  qe_output_allsmt(env, kept, formula);
  std::ifstream mine(dir.path().string() + "/qe003.aprob");
  std::string content;
  std::getline(mine, content);
  EXPECT_EQ(content, "mine");
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, QE_OUTPUT_IDX)), 3);
  Set_ReleaseSet(kept);

  // The written text is the format: it reads back to the quantified formula.
  std::FILE* f = std::fopen((dir.path().string() + "/qe001.aprob").c_str(), "r");
  ASSERT_NE(f, nullptr);
  node_ptr problem = Nil;
  EXPECT_EQ(ParserAprob_parse_from_file(env, &problem, f), 0) << err_text();
  std::fclose(f);
  ASSERT_NE(problem, Nil);
  EXPECT_EQ(node_get_type(aprob_get_problem(problem)), EXIST);
  EXPECT_EQ(llength(aprob_get_vars(problem)), 2);
}

TEST_F(QeZoltTest, RunsFromProblemFilesAndRefusedEngines) {
  TeldTempDir dir("teld_qe");
  auto run = [&](const std::string& text, QeOpts o) {
    const std::string path = dir.path().string() + "/p.aprob";
    { std::ofstream(path) << text; }
    std::FILE* f = std::fopen(path.c_str(), "r");
    node_ptr r = Nil;
    ErrorMgr_protect(errmgr, [&] { r = Qe_go(env, f, o); });
    std::fclose(f);
    return r;
  };
  EXPECT_EQ(run("VAR p : real;\nPRED p > 0;\nABSTRACT exists p : p > 1;", opts), Nil);
  EXPECT_NE(err_text().find("Cannot declare predicates.\n"), std::string::npos);
  EXPECT_EQ(run("VAR q : real;\nMIRROR q;\nABSTRACT TRUE;", opts), Nil);
  EXPECT_NE(err_text().find("Cannot declare mirrors.\n"), std::string::npos);
  EXPECT_EQ(run("ABSTRACT (x + 1).f;", opts), Nil);
  EXPECT_NE(err_text().find("Cannot parse file.\n"), std::string::npos);
  EXPECT_EQ(run("ABSTRACT x + 1;", opts), Nil);
  EXPECT_NE(err_text().find("Invalid formula.\n"), std::string::npos);
  QeOpts fm = opts;
  fm.zolt.engine = QE_ZOLT_FM;
  node_ptr r = run("VAR w : real;\nABSTRACT exists w : (w > y & w < 3);", fm);
  ASSERT_NE(r, Nil) << err_text();
  EXPECT_EQ(z3_lines(header() + "(push)\n(assert (not (= " + exact_test::smt(r) + " (< y 3))))\n(check-sat)\n(pop)\n"),
            std::vector<std::string>{"unsat"});
  // The hybrid engine projects on the booleans, the problem's own
  // variables encoded first.
  QeOpts hybrid = opts;
  hybrid.engine = QE_ENGINE_HYBRID;
  node_ptr h = run("VAR v : real;\nABSTRACT exists v : (v > 0 & v < 1 & b);", hybrid);
  ASSERT_NE(h, Nil) << err_text();
  EXPECT_EQ(z3_lines(header() + "(push)\n(assert (not (= " + exact_test::smt(h) + " b)))\n(check-sat)\n(pop)\n"),
            std::vector<std::string>{"unsat"});
  // The structural engine with the SMT core: exists x . x > y is TRUE.
  QeOpts structural = opts;
  structural.engine = QE_ENGINE_STRUCTURAL;
  Qe_Structural_read_opts(&structural.structural, "ACEGLP");
  EXPECT_EQ(run("ABSTRACT exists x : x > y;", structural), ExprMgr_true(em)) << err_text();
}

TEST_F(QeZoltTest, StartUpLogsRegistersAndRestarts) {
  OptsHandler_ptr o = opts_handler();
  EXPECT_TRUE(OptsHandler_is_option_registered(o, "qe.engine"));
  EXPECT_TRUE(OptsHandler_is_option_registered(o, "qe.zolt.engine"));
  QeOpts read{};
  Qe_get_opts(&read, o);
  EXPECT_EQ(read.engine, QE_ENGINE_HYBRID);
  EXPECT_EQ(read.zolt.engine, QE_ZOLT_ALLSMT);
  Qe_quit(env);
  EXPECT_FALSE(OptsHandler_is_option_registered(o, "qe.engine"));
  set_verbose_level(o, 1);
  TeldStreamCapture log(TeldStreamCapture::logger_of(env));
  Qe_init(env);
  set_verbose_level(o, 0);
  EXPECT_NE(log.take().find("Initializing the QE package...\n"), std::string::npos);
  EXPECT_NE(SymbTable_get_layer(st, QE_LAYER_NAME), nullptr);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, QE_OUTPUT_IDX)), 1);
}

}  // namespace

namespace {

void print_report(void* data, std::FILE* file) { std::fprintf(file, "%s", static_cast<const char*>(data)); }

TEST_F(QeZoltTest, TimersAndTheBenchmarkCommand) {
  TeldTempDir dir("teld_qe_timer");
  const std::string path = dir.path().string() + "/timer.txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // A multi-lap timer never lapped prints its total line alone; each stop
  // closes a lap, and a snapshot keeps the laps of its moment.
  Qe_utils_init_mtimer(env, "t_bench");
  Qe_utils_print_mtimer(env, "t_bench", f);
  Qe_utils_start_mtimer(env, "t_bench");
  Qe_utils_lap_mtimer(env, "t_bench");
  Qe_utils_stop_mtimer(env, "t_bench");
  Qe_utils_init_mtimer_snapshot(env, "s_bench");
  Qe_utils_take_mtimer_snapshot(env, "t_bench", "s_bench");
  Qe_utils_print_mtimer(env, "t_bench", f);
  Qe_utils_print_mtimer_snapshot(env, "s_bench", f);
  Qe_utils_quit_mtimer_snapshot(env, "s_bench");
  Qe_utils_reset_mtimer(env, "t_bench");
  Qe_utils_print_mtimer(env, "t_bench", f);
  Qe_utils_quit_mtimer(env, "t_bench");
  std::fclose(f);
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find(" # ", l.find(" # ") + 3)));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"MTIMER t_bench # tot", "MTIMER t_bench # tot", "MTIMER t_bench # lap 1",
                                      "MTIMER t_bench # lap 2", "MTIMER s_bench.1 # tot", "MTIMER s_bench.1 # lap 1",
                                      "MTIMER s_bench.1 # lap 2", "MTIMER t_bench # tot"}));

  // w and a write the report into a file beside the output; both, or any
  // other option, are a bad usage.
  const std::string report_path = dir.path().string() + "/report.txt";
  char text[] = "report\n";
  const char* write[] = {"bench", "-w", report_path.c_str()};
  EXPECT_EQ(Qe_utils_cmd_benchmark(print_report, text, 3, write), 0);
  const char* append[] = {"bench", "-a", report_path.c_str()};
  EXPECT_EQ(Qe_utils_cmd_benchmark(print_report, text, 3, append), 0);
  std::ifstream report(report_path);
  std::stringstream all;
  all << report.rdbuf();
  EXPECT_EQ(all.str(), "report\nreport\n");
  const char* both[] = {"bench", "-w", "x", "-a", "y"};
  EXPECT_EQ(Qe_utils_cmd_benchmark(print_report, text, 5, both), 1);
  const char* other[] = {"bench", "-e", "x"};
  EXPECT_EQ(Qe_utils_cmd_benchmark(print_report, text, 3, other), 1);
}

}  // namespace
