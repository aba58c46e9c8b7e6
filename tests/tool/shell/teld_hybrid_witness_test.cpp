// Witnesses of the contract checks in hybrid time, taken from where the
// checks store them and replayed in the hybrid semantics, independently of
// the discretisation: refinement counterexamples and consistency witnesses
// (bmc and the default K-Zeno engine) on the problem's hybrid model, whose
// ports are free but for the frame of discrete ports along time elapses;
// counterexamples of the implementation check of .pexa leaves on the
// leaf's linear hybrid automaton, by the replayer of the hybrid
// translations. A witness must be a run of the model on which the
// obligation holds (the guarantee fails); the engines' verdicts must not
// contradict each other. Each K-Zeno counterexample also replays on the
// discretised model where it was found, time advancing by the factor.
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/kervil/kervil_replay.h"
#include "hybrid/core/translate/hybrid_replay.h"
#include "teld_test_join.h"
#include "teld_test_tmpdir.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teldCmdImpl.h"
#include "tool/shell/teld_shell_fixture.h"
#include "tool/tool_seeds.h"

namespace {

namespace hr = hybrid_replay;

bool hw_is_number(const std::string& t) {
  return !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || t.rfind("f'", 0) == 0);
}

// One state of a trace: every symbol's printed value, and the event of the
// step that led to it ("" for the first).
struct HwState {
  std::map<std::string, std::string> values;
  std::string event;
};

struct HwTrace {
  std::vector<HwState> states;
  std::vector<int> loops;        // the states marked as loop starts
  std::set<std::string> events;  // the event ports (inputs) of the problem
  // Each elapse is one step from a point to a point (the discrete-step
  // problems of the BDD engine), not two through an open interval.
  bool single_elapses = false;
};

HwTrace hw_read_trace(TeldWorld& w, Trace_ptr t, const std::string& event_symbol) {
  HwTrace out;
  int i = 0;
  for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++i) {
    HwState state;
    TraceStepIter it;
    Trace_step_iter(&it, t, s, SECTS_STATE_ALL | SECTS_INPUT_ALL | SECTS_COMBINATORIAL);
    node_ptr symbol = Nil, value = Nil;
    while (Trace_step_iter_fetch(&it, &symbol, &value)) state.values[w.show(symbol)] = w.show(value);
    auto e = state.values.find(event_symbol);
    if (i > 0 && e != state.values.end()) state.event = e->second;
    if (Trace_step_is_loopback(t, s)) out.loops.push_back(i);
    out.states.push_back(state);
  }
  return out;
}

// ---- Hybrid LTL on the run of a contract problem ---------------------------------------
//
// The run alternates time points and open intervals: it starts at a point,
// a discrete step goes from a point to a point, a timed step from a point
// to an interval or from an interval to a point. The state of an interval
// is a sample of it; a continuous port moves along straight lines from the
// point before it to the sample and from the sample to the point after it,
// and every relation of the formula keeps its truth on the open interval.
// A discrete port keeps its value along an elapse. X asks for a discrete
// step; G, F and U range over points and intervals; along a lasso time
// must elapse.
class HwLasso {
 public:
  HwLasso(TeldWorld& w, const HwTrace& t, int loop) : w_(w), t_(t), loop_(loop) {
    const int steps = static_cast<int>(t.states.size());
    // The last state repeats the loop start.
    if (loop_ >= steps - 1) loop_ = -1;
    n_ = steps - (loop_ >= 0 ? 1 : 0);
  }

  // Whether the trace is a run of the free problem model; *why says where
  // not. The relations are those of the formula.
  bool is_run(node_ptr formula, node_ptr context, std::string* why) {
    point_.assign(static_cast<std::size_t>(n_), false);
    bool at_point = true;
    for (int i = 0; i < static_cast<int>(t_.states.size()); ++i) {
      if (i > 0) {
        const std::string& e = t_.states[static_cast<std::size_t>(i)].event;
        if (e == "timed") {
          at_point = t_.single_elapses || !at_point;
          for (const auto& [name, value] : t_.states[static_cast<std::size_t>(i)].values) {
            const auto& before = t_.states[static_cast<std::size_t>(i - 1)].values;
            auto b = before.find(name);
            if ((value == "TRUE" || value == "FALSE") && name.find("EVENT") == std::string::npos &&
                t_.events.count(name) == 0 && b != before.end() && b->second != value) {
              *why = "step " + std::to_string(i) + ": the discrete port " + name + " changes along an elapse";
              return false;
            }
          }
        } else if (!at_point) {
          *why = "step " + std::to_string(i) + ": a discrete step leaves an open interval";
          return false;
        }
      }
      if (i < n_) point_[static_cast<std::size_t>(i)] = at_point;
    }
    if (loop_ >= 0) {
      // The last state is the loop start again: of the same kind, and the
      // loop lets time elapse.
      if (at_point != point_[static_cast<std::size_t>(loop_)]) {
        *why = "the loop closes on a state of the other kind";
        return false;
      }
      // The inputs belong to the steps into the two states.
      const auto& last = t_.states.back().values;
      for (const auto& [name, value] : t_.states[static_cast<std::size_t>(loop_)].values) {
        auto l = last.find(name);
        if (t_.events.count(name) == 0 && name.find("EVENT") == std::string::npos &&
            (l == last.end() || l->second != value)) {
          *why = "the last state is not the loop start again: " + name;
          return false;
        }
      }
      bool elapses = false;
      for (int i = loop_ + 1; i < static_cast<int>(t_.states.size()); ++i) {
        elapses = elapses || t_.states[static_cast<std::size_t>(i)].event == "timed";
      }
      if (!elapses) {
        *why = "no time elapses along the loop";
        return false;
      }
    }
    // Each relation keeps its truth along both halves of every interval.
    std::vector<node_ptr> relations;
    collect_relations(formula, context, &relations);
    for (int i = 0; i < n_; ++i) {
      if (point_[static_cast<std::size_t>(i)]) continue;
      const int before = i - 1;
      const int after = next_index(i);
      for (int p : {before, after}) {
        if (p < 0) continue;
        for (node_ptr r : relations) {
          if (!constant_on(r, i, p)) {
            *why = "interval " + std::to_string(i) + ": " + w_.show(r) + " changes its truth inside it";
            return false;
          }
        }
      }
    }
    return true;
  }

