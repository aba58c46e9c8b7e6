// Road "diag": diagnosability on random small models (the cross-engine
// harness's models, fairness dropped, with a define now and then). The
// library builds the twin plant, loads one condition (left and right
// situations, path restrictions, contexts) with a delay, history or not,
// LTL or invariant encoding, and checks the property by BDDs or by SAT
// (induction for invariants, a bounded search for LTL, which takes finite
// paths too). The oracle searches pairs of runs of the explicit model, and
// every counterexample is replayed on it.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "bdd/util.h"
#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcInvar.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mcInvar.h"
#include "checker/core/mc/model_harness.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceExec.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/ustring.h"
#include "hunt.h"
#include "inproc.h"
#include "safety/core/diag/diag.h"
#include "safety/core/diag/diagCondition.h"
#include "safety/core/diag/diagObservable.h"
#include "safety/core/diag/diagProblem.h"
#include "safety/core/diag/diagTwinPlant.h"

namespace hunt {
namespace {

using harness::State;

// One case, made again from its seeds: the model, what is observed, the
// condition and the options of the check.
struct Problem {
  harness::Model model{0};
  std::vector<int> observed;                             // indexes of observed variables
  std::optional<harness::Prop> define;                   // DEFINE d0, observed when present
  harness::Prop left, right;                             // the condition's two situations
  std::vector<harness::Prop> restrictions;               // seen in order, on each copy
  std::vector<std::pair<char, harness::Prop>> contexts;  // 'L' or 'R'
  bool synchronised = false, history = false, invariant = false;
  bool asynchronous = false;  // one copy may stand still while the other moves
  int delay = -1;
  std::string engine;  // "bdd", or "sat": induction for invariants, bounded search for LTL

