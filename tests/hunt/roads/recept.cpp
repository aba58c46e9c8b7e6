// Road "recept": receptiveness of random leaves. A leaf reads a boolean
// input x and an input v that is boolean, a range, an unbounded integer or
// a real (with, at times, a second number w of v's type); it holds a
// boolean m, at times a range or enumeration n and a number r of v's type,
// and constrains them by ASSIGN (init, next and invariant assignments),
// INIT, INVAR and TRANS over comparisons of the numbers with -1, 0 and 1
// and with each other. Its contract assumes TRUE, a condition on the inputs
// at the first step, or one at every step. teld_check_receptiveness, or
// teld_check_composite_impl -S receptiveness on a system that feeds the
// leaf from its own inputs, is checked against a search of the leaf's
// states and input values for a choice of inputs that leaves no initial
// state or no move; teld's NOT OK is replayed: the inputs it names must
// leave the state it names without a move, and that state must be reached.
//
// The search is exact over reals: a comparison with -1, 0 and 1 and of
// two numbers is kept by every order-preserving map of the reals that
// fixes -1, 0 and 1, so a state stands for every state of its order type
// (kept as one representative), and a value for a number the search
// chooses is one of the numbers at hand, a midpoint of two of them, or one
// beyond them all. Over integers the environment's values are those of a
// window, and a state that leaves it is not followed: a blocking the
// search misses there makes a NOT OK of teld unknown, never wrong, and a
// choice of the implementation is still searched among every value that
// could differ (each number at hand and its neighbours).
#include <algorithm>
#include <array>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "hunt.h"
#include "rational.h"

namespace hunt {
namespace {

// ---- The leaf's variables ---------------------------------------------------------------

enum class Kind { Bool, Range, Enum, Int, Real };

// The variables by index: inputs x, v, w, then the state m, n, r.
enum Var { X, V, W, M, N, R, kVars };
const char* const kNames[kVars] = {"x", "v", "w", "m", "n", "r"};
bool is_input(int var) { return var <= W; }

struct Vars {
  bool present[kVars] = {false, false, false, true, false, false};
  Kind kind[kVars] = {Kind::Bool, Kind::Bool, Kind::Bool, Kind::Bool, Kind::Range, Kind::Bool};
  int lo[kVars] = {0, 0, 0, 0, 0, 0};
  int hi[kVars] = {1, 1, 1, 1, 2, 1};

  bool numeric(int var) const { return kind[var] == Kind::Int || kind[var] == Kind::Real; }
  bool finite(int var) const { return !numeric(var); }
  // The values of a finite variable.
  std::vector<Q> values(int var) const {
    std::vector<Q> out;
    for (int k = lo[var]; k <= hi[var]; ++k) out.push_back(Q(k));
    return out;
  }
  std::string type(int var) const {
    switch (kind[var]) {
      case Kind::Bool:
        return "boolean";
      case Kind::Range:
        return std::to_string(lo[var]) + ".." + std::to_string(hi[var]);
      case Kind::Enum:
        return "{lo, mid, hi}";
      case Kind::Int:
        return "integer";
      case Kind::Real:
        return "real";
    }
    return "";
  }
  std::string code() const {
    std::string s;
    for (int v = 0; v < kVars; ++v) {
      if (!present[v]) continue;
      static const char* const kinds = "breiq";
      s += std::string(kNames[v]) + ":" + kinds[static_cast<int>(kind[v])] + ":" + std::to_string(lo[v]) + ":" +
           std::to_string(hi[v]) + ";";
    }
    return s;
  }
  static Vars decode(const std::string& s) {
    Vars out;
    for (int v = 0; v < kVars; ++v) out.present[v] = false;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ';')) {
      std::stringstream f(item);
      std::string name, kind, lo, hi;
      std::getline(f, name, ':');
      std::getline(f, kind, ':');
      std::getline(f, lo, ':');
      std::getline(f, hi, ':');
      for (int v = 0; v < kVars; ++v) {
        if (name != kNames[v]) continue;
        out.present[v] = true;
        out.kind[v] = static_cast<Kind>(std::string("breiq").find(kind));
        out.lo[v] = std::atoi(lo.c_str());
        out.hi[v] = std::atoi(hi.c_str());
      }
    }
    return out;
  }
};

const char* const kEnumNames[3] = {"lo", "mid", "hi"};

// ---- Expressions, written as s-expressions in the case ----------------------------------

struct E {
  // "c" a constant, "b" a boolean constant, "v" a variable (next: its next
  // value), else an operator: ! & | -> <-> = != < <= > >= ?
  std::string op;
  int var = -1;
  bool next = false;
  long long k = 0;
  std::vector<E> args;
};

E constant(long long k) { return E{"c", -1, false, k, {}}; }
E boolean(bool b) { return E{"b", -1, false, b ? 1 : 0, {}}; }
E variable(int var, bool next = false) { return E{"v", var, next, 0, {}}; }
E apply(const std::string& op, std::vector<E> args) { return E{op, -1, false, 0, std::move(args)}; }

