// LTL bounded model checking against the BDD LTL checker and the explicit
// checker on the harness's random models and LTL formulas with past: both
// engines, the plain, optimised and forced past-time tableaux, with all
// loops, one loop (absolute and relative) and no loop. A lasso the BDD
// check refutes with lies within reach of all-loops BMC; every setting
// stops at exactly the first bound where the explicit checker finds a
// refuting lasso of that loop or a prefix refuting in the bounded meaning;
// every counterexample replays under the "bdd" and "sat" executors and,
// read as a lasso or as a prefix of every fair continuation, refutes the
// formula explicitly. Besides random formulas, each operator under both
// polarities is asked of one initial state. A planted fault (the engines
// given a mutated formula) must be caught.
#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/trace/exec_fixture.h"
#include "checker/core/utils/assoc.h"

namespace ltlcross {

constexpr int kBound = 3;

// at[l][i]: some fair lasso s0..si from an initial state, s_i = s_l, on
// which the formula fails; unknown when the paths ran over the budget.
struct Witnesses {
  bool known = true;
  std::vector<std::vector<char>> at;
  // The first bound refuting without a loop (-1 for none) among the
  // bounds up to prefix_upto, all of whose paths were tried (-1 when not
  // even bound 0's were).
  int prefix_upto = -1;
  int prefix_first = -1;
  // The first bound with a witness at some loop, or -1.
  int first_any() const {
    for (int i = 0; i <= kBound; ++i) {
      for (int l = 0; l < i; ++l) {
        if (at[static_cast<size_t>(l)][static_cast<size_t>(i)]) return i;
      }
    }
    return -1;
  }
};

Witnesses loop_witnesses(const harness::Model& m, const harness::FormulaPtr& f, long budget) {
  Witnesses w;
  w.at.assign(kBound + 1, std::vector<char>(kBound + 1, 0));
  // back(s)[r][t]: t reaches s in exactly r steps; it prunes the loops
  // that cannot close in time. Made for the loop starts met only.
  std::map<int, std::vector<harness::StateSet>> backs;
  auto back = [&](int s) -> const std::vector<harness::StateSet>& {
    auto found = backs.find(s);
    if (found != backs.end()) return found->second;
    std::vector<harness::StateSet> b(kBound + 1, m.none());
    b[0][static_cast<size_t>(s)] = 1;
    for (size_t r = 1; r <= kBound; ++r) b[r] = m.pre(b[r - 1]);
    return backs.emplace(s, std::move(b)).first->second;
  };
  std::vector<int> path;
  long work = 0;
  // The loops of the lasso whose loop starts at l, closing at bound i.
  std::function<void(size_t, size_t)> close = [&](size_t l, size_t i) {
    if (w.at[l][i] || !w.known) return;
    if (++work > budget) {
      w.known = false;
      return;
    }
    const size_t d = path.size() - 1;
    const std::vector<harness::StateSet>& to_start = back(path[l]);
    if (d == i) {
      std::vector<int> prefix(path.begin(), path.begin() + static_cast<long>(l));
      std::vector<int> loop(path.begin() + static_cast<long>(l), path.begin() + static_cast<long>(i));
      if (path[i] == path[l] && m.loop_is_fair(loop) && !m.ltl_on_lasso(f, prefix, loop)) w.at[l][i] = 1;
      return;
    }
    for (int t : m.succ[static_cast<size_t>(path.back())]) {
      if (!to_start[i - d - 1][static_cast<size_t>(t)]) continue;
      path.push_back(t);
      close(l, i);
      path.pop_back();
    }
  };
  // The stems s0..sl, each closed at every later bound.
  std::function<void(size_t)> stem = [&](size_t l) {
    if (!w.known) return;
    if (++work > budget) {
      w.known = false;
      return;
    }
    if (path.size() == l + 1) {
      for (size_t i = l + 1; i <= kBound; ++i) close(l, i);
      return;
    }
    for (int t : m.succ[static_cast<size_t>(path.back())]) {
      // A loop start must come back to itself by the last bound.
      if (path.size() == l) {
        const std::vector<harness::StateSet>& b = back(t);
        bool returns = false;
        for (size_t r = 1; r + l <= kBound; ++r) returns = returns || b[r][static_cast<size_t>(t)];
        if (!returns) continue;
      }
      path.push_back(t);
      stem(l);
      path.pop_back();
    }
  };
  for (size_t l = 0; l < kBound; ++l) {
    for (int s = 0; s < m.n_states && w.known; ++s) {
      if (!m.initial(m.state_of(s))) continue;
      path.assign(1, s);
      stem(l);
    }
  }
  return w;
}

// The bounded meaning of a formula without a loop, on the path w at
// position i, under a polarity: the negation normal form is read on the
// fly. Past operators look back to 0; future ones see no further than
// the last state, where X is false and G never holds.
bool bounded(const harness::Model& m, const harness::FormulaPtr& f, bool pos, const std::vector<int>& w, size_t i) {
  using harness::Op;
  const size_t k = w.size() - 1;
  auto v = [&](const harness::FormulaPtr& g, bool p, size_t j) { return bounded(m, g, p, w, j); };
  // The until of a and b (each at its polarity) from i: b at some j, a before.
  auto until = [&](const harness::FormulaPtr& a, const harness::FormulaPtr& b, bool p) {
    for (size_t j = i; j <= k; ++j) {
      if (v(b, p, j)) return true;
      if (!v(a, p, j)) return false;
    }
    return false;
  };
  // The release: a at some j, b from i up to j.
  auto release = [&](const harness::FormulaPtr& a, const harness::FormulaPtr& b, bool p) {
    for (size_t j = i; j <= k; ++j) {
      if (!v(b, p, j)) return false;
      if (v(a, p, j)) return true;
    }
    return false;
  };
  auto since = [&](const harness::FormulaPtr& a, const harness::FormulaPtr& b, bool p) {
    for (size_t j = i + 1; j-- > 0;) {
      if (v(b, p, j)) return true;
      if (!v(a, p, j)) return false;
    }
    return false;
  };
  // The trigger: b at every j up to i unless a came after it.
  auto trigger = [&](const harness::FormulaPtr& a, const harness::FormulaPtr& b, bool p) {
    for (size_t j = i + 1; j-- > 0;) {
      if (!v(b, p, j)) return false;
      if (v(a, p, j)) return true;
    }
    return true;
  };
  auto sometime = [&](const harness::FormulaPtr& a, bool p, size_t from, size_t to) {
    for (size_t j = from; j <= to; ++j) {
      if (v(a, p, j)) return true;
    }
    return false;
  };
  auto always = [&](const harness::FormulaPtr& a, bool p, size_t from, size_t to) {
    for (size_t j = from; j <= to; ++j) {
      if (!v(a, p, j)) return false;
    }
    return true;
  };
  switch (f->op) {
    case harness::kAtom:
      return f->atom.holds(m.state_of(w[i])) == pos;
    case harness::kNot:
      return v(f->a, !pos, i);
    case harness::kAnd:
      return pos ? v(f->a, true, i) && v(f->b, true, i) : v(f->a, false, i) || v(f->b, false, i);
    case harness::kOr:
      return pos ? v(f->a, true, i) || v(f->b, true, i) : v(f->a, false, i) && v(f->b, false, i);
    case harness::kImplies:
      return pos ? v(f->a, false, i) || v(f->b, true, i) : v(f->a, true, i) && v(f->b, false, i);
    case harness::kIff:
      return pos ? (v(f->a, false, i) || v(f->b, true, i)) && (v(f->a, true, i) || v(f->b, false, i))
                 : (v(f->a, true, i) && v(f->b, false, i)) || (v(f->a, false, i) && v(f->b, true, i));
    case harness::kX:
      return i < k && v(f->a, pos, i + 1);
    case harness::kG:
      return pos ? false : sometime(f->a, false, i, k);
    case harness::kF:
      return pos ? sometime(f->a, true, i, k) : false;
    case harness::kU:
      return pos ? until(f->a, f->b, true) : release(f->a, f->b, false);
    case harness::kY:
      return pos ? i > 0 && v(f->a, true, i - 1) : i == 0 || v(f->a, false, i - 1);
    case harness::kZ:
      return pos ? i == 0 || v(f->a, true, i - 1) : i > 0 && v(f->a, false, i - 1);
    // H and O are duals only through the negation normal form: a bounded X
    // fails at the last state under either polarity.
    case harness::kH:
      return pos ? always(f->a, true, 0, i) : sometime(f->a, false, 0, i);
    case harness::kO:
      return pos ? sometime(f->a, true, 0, i) : always(f->a, false, 0, i);
    case harness::kS:
      return pos ? since(f->a, f->b, true) : trigger(f->a, f->b, false);
    default:
      return false;
  }
}

// The first bound at which some path from an initial state refutes the
// formula without a loop (the negation holds in the bounded meaning), -1
// for none up to upto, the last bound whose paths all fit in the budget.
// With justice constraints no path without a loop counts.
int first_prefix_refutation(const harness::Model& m, const harness::FormulaPtr& f, long budget, int& upto) {
  upto = kBound;
  if (!m.justice.empty()) return -1;
  std::vector<int> path;
  long work = 0;
  bool over = false;
  std::function<bool(size_t)> search = [&](size_t len) -> bool {
    if (++work > budget) {
      over = true;
      return false;
    }
    if (path.size() == len) return bounded(m, f, false, path, 0);
    for (int t : m.succ[static_cast<size_t>(path.back())]) {
      path.push_back(t);
      const bool found = search(len);
      path.pop_back();
      if (found || over) return found;
    }
    return false;
  };
  for (size_t len = 1; len <= kBound + 1; ++len) {
    for (int s = 0; s < m.n_states && !over; ++s) {
      if (!m.initial(m.state_of(s))) continue;
      path.assign(1, s);
      if (search(len)) return static_cast<int>(len) - 1;
    }
    if (over) {
      upto = static_cast<int>(len) - 2;
      return -1;
    }
  }
  return -1;
}

// Whether the formula fails on the fair lasso whose loop starts at l and
// whose last state repeats state l.
bool lasso_refutes(const harness::Model& m, const harness::FormulaPtr& f, const std::vector<int>& states, size_t l) {
  if (states.size() < 2 || l + 1 >= states.size() || states[l] != states.back()) return false;
  std::vector<int> prefix(states.begin(), states.begin() + static_cast<long>(l));
  std::vector<int> loop(states.begin() + static_cast<long>(l), states.end() - 1);
  return m.loop_is_fair(loop) && !m.ltl_on_lasso(f, prefix, loop);
}

// Whether the formula fails on every fair lasso that continues the path by
// at most `more` states and loops back anywhere (the meaning of a
// counterexample without a loop), as far as budget lassos tell.
bool prefix_refutes(const harness::Model& m, const harness::FormulaPtr& f, std::vector<int>& path, int more,
                    long& budget) {
  const int last = path.back();
  for (int t : m.succ[static_cast<size_t>(last)]) {
    for (size_t l = 0; l < path.size() && budget > 0; ++l) {
      if (path[l] != t) continue;
      --budget;
      std::vector<int> prefix(path.begin(), path.begin() + static_cast<long>(l));
      std::vector<int> loop(path.begin() + static_cast<long>(l), path.end());
      if (m.loop_is_fair(loop) && m.ltl_on_lasso(f, prefix, loop)) return false;
    }
    if (more > 0 && budget > 0) {
      path.push_back(t);
      const bool refutes = prefix_refutes(m, f, path, more - 1, budget);
      path.pop_back();
      if (!refutes) return false;
    }
  }
  return true;
}

// A copy of the formula with its first temporal operator (pre-order)
// turned into a sibling, or its first atom negated when it has none.
harness::FormulaPtr mutated(const harness::FormulaPtr& f, bool& done) {
  if (!f) return f;
  auto g = std::make_shared<harness::Formula>(*f);
  if (!done) {
    static const std::pair<harness::Op, harness::Op> kSwaps[] = {
        {harness::kG, harness::kF}, {harness::kF, harness::kG}, {harness::kX, harness::kY},
        {harness::kY, harness::kZ}, {harness::kZ, harness::kY}, {harness::kH, harness::kO},
        {harness::kO, harness::kH}, {harness::kU, harness::kS}, {harness::kS, harness::kU}};
    for (const auto& s : kSwaps) {
      if (g->op == s.first) {
        g->op = s.second;
        done = true;
        return g;
      }
    }
  }
  g->a = mutated(f->a, done);
  g->b = mutated(f->b, done);
  return g;
}
harness::FormulaPtr negate_first_atom(const harness::FormulaPtr& f, bool& done) {
  if (!f) return f;
  auto g = std::make_shared<harness::Formula>(*f);
  if (g->op == harness::kAtom && !done) {
    g->atom = harness::Model::negation(g->atom);
    done = true;
    return g;
  }
  g->a = negate_first_atom(f->a, done);
  g->b = negate_first_atom(f->b, done);
  return g;
}
harness::FormulaPtr planted(const harness::FormulaPtr& f) {
  bool done = false;
  harness::FormulaPtr g = mutated(f, done);
  if (!done) g = negate_first_atom(f, done);
  return g;
}

// One temporal operator over short operands, negated half the time, and
// asked of one initial state only: from a single state a wrong answer is
// not hidden behind a right one from another state. Half the operands are
// an atom true at that state, so that the operators' going-on branches
// are met as often as their failing ones.
const harness::Op kFocusedOps[] = {harness::kG, harness::kF, harness::kU, harness::kX, harness::kY,
                                   harness::kZ, harness::kH, harness::kO, harness::kS};
constexpr int kFocusedOpCount = static_cast<int>(sizeof kFocusedOps / sizeof kFocusedOps[0]);

harness::FormulaPtr focused(harness::Model& m, harness::Op op, bool negated) {
  const bool binary = op == harness::kU || op == harness::kS;
  std::vector<int> initial;
  for (int s = 0; s < m.n_states; ++s) {
    if (m.initial(m.state_of(s))) initial.push_back(s);
  }
  if (initial.empty()) {
    harness::FormulaPtr f = m.node(op, m.ltl(1), binary ? m.ltl(1) : nullptr);
    return negated ? m.node(harness::kNot, f) : f;
  }
  const harness::State pinned = m.state_of(initial[static_cast<size_t>(m.pick(static_cast<int>(initial.size())))]);
  auto operand = [&]() {
    if (m.chance(0.5)) return m.ltl(1);
    const size_t k = static_cast<size_t>(m.pick(static_cast<int>(m.vars.size())));
    const int value = pinned[k];
    auto here = m.leaf();
    here->atom = harness::Prop{m.vars[k].name + " = " + m.vars[k].value_text(value),
                               [k, value](const harness::State& c, const harness::State&) { return c[k] == value; }};
    return here;
  };
  harness::FormulaPtr right = binary ? operand() : nullptr;  // the right operand first, as in the text
  harness::FormulaPtr f = m.node(op, operand(), right);
  if (negated) f = m.node(harness::kNot, f);
  std::string text;
  for (size_t k = 0; k < m.vars.size(); ++k) {
    text.append(k > 0 ? " & " : "").append(m.vars[k].name).append(" = ").append(m.vars[k].value_text(pinned[k]));
  }
  auto start = m.leaf();
  start->atom =
      harness::Prop{"(" + text + ")", [pinned](const harness::State& c, const harness::State&) { return c == pinned; }};
  return m.node(harness::kImplies, start, f);
}
harness::FormulaPtr focused(harness::Model& m) {
  const harness::Op op = kFocusedOps[m.pick(kFocusedOpCount)];
  return focused(m, op, m.chance(0.5));
}

// The engine settings a check runs: engines (0 non-incremental, 1
// incremental), tableaux (0 plain, 1 optimised, 2 forced past-time) and
// loop values.
struct Settings {
  std::vector<int> engines{0, 1};
  std::vector<int> tableaux{0, 1, 2};
  std::vector<int> loops{Bmc_Utils_GetAllLoopbacks(), Bmc_Utils_GetNoLoopback(), 0, -1};
};

// What the BDD check says of a formula: refuted with a lasso of length
// transitions, or proved.
struct BddVerdict {
  bool refuted = false;
  int length = -1;
};

class BmcLtlCrossTest : public HarnessTest {
 protected:
  void TearDown() override {
    exectest::release_bmc(env);
    HarnessTest::TearDown();
  }

