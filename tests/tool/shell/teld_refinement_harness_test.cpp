// The refinement check against itself across engines: every shipped
// specification and seeded random hierarchies with random LTL contracts are
// checked with BDDs and with SAT bounded model checking. An obligation is
// OK under BDDs exactly when BMC finds no trace up to the bound, and NOT OK
// under both once the bound passes the BDD counterexample's lasso. Every
// counterexample is replayed on its obligation's model, while the proxy
// still holds it, and the obligation is evaluated on it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BDDTraceExecutor.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teld_shell_fixture.h"
#include "tool/tool_seeds.h"
#include "teld_test_join.h"
#include "teld_test_tmpdir.h"

namespace {

namespace hfs = std::filesystem;

// What the hook saw of one run: the verdicts in the order the obligations
// were decided, and the length of each counterexample.
struct HarnessRun {
  std::vector<int> verdicts;
  std::vector<int> lasso_lengths;
  std::vector<std::string> failures;
  // Whether each obligation is evaluated on its counterexample: not over
  // stutter inputs, which a trace leaves without a value in its first step.
  bool evaluate = true;
  // The counterexamples without a loop.
  int prefixes = 0;
};

// ---- The obligation on a trace ----------------------------------------------------
struct HarnessLasso {
  std::vector<TraceIter> steps;
  int loop = -1;  // the step the last one equals; -1: a finite prefix
};

class HarnessEval {
 public:
  // The lasso that loops back to step loop; -1: a finite prefix.
  HarnessEval(MarvoEnv_ptr env, Trace_ptr t, SymbTable_ptr st, int loop) : env_(env), t_(t), st_(st) {
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s)) l_.steps.push_back(s);
    l_.loop = loop;
    // A lasso needs the loop start before its last step.
    if (l_.loop >= static_cast<int>(l_.steps.size()) - 1) l_.loop = -1;
    truth_ = ExprMgr_true(static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER)));
  }
  int length() const { return static_cast<int>(l_.steps.size()); }
  bool is_lasso() const { return l_.loop >= 0; }
  bool holds(node_ptr f) { return at(f, 0); }

 private:
  // The successor of position i: -1 past the end of a finite prefix. On a
  // lasso the last step repeats the loop start, so the one before it goes
  // back to the loop.
  int next(int i) const {
    const int n = static_cast<int>(l_.steps.size()) - (l_.loop >= 0 ? 1 : 0);
    if (i + 1 < n) return i + 1;
    return l_.loop;
  }
  // The positions from i on, each once.
  std::vector<int> from(int i) const {
    std::vector<int> out;
    std::vector<bool> seen(l_.steps.size(), false);
    for (int p = i; p >= 0 && !seen[p]; p = next(p)) {
      seen[p] = true;
      out.push_back(p);
    }
    return out;
  }
  bool value(node_ptr sym, int i) {
    node_ptr v = Trace_step_get_value(t_, l_.steps[i], sym);
    if (v != Nil) return v == truth_;
    if (SymbTable_is_symbol_define(st_, sym)) return at(SymbTable_get_define_flatten_body(st_, sym), i);
    ADD_FAILURE() << "no value for a symbol at step " << i;
    return false;
  }
  // Bounded semantics on a finite prefix: a formula that holds on it holds
  // on every run that extends it.
  bool at(node_ptr f, int i) {
    if (i < 0) return false;
    switch (node_get_type(f)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case DOT:
      case ATOM:
        return value(f, i);
      case CONTEXT:
        return at(cdr(f), i);
      case NOT:
        return !at(car(f), i);
      case AND:
        return at(car(f), i) && at(cdr(f), i);
      case OR:
        return at(car(f), i) || at(cdr(f), i);
      case IMPLIES:
        return !at(car(f), i) || at(cdr(f), i);
      case IFF:
        return at(car(f), i) == at(cdr(f), i);
      case XOR:
        return at(car(f), i) != at(cdr(f), i);
      case OP_NEXT:
        return at(car(f), next(i));
      case OP_GLOBAL: {
        if (l_.loop < 0) return false;
        for (int p : from(i)) {
          if (!at(car(f), p)) return false;
        }
        return true;
      }
      case OP_FUTURE:
        for (int p : from(i)) {
          if (at(car(f), p)) return true;
        }
        return false;
      case UNTIL:
        for (int p : from(i)) {
          if (at(cdr(f), p)) return true;
          if (!at(car(f), p)) return false;
        }
        return false;
      case RELEASES:
        for (int p : from(i)) {
          if (!at(cdr(f), p)) return false;
          if (at(car(f), p)) return true;
        }
        return l_.loop >= 0;
      default:
        ADD_FAILURE() << "operator kind " << node_get_type(f);
        return false;
    }
  }

  MarvoEnv_ptr env_;
  Trace_ptr t_;
  SymbTable_ptr st_;
  HarnessLasso l_;
  node_ptr truth_ = Nil;
};