std::string sexpr(const E& e) {
  if (e.op == "c") return std::to_string(e.k);
  if (e.op == "b") return e.k != 0 ? "T" : "F";
  if (e.op == "v") return std::string(kNames[e.var]) + (e.next ? "'" : "");
  std::string s = "(" + e.op;
  for (const E& a : e.args) s += " " + sexpr(a);
  return s + ")";
}

E parse_sexpr(const std::string& text, std::size_t& at) {
  while (at < text.size() && text[at] == ' ') ++at;
  if (text[at] == '(') {
    ++at;
    const std::size_t end = text.find_first_of(" )", at);
    E e = apply(text.substr(at, end - at), {});
    at = end;
    while (true) {
      while (at < text.size() && text[at] == ' ') ++at;
      if (text[at] == ')') {
        ++at;
        return e;
      }
      e.args.push_back(parse_sexpr(text, at));
    }
  }
  const std::size_t end = text.find_first_of(" )", at);
  const std::string tok = text.substr(at, end - at);
  at = end;
  if (tok == "T" || tok == "F") return boolean(tok == "T");
  for (int v = 0; v < kVars; ++v) {
    if (tok == kNames[v]) return variable(v);
    if (tok == std::string(kNames[v]) + "'") return variable(v, true);
  }
  return constant(std::atoll(tok.c_str()));
}

E parse_sexpr(const std::string& text) {
  std::size_t at = 0;
  return parse_sexpr(text, at);
}

// The expression in the model language (and in contracts: the same
// operators): an enumeration's constants by name, where the other operand
// of a comparison, or the variable assigned, is the enumeration.
std::string render(const E& e, const Vars& vars, bool enum_hint = false) {
  if (e.op == "c") return enum_hint ? kEnumNames[e.k] : std::to_string(e.k);
  if (e.op == "b") return e.k != 0 ? "TRUE" : "FALSE";
  if (e.op == "v") return e.next ? "next(" + std::string(kNames[e.var]) + ")" : kNames[e.var];
  if (e.op == "!") return "!(" + render(e.args[0], vars) + ")";
  if (e.op == "?") {
    return "(case " + render(e.args[0], vars) + " : " + render(e.args[1], vars, enum_hint) +
           "; TRUE : " + render(e.args[2], vars, enum_hint) + "; esac)";
  }
  auto is_enum = [&](const E& a) { return a.op == "v" && vars.kind[a.var] == Kind::Enum; };
  const bool hint = is_enum(e.args[0]) || is_enum(e.args[1]);
  return "(" + render(e.args[0], vars, hint) + " " + e.op + " " + render(e.args[1], vars, hint) + ")";
}

// A valuation of the variables at one step.
using State = std::array<Q, kVars>;

Q eval(const E& e, const State& now, const State& next) {
  if (e.op == "c" || e.op == "b") return Q(e.k);
  if (e.op == "v") return e.next ? next[e.var] : now[e.var];
  auto b = [&](int i) { return eval(e.args[i], now, next) != Q(0); };
  auto q = [&](int i) { return eval(e.args[i], now, next); };
  const std::string& o = e.op;
  if (o == "!") return Q(b(0) ? 0 : 1);
  if (o == "&") return Q(b(0) && b(1) ? 1 : 0);
  if (o == "|") return Q(b(0) || b(1) ? 1 : 0);
  if (o == "->") return Q(!b(0) || b(1) ? 1 : 0);
  if (o == "<->") return Q(b(0) == b(1) ? 1 : 0);
  if (o == "?") return b(0) ? q(1) : q(2);
  const Q l = q(0), r = q(1);
  bool res = false;
  if (o == "=") res = l == r;
  if (o == "!=") res = l != r;
  if (o == "<") res = l < r;
  if (o == "<=") res = l <= r;
  if (o == ">") res = r < l;
  if (o == ">=") res = r <= l;
  return Q(res ? 1 : 0);
}

bool holds(const E& e, const State& now, const State& next) { return eval(e, now, next) != Q(0); }

// ---- The case -----------------------------------------------------------------------------

// The constraints of the leaf: each assignment as the constraint it is.
struct Leaf {
  Vars vars;
  std::vector<E> init, invar, trans;
  // Assignments per state variable (empty op: none).
  E assign_now[kVars], assign_init[kVars], assign_next[kVars];
  // The assumption: "T", or "I" (at the first step) or "G" (at every step)
  // of a condition over the inputs.
  std::string assume = "T";
  E condition;

  bool input_ok(const State& s, bool first) const {
    if (assume == "T" || (assume == "I" && !first)) return true;
    return holds(condition, s, s);
  }
  bool init_ok(const State& s) const {
    for (const E& e : init)
      if (!holds(e, s, s)) return false;
    for (int v = M; v < kVars; ++v)
      if (!assign_init[v].op.empty() && eval(assign_init[v], s, s) != s[v]) return false;
    return invar_ok(s);
  }
  bool invar_ok(const State& s) const {
    for (const E& e : invar)
      if (!holds(e, s, s)) return false;
    for (int v = M; v < kVars; ++v)
      if (!assign_now[v].op.empty() && eval(assign_now[v], s, s) != s[v]) return false;
    return true;
  }
  bool trans_ok(const State& s, const State& t) const {
    for (const E& e : trans)
      if (!holds(e, s, t)) return false;
    for (int v = M; v < kVars; ++v)
      if (!assign_next[v].op.empty() && eval(assign_next[v], s, t) != t[v]) return false;
    return invar_ok(t);
  }

