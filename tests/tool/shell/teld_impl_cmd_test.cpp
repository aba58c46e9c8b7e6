// teld_check_implementation on random leaf models and contracts, both
// engines: the BDD and the BMC verdicts agree, and every counterexample,
// ported back to the caller's environment, is replayed on the model and
// its lasso checked to violate the contract by an evaluator of its own.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/enc/ZoltEvaluator.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/checks/TeldImplementation.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teldCmdImpl.h"
#include "tool/shell/teld_shell_fixture.h"
#include "tool/tool_seeds.h"
#include "teld_test_tmpdir.h"

namespace {

namespace ifs = std::filesystem;

// A formula over the leaf's ports x (input) and y (output), or a boolean
// expression over x, r and s of the model.
struct ImplExpr {
  enum Kind { kVar, kNot, kAnd, kOr, kImplies, kX, kG, kF, kU } kind;
  std::string var;
  std::shared_ptr<ImplExpr> l, r;
};
using ImplExprPtr = std::shared_ptr<ImplExpr>;

ImplExprPtr impl_var(const std::string& v) {
  return std::make_shared<ImplExpr>(ImplExpr{ImplExpr::kVar, v, nullptr, nullptr});
}
ImplExprPtr impl_op(ImplExpr::Kind k, ImplExprPtr l, ImplExprPtr r = nullptr) {
  return std::make_shared<ImplExpr>(ImplExpr{k, "", std::move(l), std::move(r)});
}

std::string impl_text(const ImplExprPtr& e) {
  switch (e->kind) {
    case ImplExpr::kVar:
      return e->var;
    case ImplExpr::kNot:
      return "!(" + impl_text(e->l) + ")";
    case ImplExpr::kAnd:
      return "(" + impl_text(e->l) + " & " + impl_text(e->r) + ")";
    case ImplExpr::kOr:
      return "(" + impl_text(e->l) + " | " + impl_text(e->r) + ")";
    case ImplExpr::kImplies:
      return "(" + impl_text(e->l) + " -> " + impl_text(e->r) + ")";
    case ImplExpr::kX:
      return "X (" + impl_text(e->l) + ")";
    case ImplExpr::kG:
      return "G (" + impl_text(e->l) + ")";
    case ImplExpr::kF:
      return "F (" + impl_text(e->l) + ")";
    case ImplExpr::kU:
      return "(" + impl_text(e->l) + " U " + impl_text(e->r) + ")";
  }
  return "";
}

ImplExprPtr impl_random_bool(std::mt19937& rng, const std::vector<std::string>& vars, int depth) {
  std::uniform_int_distribution<int> pick(0, depth <= 0 ? 1 : 4);
  // The left operand is drawn first, in a statement of its own: arguments
  // are evaluated in no fixed order.
  auto binary = [&](ImplExpr::Kind kind) {
    ImplExprPtr left = impl_random_bool(rng, vars, depth - 1);
    return impl_op(kind, left, impl_random_bool(rng, vars, depth - 1));
  };
  switch (pick(rng)) {
    case 0:
    case 1:
      return impl_var(vars[std::uniform_int_distribution<size_t>(0, vars.size() - 1)(rng)]);
    case 2:
      return impl_op(ImplExpr::kNot, impl_random_bool(rng, vars, depth - 1));
    case 3:
      return binary(ImplExpr::kAnd);
    default:
      return binary(ImplExpr::kOr);
  }
}

ImplExprPtr impl_random_ltl(std::mt19937& rng, int depth) {
  std::uniform_int_distribution<int> pick(0, depth <= 0 ? 1 : 8);
  auto binary = [&](ImplExpr::Kind kind) {
    ImplExprPtr left = impl_random_ltl(rng, depth - 1);
    return impl_op(kind, left, impl_random_ltl(rng, depth - 1));
  };
  const int k = pick(rng);
  switch (k) {
    case 0:
      return impl_var("x");
    case 1:
      return impl_var("y");
    case 2:
      return impl_op(ImplExpr::kNot, impl_random_ltl(rng, depth - 1));
    case 3:
      return binary(ImplExpr::kAnd);
    case 4:
      return binary(ImplExpr::kImplies);
    case 5:
      return impl_op(ImplExpr::kX, impl_random_ltl(rng, depth - 1));
    case 6:
      return impl_op(ImplExpr::kG, impl_random_ltl(rng, depth - 1));
    case 7:
      return impl_op(ImplExpr::kF, impl_random_ltl(rng, depth - 1));
    default:
      return binary(ImplExpr::kU);
  }
}

using ImplState = std::map<std::string, bool>;

bool impl_eval_bool(const ImplExprPtr& e, const ImplState& s) {
  switch (e->kind) {
    case ImplExpr::kVar:
      return s.at(e->var);
    case ImplExpr::kNot:
      return !impl_eval_bool(e->l, s);
    case ImplExpr::kAnd:
      return impl_eval_bool(e->l, s) && impl_eval_bool(e->r, s);
    case ImplExpr::kOr:
      return impl_eval_bool(e->l, s) || impl_eval_bool(e->r, s);
    case ImplExpr::kImplies:
      return !impl_eval_bool(e->l, s) || impl_eval_bool(e->r, s);
    default:
      return false;
  }
}

// The formula at position i of the lasso word[0..n-1] whose last position
// is followed by position loop.
bool impl_eval_ltl(const ImplExprPtr& e, const std::vector<ImplState>& word, int loop, int i) {
  const int n = static_cast<int>(word.size());
  auto next = [&](int p) { return p + 1 < n ? p + 1 : loop; };
  // The positions from i on, each once, in path order.
  auto path = [&](int from) {
    std::vector<int> out;
    std::vector<bool> seen(n, false);
    for (int p = from; !seen[p]; p = next(p)) {
      seen[p] = true;
      out.push_back(p);
    }
    return out;
  };
  switch (e->kind) {
    case ImplExpr::kVar:
      return word[i].at(e->var);
    case ImplExpr::kNot:
      return !impl_eval_ltl(e->l, word, loop, i);
    case ImplExpr::kAnd:
      return impl_eval_ltl(e->l, word, loop, i) && impl_eval_ltl(e->r, word, loop, i);
    case ImplExpr::kOr:
      return impl_eval_ltl(e->l, word, loop, i) || impl_eval_ltl(e->r, word, loop, i);
    case ImplExpr::kImplies:
      return !impl_eval_ltl(e->l, word, loop, i) || impl_eval_ltl(e->r, word, loop, i);
    case ImplExpr::kX:
      return impl_eval_ltl(e->l, word, loop, next(i));
    case ImplExpr::kG:
      for (int p : path(i)) {
        if (!impl_eval_ltl(e->l, word, loop, p)) return false;
      }
      return true;
    case ImplExpr::kF:
      for (int p : path(i)) {
        if (impl_eval_ltl(e->l, word, loop, p)) return true;
      }
      return false;
    case ImplExpr::kU:
      for (int p : path(i)) {
        if (impl_eval_ltl(e->r, word, loop, p)) return true;
        if (!impl_eval_ltl(e->l, word, loop, p)) return false;
      }
      return false;
  }
  return false;
}

// Whether every run that starts with the finite word gives e the value
// want at position i: what the word does not show (past its end) is
// unknown, so G holds on no prefix and F fails on none.
bool impl_definitely(const ImplExprPtr& e, const std::vector<ImplState>& word, int i, bool want) {
  const int n = static_cast<int>(word.size());
  if (i >= n) return false;
  auto d = [&](const ImplExprPtr& x, int p, bool w) { return impl_definitely(x, word, p, w); };
  switch (e->kind) {
    case ImplExpr::kVar:
      return word[i].at(e->var) == want;
    case ImplExpr::kNot:
      return d(e->l, i, !want);
    case ImplExpr::kAnd:
      return want ? d(e->l, i, true) && d(e->r, i, true) : d(e->l, i, false) || d(e->r, i, false);
    case ImplExpr::kOr:
      return want ? d(e->l, i, true) || d(e->r, i, true) : d(e->l, i, false) && d(e->r, i, false);
    case ImplExpr::kImplies:
      return want ? d(e->l, i, false) || d(e->r, i, true) : d(e->l, i, true) && d(e->r, i, false);
    case ImplExpr::kX:
      return d(e->l, i + 1, want);
    case ImplExpr::kG:
    case ImplExpr::kF: {
      // G a fails, F a holds, where some position shows it.
      if (want == (e->kind == ImplExpr::kG)) return false;
      for (int p = i; p < n; ++p) {
        if (d(e->l, p, want)) return true;
      }
      return false;
    }
    case ImplExpr::kU:
      for (int p = i; p < n; ++p) {
        // Holds: b at p with a before; fails: a fails at p with b never up to it.
        if (want && d(e->r, p, true)) return true;
        if (!want && d(e->r, p, true)) return false;
        if (!want && d(e->l, p, false)) return d(e->r, p, false);
        if (want && !d(e->l, p, true)) return false;
        if (!want && !d(e->r, p, false)) return false;
      }
      return false;
  }
  return false;
}

// One random leaf: r and s with random initial values and next-state
// functions over x, r and s; the output y a function of r and s.
struct ImplLeaf {
  bool r0, s0;
  ImplExprPtr next_r, next_s, y;
  ImplExprPtr assume, guarantee;
  // With an integer c that keeps its initial 0, which only the SMT engines
  // take: the same runs on a model that needs a theory.
  std::string model(bool integer = false) const {
    return std::string("MODULE Leaf(x)\nVAR r : boolean; s : boolean;") + (integer ? " c : integer;" : "") +
           "\nASSIGN\n  init(r) := " + (r0 ? "TRUE" : "FALSE") + ";\n  init(s) := " + (s0 ? "TRUE" : "FALSE") +
           ";\n  next(r) := " + impl_text(next_r) + ";\n  next(s) := " + impl_text(next_s) + ";\n" +
           (integer ? "  init(c) := 0;\n  next(c) := c;\n" : "") + "DEFINE y := " + impl_text(y) +
           ";\n\nMODULE main\nVAR x : boolean; Leaf : Leaf(x);\nDEFINE y := Leaf.y;\n";
  }
  std::string spec() const {
    return "@requires discrete-time\nCOMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n"
           "  OUTPUT PORT b : boolean;\n  CONTRACT t assume : TRUE; guarantee : TRUE;\nREFINEMENT\n"
           "  SUB l : Leaf;\n  CONNECTION l.x := a;\n  CONNECTION b := l.y;\n  CONTRACT t REFINEDBY l.c;\n"
           "COMPONENT Leaf\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n"
           "  CONTRACT c assume : " +
           impl_text(assume) + "; guarantee : " + impl_text(guarantee) + ";\n";
  }
};

ImplLeaf impl_random_leaf(std::mt19937& rng) {
  const std::vector<std::string> inputs = {"x", "r", "s"}, state = {"r", "s"};
  std::bernoulli_distribution coin(0.5);
  ImplLeaf leaf{coin(rng),
                coin(rng),
                impl_random_bool(rng, inputs, 2),
                impl_random_bool(rng, inputs, 2),
                impl_random_bool(rng, state, 1),
                nullptr,
                nullptr};
  leaf.assume = coin(rng) ? impl_var("TRUE") : impl_random_ltl(rng, 1);
  leaf.guarantee = impl_random_ltl(rng, 3);
  return leaf;
}

class TeldImplCmdTest : public TeldShellTest {
 protected:
  ifs::path dir;
  TeldTempDir tmp_dir_{"teld_implcmd"};
  void SetUp() override {
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
  }
  void TearDown() override { TeldShellTest::TearDown(); }
  TraceMgr_ptr traces() { return static_cast<TraceMgr_ptr>(MarvoEnv_get_value(w.env, ENV_TRACE_MGR)); }

