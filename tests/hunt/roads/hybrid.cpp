// Road "hybrid": refinement checks in hybrid time (auto and ic3, both
// K-Zeno, SMT bmc and bdd) on random hierarchies over boolean ports,
// against the hunts' tableau on each obligation read over the discretised
// run; every counterexample is read back and shown to violate the
// obligation along a run that lets time pass infinitely often. The
// consistency check of each contract (assumption and guarantee together)
// runs after them, against the tableau over the same runs. Two further
// families: a leaf whose continuous ports drift at constant rates (rising
// or falling for ever) under a goal over a linear form of them, and a leaf
// whose event happens once under a goal over its clock (time_since after
// the last event); each goal's refinement, and the consistency of goal and
// leaf together, are worked out from the form's ray.
#include <optional>
#include <string>

#include "contracts.h"
#include "drift.h"
#include "hunt.h"
#include "readback.h"

namespace hunt {
namespace {

using contracts::Hierarchy;
using ltl::Op;
using ltl::Pool;

// The discretised run over boolean ports: each step is a discrete one (no
// time passes, variable `d` of the step's first point) or a time elapse,
// which keeps every port and goes from a time point (`tp`) to an open
// interval or back; time passes infinitely often. On it X f is "a discrete
// step follows and f holds after it", Y f "a discrete step led here from a
// point where f held".
int discretised(Pool& pool, int f, int d) {
  const Pool::Node n = pool.node(f);
  auto sub = [&](int g) { return g < 0 ? g : discretised(pool, g, d); };
  switch (n.op) {
    case Op::True:
    case Op::False:
    case Op::Var:
      return f;
    case Op::Next:
      return pool.mk_and(pool.var(d), pool.unary(Op::Next, sub(n.a)));
    case Op::Yesterday:
      return pool.unary(Op::Yesterday, pool.mk_and(pool.var(d), sub(n.a)));
    default:
      break;
  }
  return n.b < 0 ? pool.unary(n.op, sub(n.a)) : pool.binary(n.op, sub(n.a), sub(n.b));
}

// The runs of the discretised model over `ports` port variables (0..ports-1),
// d = ports and tp = ports + 1. Without continuous ports the bdd engine
// reads a run as steps alone (`points` false: any step may follow a time
// elapse); the others also alternate time points and open intervals, and a
// discrete step leaves a time point for a time point.
int hybrid_runs(Pool& pool, int ports, bool points) {
  const int d = pool.var(ports), tp = pool.var(ports + 1);
  auto X = [&](int g) { return pool.unary(Op::Next, g); };
  auto G = [&](int g) { return pool.unary(Op::Globally, g); };
  const int ntp = pool.mk_not(tp), nd = pool.mk_not(d);
  int frame = pool.constant(true);
  for (int v = 0; v < ports; ++v) frame = pool.mk_and(frame, pool.binary(Op::Iff, pool.var(v), X(pool.var(v))));
  int runs = pool.mk_and(G(pool.mk_implies(nd, frame)), G(pool.unary(Op::Future, nd)));
  if (!points) return pool.mk_and(runs, G(tp));
  int step = pool.mk_and(pool.mk_and(tp, d), X(tp));
  step = pool.mk_or(step, pool.mk_and(pool.mk_and(tp, nd), X(ntp)));
  step = pool.mk_or(step, pool.mk_and(pool.mk_and(ntp, nd), X(tp)));
  return pool.mk_and(runs, pool.mk_and(tp, G(step)));
}

// Whether f reads variable v.
bool mentions(const Pool& pool, int f, int v, std::vector<char>& seen) {
  if (f < 0 || seen[static_cast<std::size_t>(f)]) return false;
  seen[static_cast<std::size_t>(f)] = 1;
  const Pool::Node& n = pool.node(f);
  if (n.op == Op::Var) return n.var == v;
  return mentions(pool, n.a, v, seen) || mentions(pool, n.b, v, seen);
}

// The length of a violating run as the SMT bounded engine counts it. The
// engine checks the property rewritten with delayed monitors: each part
// that reads the step's kind (d, which the discretised X and Y read) is
// replaced by a state variable holding its value on the step that led to
// the state (true in the first one), and a bound of k counts k states of
// that model. A lasso closes where every state variable matches, monitors
// included: a witness whose loop goes back to the first state, or is
// entered and closed by steps that differ in their ports or kind, is there
// only with its loop start one step later, one state more. Comparing the
// whole letter is safe whatever the monitors are, as each is a function of
// it.
int engine_length(const ltl::Lasso& w, int ports, bool monitors) {
  const int n = w.length();
  if (!monitors || n == 0) return n;
  if (w.loop >= 1) {
    const auto& entry = w.values[static_cast<std::size_t>(w.loop - 1)];
    const auto& last = w.values[static_cast<std::size_t>(n - 1)];
    if (std::equal(entry.begin(), entry.begin() + ports + 1, last.begin())) return n;
  }
  return n + 1;
}

class HybridRoad : public Road {
 public:
  const char* name() const override { return "hybrid"; }
  const char* summary() const override {
    return "refinement in hybrid time (auto, ic3, bmc, bdd) against an LTL tableau of the discretised run; traces "
           "replayed";
  }
  std::vector<std::uint64_t> regression_seeds() const override { return {1, 2, 3, 4, 5, 6, 7, 8}; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    c.params["shape"] = std::to_string(rng());
    c.files["spec.qct"] = make(c).qct();
    static const std::vector<std::string> engines{"auto", "ic3", "bmc", "bdd"};
    c.params["engine"] = pick(rng, engines);
    c.params["bound"] = std::to_string(uniform(rng, 4, 12));
    // Drawn last: the tableau cases of a seed stay those it drew before.
    const int family = uniform(rng, 0, 4);
    if (family >= 3) {
      static const std::vector<std::string> kzeno{"auto", "ic3"};
      c.params["engine"] = pick(rng, kzeno);
      c.params["family"] = family == 3 ? "drift" : "since";
      drift::Shape shape = drift::random_shape(rng, {"y", "z"});
      if (family == 4) {
        // The clock of e from the point after its one occurrence: 0, rate 1.
        shape.vars = {"time_since(e)"};
        shape.start = {0};
        shape.rate = {1};
        shape.coef = {1};
      }
      drift::store(shape, c);
      c.files = ray_files(c);
    }
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    if (!c.param("family").empty()) return ray_under_test(c, ws);
    const std::string engine = c.param("engine");
    std::string cmd = "teld_check_refinement -i spec.qct -a " + engine;
    if (engine == "bmc") cmd += " -k " + c.param("bound");
    // The consistency check comes after the refinement, and the traces are
    // read back last: the consistency's witnesses are numbered after the
    // counterexamples.
    std::string consistency;
    if (auto failed = run_checks(ws,
                                 readback::with_xml(cmd) + "\necho " + kConsistencyMark +
                                     "\nteld_check_consistency -j\n" + readback::script(contracts::kMostTraces),
                                 &consistency)) {
      return *failed;
    }
    consistency_ = consistency_answers(consistency);
    return Answer::holds();
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    if (!c.param("family").empty()) return drift::load(c).holds() ? Answer::holds() : Answer::fails();
    Hierarchy h = make(c);
    obligations_ = contracts::obligations(h);
    pool_ = std::move(h.pool);
    sat_.clear();
    lengths_.clear();
    for (auto& ob : obligations_) {
      const int ports = ob.variables();
      const int obligation = discretised(pool_, ob.formula, ports);
      std::vector<char> seen(static_cast<std::size_t>(pool_.size()), 0);
      const bool monitors = mentions(pool_, obligation, ports, seen);
      ob.formula = pool_.mk_and(hybrid_runs(pool_, ports, points(c)), obligation);
      const ltl::Sat s = ltl::satisfiable(pool_, ob.formula, ports + 2, 1000000);
      if (s.result == ltl::Sat::Result::Sat && !ltl::holds(pool_, ob.formula, s.witness))
        return Answer::error("the tableau's witness does not satisfy the obligation (an oracle fault)");
      sat_.push_back(s.result);
      lengths_.push_back(engine_length(s.witness, ports, monitors));
    }
    // Each contract over its component's two ports, on the runs K-Zeno
    // (the consistency check's engine) counts.
    consistent_.clear();
    std::vector<std::pair<std::string, contracts::Contract>> contracts{{"System", h.system}, {"Leaf", h.leaf}};
    if (h.three_levels) contracts.insert(contracts.begin() + 1, {"Mid", h.mid});
    for (const auto& [component, k] : contracts) {
      const int f =
          pool_.mk_and(hybrid_runs(pool_, 2, true), discretised(pool_, pool_.mk_and(k.assume, k.guarantee), 2));
      consistent_.emplace_back(component, ltl::satisfiable(pool_, f, 4, 1000000).result);
    }
    return Answer::holds();
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    using K = Answer::Kind;
    if (t.kind == K::Error) {
      why = "teld failed: " + t.why;
      return Outcome::Disagreed;
    }
    if (!c.param("family").empty()) return ray_compare(c, o, why);
    if (o.kind == K::Error) {
      why = o.why;
      return Outcome::Unknown;
    }
    if (verdicts_.size() != obligations_.size()) {
      why = "teld printed " + std::to_string(verdicts_.size()) + " verdicts for " +
            std::to_string(obligations_.size()) + " obligations";
      return Outcome::Disagreed;
    }
    const bool bounded = c.param("engine") == "bmc";
    const int bound = c.int_param("bound", 0);
    bool unknown = false;
    std::string unknown_why;
    for (std::size_t i = 0; i < obligations_.size(); ++i) {
      const auto& ob = obligations_[i];
      const auto& v = verdicts_[i];
      const std::string what = ob.component + " " + ob.check + ": ";
      if (v.component != ob.component) {
        why = what + "reported under component " + v.component;
        return Outcome::Disagreed;
      }
      if (sat_[i] == ltl::Sat::Result::Unknown) {
        // A counterexample is still replayed: the evaluation over its
        // lasso needs no tableau.
        std::string reason;
        const contracts::Shown sh =
            v.answer.kind == K::Fails ? replayed(c, ob, v.trace, reason) : contracts::Shown::Unsure;
        if (sh == contracts::Shown::No) {
          why = what + "counterexample " + std::to_string(v.trace) + ": " + reason;
          return Outcome::Disagreed;
        }
        if (sh == contracts::Shown::Unsure) {
          unknown = true;
          unknown_why = what + "the tableau did not decide";
        }
        continue;
      }
      const bool sat = sat_[i] == ltl::Sat::Result::Sat;
      switch (v.answer.kind) {
        case K::Holds:
          if (sat) {
            why = what + "OK, but a time-divergent run violates it";
            return Outcome::Disagreed;
          }
          break;
        case K::Fails: {
          if (!sat) {
            why = what + "NOT OK, but no time-divergent run violates it";
            return Outcome::Disagreed;
          }
          std::string reason;
          const contracts::Shown sh = replayed(c, ob, v.trace, reason);
          if (sh == contracts::Shown::No) {
            why = what + "counterexample " + std::to_string(v.trace) + ": " + reason;
            return Outcome::Disagreed;
          }
          if (sh == contracts::Shown::Unsure) {
            unknown = true;
            unknown_why = what + reason;
          }
          break;
        }
        case K::Bounded:
        case K::Unknown:
          if (!bounded && v.answer.kind == K::Bounded) {
            why = what + "a complete engine answered with a bound";
            return Outcome::Disagreed;
          }
          if (sat && lengths_[i] <= bound) {
            why = what + kind_name(v.answer.kind) + " though a violation of " + std::to_string(lengths_[i]) +
                  " states (as the engine counts them) is within the bound " + std::to_string(bound);
            return Outcome::Disagreed;
          }
          if (sat) {
            unknown = true;
            unknown_why = what + "a violation past the bound";
          }
          break;
        case K::Error:
          why = what + v.answer.why;
          return Outcome::Disagreed;
      }
    }
    for (const auto& [component, sat] : consistent_) {
      const std::string what = component + " consistency: ";
      const auto it = consistency_.find(component);
      // No message: consistent.
      const K kind = it == consistency_.end() ? K::Fails : it->second;
      if (sat == ltl::Sat::Result::Unknown) continue;
      if (kind == K::Holds && sat == ltl::Sat::Result::Sat) {
        why = what + "not satisfiable, but a time-divergent run satisfies it";
        return Outcome::Disagreed;
      }
      if (kind == K::Fails && sat == ltl::Sat::Result::Unsat) {
        why = what + "consistent, but no time-divergent run satisfies it";
        return Outcome::Disagreed;
      }
      if (kind == K::Unknown && sat == ltl::Sat::Result::Sat && !unknown) {
        unknown = true;
        unknown_why = what + "no witness within the bound";
      }
    }
    if (unknown) {
      why = unknown_why;
      return Outcome::Unknown;
    }
    return Outcome::Agreed;
  }

