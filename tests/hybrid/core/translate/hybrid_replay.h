// Linear hybrid networks for the tests of the hybrid translations: a
// generator of small networks (processes with locations, integer rates or
// rate intervals, convex invariants, urgent locations, guarded jumps with
// resets, strong synchronisations), their Pexa text, an SMT-LIB 2 encoding
// of their hybrid semantics for k steps written independently of the tool
// (the invariant stated for every instant of each elapse by a quantifier),
// and a replayer that checks a run, step by step in exact rational
// arithmetic, against that semantics (with the reading of a trace's
// numbers and of the durations its elapses need).
//
// The semantics is global time with interleaving: a step is either a timed
// step of duration delta >= 0 taken by all processes together (every
// location kept, each variable moving at a rate of its location's
// interval, no time in an urgent location, the invariant kept along the
// whole elapse), or a jump of one process on a local event, or the joint
// jump of the two processes of a synchronisation; the others keep their
// state. Invariants hold in every state.
#ifndef TELD_TESTS_HYBRID_CORE_TRANSLATE_HYBRID_REPLAY_H
#define TELD_TESTS_HYBRID_CORE_TRANSLATE_HYBRID_REPLAY_H

#include <gmpxx.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace hybrid_replay {

// sum of coef[v] * v + constant, compared with 0 by rel ("<=", "<", ">=",
// ">", "=").
struct Atom {
  std::map<std::string, int> coef;
  int constant = 0;
  std::string rel = "<=";
};

struct Location {
  std::map<std::string, std::pair<int, int>> rate;  // variable -> [low, high]; low == high: a constant rate
  std::vector<Atom> invariant;                      // conjunction
  bool urgent = false;
};

struct Edge {
  int from = 0;
  int to = 0;
  std::string event;
  std::vector<Atom> guard;
  std::map<std::string, int> reset;  // variable -> new value; the others keep theirs
};

struct Proc {
  std::string name;
  std::vector<std::string> vars;
  std::vector<std::string> events;
  std::vector<Location> locations;
  std::map<std::string, int> init;  // location 0 and these values
  std::vector<Edge> edges;
};

struct Sync {
  int p1 = 0;
  std::string e1;
  int p2 = 0;
  std::string e2;
};

struct Network {
  std::vector<Proc> procs;
  std::vector<Sync> syncs;
  // The target: process target_proc in location target_loc with the atom.
  int target_proc = 0;
  int target_loc = 0;
  Atom target;
};

// ---- Generation ------------------------------------------------------------------

