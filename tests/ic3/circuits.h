// Sequential and-inverter circuits with one bad output for the IC3 tests
// and benchmarks: seeded random circuits and a few scalable families, the
// circuit in binary AIGER (what berkeley-abc reads), the circuit as a working
// model of the IC3 engine, simulation of a counterexample on the circuit,
// explicit reachability by simulation, z3 checks of an invariant, and the
// verdict of berkeley-abc run as a black box.
#ifndef TELD_TESTS_IC3_CIRCUITS_H
#define TELD_TESTS_IC3_CIRCUITS_H

#include "aig/graph/aiger.h"
#include "ic3/model/modelmanager.h"
#include "ic3/model/transitionsystem.h"
#include "ic3/front/zoltic3.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/solver_process.h"

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace ic3_circuits {

// AIGER numbering: variable 0 is false, then the inputs, the latches and
// the and gates in order; a literal is twice its variable plus the sign.
struct Circuit {
  unsigned inputs = 0;
  unsigned latches = 0;
  std::vector<std::pair<unsigned, unsigned>> ands;  // operands of each gate
  std::vector<unsigned> next;                       // next-state literal per latch
  unsigned bad = 0;                                 // over latches only

  unsigned input_var(unsigned i) const { return 1 + i; }
  unsigned latch_var(unsigned l) const { return 1 + inputs + l; }
  unsigned max_var() const { return inputs + latches + static_cast<unsigned>(ands.size()); }
  // A new gate over two existing literals; its positive literal.
  unsigned add_and(unsigned a, unsigned b) {
    ands.emplace_back(a, b);
    return 2 * max_var();
  }
  unsigned add_or(unsigned a, unsigned b) { return add_and(a ^ 1, b ^ 1) ^ 1; }
  unsigned add_xor(unsigned a, unsigned b) { return add_or(add_and(a, b ^ 1), add_and(a ^ 1, b)); }
};

// Random logic over the inputs and latches; some latches copy another so
// that bad states lie deeper; the bad output is a small cube of latches.
inline Circuit random_circuit(uint32_t seed, unsigned latches) {
  std::mt19937 rng(seed);
  Circuit c;
  c.latches = latches;
  c.inputs = 1 + rng() % 3;
  // One draw per statement, so that a seed makes the same circuit whatever
  // order the compiler evaluates operands in.
  auto pick = [&](unsigned below) {
    const unsigned v = 1 + rng() % below;
    return 2 * v + (rng() & 1);
  };
  const unsigned gates = latches + rng() % (2 * latches);
  for (unsigned g = 0; g < gates; ++g) {
    const unsigned below = c.max_var();
    const unsigned a = pick(below);
    c.add_and(a, pick(below));
  }
  for (unsigned l = 0; l < latches; ++l) {
    const unsigned r = rng() % 4;
    if (r == 0 && l > 0) {
      const unsigned copied = c.latch_var(rng() % l);
      c.next.push_back(2 * copied + (rng() & 1));
    } else {
      c.next.push_back(pick(c.max_var()));
    }
  }
  const unsigned width = 2 + rng() % 3;
  auto cube_lit = [&]() {
    const unsigned v = c.latch_var(rng() % latches);
    return 2 * v + (rng() % 3 == 0);
  };
  unsigned bad = cube_lit();
  for (unsigned w = 1; w < width; ++w) {
    bad = c.add_and(bad, cube_lit());
  }
  c.bad = bad;
  return c;
}

// An n-bit counter with an enable input that wraps after limit; bad when
// it shows value (safe exactly when value > limit).
inline Circuit counter_circuit(unsigned bits, unsigned limit, unsigned value) {
  Circuit c;
  c.inputs = 1;
  c.latches = bits;
  const unsigned en = 2 * c.input_var(0);
  auto bit = [&](unsigned i) { return 2 * c.latch_var(i); };
  auto equals = [&](unsigned v) {
    unsigned r = 1;  // true
    for (unsigned i = 0; i < bits; ++i) {
      const unsigned b = ((v >> i) & 1) ? bit(i) : bit(i) ^ 1;
      r = r == 1 ? b : c.add_and(r, b);
    }
    return r;
  };
  const unsigned wrap = c.add_and(equals(limit), en);
  unsigned carry = en;
  for (unsigned i = 0; i < bits; ++i) {
    const unsigned sum = c.add_xor(bit(i), carry);
    carry = c.add_and(bit(i), carry);
    c.next.push_back(c.add_and(sum, wrap ^ 1));
  }
  c.bad = equals(value);
  return c;
}

// Two shift registers fed by the same input; bad when they differ (safe),
// or, with a broken tap, when the last stages differ (unsafe).
inline Circuit shift_circuit(unsigned length, bool broken) {
  Circuit c;
  c.inputs = 1;
  c.latches = 2 * length;
  const unsigned in = 2 * c.input_var(0);
  for (unsigned r = 0; r < 2; ++r) {
    for (unsigned i = 0; i < length; ++i) {
      unsigned feed = i == 0 ? in : 2 * c.latch_var(r * length + i - 1);
      if (broken && r == 1 && i == length / 2) {
        feed = c.add_and(feed, in);
      }
      c.next.push_back(feed);
    }
  }
  unsigned bad = 0;
  for (unsigned i = 0; i < length; ++i) {
    const unsigned d = c.add_xor(2 * c.latch_var(i), 2 * c.latch_var(length + i));
    bad = bad == 0 ? d : c.add_or(bad, d);
  }
  c.bad = bad;
  return c;
}

// n processes passing one token around a ring; a process enters its
// critical section (chosen by the input) only while it holds the token.
// Bad: two processes critical at once (safe), or, when broken, the token
// is duplicated by process 0 (unsafe).
inline Circuit mutex_circuit(unsigned n, bool broken) {
  Circuit c;
  c.inputs = 2;
  c.latches = 2 * n;
  const unsigned go = 2 * c.input_var(0);
  const unsigned enter = 2 * c.input_var(1);
  auto tok = [&](unsigned i) { return 2 * c.latch_var(i); };
  auto crit = [&](unsigned i) { return 2 * c.latch_var(n + i); };
  // Token i is stored inverted for i = 0 so that it starts held.
  auto holds = [&](unsigned i) { return i == 0 ? tok(0) ^ 1 : tok(i); };
  for (unsigned i = 0; i < n; ++i) {
    const unsigned prev = (i + n - 1) % n;
    // The token moves on go, unless its holder is critical.
    const unsigned stay = c.add_and(holds(i), c.add_or(go ^ 1, crit(i)));
    const unsigned arrive = c.add_and(holds(prev), c.add_and(go, crit(prev) ^ 1));
    unsigned h = c.add_or(stay, arrive);
    if (broken && i == 1) {
      h = c.add_or(h, c.add_and(holds(0), enter));
    }
    c.next.push_back(i == 0 ? h ^ 1 : h);
  }
  for (unsigned i = 0; i < n; ++i) {
    // Critical while holding the token and asked to stay, else leave.
    c.next.push_back(c.add_and(holds(i), c.add_or(enter, crit(i))));
  }
  unsigned bad = 0;
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned j = i + 1; j < n; ++j) {
      const unsigned both = c.add_and(crit(i), crit(j));
      bad = bad == 0 ? both : c.add_or(bad, both);
    }
  }
  c.bad = bad;
  return c;
}