 private:
  static constexpr const char* kConsistencyMark = "== consistency ==";

  // The consistency answers of "teld_check_consistency -j" by component:
  // Holds for "is not satisfiable!" (the formula holds: it is false),
  // Unknown for "is unsatisfiable up to the bound!"; a component without
  // a message is consistent.
  static std::map<std::string, Answer::Kind> consistency_answers(const std::string& text) {
    std::map<std::string, Answer::Kind> out;
    const std::string lead = "belonging to the conjunction of the assumption and guarantee of component ";
    for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
      const std::size_t name = at + lead.size();
      const std::size_t end = text.find(' ', name);
      const std::size_t line = text.find('\n', name);
      if (end == std::string::npos || line == std::string::npos) break;
      const std::string rest = text.substr(end, line - end);
      out[text.substr(name, end - name)] =
          rest.find("up to the bound") != std::string::npos ? Answer::Kind::Unknown : Answer::Kind::Holds;
    }
    return out;
  }

  static bool points(const Case& c) { return c.param("engine") != "bdd"; }

  // Runs script (a refinement check, its traces, the mark, then a
  // consistency check) and reads the refinement's verdicts, traces and
  // loops; an error answer where the run gave none, else *consistency gets
  // what came after the mark.
  std::optional<Answer> run_checks(Workspace& ws, const std::string& script, std::string* consistency) {
    const Workspace::Run run = ws.teld("", script, "run.teld", 45.0);
    const std::vector<Answer> fatal = teld_verdicts(run);
    if (!fatal.empty() && fatal[0].kind == Answer::Kind::Error) return fatal[0];
    if (run.stopped) return Answer::error("stopped at its time limit");
    const std::string checks = readback::before_traces(run.text);
    const std::size_t mark = checks.rfind(kConsistencyMark);
    if (mark == std::string::npos) return Answer::error("the consistency check did not run");
    const std::string refinement = checks.substr(0, mark);
    verdicts_ = contracts::refinement_verdicts(refinement);
    // Each counterexample as teld_show_traces shows it by the number its
    // verdict names, the same run as the text report and the XML give.
    const readback::Traces back = readback::read(run.text, ws.dir());
    traces_ = back.shown;
    std::vector<int> named;
    for (const auto& v : verdicts_)
      if (v.trace > 0) named.push_back(v.trace);
    const std::map<int, contracts::Trace> printed = contracts::read_traces(refinement);
    if (std::string why; !readback::agree(back, named, why, &printed)) return Answer::error("traces read back: " + why);
    *consistency = checks.substr(mark);
    return std::nullopt;
  }