  // The verdict text between the brackets of the checking line.
  std::string check(const std::string& spec, const std::string& model, const char* engine, int bound,
                    bool passes = true) {
    std::ofstream(dir / "s.qct") << spec;
    std::ofstream(dir / "Leaf.duz") << model;
    TeldPkg_state_env_reset(w.env);
    const std::string s = (dir / "s.qct").string(), m = (dir / "Leaf.duz").string(), k = std::to_string(bound);
    const int status = run(
        {"teld_check_implementation", "-i", s.c_str(), "-I", m.c_str(), "-c", "Leaf", "-a", engine, "-k", k.c_str()},
        teld_cmd_teld_check_implementation);
    const std::string text = output();
    EXPECT_EQ(status, passes ? 0 : 1) << text;
    const size_t open = text.rfind('['), close = text.rfind(']');
    return open == std::string::npos || close == std::string::npos ? "<none>" : text.substr(open + 1, close - open - 1);
  }

  // The last trace of the caller's environment over x, y, r and s, with
  // its loopbacks and whether it is frozen (its loopbacks the engine's
  // own); false when it is not a run of the leaf's model.
  bool replay(const ImplLeaf& leaf, std::vector<ImplState>& word, std::vector<int>& loops, bool& frozen) {
    TraceMgr_ptr mgr = traces();
    if (TraceMgr_get_size(mgr) == 0) return false;
    Trace_ptr trace = TraceMgr_get_trace_at_index(mgr, TraceMgr_get_size(mgr) - 1);
    word.clear();
    loops.clear();
    frozen = Trace_is_frozen(trace);
    ImplState state;
    int index = 0;
    for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step), ++index) {
      TraceStepIter it;
      Trace_step_iter(&it, trace, step, SECTS_STATE_ALL);
      node_ptr symbol = Nil, value = Nil;
      while (Trace_step_iter_fetch(&it, &symbol, &value)) {
        std::string name = w.show(symbol);
        if (name.rfind("Leaf.", 0) == 0) name = name.substr(5);
        state[name] = w.show(value) == "TRUE";
      }
      if (Trace_step_is_loopback(trace, step)) loops.push_back(index);
      word.push_back(state);
    }
    if (word.empty()) return false;
    for (ImplState& s : word) {
      if (!s.count("x") || !s.count("r") || !s.count("s")) return false;
      s["y"] = impl_eval_bool(leaf.y, s);
      s["TRUE"] = true;
    }
    // Initial values and each transition.
    if (word[0].at("r") != leaf.r0 || word[0].at("s") != leaf.s0) return false;
    for (size_t i = 0; i + 1 < word.size(); ++i) {
      if (impl_eval_bool(leaf.next_r, word[i]) != word[i + 1].at("r") ||
          impl_eval_bool(leaf.next_s, word[i]) != word[i + 1].at("s")) {
        return false;
      }
    }
    // A loop that does not close on the last state follows it.
    for (int l : loops) {
      if (word.back() != word[l] && (impl_eval_bool(leaf.next_r, word.back()) != word[l].at("r") ||
                                     impl_eval_bool(leaf.next_s, word.back()) != word[l].at("s"))) {
        return false;
      }
    }
    return true;
  }

  // The contract fails on the lasso that loops back to position loop. A
  // last state equal to the loop's first closes the loop.
  static bool violates_at(const ImplLeaf& leaf, std::vector<ImplState> word, int loop) {
    if (static_cast<int>(word.size()) - 1 > loop && word.back() == word[loop]) word.pop_back();
    return impl_eval_ltl(leaf.assume, word, loop, 0) && !impl_eval_ltl(leaf.guarantee, word, loop, 0);
  }

  // The contract fails on the trace: on one of its loops (a loopback is a
  // state the run may go back to, for BDDs equal to the last one on the
  // product with the tableau, fair or not, for BMC on the model alone); a
  // trace without a loop is a prefix every continuation of which violates
  // the formula, continued here by repeating its last state.
  static bool violates(const ImplLeaf& leaf, const std::vector<ImplState>& word, const std::vector<int>& loops) {
    if (loops.empty()) return violates_at(leaf, word, static_cast<int>(word.size()) - 1);
    for (int l : loops) {
      if (violates_at(leaf, word, l)) return true;
    }
    return false;
  }
};