  void store(Case& c) const {
    c.params["vars"] = vars.code();
    auto list = [&](const char* key, const std::vector<E>& es) {
      for (std::size_t i = 0; i < es.size(); ++i) c.params[key + std::to_string(i)] = sexpr(es[i]);
    };
    list("init.", init);
    list("invar.", invar);
    list("trans.", trans);
    for (int v = M; v < kVars; ++v) {
      if (!assign_now[v].op.empty()) c.params[std::string("a.") + kNames[v]] = sexpr(assign_now[v]);
      if (!assign_init[v].op.empty()) c.params[std::string("init(") + kNames[v] + ")"] = sexpr(assign_init[v]);
      if (!assign_next[v].op.empty()) c.params[std::string("next(") + kNames[v] + ")"] = sexpr(assign_next[v]);
    }
    c.params["assume"] = assume;
    if (assume != "T") c.params["condition"] = sexpr(condition);
  }
  static Leaf load(const Case& c) {
    Leaf l;
    l.vars = Vars::decode(c.param("vars"));
    auto list = [&](const std::string& key, std::vector<E>& es) {
      for (int i = 0; !c.param(key + std::to_string(i)).empty(); ++i)
        es.push_back(parse_sexpr(c.param(key + std::to_string(i))));
    };
    list("init.", l.init);
    list("invar.", l.invar);
    list("trans.", l.trans);
    for (int v = M; v < kVars; ++v) {
      const std::string n = kNames[v];
      if (!c.param("a." + n).empty()) l.assign_now[v] = parse_sexpr(c.param("a." + n));
      if (!c.param("init(" + n + ")").empty()) l.assign_init[v] = parse_sexpr(c.param("init(" + n + ")"));
      if (!c.param("next(" + n + ")").empty()) l.assign_next[v] = parse_sexpr(c.param("next(" + n + ")"));
    }
    l.assume = c.param("assume", "T");
    if (l.assume != "T") l.condition = parse_sexpr(c.param("condition"));
    return l;
  }

  std::string qct() const {
    std::string ports, connections;
    for (int v = X; v <= W; ++v) {
      if (!vars.present[v]) continue;
      ports += std::string("  INPUT PORT ") + kNames[v] + " : " + vars.type(v) + ";\n";
      connections += std::string("  CONNECTION l.") + kNames[v] + " := " + kNames[v] + ";\n";
    }
    ports += "  OUTPUT PORT o : boolean;\n";
    const std::string a = assume == "T"   ? "TRUE"
                          : assume == "G" ? "G " + render(condition, vars)
                                          : render(condition, vars);
    const std::string contract = "  CONTRACT c\n    assume : " + a + ";\n    guarantee : TRUE;\n";
    return "COMPONENT Sys system\nINTERFACE\n" + ports + contract + "REFINEMENT\n  SUB l : Leaf;\n" + connections +
           "  CONNECTION o := l.o;\n  CONTRACT c REFINEDBY l.c;\n\nCOMPONENT Leaf\nINTERFACE\n" + ports + contract;
  }
  std::string duz() const {
    std::string formals, main_vars;
    for (int v = X; v <= W; ++v) {
      if (!vars.present[v]) continue;
      formals += std::string(formals.empty() ? "" : ", ") + kNames[v];
      main_vars += std::string("  ") + kNames[v] + " : " + vars.type(v) + ";\n";
    }
    std::string t = "MODULE Leaf(" + formals + ")\nVAR\n";
    for (int v = M; v < kVars; ++v)
      if (vars.present[v]) t += std::string("  ") + kNames[v] + " : " + vars.type(v) + ";\n";
    std::string assigns;
    for (int v = M; v < kVars; ++v) {
      const bool e = vars.kind[v] == Kind::Enum;
      const std::string n = kNames[v];
      if (!assign_now[v].op.empty()) assigns += "  " + n + " := " + render(assign_now[v], vars, e) + ";\n";
      if (!assign_init[v].op.empty()) assigns += "  init(" + n + ") := " + render(assign_init[v], vars, e) + ";\n";
      if (!assign_next[v].op.empty()) assigns += "  next(" + n + ") := " + render(assign_next[v], vars, e) + ";\n";
    }
    if (!assigns.empty()) t += "ASSIGN\n" + assigns;
    for (const E& e : init) t += "INIT " + render(e, vars) + "\n";
    for (const E& e : invar) t += "INVAR " + render(e, vars) + "\n";
    for (const E& e : trans) t += "TRANS " + render(e, vars) + "\n";
    t += "DEFINE\n  o := m;\n\nMODULE main\nVAR\n" + main_vars + "  Leaf : Leaf(" + formals +
         ");\nDEFINE\n  o := Leaf.o;\n";
    return t;
  }
};

