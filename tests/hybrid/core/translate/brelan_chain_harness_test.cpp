// The asynchronous-to-synchronous and network-to-monolithic translations
// against an explicit-state interpreter of the network semantics: random
// discrete networks (2 or 3 processes over finite variables, strong and
// weak synchronisations with guards and conditions) compiled from Pexa
// text, translated under interleaving and step semantics, with and without
// the no-global-stutter rule, and built into BDDs. The reachable states,
// the successors of every reachable state and the LTL verdicts of the
// monolithic machine are those of the interpreter; counterexamples replay
// as lassos of the network; disjunctive partitioning changes none of
// them.
//
// The interpreter reads the generated network, never the compiled or
// translated model: every expression is drawn with its text and its
// meaning together.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/compile.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/mc/model_harness.h"
#include "translate_chain_fixture.h"

namespace {

using harness::State;

// An expression with its text in its process (local) and in main
// (global), and its meaning over the current and next global state.
struct NetExpr {
  // Module-level name such as `x0`; text() writes this form in INIT, INVAR, TRANS and the guards
  // of a weak link.
  std::string local;
  // Qualified name such as `p0.x0`; text() writes this form for a link's CONDITION, which stands
  // in main where the bare name means nothing.
  std::string global;
  // Takes current then next state. Conditions on one state are called with that state in both
  // places, so eval(s, s) is the idiom throughout.
  std::function<bool(const State&, const State&)> eval;
};

// One generated process. The index of a process in `procs` gives both its instance name (p1) and
// its module name (P1), and links refer to processes by that index.
struct NetProcess {
  std::string name;                 // p0, p1, ...
  std::vector<int> vars;            // indices of the global state
  // Holds two or three names, so indices 0 and 1 are valid in each process; the drawing of links
  // relies on that.
  std::vector<std::string> events;  // the event alphabet
  std::vector<NetExpr> init, invar;
  // An event without an entry leaves the next values of the process free, apart from its
  // invariants. The ordered map also fixes the order of the TRANS lines.
  std::map<std::string, NetExpr> moves;  // per event, a constraint on the move (none: any)
};

// A link of two events of two processes.
struct NetLink {
  // A strong link makes both events happen together or not at all; a weak one lets a side move
  // alone when the guard of the other side is false.
  bool strong;
  int p1, p2;
  std::string e1, e2;
  // Drawn for strong links as well, but text() and allowed() read them for weak links alone.
  NetExpr g1, g2;                      // guards of a weak link, in their processes
  // Null means the link is unconditional, and then no CONDITION is written and allowed() takes it
  // as true.
  std::shared_ptr<NetExpr> condition;  // over the current state, or none
};

// Draws a network, writes it as text and explores it explicitly. The order is generate(), then
// text() and explore(): generate() appends to the members and is meant to run once, and explore()
// fills the successor lists and reachable marks that the test compares with the BDDs.
class NetModel {
 public:
  explicit NetModel(unsigned seed) : rng_(seed) {}

