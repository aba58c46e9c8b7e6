// Road "tighten": contract tightening (top-down and bottom-up) and the
// unsatisfiable cores of validation properties, against brute force over
// their parameters. The hunt guards the formulas with parameters as the
// tightening and the cores do, decides every assignment of the parameters
// with its own LTL tableau (the region), takes the region's prime implicants
// and the formulas that remain once the guards of unchosen parameters are
// removed; every solution teld prints must be equivalent to one of those,
// and every one of those must be printed. Cores are also each shown
// unsatisfiable by the tableau.
// This unit: the guards, the cases drawn, and the road registered;
// tighten.h holds what its units share.
#include <algorithm>
#include <cctype>

#include "tighten.h"

namespace hunt::tighten {
namespace {

// ---- Guards, their removal and the region's prime implicants ----------------------

// Whether the property database's merging of temporal operators changes
// f: an AND of two G (or H), an OR of two F (or O), or a G over an AND (an
// F over an OR, ...) with a side of the same operator.
bool merges_pieces(const Pool& pool, int f) {
  const Pool::Node& n = pool.node(f);
  auto op = [&](int g) { return g < 0 ? Op::True : pool.node(g).op; };
  const bool over_and = n.op == Op::Globally || n.op == Op::Historically;
  const bool over_or = n.op == Op::Future || n.op == Op::Once;
  if (n.op == Op::And && op(n.a) == op(n.b) && (op(n.a) == Op::Globally || op(n.a) == Op::Historically)) return true;
  if (n.op == Op::Or && op(n.a) == op(n.b) && (op(n.a) == Op::Future || op(n.a) == Op::Once)) return true;
  if ((over_and && op(n.a) == Op::And) || (over_or && op(n.a) == Op::Or)) {
    const Pool::Node& c = pool.node(n.a);
    if (op(c.a) == n.op || op(c.b) == n.op) return true;
  }
  return (n.a >= 0 && merges_pieces(pool, n.a)) || (n.b >= 0 && merges_pieces(pool, n.b));
}

bool is_param(const Pool& pool, int f) {
  const Pool::Node& n = pool.node(f);
  return n.op == Op::Var && n.var >= kFirstParam;
}
int param_of(const Pool& pool, int f) { return pool.node(f).var - kFirstParam; }
bool is_bounded(Op op) {
  return op == Op::BoundedFuture || op == Op::BoundedGlobally || op == Op::BoundedOnce || op == Op::BoundedHistorically;
}

// The formula as teld compiles it: a V b is read as !(!a U !b), and a T b
// as !(!a S !b); the guards are placed on that form.
int compiled(Pool& pool, int f) {
  const Pool::Node n = pool.node(f);
  if (n.a < 0) return f;
  const int a = compiled(pool, n.a);
  if (n.b < 0) return is_bounded(n.op) ? pool.bounded(n.op, a, n.lo, n.hi) : pool.unary(n.op, a);
  const int b = compiled(pool, n.b);
  if (n.op == Op::Releases) return pool.mk_not(pool.binary(Op::Until, pool.mk_not(a), pool.mk_not(b)));
  if (n.op == Op::Triggered) return pool.mk_not(pool.binary(Op::Since, pool.mk_not(a), pool.mk_not(b)));
  return pool.binary(n.op, a, b);
}

// The guarding rewrites, written from their rules: weakening (W) and
// strengthening (S) of the tightening, and the plain guarding of the cores
// (P). Every point guarded gets fresh parameters, variables kFirstParam on.
class Guards {
 public:
  explicit Guards(Pool& pool) : pool_(pool) {}
  int count() const { return count_; }