inline int pick(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

inline Atom bound(const std::string& v, bool upper, int c) {
  Atom a;
  a.coef[v] = 1;
  a.constant = -c;
  a.rel = upper ? "<=" : ">=";
  return a;
}

// min_procs to max_procs processes (1 to 3), 1 or 2 variables each,
// integer rates and bounds; the initial state (location 0, values 0 to 2)
// inside every invariant.
inline Network generate(std::mt19937& rng, int min_procs = 1, int max_procs = 3) {
  Network net;
  const int procs = pick(rng, min_procs, max_procs);
  for (int p = 0; p < procs; ++p) {
    Proc pr;
    pr.name = "p" + std::to_string(p);
    const int vars = pick(rng, 1, 2);
    for (int v = 0; v < vars; ++v) pr.vars.push_back(std::string(1, "xy"[v]));
    const int events = pick(rng, 1, 2);
    for (int e = 0; e < events; ++e) pr.events.push_back(std::string(1, "ab"[e]) + std::to_string(p));
    const int locs = pick(rng, 2, 3);
    for (int l = 0; l < locs; ++l) {
      Location loc;
      bool constant = true;
      for (const std::string& v : pr.vars) {
        if (pick(rng, 0, 2) == 0) {
          const int lo = pick(rng, -1, 1);
          loc.rate[v] = {lo, lo + pick(rng, 1, 2)};
          constant = false;
        } else {
          const int c = pick(rng, -2, 3);
          loc.rate[v] = {c, c};
        }
      }
      for (int k = pick(rng, 0, 2); k > 0; --k) {
        if (constant && vars == 2 && pick(rng, 0, 1) == 0) {
          Atom a;  // x + y <= c or x - y >= -c: the initial values are inside
          const bool plus = pick(rng, 0, 1) == 0;
          a.coef["x"] = 1;
          a.coef["y"] = plus ? 1 : -1;
          const int c = pick(rng, 5, 9);
          a.constant = plus ? -c : c;
          a.rel = plus ? "<=" : ">=";
          loc.invariant.push_back(a);
        } else {
          const std::string& v = pr.vars[pick(rng, 0, vars - 1)];
          const bool upper = pick(rng, 0, 1) == 0;
          loc.invariant.push_back(bound(v, upper, upper ? pick(rng, 3, 8) : pick(rng, -5, -1)));
        }
      }
      loc.urgent = l > 0 && pick(rng, 0, 3) == 0;
      pr.locations.push_back(loc);
    }
    for (const std::string& v : pr.vars) pr.init[v] = pick(rng, 0, 2);
    for (int k = pick(rng, 2, 4); k > 0; --k) {
      Edge e;
      e.from = pick(rng, 0, locs - 1);
      e.to = pick(rng, 0, locs - 1);
      e.event = pr.events[pick(rng, 0, events - 1)];
      if (pick(rng, 0, 1) == 0) {
        const std::string& v = pr.vars[pick(rng, 0, vars - 1)];
        const bool upper = pick(rng, 0, 1) == 0;
        e.guard.push_back(bound(v, upper, pick(rng, -1, 4)));
      }
      for (const std::string& v : pr.vars) {
        if (pick(rng, 0, 2) == 0) e.reset[v] = pick(rng, 0, 2);
      }
      pr.edges.push_back(e);
    }
    net.procs.push_back(pr);
  }
  // Strong synchronisations, each event in one at most.
  std::set<std::pair<int, std::string>> used;
  for (int k = procs > 1 ? pick(rng, 0, 2) : 0; k > 0; --k) {
    Sync s;
    s.p1 = pick(rng, 0, procs - 1);
    s.p2 = pick(rng, 0, procs - 2);
    if (s.p2 >= s.p1) ++s.p2;
    const Proc& a = net.procs[s.p1];
    const Proc& b = net.procs[s.p2];
    s.e1 = a.events[pick(rng, 0, static_cast<int>(a.events.size()) - 1)];
    s.e2 = b.events[pick(rng, 0, static_cast<int>(b.events.size()) - 1)];
    if (used.count({s.p1, s.e1}) || used.count({s.p2, s.e2})) continue;
    used.insert({s.p1, s.e1});
    used.insert({s.p2, s.e2});
    net.syncs.push_back(s);
  }
  net.target_proc = pick(rng, 0, procs - 1);
  const Proc& t = net.procs[net.target_proc];
  net.target_loc = pick(rng, 0, static_cast<int>(t.locations.size()) - 1);
  const std::string& v = t.vars[pick(rng, 0, static_cast<int>(t.vars.size()) - 1)];
  const bool upper = pick(rng, 0, 1) == 0;
  net.target = bound(v, upper, upper ? pick(rng, -4, 0) : pick(rng, 1, 8));
  return net;
}

// ---- Pexa text -----------------------------------------------------------------------

inline std::string pexa_int(int c) { return c < 0 ? "(-" + std::to_string(-c) + ")" : std::to_string(c); }

// The atom over the names given by name(v).
template <typename Name>
std::string pexa_atom(const Atom& a, Name name) {
  std::string lhs;
  for (const auto& [v, c] : a.coef) {
    if (c == 0) continue;
    if (!lhs.empty()) lhs += " + ";
    lhs += pexa_int(c) + " * " + name(v);
  }
  if (lhs.empty()) lhs = "0";
  return lhs + " " + a.rel + " " + pexa_int(-a.constant);
}

inline std::string pexa_conj(const std::vector<std::string>& parts) {
  if (parts.empty()) return "TRUE";
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "(" : " & (") + p + ")";
  return s;
}