// Replays the counterexample on the proxy's model and evaluates the
// obligation on it; records the verdict either way.
void harness_hook(MarvoEnv_ptr env, ReqanProxy_ptr proxy, Set_t properties, Prop_ptr result, CrrVerdict verdict,
                  void* arg) {
  auto run = static_cast<HarnessRun*>(arg);
  run->verdicts.push_back(verdict);
  if (verdict != CRR_VERDICT_NOT_OK) return;
  auto traces = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
  Trace_ptr t = TraceMgr_get_trace_at_index(traces, TraceMgr_get_size(traces) - 1);
  if (Prop_get_trace(result) != TraceMgr_get_size(traces)) run->failures.push_back("the witness is not the last trace");
  auto enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
  auto builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
  auto fh = static_cast<FlatHierarchy_ptr>(ReqanProxy_get_language(proxy));
  SexpFsm_ptr sexp = FsmBuilder_create_scalar_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh));
  BddFsm_ptr fsm = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_MONOLITHIC);
  BDDCompleteTraceExecutor_ptr exec = BDDCompleteTraceExecutor_create(fsm, enc);
  std::FILE* sink = std::tmpfile();
  BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(exec), sink);
  int steps = 0;
  const bool replayed = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), t, &steps);
  BDDCompleteTraceExecutor_destroy(exec);
  std::fclose(sink);
  BddFsm_destroy(fsm);
  SexpFsm_destroy(sexp);
  if (!replayed) run->failures.push_back("a counterexample is no run of its model");
  Set_Iterator_t it = Set_GetFirstIter(properties);
  node_ptr obligation = Prop_get_expr(static_cast<Prop_ptr>(Set_GetMember(properties, it)));
  // A loopback is a state the run may go back to from the last one: the
  // BDD engine marks every state equal to the last on its product with the
  // tableau (fair or not), BMC every state equal on the model alone. The
  // obligation holds on at least one of those loops.
  std::vector<int> loops;
  int k = 0;
  for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++k) {
    if (Trace_step_is_loopback(t, s)) loops.push_back(k);
  }
  if (loops.empty()) {
    ++run->prefixes;
    loops.push_back(-1);
  }
  int holding = 0;
  auto nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
  for (int loop : loops) {
    HarnessEval eval(env, t, ReqanProxy_get_symb_table(proxy), loop);
    if (!run->evaluate) continue;
    const bool holds = eval.holds(obligation);
    holding += holds;
    // On a lasso the evaluation is exact: the negation must fail there.
    if (holds && eval.is_lasso() && eval.holds(NodeMgr_find_node(nodes, NOT, obligation, Nil))) {
      run->failures.push_back("a lasso satisfies an obligation and its negation");
    }
  }
  if (run->evaluate && holding == 0) {
    run->failures.push_back("a counterexample does not satisfy its obligation");
  }
  run->lasso_lengths.push_back(static_cast<int>(Trace_get_length(t)) + 1);
}