  void generate() {
    static const char* const kEvents[] = {"a", "b", "c"};
    const int n = 2 + pick(2);
    for (int i = 0; i < n; ++i) {
      NetProcess p;
      p.name = "p" + std::to_string(i);
      const int nv = 1 + pick(2);
      for (int k = 0; k < nv; ++k) {
        harness::Var v;
        // Kind 0 is a boolean and kind 2 a range, as text() writes them; the range is 0..1 or
        // 0..2.
        v.kind = pick(2) == 0 ? 0 : 2;
        v.lo = 0;
        v.hi = v.kind == 0 ? 0 : 1 + pick(2);
        v.name = p.name + ".x" + std::to_string(k);
        // The index is taken before the variable is pushed, so it is the position the variable is
        // about to get. `locals` grows in step with m.vars and must stay parallel to it.
        p.vars.push_back(static_cast<int>(m.vars.size()));
        locals.push_back("x" + std::to_string(k));
        m.vars.push_back(v);
      }
      const int ne = 2 + pick(2);
      for (int e = 0; e < ne; ++e) p.events.push_back(kEvents[e]);
      procs.push_back(p);
    }
    for (NetProcess& p : procs) {
      if (chance(0.6)) p.init.push_back(condition(p, 1));
      // The invariant may be false everywhere, for instance when both atoms come out as `x0 < 0`.
      // The network then has no initial state and the reachable set is empty on the explicit side.
      if (chance(0.3)) p.invar.push_back(disjunction(atom(p, false), atom(p, false)));
      for (const std::string& e : p.events) {
        if (chance(0.8)) p.moves[e] = transition(p);
      }
    }
    // Every event takes part in one link at most, so that no chain of
    // links closes over a third process.
    std::set<std::pair<int, std::string>> used;
    // Between one try and as many as there are processes. The first try cannot clash, so a network
    // has at least one link; later ones may be dropped.
    const int tries = 1 + pick(static_cast<int>(procs.size()));
    for (int t = 0; t < tries; ++t) {
      NetLink l;
      l.p1 = pick(static_cast<int>(procs.size()));
      l.p2 = pick(static_cast<int>(procs.size()) - 1);
      // Skips p1 without a second draw. With three processes and p1 = 1, the draws 0 and 1 become
      // processes 0 and 2, so the two ends of a link differ.
      if (l.p2 >= l.p1) ++l.p2;
      l.e1 = procs[static_cast<size_t>(l.p1)].events[static_cast<size_t>(pick(2))];
      l.e2 = procs[static_cast<size_t>(l.p2)].events[static_cast<size_t>(pick(2))];
      // A try that hits an event already linked is dropped, not redrawn.
      if (used.count({l.p1, l.e1}) != 0 || used.count({l.p2, l.e2}) != 0) continue;
      used.insert({l.p1, l.e1});
      used.insert({l.p2, l.e2});
      l.strong = chance(0.5);
      l.g1 = chance(0.4) ? truth() : condition(procs[static_cast<size_t>(l.p1)], 0);
      l.g2 = chance(0.4) ? truth() : condition(procs[static_cast<size_t>(l.p2)], 0);
      if (chance(0.3)) {
        // The condition reads the variables of one of the two linked processes, although it is
        // written in main.
        const int which = chance(0.5) ? l.p1 : l.p2;
        l.condition = std::make_shared<NetExpr>(condition(procs[static_cast<size_t>(which)], 0));
      }
      links.push_back(l);
    }
  }

  // The Pexa text of the network with the LTL properties in main.
  std::string text(const std::vector<std::string>& ltl) const {
    std::string out;
    for (size_t i = 0; i < procs.size(); ++i) {
      const NetProcess& p = procs[i];
      out += "MODULE P" + std::to_string(i) + "(EVENT)\nVAR\n";
      for (int v : p.vars) {
        const harness::Var& var = m.vars[static_cast<size_t>(v)];
        // Inside the module the variable goes by its local name; m.vars holds the qualified one.
        out += "  " + locals[static_cast<size_t>(v)] + " : " +
               (var.kind == 0 ? std::string("boolean") : "0.." + std::to_string(var.hi)) + ";\n";
      }
      out += "EVENT ";
      for (size_t e = 0; e < p.events.size(); ++e) out += (e > 0 ? ", " : "") + p.events[e];
      out += ";\n";
      for (const NetExpr& e : p.init) out += "INIT " + e.local + "\n";
      for (const NetExpr& e : p.invar) out += "INVAR " + e.local + "\n";
      // The event equality is the premise, so the constraint says nothing about other events or a
      // stutter. A line reads like `TRANS EVENT = a -> next(x0)`.
      for (const auto& [event, c] : p.moves) out += "TRANS EVENT = " + event + " -> " + c.local + "\n";
      out += "\n";
    }
    out += "MODULE main\nVAR\n";
    for (size_t i = 0; i < procs.size(); ++i) {
      out += "  " + procs[i].name + " : process P" + std::to_string(i) + "(EVENT);\n";
    }
    for (const NetLink& l : links) {
      const std::string p1 = procs[static_cast<size_t>(l.p1)].name;
      const std::string p2 = procs[static_cast<size_t>(l.p2)].name;
      const std::string c = l.condition ? " CONDITION (" + l.condition->global + ")" : "";
      if (l.strong) {
        out += "SYNC " + p1 + ", " + p2 + " EVENTS " + l.e1 + ", " + l.e2 + c + ";\n";
      } else {
        out += "WEAK " + p1 + ", " + p2 + " CAN_DO (" + l.e1 + ", " + l.e2 + ", " + l.g1.local + ", " + l.g2.local +
               ")" + c + ";\n";
      }
    }
    for (const std::string& f : ltl) out += "LTLSPEC " + f + "\n";
    return out;
  }