  BddVerdict bdd_verdict(node_ptr formula) {
    BddVerdict v;
    McSpec s = spec(formula, "LTL");
    if (!guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &s); })) return v;
    v.refuted = s.status == 3;
    if (v.refuted) v.length = Trace_get_length(trace_of(s));
    out_text();
    return v;
  }

  // Runs every engine setting on the formula the engines see (core form)
  // and compares with what is known of the harness formula f; each
  // disagreement is one line of the findings.
  std::vector<std::string> cross_check(harness::Model& m, const harness::FormulaPtr& f, node_ptr seen,
                                       const BddVerdict& bdd, const Witnesses& w, const Settings& settings) {
    std::vector<std::string> findings;
    std::map<std::vector<int>, bool> prefixes;  // the prefix reading of each counterexample met
    auto report = [&](const std::string& where, const std::string& what) {
      findings.push_back(std::string(where).append(": ").append(what));
    };
    if (!bdd.refuted && w.known && w.first_any() >= 0) {
      report("BDD", "proves what the explicit checker refutes");
    }
    for (int inc : settings.engines) {
      for (int tableau : settings.tableaux) {
        if (tableau == 1) {
          set_bmc_optimized_tableau(opts);
        } else {
          unset_bmc_optimized_tableau(opts);
        }
        if (tableau == 2) {
          set_bmc_force_pltl_tableau(opts);
        } else {
          unset_bmc_force_pltl_tableau(opts);
        }
        // The two encodings share their memo: the non-incremental engine's
        // past-time runs start from an empty one, so that they build every
        // entry themselves, and the incremental engine's LTL runs then read
        // entries the past-time encoding made.
        if (tableau == 2 && inc == 0) clear_assoc(Bmc_Tableau_get_handled_hash(st, "btlh"));
        for (int loop : settings.loops) {
          const std::string where = std::string(inc != 0 ? "incremental" : "non-incremental")
                                        .append(tableau == 0   ? ", plain"
                                                : tableau == 1 ? ", optimised"
                                                               : ", past-time")
                                        .append(" tableau, loop ")
                                        .append(Bmc_Utils_ConvertLoopFromInteger(loop));
          Prop_ptr p = property(seen, Prop_Ltl);
          const int traces_before = TraceMgr_get_size(traces());
          if (!guarded([&] {
                if (inc != 0) {
                  Bmc_GenSolveLtlInc(env, p, kBound, loop, true);
                } else {
                  Bmc_GenSolveLtl(env, p, kBound, loop, true, true, 0, "");
                }
              })) {
            report(where, "fatal report");
            continue;
          }
          out_text();
          err_text();
          const bool refuted = Prop_get_status(p) == Prop_False;
          int bound = -1;
          std::vector<int> states;
          if (refuted) {
            if (TraceMgr_get_size(traces()) != traces_before + 1) {
              report(where, "no counterexample trace");
              continue;
            }
            Trace_ptr t = TraceMgr_get_trace_at_index(traces(), traces_before);
            bound = Trace_get_length(t);
            states = states_of(m, t);
            if (!is_execution(m, states)) report(where, "the counterexample is not an execution");
            for (const char* name : {"bdd", "sat"}) {
              if (Trace_execute_trace(env, t, TraceMgr_get_complete_trace_executor(traces(), name)) != 0) {
                report(where, std::string("the \"").append(name).append("\" executor rejects the counterexample"));
              }
            }
          }
          // The bounds a single loop must refute at, exactly.
          int expected = -1;
          if (Bmc_Utils_IsSingleLoopback(loop)) {
            for (int i = 0; i <= kBound && expected < 0; ++i) {
              const int a = Bmc_Utils_RelLoop2AbsLoop(loop, i);
              if (a >= 0 && a < i && w.at[static_cast<size_t>(a)][static_cast<size_t>(i)]) expected = i;
            }
          }
          std::ostringstream got;
          got << (refuted ? "refuted at bound " : "not refuted") << (refuted ? std::to_string(bound) : "");
          if (Bmc_Utils_IsAllLoopbacks(loop)) {
            if (bdd.refuted && bdd.length <= kBound && (!refuted || bound > bdd.length)) {
              report(where, got.str() + ", the BDD check refutes with a lasso of bound " + std::to_string(bdd.length));
            }
            // Exactly the first bound with a lasso or a refuting prefix, as
            // far as both are known.
            if (w.known) {
              const int lasso = w.first_any();
              int first = w.prefix_first;
              if (lasso >= 0 && lasso <= w.prefix_upto && (first < 0 || lasso < first)) first = lasso;
              if (first >= 0 ? bound != first : bound >= 0 && bound <= w.prefix_upto) {
                report(where, got.str() + ", the explicit checker first refutes at " + std::to_string(first) +
                                  " (bounds known up to " + std::to_string(w.prefix_upto) + ")");
              }
            }
          } else if (Bmc_Utils_IsNoLoopback(loop)) {
            if (w.prefix_first >= 0 ? bound != w.prefix_first : bound >= 0 && bound <= w.prefix_upto) {
              report(where, got.str() + ", the explicit checker first refutes without a loop at " +
                                std::to_string(w.prefix_first) + " (bounds known up to " +
                                std::to_string(w.prefix_upto) + ")");
            }
          } else if (w.known && bound != expected) {
            report(where, got.str() + ", the explicit checker first refutes at " + std::to_string(expected));
          }
          if (!refuted || states.empty() || states.back() < 0) continue;
          // The counterexample read explicitly: a lasso at its loop, or a
          // prefix that every fair continuation refutes.
          bool valid = false;
          if (Bmc_Utils_IsSingleLoopback(loop)) {
            valid = lasso_refutes(m, f, states, static_cast<size_t>(Bmc_Utils_RelLoop2AbsLoop(loop, bound)));
          } else {
            auto known = prefixes.find(states);
            if (known == prefixes.end()) {
              std::vector<int> path = states;
              long budget = 3000;
              known = prefixes.emplace(states, prefix_refutes(m, f, path, 2, budget)).first;
            }
            valid = known->second;
            for (size_t l = 0; l + 1 < states.size() && !valid && Bmc_Utils_IsAllLoopbacks(loop); ++l) {
              valid = lasso_refutes(m, f, states, l);
            }
          }
          if (!valid) report(where, got.str() + ": the counterexample does not refute the formula");
          if (!bdd.refuted && m.fair()[static_cast<size_t>(states.back())]) {
            report(where, got.str() + " where the BDD check proves it, and the last state goes on fairly");
          }
        }
      }
    }
    return findings;
  }

  // Loads the model of the seed with its formulas (and their planted
  // mutants when asked) and cross-checks each; false when it cannot be
  // loaded.
  // With every_operator, the formulas are each focused operator under both
  // polarities, checked by fewer settings: one engine in turn, the plain
  // and the past-time tableaux, all loops, no loop and the last loop.
  bool check_model(unsigned seed, bool plant, std::vector<std::string>& findings, int& refuted, int& explicit_known,
                   bool every_operator = false) {
    harness::Model m(seed);
    m.generate();
    // BE machines carry no compassion; without justice, half the time, the
    // paths without a loop count too.
    m.compassion.clear();
    if (seed % 2 == 1) m.justice.clear();
    // Many formulas: small models only, whose short paths can all be tried.
    size_t edges = 0;
    for (const auto& out : m.succ) edges += out.size();
    if (every_operator && (m.n_states > 64 || edges > 256)) return false;
    std::vector<harness::FormulaPtr> ltl;
    if (every_operator) {
      for (int op = 0; op < kFocusedOpCount; ++op) {
        for (bool negated : {false, true}) ltl.push_back(focused(m, kFocusedOps[op], negated));
      }
    } else {
      ltl = {m.ltl(2), m.ltl(3), focused(m)};
    }
    std::vector<std::string> sections;
    for (const auto& f : ltl) sections.push_back("LTLSPEC " + harness::text_of(f));
    if (plant) {
      for (const auto& f : ltl) sections.push_back("LTLSPEC " + harness::text_of(planted(f)));
    }
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    set_keep_single_value_vars(opts);
    if (!load(text)) {
      ADD_FAILURE() << problems;
      return false;
    }
    const std::vector<node_ptr> formulas = ltl_props();
    std::vector<BddVerdict> verdicts;
    for (size_t j = 0; j < ltl.size(); ++j) verdicts.push_back(bdd_verdict(formulas[j]));
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    Bmc_init_opt(env);
    set_counter_examples(opts);
    for (size_t j = 0; j < ltl.size(); ++j) {
      Witnesses w = loop_witnesses(m, ltl[j], 20000);
      w.prefix_first = first_prefix_refutation(m, ltl[j], 20000, w.prefix_upto);
      explicit_known += w.known ? 1 : 0;
      refuted += verdicts[j].refuted ? 1 : 0;
      node_ptr seen = formulas[plant ? j + ltl.size() : j];
      Settings settings;
      if (every_operator) {
        settings.engines = {static_cast<int>(j % 2)};
        settings.tableaux = {0, 2};
        settings.loops = {Bmc_Utils_GetAllLoopbacks(), Bmc_Utils_GetNoLoopback(), -1};
      }
      for (const std::string& s : cross_check(m, ltl[j], seen, verdicts[j], w, settings)) {
        findings.push_back(std::string("formula ").append(harness::text_of(ltl[j])).append(", ").append(s));
      }
    }
    return true;
  }
};