  int weaken(int f) {
    const Pool::Node n = pool_.node(f);  // a copy: the pool grows below
    switch (n.op) {
      case Op::True:
      case Op::False:
        return f;
      case Op::Implies:
      case Op::Iff:
        return weaken(unfold(n));
      case Op::Or: {
        const int a = weaken(n.a);
        return pool_.mk_or(a, weaken(n.b));
      }
      case Op::Not:
        return pool_.mk_not(strengthen(n.a));
      case Op::Until: {
        const int a = weaken(n.a);
        return pool_.binary(Op::Until, a, weaken(n.b));
      }
      case Op::And: {
        const int p = fresh(), q = fresh();
        const int a = weaken(n.a);
        return pool_.mk_and(pool_.mk_implies(p, a), pool_.mk_implies(q, weaken(n.b)));
      }
      case Op::Releases: {
        const int p = fresh(), q = fresh();
        const int a = weaken(n.a), b = weaken(n.b);
        return pool_.mk_and(pool_.mk_implies(p, pool_.mk_and(a, b)),
                            pool_.mk_implies(q, pool_.binary(Op::Releases, a, b)));
      }
      case Op::Globally:
      case Op::Future: {
        const int p = fresh();
        return pool_.mk_implies(p, pool_.unary(n.op, weaken(n.a)));
      }
      default:
        return pool_.mk_implies(fresh(), f);
    }
  }

  int strengthen(int f) {
    const Pool::Node n = pool_.node(f);
    switch (n.op) {
      case Op::True:
      case Op::False:
        return f;
      case Op::Implies:
      case Op::Iff:
        return strengthen(unfold(n));
      case Op::And: {
        const int a = strengthen(n.a);
        return pool_.mk_and(a, strengthen(n.b));
      }
      case Op::Not:
        return pool_.mk_not(weaken(n.a));
      case Op::Releases: {
        const int a = strengthen(n.a);
        return pool_.binary(Op::Releases, a, strengthen(n.b));
      }
      case Op::Globally:
        return strengthen(pool_.mk_not(pool_.unary(Op::Future, pool_.mk_not(n.a))));
      case Op::Or: {
        const int p = fresh(), q = fresh();
        const int a = strengthen(n.a), b = strengthen(n.b);
        return pool_.mk_and(pool_.mk_and(pool_.mk_implies(pool_.mk_not(p), a), pool_.mk_implies(pool_.mk_not(q), b)),
                            pool_.mk_implies(pool_.mk_and(p, q), pool_.mk_or(a, b)));
      }
      case Op::Until: {
        const int p = fresh();
        const int a = strengthen(n.a), b = strengthen(n.b);
        return pool_.mk_and(pool_.mk_implies(pool_.mk_not(p), b), pool_.mk_implies(p, pool_.binary(Op::Until, a, b)));
      }
      case Op::Future: {
        const int p = fresh();
        const int a = strengthen(n.a);
        return pool_.mk_and(pool_.mk_implies(pool_.mk_not(p), a), pool_.mk_implies(p, pool_.unary(Op::Future, a)));
      }
      default: {
        // A chosen guard keeps f, an unchosen one makes it FALSE (the
        // strongest): a strengthening never weakens.
        const int p = fresh();
        return pool_.mk_and(pool_.mk_implies(p, f), pool_.mk_implies(pool_.mk_not(p), pool_.constant(false)));
      }
    }
  }

  // The cores' guarding: a dropped piece may only weaken its formula, so a
  // negation is pushed through the connectives and what it then covers is
  // guarded whole.
  int guard(int f) {
    const Pool::Node n = pool_.node(f);
    switch (n.op) {
      case Op::Implies:
      case Op::Iff:
        return guard(unfold(n));
      case Op::True:
      case Op::False:
      case Op::Until:
      case Op::Globally:
      case Op::Future:
        return pool_.mk_implies(fresh(), f);
      case Op::And:
      case Op::Or: {
        const int p = fresh(), q = fresh();
        const int a = guard(n.a);
        return pool_.binary(n.op, pool_.mk_implies(p, a), pool_.mk_implies(q, guard(n.b)));
      }
      case Op::Not: {
        const Pool::Node in = pool_.node(n.a);
        if (in.op == Op::Implies || in.op == Op::Iff) return guard(pool_.mk_not(unfold(in)));
        if (in.op == Op::Not) return guard(in.a);
        if (in.op == Op::And || in.op == Op::Or)
          return guard(pool_.binary(in.op == Op::And ? Op::Or : Op::And, pool_.mk_not(in.a), pool_.mk_not(in.b)));
        return pool_.mk_implies(fresh(), f);
      }
      default:
        return pool_.mk_implies(fresh(), f);
    }
  }