  // ---- The explicit network ----
  // A move of process i on event e from s (its part of s' given): the
  // invariant now and next and the event's constraint.
  bool move(size_t i, const std::string& e, const State& s, const State& t) const {
    const NetProcess& p = procs[i];
    // The process's own variables are the only ones read here, so it does not matter that the
    // processes after i still have their old values in t. A stutter skips this test: it changes
    // nothing, and reached states already satisfy the invariants.
    for (const NetExpr& c : p.invar) {
      if (!c.eval(s, s) || !c.eval(t, t)) return false;
    }
    auto it = p.moves.find(e);
    // Without a constraint on the event, any next values that keep the invariant will do.
    return it == p.moves.end() || it->second.eval(s, t);
  }
  // Whether some link ties event w of process q to process p, whichever end of the link q is. It
  // looks at the link itself, not at whether p takes its event.
  bool shared(int q, const std::string& w, int p) const {
    for (const NetLink& l : links) {
      if ((l.p1 == q && l.e1 == w && l.p2 == p) || (l.p2 == q && l.e2 == w && l.p1 == p)) return true;
    }
    return false;
  }
  // Whether the choice of actions (an event, or "" for a stutter, per
  // process) is allowed in s by the links and the discipline.
  bool allowed(const std::vector<std::string>& act, const State& s, bool step, bool avoid) const {
    for (const NetLink& l : links) {
      // A stutter is the empty string and so differs from each event name: g and h are false for
      // an idle process.
      const bool g = act[static_cast<size_t>(l.p1)] == l.e1;
      const bool h = act[static_cast<size_t>(l.p2)] == l.e2;
      const bool c = !l.condition || l.condition->eval(s, s);
      if (l.strong) {
        // For a strong link of a in p0 and b in p1, the choice {a, ""} is refused, {a, b} needs
        // the condition, and {c, ""} passes because neither linked event occurs.
        if (g != h || (g && !c)) return false;
        continue;
      }
      // Guards are read in the current state, before any process moves.
      const bool g1 = l.g1.eval(s, s);
      const bool g2 = l.g2.eval(s, s);
      // When the guard of the partner holds, the partner has to join. With g1 true and g2 false,
      // {"", e2} is refused here while {e1, ""} passes.
      if ((g && g2 && !h) || (h && g1 && !g)) return false;
      // When the guard of the partner is false, the partner must be idle: it may not even take an
      // unrelated event. Together with the line above, both linked events occur at once just when
      // both guards hold.
      if ((g && !g2 && !act[static_cast<size_t>(l.p2)].empty()) ||
          (h && !g1 && !act[static_cast<size_t>(l.p1)].empty()))
        return false;
      // On a weak link the condition also binds a side that moves alone.
      if ((g || h) && !c) return false;
    }
    if (avoid) {
      bool someone = false;
      for (const std::string& a : act) someone = someone || !a.empty();
      if (!someone) return false;
    }
    // Interleaving: two processes may be active together just when the event of each is linked to
    // the other. Both orders of the pair are needed. With a of p0 linked to b of p1, the choice
    // {a, c} passes for q = 0, since a is shared with p1, and falls for q = 1, since c is not
    // shared with p0.
    if (!step) {
      for (size_t p = 0; p < act.size(); ++p) {
        for (size_t q = 0; q < act.size(); ++q) {
          if (q == p || act[q].empty()) continue;
          if (!shared(static_cast<int>(q), act[q], static_cast<int>(p)) && !act[p].empty()) return false;
        }
      }
    }
    return true;
  }

  bool initial(const State& s) const {
    for (const NetProcess& p : procs) {
      for (const NetExpr& c : p.init) {
        if (!c.eval(s, s)) return false;
      }
      for (const NetExpr& c : p.invar) {
        if (!c.eval(s, s)) return false;
      }
    }
    return true;
  }