// ---- The generator --------------------------------------------------------------------------

class Gen {
 public:
  Gen(std::mt19937_64& rng, const Vars& vars) : rng_(rng), vars_(vars) {}

  // A comparison or a boolean variable over the variables `now` and the
  // next values of the variables `next` (indices).
  E atom(const std::vector<int>& now, const std::vector<int>& next) {
    std::vector<std::pair<int, bool>> bools, numbers, finite;
    std::vector<std::pair<int, bool>> terms;
    for (int v : now) terms.push_back({v, false});
    for (int v : next) terms.push_back({v, true});
    for (const auto& [v, nx] : terms) {
      if (!vars_.present[v]) continue;
      {
        const std::pair<int, bool> t{v, nx};
        if (vars_.kind[v] == Kind::Bool)
          bools.push_back(t);
        else if (vars_.numeric(v))
          numbers.push_back(t);
        else
          finite.push_back(t);
      }
    }
    const int pick_kind = uniform(rng_, 0, 2);
    if ((pick_kind == 0 || (numbers.empty() && finite.empty())) && !bools.empty()) {
      const auto& [v, nx] = pick(rng_, bools);
      return variable(v, nx);
    }
    if ((pick_kind == 1 || numbers.empty()) && !finite.empty()) {
      const auto& [v, nx] = pick(rng_, finite);
      const bool is_enum = vars_.kind[v] == Kind::Enum;
      static const std::vector<std::string> ops{"=", "!=", "<", ">=", "<=", ">"};
      const std::string op = is_enum ? pick(rng_, std::vector<std::string>{"=", "!="}) : pick(rng_, ops);
      return apply(op, {variable(v, nx), constant(uniform(rng_, vars_.lo[v], vars_.hi[v]))});
    }
    if (numbers.empty()) return boolean(coin(rng_));
    static const std::vector<std::string> ops{"=", "!=", "<", "<=", ">", ">="};
    const auto& [v, nx] = pick(rng_, numbers);
    if (numbers.size() > 1 && coin(rng_)) {
      auto other = pick(rng_, numbers);
      if (other != std::make_pair(v, nx))
        return apply(pick(rng_, ops), {variable(v, nx), variable(other.first, other.second)});
    }
    return apply(pick(rng_, ops), {variable(v, nx), constant(uniform(rng_, -1, 1))});
  }

  // A constraint: most often a guarded one or one that ties a state atom
  // to another, which leaves the implementation some way on, else any
  // formula.
  E constraint(const std::vector<int>& now, const std::vector<int>& next) {
    const int shape = uniform(rng_, 0, 3);
    if (shape == 0) return formula(now, next, 2);
    std::vector<int> state_now, state_next;
    for (int v : now)
      if (!is_input(v)) state_now.push_back(v);
    for (int v : next)
      if (!is_input(v)) state_next.push_back(v);
    if (shape == 1) return apply("<->", {atom(state_now, state_next), formula(now, next, 1)});
    return apply("->", {formula(now, next, 1), formula(now, next, 1)});
  }

  E formula(const std::vector<int>& now, const std::vector<int>& next, int depth) {
    if (depth == 0 || coin(rng_, 0.35)) return atom(now, next);
    static const std::vector<std::string> ops{"&", "|", "->", "<->", "!"};
    const std::string op = pick(rng_, ops);
    if (op == "!") return apply(op, {formula(now, next, depth - 1)});
    return apply(op, {formula(now, next, depth - 1), formula(now, next, depth - 1)});
  }

  // A value for the finite variable var: a constant or a choice of two.
  E finite_value(int var, const std::vector<int>& now, const std::vector<int>& next) {
    auto k = [&] { return constant(uniform(rng_, vars_.lo[var], vars_.hi[var])); };
    if (vars_.kind[var] == Kind::Bool) return coin(rng_, 0.3) ? boolean(coin(rng_)) : formula(now, next, 1);
    if (coin(rng_, 0.4)) return k();
    return apply("?", {formula(now, next, 1), k(), k()});
  }

  // A value for the number r: v, a constant, at the next step also r
  // itself and the next v, or a choice of two of them.
  E number_value(const std::vector<int>& now, bool next_step) {
    std::vector<E> terms{variable(V), constant(uniform(rng_, -1, 1))};
    if (next_step) {
      terms.push_back(variable(R));
      terms.push_back(variable(V, true));
    }
    if (coin(rng_, 0.6)) return pick(rng_, terms);
    return apply("?", {formula(now, {}, 1), pick(rng_, terms), pick(rng_, terms)});
  }

 private:
  std::mt19937_64& rng_;
  const Vars& vars_;
};

