// The differential harness of the AIG engines: circuits written to AIGER
// files are proved through the flat interface, and each answer is checked
// against an answer that owes nothing to the engines. Safety verdicts are
// compared with berkeley-abc's pdr, bmc3 and int, liveness verdicts with an
// explicit search of the circuit's states; every counterexample is replayed
// on the file by simulation and every invariant checked by SAT for
// initiation, consecution and safety, all over the AIGER structure itself.
#pragma once

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "aig/graph/aiger.h"
#include "aig/front/brenlox.h"
#include "aig/aig_helpers.h"
#include "sat/Solver.h"

namespace aig_diff {

// An engine as the harness runs it: its algorithm name and options, the
// search bound it gets ("-k", 0 for none), the properties it checks, and
// whether its counterexamples are the shortest ones. An engine joins the
// harness with a row of kEngines (diff_test.cpp).
struct DiffEngine {
  const char* algorithm;
  std::vector<std::pair<const char*, const char*>> options;
  int bound;
  bool safety;
  bool liveness;
  bool shortest;
};

typedef std::unique_ptr<aiger, void (*)(aiger*)> AigerPtr;

inline AigerPtr read_circuit(const std::string& path) {
  AigerPtr a(aiger_init(), aiger_reset);
  if (aiger_open_and_read_from_file(a.get(), path.c_str()) != nullptr) a.reset();
  return a;
}

inline bool write_circuit(aiger* a, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = aiger_write_to_file(a, aiger_binary_mode, f) != 0;
  return std::fclose(f) == 0 && ok;
}

// A witness array read back: a lasso's loop index, then the lists.
struct Witness {
  int loop = -1;
  std::vector<std::vector<int>> lists;
};

inline Witness parse_witness(const int* w, bool lasso) {
  Witness out;
  std::size_t i = 0;
  if (lasso) out.loop = w[i++];
  while (w[i] != 0) {
    out.lists.emplace_back();
    for (; w[i] != 0; ++i) out.lists.back().push_back(w[i]);
    ++i;
  }
  return out;
}

// What one proof run through the flat interface answered; for a proof,
// also what the certificate check said of it (-1 when the engine gives no
// certificate).
struct EngineRun {
  int result = -1;
  std::string error;
  bool has_witness = false;
  Witness witness;
  int certificate = -1;
};

inline EngineRun run_engine(const DiffEngine& e, const std::string& path) {
  EngineRun run;
  brenlox_prover* h = brenlox_new();
  AigerPtr a = read_circuit(path);
  if (!a || brenlox_init(h, a.get()) != 0) {
    run.error = "the circuit was not loaded";
    brenlox_delete(h);
    return run;
  }
  const bool live = !a->justice.empty();
  bool set = brenlox_setopt(h, "-a", e.algorithm) == 0;
  for (const auto& [name, value] : e.options) set = set && brenlox_setopt(h, name, value) == 0;
  if (e.bound > 0) set = set && brenlox_setopt(h, "-k", std::to_string(e.bound).c_str()) == 0;
  run.result = set ? brenlox_prove(h, 0) : -1;
  if (run.result == -1) {
    run.error = brenlox_last_error_message(h);
  } else if (int* w = brenlox_witness(h)) {
    run.has_witness = true;
    run.witness = parse_witness(w, live && run.result == 1);
    brenlox_free(w);
  }
  if (run.result == 0) run.certificate = brenlox_check_witness(h);
  brenlox_delete(h);
  return run;
}

// The values of every variable of a circuit at one step, gates evaluated in
// the order of the file (binary AIGER lists them in topological order).
class Sim {
 public:
  explicit Sim(const aiger* c) : a(c), vals(std::size_t(c->maxvar) + 1, 0) {}
  void set(unsigned var, bool v) { vals[var] = v; }
  void eval() {
    for (const aiger_and& g : a->ands) vals[g.lhs / 2] = lit(g.rhs0) && lit(g.rhs1);
  }
  bool lit(unsigned l) const { return (vals[l / 2] != 0) != ((l & 1) != 0); }