  // Fills m's successor lists, initial states and reachable set.
  void explore(bool step, bool avoid) {
    // The state space is the product of the variable sizes, so two variables of three values give
    // 9 states. Each state is a number that state_of() and index_of() convert.
    m.n_states = 1;
    for (const harness::Var& v : m.vars) m.n_states *= v.size();
    // Only states that get reached have their list filled; an unreached state keeps an empty one,
    // so its successors must not be compared with the machine.
    m.succ.assign(static_cast<size_t>(m.n_states), {});
    m.reach.assign(static_cast<size_t>(m.n_states), 0);
    std::vector<int> queue;
    for (int i = 0; i < m.n_states; ++i) {
      if (initial(m.state_of(i))) {
        m.reach[static_cast<size_t>(i)] = 1;
        queue.push_back(i);
      }
    }
    // Breadth-first search over a queue that grows while it is read: the size is taken anew each
    // round, and entries stay in place. The search ends because a state is queued only when its
    // reach mark is first set.
    for (size_t q = 0; q < queue.size(); ++q) {
      const State s = m.state_of(queue[q]);
      // A set, since different choices of actions can lead to the same state; the successor list
      // comes out ascending and without duplicates.
      std::set<int> next;
      std::vector<std::string> act(procs.size());
      // successors() expects t to start as a copy of s: a process that stutters leaves its part of
      // t untouched.
      State t = s;
      successors(s, step, avoid, 0, act, t, next);
      for (int j : next) {
        m.succ[static_cast<size_t>(queue[q])].push_back(j);
        if (!m.reach[static_cast<size_t>(j)]) {
          m.reach[static_cast<size_t>(j)] = 1;
          queue.push_back(j);
        }
      }
    }
    auto init = std::make_shared<harness::Prop>();
    init->text = "";
    // The closure keeps a pointer to this object, so the network must stay where it is for as long
    // as m.init is used.
    init->eval = [this](const State& s, const State&) { return initial(s); };
    m.init = init;
  }

  // Public because the test hands it to the comparison and replay helpers; its variables are
  // filled by generate(), its state tables by explore().
  harness::Model m{0};
  std::vector<NetProcess> procs;
  std::vector<NetLink> links;
  std::vector<std::string> locals;  // the name of each global variable in its process

 private:
  // Every action of process i onwards (each with every next local state).
  void successors(const State& s, bool step, bool avoid, size_t i, std::vector<std::string>& act, State& t,
                  std::set<int>& out) const {
    if (i == procs.size()) {
      // The links are tested here, once each process has its action, because they relate the
      // actions of several processes.
      if (allowed(act, s, step, avoid)) out.insert(m.index_of(t));
      return;
    }
    // The stutter is tried first, while the process's part of t still equals s.
    act[i] = "";
    successors(s, step, avoid, i + 1, act, t, out);
    for (const std::string& e : procs[i].events) {
      act[i] = e;
      each_local(i, 0, t, [&] {
        // A local move that breaks the invariant or the event's constraint is cut off before the
        // later processes are enumerated.
        if (move(i, e, s, t)) successors(s, step, avoid, i + 1, act, t, out);
      });
    }
    // On return the process is idle and its part of t is that of s again, which the caller needs
    // before it tries its next value.
    act[i] = "";
    for (int v : procs[i].vars) t[static_cast<size_t>(v)] = s[static_cast<size_t>(v)];
  }
  // Runs body for every value of process i's variables from the k-th.
  void each_local(size_t i, size_t k, State& t, const std::function<void()>& body) const {
    if (k == procs[i].vars.size()) {
      body();
      return;
    }
    const auto v = static_cast<size_t>(procs[i].vars[k]);
    // The old value is put back after the loop, so t leaves each level as it came.
    const int held = t[v];
    for (int x = 0; x < m.vars[v].size(); ++x) {
      t[v] = x;
      each_local(i, k + 1, t, body);
    }
    t[v] = held;
  }

