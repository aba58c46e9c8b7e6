// The BaPsl package and one check by boolean abstraction on small fixed
// models: the package's log, the atoms of the abstraction and their
// names, the path quantifier, node counts, budgets (never a process
// limit), the rounds and bounds of the SAT search, the essentials, and
// the temporary files of the module converters.
#include <sys/resource.h>

#include <dirent.h>

#include <climits>
#include <optional>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "checker/core/compile/compileUtil.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "checker/core/trace/exec_fixture.h"
#include "extension/core/bapsl/BaPslBa.h"
#include "extension/core/bapsl/bapsl.h"
#include "extension/core/sugar/SugarMarvo.h"
#include "teld_test_tmpdir.h"

namespace {

class BaPslTest : public McTest {
 protected:
  void SetUp() override {
    McTest::SetUp();
    SugarMarvo_Init(env);
    log.emplace(TeldStreamCapture::logger_of(env));
  }
  void TearDown() override {
    log.reset();
    if (ba != nullptr) BaPsl_Ba_destroy(ba);
    exectest::release_bmc(env);
    SugarMarvo_Quit(env);
    McTest::TearDown();
  }

  bool setup(const std::string& model) {
    if (!load(model)) return false;
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    return true;
  }
  node_ptr psl(const std::string& text) {
    node_ptr tree = Nil;
    EXPECT_EQ(PslParser_read_string(env, (text + ";").c_str(), &tree), 0) << text << err_text();
    return tree;
  }
  Prop_ptr psl_prop(const std::string& text) { return property(op(CONTEXT, Nil, psl(text)), Prop_Psl); }
  std::string log_text() { return log->take(); }
  BaPsl_Ba_ptr make(const std::string& text) {
    if (ba != nullptr) BaPsl_Ba_destroy(ba);
    ba = BaPsl_Ba_create(env);
    BaPsl_Ba_set_psl_prop(ba, psl_prop(text));
    return ba;
  }
  node_ptr atom(const char* name) { return sym_intern(env, name); }
  std::string name_of(node_ptr atom) { return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(atom))); }
  std::vector<std::string> names(lsList l) {
    std::vector<std::string> out;
    lsGen g = lsStart(l);
    lsGeneric d;
    while (lsNext(g, &d, nullptr) == LS_OK) out.push_back(name_of(static_cast<node_ptr>(d)));
    lsFinish(g);
    return out;
  }
  // Runs the check; -2 for a report.
  int check(bool use_bdd, bool implications = false) {
    int r = -2;
    if (!ErrorMgr_protect(errmgr, [&] {
          BaPsl_Ba_generate_ba(ba);
          r = BaPsl_Ba_check(ba, use_bdd, implications, false, true, false, false);
        })) {
      ADD_FAILURE() << err_text();
    }
    return r;
  }

  BaPsl_Ba_ptr ba = nullptr;
  std::optional<TeldStreamCapture> log;
  static constexpr const char* kModel =
      "MODULE main\nVAR p : boolean; q : boolean; x : 0..3;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
      "DEFINE a := p & x = 1;\n";
};