  bool holds(node_ptr f, node_ptr context) { return at(f, context, 0); }
  bool is_lasso() const { return loop_ >= 0; }

 private:
  // The successor of position i; -1 past the end of a finite prefix.
  int next(int i) const { return i + 1 < n_ ? i + 1 : loop_; }
  // The index of the state after i in the trace, whose event is the step's.
  int next_index(int i) const { return i + 1 < static_cast<int>(t_.states.size()) ? i + 1 : -1; }
  std::vector<int> from(int i) const {
    std::vector<int> out;
    std::vector<bool> seen(static_cast<std::size_t>(n_), false);
    for (int p = i; p >= 0 && !seen[static_cast<std::size_t>(p)]; p = next(p)) {
      seen[static_cast<std::size_t>(p)] = true;
      out.push_back(p);
    }
    return out;
  }
  // Whether the step from position i to the next is discrete.
  bool discrete_after(int i) const {
    const int j = i + 1 < n_ ? i + 1 : static_cast<int>(t_.states.size()) - 1;
    return t_.states[static_cast<std::size_t>(j)].event != "timed";
  }

  std::string name(node_ptr symbol, node_ptr context) {
    const std::string s = w_.show(symbol);
    return context == Nil ? s : w_.show(context) + "." + s;
  }
  const std::string* value(node_ptr symbol, node_ptr context, int state) {
    const auto& values = t_.states[static_cast<std::size_t>(state)].values;
    auto v = values.find(name(symbol, context));
    return v == values.end() ? nullptr : &v->second;
  }
  // An event at position i: the input of the step from i, which the trace
  // shows with the state after it; it happens in discrete steps only.
  bool event_at(const std::string& n, int i) {
    const int j = i + 1 < n_ ? i + 1 : static_cast<int>(t_.states.size()) - 1;
    if (j <= i && loop_ < 0) return false;
    const auto& values = t_.states[static_cast<std::size_t>(j)].values;
    auto v = values.find(n);
    if (v == values.end()) {
      ADD_FAILURE() << "no value for the event " << n << " at position " << i;
      return false;
    }
    return discrete_after(i) && v->second == "TRUE";
  }

  static bool is_relation(int kind) {
    return kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == GT || kind == LE || kind == GE;
  }
  void collect_relations(node_ptr f, node_ptr context, std::vector<node_ptr>* out) {
    if (f == Nil) return;
    const int kind = node_get_type(f);
    if (kind == CONTEXT) {
      collect_relations(cdr(f), car(f), out);
      return;
    }
    if (is_relation(kind)) {
      context_of_[f] = context;
      out->push_back(f);
      return;
    }
    if (kind == DOT || kind == ATOM || kind == NUMBER) return;
    collect_relations(car(f), context, out);
    collect_relations(cdr(f), context, out);
  }

