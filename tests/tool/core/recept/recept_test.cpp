// The receptiveness engine against brute force: seeded random explicit
// machines over an uncontrollable x, a controllable state s and sometimes
// a controllable input i, checked under TRUE or an assumption G (x != a).
// The verdict is NOT OK exactly when an allowed initial x has no initial s,
// or a state reachable under the assumption has an allowed next x with no
// successor. Dumps of both engines read back as the total machine, and
// their LTLSPEC gives the same verdict; the sink is one per environment.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "checker/core/compile/compile.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/utils/TeldNode.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/NodeList.h"
#include "tool/core/recept/Recept.h"
#include "tool/core/teld_spec_fixture.h"
#include "tool/tool_seeds.h"

namespace {

// One explicit machine: INIT and TRANS as sets of tuples.
struct ReceptCase {
  int xs = 2, ss = 2;
  bool with_input = false;
  int forbidden = -1;                                   // the assumption G (x != forbidden); -1: TRUE
  std::set<std::pair<int, int>> init;                   // (x, s)
  std::set<std::tuple<int, int, int, int, int>> trans;  // (x, s, i, x', s')

  std::string model() const {
    std::string m =
        "MODULE main\nVAR\n  x : 0.." + std::to_string(xs - 1) + ";\n  s : 0.." + std::to_string(ss - 1) + ";\n";
    if (with_input) m += "IVAR\n  i : boolean;\n";
    m += "INIT\n  FALSE";
    for (auto [x, s] : init)
      m += std::string(" | (x = ").append(std::to_string(x)).append(" & s = ").append(std::to_string(s)).append(")");
    m += "\nTRANS\n  FALSE";
    for (auto [x, s, i, nx, ns] : trans) {
      m += std::string(" | (x = ").append(std::to_string(x)).append(" & s = ").append(std::to_string(s));
      if (with_input) m += std::string(" & i = ").append(i != 0 ? "TRUE" : "FALSE");
      m += std::string(" & next(x) = ")
               .append(std::to_string(nx))
               .append(" & next(s) = ")
               .append(std::to_string(ns))
               .append(")");
    }
    m += "\n";
    return m;
  }

  bool allowed(int x) const { return x != forbidden; }

  // The brute-force verdict: true when receptive.
  bool receptive() const {
    for (int x = 0; x < xs; ++x) {
      if (!allowed(x)) continue;
      bool some = false;
      for (int s = 0; s < ss; ++s) some = some || init.count({x, s}) != 0;
      if (!some) return false;
    }
    std::set<std::pair<int, int>> seen;
    std::vector<std::pair<int, int>> todo;
    for (auto st : init) {
      if (allowed(st.first) && seen.insert(st).second) todo.push_back(st);
    }
    while (!todo.empty()) {
      auto [x, s] = todo.back();
      todo.pop_back();
      for (int nx = 0; nx < xs; ++nx) {
        if (!allowed(nx)) continue;
        bool some = false;
        for (int i = 0; i < 2; ++i) {
          for (int ns = 0; ns < ss; ++ns) {
            if (trans.count({x, s, i, nx, ns}) == 0) continue;
            some = true;
            if (seen.insert({nx, ns}).second) todo.push_back({nx, ns});
          }
        }
        if (!some) return false;
      }
    }
    return true;
  }
};

ReceptCase recept_random_case(std::mt19937& rng) {
  ReceptCase c;
  c.xs = 2 + static_cast<int>(rng() % 2);
  c.ss = 2 + static_cast<int>(rng() % 2);
  c.with_input = rng() % 3 == 0;
  c.forbidden = rng() % 2 == 0 ? -1 : static_cast<int>(rng() % c.xs);
  // Dense enough that receptive and blocking machines both come up.
  const unsigned init_density = 60 + rng() % 30;
  const unsigned trans_density = 55 + rng() % 40;
  for (int x = 0; x < c.xs; ++x) {
    for (int s = 0; s < c.ss; ++s) {
      if (rng() % 100 < init_density) c.init.insert({x, s});
    }
  }
  for (int x = 0; x < c.xs; ++x) {
    for (int s = 0; s < c.ss; ++s) {
      for (int i = 0; i < (c.with_input ? 2 : 1); ++i) {
        for (int nx = 0; nx < c.xs; ++nx) {
          for (int ns = 0; ns < c.ss; ++ns) {
            if (rng() % 100 < trans_density) c.trans.insert({x, s, i, nx, ns});
          }
        }
      }
    }
  }
  if (!c.with_input) {
    // Without an input the tuples carry i = 0 only.
    std::set<std::tuple<int, int, int, int, int>> fixed;
    for (auto t : c.trans) fixed.insert(t);
    c.trans = fixed;
  }
  return c;
}

// A world with the model of text read, flattened and built.
class ReceptModel {
 public:
  explicit ReceptModel(const std::string& text) {
    char name[] = "/tmp/recept_model_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    file_ = name;
    std::ofstream(file_) << text;
    built_ = w.guarded([&] {
      ok_ = Parser_read_model(w.env, file_.c_str()) == 0 && CompileFlatten_flatten_duz(w.env, true) == 0 &&
            Compile_encode_variables(w.env, nullptr, false) == 0 && Compile_create_flat_model(w.env) == 0 &&
            Compile_build_model(w.env, -1) == 0;
    });
  }
  ~ReceptModel() {
    for (Prop_ptr p : made_) Prop_destroy(p);
    std::remove(file_.c_str());
  }
  ReceptModel(const ReceptModel&) = delete;
  ReceptModel& operator=(const ReceptModel&) = delete;