inline std::string to_pexa(const Network& net) {
  std::string out;
  auto local = [](const std::string& v) { return v; };
  for (const Proc& p : net.procs) {
    out += "MODULE " + p.name + "_type(EVENT)\nVAR\n  loc : 0.." + std::to_string(p.locations.size() - 1) + ";\n";
    for (const std::string& v : p.vars) out += "  " + v + " : continuous;\n";
    out += "EVENT ";
    for (std::size_t e = 0; e < p.events.size(); ++e) out += (e ? ", " : "") + p.events[e];
    out += ";\n";
    std::vector<std::string> init{"loc = 0"};
    for (const auto& [v, c] : p.init) init.push_back(v + " = " + pexa_int(c));
    out += "INIT " + pexa_conj(init) + ";\n";
    std::vector<std::string> invar, flow, urgent;
    for (std::size_t l = 0; l < p.locations.size(); ++l) {
      const Location& loc = p.locations[l];
      const std::string here = "loc = " + std::to_string(l);
      std::vector<std::string> inv;
      for (const Atom& a : loc.invariant) inv.push_back(pexa_atom(a, local));
      if (!inv.empty()) invar.push_back(here + " -> " + pexa_conj(inv));
      std::vector<std::string> rates;
      for (const auto& [v, r] : loc.rate) {
        if (r.first == r.second) {
          rates.push_back("der(" + v + ") = " + pexa_int(r.first));
        } else {
          rates.push_back("der(" + v + ") >= " + pexa_int(r.first));
          rates.push_back("der(" + v + ") <= " + pexa_int(r.second));
        }
      }
      flow.push_back(here + " -> " + pexa_conj(rates));
      if (loc.urgent) urgent.push_back(here);
    }
    if (!invar.empty()) out += "INVAR " + pexa_conj(invar) + ";\n";
    out += "FLOW " + pexa_conj(flow) + ";\n";
    if (!urgent.empty()) {
      std::string u;
      for (const std::string& s : urgent) u += (u.empty() ? "" : " | ") + s;
      out += "URGENT " + u + ";\n";
    }
    std::vector<std::string> trans;
    for (const std::string& e : p.events) {
      std::string alternatives;
      for (const Edge& edge : p.edges) {
        if (edge.event != e) continue;
        std::vector<std::string> parts{"loc = " + std::to_string(edge.from), "next(loc) = " + std::to_string(edge.to)};
        for (const Atom& g : edge.guard) parts.push_back(pexa_atom(g, local));
        for (const std::string& v : p.vars) {
          auto r = edge.reset.find(v);
          parts.push_back("next(" + v + ") = " + (r == edge.reset.end() ? v : pexa_int(r->second)));
        }
        alternatives += (alternatives.empty() ? "(" : " | (") + pexa_conj(parts) + ")";
      }
      trans.push_back("EVENT = " + e + " -> " + (alternatives.empty() ? "FALSE" : "(" + alternatives + ")"));
    }
    out += "TRANS " + pexa_conj(trans) + ";\n";
  }
  out += "MODULE main\nVAR\n";
  for (const Proc& p : net.procs) out += "  " + p.name + " : process " + p.name + "_type(EVENT);\n";
  for (const Sync& s : net.syncs) {
    out += "SYNC " + net.procs[s.p1].name + ", " + net.procs[s.p2].name + " EVENTS " + s.e1 + ", " + s.e2 + ";\n";
  }
  return out;
}

// ---- SMT-LIB 2 text of the hybrid semantics ---------------------------------------------

inline std::string smt_int(long c) { return c < 0 ? "(- " + std::to_string(-c) + ")" : std::to_string(c); }

template <typename Name>
std::string smt_atom(const Atom& a, Name name) {
  std::string sum = "(+ " + smt_int(a.constant);
  for (const auto& [v, c] : a.coef) sum += " (* " + smt_int(c) + " " + name(v) + ")";
  sum += ")";
  if (a.rel == "=") return "(= " + sum + " 0)";
  return "(" + a.rel + " " + sum + " 0)";
}

inline std::string smt_and(const std::vector<std::string>& parts) {
  if (parts.empty()) return "true";
  std::string s = "(and true";
  for (const std::string& p : parts) s += " " + p;
  return s + ")";
}

inline std::string smt_or(const std::vector<std::string>& parts) {
  if (parts.empty()) return "false";
  std::string s = "(or false";
  for (const std::string& p : parts) s += " " + p;
  return s + ")";
}

inline std::string ref_loc(const Proc& p, int i) { return "L_" + p.name + "_" + std::to_string(i); }
inline std::string ref_var(const Proc& p, const std::string& v, int i) {
  return "X_" + p.name + "_" + v + "_" + std::to_string(i);
}

// The moves of a jump step: a local event of one process, or the two
// events of a synchronisation (process index, event).
inline std::vector<std::vector<std::pair<int, std::string>>> jump_moves(const Network& net) {
  std::vector<std::vector<std::pair<int, std::string>>> moves;
  std::set<std::pair<int, std::string>> synced;
  for (const Sync& s : net.syncs) {
    moves.push_back({{s.p1, s.e1}, {s.p2, s.e2}});
    synced.insert({s.p1, s.e1});
    synced.insert({s.p2, s.e2});
  }
  for (std::size_t p = 0; p < net.procs.size(); ++p) {
    for (const std::string& e : net.procs[p].events) {
      if (!synced.count({static_cast<int>(p), e})) moves.push_back({{static_cast<int>(p), e}});
    }
  }
  return moves;
}