  // The goal over the ray, the leaf that makes it, and the two together
  // as one contract of consistency.qct.
  static std::map<std::string, std::string> ray_files(const Case& c) {
    const drift::Shape s = drift::load(c);
    std::string ports, goal, leaf, connections;
    if (c.param("family") == "since") {
      ports = "  INPUT PORT e : event;\n";
      goal = "X " + s.formula();
      leaf = "e & X G !e";
      connections = "  CONNECTION leaf.e := e;\n";
    } else {
      std::string init, frame, flow;
      for (std::size_t i = 0; i < s.vars.size(); ++i) {
        const std::string& v = s.vars[i];
        const std::string sep = i == 0 ? "" : " & ";
        ports += "  OUTPUT PORT " + v + " : continuous;\n";
        init += sep + v + " = " + std::to_string(s.start[i]);
        frame += sep + "next(" + v + ") = " + v;
        flow += sep + "der(" + v + ") = " + std::to_string(s.rate[i]);
        connections += "  CONNECTION " + v + " := leaf." + v + ";\n";
      }
      goal = s.formula();
      leaf = init + " & G (X TRUE -> (" + frame + ")) & G (!(X TRUE) -> (" + flow + "))";
    }
    auto contract = [](const std::string& name, const std::string& g) {
      return "  CONTRACT " + name + "\n    assume : TRUE;\n    guarantee : " + g + ";\n";
    };
    std::map<std::string, std::string> files;
    files["spec.qct"] = "COMPONENT System system\nINTERFACE\n" + ports + contract("goal", goal) +
                        "REFINEMENT\n  SUB leaf : Leaf;\n" + connections +
                        "  CONTRACT goal REFINEDBY leaf.moves;\n\nCOMPONENT Leaf\nINTERFACE\n" + ports +
                        contract("moves", leaf);
    files["consistency.qct"] = "COMPONENT Both system\nINTERFACE\n" + ports + contract("both", leaf + " & " + goal);
    return files;
  }