  bool ok() const { return built_ && ok_; }
  SexpFsm_ptr fsm() { return static_cast<SexpFsm_ptr>(MarvoEnv_get_value(w.env, ENV_SEXP_FSM)); }
  SymbTable_ptr st() { return static_cast<SymbTable_ptr>(MarvoEnv_get_value(w.env, ENV_SYMB_TABLE)); }
  node_ptr var(const char* name) { return w.top(name); }
  // An LTL formula read from text, or Nil.
  node_ptr ltl(const std::string& text) {
    Prop_ptr p = nullptr;
    w.guarded([&] { p = Prop_create_from_string(w.env, text.c_str(), Prop_Ltl); });
    if (p == nullptr) return Nil;
    made_.push_back(p);
    return Prop_get_expr_core(p);
  }

  TeldWorld w;

 private:
  std::string file_;
  bool built_ = false;
  bool ok_ = false;
  std::vector<Prop_ptr> made_;
};

// The verdict of the engine on the model, -1 when it failed.
// A kept problem keeps its list of uncontrollables, returned in kept_list.
int recept_engine_status(ReceptModel& m, node_ptr assumption, ReceptProblem_ptr* kept = nullptr,
                         NodeList_ptr* kept_list = nullptr) {
  NodeList_ptr unc = NodeList_create();
  NodeList_append(unc, m.var("x"));
  int status = -1;
  ReceptProblem_ptr problem = nullptr;
  const bool ran = m.w.guarded([&] {
    problem = Recept_problem_create(m.w.env, TeldEngine::Auto, m.fsm(), Nil, unc);
    status = Recept_test_receptiveness(m.w.env, problem, nullptr, assumption);
  });
  if (kept != nullptr && ran) {
    *kept = problem;
    *kept_list = unc;
    return status;
  }
  if (problem != nullptr) Recept_problem_destroy(m.w.env, problem);
  NodeList_destroy(unc);
  return ran ? status : -1;
}

TEST(ReceptEngine, AgreesWithBruteForceOnRandomMachines) {
  int receptive = 0, blocking = 0;
  for (unsigned seed : tool_harness_seeds({7303})) {
    std::mt19937 rng(seed);
    for (int n = 0; n < 40; ++n) {
      const ReceptCase c = recept_random_case(rng);
      ReceptModel m(c.model());
      ASSERT_TRUE(m.ok()) << c.model() << m.w.errors();
      node_ptr assumption = c.forbidden < 0 ? Nil : m.ltl("G (x != " + std::to_string(c.forbidden) + ")");
      const int status = recept_engine_status(m, assumption);
      const bool expected = c.receptive();
      (expected ? receptive : blocking)++;
      EXPECT_EQ(status, expected ? Prop_True : Prop_False)
          << "seed " << seed << " case " << n << " assumption x != " << c.forbidden << "\n"
          << c.model() << m.w.errors();
    }
  }
  // Both verdicts are exercised.
  EXPECT_GT(receptive, 3);
  EXPECT_GT(blocking, 3);
}

// Whether the BDD of e meets the point (a conjunction of equalities).
bool recept_meets(ReceptModel& m, node_ptr e, node_ptr point) {
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(m.w.env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(m.w.env);
  bdd_handle b = BddEnc_expr_to_bdd(enc, ExprMgr_and(em, e != Nil ? e : ExprMgr_true(em), point), Nil);
  const bool meets = !bdd_is_false(dd, b);
  bdd_free(dd, b);
  return meets;
}

// The written test reads back as the total machine the engine built, by
// either engine: its INIT and TRANS hold exactly where the brute force of
// the sink construction says (the initial states, or the sink for values
// of x that have none; the moves, the sink kept, or entered where the next
// x leaves no successor), and its LTLSPEC has the brute-force verdict.
TEST(ReceptEngine, DumpReadsBackAsTheTotalMachine) {
  std::mt19937 rng(1173);
  int cases = 0;
  for (int n = 0; n < 8; ++n) {
    const ReceptCase c = recept_random_case(rng);
    for (TeldEngine engine : {TeldEngine::Bdd, TeldEngine::Bmc}) {
      char name[] = "/tmp/recept_dump_XXXXXX";
      const int fd = mkstemp(name);
      ASSERT_GE(fd, 0);
      close(fd);
      std::string sink;
      {
        ReceptModel m(c.model());
        ASSERT_TRUE(m.ok()) << m.w.errors();
        node_ptr assumption = c.forbidden < 0 ? Nil : m.ltl("G (x != " + std::to_string(c.forbidden) + ")");
        NodeList_ptr unc = NodeList_create();
        NodeList_append(unc, m.var("x"));
        ReceptProblem_ptr problem = nullptr;
        EXPECT_TRUE(m.w.guarded([&] {
          if (engine == TeldEngine::Bmc) Zoltrix_go(m.w.env, false);
          problem = Recept_problem_create(m.w.env, engine, m.fsm(), Nil, unc);
          Recept_dump_receptiveness_duz(m.w.env, problem, nullptr, assumption, name);
          sink = TeldNode_sprint(m.w.env,
                                 TeldNode_remove_nil_context_from_expr(m.w.env, Recept_problem_get_sink(problem)));
        })) << m.w.errors();
        if (problem != nullptr) Recept_problem_destroy(m.w.env, problem);
        NodeList_destroy(unc);
      }
      std::ifstream in(name);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::remove(name);
      ReceptModel back(text);
      ASSERT_TRUE(back.ok()) << text << back.w.errors();
      ExprMgr_ptr em = MarvoEnv_get_expr_mgr(back.w.env);
      NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(back.w.env);
      auto is = [&](node_ptr v, int value) { return ExprMgr_equal(em, v, ExprMgr_number(em, value), nullptr); };
      auto truth = [&](node_ptr v, bool value) { return value ? v : ExprMgr_not(em, v); };
      auto next = [&](node_ptr v) { return NodeMgr_find_node(nodes, NEXT, v, Nil); };
      node_ptr x = back.var("x");
      node_ptr st = back.var("s");
      node_ptr k = back.var(sink.c_str());
      node_ptr i = c.with_input ? back.var("i") : Nil;
      node_ptr init = SexpFsm_get_init(back.fsm());
      node_ptr trans = SexpFsm_get_trans(back.fsm());
      auto has_init = [&](int a) {
        for (int b = 0; b < c.ss; ++b) {
          if (c.init.count({a, b}) != 0) return true;
        }
        return false;
      };
      auto has_move = [&](int a, int b, int na) {
        for (auto [tx, ts, ti, tnx, tns] : c.trans) {
          if (tx == a && ts == b && tnx == na) return true;
        }
        return false;
      };
      for (int a = 0; a < c.xs; ++a) {
        for (int b = 0; b < c.ss; ++b) {
          for (bool ks : {false, true}) {
            const bool expected = ks ? !has_init(a) : c.init.count({a, b}) != 0;
            node_ptr point = ExprMgr_and(em, ExprMgr_and(em, is(x, a), is(st, b)), truth(k, ks));
            EXPECT_EQ(recept_meets(back, init, point), expected)
                << "INIT x=" << a << " s=" << b << " sink=" << ks << "\n"
                << text;
            for (int ii = 0; ii < (c.with_input ? 2 : 1); ++ii) {
              for (int na = 0; na < c.xs; ++na) {
                for (int nb = 0; nb < c.ss; ++nb) {
                  for (bool nk : {false, true}) {
                    const bool move = c.trans.count({a, b, ii, na, nb}) != 0;
                    const bool want = (!ks && !nk && move) || (ks && nk) || (!ks && nk && !has_move(a, b, na));
                    node_ptr step = ExprMgr_and(
                        em, point,
                        ExprMgr_and(em, ExprMgr_and(em, is(next(x), na), is(next(st), nb)), truth(next(k), nk)));
                    if (i != Nil) step = ExprMgr_and(em, step, truth(i, ii != 0));
                    EXPECT_EQ(recept_meets(back, trans, step), want)
                        << "TRANS x=" << a << " s=" << b << " i=" << ii << " sink=" << ks << " -> x=" << na
                        << " s=" << nb << " sink=" << nk << "\n"
                        << text;
                  }
                }
              }
            }
          }
        }
      }
      FlatHierarchy_ptr fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(back.w.env, ENV_FLAT_HIERARCHY));
      node_ptr specs = FlatHierarchy_get_ltlspec(fh);
      ASSERT_NE(specs, Nil) << text;
      Prop_ptr prop = Prop_create_partial(back.w.env, car(car(specs)), Prop_Ltl);
      ASSERT_TRUE(back.w.guarded([&] { Ltl_CheckLtlSpec(back.w.env, prop); })) << back.w.errors();
      EXPECT_EQ(Prop_get_status(prop), c.receptive() ? Prop_True : Prop_False) << text;
      Prop_destroy(prop);
      ++cases;
      if (HasFailure()) return;
    }
  }
  EXPECT_EQ(cases, 16);
  // A word's bits read back as its digits: w counts, and x may only come
  // when the high digit of its next value is clear, so the machine blocks
  // unless x never comes.
  for (bool never_x : {false, true}) {
    char name[] = "/tmp/recept_dump_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    int status = -1;
    {
      ReceptModel m(
          "MODULE main\nVAR\n  x : boolean;\n  w : unsigned word[2];\nTRANS\n  next(w) = w + 0ud2_1 & (next(x) -> "
          "next(w)[1:1] = 0ud1_0)\n");
      ASSERT_TRUE(m.ok()) << m.w.errors();
      node_ptr assumption = never_x ? m.ltl("G !x") : Nil;
      NodeList_ptr unc = NodeList_create();
      NodeList_append(unc, m.var("x"));
      ReceptProblem_ptr problem = nullptr;
      EXPECT_TRUE(m.w.guarded([&] {
        Zoltrix_go(m.w.env, false);
        problem = Recept_problem_create(m.w.env, TeldEngine::Bmc, m.fsm(), Nil, unc);
        status = Recept_test_receptiveness(m.w.env, problem, nullptr, assumption);
        Recept_dump_receptiveness_duz(m.w.env, problem, nullptr, assumption, name);
      })) << m.w.errors();
      if (problem != nullptr) Recept_problem_destroy(m.w.env, problem);
      NodeList_destroy(unc);
    }
    EXPECT_EQ(status, never_x ? Prop_True : Prop_False);
    std::ifstream in(name);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(name);
    ReceptModel back(text);
    ASSERT_TRUE(back.ok()) << text << back.w.errors();
    FlatHierarchy_ptr fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(back.w.env, ENV_FLAT_HIERARCHY));
    Prop_ptr prop = Prop_create_partial(back.w.env, car(car(FlatHierarchy_get_ltlspec(fh))), Prop_Ltl);
    ASSERT_TRUE(back.w.guarded([&] { Ltl_CheckLtlSpec(back.w.env, prop); })) << back.w.errors();
    EXPECT_EQ(Prop_get_status(prop), status) << text;
    Prop_destroy(prop);
  }
}