TEST_F(BaPslTest, PackageLogAndOptions) {
  set_verbose_level(opts, 1);
  BaPsl_Init(env);
  EXPECT_TRUE(MarvoEnv_get_flag(env, ENV_FLAG_BA_PSL_INITIALIZED));
  BaPsl_Quit(env);
  EXPECT_TRUE(MarvoEnv_get_flag(env, ENV_FLAG_BA_PSL_INITIALIZED));
  const std::string log = log_text();
  EXPECT_NE(log.find("Initializing the BaPsl package... \n"), std::string::npos) << log;
  EXPECT_NE(log.find("Quitting the BaPsl package... \n"), std::string::npos) << log;
  // Levels: nothing above the verbosity; a long message cut at 1001.
  BaPsl_Log(env, 2, "hidden\n");
  EXPECT_EQ(log_text(), "");
  BaPsl_Log(env, 1, "%s", std::string(3000, 'x').c_str());
  EXPECT_EQ(log_text(), std::string(1001, 'x'));
  // At 3 a time stamp first, and entry lines.
  set_verbose_level(opts, 3);
  BaPsl_Log_entryexit(env, "f", 0, 1);
  EXPECT_TRUE(std::regex_match(log_text(), std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                                                      "entering private function f\n")));
  BaPsl_Log_entryexit(env, std::string(2000, 'g').c_str(), 1, 0);
  EXPECT_NE(log_text().find("exiting public function ggg"), std::string::npos);
  set_verbose_level(opts, 0);
  BaPslCheckPslSpecBaOpts o;
  BaPslCheckPslSpecBaOpts_init(&o);
  EXPECT_TRUE(o.universal);
  EXPECT_FALSE(o.no_abstraction || o.use_bdd || o.implication_pis || o.date_translation || o.ltl_in_sonf ||
               o.automata_addon || o.monolithic || o.reserved);
  EXPECT_EQ(o.construction_timeout + o.search_timeout, 0);
}

TEST_F(BaPslTest, AbstractionAtomsAndQuantifier) {
  ASSERT_TRUE(setup(kModel));
  make("(p & x = 1) | ((always (p -> {q}(p))) & (TRUE | (1 = 2)) & (p & x = 1))");
  node_ptr body = cdr(BaPsl_Ba_get_formula(ba));
  ASSERT_EQ(node_get_type(body), NOT);
  // Switching to existential drops exactly that negation, back adds it.
  BaPsl_Ba_set_path_quantifier(ba, 0);
  EXPECT_EQ(cdr(BaPsl_Ba_get_formula(ba)), car(body));
  BaPsl_Ba_set_path_quantifier(ba, 1);
  EXPECT_EQ(cdr(BaPsl_Ba_get_formula(ba)), body);
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { BaPsl_Ba_generate_ba(ba); })) << err_text();
  // p and x = 1 are met twice each: one atom each, SAT first; the always
  // is one THEORY atom, numbered on; the constants stay.
  EXPECT_EQ(names(BaPsl_Ba_get_ba_sat_atoms(ba)),
            (std::vector<std::string>{"__BAPSL_BA__SAT00000", "__BAPSL_BA__SAT00001"}));
  EXPECT_EQ(names(BaPsl_Ba_get_ba_theory_atoms(ba)), (std::vector<std::string>{"__BAPSL_BA__THEORY00002"}));
  const std::string shown = text_of(BaPsl_Ba_get_ba_formula(ba));
  EXPECT_NE(shown.find("1 = 2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("TRUE"), std::string::npos) << shown;
  // The atoms are variables of their own layer.
  EXPECT_TRUE(SymbTable_is_symbol_var(st, op(DOT, Nil, atom("__BAPSL_BA__THEORY00002"))));
  BaPsl_Ba_destroy(ba);
  ba = nullptr;
  EXPECT_FALSE(SymbTable_has_layer(st, BAPSL_BA_LAYER));
  // A SAT atom first ends in 00000, the THEORY atom next in 00001.
  make("p & eventually! q");
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { BaPsl_Ba_generate_ba(ba); })) << err_text();
  EXPECT_EQ(names(BaPsl_Ba_get_ba_sat_atoms(ba)), (std::vector<std::string>{"__BAPSL_BA__SAT00000"}));
  EXPECT_EQ(names(BaPsl_Ba_get_ba_theory_atoms(ba)), (std::vector<std::string>{"__BAPSL_BA__THEORY00001"}));
}