  Answer ray_under_test(const Case& c, Workspace& ws) {
    // The consistency of the goal and the leaf is another specification's:
    // checked in a session of its own, after the refinement's traces are
    // read back.
    const std::string cmd = readback::with_xml("teld_check_refinement -i spec.qct -a " + c.param("engine")) +
                            "\necho " + kConsistencyMark + "\n" + readback::script(contracts::kMostTraces);
    std::string consistency;
    if (auto failed = run_checks(ws, cmd, &consistency)) return *failed;
    const Workspace::Run both = ws.teld("", "teld_check_consistency -i consistency.qct\n", "consistency.teld", 45.0);
    const std::vector<Answer> fatal = teld_verdicts(both);
    if (!fatal.empty() && fatal[0].kind == Answer::Kind::Error) return fatal[0];
    consistency = both.text;
    consistency_.clear();
    // An error of the check is no answer, whatever else it printed.
    if (consistency.find("Error") != std::string::npos) return Answer::error("the consistency check failed");
    if (consistency.find("is not satisfiable!") != std::string::npos) {
      consistency_["Both"] = Answer::Kind::Holds;
    } else if (consistency.find("up to the bound") != std::string::npos) {
      consistency_["Both"] = Answer::Kind::Unknown;
    } else if (consistency.find("Success: all the contracts are consistent") != std::string::npos) {
      consistency_["Both"] = Answer::Kind::Fails;
    } else {
      return Answer::error("the consistency check gave no answer");
    }
    return Answer::holds();
  }