Leaf random_leaf(std::mt19937_64& rng) {
  Leaf l;
  Vars& vs = l.vars;
  static const std::vector<Kind> v_kinds{Kind::Bool, Kind::Range, Kind::Int, Kind::Real};
  vs.present[V] = true;
  vs.kind[V] = pick(rng, v_kinds);
  if (vs.kind[V] == Kind::Range) {
    vs.lo[V] = uniform(rng, -2, 0);
    vs.hi[V] = uniform(rng, vs.lo[V] + 1, 2);
  }
  const bool numeric = vs.numeric(V);
  // Two numbers at most: the search's states are pairs of them.
  vs.present[R] = numeric && coin(rng, 0.45);
  vs.present[W] = numeric && !vs.present[R] && coin(rng, 0.3);
  vs.kind[R] = vs.kind[W] = vs.kind[V];
  vs.present[X] = vs.kind[V] != Kind::Bool ? coin(rng, 0.5) && !vs.present[W] : coin(rng, 0.4);
  vs.present[N] = !vs.present[W] && coin(rng, 0.5);
  if (vs.present[N] && coin(rng)) vs.kind[N] = Kind::Enum;

  Gen g(rng, vs);
  const std::vector<int> inputs{X, V, W}, all{X, V, W, M, N, R};
  // Assignments: each variable one way at most, an invariant one reading
  // the inputs and the variables before it, so that no two read each other.
  for (int v = M; v < kVars; ++v) {
    if (!vs.present[v]) continue;
    std::vector<int> before{X, V, W};
    for (int u = M; u < v; ++u) before.push_back(u);
    switch (uniform(rng, 0, 3)) {
      case 0:
        break;
      case 1:
        l.assign_now[v] = v == R ? g.number_value(inputs, false) : g.finite_value(v, before, {});
        break;
      default:
        if (coin(rng, 0.6)) l.assign_init[v] = v == R ? constant(uniform(rng, -1, 1)) : g.finite_value(v, inputs, {});
        // The next value may read the next inputs, never a next state.
        if (coin(rng, 0.7)) l.assign_next[v] = v == R ? g.number_value(all, true) : g.finite_value(v, all, inputs);
        break;
    }
  }
  if (coin(rng, 0.3)) l.init.push_back(g.constraint(all, {}));
  for (int i = uniform(rng, 0, 2); i > 0; --i) l.invar.push_back(g.constraint(all, {}));
  for (int i = uniform(rng, 0, 2); i > 0; --i) l.trans.push_back(g.constraint(all, all));
  switch (uniform(rng, 0, 3)) {
    case 0:
    case 1:
      l.assume = "T";
      break;
    case 2:
      l.assume = "G";
      l.condition = g.formula(inputs, {}, 1);
      break;
    default:
      l.assume = "I";
      l.condition = g.formula(inputs, {}, 1);
      break;
  }
  return l;
}

// ---- The search -----------------------------------------------------------------------------

const std::vector<Q> kConstants{Q(-1), Q(0), Q(1)};
constexpr int kWindow = 5;  // the integers the environment gives: -5..5