TEST_F(BaPslTest, NodeCountsAndImplicantFormulas) {
  node_ptr leaf = atom("a");
  node_ptr twice = op(AND, leaf, leaf);
  EXPECT_EQ(bapsl_node_count(env, twice, 1), 3);
  EXPECT_EQ(bapsl_node_count(env, twice, 0), 2);
  EXPECT_EQ(bapsl_node_count(env, twice, 2), 3);
  // A leaf shared by three parents adds 1 in all in mode 0.
  node_ptr three = op(OR, op(NOT, leaf), op(AND, op(NEXT, leaf), op(OP_NEXT, leaf)));
  EXPECT_EQ(bapsl_node_count(env, three, 0), 6);
  EXPECT_EQ(bapsl_node_count(env, three, 1), 8);
  EXPECT_EQ(bapsl_node_count(env, Nil, 1), 0);

  ASSERT_TRUE(setup(kModel));
  make("p | eventually! q");
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { BaPsl_Ba_generate_ba(ba); })) << err_text();
  node_ptr p_atom = atom("__BAPSL_BA__SAT00000");
  node_ptr f_atom = atom("__BAPSL_BA__THEORY00001");
  node_ptr pairs = NodeMgr_cons(nodes, op(COLON, p_atom, num(0)), NodeMgr_cons(nodes, op(COLON, f_atom, num(1)), Nil));
  node_ptr plain = bapsl_ba_convert_pi_listpairs_to_pslnode(ba, pairs, false);
  node_ptr p_expr = BaPsl_Ba_atom_expr(ba, p_atom), f_expr = BaPsl_Ba_atom_expr(ba, f_atom);
  EXPECT_EQ(plain, op(CONTEXT, Nil, op(AND, f_expr, op(NOT, p_expr))));
  node_ptr implied = bapsl_ba_convert_pi_listpairs_to_pslnode(ba, pairs, true);
  EXPECT_EQ(implied,
            op(CONTEXT, Nil, op(AND, op(IMPLIES, f_atom, f_expr), op(IMPLIES, op(NOT, p_atom), op(NOT, p_expr)))));
  EXPECT_EQ(bapsl_ba_convert_pi_listpairs_to_pslnode(ba, Nil, false), op(CONTEXT, Nil, op(TRUE, Nil)));
  // A cube over the atoms back to its pairs.
  bdd_handle cube = BddEnc_expr_to_bdd(enc, op(AND, op(NOT, op(DOT, Nil, p_atom)), op(DOT, Nil, f_atom)), Nil);
  node_ptr back = bapsl_ba_convert_pi_bdd_to_listpairs(ba, cube);
  bdd_free(dd, cube);
  int n = 0;
  for (node_ptr l = back; l != Nil; l = cdr(l), ++n) {
    EXPECT_EQ(node_get_int(cdr(car(l))), car(car(l)) == p_atom ? 0 : 1);
  }
  EXPECT_EQ(n, 2);
  // The model variables of a formula: p and x, not the define.
  Set_t used = bapsl_ba_get_vars_pi(ba, psl("p & x = 1 & a"));
  EXPECT_EQ(Set_GiveCardinality(used), 2);
  Set_ReleaseSet(used);
}

TEST_F(BaPslTest, BudgetsAreNeverProcessLimits) {
  ASSERT_TRUE(setup(kModel));
  make("always (x = 1 -> X! (x = 2))");
  BaPsl_Ba_set_timeouts(ba, 10, 100);
  EXPECT_EQ(BaPsl_Ba_get_construction_timeout(ba), 11u);
  EXPECT_EQ(BaPsl_Ba_get_search_timeout(ba), 101u);
  BaPsl_Ba_set_timeouts(ba, 0, 0);
  EXPECT_EQ(BaPsl_Ba_get_construction_timeout(ba), 0u);
  BaPsl_Ba_activate_search_timeout(ba);
  EXPECT_FALSE(BaPsl_Ba_timed_out(ba));
  rlimit before{};
  getrlimit(RLIMIT_CPU, &before);
  for (bool use_bdd : {true, false}) {
    make("always (x = 1 -> X! (x = 3))");
    BaPsl_Ba_set_timeouts(ba, 5, 5);
    EXPECT_EQ(check(use_bdd), 1) << use_bdd;
    rlimit after{};
    getrlimit(RLIMIT_CPU, &after);
    EXPECT_EQ(before.rlim_cur, after.rlim_cur);
    EXPECT_EQ(before.rlim_max, after.rlim_max);
  }
}