// ---- Random specifications ------------------------------------------------------------
class HarnessGen {
 public:
  explicit HarnessGen(unsigned seed) : rng_(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string formula(const std::vector<std::string>& vars, int depth) {
    if (depth == 0 || pick(4) == 0) return pick(5) == 0 ? "!" + vars[pick(vars.size())] : vars[pick(vars.size())];
    switch (pick(8)) {
      case 0:
        return "!(" + formula(vars, depth - 1) + ")";
      case 1:
        return teld_join({"(", formula(vars, depth - 1), " & ", formula(vars, depth - 1), ")"});
      case 2:
        return teld_join({"(", formula(vars, depth - 1), " | ", formula(vars, depth - 1), ")"});
      case 3:
        return teld_join({"(", formula(vars, depth - 1), " -> ", formula(vars, depth - 1), ")"});
      case 4:
        return "X (" + formula(vars, depth - 1) + ")";
      case 5:
        return "G (" + formula(vars, depth - 1) + ")";
      case 6:
        return "F (" + formula(vars, depth - 1) + ")";
      default:
        return teld_join({"(", formula(vars, depth - 1), " U ", formula(vars, depth - 1), ")"});
    }
  }
  std::string contract(const char* name, const std::vector<std::string>& vars) {
    // Guarantees in the shapes contracts take: G of a step relation, or a
    // random formula.
    const std::string a = pick(2) == 0 ? "TRUE" : formula(vars, 2);
    const std::string g =
        pick(2) == 0 ? teld_join({"G (", formula(vars, 1), " -> X ", formula(vars, 1), ")"}) : formula(vars, 2);
    return std::string("  CONTRACT ") + name + "\n    assume : " + a + ";\n    guarantee : " + g + ";\n";
  }
  // A system with one or two sub-components of a leaf type, or of a middle
  // type itself refined by two leaves.
  std::string spec() {
    const bool three_levels = pick(3) == 0;
    const int subs = 1 + pick(2);
    std::string text = "COMPONENT System system\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n";
    text += contract("c", {"x", "y"});
    text += "REFINEMENT\n";
    const char* type = three_levels ? "Mid" : "Leaf";
    for (int s = 0; s < subs; ++s) text += "  SUB s" + std::to_string(s) + " : " + type + ";\n";
    text += "  CONNECTION s0.i := x;\n";
    if (subs == 2) text += std::string("  CONNECTION s1.i := ") + (pick(2) == 0 ? "x" : "s0.o") + ";\n";
    text += "  CONNECTION y := s" + std::to_string(subs - 1) + ".o;\n";
    text += "  CONTRACT c REFINEDBY s0.d";
    if (subs == 2) text += ", s1.d";
    text += ";\n\n";
    if (three_levels) {
      text += "COMPONENT Mid\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n";
      text += contract("d", {"i", "o"});
      text +=
          "REFINEMENT\n  SUB a : Leaf;\n  SUB b : Leaf;\n  CONNECTION a.i := i;\n  CONNECTION b.i := a.o;\n"
          "  CONNECTION o := b.o;\n  CONTRACT d REFINEDBY a.d, b.d;\n\n";
    }
    text += "COMPONENT Leaf\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n";
    text += contract("d", {"i", "o"});
    return text;
  }

 private:
  std::mt19937 rng_;
};

class TeldRefinementHarnessTest : public TeldShellTest {
 protected:
  hfs::path dir;
  TeldTempDir tmp_dir_{"teld_refharness"};
  HarnessRun bdd_run;
  HarnessRun bmc_run;
  HarnessRun ic3_run;
  TeldSatCheckHook hook{harness_hook, nullptr};

  void SetUp() override {
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
    set_keep_single_value_vars(w.opts);
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
  }
  void TearDown() override {
    TeldSat_set_check_hook(w.env, nullptr);
    TeldShellTest::TearDown();
  }

  // Checks the specification with one engine; the verdicts and lassos
  // land in run.
  void check(const std::string& file, std::initializer_list<const char*> engine, HarnessRun* run) {
    TeldPkg_state_env_reset(w.env);
    hook.arg = run;
    TeldSat_set_check_hook(w.env, &hook);
    // The report goes to a file: its XML trace plugin keeps the
    // counterexamples off the terminal.
    const std::string report = (dir / "report.xml").string();
    std::vector<const char*> words{"teld_check_refinement", "-i", file.c_str(),  "-f",
                                   "xml_no_text",           "-o", report.c_str()};
    words.insert(words.end(), engine);
    int status = -1;
    ASSERT_TRUE(w.guarded(
        [&] { status = Teld_Cmd_teld_check_refinement(w.env, static_cast<int>(words.size()), words.data()); }));
    TeldSat_set_check_hook(w.env, nullptr);
    EXPECT_EQ(status, 0) << w.errors();
    output();
    w.errors();
    for (const std::string& f : run->failures) ADD_FAILURE() << f << " in " << file;
  }