TEST_P(BmcLtlCrossTest, EnginesAgreeWithTheBddAndExplicitCheckers) {
  const int batch = models_per_batch() / 4;
  int checked = 0;
  int refuted = 0;
  int explicit_known = 0;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    const unsigned seed = 152000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    std::vector<std::string> findings;
    if (!check_model(seed, false, findings, refuted, explicit_known)) continue;
    ++checked;
    for (const std::string& s : findings) ADD_FAILURE() << "seed " << seed << ": " << s;
  }
  std::printf("batch %d: %d models, %d formulas refuted by the BDD check, %d with every short lasso known\n",
              GetParam(), checked, refuted, explicit_known);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BmcLtlCrossTest, ::testing::ValuesIn(harness_batches(0, 14)));

// Each operator under both polarities, from one initial state, on models
// of their own.
TEST_P(BmcLtlCrossTest, EveryOperatorAgreesWithTheBddAndExplicitCheckers) {
  const int batch = models_per_batch() / 6;
  int checked = 0;
  int refuted = 0;
  int explicit_known = 0;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    const unsigned seed = 252000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    std::vector<std::string> findings;
    if (!check_model(seed, false, findings, refuted, explicit_known, true)) continue;
    ++checked;
    for (const std::string& s : findings) ADD_FAILURE() << "seed " << seed << ": " << s;
  }
  std::printf("batch %d: %d small models, %d formulas refuted by the BDD check, %d with every short lasso known\n",
              GetParam(), checked, refuted, explicit_known);
}

// The comparison is not blind: engines handed a mutated formula disagree
// with what the checkers say of the original on some model.
TEST_F(BmcLtlCrossTest, PlantedFaultIsCaught) {
  int caught = 0;
  int refuted = 0;
  int explicit_known = 0;
  for (unsigned seed = 162000U; seed < 162006U && caught == 0; ++seed) {
    if (seed > 162000U) restart();
    std::vector<std::string> findings;
    check_model(seed, true, findings, refuted, explicit_known);
    if (!findings.empty() && caught == 0) std::printf("planted fault caught: %s\n", findings[0].c_str());
    caught += findings.empty() ? 0 : 1;
  }
  EXPECT_GT(caught, 0);
}

}  // namespace ltlcross
