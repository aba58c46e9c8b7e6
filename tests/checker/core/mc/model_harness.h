// The cross-engine harness: small random models written as model-language
// text (2 to 5 boolean, enumeration and bounded integer variables, and on
// request integer and real variables that INVAR keeps to a few values; random
// INIT, INVAR, TRANS, JUSTICE and COMPASSION), random CTL, LTL (with past),
// COMPUTE and invariant properties, and an explicit-state checker that
// answers them by itself: reachable states by search, CTL by explicit fair
// fixpoints over strongly connected components, LTL on every lasso from an
// initial state up to a length bound. Engines' answers are compared with
// it, and their traces are replayed on the explicit model.
//
// Every expression is generated together with its text and its meaning,
// so the checker never reads what the engines read.
#ifndef TELD_TESTS_CHECKER_CORE_MC_MODEL_HARNESS_H
#define TELD_TESTS_CHECKER_CORE_MC_MODEL_HARNESS_H

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace harness {

// A value is an offset, not the model's own number: for a range 1..3 the entries are 0, 1 and 2,
// and value_text adds lo back. Positions follow Model::vars.
typedef std::vector<int> State;      // one value per variable
// Entries must be exactly 0 or 1: empty() searches for the value 1, and sets are compared with ==
// to detect a fixpoint.
typedef std::vector<char> StateSet;  // indexed by state number

// A propositional expression over the current (and next) state.
struct Prop {
  std::string text;
  // Takes the current state first and the next state second. The closures built in Model capture
  // indices and other closures by value, so a Prop stays usable after the operands it was built
  // from are gone.
  std::function<bool(const State&, const State&)> eval;
  // Passes the same state twice, so this suits expressions without next(); a next(v) inside one
  // would read the current value.
  bool holds(const State& s) const { return eval(s, s); }
};

struct Var {
  std::string name;
  // 0 boolean, 1 enumeration, 2 integer range lo..hi; 3 integer and 4 real
  // kept to lo..hi by INVAR (the real to the whole values there)
  int kind;
  int lo;
  int hi;
  std::vector<std::string> symbols;  // enumeration constants
  bool frozen = false;               // a boolean FROZENVAR parameter
  // The number of offsets a State entry may take, and the radix of this variable in the state
  // number. A range 1..3 gives 3 - 1 + 1 = 3.
  int size() const { return kind == 0 ? 2 : kind == 1 ? static_cast<int>(symbols.size()) : hi - lo + 1; }
  std::string value_text(int v) const {
    if (kind == 0) return v != 0 ? "TRUE" : "FALSE";
    if (kind == 1) return symbols[static_cast<size_t>(v)];
    return std::to_string(lo + v);
  }
};

// Temporal formulas: CTL and LTL operators share one tree.
enum Op {
  // The tree itself does not stop CTL and LTL operators from being mixed. ctl_states gives the
  // empty set, and ltl_values all zeros, for an operator it has no case for.
  kAtom,
  kNot,
  kAnd,
  kOr,
  kImplies,
  kIff,
  kEX,
  kAX,
  kEF,
  kAF,
  kEG,
  kAG,
  kEU,
  kAU,
  // The six bounded operators from here to kABU are the ones that read m and n of the formula.
  kEBF,
  kEBG,
  kABF,
  kABG,
  kEBU,
  kABU,
  kX,
  kG,
  kF,
  kU,
  // The operators from kY to kS look at the past. past_depth counts their nesting, which decides
  // how often ltl_on_lasso repeats a loop.
  kY,
  kZ,
  kH,
  kO,
  kS,
  kMin,
  kMax,
};

struct Formula;
typedef std::shared_ptr<Formula> FormulaPtr;
struct Formula {
  Op op;
  // Meaningful when op is kAtom; other nodes leave it default-constructed, with an eval that must
  // not be called.
  Prop atom;
  // Operands: both are null for an atom and b is null for a unary operator. Subtrees are shared,
  // so treat a formula as read-only once it is part of another.
  FormulaPtr a, b;
  // Step bounds of the bounded operators, m the lower and n the upper; printed as m..n.
  int m = 0, n = 0;
};

// Recurses over the tree and brackets every operator, so the text parses back to the same tree
// whatever the precedence rules of the model language are.
inline std::string text_of(const FormulaPtr& f) {
  auto t = [](const FormulaPtr& g) { return text_of(g); };
  auto range = [&]() { return std::to_string(f->m) + ".." + std::to_string(f->n); };
  switch (f->op) {
    case kAtom:
      return "(" + f->atom.text + ")";
    case kNot:
      return "(!" + t(f->a) + ")";
    case kAnd:
      return "(" + t(f->a) + " & " + t(f->b) + ")";
    case kOr:
      return "(" + t(f->a) + " | " + t(f->b) + ")";
    case kImplies:
      return "(" + t(f->a) + " -> " + t(f->b) + ")";
    case kIff:
      return "(" + t(f->a) + " <-> " + t(f->b) + ")";
    case kEX:
      return "(EX " + t(f->a) + ")";
    case kAX:
      return "(AX " + t(f->a) + ")";
    case kEF:
      return "(EF " + t(f->a) + ")";
    case kAF:
      return "(AF " + t(f->a) + ")";
    case kEG:
      return "(EG " + t(f->a) + ")";
    case kAG:
      return "(AG " + t(f->a) + ")";
    case kEU:
      return "E [ " + t(f->a) + " U " + t(f->b) + " ]";
    case kAU:
      return "A [ " + t(f->a) + " U " + t(f->b) + " ]";
    case kEBF:
      return "(EBF " + range() + " " + t(f->a) + ")";
    case kEBG:
      return "(EBG " + range() + " " + t(f->a) + ")";
    case kABF:
      return "(ABF " + range() + " " + t(f->a) + ")";
    case kABG:
      return "(ABG " + range() + " " + t(f->a) + ")";
    case kEBU:
      return "E [ " + t(f->a) + " BU " + range() + " " + t(f->b) + " ]";
    case kABU:
      return "A [ " + t(f->a) + " BU " + range() + " " + t(f->b) + " ]";
    case kX:
      return "(X " + t(f->a) + ")";
    case kG:
      return "(G " + t(f->a) + ")";
    case kF:
      return "(F " + t(f->a) + ")";
    case kU:
      return "(" + t(f->a) + " U " + t(f->b) + ")";
    case kY:
      return "(Y " + t(f->a) + ")";
    case kZ:
      return "(Z " + t(f->a) + ")";
    case kH:
      return "(H " + t(f->a) + ")";
    case kO:
      return "(O " + t(f->a) + ")";
    case kS:
      return "(" + t(f->a) + " S " + t(f->b) + ")";
    case kMin:
      // Reads the operands' atom text directly instead of recursing, so both children of kMin and
      // kMax have to be kAtom nodes, as compute() makes them.
      return "MIN [ " + f->a->atom.text + ", " + f->b->atom.text + " ]";
    case kMax:
      return "MAX [ " + f->a->atom.text + ", " + f->b->atom.text + " ]";
  }
  return "";
}

// ---- Random models -----------------------------------------------------------------
class Model {
 public:
  // With infinite, variables of integer and real type join the draw.
  explicit Model(unsigned seed, bool infinite = false) : rng_(seed), infinite_(infinite) {}

  // Boolean FROZENVAR parameters p0, p1, ... join the variables of the
  // next generate(): expressions read them like the others, and every
  // transition keeps their values.
  void add_parameters(int n) { parameters_ = n; }

  // Draws variables, then constraints, then builds the explicit graph. Call it once per Model: it
  // appends to vars, trans, justice and compassion without clearing them, and the cached fair set
  // is not reset.
  void generate() {
    static const char* const kColours[] = {"red", "green", "blue"};
    // Gives 2 to 5 variables. With at most 4 values each there are at most 4^5 = 1024 states
    // before parameters, and each parameter doubles that. This matters because enumerate() tests
    // every pair of states.
    const int n = 2 + pick(4);
    for (int k = 0; k < n; ++k) {
      Var v;
      v.kind = pick(infinite_ ? 5 : 3);
      static const char* const kPrefix[] = {"b", "e", "x", "n", "r"};
      // The index keeps names distinct even when two variables have the same kind, for example b0
      // and b3. No prefix is "p", which is left to the parameters.
      v.name = std::string(kPrefix[v.kind]) + std::to_string(k);
      v.lo = 0;
      v.hi = 0;
      if (v.kind == 1) {
        const int size = 2 + pick(2);
        for (int i = 0; i < size; ++i) v.symbols.push_back(kColours[i]);
      } else if (v.kind >= 2) {
        // lo is 0 or 1 and hi is 1 to 3 above it, so these kinds have 2 to 4 values. The bounds
        // are used for integer and real variables too, where text() turns them into INVAR lines.
        v.lo = pick(2);
        v.hi = v.lo + 1 + pick(3);
      }
      vars.push_back(v);
    }
    // Parameters come after the drawn variables, so they leave the draws above untouched. Later
    // draws do change, because atom() picks among all of vars.
    for (int k = 0; k < parameters_; ++k) {
      Var p;
      p.name = "p" + std::to_string(k);
      p.kind = 0;
      p.lo = p.hi = 0;
      p.frozen = true;
      vars.push_back(p);
    }
    // When nothing is drawn init stays null, which initial() reads as no restriction. The same
    // goes for invar in valid().
    if (chance(0.7)) init = std::make_shared<Prop>(condition(2));
    // Operands in statements of their own, the right one drawn first (the
    // order the kept reproducers were drawn in): as the arguments of one
    // call they would take the order the compiler picks.
    if (chance(0.3)) {
      const Prop right = condition(1);
      invar = std::make_shared<Prop>(disjunction(condition(1), right));
    }
    const int clauses = 1 + pick(3);
    for (int k = 0; k < clauses; ++k) trans.push_back(transition());
    // The count, 0 to 2, is drawn once in the loop's initialiser, before the conditions.
    for (int k = pick(3); k > 0; --k) justice.push_back(condition(1));
    if (chance(0.25)) {
      Prop right = condition(1);
      compassion.emplace_back(condition(1), std::move(right));
    }
    // Has to come last: the successor lists and the reachable set are computed from the finished
    // variables and constraints and are not updated afterwards.
    enumerate();
  }

  // Writes the same constraints that step(), valid() and initial() evaluate, so a change on one
  // side needs the matching change on the other. Each property section is appended as given and
  // must bring its own keyword, such as CTLSPEC.
  std::string text(const std::vector<std::string>& property_sections) const {
    std::string s = "MODULE main\n";
    bool frozen_section = false;
    for (const Var& v : vars) {
      if (!v.frozen) continue;
      // The section header is written before the first frozen variable, and not at all when there
      // is none.
      if (!frozen_section) s += "FROZENVAR\n";
      frozen_section = true;
      s += "  " + v.name + " : boolean;\n";
    }
    s += "VAR\n";
    for (const Var& v : vars) {
      if (v.frozen) continue;
      s += "  " + v.name + " : ";
      if (v.kind == 0) s += "boolean";
      if (v.kind == 1) {
        s += "{";
        for (size_t i = 0; i < v.symbols.size(); ++i) s += (i > 0 ? ", " : "") + v.symbols[i];
        s += "}";
      }
      if (v.kind == 2) s += std::to_string(v.lo) + ".." + std::to_string(v.hi);
      if (v.kind == 3) s += "integer";
      if (v.kind == 4) s += "real";
      s += ";\n";
    }
    for (const Var& v : vars) {
      // These types are unbounded in the text, so the explicit model's finite range has to be
      // stated as a constraint. An integer n2 with lo 1 and three values gives INVAR n2 >= 1 & n2
      // <= 3.
      if (v.kind == 3)
        s += "INVAR " + v.name + " >= " + v.value_text(0) + " & " + v.name + " <= " + v.value_text(v.size() - 1) + "\n";
      // Bounds alone would still admit fractions, which have no explicit state, so the values are
      // listed one by one: r1 with lo 0 and three values gives INVAR r1 = 0 | r1 = 1 | r1 = 2.
      if (v.kind == 4) {
        s += "INVAR ";
        for (int c = 0; c < v.size(); ++c) s += (c > 0 ? " | " : "") + v.name + " = " + v.value_text(c);
        s += "\n";
      }
    }
    if (init) s += "INIT " + init->text + "\n";
    if (invar) s += "INVAR " + invar->text + "\n";
    for (const Prop& t : trans) s += "TRANS " + t.text + "\n";
    for (const Prop& j : justice) s += "JUSTICE " + j.text + "\n";
    for (const auto& c : compassion) s += "COMPASSION (" + c.first.text + ", " + c.second.text + ")\n";
    for (const std::string& p : property_sections) s += p + "\n";
    return s;
  }

  // ---- Random expressions ----
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // Each call consumes random numbers even when the answer is false, so adding, removing or moving
  // a call changes everything drawn after it for the same seed.
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  // Builds one comparison or a bare boolean name. With next_state the text is wrapped in next()
  // and the closure reads the second state instead of the first.
  Prop atom(bool next_state = false) {
    const int k = pick(static_cast<int>(vars.size()));
    const Var v = vars[static_cast<size_t>(k)];
    const std::string name = next_state ? "next(" + v.name + ")" : v.name;
    // Captures the variable's position rather than the Var, so the closure depends on the order of
    // vars staying fixed but holds no reference into the model.
    auto value = [k, next_state](const State& cur, const State& nxt) {
      return next_state ? nxt[static_cast<size_t>(k)] : cur[static_cast<size_t>(k)];
    };
    if (v.kind == 0) return {name, [value](const State& c, const State& x) { return value(c, x) != 0; }};
    // c is an offset like the values in a State. For a range 1..3 and c = 1 the text says "< 2"
    // while the closure tests offset < 1; both sides are shifted by lo, so they agree.
    const int c = pick(v.size());
    // The kind is tested first, so no chance is drawn for enumerations, which have no order. With
    // c = 0 the comparison is false in every state, which is a permitted draw.
    if (v.kind >= 2 && chance(0.3)) {
      return {name + " < " + v.value_text(c), [value, c](const State& s, const State& x) { return value(s, x) < c; }};
    }
    return {name + " = " + v.value_text(c), [value, c](const State& s, const State& x) { return value(s, x) == c; }};
  }
  static Prop negation(const Prop& a) {
    auto f = a.eval;
    return {"!(" + a.text + ")", [f](const State& s, const State& x) { return !f(s, x); }};
  }
  static Prop conjunction(const Prop& a, const Prop& b) {
    auto f = a.eval;
    auto g = b.eval;
    return {"(" + a.text + " & " + b.text + ")", [f, g](const State& s, const State& x) { return f(s, x) && g(s, x); }};
  }
  static Prop disjunction(const Prop& a, const Prop& b) {
    auto f = a.eval;
    auto g = b.eval;
    return {"(" + a.text + " | " + b.text + ")", [f, g](const State& s, const State& x) { return f(s, x) || g(s, x); }};
  }
  // Each level drops depth by one and depth 0 gives an atom, so the result has at most 2^depth
  // atoms; condition(2) has at most four. At depth 0 no chance is drawn.
  Prop condition(int depth) {
    if (depth == 0 || chance(0.4)) return atom();
    // Operands are drawn left first, each in a statement of its own: the
    // model must not depend on the order the compiler evaluates arguments.
    const int kind = pick(3);
    Prop left = condition(depth - 1);
    // Returns before a right operand is drawn; a negation takes fewer random numbers than the
    // binary kinds.
    if (kind == 2) return negation(left);
    Prop right = condition(depth - 1);
    return kind == 0 ? conjunction(left, right) : disjunction(left, right);
  }
  // A constraint on the next state: a choice of next values, under a
  // guard now and then; a copy of a variable's value, now and then.
  Prop transition() {
    // The result can leave states with no successor or with many: variables it does not mention
    // are free in the next state. Several transition() results are conjoined by step(), which
    // narrows the choice further.
    Prop choice = atom(true);
    if (chance(0.5)) choice = disjunction(choice, atom(true));
    // Compares offsets of the same variable, so no lo is needed. As one more disjunct it loosens
    // the constraint: the variable may keep its value instead of meeting the earlier choice.
    if (chance(0.3)) {
      const int k = pick(static_cast<int>(vars.size()));
      const Var& v = vars[static_cast<size_t>(k)];
      const size_t i = static_cast<size_t>(k);
      choice = disjunction(choice, Prop{"next(" + v.name + ") = " + v.name,
                                        [i](const State& s, const State& x) { return s[i] == x[i]; }});
    }
    if (chance(0.5)) {
      Prop guard = condition(1);
      auto g = guard.eval;
      auto c = choice.eval;
      // The guard gets s twice because it speaks about the current state alone. Where it is false
      // the clause puts no limit on the next state.
      return {"(" + guard.text + " -> " + choice.text + ")",
              [g, c](const State& s, const State& x) { return !g(s, s) || c(s, x); }};
    }
    return choice;
  }

  FormulaPtr leaf() { return std::make_shared<Formula>(Formula{kAtom, condition(1), nullptr, nullptr}); }
  // Leaves m and n at 0; the caller sets them for a bounded operator.
  FormulaPtr node(Op op, FormulaPtr a, FormulaPtr b = nullptr) {
    auto f = std::make_shared<Formula>();
    f->op = op;
    f->a = std::move(a);
    f->b = std::move(b);
    return f;
  }
  FormulaPtr ctl(int depth) {
    if (depth == 0 || chance(0.25)) return leaf();
    static const Op kOps[] = {kNot, kAnd, kOr, kImplies, kEX,  kAX,  kEF,  kAF,  kEG,
                              kAG,  kEU,  kAU, kEBF,     kEBG, kABF, kABG, kEBU, kABU};
    const Op op = kOps[pick(static_cast<int>(sizeof kOps / sizeof kOps[0]))];
    const bool binary = op == kAnd || op == kOr || op == kImplies || op == kEU || op == kAU || op == kEBU || op == kABU;
    // Drawn in its own statement so that the left operand comes before the right one whatever
    // order the call below evaluates its arguments in.
    FormulaPtr left = ctl(depth - 1);
    FormulaPtr f = node(op, left, binary ? ctl(depth - 1) : nullptr);
    // m is 0 to 2 and n is m to m + 2, so generated intervals are never empty. Both are drawn for
    // every operator, also for those that ignore them, which keeps the number of draws the same.
    f->m = pick(3);
    f->n = f->m + pick(3);
    return f;
  }
  FormulaPtr ltl(int depth) {
    if (depth == 0 || chance(0.25)) return leaf();
    static const Op kOps[] = {kNot, kAnd, kOr, kImplies, kX, kG, kF, kU, kY, kZ, kH, kO, kS};
    const Op op = kOps[pick(static_cast<int>(sizeof kOps / sizeof kOps[0]))];
    const bool binary = op == kAnd || op == kOr || op == kImplies || op == kU || op == kS;
    FormulaPtr left = ltl(depth - 1);
    return node(op, left, binary ? ltl(depth - 1) : nullptr);
  }
  FormulaPtr compute() {
    const Op op = chance(0.5) ? kMin : kMax;
    FormulaPtr left = leaf();
    return node(op, left, leaf());
  }
  FormulaPtr invariant() { return node(kAG, leaf()); }

  // ---- The explicit model ----
  int index_of(const State& s) const {
    // Mixed radix with variable 0 as the lowest digit, and the inverse of state_of. With sizes 2
    // and 3, state (1, 2) becomes 2 * 2 + 1 = 5, and state_of(5) takes 5 % 2 = 1, then 2 % 3 = 2.
    int i = 0;
    for (size_t k = vars.size(); k-- > 0;) i = i * vars[k].size() + s[k];
    return i;
  }
  State state_of(int i) const {
    State s(vars.size());
    for (size_t k = 0; k < vars.size(); ++k) {
      s[k] = i % vars[k].size();
      i /= vars[k].size();
    }
    return s;
  }
  bool valid(const State& s) const { return !invar || invar->holds(s); }
  // Checks INVAR as well as INIT, so an initial state is also a legal one. There may be none, and
  // then reach is all zeros.
  bool initial(const State& s) const { return valid(s) && (!init || init->holds(s)); }
  bool step(const State& s, const State& t) const {
    // INVAR must hold at both ends of a step, so a state that breaks it has neither successors nor
    // predecessors.
    if (!valid(s) || !valid(t)) return false;
    for (size_t k = 0; k < vars.size(); ++k) {
      // Frozen variables have no TRANS line in the text; this is where the explicit model keeps
      // their values.
      if (vars[k].frozen && s[k] != t[k]) return false;
    }
    for (const Prop& p : trans) {
      if (!p.eval(s, t)) return false;
    }
    return true;
  }

  void enumerate() {
    // Counts every combination of values, including those INVAR rules out, so that index_of needs
    // no lookup table. An excluded state simply has no edges.
    n_states = 1;
    for (const Var& v : vars) n_states *= v.size();
    succ.assign(static_cast<size_t>(n_states), {});
    pred.assign(static_cast<size_t>(n_states), {});
    for (int i = 0; i < n_states; ++i) {
      for (int j = 0; j < n_states; ++j) {
        if (step(state_of(i), state_of(j))) {
          succ[static_cast<size_t>(i)].push_back(j);
          pred[static_cast<size_t>(j)].push_back(i);
        }
      }
    }
    reach.assign(static_cast<size_t>(n_states), 0);
    std::vector<int> queue;
    for (int i = 0; i < n_states; ++i) {
      if (initial(state_of(i))) {
        reach[static_cast<size_t>(i)] = 1;
        queue.push_back(i);
      }
    }
    // Breadth-first search. The vector grows inside the loop, so it is walked by index; an
    // iterator could be invalidated by push_back.
    for (size_t q = 0; q < queue.size(); ++q) {
      for (int j : succ[static_cast<size_t>(queue[q])]) {
        if (!reach[static_cast<size_t>(j)]) {
          reach[static_cast<size_t>(j)] = 1;
          queue.push_back(j);
        }
      }
    }
  }

  // Restricts the answer to reachable states. The other set operations rely on this: sets hold
  // reachable states only, and complement() is taken relative to reach.
  StateSet of(const Prop& p) const {
    StateSet out(static_cast<size_t>(n_states), 0);
    for (int i = 0; i < n_states; ++i)
      out[static_cast<size_t>(i)] = reach[static_cast<size_t>(i)] && p.holds(state_of(i));
    return out;
  }
  StateSet none() const { return StateSet(static_cast<size_t>(n_states), 0); }
  StateSet all() const { return reach; }
  StateSet complement(const StateSet& a) const {
    StateSet out = none();
    // An unreachable state is in neither a nor its complement. The universal operators, written as
    // complements, therefore do not pick up unreachable states.
    for (size_t i = 0; i < a.size(); ++i) out[i] = reach[i] && !a[i];
    return out;
  }
  static StateSet meet(const StateSet& a, const StateSet& b) {
    // Both operands must have n_states entries; the size is taken from a and b is indexed without
    // a check.
    StateSet out(a.size());
    for (size_t i = 0; i < a.size(); ++i) out[i] = a[i] && b[i];
    return out;
  }
  static StateSet join(const StateSet& a, const StateSet& b) {
    StateSet out(a.size());
    for (size_t i = 0; i < a.size(); ++i) out[i] = a[i] || b[i];
    return out;
  }
  static bool empty(const StateSet& a) { return std::find(a.begin(), a.end(), 1) == a.end(); }

  // The states of within from which a path inside within visits every
  // justice set infinitely often: those that reach, inside within, a
  // strongly connected part with a cycle that meets every justice set.
  StateSet fair_within(const StateSet& within) const {
    const int n = n_states;
    std::vector<int> comp(static_cast<size_t>(n), -1);
    // Components by mutual reachability inside within (small graphs).
    std::vector<StateSet> reaches(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      if (!within[static_cast<size_t>(i)]) continue;
      // The start i is not marked as seen here. It gets marked only if some path leads back to it,
      // so reaches[i][i] later means that i lies on a cycle, a self-loop included.
      StateSet seen = none();
      std::vector<int> stack{i};
      while (!stack.empty()) {
        int s = stack.back();
        stack.pop_back();
        for (int t : succ[static_cast<size_t>(s)]) {
          if (within[static_cast<size_t>(t)] && !seen[static_cast<size_t>(t)]) {
            seen[static_cast<size_t>(t)] = 1;
            stack.push_back(t);
          }
        }
      }
      reaches[static_cast<size_t>(i)] = seen;  // reachable in one or more steps
    }
    StateSet good = none();
    for (int i = 0; i < n; ++i) {
      if (!within[static_cast<size_t>(i)] || !reaches[static_cast<size_t>(i)][static_cast<size_t>(i)]) continue;
      // i lies on a cycle; its component: states j with i ->+ j ->+ i.
      bool all_justice = true;
      // Only justice is looked at here; compassion is checked by loop_is_fair on single loops.
      // Without justice sets every cycle counts as fair.
      for (const Prop& j : justice) {
        bool met = false;
        for (int k = 0; k < n && !met; ++k) {
          // The order of the tests matters: reaches[k] is an empty vector for k outside within,
          // and it is indexed only after reaches[i][k] has shown that k lies inside.
          met = (k == i || (reaches[static_cast<size_t>(i)][static_cast<size_t>(k)] &&
                            reaches[static_cast<size_t>(k)][static_cast<size_t>(i)])) &&
                j.holds(state_of(k));
        }
        all_justice = all_justice && met;
      }
      if (all_justice) good[static_cast<size_t>(i)] = 1;
    }
    StateSet out = none();
    for (int i = 0; i < n; ++i) {
      if (!within[static_cast<size_t>(i)]) continue;
      // A state off the good cycles still counts if it can reach one. In 0 -> 1 -> 2 -> 1 with
      // justice in 2, states 1 and 2 are good and 0 is added because it reaches them.
      bool ok = good[static_cast<size_t>(i)];
      for (int k = 0; k < n && !ok; ++k)
        ok = good[static_cast<size_t>(k)] && reaches[static_cast<size_t>(i)][static_cast<size_t>(k)];
      out[static_cast<size_t>(i)] = ok;
    }
    return out;
  }
  const StateSet& fair() {
    // Computed on first use and then kept, so generate() must have run before. The result has
    // n_states entries even when no state is fair, so an empty vector can stand for "not
    // computed".
    if (fair_.empty()) fair_ = fair_within(reach);
    return fair_;
  }
  StateSet ex(const StateSet& f) {
    // A successor counts only if a fair path starts in it; a step into a state from which no fair
    // path exists does not satisfy EX.
    StateSet target = meet(f, fair());
    StateSet out = none();
    for (int i = 0; i < n_states; ++i) {
      if (!reach[static_cast<size_t>(i)]) continue;
      for (int t : succ[static_cast<size_t>(i)])
        out[static_cast<size_t>(i)] = out[static_cast<size_t>(i)] || target[static_cast<size_t>(t)];
    }
    return out;
  }
  StateSet eu(const StateSet& f, const StateSet& g) {
    // Least fixpoint: starts at the fair states of g and adds f-states with a step into the set.
    // The set only grows within n_states entries, so the loop ends.
    StateSet y = meet(g, fair());
    while (true) {
      StateSet next = join(y, meet(f, ex(y)));
      if (next == y) return y;
      y = next;
    }
  }
  StateSet eg(const StateSet& g) { return fair_within(meet(g, reach)); }

  // The bounded operators: a first phase over the n - m steps past the
  // lower bound, then m steps back (kind 0 EBU, 1 EBG, 2 ABU).
  StateSet bounded(const StateSet& f, const StateSet& g, int m, int n, int kind) {
    // An empty or negative interval makes EBG true everywhere and EBU and ABU false. ABF and ABG,
    // being complements, come out false and true.
    if (n < m || m < 0) return kind == 1 ? all() : none();
    StateSet y = meet(g, fair());
    // True where no fair successor lies outside s, which includes states with no fair successor at
    // all.
    auto univ = [&](const StateSet& s) { return complement(ex(complement(s))); };
    // With bounds 1..3 and kind 0 this runs twice and gives "g within 0 to 2 steps"; the one round
    // of the second loop shifts that to 1 to 3 steps. Swapping the phases would change the
    // meaning.
    for (int k = n; k > m; --k) {
      StateSet next = kind == 1 ? meet(y, ex(y)) : join(y, meet(f, kind == 0 ? ex(y) : univ(y)));
      // Once a round changes nothing, the remaining rounds would not either, so stopping early
      // gives the same set.
      if (next == y) break;
      y = next;
    }
    for (int k = 0; k < m; ++k) {
      StateSet next = kind == 1 ? ex(y) : meet(f, kind == 0 ? ex(y) : univ(y));
      if (next == y) break;
      y = next;
    }
    return y;
  }

  StateSet ctl_states(const FormulaPtr& f) {
    auto c = [&](const FormulaPtr& g) { return ctl_states(g); };
    switch (f->op) {
      case kAtom:
        return of(f->atom);
      case kNot:
        return complement(c(f->a));
      case kAnd:
        return meet(c(f->a), c(f->b));
      case kOr:
        return join(c(f->a), c(f->b));
      case kImplies:
        return join(complement(c(f->a)), c(f->b));
      case kIff: {
        StateSet a = c(f->a), b = c(f->b);
        return join(meet(a, b), meet(complement(a), complement(b)));
      }
      case kEX:
        return ex(c(f->a));
      case kAX:
        return complement(ex(complement(c(f->a))));
      case kEF:
        return eu(all(), c(f->a));
      case kAF:
        return complement(eg(complement(c(f->a))));
      case kEG:
        return eg(c(f->a));
      case kAG:
        return complement(eu(all(), complement(c(f->a))));
      case kEU:
        return eu(c(f->a), c(f->b));
      case kAU: {
        StateSet a = c(f->a), b = c(f->b);
        StateSet not_b = complement(b);
        // A[a U b] fails if b can stay false until a state where a fails too, or if b can stay
        // false forever on a fair path. The union of both cases is complemented.
        return complement(join(eu(not_b, meet(complement(a), not_b)), eg(not_b)));
      }
      case kEBF:
        return bounded(all(), c(f->a), f->m, f->n, 0);
      case kEBG:
        return bounded(all(), c(f->a), f->m, f->n, 1);
      case kABF:
        return complement(bounded(all(), complement(c(f->a)), f->m, f->n, 1));
      case kABG:
        return complement(bounded(all(), complement(c(f->a)), f->m, f->n, 0));
      case kEBU:
        return bounded(c(f->a), c(f->b), f->m, f->n, 0);
      case kABU:
        return bounded(c(f->a), c(f->b), f->m, f->n, 2);
      default:
        return none();
    }
  }
  // The verdict of a CTL property: every fair initial state satisfies it.
  bool ctl_holds(const FormulaPtr& f) {
    StateSet s = ctl_states(f);
    const StateSet& fair_states = fair();
    for (int i = 0; i < n_states; ++i) {
      // Initial states without a fair path are skipped, so a model with no fair initial state
      // satisfies every CTL property.
      if (initial(state_of(i)) && fair_states[static_cast<size_t>(i)] && !s[static_cast<size_t>(i)]) return false;
    }
    return true;
  }

  StateSet post(const StateSet& a) const {
    StateSet out = none();
    for (int i = 0; i < n_states; ++i) {
      if (a[static_cast<size_t>(i)]) {
        for (int t : succ[static_cast<size_t>(i)]) out[static_cast<size_t>(t)] = 1;
      }
    }
    return out;
  }
  // May return unreachable states, since pred covers the whole state space; compute_value cuts
  // them off with the fair set.
  StateSet pre(const StateSet& a) const {
    StateSet out = none();
    for (int i = 0; i < n_states; ++i) {
      if (a[static_cast<size_t>(i)]) {
        for (int s : pred[static_cast<size_t>(i)]) out[static_cast<size_t>(s)] = 1;
      }
    }
    return out;
  }
  // MIN and MAX: -1 infinity, -2 undefined.
  int compute_value(const FormulaPtr& f) {
    StateSet s = of(f->a->atom);
    StateSet g = of(f->b->atom);
    const StateSet& fr = fair();
    // Shortest distance: rp holds the fair states reached within k steps. On 0 -> 1 -> 2 with goal
    // 2 it grows until k = 2. An empty start or goal also ends in -1, when rp stops growing.
    if (f->op == kMin) {
      StateSet start = meet(s, fr);
      StateSet goal = meet(g, fr);
      StateSet rp = start;
      for (int k = 0;; ++k) {
        if (!empty(meet(rp, goal))) return k;
        StateSet next = join(rp, meet(post(rp), fr));
        if (next == rp) return -1;
        rp = next;
      }
    }
    const bool no_fair = empty(fr);
    StateSet start = no_fair ? s : meet(s, fr);
    if (empty(start)) return -2;
    StateSet goal = no_fair ? g : meet(g, fr);
    if (empty(goal)) return -2;
    // Longest distance: rp holds the fair states that can take k more steps without meeting the
    // goal. On 0 -> 1 -> 2 with a loop on goal 2 and start 0, it is {0, 1}, then {0}, then empty,
    // giving 2.
    StateSet outside = meet(complement(goal), fr);
    StateSet rp = outside;
    for (int k = 0;; ++k) {
      if (empty(meet(rp, s))) return k;
      StateSet next = meet(meet(pre(rp), fr), outside);
      // A nonempty set that no longer shrinks means some start state can avoid the goal forever,
      // hence infinity.
      if (next == rp) return -1;
      rp = next;
    }
  }

  // ---- LTL on lassos ----
  static int past_depth(const FormulaPtr& f) {
    // The null test covers the missing second operand of unary operators.
    if (!f || f->op == kAtom) return 0;
    const int below = std::max(past_depth(f->a), past_depth(f->b));
    return below + ((f->op == kY || f->op == kZ || f->op == kH || f->op == kO || f->op == kS) ? 1 : 0);
  }
  // The values of f at the positions of the word w (w[i]: a state number)
  // whose last position continues at loop.
  std::vector<char> ltl_values(const FormulaPtr& f, const std::vector<int>& w, size_t loop) const {
    const size_t n = w.size();
    // The last position continues at loop, which must be below n; the future operators go round
    // the loop through this function.
    auto next_of = [&](size_t i) { return i + 1 < n ? i + 1 : loop; };
    std::vector<char> out(n, 0);
    auto v = [&](const FormulaPtr& g) { return ltl_values(g, w, loop); };
    switch (f->op) {
      case kAtom:
        for (size_t i = 0; i < n; ++i) out[i] = f->atom.holds(state_of(w[i]));
        return out;
      case kNot: {
        auto a = v(f->a);
        for (size_t i = 0; i < n; ++i) out[i] = !a[i];
        return out;
      }
      case kAnd:
      case kOr:
      case kImplies:
      case kIff: {
        auto a = v(f->a);
        auto b = v(f->b);
        for (size_t i = 0; i < n; ++i) {
          out[i] = f->op == kAnd       ? a[i] && b[i]
                   : f->op == kOr      ? a[i] || b[i]
                   : f->op == kImplies ? !a[i] || b[i]
                                       : a[i] == b[i];
        }
        return out;
      }
      case kX: {
        auto a = v(f->a);
        for (size_t i = 0; i < n; ++i) out[i] = a[next_of(i)];
        return out;
      }
      case kG:
      case kF:
      case kU: {
        // F is computed as TRUE U g and G as the negation of TRUE U !g, so a starts as all ones
        // and G flips both its operand and the result.
        std::vector<char> a(n, 1), b;
        if (f->op == kU) {
          a = v(f->a);
          b = v(f->b);
        } else {
          b = v(f->a);
          if (f->op == kG) {
            for (auto& x : b) x = !x;
          }
        }
        // Least fixpoint of U = b | (a & X U) around the loop.
        for (size_t round = 0; round <= n; ++round) {
          // Going backwards carries a value through the word in one pass; the repeated rounds
          // carry it over the jump from the last position to loop. Starting from zeros leaves the
          // until false where b never comes.
          for (size_t i = n; i-- > 0;) out[i] = b[i] || (a[i] && out[next_of(i)]);
        }
        if (f->op == kG) {
          for (auto& x : out) x = !x;
        }
        return out;
      }
      case kY:
      case kZ: {
        auto a = v(f->a);
        // The first position has no predecessor: Y is false there and Z true. Elsewhere the two
        // agree.
        out[0] = f->op == kZ;
        for (size_t i = 1; i < n; ++i) out[i] = a[i - 1];
        return out;
      }
      case kH:
      case kO:
      case kS: {
        std::vector<char> a(n, 1), b;
        if (f->op == kS) {
          a = v(f->a);
          b = v(f->b);
        } else {
          b = v(f->a);
          if (f->op == kH) {
            for (auto& x : b) x = !x;
          }
        }
        // One forward pass is enough because the past is finite. H is handled as the negation of O
        // over the negated operand. A position reads its predecessor in w, not the loop edge.
        for (size_t i = 0; i < n; ++i) out[i] = b[i] || (a[i] && i > 0 && out[i - 1]);
        if (f->op == kH) {
          for (auto& x : out) x = !x;
        }
        return out;
      }
      default:
        return out;
    }
  }
  // Whether f holds on the lasso prefix . loop^omega (states numbers).
  bool ltl_on_lasso(const FormulaPtr& f, const std::vector<int>& prefix, const std::vector<int>& loop) const {
    std::vector<int> w = prefix;
    // A past operator can differ between the first pass of the loop and later ones, and each
    // nesting level takes at most one more pass to settle. With depth 1, prefix {0} and loop {1,
    // 2} the word is 0 1 2 1 2 1 2 and continues at position 5, in the last copy.
    const int copies = past_depth(f) + 2;
    for (int c = 0; c < copies; ++c) w.insert(w.end(), loop.begin(), loop.end());
    return ltl_values(f, w, w.size() - loop.size())[0] != 0;
  }
  bool loop_is_fair(const std::vector<int>& loop) const {
    for (const Prop& j : justice) {
      bool met = false;
      for (int s : loop) met = met || j.holds(state_of(s));
      if (!met) return false;
    }
    for (const auto& c : compassion) {
      bool p = false;
      bool q = false;
      for (int s : loop) {
        p = p || c.first.holds(state_of(s));
        q = q || c.second.holds(state_of(s));
      }
      // A compassion pair demands the second condition on the loop only if the first occurs there;
      // a loop that never meets the first passes.
      if (p && !q) return false;
    }
    return true;
  }
  // Searches the fair lassos from initial states with at most max_len
  // states for one on which f fails; true when one is found. Stops after
  // budget lassos.
  bool ltl_violation_found(const FormulaPtr& f, int max_len, long budget = 200000) const {
    return lasso_found(
        [&](const std::vector<int>& prefix, const std::vector<int>& loop) { return !ltl_on_lasso(f, prefix, loop); },
        max_len, budget);
  }
  // The same search for a fair lasso (prefix, loop) that wanted accepts.
  bool lasso_found(const std::function<bool(const std::vector<int>&, const std::vector<int>&)>& wanted, int max_len,
                   long budget) const {
    std::vector<int> path;
    long tried = 0;
    // Depth-first over paths in which states may repeat, so loops that pass a state twice are
    // tried as well. A false result says only that nothing was found within max_len and budget.
    std::function<bool()> dfs = [&]() -> bool {
      const int last = path.back();
      // Each position that the last state can step to closes one lasso. For path 0, 1, 2 with an
      // edge 2 -> 1 the prefix is {0} and the loop {1, 2}; l = 0 gives an empty prefix.
      for (size_t l = 0; l < path.size(); ++l) {
        bool closes = false;
        for (int t : succ[static_cast<size_t>(last)]) closes = closes || t == path[l];
        if (!closes) continue;
        // Unfair lassos count towards the budget too, and the count runs on across all initial
        // states.
        if (++tried > budget) return false;
        std::vector<int> prefix(path.begin(), path.begin() + static_cast<long>(l));
        std::vector<int> loop(path.begin() + static_cast<long>(l), path.end());
        if (loop_is_fair(loop) && wanted(prefix, loop)) return true;
      }
      if (static_cast<int>(path.size()) >= max_len) return false;
      for (int t : succ[static_cast<size_t>(last)]) {
        path.push_back(t);
        if (dfs()) return true;
        // Restores the path before the next successor is tried, and before the budget test so that
        // callers up the recursion find it unchanged.
        path.pop_back();
        if (tried > budget) return false;
      }
      return false;
    };
    for (int i = 0; i < n_states; ++i) {
      if (!initial(state_of(i))) continue;
      path.assign(1, i);
      if (dfs()) return true;
    }
    return false;
  }

  // The order fixes the state numbering and the positions captured in the closures, so it must not
  // change after generate().
  std::vector<Var> vars;
  std::shared_ptr<Prop> init, invar;
  std::vector<Prop> trans;
  std::vector<Prop> justice;
  std::vector<std::pair<Prop, Prop>> compassion;
  int n_states = 0;
  // Edges by state number, each list in ascending order. They also cover legal states that are not
  // reachable, so users have to combine them with reach.
  std::vector<std::vector<int>> succ, pred;
  StateSet reach;

 private:
  // One stream feeds the model and the formulas, so a formula depends on the seed and on
  // everything drawn before it.
  std::mt19937 rng_;
  bool infinite_ = false;
  int parameters_ = 0;
  StateSet fair_;
};

}  // namespace harness

#endif