TEST_F(TeldImplCmdTest, BothEnginesAgreeAndEveryCounterexampleIsARunThatViolatesTheContract) {
  int violated = 0, held = 0;
  for (unsigned seed : tool_harness_seeds({20261217})) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 24; ++round) {
      const ImplLeaf leaf = impl_random_leaf(rng);
      SCOPED_TRACE(leaf.spec() + leaf.model());
      const std::string bdd = check(leaf.spec(), leaf.model(), "bdd", 10);
      if (bdd == "OK") {
        ++held;
        EXPECT_EQ(check(leaf.spec(), leaf.model(), "bmc", 8), "BOUNDED OK");
        continue;
      }
      ASSERT_EQ(bdd, "NOT OK");
      ++violated;
      std::vector<ImplState> word;
      std::vector<int> loops;
      bool frozen = false;
      ASSERT_TRUE(replay(leaf, word, loops, frozen));
      EXPECT_TRUE(violates(leaf, word, loops));
      // The BDD lasso fits in a bound of its length: BMC finds one too.
      EXPECT_EQ(check(leaf.spec(), leaf.model(), "bmc", static_cast<int>(word.size()) + 1), "NOT OK");
      ASSERT_TRUE(replay(leaf, word, loops, frozen));
      EXPECT_TRUE(violates(leaf, word, loops));
    }
  }
  // The seed gives both kinds of answers.
  EXPECT_GT(violated, 0);
  EXPECT_GT(held, 0);
}