// Two problems in one environment share the sink; another environment
// declares its own, and a check there works after the first is gone.
TEST(ReceptEngine, SinkIsOnePerEnvironment) {
  const std::string text = "MODULE main\nVAR\n  x : boolean;\n  s : boolean;\nTRANS\n  next(s) = x\n";
  for (int round = 0; round < 2; ++round) {
    ReceptModel m(text);
    ASSERT_TRUE(m.ok()) << m.w.errors();
    NodeList_ptr unc = NodeList_create();
    NodeList_append(unc, m.var("x"));
    ReceptProblem_ptr a = nullptr, b = nullptr;
    ASSERT_TRUE(m.w.guarded([&] {
      a = Recept_problem_create(m.w.env, TeldEngine::Bdd, m.fsm(), Nil, unc);
      b = Recept_problem_create(m.w.env, TeldEngine::Bdd, m.fsm(), Nil, unc);
    })) << m.w.errors();
    EXPECT_EQ(Recept_problem_get_sink(a), Recept_problem_get_sink(b));
    EXPECT_TRUE(SymbTable_is_symbol_state_var(m.st(), Recept_problem_get_sink(a)));
    int status = -1;
    EXPECT_TRUE(m.w.guarded([&] { status = Recept_test_receptiveness(m.w.env, b, nullptr, Nil); })) << m.w.errors();
    EXPECT_EQ(status, Prop_True);
    Recept_problem_destroy(m.w.env, a);
    Recept_problem_destroy(m.w.env, b);
    NodeList_destroy(unc);
  }
}