// Whether the final state of some run of k steps satisfies the target:
// "(check-sat)" answers sat exactly then.
inline std::string smt_reference(const Network& net, int k) {
  std::string s = "(set-logic ALL)\n";
  for (int i = 0; i <= k; ++i) {
    for (const Proc& p : net.procs) {
      s += "(declare-const " + ref_loc(p, i) + " Int)\n";
      for (const std::string& v : p.vars) s += "(declare-const " + ref_var(p, v, i) + " Real)\n";
    }
    if (i < k) s += "(declare-const D_" + std::to_string(i) + " Real)\n";
  }
  auto invariant = [&](const Proc& p, int l, auto name) {
    std::vector<std::string> parts;
    for (const Atom& a : p.locations[l].invariant) parts.push_back(smt_atom(a, name));
    return smt_and(parts);
  };
  for (const Proc& p : net.procs) {
    std::vector<std::string> init{"(= " + ref_loc(p, 0) + " 0)"};
    for (const auto& [v, c] : p.init) init.push_back("(= " + ref_var(p, v, 0) + " " + smt_int(c) + ")");
    s += "(assert " + smt_and(init) + ")\n";
    for (int i = 0; i <= k; ++i) {
      s += "(assert (and (<= 0 " + ref_loc(p, i) + ") (< " + ref_loc(p, i) + " " + std::to_string(p.locations.size()) +
           ")))\n";
      for (std::size_t l = 0; l < p.locations.size(); ++l) {
        s += "(assert (=> (= " + ref_loc(p, i) + " " + std::to_string(l) + ") " +
             invariant(p, static_cast<int>(l), [&](const std::string& v) { return ref_var(p, v, i); }) + "))\n";
      }
    }
  }
  const auto moves = jump_moves(net);
  for (int i = 0; i < k; ++i) {
    const std::string d = "D_" + std::to_string(i);
    auto keep = [&](const Proc& p) {
      std::vector<std::string> parts{"(= " + ref_loc(p, i + 1) + " " + ref_loc(p, i) + ")"};
      for (const std::string& v : p.vars) parts.push_back("(= " + ref_var(p, v, i + 1) + " " + ref_var(p, v, i) + ")");
      return smt_and(parts);
    };
    std::vector<std::string> steps;
    // The timed step.
    std::vector<std::string> timed{"(>= " + d + " 0)"};
    for (const Proc& p : net.procs) {
      timed.push_back("(= " + ref_loc(p, i + 1) + " " + ref_loc(p, i) + ")");
      for (std::size_t l = 0; l < p.locations.size(); ++l) {
        const Location& loc = p.locations[l];
        std::vector<std::string> here;
        if (loc.urgent) here.push_back("(= " + d + " 0)");
        bool constant = true;
        for (const auto& [v, r] : loc.rate) {
          const std::string diff = "(- " + ref_var(p, v, i + 1) + " " + ref_var(p, v, i) + ")";
          here.push_back("(<= (* " + smt_int(r.first) + " " + d + ") " + diff + ")");
          here.push_back("(<= " + diff + " (* " + smt_int(r.second) + " " + d + "))");
          constant = constant && r.first == r.second;
        }
        if (!loc.invariant.empty()) {
          if (constant) {
            // At every instant t of the elapse the state is x + rate * t.
            auto at_t = [&](const std::string& v) {
              return "(+ " + ref_var(p, v, i) + " (* " + smt_int(loc.rate.at(v).first) + " t))";
            };
            here.push_back("(forall ((t Real)) (=> (and (<= 0 t) (<= t " + d + ")) " +
                           invariant(p, static_cast<int>(l), at_t) + "))");
          } else {
            // Every atom bounds one variable: every point between its two
            // values is inside.
            for (const Atom& a : loc.invariant) {
              const std::string v = a.coef.begin()->first;
              const std::string x0 = ref_var(p, v, i), x1 = ref_var(p, v, i + 1);
              here.push_back("(forall ((q Real)) (=> (or (and (<= " + x0 + " q) (<= q " + x1 + ")) (and (<= " + x1 +
                             " q) (<= q " + x0 + "))) " + smt_atom(a, [](const std::string&) { return "q"; }) + "))");
            }
          }
        }
        timed.push_back("(=> (= " + ref_loc(p, i) + " " + std::to_string(l) + ") " + smt_and(here) + ")");
      }
    }
    steps.push_back(smt_and(timed));
    for (const auto& move : moves) {
      std::vector<std::string> parts;
      for (std::size_t q = 0; q < net.procs.size(); ++q) {
        const Proc& p = net.procs[q];
        const std::string* event = nullptr;
        for (const auto& [who, e] : move) {
          if (who == static_cast<int>(q)) event = &e;
        }
        if (event == nullptr) {
          parts.push_back(keep(p));
          continue;
        }
        std::vector<std::string> edges;
        for (const Edge& e : p.edges) {
          if (e.event != *event) continue;
          std::vector<std::string> edge{"(= " + ref_loc(p, i) + " " + std::to_string(e.from) + ")",
                                        "(= " + ref_loc(p, i + 1) + " " + std::to_string(e.to) + ")"};
          for (const Atom& g : e.guard)
            edge.push_back(smt_atom(g, [&](const std::string& v) { return ref_var(p, v, i); }));
          for (const std::string& v : p.vars) {
            auto r = e.reset.find(v);
            edge.push_back("(= " + ref_var(p, v, i + 1) + " " +
                           (r == e.reset.end() ? ref_var(p, v, i) : smt_int(r->second)) + ")");
          }
          edges.push_back(smt_and(edge));
        }
        parts.push_back(smt_or(edges));
      }
      steps.push_back(smt_and(parts));
    }
    s += "(assert " + smt_or(steps) + ")\n";
  }
  const Proc& t = net.procs[net.target_proc];
  s += "(assert (and (= " + ref_loc(t, k) + " " + std::to_string(net.target_loc) + ") " +
       smt_atom(net.target, [&](const std::string& v) { return ref_var(t, v, k); }) + "))\n";
  s += "(check-sat)\n";
  return s;
}