// In the test-only build (TELD_TEST_ENGINE_ROW) the table's dummy row is
// all the implementation check needs, on a finite leaf and on one with a
// theory: its run decides nothing and no bound stands behind that, so the
// answer is unknown, never a bound reached.
TEST_F(TeldImplCmdTest, ATableRowIsAllAnEngineNeedsToCheckAnImplementation) {
  bool has_dummy = false;
  for (const TeldEngineRow& row : TeldEngine_rows()) {
    has_dummy = has_dummy || (row.word != nullptr && std::string(row.word) == "dummy");
  }
  if (!has_dummy) GTEST_SKIP() << "built without TELD_TEST_ENGINE_ROW";
  std::mt19937 rng(20261217);
  const ImplLeaf leaf = impl_random_leaf(rng);
  for (bool integer : {false, true}) {
    SCOPED_TRACE(leaf.model(integer));
    EXPECT_EQ(check(leaf.spec(), leaf.model(integer), "dummy", 5), "UNKNOWN");
    EXPECT_EQ(w.errors(), "");
  }
}

// The bmc algorithm on a leaf that needs a theory runs incremental SMT
// SBMC: on the random leaves with a constant integer added, its verdict
// and the length of its counterexample are those of SAT SBMC on the leaf
// without it, and every counterexample is a run that violates the
// contract.
TEST_F(TeldImplCmdTest, SmtSbmcOnTheoryLeavesAgreesWithSatSbmc) {
  int violated = 0, held = 0;
  for (unsigned seed : tool_harness_seeds({20261219})) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 16; ++round) {
      const ImplLeaf leaf = impl_random_leaf(rng);
      SCOPED_TRACE(leaf.spec() + leaf.model(true));
      const std::string sat = check(leaf.spec(), leaf.model(), "bmc", 6);
      std::vector<ImplState> word;
      std::vector<int> loops;
      bool frozen = false;
      std::size_t sat_length = 0;
      if (sat == "NOT OK") {
        ASSERT_TRUE(replay(leaf, word, loops, frozen));
        sat_length = word.size();
      }
      const std::string smt = check(leaf.spec(), leaf.model(true), "bmc", 6);
      EXPECT_EQ(smt, sat);
      if (smt != "NOT OK") {
        ++held;
        continue;
      }
      ++violated;
      ASSERT_TRUE(replay(leaf, word, loops, frozen));
      EXPECT_EQ(word.size(), sat_length);
      EXPECT_TRUE(violates(leaf, word, loops));
    }
  }
  EXPECT_GT(violated, 0);
  EXPECT_GT(held, 0);
}

// ic3 on the random leaves with a constant integer added (a model of the
// SMT engines): a contract whose violations show in finite prefixes is
// decided by their reachability, the others by lassos. The verdicts are
// those of the BDD engine on the leaf without the integer; a counterexample
// is a run of the leaf, and one without a loop a prefix that violates the
// contract on every run that starts with it.
TEST_F(TeldImplCmdTest, Ic3OnTheoryLeavesAgreesWithBddAndItsPrefixesViolateEveryContinuation) {
  int prefixes = 0, lassos = 0, held = 0;
  for (unsigned seed : tool_harness_seeds({20261229})) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 14; ++round) {
      const ImplLeaf leaf = impl_random_leaf(rng);
      SCOPED_TRACE(leaf.spec() + leaf.model(true));
      const std::string bdd = check(leaf.spec(), leaf.model(), "bdd", 10);
      const std::string ic3 = check(leaf.spec(), leaf.model(true), "ic3", 10);
      if (bdd == "OK") {
        ++held;
        EXPECT_EQ(ic3, "OK");
        continue;
      }
      ASSERT_EQ(ic3, "NOT OK");
      std::vector<ImplState> word;
      std::vector<int> loops;
      bool frozen = false;
      ASSERT_TRUE(replay(leaf, word, loops, frozen));
      if (!loops.empty()) {
        ++lassos;
        EXPECT_TRUE(violates(leaf, word, loops));
        continue;
      }
      ++prefixes;
      const ImplExprPtr broken = impl_op(ImplExpr::kAnd, leaf.assume, impl_op(ImplExpr::kNot, leaf.guarantee));
      EXPECT_TRUE(impl_definitely(broken, word, 0, true)) << word.size() << " states";
    }
  }
  EXPECT_GT(prefixes, 0);
  EXPECT_GT(lassos, 0);
  EXPECT_GT(held, 0);
}