// The SMT engine, by the structural elimination and by the solver's own,
// gives the brute-force verdict that the BDD engine gives on finite cases.
TEST(ReceptEngine, SmtEnginesAgreeWithTheBddEngine) {
  std::mt19937 rng(2693);
  int agreements = 0;
  for (int n = 0; n < 6; ++n) {
    const ReceptCase c = recept_random_case(rng);
    ReceptModel m(c.model());
    ASSERT_TRUE(m.ok()) << c.model() << m.w.errors();
    node_ptr assumption = c.forbidden < 0 ? Nil : m.ltl("G (x != " + std::to_string(c.forbidden) + ")");
    const int expected = c.receptive() ? Prop_True : Prop_False;
    for (TeldEngine engine : {TeldEngine::Bdd, TeldEngine::Bmc}) {
      for (bool exist_elim : {false, true}) {
        if (engine == TeldEngine::Bdd && exist_elim) continue;
        NodeList_ptr unc = NodeList_create();
        NodeList_append(unc, m.var("x"));
        ReceptProblem_ptr problem = nullptr;
        int status = -1;
        const bool ran = m.w.guarded([&] {
          // The SMT engine checks over the model's SMT encoding, as
          // "go_zolt" builds it for the command.
          if (engine == TeldEngine::Bmc) Zoltrix_go(m.w.env, false);
          problem = Recept_problem_create(m.w.env, engine, m.fsm(), Nil, unc);
          Recept_problem_set_exist_elim(problem, exist_elim);
          status = Recept_test_receptiveness(m.w.env, problem, nullptr, assumption);
        });
        if (problem != nullptr) Recept_problem_destroy(m.w.env, problem);
        NodeList_destroy(unc);
        const std::string errors = m.w.errors();
        // The solver's elimination takes no enumerations: a user error.
        if (!ran && exist_elim && errors.find("does not support enum") != std::string::npos) continue;
        ASSERT_TRUE(ran) << c.model() << errors;
        EXPECT_EQ(status, expected) << "engine " << static_cast<int>(engine) << " exist_elim " << exist_elim << "\n"
                                    << c.model();
        agreements += status == expected;
      }
    }
  }
  RecordProperty("agreements", agreements);
  // An enumeration quantified on the solver's path is the user's error,
  // reported; the process goes on.
  ReceptModel e("MODULE main\nVAR\n  x : boolean;\n  s : {p, q};\nTRANS\n  next(s) = (x ? p : q)\n");
  ASSERT_TRUE(e.ok()) << e.w.errors();
  NodeList_ptr unc = NodeList_create();
  NodeList_append(unc, e.var("x"));
  ReceptProblem_ptr problem = nullptr;
  EXPECT_FALSE(e.w.guarded([&] {
    Zoltrix_go(e.w.env, false);
    problem = Recept_problem_create(e.w.env, TeldEngine::Bmc, e.fsm(), Nil, unc);
    Recept_problem_set_exist_elim(problem, true);
    Recept_test_receptiveness(e.w.env, problem, nullptr, Nil);
  }));
  EXPECT_NE(e.w.errors().find("ZOLT Quantifier Elimination does not support enum in the model"), std::string::npos);
  if (problem != nullptr) Recept_problem_destroy(e.w.env, problem);
  NodeList_destroy(unc);
}

}  // namespace