// ---- Replay ------------------------------------------------------------------------------

struct State {
  std::vector<int> loc;                             // per process
  std::vector<std::map<std::string, mpq_class>> x;  // per process, variable -> value
};

struct Step {
  std::vector<std::string> label;  // per process: an event, "timed", or "" (the process stays)
  mpq_class delta;                 // the duration of a timed step
};

struct Run {
  std::vector<State> states;  // k + 1 states
  std::vector<Step> steps;    // k steps
};

inline bool holds(const Atom& a, const std::map<std::string, mpq_class>& x) {
  mpq_class sum = a.constant;
  for (const auto& [v, c] : a.coef) sum += c * x.at(v);
  if (a.rel == "<=") return sum <= 0;
  if (a.rel == "<") return sum < 0;
  if (a.rel == ">=") return sum >= 0;
  if (a.rel == ">") return sum > 0;
  return sum == 0;
}

inline bool all_hold(const std::vector<Atom>& atoms, const std::map<std::string, mpq_class>& x) {
  for (const Atom& a : atoms) {
    if (!holds(a, x)) return false;
  }
  return true;
}

// An exact number as a trace prints it ("2", "2.5", "-1.25", "f'3/2",
// "-f'1/2").
inline mpq_class trace_rational(std::string t) {
  bool negative = !t.empty() && t[0] == '-';
  if (negative) t = t.substr(1);
  if (t.rfind("f'", 0) == 0) t = t.substr(2);
  if (!t.empty() && t[0] == '-') {
    negative = !negative;
    t = t.substr(1);
  }
  mpq_class q;
  const std::size_t dot = t.find('.');
  if (dot != std::string::npos) {
    const std::string fraction = t.substr(dot + 1);
    q.set_str(t.substr(0, dot) + fraction + "/1" + std::string(fraction.size(), '0'), 10);
  } else {
    q.set_str(t, 10);
  }
  q.canonicalize();
  return negative ? mpq_class(-q) : q;
}

// The least duration d >= 0 of an elapse in the location that the changes
// from a to b allow (low * d <= change <= high * d needs d >= change / high
// for a rise, change / low for a fall): traces hold no durations.
inline mpq_class least_delta(const Location& loc, const std::map<std::string, mpq_class>& a,
                             const std::map<std::string, mpq_class>& b) {
  mpq_class d = 0;
  for (const auto& [v, r] : loc.rate) {
    const mpq_class change = b.at(v) - a.at(v);
    if (change > 0 && r.second > 0) d = std::max(d, mpq_class(change / r.second));
    if (change < 0 && r.first < 0) d = std::max(d, mpq_class(change / r.first));
  }
  return d;
}