// Counters whose runs never come back to a state, against contracts whose
// violations a finite prefix shows, under ic3, kzeno and bmc: the verdicts
// and the counterexamples are those of the run itself, computed here
// step by step.
TEST_F(TeldImplCmdTest, ACounterThatOnlyGrowsIsRefutedByItsPrefixUnderEveryEngine) {
  const char* const spec =
      "@requires discrete-time\nCOMPONENT Counter system\nINTERFACE\n  OUTPUT PORT time : integer;\n"
      "  OUTPUT PORT done : boolean;\n"
      "  CONTRACT unfinished assume : TRUE; guarantee : G !done;\n"
      "  CONTRACT stays assume : TRUE; guarantee : G (done -> X done);\n"
      "  CONTRACT skips assume : TRUE; guarantee : G (time != 4);\n"
      "  CONTRACT before assume : TRUE; guarantee : G (done -> Y done);\n";
  struct Run {
    int start, step, limit;
  };
  const int bmc_bound = 6;
  for (const Run& r : {Run{0, 1, 8}, Run{1, 3, 4}, Run{5, 1, 0}}) {
    SCOPED_TRACE("time from " + std::to_string(r.start) + " by " + std::to_string(r.step) + ", done at " +
                 std::to_string(r.limit));
    auto time_at = [&](int k) { return r.start + k * r.step; };
    auto done_at = [&](int k) { return time_at(k) >= r.limit; };
    // The first step of the run that violates each contract, -1 for none.
    std::map<std::string, int> first;
    first["unfinished"] = first["stays"] = first["skips"] = first["before"] = -1;
    for (int k = 40; k >= 0; --k) {
      if (done_at(k)) first["unfinished"] = first["before"] = k;
      if (time_at(k) == 4) first["skips"] = k;
    }
    std::ofstream(dir / "c.qct") << spec;
    std::ofstream(dir / "Counter.duz")
        << "MODULE Counter\nVAR time : integer;\nDEFINE done := time >= " << r.limit
        << ";\nASSIGN\n  init(time) := " << r.start << ";\n  next(time) := time + " << r.step
        << ";\n\nMODULE main\nVAR Counter : Counter;\nDEFINE time := Counter.time; done := Counter.done;\n";
    for (const std::vector<const char*>& engine : std::vector<std::vector<const char*>>{
             {"-a", "ic3", "-k", "40"}, {"-a", "kzeno", "-t", "time", "-k", "40"}, {"-a", "bmc", "-k", "6"}}) {
      const bool bounded = std::string(engine[1]) == "bmc";
      SCOPED_TRACE(engine[1]);
      TeldPkg_state_env_reset(w.env);
      const std::string s = (dir / "c.qct").string(), m = (dir / "Counter.duz").string();
      std::vector<const char*> words{"teld_check_implementation", "-i", s.c_str(), "-I", m.c_str()};
      words.insert(words.end(), engine.begin(), engine.end());
      const int before = TraceMgr_get_size(traces());
      int status = -1;
      ASSERT_TRUE(w.guarded([&] {
        status = teld_cmd_teld_check_implementation(w.env, static_cast<int>(words.size()), words.data());
      })) << w.errors();
      ASSERT_EQ(status, 0) << w.errors();
      const std::string text = output();
      int trace = before;
      for (const char* contract : {"unfinished", "stays", "skips", "before"}) {
        const int k = first[contract];
        const bool refuted = k >= 0 && (!bounded || k <= bmc_bound);
        const std::string line = std::string("Checking implementation of contract Counter.") + contract + " ... ";
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << text;
        const std::size_t open = text.find('[', at);
        const std::string verdict = text.substr(open + 1, text.find(']', open) - open - 1);
        EXPECT_EQ(verdict, refuted ? "NOT OK" : bounded ? "BOUNDED OK" : "OK") << contract << "\n" << text;
        if (verdict != "NOT OK") continue;
        // The counterexample: the run from its start, a prefix without a
        // loop that reaches the first violation (BMC stops right there).
        ASSERT_LT(trace, TraceMgr_get_size(traces()));
        Trace_ptr t = TraceMgr_get_trace_at_index(traces(), trace++);
        EXPECT_FALSE(Trace_has_loopback(t)) << contract;
        int step = 0;
        for (TraceIter it = Trace_first_iter(t); !TraceIter_is_end(it); it = TraceIter_get_next(it), ++step) {
          node_ptr value = Trace_step_get_value(t, it, w.op(DOT, w.top("Counter"), w.atom("time")));
          if (value != Nil) {
            EXPECT_EQ(w.show(value), std::to_string(time_at(step))) << contract << " step " << step;
          }
        }
        if (k >= 0) {
          EXPECT_GE(step, k + 1) << contract;
        }
        if (bounded) {
          EXPECT_EQ(step, k + 1) << contract;
        }
      }
      EXPECT_EQ(trace, TraceMgr_get_size(traces()));
    }
  }
}