  std::string model_text() const {
    std::string t = model.text({});
    if (define) t.insert(std::string("MODULE main\n").size(), "DEFINE d0 := " + define->text + ";\n");
    return t;
  }
  std::string observables_text() const {
    std::string t;
    for (int k : observed) t += model.vars[static_cast<std::size_t>(k)].name + "\n";
    if (define) t += "d0\n";
    return t;
  }
  std::string conditions_text() const {
    std::string t = "CONDITION_L " + left.text + "\nCONDITION_R " + right.text + "\n";
    for (const auto& r : restrictions) t += "RESTRICTION " + r.text + "\n";
    for (const auto& [side, x] : contexts) t += std::string(side == 'L' ? "CONTEXT_L " : "CONTEXT_R ") + x.text + "\n";
    return t;
  }
};

Problem make_problem(const Case& c) {
  Problem p;
  p.model = harness::Model(static_cast<unsigned>(std::stoul(c.param("model", "1"))));
  harness::Model& m = p.model;
  // A frozen parameter now and then, which the conditions may read; no
  // observer sees one.
  m.add_parameters(c.int_param("frozen", 0));
  m.generate();
  // Fairness would restrict the runs of both copies; the road leaves it out.
  m.justice.clear();
  m.compassion.clear();
  for (std::size_t k = 0; k < m.vars.size(); ++k)
    if (!m.vars[k].frozen && m.chance(0.4)) p.observed.push_back(static_cast<int>(k));
  if (m.chance(0.25)) p.define = m.condition(1);
  p.left = m.condition(1);
  // Often the situations are a fault present on the left and absent on
  // the right.
  p.right = m.chance(0.5) ? harness::Model::negation(p.left) : m.condition(1);
  for (int k = m.chance(0.3) ? 1 + m.pick(2) : 0; k > 0; --k) p.restrictions.push_back(m.condition(1));
  if (m.chance(0.2)) {
    // The condition drawn before the side, in a statement of its own.
    harness::Prop context = m.condition(1);
    p.contexts.emplace_back(m.chance(0.5) ? 'L' : 'R', std::move(context));
  }
  p.asynchronous = c.param("async") == "1";
  // Asynchronous runs have no restrictions here: which copy moved is not
  // in the trace, and a copy that stands still sees no restriction.
  if (p.asynchronous) p.restrictions.clear();
  p.synchronised = c.param("sync") == "1";
  p.history = c.param("history") == "1";
  p.invariant = c.param("invariant") == "1";
  p.delay = c.int_param("delay", -1);
  p.engine = c.param("engine", "bdd");
  return p;
}

// The explicit semantics of the twin plant: states (a, b, ml, mr) with a
// and b states of the model and ml, mr the restrictions each copy has seen
// in order; both copies move at every step. Without history the
// observations are equal in every state; with history they are equal up
// to the current step while h_obs_eq holds, and after they first differ
// both copies stand still.
class Pairs {
 public:
  explicit Pairs(const Problem& p) : p_(p), m_(p.model), n_(m_.n_states), k_(static_cast<int>(p.restrictions.size())) {
    levels_ = (k_ + 1) * (k_ + 1);
  }
  int size() const { return n_ * n_ * levels_; }
  int id(int a, int b, int ml, int mr) const { return ((a * n_ + b) * (k_ + 1) + ml) * (k_ + 1) + mr; }
  void parts(int s, int& a, int& b, int& ml, int& mr) const {
    mr = s % (k_ + 1);
    s /= k_ + 1;
    ml = s % (k_ + 1);
    s /= k_ + 1;
    b = s % n_;
    a = s / n_;
  }
  State st(int a) const { return m_.state_of(a); }
  bool equal(int a, int b) const {
    const State x = st(a), y = st(b);
    for (int k : p_.observed)
      if (x[static_cast<std::size_t>(k)] != y[static_cast<std::size_t>(k)]) return false;
    return !p_.define || p_.define->holds(x) == p_.define->holds(y);
  }
  // The contexts and the model's invariant on both copies.
  bool valid(int a, int b) const {
    const State x = st(a), y = st(b);
    if (!m_.valid(x) || !m_.valid(y)) return false;
    for (const auto& [side, c] : p_.contexts)
      if (!c.holds(side == 'L' ? x : y)) return false;
    return true;
  }
  bool top(int s) const {
    int a, b, ml, mr;
    parts(s, a, b, ml, mr);
    return ml == k_ && mr == k_ && p_.left.holds(st(a)) && p_.right.holds(st(b));
  }
  // The monitor levels after a step from (a, b) at levels (ml, mr).
  void rise(int a, int b, int& ml, int& mr) const {
    const bool l = ml < k_ && p_.restrictions[static_cast<std::size_t>(ml)].holds(st(a));
    const bool r = mr < k_ && p_.restrictions[static_cast<std::size_t>(mr)].holds(st(b));
    if (p_.synchronised) {
      if (l && r) ++ml, ++mr;
      return;
    }
    ml += l ? 1 : 0;
    mr += r ? 1 : 0;
  }
  // Successors of a state with equal observations, valid, equal or not:
  // both copies move, or (asynchronous) one of them.
  std::vector<int> moves(int s) const {
    int a, b, ml, mr;
    parts(s, a, b, ml, mr);
    rise(a, b, ml, mr);
    std::vector<int> out;
    for (int x : m_.succ[static_cast<std::size_t>(a)])
      for (int y : m_.succ[static_cast<std::size_t>(b)])
        if (valid(x, y)) out.push_back(id(x, y, ml, mr));
    if (p_.asynchronous) {
      for (int x : m_.succ[static_cast<std::size_t>(a)])
        if (valid(x, b)) out.push_back(id(x, b, ml, mr));
      for (int y : m_.succ[static_cast<std::size_t>(b)])
        if (valid(a, y)) out.push_back(id(a, y, ml, mr));
    }
    return out;
  }
  bool eq_state(int s) const {
    int a, b, ml, mr;
    parts(s, a, b, ml, mr);
    return equal(a, b);
  }