  // The value of a linear term at a state; false when it has none.
  bool term(node_ptr t, node_ptr context, int state, mpq_class* out) {
    switch (node_get_type(t)) {
      case NUMBER:
        *out = NODE_TO_INT(car(t));
        return true;
      case NUMBER_FRAC:
      case NUMBER_REAL:
        *out = hr::trace_rational(w_.show(t));
        return true;
      case UMINUS:
        if (!term(car(t), context, state, out)) return false;
        *out = -*out;
        return true;
      case PLUS:
      case MINUS:
      case TIMES: {
        mpq_class a, b;
        if (!term(car(t), context, state, &a) || !term(cdr(t), context, state, &b)) return false;
        *out = node_get_type(t) == PLUS    ? mpq_class(a + b)
               : node_get_type(t) == MINUS ? mpq_class(a - b)
                                           : mpq_class(a * b);
        return true;
      }
      case DOT:
      case ATOM: {
        const std::string* v = value(t, context, state);
        if (v == nullptr || !hw_is_number(*v)) return false;
        *out = hr::trace_rational(*v);
        return true;
      }
      default:
        return false;
    }
  }
  // The difference of a relation's sides at a state.
  bool gap(node_ptr r, int state, mpq_class* out) {
    mpq_class a, b;
    node_ptr context = context_of_[r];
    if (!term(car(r), context, state, &a) || !term(cdr(r), context, state, &b)) return false;
    *out = a - b;
    return true;
  }
  static bool rel(int kind, const mpq_class& g) {
    switch (kind) {
      case EQUAL:
        return g == 0;
      case NOTEQUAL:
        return g != 0;
      case LT:
        return g < 0;
      case GT:
        return g > 0;
      case LE:
        return g <= 0;
      default:
        return g >= 0;
    }
  }
  // Along the straight line from the sample of interval i (included) to
  // the point p (excluded), the relation keeps its truth at the sample.
  bool constant_on(node_ptr r, int i, int p) {
    mpq_class gi, gp;
    if (!gap(r, i, &gi) || !gap(r, p, &gp)) return true;  // not over numbers
    const int kind = node_get_type(r);
    const bool truth = rel(kind, gi);
    if (gi == gp) return true;
    // Just before the point the gap has the point's sign, or, at a point
    // on the boundary, the sign of the way it comes from.
    const mpq_class near = gp != 0 ? gp : mpq_class(gi > gp ? 1 : -1);
    if (rel(kind, near) != truth) return false;
    // Crossing the boundary strictly between the two.
    const bool crosses = (gi < 0 && gp > 0) || (gi > 0 && gp < 0);
    return !crosses || rel(kind, mpq_class(0)) == truth;
  }

  bool at(node_ptr f, node_ptr context, int i) {
    if (i < 0) return false;
    switch (node_get_type(f)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case DOT:
      case ATOM: {
        if (t_.events.count(name(f, context)) != 0) return event_at(name(f, context), i);
        const std::string* v = value(f, context, i);
        if (v == nullptr) {
          ADD_FAILURE() << "no value for " << name(f, context) << " at state " << i;
          return false;
        }
        return *v == "TRUE";
      }
      case CONTEXT:
        return at(cdr(f), car(f), i);
      case NOT:
        return !at(car(f), context, i);
      case AND:
        return at(car(f), context, i) && at(cdr(f), context, i);
      case OR:
        return at(car(f), context, i) || at(cdr(f), context, i);
      case IMPLIES:
        return !at(car(f), context, i) || at(cdr(f), context, i);
      case IFF:
        return at(car(f), context, i) == at(cdr(f), context, i);
      case OP_NEXT:
        return next(i) >= 0 && discrete_after(i) && at(car(f), context, next(i));
      case OP_GLOBAL:
        if (loop_ < 0) return false;
        for (int p : from(i)) {
          if (!at(car(f), context, p)) return false;
        }
        return true;
      case OP_FUTURE:
        for (int p : from(i)) {
          if (at(car(f), context, p)) return true;
        }
        return false;
      case UNTIL:
        for (int p : from(i)) {
          if (at(cdr(f), context, p)) return true;
          if (!at(car(f), context, p)) return false;
        }
        return false;
      default:
        if (is_relation(node_get_type(f))) {
          context_of_[f] = context;
          mpq_class g;
          if (!gap(f, i, &g)) {
            ADD_FAILURE() << "no value for " << w_.show(f) << " at state " << i;
            return false;
          }
          return rel(node_get_type(f), g);
        }
        ADD_FAILURE() << "operator kind " << node_get_type(f);
        return false;
    }
  }

  TeldWorld& w_;
  const HwTrace& t_;
  int loop_;
  int n_ = 0;
  std::vector<bool> point_;
  std::map<node_ptr, node_ptr> context_of_;
};

// What the hook saw of one command: the verdicts in the order the formulas
// were decided, and what went wrong with the witnesses.
struct HwRun {
  std::vector<int> verdicts;
  std::vector<std::string> failures;
  int replayed = 0;
  TeldWorld* w = nullptr;
};

