// The wide conjunctions of road "discrete": their shapes, their text and
// the oracle over groups of parts.
#include "discrete_wide.h"

#include <map>
#include <numeric>
#include <random>
#include <set>

namespace hunt::wide {

std::vector<std::string> Shape::names() const {
  std::vector<std::string> n;
  for (int v = 0; v < vars; ++v) n.push_back("p" + std::to_string(v));
  return n;
}

std::string Shape::qct() const {
  std::string decl;
  // Inputs and outputs alike: the check reads every port the same way.
  for (int v = 0; v < vars; ++v) {
    decl += std::string(v % 2 == 0 ? "  INPUT" : "  OUTPUT") + " PORT p" + std::to_string(v) + " : boolean;\n";
  }
  std::string g;
  for (int c : conjuncts) g += (g.empty() ? "" : " & ") + pool.text(c, names());
  return "COMPONENT Top system\nINTERFACE\n" + decl + "  CONTRACT c\n    assume : TRUE;\n    guarantee : " + g + ";\n";
}

Shape make(unsigned long long seed) {
  std::mt19937_64 rng(seed);
  Shape s;
  ltl::Pool& p = s.pool;
  const int parts = uniform(rng, 6, 12);
  s.vars = 2 * parts;
  ltl::GenOptions options;
  options.past = coin(rng);
  options.bounded = coin(rng, 0.3);
  int pending_g = -1;  // the body of a G part waiting for a second one to share its G
  for (int j = 0; j < parts; ++j) {
    // Over local variables 0 and 1, and 2 for the neighbour's port.
    const bool tied = j > 0 && coin(rng, 0.15);
    std::map<int, int> to_ports{{0, p.var(2 * j)}, {1, p.var(2 * j + 1)}};
    if (tied) to_ports[2] = p.var(2 * j - 1);
    const bool global = coin(rng);
    int f = -1;
    if (coin(rng, 0.08)) {
      // A part without a run.
      f = p.mk_and(p.unary(ltl::Op::Globally, p.var(0)), p.unary(ltl::Op::Future, p.mk_not(p.var(0))));
    } else {
      f = ltl::random_formula(p, rng, tied ? 3 : 2, global ? 2 : 3, options);
    }
    f = p.substitute(f, to_ports);
    if (!global) {
      s.conjuncts.push_back(f);
      continue;
    }
    if (pending_g < 0) {
      pending_g = f;
      continue;
    }
    s.conjuncts.push_back(p.unary(ltl::Op::Globally, p.mk_and(pending_g, f)));
    pending_g = -1;
  }
  if (pending_g >= 0) s.conjuncts.push_back(p.unary(ltl::Op::Globally, pending_g));
  s.guarantee = s.conjuncts[0];
  for (std::size_t i = 1; i < s.conjuncts.size(); ++i) s.guarantee = p.mk_and(s.guarantee, s.conjuncts[i]);
  return s;
}

namespace {

// The variables f reads.
void reads(const ltl::Pool& p, int f, std::set<int>& out) {
  if (f < 0) return;
  const ltl::Pool::Node& n = p.node(f);
  if (n.op == ltl::Op::Var) out.insert(n.var);
  reads(p, n.a, out);
  reads(p, n.b, out);
}

// The operands of f's & and of G over &, each once.
void parts_of(ltl::Pool& p, int f, std::vector<int>& out) {
  const ltl::Pool::Node n = p.node(f);
  if (n.op == ltl::Op::And) {
    parts_of(p, n.a, out);
    parts_of(p, n.b, out);
  } else if (n.op == ltl::Op::Globally && p.node(n.a).op == ltl::Op::And) {
    const ltl::Pool::Node body = p.node(n.a);
    parts_of(p, p.unary(ltl::Op::Globally, body.a), out);
    parts_of(p, p.unary(ltl::Op::Globally, body.b), out);
  } else {
    out.push_back(f);
  }
}

}  // namespace

ltl::Sat::Result satisfiable(Shape& s) {
  ltl::Pool& p = s.pool;
  std::vector<int> parts;
  parts_of(p, s.guarantee, parts);
  std::vector<int> leader(static_cast<std::size_t>(s.vars));
  std::iota(leader.begin(), leader.end(), 0);
  auto find = [&](int v) {
    while (leader[v] != v) v = leader[v];
    return v;
  };
  std::vector<std::set<int>> part_vars;
  for (int f : parts) {
    std::set<int> r;
    reads(p, f, r);
    for (int v : r) leader[find(v)] = find(*r.begin());
    part_vars.push_back(r);
  }
  // Each group's conjunction, by the leader of its ports (-1 for parts
  // without a port).
  std::map<int, int> group;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const int g = part_vars[i].empty() ? -1 : find(*part_vars[i].begin());
    auto [at, fresh] = group.emplace(g, parts[i]);
    if (!fresh) at->second = p.mk_and(at->second, parts[i]);
  }
  ltl::Sat::Result result = ltl::Sat::Result::Sat;
  for (const auto& [g, f] : group) {
    std::set<int> r;
    reads(p, f, r);
    std::map<int, int> renumbered;
    for (int v : r) renumbered.emplace(v, p.var(static_cast<int>(renumbered.size())));
    const ltl::Sat sat = ltl::satisfiable(p, p.substitute(f, renumbered), static_cast<int>(r.size()));
    if (sat.result == ltl::Sat::Result::Unsat) return sat.result;
    if (sat.result == ltl::Sat::Result::Unknown) result = sat.result;
  }
  return result;
}

}  // namespace hunt::wide