  // Whether the property is violated, and the length (in steps) of the
  // shortest finite counterexample of an invariant; for LTL without a
  // fixed delay to wait, the length of a lasso that shows the violation
  // (not always the shortest; -1 otherwise).
  bool violated(int& shortest) {
    shortest = -1;
    std::vector<int> depth(static_cast<std::size_t>(size()), -1);
    // States reachable with equal observations all along.
    std::vector<char> reach(static_cast<std::size_t>(size()), 0);
    std::vector<int> queue;
    for (int a = 0; a < n_; ++a)
      for (int b = 0; b < n_; ++b)
        if (m_.initial(st(a)) && m_.initial(st(b)) && valid(a, b) && equal(a, b)) {
          reach[static_cast<std::size_t>(id(a, b, 0, 0))] = 1;
          depth[static_cast<std::size_t>(id(a, b, 0, 0))] = 0;
          queue.push_back(id(a, b, 0, 0));
        }
    for (std::size_t q = 0; q < queue.size(); ++q)
      for (int t : moves(queue[q]))
        if (eq_state(t) && !reach[static_cast<std::size_t>(t)]) {
          reach[static_cast<std::size_t>(t)] = 1;
          depth[static_cast<std::size_t>(t)] = depth[static_cast<std::size_t>(queue[q])] + 1;
          queue.push_back(t);
        }
    // A bounded search of LTL takes finite paths too, where the formula
    // asks for no more than a fixed delay: the counter's question.
    if (p_.invariant || (p_.engine == "sat" && p_.delay >= 0)) return invariant_violated(shortest);
    // States with an infinite run of equal observations from them.
    std::vector<char> forever =
        fixpoint([&](int t, const std::vector<char>& in) { return eq_state(t) && in[static_cast<std::size_t>(t)]; });
    if (!p_.history || p_.delay < 0) {
      // The queue holds the reachable states by their depth: the first
      // states of T tried give short lassos.
      int tried = 0;
      for (int s : queue) {
        if (!top(s) || !forever[static_cast<std::size_t>(s)]) continue;
        const int loop = lasso_from(s, forever);
        // The search's bound counts the steps up to the state that repeats
        // an earlier one.
        if (loop >= 0 && (shortest < 0 || depth[static_cast<std::size_t>(s)] + loop + 1 < shortest))
          shortest = depth[static_cast<std::size_t>(s)] + loop + 1;
        if (++tried == 20) break;
      }
      return tried > 0;
    }
    // With history, T now and equal observations `delay` steps on, from
    // where the twin plant goes on forever: equal, or apart and still.
    std::vector<char> ext =
        fixpoint([&](int t, const std::vector<char>& in) { return !eq_state(t) || in[static_cast<std::size_t>(t)]; });
    std::vector<char> w(static_cast<std::size_t>(size()), 0);
    for (int s = 0; s < size(); ++s) w[static_cast<std::size_t>(s)] = reach[static_cast<std::size_t>(s)] && top(s);
    for (int j = 0; j < p_.delay; ++j) w = post_equal(w);
    for (int s = 0; s < size(); ++s)
      if (w[static_cast<std::size_t>(s)] && ext[static_cast<std::size_t>(s)]) return true;
    return false;
  }

