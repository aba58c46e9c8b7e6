// Road "tighten": contract tightening (top-down and bottom-up) and the
// unsatisfiable cores of validation properties, against brute force over
// their parameters. The hunt guards the formulas with parameters as the
// tightening and the cores do, decides every assignment of the parameters
// with its own LTL tableau (the region), takes the region's prime implicants
// and the formulas that remain once the guards of unchosen parameters are
// removed; every solution teld prints must be equivalent to one of those,
// and every one of those must be printed. Cores are also each shown
// unsatisfiable by the tableau.
#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>

#include "contracts.h"
#include "hunt.h"
#include "ltl.h"
#include "ltl_read.h"

namespace hunt {
namespace {

using ltl::Op;
using ltl::Pool;

// Variables from this number on are parameters; those below are ports.
constexpr int kFirstParam = 16;
// More parameters than this and the brute force is not tried.
constexpr int kMaxParams = 10;

// ---- Guards, their removal and the region's prime implicants ----------------------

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

// A cube over the parameters: `care` the ones it names, `value` their values.
struct Cube {
  unsigned care, value;
  bool operator<(const Cube& o) const { return std::tie(care, value) < std::tie(o.care, o.value); }
};

// The prime implicants of the set of assignments `region` (a truth table
// over `params` parameters), by merging cubes that differ in one parameter
// until none merges.
std::set<Cube> primes(const std::vector<bool>& region, int params) {
  const unsigned all = params >= 32 ? ~0U : (1U << params) - 1;
  std::set<Cube> level, found;
  for (unsigned v = 0; v < region.size(); ++v)
    if (region[v]) level.insert({all, v});
  while (!level.empty()) {
    std::set<Cube> next, merged;
    for (const Cube& c : level) {
      for (int k = 0; k < params; ++k) {
        const unsigned bit = 1U << k;
        if ((c.care & bit) == 0) continue;
        const Cube partner{c.care, c.value ^ bit};
        if (level.count(partner) == 0) continue;
        merged.insert(c);
        next.insert({c.care & ~bit, c.value & ~bit});
      }
    }
    for (const Cube& c : level)
      if (merged.count(c) == 0) found.insert(c);
    level = std::move(next);
  }
  return found;
}

bool equivalent(Pool& pool, int a, int b, int vars, bool& unknown) {
  const ltl::Sat s = ltl::satisfiable(pool, pool.mk_not(pool.binary(Op::Iff, a, b)), vars);
  if (s.result == ltl::Sat::Result::Unknown) unknown = true;
  return s.result == ltl::Sat::Result::Unsat;
}

// ---- The road -----------------------------------------------------------------------

// A case: the mode ("w" top-down, "s" bottom-up, "core" the cores of a
// validation property) and the number its formulas are drawn from (a
// reproducer keeps the number, so the oracle makes them again).
class TightenRoad : public Road {
 public:
  const char* name() const override { return "tighten"; }
  const char* summary() const override {
    return "tightening (top-down, bottom-up) and unsat cores against brute force over their parameters";
  }
  std::vector<std::uint64_t> regression_seeds() const override { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    static const std::vector<std::string> modes{"w", "s", "core"};
    c.params["mode"] = pick(rng, modes);
    c.params["same"] = coin(rng, 0.3) ? "1" : "0";
    c.params["shared"] = coin(rng, 0.3) ? "1" : "0";
    // Draw until the case has few enough parameters to brute force, and
    // mostly one with something to show: a refinement that holds (else
    // nothing is tightened), formulas unsatisfiable together (else no core).
    const bool wanted = c.params["mode"] != "core" || coin(rng, 0.8);
    for (int tries = 0; tries < 200; ++tries) {
      c.params["shape"] = std::to_string(rng());
      Problem p = make(c);
      if (p.params > kMaxParams || p.params == 0) continue;
      if (wanted && tries < 150 && !holds_unguarded(p)) continue;
      break;
    }
    c.files["spec.qct"] = make(c).qct;
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    const std::string mode = c.param("mode");
    std::string cmd;
    if (mode == "core") {
      cmd = "teld_check_validation_prop -i spec.qct -P p -u\n";
    } else {
      cmd = "teld_tighten_contract_refinement -i spec.qct -C c -g " + mode + (c.param("shared") == "1" ? " -s" : "") +
            "\n";
    }
    const Workspace::Run run = ws.teld("-teld-discrete-time", cmd, "tighten.teld", 60.0);
    const std::vector<Answer> fatal = teld_verdicts(run);
    if (!fatal.empty() && fatal[0].kind == Answer::Kind::Error) return fatal[0];
    if (run.stopped) return Answer::unknown("teld did not end in its time");
    output_ = run.text;
    return Answer::holds();
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    problem_ = make(c);
    Problem& p = problem_;
    if (p.params > kMaxParams) return Answer::unknown("too many parameters to brute force");
    // The region: every assignment of the parameters decided.
    region_.assign(std::size_t{1} << p.params, false);
    std::map<int, ltl::Sat::Result> memo;  // obligations met again under other assignments
    for (unsigned v = 0; v < region_.size(); ++v) {
      bool in = true;
      for (int f : p.goals(v)) {
        auto it = memo.find(f);
        if (it == memo.end()) it = memo.emplace(f, ltl::satisfiable(p.pool, f, p.vars).result).first;
        if (it->second == ltl::Sat::Result::Unknown) return Answer::unknown("the tableau did not decide an obligation");
        if (it->second == ltl::Sat::Result::Sat) {
          in = false;
          break;
        }
      }
      region_[v] = in;
    }
    return Answer::holds();
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    if (t.kind == Answer::Kind::Error) {
      why = "teld failed: " + t.why;
      return Outcome::Disagreed;
    }
    if (o.kind != Answer::Kind::Holds) {
      why = "oracle: " + o.why;
      return Outcome::Unknown;
    }
    if (t.kind == Answer::Kind::Unknown) {
      why = t.why;
      return Outcome::Unknown;
    }
    return c.param("mode") == "core" ? compare_cores(why) : compare_tightening(why);
  }