// A BDD counterexample comes back from the leaf's own environment with the
// loops the engine named: here its first state equals its last one too,
// but a loop back there lets y fall again and again, and the contract holds
// on it.
TEST_F(TeldImplCmdTest, APortedCounterexampleKeepsTheEnginesLoops) {
  const ImplLeaf leaf{true,
                      true,
                      impl_var("x"),
                      impl_var("s"),
                      impl_var("r"),
                      impl_op(ImplExpr::kU, impl_var("y"), impl_var("x")),
                      impl_op(ImplExpr::kNot, impl_op(ImplExpr::kF, impl_op(ImplExpr::kG, impl_var("y"))))};
  ASSERT_EQ(check(leaf.spec(), leaf.model(), "bdd", 10), "NOT OK");
  std::vector<ImplState> word;
  std::vector<int> loops;
  bool frozen = false;
  ASSERT_TRUE(replay(leaf, word, loops, frozen));
  EXPECT_TRUE(frozen);
  EXPECT_FALSE(loops.empty());
  for (int l : loops) EXPECT_TRUE(violates_at(leaf, word, l)) << "loop back to state " << l + 1;
}

// Two leaves under a composite, each implemented by a one-step delay (the
// second one's output inverted, which breaks its contract).
const char* const kImplLeavesSpec =
    "@requires discrete-time\n"
    "COMPONENT top system\nINTERFACE\n  INPUT PORT a : boolean;\n  OUTPUT PORT b : boolean;\n"
    "  CONTRACT t assume : TRUE; guarantee : G (a -> X X b);\n"
    "REFINEMENT\n  SUB p : first;\n  SUB q : second;\n  CONNECTION p.i := a;\n  CONNECTION q.i := p.o;\n"
    "  CONNECTION b := q.o;\n  CONTRACT t REFINEDBY p.d, q.d;\n"
    "COMPONENT first\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n"
    "  CONTRACT d assume : TRUE; guarantee : G (i -> X o);\n"
    "COMPONENT second\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n"
    "  CONTRACT d assume : TRUE; guarantee : G (i -> X o);\n";

std::string impl_delay(const char* name, const char* out) {
  return std::string("MODULE ") + name +
         "(i)\nVAR r : boolean;\nASSIGN init(r) := FALSE; next(r) := i;\nDEFINE o := " + out +
         ";\nMODULE main\nVAR i : boolean; " + name + " : " + name + "(i);\nDEFINE o := " + name + ".o;\n";
}

TEST_F(TeldImplCmdTest, TheContractLeavesAreCheckedEachInItsOwnEnvironmentWithTheirTracesBack) {
  std::ofstream(dir / "s.qct") << kImplLeavesSpec;
  std::ofstream(dir / "first.duz") << impl_delay("first", "r");
  std::ofstream(dir / "second.duz") << impl_delay("second", "!r");
  const std::string s = (dir / "s.qct").string();
  ASSERT_EQ(run({"go_teld", "-i", s.c_str()}, teld_cmd_go_teld), 0) << w.errors();
  TeldSpec_ptr spec = TeldCmdState_get_teld(state());
  const std::string map_text =
      "first " + (dir / "first.duz").string() + "\nsecond '" + (dir / "second.duz").string() + "'\n";
  std::FILE* map_file = fmemopen(const_cast<char*>(map_text.data()), map_text.size(), "r");
  hash_ptr map = nullptr;
  ASSERT_TRUE(w.guarded([&] { map = Teld_read_component_impl_file(spec, map_file, false); })) << w.errors();
  std::fclose(map_file);
  TeldComponent_ptr top = TeldSpec_get_system(spec);
  TeldContract_ptr t = TeldComponent_get_contract(top, w.atom("t"));
  TeldOutputMgr_ptr out = TeldOutputMgr_create(w.env, TELD_OUTPUT_TEXT);
  TeldOutputMgr_set_output_filename(out, "-");
  const int before = TraceMgr_get_size(traces());
  EXPECT_TRUE(w.guarded([&] {
    TeldOutputMgr_begin(out);
    teld_cmd_check_contract_leaves(spec, top, t, map, TeldEngine::Bdd, 10, 10, TELD_CMD_LEAVES_IMPLEMENTATION, out,
                                   nullptr, state());
  })) << w.errors();
  EXPECT_TRUE(TeldOutputMgr_end(out));
  TeldOutputMgr_destroy(out);
  free_assoc(map);
  const std::string text = output();
  EXPECT_NE(text.find("Checking implementation of contract first.d ... [OK]"), std::string::npos) << text;
  EXPECT_NE(text.find("Checking implementation of contract second.d ... \nThe implementation violates the contract,"),
            std::string::npos)
      << text;
  // second's counterexample came back, recorded for second's component.
  ASSERT_EQ(TraceMgr_get_size(traces()), before + 1);
  EXPECT_EQ(TeldSpec_get_comp_info_from_trace(spec, before), TeldSpec_get_component(spec, w.atom("second")));
}