// A witness of a decided formula is a run of the problem on which the
// formula holds, on at least one of its loops.
void hw_hook(MarvoEnv_ptr env, ReqanProxy_ptr, Set_t properties, Prop_ptr result, CrrVerdict verdict, void* arg) {
  auto* run = static_cast<HwRun*>(arg);
  run->verdicts.push_back(verdict);
  if (Prop_get_status(result) != Prop_False) return;
  if (Prop_get_trace(result) <= 0) {
    run->failures.push_back("a witness without a trace");
    return;
  }
  auto* traces = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
  Trace_ptr t = TraceMgr_get_trace_at_index(traces, Prop_get_trace(result) - 1);
  Set_Iterator_t it = Set_GetFirstIter(properties);
  node_ptr formula = Prop_get_expr(static_cast<Prop_ptr>(Set_GetMember(properties, it)));
  node_ptr context = Nil;
  if (node_get_type(formula) == CONTEXT) {
    context = car(formula);
    formula = cdr(formula);
  }
  // The event of the first named process of the problem: the component's.
  std::string event;
  const HwTrace trace = [&] {
    HwTrace probe = hw_read_trace(*run->w, t, "");
    for (const auto& [name, value] : probe.states.back().values) {
      if (name.size() >= 6 && name.compare(name.size() - 6, 6, ".EVENT") == 0) event = name;
    }
    HwTrace read = hw_read_trace(*run->w, t, event);
    SymbTable_ptr st = MarvoEnv_get_symb_table(env);
    SymbTableIter si;
    for (SymbTable_gen_iter(st, &si, STT_INPUT_VAR); !SymbTable_iter_is_end(st, &si); SymbTable_iter_next(st, &si)) {
      const std::string n = run->w->show(SymbTable_iter_get_symbol(st, &si));
      if (n != event) read.events.insert(n);
    }
    return read;
  }();
  std::vector<int> loops = trace.loops;
  if (loops.empty()) loops.push_back(-1);
  std::string why = "no loop to replay";
  if (event.empty()) {
    // No step kinds (the BDD engine's discrete-step problem): a step that
    // changes a value is discrete, one that changes none may be an elapse;
    // some choice makes the trace a run on which the formula holds.
    HwTrace kinds = trace;
    kinds.single_elapses = true;
    std::vector<std::size_t> still;
    for (std::size_t i = 1; i < kinds.states.size(); ++i) {
      kinds.states[i].event = "discrete";
      if (kinds.states[i].values == kinds.states[i - 1].values && still.size() < 12) still.push_back(i);
    }
    for (unsigned mask = 0; mask < (1u << still.size()); ++mask) {
      for (std::size_t b = 0; b < still.size(); ++b) {
        kinds.states[still[b]].event = (mask >> b) & 1u ? "timed" : "discrete";
      }
      for (int loop : loops) {
        HwLasso lasso(*run->w, kinds, loop);
        std::string reason;
        if (lasso.is_run(formula, context, &reason) && lasso.holds(formula, context)) {
          ++run->replayed;
          return;
        }
      }
    }
    run->failures.push_back("no choice of elapses makes a witness a run on which its formula holds");
    return;
  }
  for (int loop : loops) {
    HwLasso lasso(*run->w, trace, loop);
    std::string reason;
    if (!lasso.is_run(formula, context, &reason)) {
      why = reason;
      continue;
    }
    if (lasso.holds(formula, context)) {
      // On a lasso the evaluation is exact: the negation fails there.
      auto* nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
      if (lasso.is_lasso() && lasso.holds(NodeMgr_find_node(nodes, NOT, formula, Nil), context)) {
        run->failures.push_back("a lasso satisfies a formula and its negation");
      }
      ++run->replayed;
      return;
    }
    why = "the formula does not hold on the run";
  }
  run->failures.push_back("a witness is no run on which its formula holds: " + why);
}

class TeldHybridWitnessTest : public TeldShellTest {
 protected:
  TeldTempDir tmp_{"teld_hybwit"};
  TeldSatCheckHook hook{hw_hook, nullptr};
  // Every K-Zeno counterexample also replays on the discretised model, time
  // advancing by the factor over its loop.
  KervilReplays kzeno_replays;

  void SetUp() override {
    TeldShellTest::SetUp();
    ASSERT_TRUE(tmp_.made());
    kervil_kzeno_set_observer(w.env, &kzeno_replays.observer);
  }
  void TearDown() override {
    kervil_kzeno_set_observer(w.env, nullptr);
    for (const std::string& failure : kzeno_replays.failures) ADD_FAILURE() << failure;
    TeldSat_set_check_hook(w.env, nullptr);
    TeldShellTest::TearDown();
  }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = tmp_.file(name);
    std::ofstream(path) << text;
    return path;
  }

  // One check command on a specification, its witnesses replayed.
  HwRun check(int (*command)(MarvoEnv_ptr, int, const char**), const std::string& file,
              std::initializer_list<const char*> engine) {
    HwRun run;
    run.w = &w;
    TeldPkg_state_env_reset(w.env);
    hook.arg = &run;
    TeldSat_set_check_hook(w.env, &hook);
    std::vector<const char*> words{"command", "-i", file.c_str()};
    words.insert(words.end(), engine);
    int status = -1;
    EXPECT_TRUE(w.guarded([&] { status = command(w.env, static_cast<int>(words.size()), words.data()); }))
        << w.errors();
    TeldSat_set_check_hook(w.env, nullptr);
    const std::string said = output();
    EXPECT_EQ(status, 0) << said << w.errors();
    w.errors();
    for (const std::string& f : run.failures) ADD_FAILURE() << f << "\n" << said;
    return run;
  }

  // The refinement checks with bmc and with the default engine: witnesses
  // replayed, and no obligation proved by one and refuted by the other.
  int compare(const std::string& file) {
    const HwRun bmc = check(Teld_Cmd_teld_check_refinement, file, {"-a", "bmc", "-k", "6"});
    const HwRun kzeno = check(Teld_Cmd_teld_check_refinement, file, {"-k", "6"});
    EXPECT_EQ(bmc.verdicts.size(), kzeno.verdicts.size());
    for (std::size_t i = 0; i < bmc.verdicts.size() && i < kzeno.verdicts.size(); ++i) {
      EXPECT_FALSE(bmc.verdicts[i] == CRR_VERDICT_NOT_OK && kzeno.verdicts[i] == CRR_VERDICT_OK)
          << "obligation " << i << ": refuted by bmc, proved by K-Zeno";
    }
    // Consistency runs the default engine; -j adds the compositions.
    const HwRun consistency = check(teld_cmd_teld_validate_contracts, file, {"-j"});
    std::printf("%s: %d + %d refinement and %d consistency witnesses replayed\n", file.c_str(), bmc.replayed,
                kzeno.replayed, consistency.replayed);
    return bmc.replayed + kzeno.replayed + consistency.replayed;
  }
};