// Whether the run is one of the network's, ending in the target; *why
// says where it is not.
inline bool replay(const Network& net, const Run& run, std::string* why) {
  auto fail = [&](const std::string& text) {
    *why = text;
    return false;
  };
  const std::size_t n = net.procs.size();
  if (run.states.size() != run.steps.size() + 1) return fail("a run of k steps has k + 1 states");
  for (std::size_t i = 0; i < run.states.size(); ++i) {
    const State& s = run.states[i];
    for (std::size_t p = 0; p < n; ++p) {
      const Proc& pr = net.procs[p];
      if (s.loc[p] < 0 || s.loc[p] >= static_cast<int>(pr.locations.size())) return fail("no such location");
      if (!all_hold(pr.locations[s.loc[p]].invariant, s.x[p])) {
        return fail("state " + std::to_string(i) + ": the invariant of " + pr.name + " is violated");
      }
      if (i == 0) {
        if (s.loc[p] != 0) return fail("initial location");
        for (const auto& [v, c] : pr.init) {
          if (s.x[p].at(v) != c) return fail("initial value of " + pr.name + "." + v);
        }
      }
    }
  }
  for (std::size_t i = 0; i < run.steps.size(); ++i) {
    const Step& step = run.steps[i];
    const State& a = run.states[i];
    const State& b = run.states[i + 1];
    const std::string at = "step " + std::to_string(i) + ": ";
    int timed = 0, moving = 0;
    for (const std::string& l : step.label) {
      timed += l == "timed";
      moving += !l.empty();
    }
    if (moving == 0) return fail(at + "no process moves");
    if (timed > 0) {
      if (timed != static_cast<int>(n)) return fail(at + "a timed step is not taken by all processes");
      if (step.delta < 0) return fail(at + "negative delta");
      for (std::size_t p = 0; p < n; ++p) {
        const Proc& pr = net.procs[p];
        if (a.loc[p] != b.loc[p]) return fail(at + "a timed step changes a location");
        const Location& loc = pr.locations[a.loc[p]];
        if (loc.urgent && step.delta != 0) return fail(at + "time elapses in an urgent location");
        for (const auto& [v, r] : loc.rate) {
          const mpq_class diff = b.x[p].at(v) - a.x[p].at(v);
          if (diff < r.first * step.delta || diff > r.second * step.delta) {
            return fail(at + pr.name + "." + v + " moves outside its rates");
          }
        }
        // Along the straight elapse, a convex invariant that holds at
        // both ends (checked with the states) holds throughout.
      }
      continue;
    }
    // A jump: one local event, or the two events of one synchronisation.
    std::vector<std::pair<int, std::string>> movers;
    for (std::size_t p = 0; p < n; ++p) {
      if (!step.label[p].empty()) movers.push_back({static_cast<int>(p), step.label[p]});
    }
    bool allowed = false;
    for (auto move : jump_moves(net)) {
      std::sort(move.begin(), move.end());
      allowed = allowed || move == movers;
    }
    if (!allowed) return fail(at + "the processes that jump are not one move of the network");
    for (std::size_t p = 0; p < n; ++p) {
      const Proc& pr = net.procs[p];
      if (step.label[p].empty()) {
        if (a.loc[p] != b.loc[p] || a.x[p] != b.x[p]) return fail(at + pr.name + " stays but changes");
        continue;
      }
      bool taken = false;
      for (const Edge& e : pr.edges) {
        if (e.event != step.label[p] || e.from != a.loc[p] || e.to != b.loc[p] || !all_hold(e.guard, a.x[p])) continue;
        bool values = true;
        for (const std::string& v : pr.vars) {
          auto r = e.reset.find(v);
          values = values && b.x[p].at(v) == (r == e.reset.end() ? a.x[p].at(v) : mpq_class(r->second));
        }
        taken = taken || values;
      }
      if (!taken) return fail(at + "no edge of " + pr.name + " makes its jump");
    }
  }
  const State& last = run.states.back();
  if (last.loc[net.target_proc] != net.target_loc || !holds(net.target, last.x[net.target_proc])) {
    return fail("the last state is not a target");
  }
  return true;
}

}  // namespace hybrid_replay

#endif