 private:
  const aiger* a;
  std::vector<char> vals;
};

inline unsigned bad_literal(const aiger* a) { return a->bad.empty() ? a->outputs[0].lit : a->bad[0].lit; }

// Why `w` is no counterexample of the circuit's first property (a bad
// state, or a lasso for its first justice property), or empty when it is
// one. Latches start from their resets, a free one from the value the first
// step gives it (0 without one); inputs a step leaves out are 0; every
// constraint holds at every step.
inline std::string replay(const aiger* a, const Witness& w) {
  const bool live = !a->justice.empty();
  if (w.lists.empty()) return "no steps";
  if (live && (w.loop < 0 || std::size_t(w.loop) >= w.lists.size())) return "loop index out of the trace";
  std::vector<char> state(a->latches.size(), 0);
  std::vector<std::vector<char>> states;
  std::vector<unsigned> fair;
  if (live) fair = a->justice[0].lits;
  for (const aiger_symbol& f : a->fairness) fair.push_back(f.lit);
  std::vector<char> seen(fair.size(), 0);
  for (std::size_t i = 0; i < a->latches.size(); ++i) state[i] = a->latches[i].reset == 1;
  for (std::size_t t = 0; t < w.lists.size(); ++t) {
    const std::string at = "step " + std::to_string(t) + ": ";
    std::vector<char> in(a->inputs.size(), 0);
    const std::vector<int>& step = w.lists[t];
    for (const int l : step) {
      if (l == 1 && step.size() == 1) continue;
      bool known = false;
      for (std::size_t i = 0; i < a->inputs.size() && !known; ++i) {
        if (a->inputs[i].lit / 2 != unsigned(l) / 2) continue;
        in[i] = (l & 1) == 0;
        known = true;
      }
      for (std::size_t i = 0; i < a->latches.size() && !known; ++i) {
        if (a->latches[i].lit / 2 != unsigned(l) / 2) continue;
        known = true;
        const char v = (l & 1) == 0;
        if (t == 0 && a->latches[i].reset == a->latches[i].lit) {
          state[i] = v;
        } else if (state[i] != v) {
          return at + "latch literal " + std::to_string(l) + " is not the simulated value";
        }
      }
      if (!known) return at + "literal " + std::to_string(l) + " names no input or latch";
    }
    states.push_back(state);
    Sim sim(a);
    for (std::size_t i = 0; i < a->inputs.size(); ++i) sim.set(a->inputs[i].lit / 2, in[i]);
    for (std::size_t i = 0; i < a->latches.size(); ++i) sim.set(a->latches[i].lit / 2, state[i]);
    sim.eval();
    for (const aiger_symbol& c : a->constraints) {
      if (!sim.lit(c.lit)) return at + "a constraint fails";
    }
    if (live && int(t) >= w.loop) {
      for (std::size_t f = 0; f < fair.size(); ++f) seen[f] = seen[f] || sim.lit(fair[f]);
    }
    if (!live && t + 1 == w.lists.size() && !sim.lit(bad_literal(a))) return at + "the last state is not bad";
    for (std::size_t i = 0; i < a->latches.size(); ++i) state[i] = sim.lit(a->latches[i].next);
  }
  if (live) {
    if (state != states[std::size_t(w.loop)]) return "the last step does not go back to the loop's first state";
    for (const char s : seen) {
      if (!s) return "a justice or fairness condition never holds in the loop";
    }
  }
  return "";
}

// The circuit's variables in two time frames as clauses: frame 1's latches
// are frame 0's next states; variable 0 is false in both.
class TwoFrames {
 public:
  explicit TwoFrames(const aiger* c) : a(c), width(int(c->maxvar) + 1) {
    for (int v = 0; v < 2 * width; ++v) solver.newVar();
    for (int f = 0; f < 2; ++f) {
      solver.addClause(~lit(0, f));
      for (const aiger_and& g : a->ands) {
        solver.addClause(~lit(g.lhs, f), lit(g.rhs0, f));
        solver.addClause(~lit(g.lhs, f), lit(g.rhs1, f));
        solver.addClause(lit(g.lhs, f), ~lit(g.rhs0, f), ~lit(g.rhs1, f));
      }
    }
    for (const aiger_symbol& l : a->latches) {
      solver.addClause(~lit(l.lit, 1), lit(l.next, 0));
      solver.addClause(lit(l.lit, 1), ~lit(l.next, 0));
    }
  }
  Tinsat::Lit lit(unsigned l, int frame) const { return Tinsat::mkLit(frame * width + int(l / 2), (l & 1) != 0); }
  void init() {
    for (const aiger_symbol& l : a->latches) {
      if (l.reset != l.lit) solver.addClause(lit(l.lit ^ (l.reset == 0 ? 1 : 0), 0));
    }
  }
  void constraints(int frame) {
    for (const aiger_symbol& c : a->constraints) solver.addClause(lit(c.lit, frame));
  }
  void clauses(const std::vector<std::vector<int>>& inv, int frame) {
    Tinsat::vec<Tinsat::Lit> c;
    for (const auto& clause : inv) {
      c.clear();
      for (const int l : clause) c.push(lit(unsigned(l), frame));
      solver.addClause(c);
    }
  }
  // Some clause of `inv` is false in the frame.
  void negation(const std::vector<std::vector<int>>& inv, int frame) {
    Tinsat::vec<Tinsat::Lit> some;
    for (const auto& clause : inv) {
      const Tinsat::Lit s = Tinsat::mkLit(solver.newVar());
      some.push(s);
      for (const int l : clause) solver.addClause(~s, ~lit(unsigned(l), frame));
    }
    solver.addClause(some);
  }
  void holds(unsigned l, int frame) { solver.addClause(lit(l, frame)); }
  bool sat() { return solver.okay() && solver.solve(); }