TEST_F(TeldImplCmdTest, KZenoOnAFiniteLeafIsTheUsersChoiceNotAnInternalError) {
  std::ofstream(dir / "s.qct") << kImplLeavesSpec;
  std::ofstream(dir / "first.duz") << impl_delay("first", "r");
  const std::string s = (dir / "s.qct").string(), m = (dir / "first.duz").string();
  ASSERT_EQ(run({"go_teld", "-i", s.c_str()}, teld_cmd_go_teld), 0) << w.errors();
  TeldSpec_ptr spec = TeldCmdState_get_teld(state());
  // As the composite check calls it: no option parser, the algorithm as
  // given.
  EXPECT_FALSE(w.guarded([&] {
    teld_cmd_check_leaf(spec, "first", nullptr, TeldEngine::Kzeno, 10, 10, TELD_CMD_LEAVES_IMPLEMENTATION, nullptr,
                        nullptr, m.c_str());
  }));
  // Without a time port there is nothing to diverge.
  EXPECT_EQ(w.errors(), "Error: option -t is mandatory with kzeno algorithm in discrete time\n");
}

// A leaf whose implementation counts with an integer.
std::string impl_counter(const char* name) {
  return std::string("MODULE ") + name +
         "(i)\nVAR n : integer;\nASSIGN init(n) := 0; next(n) := i ? n + 1 : n;\nDEFINE o := n > 1;\n"
         "MODULE main\nVAR i : boolean; " +
         name + " : " + name + "(i);\nDEFINE o := " + name + ".o;\n";
}

TEST_F(TeldImplCmdTest, ATheoryLeafGoesToSmtSbmcWithBmcAndToSmtIc3Otherwise) {
  std::ofstream(dir / "s.qct") << kImplLeavesSpec;
  std::ofstream(dir / "first.duz") << impl_counter("first");
  const std::string s = (dir / "s.qct").string(), m = (dir / "first.duz").string();
  ASSERT_EQ(run({"go_teld", "-i", s.c_str()}, teld_cmd_go_teld), 0) << w.errors();
  TeldSpec_ptr spec = TeldCmdState_get_teld(state());
  // bmc: i at step 0 makes n 1 at step 1, where o is still false.
  TeldOutputMgr_ptr out = TeldOutputMgr_create(w.env, TELD_OUTPUT_TEXT);
  TeldOutputMgr_set_output_filename(out, "-");
  EXPECT_TRUE(w.guarded([&] {
    TeldOutputMgr_begin(out);
    teld_cmd_check_leaf(spec, "first", nullptr, TeldEngine::Bmc, 5, 5, TELD_CMD_LEAVES_IMPLEMENTATION, out, nullptr,
                        m.c_str());
  })) << w.errors();
  EXPECT_TRUE(TeldOutputMgr_end(out));
  TeldOutputMgr_destroy(out);
  const std::string text = output();
  EXPECT_NE(text.find("Checking implementation of contract first.d ... \nThe implementation violates the contract,"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ZOLT SBMC Counterexample"), std::string::npos) << text;
  // auto resolves by the model's theories to SMT IC3, which refutes the
  // contract too; the BDD engine does not run on it.
  for (TeldEngine algorithm : {TeldEngine::Auto, TeldEngine::Ic3}) {
    TeldOutputMgr_ptr ic3_out = TeldOutputMgr_create(w.env, TELD_OUTPUT_TEXT);
    TeldOutputMgr_set_output_filename(ic3_out, "-");
    EXPECT_TRUE(w.guarded([&] {
      TeldOutputMgr_begin(ic3_out);
      teld_cmd_check_leaf(spec, "first", nullptr, algorithm, 5, 5, TELD_CMD_LEAVES_IMPLEMENTATION, ic3_out, nullptr,
                          m.c_str());
    })) << w.errors();
    EXPECT_TRUE(TeldOutputMgr_end(ic3_out));
    TeldOutputMgr_destroy(ic3_out);
    const std::string ic3_text = output();
    EXPECT_NE(ic3_text.find("The implementation violates the contract,"), std::string::npos) << ic3_text;
    EXPECT_NE(ic3_text.find("IC3 smt counterexample"), std::string::npos) << ic3_text;
  }
  EXPECT_FALSE(w.guarded([&] {
    teld_cmd_check_leaf(spec, "first", nullptr, TeldEngine::Bdd, 5, 5, TELD_CMD_LEAVES_IMPLEMENTATION, nullptr, nullptr,
                        m.c_str());
  }));
  EXPECT_EQ(w.errors(), "Error: the SMT-based implementation check is not available yet\n");
  EXPECT_EQ(output().find("Checking implementation"), std::string::npos);
  // A finite leaf under auto still goes to the BDD engine.
  std::ofstream(dir / "first.duz") << impl_delay("first", "r");
  EXPECT_TRUE(w.guarded([&] {
    teld_cmd_check_leaf(spec, "first", nullptr, TeldEngine::Auto, 5, 5, TELD_CMD_LEAVES_IMPLEMENTATION, nullptr,
                        nullptr, m.c_str());
  })) << w.errors();
}

TEST_F(TeldImplCmdTest, ATheoryModelGetsTheSmtEncodingEvaluatorAndExecutors) {
  std::ofstream(dir / "int.duz") << "MODULE main\nVAR n : integer;\nINIT n = 0\nTRANS next(n) = n + 2\n";
  const std::string m = (dir / "int.duz").string();
  MarvoEnv_ptr env = w.env;
  ASSERT_TRUE(w.guarded([&] {
    ASSERT_EQ(TeldImplementation_compile_flatten_duz_model(env, m.c_str()), 0);
    ASSERT_EQ(TeldImplementation_build_duz_model(env, m.c_str(), TeldEngine::Auto), 0);
  })) << w.errors();
  ZoltEnc_ptr zenc = Zolt_get_zolt_encoding(env);
  ASSERT_NE(zenc, nullptr);
  EXPECT_EQ(ZoltEvaluator_get_encoder(ZOLT_EVALUATOR(TraceMgr_get_evaluator(traces()))), zenc);
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(traces(), "smt"), "SMT complete trace execution");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(traces(), "smt"), "SMT partial trace execution (no restart)");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(traces(), "smt_r"), "SMT partial trace execution (restart)");
  // The registered executor replays a run of the model and refuses a bad one.
  SymbTable_ptr st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
  NodeList_ptr symbols = NodeList_create();
  node_ptr n = w.atom("n");
  n = NodeMgr_find_node(static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR)), DOT, Nil, n);
  NodeList_append(symbols, n);
  for (int step : {2, 3}) {
    Trace_ptr trace = Trace_create(st, "run", TRACE_TYPE_SIMULATION, symbols, false);
    for (int k = 0; k < 3; ++k) {
      TraceIter it = k == 0 ? Trace_first_iter(trace) : Trace_append_step(trace);
      Trace_step_put_value(trace, it, n, ExprMgr_number(EXPR_MGR(MarvoEnv_get_value(env, ENV_EXPR_MANAGER)), k * step));
    }
    bool ok = false;
    EXPECT_TRUE(w.guarded([&] {
      ok = CompleteTraceExecutor_execute(TraceMgr_get_complete_trace_executor(traces(), "smt"), trace, nullptr);
    })) << w.errors();
    EXPECT_EQ(ok, step == 2);
    Trace_destroy(trace);
  }
  NodeList_destroy(symbols);
  output();
}