 private:
  int fresh() { return pool_.var(kFirstParam + count_++); }
  int unfold(const Pool::Node& n) {
    if (n.op == Op::Implies) return pool_.mk_or(pool_.mk_not(n.a), n.b);
    return pool_.mk_and(pool_.mk_implies(n.a, n.b), pool_.mk_implies(n.b, n.a));
  }

  Pool& pool_;
  int count_ = 0;
};

}  // namespace

// The formula once the parts guarded by parameters outside `kept` are
// removed, by the removal rules; -1 when nothing remains.
int remove_guards(Pool& pool, int f, const std::set<int>& kept) {
  if (f < 0) return -1;
  const Pool::Node n = pool.node(f);
  auto run = [&](int g) { return remove_guards(pool, g, kept); };
  auto in_k = [&](int g) { return kept.count(param_of(pool, g)) > 0; };
  switch (n.op) {
    case Op::True:
    case Op::False:
    case Op::Var:
    case Op::Next:
    case Op::Yesterday:
    case Op::Historically:
    case Op::Once:
      return f;
    case Op::Implies: {
      const Pool::Node g = pool.node(n.a);
      if (is_param(pool, n.a)) return in_k(n.a) ? run(n.b) : -1;
      if (g.op == Op::And && is_param(pool, g.a) && is_param(pool, g.b)) return in_k(g.a) && in_k(g.b) ? run(n.b) : -1;
      if (g.op == Op::Not && is_param(pool, g.a)) return in_k(g.a) ? -1 : run(n.b);
      [[fallthrough]];
    }
    case Op::Since:
    case Op::Until: {
      const int a = run(n.a), b = run(n.b);
      return a >= 0 && b >= 0 ? pool.binary(n.op, a, b) : -1;
    }
    case Op::Not:
    case Op::Globally:
    case Op::Future: {
      const int a = run(n.a);
      return a >= 0 ? pool.unary(n.op, a) : -1;
    }
    default: {
      // The bounded forms are guarded whole: they hold no parameter.
      if (is_bounded(n.op)) return f;
      const int a = run(n.a);
      if (n.b < 0) return a;
      const int b = run(n.b);
      if (a >= 0 && b >= 0) return pool.binary(n.op, a, b);
      return a >= 0 ? a : b;
    }
  }
}

// The formula with every parameter of `values` replaced by its value.
int assign(Pool& pool, int f, int params, unsigned values) {
  std::map<int, int> subst;
  for (int k = 0; k < params; ++k) subst[kFirstParam + k] = pool.constant(((values >> k) & 1U) != 0);
  return pool.substitute(f, subst);
}

Case TightenRoad::generate(std::mt19937_64& rng) {
  Case c;
  static const std::vector<std::string> modes{"w", "s", "core", "arch"};
  c.params["mode"] = pick(rng, modes);
  c.params["same"] = coin(rng, 0.3) ? "1" : "0";
  c.params["shared"] = coin(rng, 0.3) ? "1" : "0";
  // Draw until the case has few enough parameters to brute force, and
  // mostly one with something to show: a refinement that holds (else
  // nothing is tightened), formulas unsatisfiable together (else no core).
  const bool wanted = (c.params["mode"] != "core" && c.params["mode"] != "arch") || coin(rng, 0.8);
  for (int tries = 0; tries < 200; ++tries) {
    c.params["shape"] = std::to_string(rng());
    Problem p = make(c);
    if (p.params > kMaxParams || p.params == 0) continue;
    if (wanted && tries < 150 && !holds_unguarded(p)) continue;
    break;
  }
  const Problem made = make(c);
  c.files["spec.qct"] = made.qct;
  if (!made.formulas.empty()) c.params["formulas"] = made.formulas;
  return c;
}

bool TightenRoad::holds_unguarded(Problem& p) {
  const unsigned all = (1U << p.params) - 1;
  for (int f : p.goals(all))
    if (ltl::satisfiable(p.pool, f, p.vars).result != ltl::Sat::Result::Unsat) return false;
  return true;
}

TightenRoad::Problem TightenRoad::make(const Case& c) {
  Problem p;
  p.mode = c.param("mode");
  std::mt19937_64 rng(std::stoull(c.param("shape", "0")));
  ltl::GenOptions o;
  o.past = coin(rng, 0.3);
  o.bounded = coin(rng, 0.3);
  // In an architecture's contexts teld reads bounded forms written out as
  // chains of X, and guards the pieces of those chains: a granularity of
  // its own, so the cores there are drawn without them.
  if (p.mode == "arch") o.bounded = false;
  Pool& pool = p.pool;
  Guards guards(pool);
  auto formula = [&](int depth) { return ltl::random_formula(pool, rng, 2, depth, o); };
  // The formulas of cores: the property database merges G p & G q into
  // G (p & q) (and F p | F q, G (G p & q), ...) before the cores are
  // sought, so such shapes have teld's granularity, not the guards'.
  auto piece = [&](int depth) {
    int f = formula(depth);
    for (int tries = 0; tries < 50 && merges_pieces(pool, f); ++tries) f = formula(depth);
    return f;
  };
  auto contract_text = [&](const char* name, const contracts::Contract& k, const std::vector<std::string>& ports) {
    return std::string("  CONTRACT ") + name + "\n    assume : " + pool.text(k.assume, ports) +
           ";\n    guarantee : " + pool.text(k.guarantee, ports) + ";\n";
  };
  if (p.mode == "arch") {
    // Leaf's guarantees considered in the contexts of its two instances,
    // whose inputs are wired to a constant or to System's input.
    const int n = uniform(rng, 2, 4);
    std::string t =
        "COMPONENT System system\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n"
        "  CONTRACT c\n    assume : TRUE;\n    guarantee : TRUE;\nREFINEMENT\n  SUB on : Leaf;\n"
        "  SUB off : Leaf;\n";
    static const std::vector<std::string> wires{"x", "FALSE", "TRUE"};
    for (const char* inst : {"on", "off"}) {
      const int w = uniform(rng, 0, 2);
      p.contexts.emplace_back(inst, w - 1);
      t += std::string("  CONNECTION ") + inst + ".i := " + wires[static_cast<std::size_t>(w)] + ";\n";
    }
    t += "  CONNECTION y := on.o;\n  CONTRACT c REFINEDBY on.c1, off.c1;\n\nCOMPONENT Leaf\nINTERFACE\n"
         "  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n";
    for (int i = 1; i <= n; ++i) {
      const int g = piece(uniform(rng, 1, 2));
      const std::string id = "c" + std::to_string(i);
      t += contract_text(id.c_str(), {pool.constant(true), g}, {"i", "o"});
      p.ids.push_back(id + ".GUARANTEE");
      p.guarded.push_back(guards.guard(compiled(pool, g)));
      p.formulas += (i > 1 ? "," : "") + id + ".GUARANTEE";
    }
    p.qct = t;
    p.vars = 2;
    p.params = guards.count();
    return p;
  }
  if (p.mode == "core") {
    const int n = uniform(rng, 2, 4);
    static const std::vector<std::string> kinds{"Consistency", "Consistency", "Entailment", "Possibility"};
    p.kind = pick(rng, kinds);
    std::string t = "COMPONENT System system\nINTERFACE\n  INPUT PORT a : boolean;\n  INPUT PORT b : boolean;\n";
    std::string list;
    for (int i = 1; i <= n; ++i) {
      const int g = piece(uniform(rng, 1, 2));
      const std::string id = "c" + std::to_string(i);
      t += contract_text(id.c_str(), {pool.constant(true), g}, {"a", "b"});
      p.ids.push_back(id + ".GUARANTEE");
      p.guarded.push_back(guards.guard(compiled(pool, g)));
      list += (i > 1 ? ", " : "") + id + ".GUARANTEE";
    }
    t += "REFINEMENT\n";
    if (p.kind == "Consistency") {
      t += "  CONSISTENCY NAME p := " + list + ";\n";
    } else {
      const int a = piece(uniform(rng, 1, 2));
      const std::string text = pool.text(a, {"a", "b"});
      p.ids.push_back("assertion");
      p.guarded.push_back(guards.guard(compiled(pool, p.kind == "Entailment" ? pool.mk_not(a) : a)));
      t += p.kind == "Entailment" ? "  ENTAILMENT NAME p := " + text + " BY " + list + ";\n"
                                  : "  POSSIBILITY NAME p := " + text + " GIVEN " + list + ";\n";
    }
    p.qct = t;
    p.vars = 2;
    p.params = guards.count();
    return p;
  }
  // A System (x in, y out) refined by one subcomponent, or two of
  // different types in series or side by side; ports 0 x, 1 s.o, 2 t.o.
  auto contract = [&]() {
    contracts::Contract k;
    k.assume = coin(rng, 0.4) ? pool.constant(true) : formula(uniform(rng, 1, 2));
    if (coin(rng, 0.4)) {
      // The consequent drawn first, in a statement of its own (the order
      // the kept reproducers were drawn in).
      const int then = formula(1);
      k.guarantee = pool.unary(Op::Globally, pool.mk_implies(formula(1), pool.unary(Op::Next, then)));
    } else {
      k.guarantee = formula(2);
    }
    return k;
  };
  p.parent = contract();
  const int subs = uniform(rng, 1, 2);
  const bool series = coin(rng);
  p.members.push_back({"s.d", contract(), 0, 1});
  p.types.push_back("A");
  // Two instances of one type share its contract and its guards.
  const bool same = subs == 2 && c.param("same") == "1";
  if (subs == 2) {
    p.members.push_back({"t.d", contract(), series ? 1 : 0, 2});
    p.types.push_back(same ? "A" : "B");
    if (same) p.members[1].contract = p.members[0].contract;
  }
  const bool down = p.mode == "w";
  p.parent_template =
      down ? guards.weaken(compiled(pool, p.parent.assume)) : guards.strengthen(compiled(pool, p.parent.guarantee));
  for (std::size_t i = 0; i < p.members.size(); ++i) {
    const contracts::Contract& k = p.members[i].contract;
    p.templates.push_back(same && i == 1 ? p.templates[0]
                          : down         ? guards.weaken(compiled(pool, k.guarantee))
                                         : guards.strengthen(compiled(pool, k.assume)));
  }
  // With -s, a second contract of System refined by the same member: its
  // refinement must hold too, over the same guarded subcontract.
  p.shared = subs == 1 && c.param("shared") == "1";
  if (p.shared) p.second = contract();
  std::string t = "COMPONENT System system\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n" +
                  contract_text("c", p.parent, {"x", "y"}) +
                  (p.shared ? contract_text("c2", p.second, {"x", "y"}) : std::string()) + "REFINEMENT\n  SUB s : A;\n";
  if (subs == 2) {
    t += "  SUB t : " + p.types[1] +
         ";\n  CONNECTION s.i := x;\n  CONNECTION t.i := " + std::string(series ? "s.o" : "x") +
         ";\n  CONNECTION y := t.o;\n  CONTRACT c REFINEDBY s.d, t.d;\n";
  } else {
    t += "  CONNECTION s.i := x;\n  CONNECTION y := s.o;\n  CONTRACT c REFINEDBY s.d;\n";
    if (p.shared) t += "  CONTRACT c2 REFINEDBY s.d;\n";
  }
  for (std::size_t i = 0; i < p.members.size(); ++i) {
    if (i > 0 && p.types[i] == p.types[0]) continue;
    t += "\nCOMPONENT " + p.types[i] + "\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n" +
         contract_text("d", p.members[i].contract, {"i", "o"});
  }
  p.qct = t;
  p.vars = subs == 2 ? 3 : 2;
  p.params = guards.count();
  return p;
}

HUNT_ROAD(TightenRoad);

}  // namespace hunt::tighten
