// Road "faulttree": the oracle, each refinement's weakened obligations
// decided by the tableau (the road is in faulttree.cpp).
#include "faulttree.h"

namespace hunt::faulttree {

Answer FaultTreeRoad::oracle(const Case& c, Workspace& ws) {
  (void)ws;
  Architecture a = make(c);
  tables_.clear();
  for (const Refinement& r : a.refinements) decide(a.pool, r);
  return Answer::holds();
}

// The conditions of one refinement: for its parent's output failure and
// for each member's input failure, the obligation weakened by every
// assignment of its failure events, decided by the tableau.
void FaultTreeRoad::decide(ltl::Pool& p, const Refinement& r) {
  const int n = static_cast<int>(r.members.size());
  std::vector<int> ma, mg;
  for (const auto& m : r.members) {
    const std::map<int, int> bind{{0, m.input}, {1, p.var(1 + static_cast<int>(&m - &r.members[0]))}};
    ma.push_back(p.substitute(m.c.assume, bind));
    mg.push_back(p.substitute(m.c.guarantee, bind));
  }
  const std::map<int, int> pbind{{0, p.var(0)}, {1, r.output}};
  const int pa = p.substitute(r.parent.assume, pbind);
  const int pg = p.substitute(r.parent.guarantee, pbind);
  const int vars = n + 1;
  {
    Table t;
    t.events.push_back(r.parent_in());
    for (int m = 0; m < n; ++m) t.events.push_back(r.out_event(static_cast<std::size_t>(m)));
    for (std::size_t v = 0; v < (std::size_t{1} << t.events.size()); ++v) {
      int f = (v & 1) ? p.constant(true) : pa;
      for (int m = 0; m < n; ++m) {
        const int g = ((v >> (m + 1)) & 1) ? p.constant(true) : mg[static_cast<std::size_t>(m)];
        f = p.mk_and(f, p.mk_implies(ma[static_cast<std::size_t>(m)], g));
      }
      f = p.mk_and(f, p.mk_not(pg));
      t.value.push_back(sat(p, f, vars));
    }
    close_upwards(t);
    tables_[r.parent_out()] = t;
  }
  for (int j = 0; j < n; ++j) {
    Table t;
    t.events.push_back(r.parent_in());
    std::vector<int> others;
    for (int i = 0; i < n; ++i) {
      if (i == j) continue;
      others.push_back(i);
      t.events.push_back(r.in_event(static_cast<std::size_t>(i)));
      t.events.push_back(r.out_event(static_cast<std::size_t>(i)));
    }
    for (std::size_t v = 0; v < (std::size_t{1} << t.events.size()); ++v) {
      int f = (v & 1) ? p.constant(true) : pa;
      for (std::size_t k = 0; k < others.size(); ++k) {
        const auto i = static_cast<std::size_t>(others[k]);
        const int a = ((v >> (1 + 2 * k)) & 1) ? p.constant(true) : ma[i];
        const int g = ((v >> (2 + 2 * k)) & 1) ? p.constant(true) : mg[i];
        f = p.mk_and(f, p.mk_implies(a, g));
      }
      f = p.mk_and(f, p.mk_not(ma[static_cast<std::size_t>(j)]));
      t.value.push_back(sat(p, f, vars));
    }
    close_upwards(t);
    tables_[r.in_event(static_cast<std::size_t>(j))] = t;
  }
}

// A failure event says that the contract may fail, not that it must: a
// condition holds under an assignment when it holds under one that fails
// fewer contracts. The weakening by an output failure is monotone on its
// own; that by a sibling's input failure is not (it drops the premise of
// the sibling's guarantee), which the closure mends.
void FaultTreeRoad::close_upwards(Table& t) {
  for (std::size_t k = 0; k < t.events.size(); ++k) {
    for (std::size_t v = 0; v < t.value.size(); ++v) {
      if (!((v >> k) & 1)) continue;
      const char lo = t.value[v ^ (std::size_t{1} << k)];
      char& hi = t.value[v];
      if (lo == 1 || (lo == 2 && hi == 0)) hi = lo;
    }
  }
}

char FaultTreeRoad::sat(ltl::Pool& p, int f, int vars) {
  const ltl::Sat s = ltl::satisfiable(p, p.expand(f), vars);
  if (s.result == ltl::Sat::Result::Unknown) return 2;
  return s.result == ltl::Sat::Result::Sat ? 1 : 0;
}

}  // namespace hunt::faulttree