namespace {

// The engine's commands on a model the test has built: the edited list,
// PASSED and FAILED, and an assumption that is more than one formula.
TEST(ReceptCommands, EditListAndCheckWithAssumption) {
  ReceptModel m("MODULE main\nVAR\n  x : 0..2;\n  s : boolean;\nTRANS\n  next(x) = 2 -> s\n");
  ASSERT_TRUE(m.ok()) << m.w.errors();
  TeldStreamCapture out(TeldStreamCapture::output_of(m.w.streams));
  auto run = [&](std::vector<const char*> argv, int (*handler)(MarvoEnv_ptr, int, const char**)) {
    int status = -9;
    m.w.guarded([&] { status = handler(m.w.env, static_cast<int>(argv.size()), argv.data()); });
    return status;
  };
  EXPECT_EQ(run({"_recept_check_receptiveness"}, Recept_cmd_check_receptiveness), 1);
  EXPECT_NE(m.w.errors().find("At least one uncontrollable must be defined"), std::string::npos);
  EXPECT_EQ(run({"_recept_edit_uncontrollables", "-a", "x"}, Recept_cmd_edit_uncontrollables), 0);
  EXPECT_EQ(run({"_recept_edit_uncontrollables", "-r", "s"}, Recept_cmd_edit_uncontrollables), 0);
  EXPECT_EQ(run({"_recept_edit_uncontrollables", "-l"}, Recept_cmd_edit_uncontrollables), 0);
  EXPECT_EQ(out.take(), "x added.\ns was not in the list.\n1 uncontrollables defined:\nx\n");

  // x = 2 next needs s now: blocked from any state with !s.
  EXPECT_EQ(run({"_recept_check_receptiveness"}, Recept_cmd_check_receptiveness), 0);
  EXPECT_NE(out.take().find("FAILED\n"), std::string::npos);
  EXPECT_EQ(run({"_recept_check_receptiveness", "-a", "G x != 2"}, Recept_cmd_check_receptiveness), 0);
  EXPECT_NE(out.take().find("PASSED\n"), std::string::npos);

  for (const char* bad : {"TRUE; LTLWFF FALSE", "TRUE;", "x = 1 IN foo", "G ("}) {
    EXPECT_EQ(run({"_recept_check_receptiveness", "-a", bad}, Recept_cmd_check_receptiveness), -1) << bad;
    EXPECT_NE(m.w.errors().find("Parsing error: expected an LTL expression.\n"), std::string::npos) << bad;
  }
  // The SMT engine, by either elimination, gives the BDD engine's verdict.
  for (const char* engine : {"smt", "zolt"}) {
    EXPECT_EQ(run({"_recept_check_receptiveness", "-e", engine}, Recept_cmd_check_receptiveness), 0) << m.w.errors();
    EXPECT_NE(out.take().find("FAILED\n"), std::string::npos) << engine;
  }
  EXPECT_EQ(run({"_recept_check_receptiveness", "-e", "nope"}, Recept_cmd_check_receptiveness), 1);
  EXPECT_NE(m.w.errors().find("usage: _recept_check_receptiveness"), std::string::npos);

  // -p adds the test to the property database, -o writes it.
  PropDbAccessor_ptr db = PROP_DB_ACCESSOR(MarvoEnv_get_value(m.w.env, ENV_PROP_DB));
  EXPECT_EQ(run({"_recept_check_receptiveness", "-p"}, Recept_cmd_check_receptiveness), 0);
  Prop_ptr added = PropDbAccessor_get_last(db);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Prop_get_type(added), Prop_Ltl);
  char name[] = "/tmp/recept_cmd_dump_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(run({"_recept_check_receptiveness", "-o", name}, Recept_cmd_check_receptiveness), 0);
  std::ifstream in(name);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(name);
  EXPECT_NE(text.find("LTLSPEC"), std::string::npos) << text;
  NodeList_destroy(static_cast<NodeList_ptr>(MarvoEnv_remove_value(m.w.env, RECEPT_UNCONTROLLABLES_KEY)));
}

}  // namespace