TEST_F(BaPslTest, ABudgetUsedUpEndsTheSearchUndecided) {
  // The proof needs a bound past 60,000: far beyond a second of search, in
  // an optimised build too, while the word's encoding stays small. The
  // interrupt the budget raised is taken back, the process limit untouched.
  ASSERT_TRUE(setup("MODULE main\nVAR x : unsigned word[16];\nASSIGN init(x) := 0ud16_0; next(x) := x + 0ud16_1;\n"));
  rlimit before{};
  getrlimit(RLIMIT_CPU, &before);
  make("eventually! (x = 0ud16_60000)");
  BaPsl_Ba_set_timeouts(ba, 0, 1);
  EXPECT_EQ(check(false), -1);
  EXPECT_FALSE(ErrorMgr_interrupt_pending());
  rlimit after{};
  getrlimit(RLIMIT_CPU, &after);
  EXPECT_EQ(before.rlim_cur, after.rlim_cur);
  EXPECT_NE(log_text().find("The formula is undecided."), std::string::npos);
  // The same without the abstraction.
  make("eventually! (x = 0ud16_60000)");
  BaPsl_Ba_set_timeouts(ba, 0, 1);
  int r = -2;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { r = BaPsl_Ba_check_noba(ba, false, false, true, false, false); }));
  EXPECT_EQ(r, -1);
  EXPECT_FALSE(ErrorMgr_interrupt_pending());
}

TEST_F(BaPslTest, UndecidedImplicantsComeBackWithALargerBound) {
  // The counter reaches 12 and 13 on its only path; no path avoids either,
  // which the bounded search proves only past bound 11.
  ASSERT_TRUE(setup("MODULE main\nVAR x : 0..15;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 16;\n"));
  make("(eventually! (x = 12)) & (eventually! (x = 13))");
  EXPECT_EQ(check(false), 0);
  const auto& searches = BaPsl_Ba_get_searches(ba);
  ASSERT_GE(searches.size(), 3u);
  EXPECT_EQ(searches[0], std::make_pair(1, 11));
  EXPECT_EQ(searches[1], std::make_pair(1, 11));
  EXPECT_EQ(searches[2], std::make_pair(2, 23));
  // The last one left is searched without a bound.
  EXPECT_EQ(searches.back().second, INT_MAX);
  // The BDD engine decides each implicant at once.
  make("(eventually! (x = 12)) & (eventually! (x = 13))");
  EXPECT_EQ(check(true), 0);
  EXPECT_EQ(BaPsl_Ba_get_searches(ba).size(), 2u);
  // Under assumptions the conflict prunes.
  make("(eventually! (x = 12)) & (eventually! (x = 13))");
  EXPECT_EQ(check(false, true), 0);
  make("(eventually! (x = 12)) & (never (x = 3))");
  EXPECT_EQ(check(false, true), 1);
}

TEST_F(BaPslTest, ConstantsAndEssentials) {
  ASSERT_TRUE(setup(kModel));
  set_verbose_level(opts, 1);
  // The negation of FALSE: TRUE, satisfiable with no implicant looked at.
  make("FALSE");
  EXPECT_EQ(check(true), 1);
  std::string log = log_text();
  EXPECT_NE(log.find("The formula is equivalent to TRUE.\n\n\n"), std::string::npos) << log;
  EXPECT_NE(log.find("The formula is satisfiable after looking at 0 prime implicants.\n\n\n"), std::string::npos)
      << log;
  set_verbose_level(opts, 0);
  // Essentials without a fair path: unsatisfiable before any round.
  for (bool use_bdd : {true, false}) {
    make("!(x = 2 & eventually! q)");
    EXPECT_EQ(check(use_bdd), 0);
    EXPECT_EQ(BaPsl_Ba_get_searches(ba).size(), 1u);
  }
  // A second abstraction while one is alive is refused.
  BaPsl_Ba_ptr other = BaPsl_Ba_create(env);
  BaPsl_Ba_set_psl_prop(other, psl_prop("p"));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { BaPsl_Ba_generate_ba(other); }));
  EXPECT_NE(err_text().find("another check by boolean abstraction is in progress"), std::string::npos);
  BaPsl_Ba_destroy(other);
  BaPsl_Ba_destroy(ba);
  ba = nullptr;
  // The entry prints the verdict and leaves the property alone.
  BaPslCheckPslSpecBaOpts o;
  BaPslCheckPslSpecBaOpts_init(&o);
  o.use_bdd = true;
  Prop_ptr prop = psl_prop("always (x = 1 -> X! (x = 3))");
  log_text();
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { BaPsl_check_pslspec_ba(env, prop, &o); })) << err_text();
  EXPECT_NE(log_text().find("The formula is satisfiable.\n\n\n"), std::string::npos);
  EXPECT_EQ(Prop_get_status(prop), Prop_Unchecked);
  o.no_abstraction = true;
  o.universal = false;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { BaPsl_check_pslspec_ba(env, prop, &o); })) << err_text();
  EXPECT_NE(log_text().find("The formula is unsatisfiable.\n\n\n"), std::string::npos);
}