 private:
  // The greatest set of equal states each with a move into `keep`.
  template <typename Keep>
  std::vector<char> fixpoint(Keep keep) const {
    std::vector<char> in(static_cast<std::size_t>(size()), 0);
    for (int s = 0; s < size(); ++s) {
      int a, b, ml, mr;
      parts(s, a, b, ml, mr);
      in[static_cast<std::size_t>(s)] = valid(a, b) && equal(a, b);
    }
    for (bool changed = true; changed;) {
      changed = false;
      for (int s = 0; s < size(); ++s) {
        if (!in[static_cast<std::size_t>(s)]) continue;
        bool any = false;
        for (int t : moves(s)) any = any || keep(t, in);
        if (!any) {
          in[static_cast<std::size_t>(s)] = 0;
          changed = true;
        }
      }
    }
    return in;
  }
  // From s, within `forever`, a path whose last state steps back into the
  // path: the steps from s to that last state, by a breadth-first tree
  // and a back step to an ancestor.
  int lasso_from(int s, const std::vector<char>& forever) const {
    std::map<int, int> parent{{s, -1}}, dist{{s, 0}};
    std::vector<int> queue{s};
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const int u = queue[q];
      for (int t : moves(u)) {
        if (!eq_state(t) || !forever[static_cast<std::size_t>(t)]) continue;
        for (int x = u; x >= 0; x = parent[x])
          if (x == t) return dist[u];
        if (dist.count(t)) continue;
        parent[t] = u;
        dist[t] = dist[u] + 1;
        queue.push_back(t);
      }
    }
    return -1;
  }
  std::vector<char> post_equal(const std::vector<char>& w) const {
    std::vector<char> out(w.size(), 0);
    for (int s = 0; s < size(); ++s)
      if (w[static_cast<std::size_t>(s)])
        for (int t : moves(s))
          if (eq_state(t)) out[static_cast<std::size_t>(t)] = 1;
    return out;
  }
  // The delay counter: -1 before a chosen occurrence of T, then the steps
  // since, up to the delay; violated when it reaches the delay with equal
  // observations. Breadth first, for the shortest counterexample.
  bool invariant_violated(int& shortest) const {
    const int d = p_.delay;
    auto key = [&](int s, int c) { return s * (d + 2) + (c + 1); };
    std::vector<int> dist(static_cast<std::size_t>(size() * (d + 2)), -1);
    std::vector<std::pair<int, int>> queue;
    auto visit = [&](int s, int c, int steps) {
      std::vector<int> counters{c};
      if (c < 0 && top(s)) counters.push_back(0);
      for (int k : counters) {
        int& at = dist[static_cast<std::size_t>(key(s, k))];
        if (at >= 0) continue;
        at = steps;
        queue.emplace_back(s, k);
      }
    };
    for (int a = 0; a < n_; ++a)
      for (int b = 0; b < n_; ++b)
        if (m_.initial(st(a)) && m_.initial(st(b)) && valid(a, b) && equal(a, b)) visit(id(a, b, 0, 0), -1, 0);
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const auto [s, c] = queue[q];
      const int steps = dist[static_cast<std::size_t>(key(s, c))];
      if (c >= d) {
        shortest = steps;
        return true;
      }
      for (int t : moves(s))
        if (eq_state(t)) visit(t, c < 0 ? -1 : std::min(c + 1, d), steps + 1);
    }
    return false;
  }

  const Problem& p_;
  const harness::Model& m_;
  int n_, k_, levels_;
};

// What the library run in the child process reports: the verdict and the
// counterexample's steps (each copy's variables, and whether the step is a
// loopback), one line each.
struct Report {
  std::string verdict;  // OK, NOT OK, UNKNOWN or ERROR
  std::string why;
  struct Step {
    bool loopback = false;
    std::map<std::string, std::string> values;  // "twin_L.x" -> "TRUE"
  };
  std::vector<Step> steps;
};