  // Uniform over 0 to n - 1, both included; n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  static NetExpr truth() {
    return {"TRUE", "TRUE", [](const State&, const State&) { return true; }};
  }
  // A test of one variable of the process: a boolean by itself, a range compared with a constant.
  // With next_state both texts are wrapped in next() and the meaning reads t instead of s.
  NetExpr atom(const NetProcess& p, bool next_state) {
    const int k = p.vars[static_cast<size_t>(pick(static_cast<int>(p.vars.size())))];
    const harness::Var& v = m.vars[static_cast<size_t>(k)];
    const auto i = static_cast<size_t>(k);
    auto wrap = [next_state](const std::string& n) { return next_state ? "next(" + n + ")" : n; };
    const std::string local = wrap(locals[i]);
    const std::string global = wrap(v.name);
    // The index and flag are captured by value, as the closure outlives this call.
    auto value = [i, next_state](const State& s, const State& t) { return next_state ? t[i] : s[i]; };
    if (v.kind == 0) return {local, global, [value](const State& s, const State& t) { return value(s, t) != 0; }};
    const int c = pick(v.size());
    // With c = 0 this is `x < 0`, which no state satisfies. Such constant atoms are valid draws.
    // Value numbers and printed constants coincide because lo is 0.
    if (chance(0.3)) {
      const std::string r = " < " + std::to_string(c);
      return {local + r, global + r, [value, c](const State& s, const State& t) { return value(s, t) < c; }};
    }
    const std::string r = " = " + std::to_string(c);
    return {local + r, global + r, [value, c](const State& s, const State& t) { return value(s, t) == c; }};
  }
  static NetExpr disjunction(const NetExpr& a, const NetExpr& b) {
    // The functions are copied out so that the closure does not refer to the operands, which are
    // often temporaries.
    auto f = a.eval;
    auto g = b.eval;
    return {"(" + a.local + " | " + b.local + ")", "(" + a.global + " | " + b.global + ")",
            [f, g](const State& s, const State& t) { return f(s, t) || g(s, t); }};
  }
  NetExpr condition(const NetProcess& p, int depth) {
    // Depth 0 gives a plain atom. The depth falls by one at each level, which bounds the
    // recursion; an init constraint has at most one connective.
    if (depth == 0 || chance(0.4)) return atom(p, false);
    const int kind = pick(3);
    // Left and right are drawn in separate statements, which fixes the order in which they consume
    // random numbers.
    NetExpr left = condition(p, depth - 1);
    if (kind == 2) {
      auto f = left.eval;
      return {"!(" + left.local + ")", "!(" + left.global + ")",
              [f](const State& s, const State& t) { return !f(s, t); }};
    }
    NetExpr right = condition(p, depth - 1);
    if (kind == 1) return disjunction(left, right);
    auto f = left.eval;
    auto g = right.eval;
    return {"(" + left.local + " & " + right.local + ")", "(" + left.global + " & " + right.global + ")",
            [f, g](const State& s, const State& t) { return f(s, t) && g(s, t); }};
  }
  // A choice of next values, under a guard now and then, or a copy.
  NetExpr transition(const NetProcess& p) {
    NetExpr choice = atom(p, true);
    if (chance(0.5)) choice = disjunction(choice, atom(p, true));
    if (chance(0.3)) {
      const int k = p.vars[static_cast<size_t>(pick(static_cast<int>(p.vars.size())))];
      const auto i = static_cast<size_t>(k);
      const std::string l = locals[i];
      const std::string g = m.vars[i].name;
      // The copy is one more alternative of the disjunction: it allows the old value to be kept
      // but does not require it.
      choice = disjunction(choice, {"next(" + l + ") = " + l, "next(" + g + ") = " + g,
                                    [i](const State& s, const State& t) { return s[i] == t[i]; }});
    }
    if (chance(0.4)) {
      NetExpr guard = condition(p, 0);
      auto gv = guard.eval;
      auto cv = choice.eval;
      // When the guard is false in the current state the move is unconstrained. For `(x0 ->
      // next(x0))` a state with x0 = 0 allows either next value. The guard is evaluated with s
      // twice since it concerns the current state.
      return {"(" + guard.local + " -> " + choice.local + ")", "(" + guard.global + " -> " + choice.global + ")",
              [gv, cv](const State& s, const State& t) { return !gv(s, s) || cv(s, t); }};
    }
    return choice;
  }

  std::mt19937 rng_;
};

