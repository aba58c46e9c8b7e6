// The input leaves of road "discrete" (discrete_leaf.h): their files, the
// LTL formula of their violations and the replay of a counterexample.
#include "discrete_leaf.h"

#include <random>
#include <vector>

namespace hunt::leaf {
namespace {

const std::vector<std::string>& names() {
  static const std::vector<std::string> n{"i", "c", "dd", "r", "e", "o"};
  return n;
}

// A random propositional formula over the given variables, depth levels
// of &, | and <-> at most.
int propositional(ltl::Pool& p, std::mt19937_64& rng, const std::vector<int>& vars, int depth) {
  if (depth == 0 || coin(rng, 0.3)) {
    const int v = p.var(pick(rng, vars));
    return coin(rng, 0.6) ? v : p.mk_not(v);
  }
  const int a = propositional(p, rng, vars, depth - 1);
  const int b = propositional(p, rng, vars, depth - 1);
  switch (uniform(rng, 0, 2)) {
    case 0:
      return p.mk_and(a, b);
    case 1:
      return p.mk_or(a, b);
    default:
      return p.binary(ltl::Op::Iff, a, b);
  }
}

bool reads(const ltl::Pool& p, int f, int v) {
  const ltl::Pool::Node& n = p.node(f);
  if (n.op == ltl::Op::Var) return n.var == v;
  return (n.a >= 0 && reads(p, n.a, v)) || (n.b >= 0 && reads(p, n.b, v));
}

}  // namespace

Shape make(unsigned long long seed) {
  std::mt19937_64 rng(seed);
  Shape s;
  ltl::Pool& p = s.pool;
  s.init_r = coin(rng);
  s.next_r = propositional(p, rng, {I, C, DD, R}, 2);
  s.event = propositional(p, rng, {I, C, DD, R}, 2);
  if (!reads(p, s.event, C) && !reads(p, s.event, DD)) s.event = p.mk_and(p.var(C), s.event);
  ltl::GenOptions o;
  o.past = coin(rng, 0.4);
  o.bounded = false;
  s.assume = coin(rng) ? p.constant(true) : ltl::random_formula(p, rng, 1, 2, o);
  // Drawn over variables 0..2, read as i, e and o.
  s.guarantee = p.substitute(ltl::random_formula(p, rng, 3, 3, o), {{1, p.var(E)}, {2, p.var(O)}});
  return s;
}

std::string Shape::qct() const {
  return "COMPONENT Leaf system\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT e : event;\n"
         "  OUTPUT PORT o : boolean;\n  CONTRACT c\n    assume : " +
         pool.text(assume, names()) + ";\n    guarantee : " + pool.text(guarantee, names()) + ";\n";
}

std::string Shape::duz() const {
  return "MODULE Leaf(i)\nIVAR\n  c : boolean;\n  dd : boolean;\nVAR\n  r : boolean;\nASSIGN\n  init(r) := " +
         std::string(init_r ? "TRUE" : "FALSE") + ";\n  next(r) := " + pool.text(next_r, names()) +
         ";\nDEFINE\n  e := " + pool.text(event, names()) +
         ";\n  o := r;\n\nMODULE main\nVAR\n  i : boolean;\n  Leaf : Leaf(i);\nDEFINE\n  e := Leaf.e;\n  o := "
         "Leaf.o;\n";
}

int Shape::violation() {
  ltl::Pool& p = pool;
  auto always = [&](int f) { return p.unary(ltl::Op::Globally, f); };
  auto iff = [&](int a, int b) { return p.binary(ltl::Op::Iff, a, b); };
  const int r = p.var(R);
  int runs = init_r ? r : p.mk_not(r);
  runs = p.mk_and(runs, always(iff(p.unary(ltl::Op::Next, r), next_r)));
  runs = p.mk_and(runs, always(iff(p.var(E), event)));
  runs = p.mk_and(runs, always(iff(p.var(O), r)));
  return p.mk_and(runs, p.mk_and(assume, p.mk_not(guarantee)));
}

int shortest_lasso(Shape& s, int most) {
  const int violation = s.violation();
  for (int length = 1; length <= most; ++length) {
    // Three free bits a step: i, c and dd.
    for (long draw = 0; draw < (1L << (3 * length)); ++draw) {
      ltl::Lasso run;
      bool r = s.init_r;
      for (int k = 0; k < length; ++k) {
        std::vector<bool> letter(kVars, false);
        letter[I] = (draw >> (3 * k) & 1) != 0;
        letter[C] = (draw >> (3 * k + 1) & 1) != 0;
        letter[DD] = (draw >> (3 * k + 2) & 1) != 0;
        letter[R] = r;
        letter[O] = r;
        const ltl::Lasso here{{letter}, 0};
        letter[E] = ltl::holds(s.pool, s.event, here);
        r = ltl::holds(s.pool, s.next_r, here);
        run.values.push_back(letter);
      }
      // The step after the last is the loop's first: r must come back to
      // its value there (i is drawn there already).
      for (int loop = 0; loop < length; ++loop) {
        if (run.values[static_cast<std::size_t>(loop)][R] != r) continue;
        run.loop = loop;
        if (ltl::holds(s.pool, violation, run)) return length;
      }
    }
  }
  return -1;
}

contracts::Shown replays(Shape& s, const contracts::Trace& t, std::string& why) {
  const int n = static_cast<int>(t.steps.size());
  if (n < 1 || (t.loop >= 0 && t.loop + 1 >= n)) {
    why = "a trace of " + std::to_string(n) + " steps with loop " + std::to_string(t.loop);
    return contracts::Shown::No;
  }
  // An input the first transition's block does not print is one the check
  // left free: each such is drawn both ways, constant along the run, and a
  // run none of them shows is not sure to be no violation.
  std::vector<int> unprinted;
  for (const auto& [v, name] : {std::pair<int, std::string>{C, "Leaf.c"}, {DD, "Leaf.dd"}}) {
    if (t.inputs.empty() || t.inputs[0].count(name) == 0) unprinted.push_back(v);
  }
  if (t.loop >= 0) {
    // The printed lasso ends with a copy of its loop's first state.
    for (const char* name : {"i", "Leaf.r"}) {
      const auto& first = t.steps[static_cast<std::size_t>(t.loop)];
      const auto& last = t.steps.back();
      if (first.count(name) == 0 || t.changes.back().count(name) == 0 || first.at(name) != last.at(name)) {
        why = std::string("the last step is no copy of the loop's first in ") + name;
        return contracts::Shown::No;
      }
    }
  }
  std::map<std::string, std::string> inputs;
  // The steps with the inputs of their transitions: with a loop, all but
  // the last one, which is the copy of the loop's first; without, all, the
  // last one's inputs (no transition of the trace) drawn every way.
  ltl::Lasso run;
  run.loop = t.loop;
  const int steps = t.loop >= 0 ? n - 1 : n;
  for (int k = 0; k < steps; ++k) {
    const auto& step = t.steps[static_cast<std::size_t>(k)];
    if (static_cast<std::size_t>(k) < t.inputs.size()) {
      for (const auto& [name, value] : t.inputs[static_cast<std::size_t>(k)]) inputs[name] = value;
    }
    std::vector<bool> letter(kVars, false);
    for (const auto& [v, name] : {std::pair<int, std::string>{I, "i"}, {R, "Leaf.r"}}) {
      auto it = step.find(name);
      if (it == step.end() || t.changes[static_cast<std::size_t>(k)].count(name) == 0) {
        why = "step " + std::to_string(k) + " prints no value of " + name;
        return contracts::Shown::No;
      }
      letter[static_cast<std::size_t>(v)] = it->second == "TRUE";
    }
    letter[C] = inputs.count("Leaf.c") > 0 && inputs["Leaf.c"] == "TRUE";
    letter[DD] = inputs.count("Leaf.dd") > 0 && inputs["Leaf.dd"] == "TRUE";
    run.values.push_back(letter);
  }
  // e and o as the leaf defines them, from each step's values.
  auto define = [&](ltl::Lasso& r) {
    for (auto& letter : r.values) {
      const ltl::Lasso here{{letter}, 0};
      letter[E] = ltl::holds(s.pool, s.event, here);
      letter[O] = letter[R];
    }
  };
  const int violation = s.violation();
  // The last step of a trace without loop takes no transition of the
  // trace: its inputs are drawn every way too.
  const bool last_free = t.loop < 0;
  const int free_bits = static_cast<int>(unprinted.size()) + (last_free ? 2 : 0);
  std::string reason;
  for (int draw = 0; draw < (1 << free_bits); ++draw) {
    ltl::Lasso r = run;
    int bit = 0;
    for (const int v : unprinted) {
      const bool value = (draw >> bit++ & 1) != 0;
      for (auto& letter : r.values) letter[static_cast<std::size_t>(v)] = value;
    }
    if (last_free) {
      r.values.back()[C] = (draw >> bit++ & 1) != 0;
      r.values.back()[DD] = (draw >> bit++ & 1) != 0;
    }
    define(r);
    const contracts::Shown sh = contracts::shows(s.pool, violation, kVars, r, reason);
    if (sh != contracts::Shown::No) return sh;
  }
  why = reason;
  return unprinted.empty() ? contracts::Shown::No : contracts::Shown::Unsure;
}

}  // namespace hunt::leaf