// Binary AIGER, one output (the bad literal), all latches reset to 0,
// written by the project's AIGER module.
inline std::string to_aiger(const Circuit& c) {
  aiger* a = aiger_init();
  for (unsigned i = 0; i < c.inputs; ++i) aiger_add_input(a, 2 * c.input_var(i), nullptr);
  for (unsigned l = 0; l < c.latches; ++l) aiger_add_latch(a, 2 * c.latch_var(l), c.next[l], 0, nullptr);
  for (std::size_t g = 0; g < c.ands.size(); ++g) {
    aiger_add_and(a, 2 * (c.inputs + c.latches + static_cast<unsigned>(g) + 1), c.ands[g].first, c.ands[g].second);
  }
  aiger_add_output(a, c.bad, nullptr);
  std::string out;
  const int written = aiger_write_to_string(a, aiger_binary_mode, out);
  aiger_reset(a);
  return written != 0 ? out : std::string();
}

// Values of every variable (index by variable) for latch and input values.
inline std::vector<bool> evaluate(const Circuit& c, const std::vector<bool>& latch, const std::vector<bool>& in) {
  std::vector<bool> v(c.max_var() + 1, false);
  for (unsigned i = 0; i < c.inputs; ++i) v[c.input_var(i)] = in[i];
  for (unsigned l = 0; l < c.latches; ++l) v[c.latch_var(l)] = latch[l];
  auto lit = [&](unsigned x) { return v[x >> 1] != ((x & 1) != 0); };
  for (std::size_t g = 0; g < c.ands.size(); ++g) {
    v[c.inputs + c.latches + g + 1] = lit(c.ands[g].first) && lit(c.ands[g].second);
  }
  return v;
}