class ChainHarnessTest : public TranslateChainTest, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    // The status object refers to components of the translated model, so it goes before the base
    // fixture takes down its own state.
    status_.reset();
    TranslateChainTest::TearDown();
  }

  // Compiles, translates and builds the BDD machine of the monolithic
  // model; false after a failure.
  bool build(const std::string& text, bool step, bool avoid, bool disjunctive) {
    if (compile(text, true) != 0) {
      ADD_FAILURE() << "compile: " << errors();
      return false;
    }
    // The second translation works on the result of the first; the short circuit keeps it from
    // running after a failure.
    if (BrelanTranslate_async2sync(env, step, avoid) != 0 || BrelanTranslate_net2mono(env, disjunctive) != 0) {
      ADD_FAILURE() << "translate: " << errors();
      return false;
    }
    BrelanTranslateBase_ptr n2m = BRELAN_TRANSLATE_BASE(BrelanTranslate_get_net2mono(env));
    // From here on the handles come from the environment of the monolithic model, not from `env`,
    // which still holds the network.
    mono = BrelanTranslateBase_get_dst_env(n2m);
    status_.emplace(BrelanTranslateBase_get_dst_cmps(n2m));
    sexp = static_cast<SexpFsm_ptr>(BrelanTranslateBase_get_dst_model(n2m));
    // Catches what the build reports, so that a failure can show it.
    TeldStreamCapture warnings(TeldStreamCapture::error_of(MarvoEnv_get_stream_mgr(mono)));
    if (Compile_build_model(mono, -1) != 0) {
      ADD_FAILURE() << "BDD machine: " << warnings.take();
      return false;
    }
    fsm = MarvoEnv_get_bdd_fsm(mono);
    enc = MarvoEnv_get_bdd_enc(mono);
    dd = BddEnc_get_dd_manager(enc);
    return true;
  }

  // Turns a value number into a node: TRUE or FALSE for a boolean, otherwise the number lo + x.
  // states_of() does the reverse.
  node_ptr value_node(const harness::Var& v, int x) {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(mono);
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(mono);
    if (v.kind == 0) return x != 0 ? ExprMgr_true(em) : ExprMgr_false(em);
    return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v.lo + x), Nil);
  }
  node_ptr var_node(const harness::Var& v) {
    // Cuts `p0.x1` into `p0` and `x1`, the two parts under which the monolithic model knows the
    // variable.
    const size_t dot = v.name.find('.');
    return name(mono, v.name.substr(0, dot).c_str(), v.name.substr(dot + 1).c_str());
  }
  // The BDD of one explicit state (referenced).
  bdd_handle state_bdd(const harness::Model& m, int index) {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(mono);
    const State s = m.state_of(index);
    node_ptr e = ExprMgr_true(em);
    for (size_t k = 0; k < m.vars.size(); ++k) {
      // A state is the conjunction of one equation per variable, so it fixes each variable of the
      // network. The caller frees the resulting BDD.
      e = ExprMgr_and(em, e, ExprMgr_equal(em, var_node(m.vars[k]), value_node(m.vars[k], s[k]), nullptr));
    }
    return BddEnc_expr_to_bdd(enc, e, Nil);
  }
  // Whether the BDD set holds exactly the explicit states (numbers) among
  // all valid states.
  testing::AssertionResult same_states(const harness::Model& m, bdd_handle set, const std::vector<int>& states) {
    std::vector<int> in;
    // Each state number is tried, not just the expected ones, so a surplus state in the BDD shows
    // up as well as a missing one. The set itself stays with the caller.
    for (int i = 0; i < m.n_states; ++i) {
      bdd_handle b = state_bdd(m, i);
      if (bdd_entailed(dd, b, set)) in.push_back(i);
      bdd_free(dd, b);
    }
    // The numbers collected above ascend, so the expected ones are sorted before the comparison;
    // they must hold no duplicates.
    std::vector<int> expected = states;
    std::sort(expected.begin(), expected.end());
    if (in == expected) return testing::AssertionSuccess();
    auto show = [](const std::vector<int>& v) {
      std::string t;
      for (int i : v) t += " " + std::to_string(i);
      return t;
    };
    return testing::AssertionFailure() << "BDD:" << show(in) << "; explicit:" << show(expected);
  }
  // The explicit state of every step of a trace, -1 where it names none.
  std::vector<int> states_of(const harness::Model& m, Trace_ptr t) {
    std::vector<int> out;
    for (TraceIter step = Trace_first_iter(t); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
      State s(m.vars.size());
      bool ok = true;
      for (size_t k = 0; k < m.vars.size(); ++k) {
        node_ptr value = Trace_step_get_value(t, step, var_node(m.vars[k]));
        if (value == Nil) {
          // One variable without a value is enough to make the step unusable; it becomes -1, which
          // replays() refuses.
          ok = false;
          break;
        }
        s[k] = m.vars[k].kind == 0 ? (node_get_type(value) == TRUE ? 1 : 0) : node_get_int(value) - m.vars[k].lo;
      }
      out.push_back(ok ? m.index_of(s) : -1);
    }
    return out;
  }
  // Whether the trace is a lasso of the network on which f fails.
  testing::AssertionResult replays(const harness::Model& m, const harness::FormulaPtr& f, Trace_ptr t) {
    std::vector<int> states = states_of(m, t);
    if (states.empty() || states[0] < 0 || !m.initial(m.state_of(states[0]))) {
      return testing::AssertionFailure() << "no initial state";
    }
    for (size_t i = 1; i < states.size(); ++i) {
      // The index is valid because states[0] was checked above and each later state was checked in
      // the round before. The lists are those of explore(), so that must have run with the same
      // discipline.
      const auto& succ = m.succ[static_cast<size_t>(states[i - 1])];
      if (states[i] < 0 || std::find(succ.begin(), succ.end(), states[i]) == succ.end()) {
        return testing::AssertionFailure() << "step " << i << " is no move of the network";
      }
    }
    int loop = -1;
    int k = 0;
    // A second walk over the trace, numbered like `states`; the first step marked as a loopback is
    // taken.
    for (TraceIter step = Trace_first_iter(t); !TraceIter_is_end(step); step = TraceIter_get_next(step), ++k) {
      if (Trace_step_is_loopback(t, step) && loop < 0) loop = k;
    }
    // The last state must repeat the state at the loop. For states 4 7 2 7 with the loop at 1, the
    // prefix is 4 and the cycle is 7 2, with the repeated 7 left off.
    if (loop < 0 || states.size() < 2 || states.back() != states[static_cast<size_t>(loop)]) {
      return testing::AssertionFailure() << "no loop back";
    }
    std::vector<int> prefix(states.begin(), states.begin() + loop);
    std::vector<int> cycle(states.begin() + loop, states.end() - 1);
    if (m.ltl_on_lasso(f, prefix, cycle)) return testing::AssertionFailure() << "the formula holds on the lasso";
    return testing::AssertionSuccess();
  }

  // Fills the print callback of the specification, so that the check writes no formula through it.
  static void print_nothing(OStream_ptr, void*) {}

  // These five handles are set by build() and hold for its latest machine; use them only after it
  // returned true.
  MarvoEnv_ptr mono = nullptr;
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr fsm = nullptr;
  BddEnc_ptr enc = nullptr;
  DDMgr_ptr dd = nullptr;

 private:
  // Empty until a build gets past both translations; each later build replaces it.
  std::optional<CompileStatus> status_;
};