 private:
  // One solution: the formulas teld printed (or the oracle expects), by
  // the name of what they tighten ("parent", a subcomponent type), or the
  // core and its subformulas by formula id.
  using Solution = std::map<std::string, int>;

  struct Problem {
    Pool pool;
    std::string mode, qct;
    int params = 0;
    int vars = 0;
    // Tightening: the templates (guarded formulas) of the parent and of each
    // subcontract, the contracts and members they stand in.
    contracts::Contract parent;
    int parent_template = -1;
    bool shared = false;  // -s: the second contract c2 shares the member
    contracts::Contract second;
    std::vector<contracts::Member> members;
    std::vector<std::string> types;
    std::vector<int> templates;
    // Cores: the formulas of the property (ids), the assertion's template
    // last for a possibility or an entailment.
    std::vector<std::string> ids;
    std::vector<int> guarded;
    std::string kind;  // Consistency, Entailment, Possibility

    // The formulas that must all be unsatisfiable for assignment v to lie
    // in the region.
    std::vector<int> goals(unsigned v) {
      std::vector<int> out;
      if (mode == "core") {
        int all = pool.constant(true);
        for (int g : guarded) all = pool.mk_and(all, assign(pool, g, params, v));
        out.push_back(all);
        return out;
      }
      contracts::Contract top = parent;
      std::vector<contracts::Member> ms = members;
      if (mode == "w") {
        top.assume = assign(pool, parent_template, params, v);
        for (std::size_t i = 0; i < ms.size(); ++i) ms[i].contract.guarantee = assign(pool, templates[i], params, v);
      } else {
        top.guarantee = assign(pool, parent_template, params, v);
        for (std::size_t i = 0; i < ms.size(); ++i) ms[i].contract.assume = assign(pool, templates[i], params, v);
      }
      std::vector<contracts::Obligation> obs;
      contracts::refinement(pool, false, "System", "c", top, 0, members.back().output, ms, {}, obs);
      if (shared) contracts::refinement(pool, false, "System", "c2", second, 0, members.back().output, ms, {}, obs);
      for (const auto& ob : obs) out.push_back(ob.formula);
      return out;
    }
  };

  static bool holds_unguarded(Problem& p) {
    const unsigned all = (1U << p.params) - 1;
    for (int f : p.goals(all))
      if (ltl::satisfiable(p.pool, f, p.vars).result != ltl::Sat::Result::Unsat) return false;
    return true;
  }