  // The goal's implementation verdict against the ray (its counterexample
  // replayed on the leaf's trajectory in the drift family), the leaf's
  // environment OK, and the consistency of both: satisfiable exactly where
  // the goal holds, as every run of the leaf gives the form the same ray.
  // K-Zeno decides every case: a bound or unknown where the goal fails, or
  // where the goal holds for the consistency, is a wrong answer.
  Outcome ray_compare(const Case& c, const Answer& o, std::string& why) {
    using K = Answer::Kind;
    const drift::Shape s = drift::load(c);
    const std::string what = s.formula() + ": ";
    if (verdicts_.size() != 2) {
      why = what + "teld printed " + std::to_string(verdicts_.size()) + " verdicts for 2 checks";
      return Outcome::Disagreed;
    }
    if (verdicts_[1].answer.kind != K::Holds) {
      why = what + "the leaf's environment is " + kind_name(verdicts_[1].answer.kind);
      return Outcome::Disagreed;
    }
    const Answer& goal = verdicts_[0].answer;
    bool unknown = false;
    if (goal.kind == K::Fails) {
      if (o.kind == K::Holds) {
        why = what + "NOT OK, but every time-divergent run of the leaf meets it";
        return Outcome::Disagreed;
      }
      auto it = traces_.find(verdicts_[0].trace);
      if (it == traces_.end() || it->second.loop < 0) {
        why = what + "the counterexample is not printed as a lasso";
        return Outcome::Disagreed;
      }
      if (c.param("family") == "drift" && !drift::shows_violation(s, it->second, "System.", why)) {
        why = what + "counterexample " + std::to_string(verdicts_[0].trace) + ": " + why;
        return Outcome::Disagreed;
      }
    } else if (goal.kind == K::Holds) {
      if (o.kind == K::Fails) {
        why = what + "OK, but a time-divergent run of the leaf breaks it";
        return Outcome::Disagreed;
      }
    } else if (o.kind == K::Fails) {
      why = what + kind_name(goal.kind) + " where a run of the leaf breaks it";
      return Outcome::Disagreed;
    } else {
      unknown = true;
      why = what + "the proof was not found";
    }
    const K both = consistency_["Both"];
    if (both == K::Holds && o.kind == K::Holds) {
      why = what + "not satisfiable together with the leaf, though the leaf's runs meet it";
      return Outcome::Disagreed;
    }
    if (both == K::Fails && o.kind == K::Fails) {
      why = what + "consistent together with the leaf, though no run of the leaf meets it";
      return Outcome::Disagreed;
    }
    if (both == K::Unknown && o.kind == K::Holds) {
      why = what + "unsatisfiable up to the bound together with the leaf, though the leaf's runs meet it";
      return Outcome::Disagreed;
    }
    if (both == K::Unknown) {
      unknown = true;
      why = what + "no proof that no run meets goal and leaf together";
    }
    return unknown ? Outcome::Unknown : Outcome::Agreed;
  }