  // Both engines on one file: BDD first, then BMC with a bound past the
  // longest BDD lasso; with ic3 also the SMT IC3 engine, whose obligations
  // that finite prefixes witness end in such a prefix (replayed, not
  // evaluated: the step constraints it met hold on the runs that go on
  // from it, which the trace does not show).
  void compare(const std::string& file, bool evaluate = true, bool ic3 = false) {
    bdd_run = HarnessRun{};
    bmc_run = HarnessRun{};
    ic3_run = HarnessRun{};
    bdd_run.evaluate = evaluate;
    bmc_run.evaluate = evaluate;
    check(file, {"-a", "bdd"}, &bdd_run);
    int bound = 6;
    for (int n : bdd_run.lasso_lengths) bound = std::max(bound, n + 1);
    const std::string k = std::to_string(bound);
    check(file, {"-a", "bmc", "-k", k.c_str()}, &bmc_run);
    ASSERT_EQ(bdd_run.verdicts.size(), bmc_run.verdicts.size()) << file;
    for (size_t i = 0; i < bdd_run.verdicts.size(); ++i) {
      const int b = bdd_run.verdicts[i];
      const int m = bmc_run.verdicts[i];
      EXPECT_TRUE(b == CRR_VERDICT_OK || b == CRR_VERDICT_NOT_OK) << "BDD gave " << b;
      EXPECT_EQ(b == CRR_VERDICT_OK, m == CRR_VERDICT_BOUND_OK)
          << "obligation " << i << " of " << file << ": BDD " << b << ", BMC " << m << " at bound " << bound;
      EXPECT_EQ(b == CRR_VERDICT_NOT_OK, m == CRR_VERDICT_NOT_OK) << "obligation " << i << " of " << file;
    }
    if (!ic3) return;
    ic3_run.evaluate = false;
    check(file, {"-a", "ic3"}, &ic3_run);
    ASSERT_EQ(bdd_run.verdicts.size(), ic3_run.verdicts.size()) << file;
    for (size_t i = 0; i < bdd_run.verdicts.size(); ++i) {
      EXPECT_EQ(ic3_run.verdicts[i], bdd_run.verdicts[i]) << "obligation " << i << " of " << file << " under ic3";
    }
  }
};

TEST_F(TeldRefinementHarnessTest, ShippedSpecificationsAgreeAcrossEngines) {
  for (const char* name : {"ok.qct", "bad.qct", "three.qct", "three_bad.qct", "inconsistent.qct"}) {
    SCOPED_TRACE(name);
    compare(std::string(TELD_SOURCE_DIR) + "/tests/tool/shell/refinement/" + name);
  }
}

TEST_F(TeldRefinementHarnessTest, RandomHierarchiesAgreeAcrossEngines) {
  int obligations = 0;
  int not_ok = 0;
  int ic3_prefixes = 0;
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) {
    HarnessGen gen(seed);
    const std::string text = gen.spec();
    const hfs::path file = dir / ("random_" + std::to_string(seed) + ".qct");
    std::ofstream(file) << text;
    SCOPED_TRACE(text);
    compare(file.string(), true, seed <= 6);
    obligations += static_cast<int>(bdd_run.verdicts.size());
    for (int v : bdd_run.verdicts) not_ok += v == CRR_VERDICT_NOT_OK;
    ic3_prefixes += ic3_run.prefixes;
  }
  // The generator reaches both answers, and ic3 refutes by prefixes.
  EXPECT_GT(not_ok, 0);
  EXPECT_LT(not_ok, obligations);
  EXPECT_GT(ic3_prefixes, 0);
}

}  // namespace

namespace {

// The same with an asynchronous system: the stuttering rewrite and the
// interleaved problem models, decided by both engines, counterexamples
// replayed with their stutter steps (not evaluated: see HarnessRun).
TEST_F(TeldRefinementHarnessTest, RandomAsynchronousHierarchiesAgreeAcrossEngines) {
  int obligations = 0;
  int not_ok = 0;
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8, 9})) {
    HarnessGen gen(seed);
    std::string text = gen.spec();
    text.replace(text.find("REFINEMENT\n  SUB s0"), 10, "ASYNC REFINEMENT");
    const hfs::path file = dir / ("async_" + std::to_string(seed) + ".qct");
    std::ofstream(file) << text;
    SCOPED_TRACE(text);
    compare(file.string(), false);
    obligations += static_cast<int>(bdd_run.verdicts.size());
    for (int v : bdd_run.verdicts) not_ok += v == CRR_VERDICT_NOT_OK;
  }
  EXPECT_GT(not_ok, 0);
  EXPECT_LT(not_ok, obligations);
}

}  // namespace