class DiagRoad : public Road {
 public:
  const char* name() const override { return "diag"; }
  const char* summary() const override {
    return "diagnosability on twin plants (ltl, invariant; bdd, sat) against a search over pairs of runs";
  }
  int regression_cases() const override { return 12; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    // Models small enough for the search over pairs of states.
    for (;;) {
      const unsigned seed = static_cast<unsigned>(rng() % 1000000007u);
      const int frozen = coin(rng, 0.3) ? 1 : 0;
      harness::Model m(seed);
      m.add_parameters(frozen);
      m.generate();
      if (m.n_states <= 36) {
        c.params["model"] = std::to_string(seed);
        c.params["frozen"] = std::to_string(frozen);
        break;
      }
    }
    c.params["history"] = coin(rng) ? "1" : "0";
    c.params["invariant"] = coin(rng, 0.4) ? "1" : "0";
    c.params["delay"] = std::to_string(c.params["invariant"] == "1" ? uniform(rng, 0, 3) : uniform(rng, -1, 3));
    c.params["sync"] = coin(rng, 0.3) ? "1" : "0";
    c.params["engine"] = coin(rng, 0.4) ? "sat" : "bdd";
    // A fixed delay of an asynchronous twin plant is counted in delta_t,
    // which these models do not have.
    c.params["async"] = c.params["delay"] == "-1" && coin(rng, 0.3) ? "1" : "0";
    const Problem p = make_problem(c);
    c.files["model.smv"] = p.model_text();
    c.files["obs.txt"] = p.observables_text();
    c.files["cond.ldc"] = p.conditions_text();
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    ws.note("library: twin plant of model.smv observing obs.txt, conditions cond.ldc, history " + c.param("history") +
            ", invariant " + c.param("invariant") + ", delay " + c.param("delay") + ", synchronised " +
            c.param("sync") + ", asynchronous " + c.param("async") + ", engine " + c.param("engine"));
    report_ = Report{};
    const ChildRun run = run_in_child(ws, [&] { return run_library(c, ws); });
    if (run.failed == "stopped at the time limit") return Answer::unknown("the library did not end in its time");
    if (!run.failed.empty()) return Answer::error("the library run: " + run.failed);
    std::istringstream in(run.text);
    std::string line;
    if (!std::getline(in, line)) return Answer::error("no report");
    const std::size_t sp = line.find(' ', line.rfind("NOT", 0) == 0 ? 4 : 0);
    report_.verdict = line.substr(0, sp);
    report_.why = sp == std::string::npos ? "" : line.substr(sp + 1);
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string w;
      words >> w;
      if (w != "step") continue;
      Report::Step s;
      words >> w;
      s.loopback = w == "loop";
      while (words >> w) {
        const std::size_t eq = w.find('=');
        if (eq != std::string::npos) s.values[w.substr(0, eq)] = w.substr(eq + 1);
      }
      report_.steps.push_back(s);
    }
    if (report_.verdict == "OK") return Answer::holds();
    if (report_.verdict == "NOT OK") return Answer::fails();
    if (report_.verdict == "UNKNOWN") return Answer::unknown(report_.why);
    if (report_.verdict == "BOUNDED") return Answer::bounded();
    return Answer::error(report_.why);
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    const Problem p = make_problem(c);
    Pairs pairs(p);
    int shortest = -1;
    shortest_ = -1;
    const bool v = pairs.violated(shortest);
    if (!v) return Answer::holds();
    shortest_ = shortest;
    return Answer::fails();
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    const Problem p = make_problem(c);
    if ((t.kind == Answer::Kind::Unknown || t.kind == Answer::Kind::Bounded) && o.kind == Answer::Kind::Fails &&
        p.engine == "sat") {
      // Induction or search up to its bound: a violation the oracle shows
      // only beyond it may be out of reach.
      if (shortest_ < 0 || shortest_ > kSatBound) {
        why = "violation beyond the bound of the SAT engine";
        return Outcome::Unknown;
      }
    }
    const Outcome out = Road::compare(c, t, o, why);
    if (out != Outcome::Agreed || t.kind != Answer::Kind::Fails) return out;
    // The counterexample, replayed on the explicit model.
    const std::string bad = replay(p);
    if (!bad.empty()) {
      why = "the counterexample does not replay: " + bad;
      return Outcome::Disagreed;
    }
    return out;
  }

 private:
  static constexpr int kSatBound = 12;

  // Builds the twin plant, loads the condition and checks its property;
  // the report's text.
  static std::string run_library(const Case& c, Workspace& ws) {
    MarvoEnv_ptr env = child_environment();
    std::string text = "ERROR the library left by a fatal report";
    protect(env, [&] { text = check(c, ws, env); });
    return text;
  }

  static std::string check(const Case& c, Workspace& ws, MarvoEnv_ptr env) {
    if (Parser_ReadDUZFromFile(env, ws.path("model.smv").c_str()) != 0) return "ERROR the model is not read";
    cmp_struct_set_read_model(cmps);
    Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
    params->history = c.param("history") == "1";
    params->asynchronous = c.param("async") == "1";
    params->observables = Diag_parseObservablesFile(env, ws.path("obs.txt").c_str(), false);
    if (Diag_build_twin_plant(env) != 0) return "ERROR the twin plant is not built";
    const std::string ldc = ws.path("cond.ldc");
    Diag_get_conditions_holder(env)->conditions = Diag_parseConditionsFile(env, ldc.c_str(), false, false);
    if (Diag_get_conditions_holder(env)->conditions == nullptr) return "ERROR the conditions are not read";
    Diag_LoadOptions_TAG options{false, c.param("sync") == "1", c.param("invariant") == "1",
                                 static_cast<double>(c.int_param("delay", -1))};
    if (!preconditions_for_LDC_are_met(env, ldc.c_str(), &options)) return "ERROR the preconditions refuse";
    if (Diag_load_conditions(env, &options) != 0) return "ERROR the conditions are not loaded";
    build_machines(env);
    auto cond = static_cast<Diag_Condition_ptr>(Slist_top(Diag_get_conditions_holder(env)->conditions));
    Prop_ptr stored = PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(env), cond->property_index);
    if (stored == nullptr) return "ERROR no property registered";
    const PropType type = Prop_get_type(stored);
    Prop_ptr prop = Prop_create_partial(env, Prop_get_expr(stored), type);
    if (c.param("engine") == "sat") {
      setup_sat(env);
      if (type == Prop_Invar) {
        Bmc_GenSolveInvar_EenSorensson(env, prop, kSatBound, 0, "", false);
      } else {
        Bmc_GenSolveLtl(env, prop, kSatBound, Bmc_Utils_GetAllLoopbacks(), true, true, 0, "");
        if (Prop_get_status(prop) == Prop_Unchecked) return "BOUNDED";
      }
    } else if (type == Prop_Ltl) {
      Ltl_CheckLtlSpec(env, prop);
    } else {
      Mc_CheckInvar(env, prop);
    }
    const Prop_Status status = Prop_get_status(prop);
    if (status == Prop_True) return "OK";
    if (status != Prop_False) return "UNKNOWN the property stays unchecked";
    std::string text = "NOT OK\n";
    if (Prop_get_trace(prop) <= 0) return text + "# no trace\n";
    TraceMgr_ptr traces = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
    Trace_ptr trace = TraceMgr_get_trace_at_index(traces, Prop_get_trace(prop) - 1);
    const Problem p = make_problem(c);
    NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    UStringMgr_ptr strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    MasterPrinter_ptr printer = static_cast<MasterPrinter_ptr>(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
    auto atom = [&](const std::string& s) {
      return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, s.c_str())),
                               Nil);
    };
    for (TraceIter s = Trace_first_iter(trace); s != TRACE_END_ITER; s = TraceIter_get_next(s)) {
      text += std::string("step ") + (Trace_step_is_loopback(trace, s) ? "loop" : "-");
      for (const char* side : {"twin_L", "twin_R"}) {
        for (const harness::Var& v : p.model.vars) {
          node_ptr name = NodeMgr_find_node(nodes, DOT, NodeMgr_find_node(nodes, DOT, Nil, atom(side)), atom(v.name));
          if (!Trace_symbol_is_assigned(trace, s, name)) continue;
          char* value = sprint_node(printer, Trace_step_get_value(trace, s, name));
          text += " " + std::string(side) + "." + v.name + "=" + value;
          MMfree(value);
        }
      }
      text += "\n";
    }
    return text;
  }

  // Replays the reported counterexample on the explicit model: each copy's
  // states and steps, the observations, and the violation itself. Empty
  // when it replays; what is wrong otherwise.
  std::string replay(const Problem& p) const {
    if (report_.steps.empty()) return "no trace";
    const harness::Model& m = p.model;
    Pairs pairs(p);
    std::vector<int> as, bs;
    for (const Report::Step& s : report_.steps) {
      for (const char* side : {"twin_L", "twin_R"}) {
        State st(m.vars.size());
        for (std::size_t k = 0; k < m.vars.size(); ++k) {
          auto it = s.values.find(std::string(side) + "." + m.vars[k].name);
          if (it == s.values.end())
            return "step " + std::to_string(as.size()) + " misses " + side + "." + m.vars[k].name;
          int v = -1;
          for (int i = 0; i < m.vars[k].size(); ++i)
            if (m.vars[k].value_text(i) == it->second) v = i;
          if (v < 0) return "value " + it->second + " of " + m.vars[k].name + " out of its type";
          st[k] = v;
        }
        (side[5] == 'L' ? as : bs).push_back(m.index_of(st));
      }
    }
    const int n = static_cast<int>(as.size());
    int loop = -1;
    for (int k = 0; k < n; ++k)
      if (report_.steps[static_cast<std::size_t>(k)].loopback) loop = k;
    // A finite counterexample: of an invariant, or of a bounded search
    // where a fixed delay is all the formula waits for.
    const bool finite = p.invariant || (p.engine == "sat" && p.delay >= 0 && loop < 0);
    if (!finite && loop < 0) return "an LTL counterexample without a loop";
    // The run of the twin plant, with the levels and h_obs_eq it implies.
    std::vector<int> ml(1, 0), mr(1, 0);
    std::vector<char> h;
    for (int k = 0; k < n; ++k) {
      const int a = as[static_cast<std::size_t>(k)], b = bs[static_cast<std::size_t>(k)];
      const std::string at = "step " + std::to_string(k);
      if (!pairs.valid(a, b)) return at + " breaks an invariant or a context";
      const bool eq = pairs.equal(a, b);
      h.push_back(static_cast<char>(eq && (k == 0 || h.back())));
      if (!p.history && !eq) return at + ": observations differ without history";
      if (k == 0) {
        if (!m.initial(m.state_of(a)) || !m.initial(m.state_of(b))) return "the first step is not initial";
        continue;
      }
      const int pa = as[static_cast<std::size_t>(k - 1)], pb = bs[static_cast<std::size_t>(k - 1)];
      int l = ml.back(), r = mr.back();
      if (h[static_cast<std::size_t>(k - 1)]) {
        auto moves = [&](int from, int to) {
          const auto& s = m.succ[static_cast<std::size_t>(from)];
          return std::find(s.begin(), s.end(), to) != s.end();
        };
        const bool left = moves(pa, a), right = moves(pb, b);
        if (p.asynchronous) {
          // One copy at least moves; the other moves or stands still.
          if (!((left && (right || pb == b)) || (right && pa == a))) return at + " is no step of the copies";
        } else if (!left || !right) {
          return at + " is no step of a copy";
        }
        pairs.rise(pa, pb, l, r);
      } else if (pa != a || pb != b) {
        return at + ": a copy moves after the observations differed";
      }
      ml.push_back(l);
      mr.push_back(r);
    }
    if (loop >= 0 &&
        (as[static_cast<std::size_t>(loop)] != as.back() || bs[static_cast<std::size_t>(loop)] != bs.back() ||
         ml[static_cast<std::size_t>(loop)] != ml.back() || mr[static_cast<std::size_t>(loop)] != mr.back() ||
         h[static_cast<std::size_t>(loop)] != h.back()))
      return "the loop does not close";
    // The violation: T at some step, and the observations equal for the
    // delay after it (forever with -1; no more asked without history in
    // LTL, where a loop suffices).
    for (int t = 0; t < n; ++t) {
      const int s = pairs.id(as[static_cast<std::size_t>(t)], bs[static_cast<std::size_t>(t)],
                             ml[static_cast<std::size_t>(t)], mr[static_cast<std::size_t>(t)]);
      if (!pairs.top(s)) continue;
      if (!finite && !p.history) return "";
      if (!finite && p.delay < 0) {
        if (h.back()) return "";
        continue;
      }
      int at = t + p.delay;
      if (at >= n) {
        if (finite) continue;
        at = loop + 1 + (at - n) % (n - 1 - loop);
      }
      if (!p.history || h[static_cast<std::size_t>(at)]) return "";
    }
    return "no step shows the top-level event with the observations equal for the delay";
  }

  Report report_;
  int shortest_ = -1;
};

HUNT_ROAD(DiagRoad);

}  // namespace
}  // namespace hunt