// The parameter is the discipline: bit 0 the step semantics, bit 1 the
// no-global-stutter rule.
TEST_P(ChainHarnessTest, MonolithicMachineIsTheNetwork) {
  int agreed = 0;
  int models = 0;
  int violated = 0;
  const bool step = (GetParam() & 1) != 0;
  const bool avoid = (GetParam() & 2) != 0;
  for (unsigned seed = 0; seed < 6; ++seed) {
    // Each model monolithic, and once more partitioned.
    NetModel net(9100U + 100U * static_cast<unsigned>(GetParam()) + seed);
    net.generate();
    // The formulas are drawn after generate(), when the variables exist, and the braces fix the
    // order of the two draws.
    std::vector<harness::FormulaPtr> ltl = {net.m.ltl(2), net.m.ltl(3)};
    std::vector<std::string> texts;
    for (const auto& f : ltl) texts.push_back(harness::text_of(f));
    const std::string text = net.text(texts);
    SCOPED_TRACE(text);
    SCOPED_TRACE("step " + std::to_string(step) + " avoid " + std::to_string(avoid));
    // The explicit side is computed once and serves both builds, as partitioning must not change
    // the behaviour.
    net.explore(step, avoid);
    std::vector<int> reachable;
    for (int i = 0; i < net.m.n_states; ++i) {
      if (net.m.reach[static_cast<size_t>(i)]) reachable.push_back(i);
    }
    for (const bool disjunctive : {false, true}) {
      SCOPED_TRACE(disjunctive ? "disjunctive" : "monolithic");
      // The first machine uses the fixture as set up; each later round, a refused one included,
      // starts from a fresh environment.
      if (models > 0) restart();
      if (disjunctive && step) {
        // The vectors are interleaved moves: refused rather than a machine
        // without the moves of several processes together.
        ASSERT_EQ(compile(text, true), 0) << errors();
        ASSERT_EQ(BrelanTranslate_async2sync(env, step, avoid), 0) << errors();
        EXPECT_EQ(BrelanTranslate_net2mono(env, true), 1);
        EXPECT_EQ(errors(),
                  "Cannot apply the disjunctive partitioning to the step semantics of the async2sync "
                  "transformation!\n");
        EXPECT_FALSE(BrelanTranslate_has_net2mono(env));
        continue;
      }
      // Refused combinations are not counted: a full run has 12 machines under interleaving and 6
      // under step semantics.
      ++models;
      ASSERT_TRUE(build(text, step, avoid, disjunctive));
      bdd_handle reach = BddFsm_get_reachable_states(fsm);
      EXPECT_TRUE(same_states(net.m, reach, reachable));
      bdd_free(dd, reach);
      // Limited to reachable states, because explore() recorded successors for no others.
      for (int i : reachable) {
        bdd_handle s = state_bdd(net.m, i);
        bdd_handle image = BddFsm_get_forward_image(fsm, s);
        EXPECT_TRUE(same_states(net.m, image, net.m.succ[static_cast<size_t>(i)])) << "successors of " << i;
        bdd_free(dd, image);
        bdd_free(dd, s);
      }
      // The properties came down the chain with the model.
      PropDbAccessor_ptr db = MarvoEnv_get_prop_db(mono);
      NodeList_ptr props = PropDbAccessor_get_props_of_type(db, Prop_Ltl);
      // Fatal on a mismatch, since the loop below indexes `ltl` by position and relies on the
      // database keeping the order of the LTLSPEC lines.
      ASSERT_EQ(NodeList_get_length(props), static_cast<int>(ltl.size()));
      int k = 0;
      ListIter it;
      NODE_LIST_FOREACH(props, it) {
        const harness::FormulaPtr& f = ltl[static_cast<size_t>(k++)];
        SCOPED_TRACE(harness::text_of(f));
        auto* p = static_cast<Prop_ptr>(NodeList_get_elem_at(props, it));
        McSpec spec{};
        spec.kind = "LTL";
        spec.print = print_nothing;
        TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(mono)));
        TeldStreamCapture warnings(TeldStreamCapture::error_of(MarvoEnv_get_stream_mgr(mono)));
        // An error raised while flattening or checking ends the protected block and leaves `flat`
        // false, so it appears as a test failure with the captured text.
        const bool flat = ErrorMgr_protect(MarvoEnv_get_error_mgr(mono), [&] {
          spec.formula = Compile_FlattenSexp(MarvoEnv_get_symb_table(mono), Prop_get_expr(p), Nil);
          Ltl_check_ltl_spec_on(mono, fsm, sexp, &spec);
        });
        ASSERT_TRUE(flat) << warnings.take();
        // The search is bounded, so finding nothing proves nothing. A lasso found obliges the
        // checker to report a violation; a violation reported without one is judged by the replay
        // instead.
        const bool found = net.m.ltl_violation_found(f, 5, 5000);
        if (found) {
          EXPECT_EQ(spec.status, 3) << "the interpreter found a violating lasso";
        }
        if (spec.status == 3) {
          ++violated;
          // spec.trace counts from 1 and the manager from 0, so trace 1 is index 0. A value of 0
          // gives null and fails the assertion below.
          Trace_ptr t =
              spec.trace > 0 ? TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(mono), spec.trace - 1) : nullptr;
          ASSERT_NE(t, nullptr);
          EXPECT_TRUE(replays(net.m, f, t));
        }
        // The one disagreement is a lasso found by the interpreter while the checker reports no
        // violation.
        agreed += (!found || spec.status == 3) ? 1 : 0;
      }
      NodeList_destroy(props);
      errors();
    }
  }
  std::printf(
      "discipline %d: %d machines agree with the network interpreter on their states; %d LTL verdicts "
      "agree, %d counterexamples replayed\n",
      GetParam(), models, agreed, violated);
}

// 0 is plain interleaving, 1 step semantics, 2 interleaving without the global stutter, 3 step
// semantics without it.
INSTANTIATE_TEST_SUITE_P(Disciplines, ChainHarnessTest, ::testing::Values(0, 1, 2, 3));

}  // namespace