// The values a chosen number may take that differ in what any comparison
// with the numbers at hand says: each of them, and over the reals the
// midpoints and one beyond either end, over the integers their neighbours.
std::vector<Q> candidates(Kind kind, std::vector<Q> at_hand) {
  at_hand.insert(at_hand.end(), kConstants.begin(), kConstants.end());
  std::sort(at_hand.begin(), at_hand.end());
  at_hand.erase(std::unique(at_hand.begin(), at_hand.end()), at_hand.end());
  std::vector<Q> out = at_hand;
  for (std::size_t i = 0; i < at_hand.size(); ++i) {
    if (kind == Kind::Int) {
      out.push_back(at_hand[i] + Q(1));
      out.push_back(at_hand[i] - Q(1));
    } else if (i + 1 < at_hand.size()) {
      out.push_back(
          Q(at_hand[i].n * at_hand[i + 1].d + at_hand[i + 1].n * at_hand[i].d, 2 * at_hand[i].d * at_hand[i + 1].d));
    }
  }
  if (kind == Kind::Real) {
    out.push_back(at_hand.front() - Q(1));
    out.push_back(at_hand.back() + Q(1));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

struct Search {
  const Leaf& leaf;
  std::set<State> reached;
  // The first blocking found: the depth of the step whose inputs block (0:
  // the initial one), or -1.
  int depth = -1;
  bool window_left = false;  // an integer state past the window was not followed

  explicit Search(const Leaf& l) : leaf(l) {}

  const Vars& vars() const { return leaf.vars; }
  Kind number_kind() const { return vars().kind[V]; }

  // Every order type of the reals stands for itself: the numbers of a
  // state placed evenly within the interval between -1, 0 and 1 that holds
  // them, in their order.
  State canonical(State s) const {
    if (number_kind() != Kind::Real) return s;
    std::vector<int> nums;
    for (int v : {V, W, R})
      if (vars().present[v]) nums.push_back(v);
    // Intervals: 0 (-inf, -1), 1 (-1, 0), 2 (0, 1), 3 (1, inf).
    for (int band = 0; band < 4; ++band) {
      std::vector<Q> in;
      for (int v : nums) {
        const Q q = s[v];
        const bool inside = band == 0   ? q < Q(-1)
                            : band == 1 ? (Q(-1) < q && q < Q(0))
                            : band == 2 ? (Q(0) < q && q < Q(1))
                                        : Q(1) < q;
        if (inside) in.push_back(q);
      }
      std::sort(in.begin(), in.end());
      in.erase(std::unique(in.begin(), in.end()), in.end());
      for (int v : nums) {
        const auto it = std::find(in.begin(), in.end(), s[v]);
        if (it == in.end()) continue;
        const long long rank = it - in.begin(), k = static_cast<long long>(in.size());
        s[v] = band == 0 ? Q(-1) - Q(k - rank) : band == 3 ? Q(1) + Q(rank + 1) : Q(band - 2) + Q(rank + 1, k + 1);
      }
    }
    return s;
  }

  // The environment's choices of the inputs, the numbers at hand given.
  void input_choices(const std::vector<Q>& at_hand, const std::function<void(const State&)>& each) const {
    State s{};
    std::function<void(int, std::vector<Q>)> fill = [&](int v, std::vector<Q> hand) {
      if (v > W) {
        each(s);
        return;
      }
      if (!vars().present[v]) return fill(v + 1, hand);
      std::vector<Q> values;
      if (vars().finite(v)) {
        values = vars().values(v);
      } else if (number_kind() == Kind::Int) {
        for (int k = -kWindow; k <= kWindow; ++k) values.push_back(Q(k));
      } else {
        values = candidates(Kind::Real, hand);
      }
      for (const Q& q : values) {
        s[v] = q;
        std::vector<Q> more = hand;
        more.push_back(q);
        fill(v + 1, more);
      }
    };
    fill(X, at_hand);
  }

  // The implementation's choices of its state for the inputs of `into`
  // (its inputs set), each passed with the inputs.
  void state_choices(State into, const std::vector<Q>& at_hand, const std::function<bool(const State&)>& each) const {
    std::function<bool(int)> fill = [&](int v) -> bool {
      if (v == kVars) return each(into);
      if (!vars().present[v]) return fill(v + 1);
      std::vector<Q> values;
      if (vars().finite(v)) {
        values = vars().values(v);
      } else {
        std::vector<Q> hand = at_hand;
        for (int u = X; u <= W; ++u)
          if (vars().present[u] && vars().numeric(u)) hand.push_back(into[u]);
        values = candidates(number_kind(), hand);
      }
      for (const Q& q : values) {
        into[v] = q;
        if (fill(v + 1)) return true;
      }
      return false;
    };
    fill(M);
  }

  std::vector<Q> numbers_of(const State& s) const {
    std::vector<Q> out;
    for (int v : {V, W, R})
      if (vars().present[v] && vars().numeric(v)) out.push_back(s[v]);
    return out;
  }

  bool in_window(const State& s) const {
    if (number_kind() != Kind::Int) return true;
    for (const Q& q : numbers_of(s))
      if (q < Q(-kWindow - 2) || Q(kWindow + 2) < q) return false;
    return true;
  }

  // Whether the implementation has an initial state for the inputs of i.
  bool starts(const State& i) const {
    bool found = false;
    state_choices(i, {}, [&](const State& s) { return found = leaf.init_ok(s); });
    return found;
  }
  // Whether the implementation has a move from s for the inputs of i.
  bool moves(const State& s, const State& i) const {
    bool found = false;
    state_choices(i, numbers_of(s), [&](const State& t) { return found = leaf.trans_ok(s, t); });
    return found;
  }

  void run() {
    std::vector<State> frontier;
    input_choices({}, [&](const State& i) {
      if (depth >= 0 || !leaf.input_ok(i, true)) return;
      bool found = false;
      state_choices(i, {}, [&](const State& s) {
        if (!leaf.init_ok(s)) return false;
        found = true;
        add(canonical(s), frontier);
        return false;
      });
      if (!found) depth = 0;
    });
    for (int d = 1; depth < 0 && !frontier.empty(); ++d) {
      std::vector<State> next;
      for (const State& s : frontier) {
        input_choices(numbers_of(s), [&](const State& i) {
          if (depth >= 0 || !leaf.input_ok(i, false)) return;
          bool found = false;
          state_choices(i, numbers_of(s), [&](const State& t) {
            if (!leaf.trans_ok(s, t)) return false;
            found = true;
            add(canonical(t), next);
            return false;
          });
          if (!found) depth = d;
        });
        if (depth >= 0) break;
      }
      frontier.swap(next);
    }
  }

  void add(const State& s, std::vector<State>& to) {
    if (!in_window(s)) {
      window_left = true;
      return;
    }
    if (reached.insert(s).second) to.push_back(s);
  }
};

// ---- teld's answer --------------------------------------------------------------------------

// A value as teld prints it: TRUE, FALSE, an enumeration's name, an
// integer, a fraction (f'1/4) or a decimal (1.0), with a sign.
bool read_value(std::string t, Q& out) {
  if (t == "TRUE" || t == "FALSE") {
    out = Q(t == "TRUE" ? 1 : 0);
    return true;
  }
  for (int k = 0; k < 3; ++k)
    if (t == kEnumNames[k]) {
      out = Q(k);
      return true;
    }
  bool negative = false;
  if (!t.empty() && t[0] == '-') negative = true, t = t.substr(1);
  if (t.rfind("f'", 0) == 0) t = t.substr(2);
  static const std::regex fraction(R"((\d+)/(\d+))"), decimal(R"((\d+)(\.(\d+))?)");
  std::smatch m;
  if (std::regex_match(t, m, fraction)) {
    out = Q(std::stoll(m[1].str()), std::stoll(m[2].str()));
  } else if (std::regex_match(t, m, decimal)) {
    long long den = 1;
    std::string digits = m[1].str();
    if (m[3].matched) {
      digits += m[3].str();
      for (std::size_t i = 0; i < m[3].str().size(); ++i) den *= 10;
    }
    if (digits.size() > 15) return false;
    out = Q(std::stoll(digits), den);
  } else {
    return false;
  }
  if (negative) out = Q(0) - out;
  return true;
}

// The witness teld prints after NOT OK, as "init;x=..;v=.." or
// "move;<state values>|<input values>".
std::string read_witness(const std::string& text) {
  const std::vector<std::string> ls = lines(text);
  static const std::regex value(R"(^  ([A-Za-z_.]+) = (\S+)$)");
  std::string out;
  for (std::size_t i = 0; i < ls.size(); ++i) {
    const bool init = ls[i] == "The implementation has no initial state for the inputs";
    if (!init && ls[i] != "In the state") continue;
    out = init ? "init;" : "move;";
    for (std::size_t j = i + 1; j < ls.size(); ++j) {
      std::smatch m;
      if (ls[j] == "the implementation has no move for the inputs") {
        out += "|";
        continue;
      }
      if (!std::regex_match(ls[j], m, value)) break;
      out += m[1].str() + "=" + m[2].str() + ";";
    }
    return out;
  }
  return "";
}

class ReceptRoad : public Road {
 public:
  const char* name() const override { return "recept"; }
  const char* summary() const override {
    return "receptiveness of random leaves (INVAR, TRANS, ASSIGN over boolean, range, integer and real inputs) by "
           "teld_check_receptiveness and the composite check, against a search of states and inputs for a blocking "
           "choice; witnesses replayed";
  }
  int regression_cases() const override { return 16; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    const Leaf l = random_leaf(rng);
    l.store(c);
    c.params["command"] = coin(rng, 0.3) ? "composite" : "recept";
    c.files["spec.qct"] = l.qct();
    c.files["Leaf.duz"] = l.duz();
    c.files["leaf.map"] = "Leaf Leaf.duz\n";
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    const std::string cmd = c.param("command") == "composite"
                                ? "teld_check_composite_impl -i spec.qct -m leaf.map -S receptiveness -R\n"
                                : "teld_check_receptiveness -i spec.qct -I Leaf.duz -c Leaf\n";
    const Workspace::Run run = ws.teld("-teld-discrete-time", cmd, "run.teld", 60.0);
    const std::vector<Answer> v = teld_verdicts(run);
    if (!v.empty() && v[0].kind == Answer::Kind::Error) return v[0];
    if (v.size() != 1) return Answer::error("teld printed " + std::to_string(v.size()) + " verdicts");
    if (v[0].kind != Answer::Kind::Fails) return v[0];
    const std::string w = read_witness(run.text);
    if (w.empty()) return Answer::error("NOT OK without the state and inputs that block");
    return Answer::fails(w);
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    const Leaf l = Leaf::load(c);
    Search s(l);
    s.run();
    if (s.depth >= 0) return Answer::fails("blocked at step " + std::to_string(s.depth));
    if (s.window_left) return Answer::holds("within the window");
    return Answer::holds();
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    using K = Answer::Kind;
    if (t.kind == K::Error) {
      why = "teld failed: " + t.why;
      return Outcome::Disagreed;
    }
    if (t.kind == K::Unknown) {
      why = "teld undecided";
      return o.kind == K::Fails ? Outcome::Disagreed : Outcome::Unknown;
    }
    if (t.kind == K::Bounded) {
      // The bounded search looks 10 steps deep.
      if (o.kind != K::Fails || std::atoi(o.detail.c_str() + std::string("blocked at step ").size()) > 10)
        return Outcome::Agreed;
      why = "BOUND OK where the inputs block within 10 steps";
      return Outcome::Disagreed;
    }
    if (t.kind == K::Holds) {
      if (o.kind != K::Fails) return Outcome::Agreed;
      why = "OK where the search finds a blocking choice (" + o.detail + ")";
      return Outcome::Disagreed;
    }
    // NOT OK: the witness must block, in a state the search reaches.
    const Leaf l = Leaf::load(c);
    Search s(l);
    s.run();
    const std::string& w = t.detail;
    State state{}, inputs{};
    bool parsed = true;
    // Values named without context are the ports (the inputs; the output o
    // is left out), those named Leaf.* the implementation's own state.
    auto read = [&](const std::string& part, State& into, bool with_state) {
      bool seen[kVars] = {false, false, false, false, false, false};
      std::stringstream in(part);
      std::string item;
      while (std::getline(in, item, ';')) {
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        std::string name = item.substr(0, eq);
        const bool internal = name.rfind("Leaf.", 0) == 0;
        if (internal) name = name.substr(5);
        for (int v = 0; v < kVars; ++v) {
          if (name != kNames[v] || !l.vars.present[v] || internal == is_input(v)) continue;
          seen[v] = read_value(item.substr(eq + 1), into[v]);
        }
      }
      for (int v = 0; v < kVars; ++v)
        if (l.vars.present[v] && (with_state || is_input(v)) && !seen[v]) parsed = false;
    };
    const bool init = w.rfind("init;", 0) == 0;
    const std::size_t bar = w.find('|');
    if (init) {
      read(w.substr(5), inputs, false);
    } else if (bar == std::string::npos) {
      parsed = false;
    } else {
      read(w.substr(5, bar - 5), state, true);
      read(w.substr(bar + 1), inputs, false);
    }
    if (!parsed) {
      why = "the witness teld printed lacks a value or has one that cannot be read: " + w;
      return Outcome::Disagreed;
    }
    if (!l.input_ok(inputs, init)) {
      why = "the witness's inputs break the assumption: " + w;
      return Outcome::Disagreed;
    }
    if (init ? s.starts(inputs) : s.moves(state, inputs)) {
      why = "the implementation has a move where teld says it has none: " + w;
      return Outcome::Disagreed;
    }
    if (!init && !l.invar_ok(state)) {
      why = "teld's blocked state breaks the leaf's INVAR: " + w;
      return Outcome::Disagreed;
    }
    if (o.kind == K::Fails) return Outcome::Agreed;
    const State canonical = s.canonical(state);
    const bool reached = init || s.reached.count(canonical) > 0;
    if (!reached && s.window_left && !s.in_window(state)) {
      why = "teld's blocked state lies past the search's window: " + w;
      return Outcome::Unknown;
    }
    why = init ? "the search finds an initial state for the witness's inputs"
               : "teld's blocked state is not reached by the search: " + w;
    if (s.window_left && number_kind_is_int(l)) {
      why += " (the search left its window)";
      return Outcome::Unknown;
    }
    return Outcome::Disagreed;
  }

  // The search on leaves worked out by hand.
  int self_test() const override {
    int faults = 0, checks = 0;
    auto expect = [&](const char* what, const Leaf& l, int depth) {
      ++checks;
      Search s(l);
      s.run();
      if (s.depth != depth) {
        std::printf("recept oracle: %s: blocked at %d, expected %d\n", what, s.depth, depth);
        ++faults;
      }
    };
    Leaf base;
    base.vars.present[V] = true;
    for (Kind k : {Kind::Int, Kind::Real}) {
      base.vars.kind[V] = k;
      // m := v > 0: a move for every input.
      Leaf a = base;
      a.assign_now[M] = apply(">", {variable(V), constant(0)});
      expect("m := v > 0", a, -1);
      // INVAR m & v > 0: the input 0 leaves no state.
      Leaf b = base;
      b.invar.push_back(apply("&", {variable(M), apply(">", {variable(V), constant(0)})}));
      expect("INVAR m & v > 0", b, 0);
      b.assume = "G";
      b.condition = apply(">", {variable(V), constant(0)});
      expect("INVAR m & v > 0 under G v > 0", b, -1);
      // r keeps the last v; the next v must lie strictly between it and 1.
      Leaf c = base;
      c.vars.present[R] = true;
      c.vars.kind[R] = k;
      c.assign_next[R] = variable(V);
      c.trans.push_back(
          apply("&", {apply("<", {variable(R), variable(V, true)}), apply("<", {variable(V, true), constant(1)})}));
      expect("r < next(v) < 1", c, 1);
    }
    // Over the reals there is always a number between two others: r chosen
    // freely between 0 and the input keeps a positive input served.
    Leaf d = base;
    d.vars.kind[V] = Kind::Real;
    d.vars.present[R] = true;
    d.vars.kind[R] = Kind::Real;
    d.invar.push_back(
        apply("->", {apply(">", {variable(V), constant(0)}),
                     apply("&", {apply("<", {constant(0), variable(R)}), apply("<", {variable(R), variable(V)})})}));
    expect("0 < r < v over the reals", d, -1);
    d.vars.kind[V] = d.vars.kind[R] = Kind::Int;
    expect("0 < r < v over the integers", d, 0);
    std::printf("%-12s leaves by hand: checks %d, faults %d\n", "recept", checks, faults);
    return faults;
  }

 private:
  static bool number_kind_is_int(const Leaf& l) { return l.vars.kind[V] == Kind::Int; }
};

HUNT_ROAD(ReceptRoad);

}  // namespace
}  // namespace hunt
