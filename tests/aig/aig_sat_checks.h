// Checks of engine results by SAT over the model's own unrolling: a
// counterexample trace replayed to a bad state, and an invariant made of
// clauses over latches checked to hold initially, to be closed under a step
// and to exclude the bad states.
#pragma once

#include <string>

#include "aig/cnf/cnf.h"
#include "aig/model/model.h"
#include "aig/sat/tinsatsolver.h"
#include "aig/model/unroll.h"
#include "aig_models.h"

namespace aig_test {

// The unrolling from the initial states with the constraint at every step
// and a bad state at the last, under the trace's literals, must be
// satisfiable (the bad states of property `prop`).
inline std::string sat_replay(brenlox::Model& m, const LitLists& trace, std::size_t prop = 0) {
  if (trace.empty()) return "empty trace";
  brenlox::ModelUnroll u(&m, true);
  AigManager& g = *u.target();
  const int n = int(trace.size()) - 1;
  Aig f = u.unroll(m.init_relation(), 0);
  for (int i = 0; i < n; ++i) f = g.aig_and(f, u.unroll(m.constraint(), i));
  f = g.aig_and(f, u.unroll(AigManager::aig_not(m.prop_formula(prop)), n));
  for (int i = 0; i <= n; ++i) {
    for (const unsigned long l : trace[std::size_t(i)]) {
      const Aig v = AigManager::positive(l);
      if (!m.is_statevar(v) && !m.is_inputvar(v)) return "a literal is neither latch nor input";
      const Aig c = u.unroll(v, i);
      f = g.aig_and(f, AigManager::is_negated(l) ? AigManager::aig_not(c) : c);
    }
  }
  brenlox::TinsatSolver s(false, false);
  brenlox::CnfConv conv(&g, &s, false, false);
  s.add_clause(conv.clausify(f));
  return s.solve({}) ? "" : "no path of the unrolling follows the trace to a bad state";
}

// The initial states lie inside the invariant, it is closed under a step
// that meets the constraint and excludes the bad states under the
// constraint.
inline std::string sat_check_invariant(brenlox::Model& m, const LitLists& clauses) {
  AigManager& g = *m.aigmgr();
  Aig inv = g.aig_true();
  for (const auto& c : clauses) {
    Aig cl = g.aig_false();
    for (const unsigned long l : c)
      cl = AigManager::aig_not(g.aig_and(AigManager::aig_not(cl), AigManager::aig_not(l)));
    inv = g.aig_and(inv, cl);
  }
  brenlox::ModelUnroll u(&m, false);
  const Aig inv_next = u.unroll(inv, 1);
  const Aig c = m.constraint();
  const Aig queries[3] = {g.aig_and(g.aig_and(m.init_relation(), c), AigManager::aig_not(inv)),
                          g.aig_and(g.aig_and(inv, c), AigManager::aig_not(inv_next)),
                          g.aig_and(inv, AigManager::aig_not(m.prop_formula(0)))};
  const char* const what[3] = {"an initial state is outside", "not inductive", "not implying the property"};
  for (int i = 0; i < 3; ++i) {
    brenlox::TinsatSolver s(false, false);
    brenlox::CnfConv conv(&g, &s, false, false);
    s.add_clause(conv.clausify(queries[i]));
    if (s.solve({})) return what[i];
  }
  return "";
}

}  // namespace aig_test