TEST_F(TeldImplCmdTest, PortsImplementedByDefinesFollowTheirKind) {
  // The types agree: the rule the define breaks is named.
  const char* const input_define =
      "Error: the output port y of component Leaf is implemented by an input define: a port that is no event is "
      "implemented by a variable, or by a define over the state and constants alone, never by one that reads an "
      "input or a next value\n";
  struct Case {
    const char* ports;   // the leaf's ports
    const char* module;  // the implementation module
    const char* main;    // main's declarations besides the instance
    const char* errors;  // what the check prints, "" when it passes
    const char* guarantee;
  } cases[] = {
      // An event output may be a define over the inputs; a data output may
      // not (once against main, once against the instance).
      {"INPUT PORT ev : event; OUTPUT PORT e : event;", "MODULE Leaf(ev)\nVAR r : boolean;\nDEFINE e := ev;\n",
       "IVAR ev : boolean;\nVAR Leaf : Leaf(ev);\nDEFINE e := Leaf.e;\n", "", "G (e <-> ev)"},
      {"INPUT PORT ev : event; OUTPUT PORT y : boolean;", "MODULE Leaf(ev)\nVAR r : boolean;\nDEFINE y := ev;\n",
       "IVAR ev : boolean;\nVAR Leaf : Leaf(ev);\nDEFINE y := Leaf.y;\n", "", "G (y <-> ev)"},
      // An input of a single-value enumeration may be a constant in main.
      // (The contract compiler says so in both environments.)
      {"INPUT PORT m : {on}; OUTPUT PORT y : boolean;", "MODULE Leaf(m)\nVAR r : boolean;\nDEFINE y := m = on;\n",
       "CONSTANTS on;\nDEFINE m := on;\nVAR Leaf : Leaf(m);\nDEFINE y := Leaf.y;\n",
       "WARNING: single-value variable 'm' has been stored as a constant\n"
       "WARNING: single-value variable 'm' has been stored as a constant\n",
       "G y"},
  };
  // The mismatch names the implementation's file and the line of each
  // define: main's, then the instance's.
  const std::string where = "file " + (dir / "Leaf.duz").string() + ": ";
  const std::string twice = where + "line 8: " + input_define + where + "line 3: " + input_define;
  cases[1].errors = twice.c_str();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ports);
    const std::string spec = std::string("@requires discrete-time\nCOMPONENT Leaf system\nINTERFACE\n  ") + c.ports +
                             "\n  CONTRACT c assume : TRUE; guarantee : " + c.guarantee + ";\n";
    const std::string model = std::string(c.module) + "\nMODULE main\n" + c.main;
    const bool passes = std::string(c.errors).find("Error") == std::string::npos;
    const std::string verdict = check(spec, model, "bdd", 10, passes);
    EXPECT_EQ(w.errors(), c.errors);
    EXPECT_EQ(verdict, passes ? "OK" : "<none>");
  }
}

}  // namespace