 private:
  const aiger* a;
  int width;
  Tinsat::Solver solver;
};

// Why the clauses (AIGER literals) are no inductive invariant that proves
// the circuit's first bad state unreachable, or empty when they are one.
// Steps that break a constraint are no part of a path, so each frame may
// assume the constraints.
inline std::string check_invariant(const aiger* a, const std::vector<std::vector<int>>& inv) {
  for (const auto& c : inv) {
    for (const int l : c) {
      if (l < 0 || unsigned(l) / 2 > a->maxvar) return "literal " + std::to_string(l) + " beyond the circuit";
    }
  }
  TwoFrames initiation(a);
  initiation.init();
  initiation.constraints(0);
  initiation.negation(inv, 0);
  if (initiation.sat()) return "an initial state is outside the invariant";
  TwoFrames consecution(a);
  consecution.clauses(inv, 0);
  consecution.constraints(0);
  consecution.constraints(1);
  consecution.negation(inv, 1);
  if (consecution.sat()) return "the invariant is not inductive";
  TwoFrames safety(a);
  safety.clauses(inv, 0);
  safety.constraints(0);
  safety.holds(bad_literal(a), 0);
  if (safety.sat()) return "a bad state is inside the invariant";
  return "";
}

// A small circuit with one justice property of one or two conditions,
// fairness constraints now and then, and latches of every kind of reset:
// few enough latches and inputs for shortest_fair_lasso.
inline aiger* random_live_circuit(std::mt19937_64& rng) {
  aiger* a = aiger_init();
  const unsigned ni = 1 + unsigned(rng() % 2), nl = 1 + unsigned(rng() % 4);
  std::vector<unsigned> pool{1};
  for (unsigned i = 1; i <= ni + nl; ++i) pool.push_back(2 * i);
  for (unsigned i = 1; i <= ni; ++i) aiger_add_input(a, 2 * i, nullptr);
  auto any = [&]() {
    const std::size_t i = rng() % pool.size();
    const unsigned neg = unsigned(rng() & 1);
    return pool[i] ^ neg;
  };
  unsigned next = ni + nl + 1;
  for (unsigned k = 2 + unsigned(rng() % 10); k > 0; --k) {
    const unsigned x = any();
    const unsigned y = any();
    aiger_add_and(a, 2 * next, x, y);
    pool.push_back(2 * next++);
  }
  for (unsigned l = 0; l < nl; ++l) {
    const unsigned lit = 2 * (ni + 1 + l);
    const unsigned kind = unsigned(rng() % 3);
    const unsigned n = any();
    aiger_add_latch(a, lit, n, kind == 2 ? lit : kind, nullptr);
  }
  if (rng() % 4 == 0) aiger_add_constraint(a, any(), nullptr);
  std::vector<unsigned> justice;
  for (unsigned j = 1 + unsigned(rng() % 2); j > 0; --j) justice.push_back(any());
  aiger_add_justice(a, unsigned(justice.size()), justice.data(), nullptr);
  for (unsigned f = unsigned(rng() % 3); f > 0; --f) aiger_add_fairness(a, any(), nullptr);
  return a;
}

// The fewest steps of a lasso that meets every condition of the circuit's
// first justice property and every fairness constraint inside its loop,
// with the constraints at every step; -1 when there is none. The states
// and inputs are enumerated: for circuits of a few latches and inputs.
inline int shortest_fair_lasso(const aiger* a) {
  const std::size_t nl = a->latches.size(), ni = a->inputs.size();
  std::vector<unsigned> fair = a->justice[0].lits;
  for (const aiger_symbol& f : a->fairness) fair.push_back(f.lit);
  const unsigned S = 1u << nl, I = 1u << ni, full = (1u << fair.size()) - 1;
  // For each state and input: whether the constraints hold, the next
  // state and the conditions met.
  std::vector<int> next(S * I, -1);
  std::vector<unsigned> met(S * I, 0);
  for (unsigned s = 0; s < S; ++s) {
    for (unsigned i = 0; i < I; ++i) {
      Sim sim(a);
      for (std::size_t k = 0; k < nl; ++k) sim.set(a->latches[k].lit / 2, (s >> k) & 1);
      for (std::size_t k = 0; k < ni; ++k) sim.set(a->inputs[k].lit / 2, (i >> k) & 1);
      sim.eval();
      bool ok = true;
      for (const aiger_symbol& c : a->constraints) ok = ok && sim.lit(c.lit);
      if (!ok) continue;
      unsigned n = 0;
      for (std::size_t k = 0; k < nl; ++k) n |= unsigned(sim.lit(a->latches[k].next)) << k;
      next[s * I + i] = int(n);
      for (std::size_t f = 0; f < fair.size(); ++f) met[s * I + i] |= unsigned(sim.lit(fair[f])) << f;
    }
  }
  // Breadth-first distances from the initial states.
  std::vector<int> dist(S, -1);
  std::vector<unsigned> queue;
  for (unsigned s = 0; s < S; ++s) {
    bool initial = true;
    for (std::size_t k = 0; k < nl; ++k) {
      const aiger_symbol& l = a->latches[k];
      if (l.reset != l.lit && ((s >> k) & 1) != l.reset) initial = false;
    }
    if (initial) {
      dist[s] = 0;
      queue.push_back(s);
    }
  }
  for (std::size_t q = 0; q < queue.size(); ++q) {
    for (unsigned i = 0; i < I; ++i) {
      const int n = next[queue[q] * I + i];
      if (n >= 0 && dist[unsigned(n)] < 0) {
        dist[unsigned(n)] = dist[queue[q]] + 1;
        queue.push_back(unsigned(n));
      }
    }
  }
  // From each reachable state, the shortest cycle back to it that meets
  // every condition, over pairs of a state and the conditions met so far.
  int best = -1;
  for (unsigned s = 0; s < S; ++s) {
    if (dist[s] < 0) continue;
    std::vector<int> d(S * (full + 1), -1);
    std::vector<unsigned> work{s * (full + 1)};
    d[s * (full + 1)] = 0;
    int cycle = -1;
    for (std::size_t q = 0; q < work.size() && cycle < 0; ++q) {
      const unsigned u = work[q] / (full + 1), m = work[q] % (full + 1);
      for (unsigned i = 0; i < I && cycle < 0; ++i) {
        const int n = next[u * I + i];
        if (n < 0) continue;
        const unsigned nm = m | met[u * I + i];
        if (unsigned(n) == s && nm == full) {
          cycle = d[work[q]] + 1;
        } else if (d[unsigned(n) * (full + 1) + nm] < 0) {
          d[unsigned(n) * (full + 1) + nm] = d[work[q]] + 1;
          work.push_back(unsigned(n) * (full + 1) + nm);
        }
      }
    }
    if (cycle > 0 && (best < 0 || dist[s] + cycle < best)) best = dist[s] + cycle;
  }
  return best;
}

// What berkeley-abc answers for a safety circuit: its pdr, bmc3 and int
// runs, each kHolds, kUnknown, kNoneWithin (bmc3 found nothing within its
// frames) or the frame of the failure it found. Constraints are folded
// into the property first, as ABC's engines ask.
constexpr int kHolds = -1, kUnknown = -2, kNoneWithin = -3;
struct AbcVerdict {
  int pdr = kUnknown, bmc3 = kUnknown, itp = kUnknown;
};

inline int abc_answer(const std::string& text, bool bmc) {
  std::smatch m;
  if (std::regex_search(text, m, std::regex("asserted in frame ([0-9]+)"))) return std::stoi(m[1]);
  if (text.find("Property proved") != std::string::npos) return kHolds;
  if (bmc && text.find("Explored all reachable states") != std::string::npos) return kHolds;
  if (bmc && text.find("No output asserted in") != std::string::npos) return kNoneWithin;
  return kUnknown;
}

// One ABC process for all the files; its output is cut at echoed marks.
inline std::vector<AbcVerdict> abc_verdicts(const std::vector<std::string>& files, int bmc_frames) {
  std::string commands;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string read = "read " + files[i] + "; fold; ";
    commands += "echo @P; " + read + "pdr; echo @B; " + read + "bmc3 -F " + std::to_string(bmc_frames) + "; echo @I; " +
                read + "int; ";
  }
  commands += "echo @E";
  const std::string out = aig_test::run_abc(commands);
  std::vector<AbcVerdict> verdicts;
  // ABC first repeats its command line, marks and all.
  const std::size_t echoed = out.find("ABC command line");
  std::size_t at = echoed == std::string::npos ? 0 : out.find('\n', echoed);
  if (at == std::string::npos) return verdicts;
  auto section = [&](const char* mark, const char* next) {
    const std::size_t b = out.find(mark, at);
    const std::size_t e = b == std::string::npos ? b : out.find(next, b + 2);
    if (e == std::string::npos) return std::string("@missing");
    at = e;
    return out.substr(b + 2, e - b - 2);
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string p = section("@P", "@B"), b = section("@B", "@I");
    const std::string t = section("@I", i + 1 < files.size() ? "@P" : "@E");
    if (p == "@missing" || b == "@missing" || t == "@missing") break;
    verdicts.push_back({abc_answer(p, false), abc_answer(b, true), abc_answer(t, false)});
  }
  return verdicts;
}

}  // namespace aig_diff