  static Problem make(const Case& c) {
    Problem p;
    p.mode = c.param("mode");
    std::mt19937_64 rng(std::stoull(c.param("shape", "0")));
    ltl::GenOptions o;
    o.past = coin(rng, 0.3);
    o.bounded = coin(rng, 0.3);
    Pool& pool = p.pool;
    Guards guards(pool);
    auto formula = [&](int depth) { return ltl::random_formula(pool, rng, 2, depth, o); };
    auto contract_text = [&](const char* name, const contracts::Contract& k, const std::vector<std::string>& ports) {
      return std::string("  CONTRACT ") + name + "\n    assume : " + pool.text(k.assume, ports) +
             ";\n    guarantee : " + pool.text(k.guarantee, ports) + ";\n";
    };
    if (p.mode == "core") {
      const int n = uniform(rng, 2, 4);
      static const std::vector<std::string> kinds{"Consistency", "Consistency", "Entailment", "Possibility"};
      p.kind = pick(rng, kinds);
      std::string t = "COMPONENT System system\nINTERFACE\n  INPUT PORT a : boolean;\n  INPUT PORT b : boolean;\n";
      std::string list;
      for (int i = 1; i <= n; ++i) {
        const int g = formula(uniform(rng, 1, 2));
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
        const int a = formula(uniform(rng, 1, 2));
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
        k.guarantee = pool.unary(Op::Globally, pool.mk_implies(formula(1), pool.unary(Op::Next, formula(1))));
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
                    (p.shared ? contract_text("c2", p.second, {"x", "y"}) : std::string()) +
                    "REFINEMENT\n  SUB s : A;\n";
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

  // The parameter lists a tightening keeps true, one per solution: none
  // when the region is everything (every tightening holds), else the
  // positive literals of each prime implicant, each list once.
  std::vector<std::set<int>> kept_lists() const {
    std::vector<std::set<int>> out;
    if (std::all_of(region_.begin(), region_.end(), [](bool b) { return b; })) return {std::set<int>{}};
    for (const Cube& c : primes(region_, problem_.params)) {
      std::set<int> k;
      for (int i = 0; i < problem_.params; ++i)
        if (((c.care & c.value) >> i) & 1U) k.insert(i);
      if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
    }
    return out;
  }

  // The parameter lists of the cores, one per prime implicant: every
  // parameter it names.
  std::vector<std::set<int>> core_lists() const {
    std::vector<std::set<int>> out;
    for (const Cube& c : primes(region_, problem_.params)) {
      std::set<int> k;
      for (int i = 0; i < problem_.params; ++i)
        if ((c.care >> i) & 1U) k.insert(i);
      out.push_back(k);
    }
    return out;
  }

  // Matches teld's solutions with the expected ones, each to an equivalent
  // one (equivalence is an equivalence, so a first match is as good as any).
  Outcome match(std::vector<Solution> printed, std::vector<Solution> expected, std::string& why) {
    if (printed.size() != expected.size()) {
      why = "teld printed " + std::to_string(printed.size()) + " solutions, the brute force gives " +
            std::to_string(expected.size());
      return Outcome::Disagreed;
    }
    bool unknown = false;
    std::vector<bool> used(expected.size(), false);
    for (std::size_t i = 0; i < printed.size(); ++i) {
      bool found = false;
      for (std::size_t j = 0; j < expected.size() && !found; ++j) {
        if (used[j] || printed[i].size() != expected[j].size()) continue;
        bool all = true;
        for (const auto& [name, f] : expected[j]) {
          auto it = printed[i].find(name);
          if (it == printed[i].end() || !equivalent(problem_.pool, it->second, f, problem_.vars, unknown)) {
            all = false;
            break;
          }
        }
        if (all) used[j] = found = true;
      }
      if (!found) {
        if (unknown) {
          why = "the tableau did not decide an equivalence";
          return Outcome::Unknown;
        }
        why = "teld's solution " + std::to_string(i + 1) + " is none the brute force gives: " + show(expected);
        return Outcome::Disagreed;
      }
    }
    return Outcome::Agreed;
  }

  // The expected solutions, for the reproducer's explanation.
  std::string show(const std::vector<Solution>& solutions) const {
    const std::vector<std::string> names = problem_.mode == "core" ? std::vector<std::string>{"System.a", "System.b"}
                                                                   : std::vector<std::string>{"in", "out"};
    std::string t;
    for (const Solution& s : solutions) {
      t += "{";
      for (const auto& [name, f] : s) t += " " + name + ": " + problem_.pool.text(f, names) + ";";
      t += " }";
    }
    return t;
  }

  Outcome compare_tightening(std::string& why) {
    Problem& p = problem_;
    // teld's solutions: a parent result, then one per subcomponent type.
    static const std::regex parent(R"(^-Tighten Result N '(\d+)' for .* of Parent Contract 'c')");
    static const std::regex sub(R"(^Tighten Result for .* of Subcontract 'd' in Subcomponent '(\w+)')");
    const std::map<std::string, int> parent_names{{"x", 0}, {"y", 1}};
    const std::map<std::string, int> sub_names{{"i", 0}, {"o", 1}};
    std::vector<Solution> printed;
    const std::vector<std::string> ls = lines(output_);
    for (std::size_t i = 0; i < ls.size(); ++i) {
      std::smatch m;
      const bool is_parent = std::regex_search(ls[i], m, parent);
      if (!is_parent && !std::regex_search(ls[i], m, sub)) continue;
      if (i + 1 >= ls.size() || (!is_parent && printed.empty())) {
        why = "a tightening result without its formula";
        return Outcome::Disagreed;
      }
      if (is_parent) printed.emplace_back();
      const std::string key = is_parent ? "parent" : m[1].str();
      const int f = ltl::read(p.pool, ls[i + 1], is_parent ? parent_names : sub_names);
      if (f < 0) {
        why = "cannot read the formula '" + ls[i + 1] + "'";
        return Outcome::Disagreed;
      }
      if (printed.back().count(key) != 0) {
        why = "solution " + std::to_string(printed.size()) + " tightens " + key + " twice";
        return Outcome::Disagreed;
      }
      printed.back()[key] = f;
    }
    std::vector<Solution> expected;
    const bool region_empty = std::none_of(region_.begin(), region_.end(), [](bool b) { return b; });
    if (!region_empty) {
      for (const std::set<int>& k : kept_lists()) {
        // The tightened contracts are those the region vouches for: the
        // kept parameters true, every other false.
        Solution s;
        unsigned v = 0;
        for (int i : k) v |= 1U << i;
        auto kept = [&](int t) { return assign(p.pool, t, p.params, v); };
        s["parent"] = kept(p.parent_template);
        for (std::size_t i = 0; i < p.templates.size(); ++i) s[p.types[i]] = kept(p.templates[i]);
        expected.push_back(s);
      }
    }
    // Sub formulas are over the ports 0 and 1 of their own component, as
    // the parent's are: the equivalence checks run over the same variables.
    problem_.vars = 2;
    return match(printed, expected, why);
  }

  Outcome compare_cores(std::string& why) {
    Problem& p = problem_;
    static const std::regex verdict(R"(^(Consistency|Entailment|Possibility) p: (OK|NOT OK))");
    static const std::regex core(R"(^Unsat core (\d+): (.*)$)");
    static const std::regex subformula(R"(^Subformula of '([^']*)'( \((Possibility|Assertion)\))?: (.*)$)");
    const std::map<std::string, int> names{{"System.a", 0}, {"System.b", 1}};
    std::string said;
    std::vector<Solution> printed;
    for (const std::string& l : lines(output_)) {
      std::smatch m;
      if (std::regex_search(l, m, verdict)) {
        said = m[2].str();
      } else if (std::regex_search(l, m, core)) {
        printed.emplace_back();
        const int f = ltl::read(p.pool, m[2].str(), names);
        if (f < 0) {
          why = "cannot read the core '" + m[2].str() + "'";
          return Outcome::Disagreed;
        }
        printed.back()["core"] = f;
      } else if (std::regex_search(l, m, subformula) && !printed.empty()) {
        const int f = ltl::read(p.pool, m[4].str(), names);
        if (f < 0) {
          why = "cannot read the subformula '" + m[4].str() + "'";
          return Outcome::Disagreed;
        }
        printed.back()[m[2].matched ? "assertion" : m[1].str()] = f;
      }
    }
    // The verdict: the formulas (with the assertion's part) unsatisfiable
    // together is what the cores explain.
    const bool unsat = region_[region_.size() - 1];
    const bool explained = p.kind == "Entailment" ? said == "OK" : said == "NOT OK";
    if (said.empty()) {
      why = "teld printed no verdict for the property";
      return Outcome::Disagreed;
    }
    if (explained != unsat) {
      why = p.kind + " answered " + said + ", but the formulas are " + (unsat ? "" : "not ") + "unsatisfiable together";
      return Outcome::Disagreed;
    }
    // Every core printed is unsatisfiable on its own.
    for (std::size_t i = 0; i < printed.size(); ++i) {
      const ltl::Sat s = ltl::satisfiable(p.pool, printed[i]["core"], p.vars);
      if (s.result == ltl::Sat::Result::Sat) {
        why = "unsat core " + std::to_string(i + 1) + " is satisfiable";
        return Outcome::Disagreed;
      }
    }
    std::vector<Solution> expected;
    if (unsat) {
      for (const std::set<int>& k : core_lists()) {
        Solution s;
        int all = -1;
        for (std::size_t i = 0; i < p.guarded.size(); ++i) {
          const int r = remove_guards(p.pool, p.guarded[i], k);
          if (r < 0) continue;
          s[p.ids[i]] = r;
          all = all < 0 ? r : p.pool.mk_and(all, r);
        }
        if (all < 0) continue;  // nothing left: no core
        s["core"] = all;
        expected.push_back(s);
      }
    }
    return match(printed, expected, why);
  }

  Problem problem_;
  std::vector<bool> region_;
  std::string output_;
};

HUNT_ROAD(TightenRoad);

}  // namespace
}  // namespace hunt