  static Hierarchy make(const Case& c) {
    std::mt19937_64 rng(std::stoull(c.param("shape", "0")));
    ltl::GenOptions o;
    o.past = coin(rng, 0.4);
    o.bounded = false;  // refused in hybrid time
    return contracts::random_hierarchy(rng, o);
  }

  // Whether the trace, read as a run of the ports, is one of a discretised
  // run that violates the obligation: some choice of discrete steps and
  // time elapses (a change of a port is a discrete step; an elapse leaves
  // or enters a time point) lets time pass in its loop and satisfies the
  // obligation. A loop is tried once, then gone round twice, which the
  // alternation of points and intervals may need.
  contracts::Shown replayed(const Case& c, const contracts::Obligation& ob, int trace, std::string& why) {
    auto it = traces_.find(trace);
    if (it == traces_.end()) {
      why = "not printed";
      return contracts::Shown::No;
    }
    ltl::Lasso ports;
    if (!contracts::to_lasso(it->second, ob.names, ports, why)) return contracts::Shown::No;
    if (ports.values.empty()) {
      why = "the trace has no step";
      return contracts::Shown::No;
    }
    if (ports.loop < 0) {
      why = "a hybrid counterexample with no loop";
      return contracts::Shown::Unsure;
    }
    for (int rounds = 1; rounds <= 2; ++rounds) {
      ltl::Lasso run = ports;
      for (int r = 1; r < rounds; ++r)
        for (int s = ports.loop; s < ports.length(); ++s)
          run.values.push_back(ports.values[static_cast<std::size_t>(s)]);
      std::vector<bool> d(static_cast<std::size_t>(run.length()));
      if (choose(ob, run, d, 0, true, points(c))) return contracts::Shown::Yes;
    }
    why = "no choice of discrete steps and time elapses along it violates the obligation";
    return contracts::Shown::Unsure;
  }

  // Depth-first over the kind of each step (d[s]: step s is discrete),
  // `point`: whether step s starts at a time point.
  bool choose(const contracts::Obligation& ob, const ltl::Lasso& run, std::vector<bool>& d, int s, bool point,
              bool points) {
    const int n = run.length();
    const int ports = ob.variables();
    if (s == n) {
      // The loop closes on a step of the same kind of point, and time
      // passes in it.
      bool point_at_loop = true;
      for (int k = 0; k < run.loop; ++k)
        point_at_loop = d[static_cast<std::size_t>(k)] || !points ? point_at_loop : !point_at_loop;
      if (point != point_at_loop) return false;
      bool elapse = false;
      for (int k = run.loop; k < n; ++k) elapse = elapse || !d[static_cast<std::size_t>(k)];
      if (!elapse) return false;
      ltl::Lasso full;
      full.loop = run.loop;
      bool tp = true;
      for (int k = 0; k < n; ++k) {
        std::vector<bool> letter = run.values[static_cast<std::size_t>(k)];
        letter.push_back(d[static_cast<std::size_t>(k)]);
        letter.push_back(tp);
        full.values.push_back(letter);
        tp = d[static_cast<std::size_t>(k)] || !points ? tp : !tp;
      }
      return ltl::holds(pool_, ob.formula, full);
    }
    const auto& now = run.values[static_cast<std::size_t>(s)];
    const auto& next = run.values[static_cast<std::size_t>(s + 1 < n ? s + 1 : run.loop)];
    const bool same = std::equal(now.begin(), now.begin() + ports, next.begin());
    for (bool discrete : {true, false}) {
      if (discrete && !point) continue;
      if (!discrete && !same) continue;
      d[static_cast<std::size_t>(s)] = discrete;
      if (choose(ob, run, d, s + 1, discrete || !points ? point : !point, points)) return true;
    }
    return false;
  }

  std::vector<contracts::Verdict> verdicts_;
  std::map<int, contracts::Trace> traces_;
  std::vector<contracts::Obligation> obligations_;
  std::vector<ltl::Sat::Result> sat_;
  std::vector<int> lengths_;
  // The oracle's satisfiability of each contract, and teld's answers.
  std::vector<std::pair<std::string, ltl::Sat::Result>> consistent_;
  std::map<std::string, Answer::Kind> consistency_;
  Pool pool_;
};

HUNT_ROAD(HybridRoad);

}  // namespace
}  // namespace hunt
