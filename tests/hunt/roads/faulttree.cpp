// Road "faulttree": teld_compute_fault_tree on random small architectures
// (leaves in series, in parallel, behind a 2-of-3 voter, or a middle
// component refined in turn) against the road's own analysis: each
// refinement's weakened obligations decided by the hunts' tableau for every
// assignment of their failure events, the tree's top event evaluated over
// every assignment of the basic faults, and the gate, event and XML files
// read back and evaluated on every assignment too.
// This unit draws the architectures and registers the road; faulttree.h
// holds what its units share.
#include "faulttree.h"

namespace hunt::faulttree {

namespace {

// Contracts over (i, o). In a family, the guarantees of an architecture
// fit together, so that its trees have cut sets worth reading: responses
// `delay` steps later (family 0), some time later (1), or in the same step
// (2); now and then one contract leaves its family. Family -1: the shapes
// of contracts at random, or random formulas.
// A guarantee every run meets: a contract whose failure no fault causes.
int unbreakable(ltl::Pool& p) {
  return p.unary(Op::Globally, p.mk_implies(p.var(0), p.unary(Op::Next, p.unary(Op::Next, p.constant(true)))));
}

Contract random_contract(ltl::Pool& p, std::mt19937_64& rng, int family, int delay) {
  const int i = p.var(0), o = p.var(1);
  Contract c;
  const std::vector<int> assumes{p.constant(true), p.unary(Op::Globally, p.unary(Op::Future, i)),
                                 p.unary(Op::Globally, p.unary(Op::Future, p.mk_not(i))), p.unary(Op::Future, i)};
  ltl::GenOptions go;
  go.bounded = false;
  go.past = coin(rng, 0.3);
  c.assume = coin(rng, 0.85) ? pick(rng, assumes) : ltl::random_formula(p, rng, 2, 2, go);
  if (family >= 0 && coin(rng, 0.9)) {
    int later = o;
    for (int k = 0; k < delay; ++k) later = p.unary(Op::Next, later);
    const int then = family == 0 ? later : family == 1 ? p.unary(Op::Future, o) : o;
    c.guarantee = p.unary(Op::Globally, p.mk_implies(i, then));
    return c;
  }
  const int response = p.unary(Op::Globally, p.mk_implies(i, p.unary(Op::Next, o)));
  const std::vector<int> guarantees{response, p.unary(Op::Globally, p.mk_implies(i, p.unary(Op::Future, o))),
                                    p.unary(Op::Globally, p.mk_implies(i, o)),
                                    p.mk_and(response, p.unary(Op::Globally, p.unary(Op::Future, o))),
                                    p.unary(Op::Globally, p.mk_implies(o, p.unary(Op::Yesterday, i)))};
  c.guarantee = coin(rng, 0.8) ? pick(rng, guarantees) : ltl::random_formula(p, rng, 2, 2, go);
  if (coin(rng, 0.05)) c.guarantee = unbreakable(p);
  return c;
}

Architecture random_architecture(std::mt19937_64& rng) {
  Architecture a;
  ltl::Pool& p = a.pool;
  static const std::vector<std::string> shapes{"series", "or", "and", "voter", "two-levels"};
  a.shape = pick(rng, shapes);
  const int family = coin(rng, 0.7) ? uniform(rng, 0, 2) : -1;
  int leaf_types = 0;
  auto new_leaf = [&]() {
    const std::string type = "L" + std::to_string(leaf_types++);
    a.leaves.emplace_back(type, random_contract(p, rng, family, 1));
    return std::make_pair(type, a.leaves.back().second);
  };
  // Members of one refinement, bound in the shape: each a new leaf type,
  // or all instances of one (whose obligations teld may share). The
  // steps the shape takes from its input to its output.
  auto fill = [&](Refinement& r, const std::string& shape, int n) {
    const bool same = coin(rng, 0.35);
    for (int m = 0; m < n; ++m) {
      auto [type, c] = same && m > 0 ? a.leaves.back() : new_leaf();
      r.members.push_back({(r.path == "Sys" ? "u" : "v") + std::to_string(m), type, "d", c, p.var(0)});
    }
    if (shape == "series") {
      for (int m = 1; m < n; ++m) r.members[static_cast<std::size_t>(m)].input = p.var(m);
      r.output = p.var(n);
      return n;
    }
    if (shape == "or" || shape == "and") {
      r.output = p.var(1);
      for (int m = 2; m <= n; ++m)
        r.output = shape == "or" ? p.mk_or(r.output, p.var(m)) : p.mk_and(r.output, p.var(m));
    } else {  // voter: 2 of 3
      r.output =
          p.mk_or(p.mk_or(p.mk_and(p.var(1), p.var(2)), p.mk_and(p.var(1), p.var(3))), p.mk_and(p.var(2), p.var(3)));
    }
    return 1;
  };
  Refinement sys;
  sys.path = "Sys";
  sys.contract = "c";
  sys.type = "Sys";
  if (a.shape == "two-levels") {
    // u0 a middle component refined by two leaves; u1 a leaf or a second
    // middle one, in series after u0 or in parallel with it.
    Refinement mid;
    mid.path = "Sys.u0";
    mid.contract = "m";
    mid.type = "Mid";
    const int mid_steps = fill(mid, coin(rng) ? "series" : "or", 2);
    mid.parent = random_contract(p, rng, family, mid_steps);
    const bool series = coin(rng);
    const bool two_mids = coin(rng, 0.4);
    sys.members.push_back({"u0", "Mid", "m", mid.parent, p.var(0)});
    if (two_mids) {
      sys.members.push_back({"u1", "Mid", "m", mid.parent, series ? p.var(1) : p.var(0)});
    } else {
      auto [type, c] = new_leaf();
      sys.members.push_back({"u1", type, "d", c, series ? p.var(1) : p.var(0)});
    }
    sys.output = series ? p.var(2) : p.mk_or(p.var(1), p.var(2));
    sys.parent = random_contract(p, rng, family, series ? mid_steps + (two_mids ? mid_steps : 1) : mid_steps);
    // The middle component (its input the system's) assuming what the
    // system does, so that the system's assumption failure stands in two
    // branches of the tree; or guaranteeing what no failure breaks, so that
    // its branch is the constant false.
    if (coin(rng, 0.3)) mid.parent.assume = sys.parent.assume;
    if (coin(rng, 0.15)) mid.parent.guarantee = unbreakable(p);
    for (auto& m : sys.members)
      if (m.type == "Mid") m.c = mid.parent;
    a.refinements.push_back(sys);
    a.refinements.push_back(mid);
    if (two_mids) {
      mid.path = "Sys.u1";
      a.refinements.push_back(mid);
    }
  } else {
    const int steps = fill(sys, a.shape, a.shape == "voter" ? 3 : uniform(rng, 2, 3));
    sys.parent = random_contract(p, rng, family, steps);
    a.refinements.push_back(sys);
  }
  return a;
}

}  // namespace

Case FaultTreeRoad::generate(std::mt19937_64& rng) {
  Case c;
  c.params["shape"] = std::to_string(rng());
  c.files["spec.qct"] = make(c).qct();
  static const std::vector<std::string> engines{"", "bdd", "bmc", "ic3", "auto"};
  c.params["engine"] = pick(rng, engines);
  c.params["xml"] = coin(rng, 0.4) ? "1" : "0";
  return c;
}

Architecture FaultTreeRoad::make(const Case& c) {
  std::mt19937_64 rng(std::stoull(c.param("shape", "0")));
  return random_architecture(rng);
}

HUNT_ROAD(FaultTreeRoad);

}  // namespace hunt::faulttree