inline bool lit_value(const std::vector<bool>& v, unsigned x) { return v[x >> 1] != ((x & 1) != 0); }

// Whether some state reachable from the all-zero state is bad, by
// breadth-first simulation over every input (small circuits only); with
// the shortest distance.
inline std::optional<unsigned> reachable_bad(const Circuit& c) {
  const uint64_t states = uint64_t(1) << c.latches;
  std::vector<int> dist(states, -1);
  std::vector<uint64_t> queue{0};
  dist[0] = 0;
  std::vector<bool> latch(c.latches);
  std::vector<bool> in(c.inputs);
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const uint64_t s = queue[q];
    for (unsigned l = 0; l < c.latches; ++l) latch[l] = (s >> l) & 1;
    if (lit_value(evaluate(c, latch, in), c.bad)) return static_cast<unsigned>(dist[s]);
    for (uint64_t iv = 0; iv < (uint64_t(1) << c.inputs); ++iv) {
      for (unsigned i = 0; i < c.inputs; ++i) in[i] = (iv >> i) & 1;
      const std::vector<bool> v = evaluate(c, latch, in);
      uint64_t t = 0;
      for (unsigned l = 0; l < c.latches; ++l) t |= uint64_t(lit_value(v, c.next[l])) << l;
      if (dist[t] < 0) {
        dist[t] = dist[s] + 1;
        queue.push_back(t);
      }
    }
  }
  return std::nullopt;
}

// The circuit as a working model: a Boolean state variable per latch,
// a Boolean input per input, initial state all zero, the property "not
// bad".
struct CircuitModel {
  std::vector<const zolt::Term_*> latch;
  std::vector<const zolt::Term_*> input;
  std::map<const zolt::Term_*, unsigned> latch_of;
  std::map<const zolt::Term_*, unsigned> input_of;
};