TEST_F(BaPslTest, ConvertersLeaveNoFileBehind) {
  TeldTempDir dir("bapsl");
  ASSERT_TRUE(dir.made());
  const char* saved = std::getenv("TEMPDIR");
  const std::string old = saved != nullptr ? saved : "";
  setenv("TEMPDIR", dir.str().c_str(), 1);
  struct Restore {
    std::string old;
    bool had;
    ~Restore() {
      if (had) {
        setenv("TEMPDIR", old.c_str(), 1);
      } else {
        unsetenv("TEMPDIR");
      }
    }
  } restore{old, saved != nullptr};
  auto files = [&] {
    int n = 0;
    DIR* d = opendir(dir.str().c_str());
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
    closedir(d);
    return n;
  };
  ASSERT_TRUE(setup(kModel));
  make("always (x = 1 -> X! (x = 2))");
  EXPECT_EQ(check(true), 0);
  EXPECT_EQ(files(), 0);
  // A formula the writer reports: the check fails, its file is gone and
  // the output stream is the caller's again.
  out_text();
  EXPECT_FALSE(
      ErrorMgr_protect(errmgr, [&] { bapsl_sugar_psl2duz(env, 3, false, 900, psl("always ({p} |=> {q}!)")); }));
  err_text();
  EXPECT_EQ(files(), 0);
  StreamMgr_print_output(streams, "still here\n");
  StreamMgr_flush_streams(streams);
  EXPECT_EQ(out_text(), "still here\n");
  // A module the model's name space holds already is passed over.
  make("always (x = 1 -> X! (x = 2))");
  EXPECT_EQ(check(false), 0);
  EXPECT_EQ(files(), 0);
}

TEST_F(BaPslTest, TableauNamesPassOverTheUsers) {
  // The user's modules ltl_spec_0 and ltl_spec_1 stay theirs.
  ASSERT_TRUE(
      setup("MODULE ltl_spec_0\nVAR z : boolean;\nMODULE ltl_spec_1\nVAR z : boolean;\n"
            "MODULE main\nVAR p : boolean; q : boolean; x : 0..3; m : ltl_spec_0; n : ltl_spec_1;\n"
            "ASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"));
  for (bool use_bdd : {true, false}) {
    make("always (x = 1 -> X! (x = 3))");
    EXPECT_EQ(check(use_bdd), 1) << use_bdd;
  }
  make("always (x = 1 -> X! (x = 2))");
  EXPECT_EQ(check(true), 0);
  // The implicants examined, for the statistics.
  err_text();
  BaPsl_Ba_print_stat(ba);
  EXPECT_NE(err_text().find("Number of prime implicants:\t\t\t\t"), std::string::npos);
  EXPECT_FALSE(SymbTable_has_layer(st, BAPSL_TABLEAU_LAYER));
  EXPECT_FALSE(SymbTable_has_layer(st, BAPSL_TABLEAU_DET_LAYER));
}

}  // namespace