std::string hw_case_file(const std::string& name) {
  return std::string(TELD_SOURCE_DIR) + "/tests/e2e/cases/teld_check_refinement_hybrid_bad/files/" + name;
}

// The specifications of the e2e cases, and random ones by seed.
class TeldHybridWitnessCaseTest : public TeldHybridWitnessTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TeldHybridWitnessCaseTest, RefinementAndConsistencyWitnessesReplay) {
  EXPECT_GT(compare(hw_case_file(GetParam())), 0);
}

// The replay itself rejects what is no run or no witness: hand-made
// traces over a boolean b, a continuous x and an event e.
TEST_F(TeldHybridWitnessTest, TheReplayRejectsWhatIsNoRunOrNoWitness) {
  auto state = [](const char* event, const char* b, const char* x, const char* e) {
    HwState s;
    s.event = event;
    s.values = {{"b", b}, {"x", x}, {"e", e}};
    return s;
  };
  struct Case {
    const char* what;
    const char* formula;
    std::vector<HwState> states;
    int loop;
    bool run, holds;
  } cases[] = {
      {"an elapse through an interval and back, looping",
       "G (x >= 0) & F b",
       {state("", "TRUE", "0", "FALSE"), state("timed", "TRUE", "1", "FALSE"), state("timed", "TRUE", "2", "FALSE"),
        state("timed", "TRUE", "3", "FALSE"), state("timed", "TRUE", "2", "FALSE")},
       2,
       true,
       true},
      {"a boolean changing along an elapse",
       "TRUE",
       {state("", "TRUE", "0", "FALSE"), state("timed", "FALSE", "1", "FALSE"), state("timed", "FALSE", "1", "FALSE")},
       0,
       false,
       false},
      {"a discrete step out of an open interval",
       "TRUE",
       {state("", "TRUE", "0", "FALSE"), state("timed", "TRUE", "1", "FALSE"), state("discrete", "TRUE", "1", "FALSE")},
       -1,
       false,
       false},
      {"a relation changing its truth inside an interval",
       "G (x >= 0)",
       {state("", "TRUE", "-1", "FALSE"), state("timed", "TRUE", "1", "FALSE"), state("timed", "TRUE", "-1", "FALSE")},
       0,
       false,
       false},
      {"a last state that is not its loop start",
       "TRUE",
       {state("", "TRUE", "0", "FALSE"), state("timed", "TRUE", "1", "FALSE"), state("timed", "TRUE", "2", "FALSE")},
       0,
       false,
       false},
      {"a loop of discrete steps only",
       "TRUE",
       {state("", "TRUE", "0", "FALSE"), state("discrete", "FALSE", "0", "FALSE"),
        state("discrete", "TRUE", "0", "FALSE")},
       0,
       false,
       false},
      {"X over an elapse",
       "X b",
       {state("", "FALSE", "0", "FALSE"), state("timed", "FALSE", "1", "FALSE"), state("timed", "FALSE", "0", "FALSE")},
       0,
       true,
       false},
      {"an event read at the step it leads out of",
       "e & X !b",
       {state("", "TRUE", "0", "FALSE"), state("discrete", "FALSE", "0", "TRUE"), state("timed", "FALSE", "1", "FALSE"),
        state("timed", "FALSE", "0", "FALSE")},
       1,
       true,
       true},
      {"an event on an elapse does not happen",
       "e",
       {state("", "TRUE", "0", "FALSE"), state("timed", "TRUE", "1", "TRUE"), state("timed", "TRUE", "0", "TRUE")},
       0,
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HwTrace t;
    t.states = c.states;
    t.events = {"e"};
    node_ptr f = w.formula(c.formula);
    HwLasso lasso(w, t, c.loop);
    std::string why;
    EXPECT_EQ(lasso.is_run(f, Nil, &why), c.run) << why;
    if (c.run) {
      EXPECT_EQ(lasso.holds(f, Nil), c.holds);
    }
  }
}

// Event ports: an event happens in discrete steps only.
const char* const kHwEvents =
    "COMPONENT System system\nINTERFACE\n  INPUT PORT tick : event;\n  OUTPUT PORT x : continuous;\n"
    "  CONTRACT c\n    assume : TRUE;\n    guarantee : G (tick -> x >= 0);\nREFINEMENT\n  SUB a : Stage;\n"
    "  CONNECTION a.t := tick;\n  CONNECTION x := a.o;\n  CONTRACT c REFINEDBY a.d;\n\n"
    "COMPONENT Stage\nINTERFACE\n  INPUT PORT t : event;\n  OUTPUT PORT o : continuous;\n  CONTRACT d\n"
    "    assume : TRUE;\n    guarantee : G (t -> X o >= 1);\n";

TEST_F(TeldHybridWitnessTest, EventPortWitnessesReplay) { EXPECT_GT(compare(write("events.qct", kHwEvents)), 0); }

INSTANTIATE_TEST_SUITE_P(Shipped, TeldHybridWitnessCaseTest,
                         ::testing::Values("bad.qct", "cont_bad.qct", "env_bad.qct", "cont.qct"));

// Random systems over a boolean and a continuous input, a continuous
// output and one or two stages: relations over the continuous ports,
// X, G, F and U.
class HwGen {
 public:
  explicit HwGen(unsigned seed) : rng_(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string atom(const std::vector<std::string>& bools, const std::vector<std::string>& reals) {
    if (reals.empty() || pick(3) == 0) return bools[static_cast<std::size_t>(pick(static_cast<int>(bools.size())))];
    static const char* const rels[] = {">=", "<=", ">", "<", "="};
    const std::string& v = reals[static_cast<std::size_t>(pick(static_cast<int>(reals.size())))];
    return teld_join({v, " ", rels[pick(5)], " ", std::to_string(pick(3) - 1)});
  }
  std::string formula(const std::vector<std::string>& b, const std::vector<std::string>& r, int depth) {
    if (depth <= 0) return atom(b, r);
    switch (pick(8)) {
      case 0:
        return atom(b, r);
      case 1:
        return "!(" + formula(b, r, depth - 1) + ")";
      case 2:
        return teld_join({"(", formula(b, r, depth - 1), " & ", formula(b, r, depth - 1), ")"});
      case 3:
        return teld_join({"(", formula(b, r, depth - 1), " -> ", formula(b, r, depth - 1), ")"});
      case 4:
        return "X (" + formula(b, r, depth - 1) + ")";
      case 5:
        return "G (" + formula(b, r, depth - 1) + ")";
      case 6:
        return "F (" + formula(b, r, depth - 1) + ")";
      default:
        return teld_join({"(", formula(b, r, depth - 1), " U ", formula(b, r, depth - 1), ")"});
    }
  }
  std::string contract(const char* name, const std::vector<std::string>& b, const std::vector<std::string>& r) {
    const std::string a = pick(2) == 0 ? "TRUE" : formula(b, r, 1);
    const std::string g = pick(2) == 0 ? "G (" + formula(b, r, 1) + ")" : formula(b, r, 2);
    return std::string("  CONTRACT ") + name + "\n    assume : " + a + ";\n    guarantee : " + g + ";\n";
  }
  // Continuous ports u, y (System) and i, o (Stage), or boolean ones.
  std::string spec(bool continuous = true) {
    const int subs = 1 + pick(2);
    const char* type = continuous ? "continuous" : "boolean";
    const std::vector<std::string> none;
    auto reals = [&](std::vector<std::string> names) { return continuous ? names : none; };
    auto bools = [&](std::vector<std::string> names, std::vector<std::string> more) {
      if (!continuous) names.insert(names.end(), more.begin(), more.end());
      return names;
    };
    // With continuous ports an event port each: k of System, v of Stage.
    const std::string events = continuous ? "  INPUT PORT k : event;\n" : "";
    std::string text = std::string("COMPONENT System system\nINTERFACE\n  INPUT PORT b : boolean;\n  INPUT PORT u : ") +
                       type + ";\n  OUTPUT PORT y : " + type + ";\n" + events;
    text += contract("c",
                     bools(continuous ? std::vector<std::string>{"b", "k"} : std::vector<std::string>{"b"}, {"u", "y"}),
                     reals({"u", "y"}));
    text += "REFINEMENT\n";
    for (int s = 0; s < subs; ++s) text += "  SUB s" + std::to_string(s) + " : Stage;\n";
    text += "  CONNECTION s0.i := u;\n  CONNECTION s0.e := b;\n";
    if (continuous) text += "  CONNECTION s0.v := k;\n";
    if (subs == 2) text += "  CONNECTION s1.i := s0.o;\n  CONNECTION s1.e := b;\n";
    if (subs == 2 && continuous) text += "  CONNECTION s1.v := k;\n";
    text += "  CONNECTION y := s" + std::to_string(subs - 1) + ".o;\n";
    text += std::string("  CONTRACT c REFINEDBY s0.d") + (subs == 2 ? ", s1.d" : "") + ";\n\n";
    text += std::string("COMPONENT Stage\nINTERFACE\n  INPUT PORT e : boolean;\n  INPUT PORT i : ") + type +
            ";\n  OUTPUT PORT o : " + type + ";\n" + (continuous ? "  INPUT PORT v : event;\n" : "");
    text += contract("d",
                     bools(continuous ? std::vector<std::string>{"e", "v"} : std::vector<std::string>{"e"}, {"i", "o"}),
                     reals({"i", "o"}));
    return text;
  }

 private:
  std::mt19937 rng_;
};

class TeldHybridWitnessRandomTest : public TeldHybridWitnessTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(TeldHybridWitnessRandomTest, RefinementAndConsistencyWitnessesReplay) {
  HwGen gen(GetParam());
  const std::string text = gen.spec();
  SCOPED_TRACE(text);
  EXPECT_GT(compare(write("random.qct", text)), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TeldHybridWitnessRandomTest,
                         ::testing::ValuesIn(tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8})));

// Without continuous ports the BDD engine decides on the discrete-step
// problem: its verdicts are bmc's, its witnesses runs with elapses.
TEST_F(TeldHybridWitnessTest, BddWitnessesOfBooleanSpecificationsReplay) {
  int replayed = 0;
  std::vector<std::string> files{hw_case_file("bad.qct"), hw_case_file("env_bad.qct")};
  for (unsigned seed : tool_harness_seeds({11, 12, 13})) {
    files.push_back(write("boolean_" + std::to_string(seed) + ".qct", HwGen(seed).spec(false)));
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const HwRun bdd = check(Teld_Cmd_teld_check_refinement, file, {"-a", "bdd"});
    const HwRun bmc = check(Teld_Cmd_teld_check_refinement, file, {"-a", "bmc", "-k", "10"});
    ASSERT_EQ(bdd.verdicts.size(), bmc.verdicts.size());
    for (std::size_t i = 0; i < bdd.verdicts.size(); ++i) {
      EXPECT_EQ(bdd.verdicts[i] == CRR_VERDICT_NOT_OK, bmc.verdicts[i] == CRR_VERDICT_NOT_OK) << "obligation " << i;
      EXPECT_NE(bmc.verdicts[i], CRR_VERDICT_OK) << "obligation " << i;
    }
    replayed += bdd.replayed;
  }
  EXPECT_GT(replayed, 0);
}

// ---- Implementation checks of .pexa leaves ---------------------------------------------

// A generated one-process network as a leaf: its process is the module
// named like the component, instanced in main; the contract keeps the
// process out of the network's target.
struct HwLeaf {
  hr::Network net;
  std::string model() const {
    std::string text = hr::to_pexa(net);
    const std::string& p = net.procs[0].name;
    auto swap = [&](const std::string& from, const std::string& to) {
      const std::size_t at = text.find(from);
      if (at != std::string::npos) text.replace(at, from.size(), to);
    };
    swap("MODULE " + p + "_type(EVENT)", "MODULE Leaf");
    swap(p + " : process " + p + "_type(EVENT);", "Leaf : Leaf;");
    return text;
  }
  std::string spec() const {
    const hr::Proc& p = net.procs[0];
    std::string text =
        "COMPONENT Leaf system\nINTERFACE\n  OUTPUT PORT loc : 0.." + std::to_string(p.locations.size() - 1) + ";\n";
    for (const std::string& v : p.vars) text += "  OUTPUT PORT " + v + " : continuous;\n";
    const std::string atom = hr::pexa_atom(net.target, [](const std::string& v) { return v; });
    return text + "  CONTRACT safe\n    assume : TRUE;\n    guarantee : G !(loc = " + std::to_string(net.target_loc) +
           " & " + atom + ");\n";
  }
};

class TeldHybridLeafTest : public TeldHybridWitnessTest {
 protected:
  TraceMgr_ptr traces() { return static_cast<TraceMgr_ptr>(MarvoEnv_get_value(w.env, ENV_TRACE_MGR)); }

  // The verdict of the implementation check with the engine's words.
  std::string check_leaf(const HwLeaf& leaf, std::initializer_list<const char*> engine) {
    const std::string spec = write("leaf.qct", leaf.spec());
    const std::string model = write("Leaf.pexa", leaf.model());
    TeldPkg_state_env_reset(w.env);
    std::vector<const char*> words{"teld_check_implementation", "-i", spec.c_str(), "-I", model.c_str()};
    words.insert(words.end(), engine);
    int status = -1;
    EXPECT_TRUE(w.guarded([&] {
      status = teld_cmd_teld_check_implementation(w.env, static_cast<int>(words.size()), words.data());
    })) << w.errors();
    const std::string text = output();
    EXPECT_EQ(status, 0) << text << w.errors();
    w.errors();
    const std::size_t open = text.rfind('['), close = text.rfind(']');
    return open == std::string::npos || close == std::string::npos ? text : text.substr(open + 1, close - open - 1);
  }

  // The last trace of the caller's environment as a run of the network, cut
  // after its first target state. The trace holds no durations: a timed
  // step gets the least one its changes allow.
  bool replay(const hr::Network& net, std::string* why) {
    TraceMgr_ptr mgr = traces();
    if (TraceMgr_get_size(mgr) == 0) {
      *why = "no trace";
      return false;
    }
    const HwTrace trace = hw_read_trace(w, TraceMgr_get_trace_at_index(mgr, TraceMgr_get_size(mgr) - 1), "Leaf.EVENT");
    const hr::Proc& p = net.procs[0];
    hr::Run run;
    for (std::size_t i = 0; i < trace.states.size(); ++i) {
      const auto& values = trace.states[i].values;
      hr::State s;
      auto loc = values.find("Leaf.loc");
      if (loc == values.end()) {
        *why = "no location in state " + std::to_string(i);
        return false;
      }
      s.loc.push_back(static_cast<int>(hr::trace_rational(loc->second).get_num().get_si()));
      s.x.emplace_back();
      for (const std::string& v : p.vars) {
        auto value = values.find("Leaf." + v);
        if (value == values.end()) {
          *why = "no value of " + v + " in state " + std::to_string(i);
          return false;
        }
        s.x[0][v] = hr::trace_rational(value->second);
      }
      if (i > 0) {
        hr::Step step;
        step.label.push_back(trace.states[i].event);
        step.delta = 0;
        if (step.label[0] == "timed") {
          const hr::Location& here = p.locations[static_cast<std::size_t>(run.states.back().loc[0])];
          step.delta = hr::least_delta(here, run.states.back().x[0], s.x[0]);
        }
        run.steps.push_back(step);
      }
      run.states.push_back(s);
      if (s.loc[0] == net.target_loc && hr::holds(net.target, s.x[0])) return hr::replay(net, run, why);
    }
    *why = "the trace reaches no target";
    return false;
  }
};

// bmc and the default engine (K-Zeno on the chain with its clock) on
// generated leaves: every counterexample replays in the hybrid semantics up
// to the target, and no contract is proved by one engine and refuted by
// the other. Plain reachability is no oracle here: a target reached only
// where time stops (an urgent location without a way out) violates no
// run along which time diverges, and one reached only on runs that never
// come back to a state has no lasso for bmc.
class TeldHybridLeafSeedTest : public TeldHybridLeafTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(TeldHybridLeafSeedTest, CounterexamplesOfGeneratedLeavesReplay) {
  int refuted = 0, refuted_kzeno = 0, proved = 0, replayed = 0, cases = 0;
  {
    std::mt19937 rng(GetParam());
    for (int n = 0; n < 4; ++n) {
      const HwLeaf leaf{hr::generate(rng, 1, 1)};
      SCOPED_TRACE(leaf.spec() + leaf.model());
      ++cases;
      const std::string bmc = check_leaf(leaf, {"-a", "bmc", "-k", "6"});
      std::string why;
      if (bmc == "NOT OK") {
        ++refuted;
        EXPECT_TRUE(replay(leaf.net, &why)) << why;
        replayed += why.empty();
      } else {
        EXPECT_EQ(bmc, "BOUNDED OK");
      }
      const std::string kzeno = check_leaf(leaf, {});
      if (kzeno == "NOT OK") {
        ++refuted_kzeno;
        why.clear();
        EXPECT_TRUE(replay(leaf.net, &why)) << why;
        replayed += why.empty();
      }
      proved += kzeno == "OK";
      EXPECT_FALSE(kzeno == "OK" && bmc == "NOT OK");
    }
  }
  std::printf(
      "Hybrid leaves: %d cases, %d refuted by bmc, %d proved and %d refuted by K-Zeno, %d counterexamples "
      "replayed\n",
      cases, refuted, proved, refuted_kzeno, replayed);
}

// A leaf that reaches its target only through a guarded jump and an
// elapse at a rate interval: both engines refute the contract and both
// counterexamples replay.
TEST_F(TeldHybridLeafTest, BothEnginesRefuteAReachableTargetWithRunsOfTheLeaf) {
  hr::Proc p;
  p.name = "p0";
  p.vars = {"x"};
  p.events = {"a0", "b0"};
  p.locations.resize(3);
  p.locations[0].rate["x"] = {1, 1};
  p.locations[1].rate["x"] = {0, 2};
  p.locations[1].invariant.push_back(hr::bound("x", true, 5));
  p.locations[2].rate["x"] = {-1, -1};
  p.init["x"] = 1;
  hr::Edge up{0, 1, "a0", {hr::bound("x", false, 2)}, {}};
  hr::Edge drop{1, 2, "a0", {}, {{"x", 0}}};
  hr::Edge back{2, 0, "b0", {}, {}};
  p.edges = {up, drop, back};
  HwLeaf leaf;
  leaf.net.procs.push_back(p);
  leaf.net.target_loc = 1;
  leaf.net.target = hr::bound("x", false, 4);
  SCOPED_TRACE(leaf.spec() + leaf.model());
  for (auto engine :
       {std::initializer_list<const char*>{"-a", "bmc", "-k", "6"}, std::initializer_list<const char*>{}}) {
    ASSERT_EQ(check_leaf(leaf, engine), "NOT OK");
    std::string why;
    EXPECT_TRUE(replay(leaf.net, &why)) << why;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, TeldHybridLeafSeedTest, ::testing::ValuesIn(tool_harness_seeds({256, 257})));

}  // namespace