inline CircuitModel build_model(zolt::TermManager& m, zolt::ic3::ModelManager& mm, const Circuit& c,
                                const std::string& prefix) {
  CircuitModel cm;
  zolt::ic3::TransitionSystem ts(&m);
  // Names built by appending (GCC 12 warns falsely on a literal plus a
  // temporary string here).
  auto var = [&](char kind, unsigned index, const char* suffix) {
    std::string name = prefix;
    name += kind;
    name += std::to_string(index);
    name += suffix;
    return m.make_constant(m.make_symbol(name, m.get_bool_type()));
  };
  std::vector<const zolt::Term_*> node(c.max_var() + 1, nullptr);
  node[0] = m.get_false_term();
  for (unsigned i = 0; i < c.inputs; ++i) {
    node[c.input_var(i)] = var('i', i, "");
    cm.input.push_back(node[c.input_var(i)]);
    cm.input_of[node[c.input_var(i)]] = i;
  }
  std::vector<const zolt::Term_*> nexts;
  for (unsigned l = 0; l < c.latches; ++l) {
    node[c.latch_var(l)] = var('l', l, "");
    nexts.push_back(var('l', l, ".next"));
    ts.add_state_var(node[c.latch_var(l)], nexts.back());
    cm.latch.push_back(node[c.latch_var(l)]);
    cm.latch_of[node[c.latch_var(l)]] = l;
  }
  auto lit = [&](unsigned x) { return (x & 1) ? m.make_not(node[x >> 1]) : node[x >> 1]; };
  for (std::size_t g = 0; g < c.ands.size(); ++g) {
    node[c.inputs + c.latches + g + 1] = m.make_and(lit(c.ands[g].first), lit(c.ands[g].second));
  }
  const zolt::Term_* init = m.get_true_term();
  const zolt::Term_* trans = m.get_true_term();
  for (unsigned l = 0; l < c.latches; ++l) {
    init = m.make_and(init, m.make_not(cm.latch[l]));
    trans = m.make_and(trans, m.make_iff(nexts[l], lit(c.next[l])));
  }
  ts.set_init(init);
  ts.set_trans(trans);
  ts.add_property(m.make_not(lit(c.bad)), zolt::ic3::Property::KIND_INVAR);
  mm.init(ts);
  return cm;
}

// Gives an engine handle the circuit's model as the caller's terms: the
// latches with their next-state copies, the formulas and the property.
inline void add_to_handle(zolt_ic3 h, const CircuitModel& cm, zolt::ic3::ModelManager& mm) {
  using zolt::flat::H;
  for (const zolt::Term_* l : cm.latch) zolt_ic3_add_state_var(h, H(l), H(mm.next_var(l)));
  zolt_ic3_set_init(h, H(mm.init_formula()));
  zolt_ic3_set_trans(h, H(mm.trans_formula()));
  zolt_ic3_add_invar_property(h, H(mm.properties()[0].formula));
}

// Replays a counterexample trace on the circuit from the all-zero state:
// each step's latch literals must hold in the simulated state, its input
// literals drive the step (absent inputs are 0), and the last state must
// be bad. Empty when it replays, else what failed.
inline std::string replay(const Circuit& c, const CircuitModel& cm,
                          const std::vector<std::vector<zolt::TheoryLit>>& t) {
  if (t.empty()) return "empty trace";
  std::vector<bool> latch(c.latches, false);
  for (std::size_t k = 0; k < t.size(); ++k) {
    std::vector<bool> in(c.inputs, false);
    for (zolt::TheoryLit l : t[k]) {
      const zolt::Term_* a = zolt::tlit_atom(l);
      const bool value = !zolt::tlit_negated(l);
      if (auto it = cm.latch_of.find(a); it != cm.latch_of.end()) {
        if (latch[it->second] != value) return "step " + std::to_string(k) + " disagrees on a latch";
      } else if (auto jt = cm.input_of.find(a); jt != cm.input_of.end()) {
        in[jt->second] = value;
      } else {
        return "step " + std::to_string(k) + " names an unknown variable";
      }
    }
    const std::vector<bool> v = evaluate(c, latch, in);
    if (k + 1 == t.size()) return lit_value(v, c.bad) ? "" : "the last state is not bad";
    for (unsigned l = 0; l < c.latches; ++l) latch[l] = lit_value(v, c.next[l]);
  }
  return "";
}

// The circuit's logic as SMT-LIB definitions over latches s<i>, next
// latches n<i> and inputs x<i>.
inline std::string smt_circuit(const Circuit& c) {
  std::ostringstream out;
  for (unsigned i = 0; i < c.inputs; ++i) out << "(declare-const x" << i << " Bool)\n";
  for (unsigned l = 0; l < c.latches; ++l)
    out << "(declare-const s" << l << " Bool)(declare-const n" << l << " Bool)\n";
  auto name = [&](unsigned v) -> std::string {
    if (v == 0) return "false";
    if (v <= c.inputs) return "x" + std::to_string(v - 1);
    if (v <= c.inputs + c.latches) return "s" + std::to_string(v - 1 - c.inputs);
    return "g" + std::to_string(v);
  };
  auto lit = [&](unsigned x) { return (x & 1) ? "(not " + name(x >> 1) + ")" : name(x >> 1); };
  for (std::size_t g = 0; g < c.ands.size(); ++g) {
    const unsigned v = c.inputs + c.latches + static_cast<unsigned>(g) + 1;
    out << "(define-fun " << name(v) << " () Bool (and " << lit(c.ands[g].first) << " " << lit(c.ands[g].second)
        << "))\n";
  }
  out << "(define-fun init () Bool (and true";
  for (unsigned l = 0; l < c.latches; ++l) out << " (not s" << l << ")";
  out << "))\n(define-fun trans () Bool (and true";
  for (unsigned l = 0; l < c.latches; ++l) out << " (= n" << l << " " << lit(c.next[l]) << ")";
  out << "))\n(define-fun bad () Bool " << lit(c.bad) << ")\n";
  return out.str();
}

// Checks in z3 that the clauses are an inductive invariant that excludes
// every bad state: initiation, consecution and safety. Empty when they
// hold, else the first that fails (or z3's answer).
inline std::string check_invariant(const Circuit& c, const CircuitModel& cm,
                                   const std::vector<std::vector<zolt::TheoryLit>>& clauses) {
  auto inv = [&](bool next) {
    std::string s = "(and true";
    for (const auto& cl : clauses) {
      s += " (or false";
      for (zolt::TheoryLit l : cl) {
        auto it = cm.latch_of.find(zolt::tlit_atom(l));
        if (it == cm.latch_of.end()) return std::string("?");
        s += zolt::tlit_negated(l) ? " (not " : " ";
        s += next ? 'n' : 's';
        s += std::to_string(it->second);
        if (zolt::tlit_negated(l)) s += ")";
      }
      s += ")";
    }
    return s + ")";
  };
  if (inv(false) == "?") return "a clause names a variable other than a latch";
  std::string script = smt_circuit(c);
  script += "(push 1)(assert init)(assert (not " + inv(false) + "))(check-sat)(pop 1)\n";
  script += "(push 1)(assert " + inv(false) + ")(assert trans)(assert (not " + inv(true) + "))(check-sat)(pop 1)\n";
  script += "(push 1)(assert " + inv(false) + ")(assert bad)(check-sat)(pop 1)\n";
  const std::vector<std::string> lines = smt_test::run_solver_lines("z3 -smt2", script);
  const char* what[] = {"initiation", "consecution", "safety"};
  for (std::size_t i = 0; i < 3; ++i) {
    if (i >= lines.size() || lines[i] != "unsat")
      return std::string(what[i]) + " fails: " + (i < lines.size() ? lines[i] : "no answer");
  }
  return "";
}

// berkeley-abc's verdict on the circuit by the command (pdr or bmc3): 1
// the output can be 1 (unsafe), 0 proved safe, -1 no verdict.
inline int abc_verdict(const Circuit& c, const std::string& command) {
  char path[] = "/tmp/teld_ic3_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  {
    std::ofstream f(path, std::ios::binary);
    f << to_aiger(c);
  }
  std::string out;
  const std::string cmd = std::string("berkeley-abc -c \"read_aiger ") + path + "; " + command + "\" 2>&1";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  unlink(path);
  if (out.find("was asserted in frame") != std::string::npos || out.find("is SAT") != std::string::npos) return 1;
  if (out.find("Property proved") != std::string::npos || out.find("is UNSAT") != std::string::npos) return 0;
  return -1;
}

}  // namespace ic3_circuits

#endif
