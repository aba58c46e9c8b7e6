// An explicit-state reference checker for the IC3 engine's tests: it
// evaluates terms itself and searches the states of a working model whose
// variables are Boolean or integers in [0, kIntDomain), breadth first, for
// a reachable state that violates an invariant property. Tiny models only.
#ifndef TELD_TESTS_IC3_REFERENCE_CHECKER_H
#define TELD_TESTS_IC3_REFERENCE_CHECKER_H

#include "ic3/model/modelmanager.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ic3_test {

using zolt::Term_;
using zolt::TermManager;

constexpr long kIntDomain = 2;

using Assignment = std::map<const Term_*, long>;

// The value of t (Booleans 0 or 1) under a total assignment of its
// variables, each shared subterm evaluated once per evaluation (the marks
// are reused, so that evaluating allocates nothing once they have grown).
// Knows the connectives, equality, order, sums, products, numerals and
// term if-then-else; anything else is a test error.
class Evaluator {
 public:
  explicit Evaluator(TermManager& m) : m_(m) {}

  long operator()(const Term_* t, const Assignment& a) {
    ++round_;
    return value(t, a);
  }

 private:
  long value(const Term_* t, const Assignment& a) {
    const std::size_t id = t->get_id();
    if (id >= stamp_.size()) {
      stamp_.resize(2 * id + 16, 0);
      memo_.resize(2 * id + 16, 0);
    }
    if (stamp_[id] == round_) return memo_[id];
    const zolt::Symbol* s = t->get_symbol();
    auto arg = [&](std::size_t i) { return value(t->get_child(i), a); };
    long v = 0;
    if (t == m_.get_true_term()) {
      v = 1;
    } else if (t == m_.get_false_term()) {
      v = 0;
    } else if (t->get_arity() == 0) {
      auto it = a.find(t);
      zolt::QNumber q;
      if (it != a.end()) {
        v = it->second;
      } else if (m_.is_number(s, &q)) {
        v = std::stol(q.to_str());
      } else {
        throw std::runtime_error("unassigned variable " + t->to_str());
      }
    } else if (s == m_.get_and_symbol()) {
      v = 1;
      for (std::size_t i = 0; i < t->get_arity() && v; ++i) v = arg(i) != 0;
    } else if (s == m_.get_or_symbol()) {
      v = 0;
      for (std::size_t i = 0; i < t->get_arity() && !v; ++i) v = arg(i) != 0;
    } else if (s == m_.get_not_symbol()) {
      v = !arg(0);
    } else if (s == m_.get_iff_symbol() || m_.is_equality(s)) {
      v = arg(0) == arg(1);
    } else if (s == m_.get_int_leq_symbol() || s == m_.get_rat_leq_symbol()) {
      v = arg(0) <= arg(1);
    } else if (s == m_.get_int_plus_symbol() || s == m_.get_rat_plus_symbol()) {
      for (std::size_t i = 0; i < t->get_arity(); ++i) v += arg(i);
    } else if (s == m_.get_int_times_symbol() || s == m_.get_rat_times_symbol()) {
      v = 1;
      for (std::size_t i = 0; i < t->get_arity(); ++i) v *= arg(i);
    } else if (m_.is_term_ite(s)) {
      v = arg(0) ? arg(1) : arg(2);
    } else {
      throw std::runtime_error("cannot evaluate " + t->to_str());
    }
    stamp_[id] = round_;
    memo_[id] = v;
    return v;
  }

  TermManager& m_;
  unsigned round_ = 0;
  std::vector<unsigned> stamp_;
  std::vector<long> memo_;
};

inline long eval(TermManager& m, const Term_* t, const Assignment& a) { return Evaluator(m)(t, a); }

inline std::vector<long> domain_of(TermManager& m, const Term_* v) {
  if (v->get_symbol()->get_output_type() == m.get_bool_type()) return {0, 1};
  std::vector<long> d;
  for (long i = 0; i < kIntDomain; ++i) d.push_back(i);
  return d;
}

// Every total assignment of the variables.
inline std::vector<Assignment> all_assignments(TermManager& m, const std::vector<const Term_*>& vars) {
  std::vector<Assignment> out{Assignment()};
  for (const Term_* v : vars) {
    std::vector<Assignment> grown;
    for (const Assignment& a : out) {
      for (long value : domain_of(m, v)) {
        Assignment b = a;
        b[v] = value;
        grown.push_back(b);
      }
    }
    out = grown;
  }
  return out;
}

// A shortest path of states (values of the state variables) from an
// initial state to one violating invariant property index; none when the
// property holds on every reachable state.
inline std::optional<std::vector<Assignment>> find_counterexample(zolt::ic3::ModelManager& mm, std::size_t index) {
  TermManager& m = *mm.term_manager();
  const std::vector<Assignment> states = all_assignments(m, mm.statevars());
  const std::vector<Assignment> inputs = all_assignments(m, mm.inputs());
  const Term_* prop = mm.properties()[index].formula;
  Evaluator eval_at(m);
  std::vector<int> parent(states.size(), -2);
  std::vector<std::size_t> queue;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (eval_at(mm.init_formula(), states[i])) {
      parent[i] = -1;
      queue.push_back(i);
    }
  }
  Assignment step;
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const std::size_t cur = queue[q];
    if (!eval_at(prop, states[cur])) {
      std::vector<Assignment> path;
      for (int at = static_cast<int>(cur); at >= 0; at = parent[at]) path.insert(path.begin(), states[at]);
      return path;
    }
    // One map per state, updated in place for each successor tried.
    Assignment& full = step;
    full = states[cur];
    for (std::size_t nx = 0; nx < states.size(); ++nx) {
      if (parent[nx] != -2) continue;
      for (std::size_t k = 0; k < mm.statevars().size(); ++k)
        full[mm.nextstatevars()[k]] = states[nx].at(mm.statevars()[k]);
      for (const Assignment& in : inputs) {
        for (const auto& [v, value] : in) full[v] = value;
        if (eval_at(mm.trans_formula(), full)) {
          parent[nx] = static_cast<int>(cur);
          queue.push_back(nx);
          break;
        }
      }
    }
  }
  return std::nullopt;
}

// Every reachable state (values of the state variables).
inline std::vector<Assignment> reachable_states(zolt::ic3::ModelManager& mm) {
  TermManager& m = *mm.term_manager();
  const std::vector<Assignment> states = all_assignments(m, mm.statevars());
  const std::vector<Assignment> inputs = all_assignments(m, mm.inputs());
  Evaluator eval_at(m);
  std::vector<bool> seen(states.size(), false);
  std::vector<std::size_t> queue;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (eval_at(mm.init_formula(), states[i])) {
      seen[i] = true;
      queue.push_back(i);
    }
  }
  Assignment full;
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const std::size_t cur = queue[q];
    full = states[cur];
    for (std::size_t nx = 0; nx < states.size(); ++nx) {
      if (seen[nx]) continue;
      for (std::size_t k = 0; k < mm.statevars().size(); ++k)
        full[mm.nextstatevars()[k]] = states[nx].at(mm.statevars()[k]);
      for (const Assignment& in : inputs) {
        for (const auto& [v, value] : in) full[v] = value;
        if (eval_at(mm.trans_formula(), full)) {
          seen[nx] = true;
          queue.push_back(nx);
          break;
        }
      }
    }
  }
  std::vector<Assignment> out;
  for (std::size_t i : queue) out.push_back(states[i]);
  return out;
}

// A path as a witness: one cube per state, a Boolean variable as its
// literal, an integer one as the equality with its value.
inline zolt::ic3::Property::Witness as_witness(TermManager& m, const std::vector<Assignment>& path) {
  zolt::ic3::Property::Witness w;
  for (const Assignment& state : path) {
    std::vector<zolt::TheoryLit> cube;
    for (const auto& [v, value] : state) {
      if (v->get_symbol()->get_output_type() == m.get_bool_type()) {
        cube.push_back(zolt::mk_tlit(v, value == 0));
      } else {
        cube.push_back(zolt::mk_tlit(m.make_equal(v, m.make_number(static_cast<int>(value)))));
      }
    }
    w.push_back(cube);
  }
  return w;
}

// Whether a witness mapped back to a model is a counterexample of it: each
// cube fixes the model's state variables (its literals over other
// variables are the transformations' own and are left out), every literal
// over the model's variables holds in its state, the first state is
// initial, each step has an input that takes it to the next, and the last
// state violates the property. The text says what failed.
inline std::string replays(TermManager& m, const zolt::ic3::ModelManager& original, std::size_t index,
                           const zolt::ic3::Property::Witness& w) {
  std::set<const Term_*> known(original.statevars().begin(), original.statevars().end());
  std::vector<Assignment> states;
  for (const auto& cube : w) {
    Assignment state;
    std::vector<zolt::TheoryLit> checks;
    for (zolt::TheoryLit l : cube) {
      const Term_* atom = reinterpret_cast<const Term_*>(l & ~zolt::TheoryLit(1));
      const bool neg = (l & 1) != 0;
      if (known.count(atom)) {
        state[atom] = neg ? 0 : 1;
      } else if (m.is_equality(atom->get_symbol()) && known.count(atom->get_child(0)) && !neg) {
        state[atom->get_child(0)] = eval(m, atom->get_child(1), {});
      } else {
        checks.push_back(l);
      }
    }
    if (state.size() != known.size()) return "a state does not fix every variable";
    for (zolt::TheoryLit l : checks) {
      const Term_* atom = reinterpret_cast<const Term_*>(l & ~zolt::TheoryLit(1));
      try {
        if (eval(m, atom, state) != ((l & 1) ? 0 : 1)) return "a literal is false in its state: " + atom->to_str();
      } catch (const std::runtime_error&) {
        // over a variable of the transformation only
      }
    }
    states.push_back(state);
  }
  if (states.empty()) return "empty counterexample";
  auto& mm = const_cast<zolt::ic3::ModelManager&>(original);
  if (!eval(m, mm.init_formula(), states.front())) return "the first state is not initial";
  const std::vector<Assignment> inputs = all_assignments(m, mm.inputs());
  for (std::size_t i = 0; i + 1 < states.size(); ++i) {
    Assignment step = states[i];
    for (std::size_t k = 0; k < mm.statevars().size(); ++k)
      step[mm.nextstatevars()[k]] = states[i + 1].at(mm.statevars()[k]);
    bool ok = false;
    for (const Assignment& in : inputs) {
      Assignment full = step;
      full.insert(in.begin(), in.end());
      ok = ok || eval(m, mm.trans_formula(), full);
    }
    if (!ok) return "no step from state " + std::to_string(i);
  }
  if (eval(m, mm.properties()[index].formula, states.back())) return "the last state satisfies the property";
  return "";
}

// SMT-LIB 2 text of the terms the evaluator knows, for z3 (integer
// congruences as mod atoms); leaf, when given, names the variables.
inline std::string smt_text(TermManager& m, const Term_* t,
                            const std::function<std::string(const Term_*)>& leaf = nullptr) {
  const zolt::Symbol* s = t->get_symbol();
  if (t == m.get_true_term()) return "true";
  if (t == m.get_false_term()) return "false";
  zolt::QNumber q;
  if (t->get_arity() == 0) {
    if (m.is_number(s, &q)) {
      const bool neg = q < zolt::QNumber(0);
      const zolt::QNumber a = neg ? -q : q;
      const std::string body =
          a.is_integer()
              ? a.to_str()
              : std::string("(/ ").append(a.get_num().to_str()).append(" ").append(a.get_den().to_str()).append(")");
      return neg ? std::string("(- ").append(body).append(")") : body;
    }
    return leaf ? leaf(t) : std::string("|").append(s->get_name()).append("|");
  }
  if (m.is_int_modular_congruence(s, &q)) {
    return std::string("(= (mod (- ")
        .append(smt_text(m, t->get_child(0), leaf))
        .append(" ")
        .append(smt_text(m, t->get_child(1), leaf))
        .append(") ")
        .append(q.to_str())
        .append(") 0)");
  }
  const char* op = nullptr;
  if (s == m.get_and_symbol()) {
    op = "and";
  } else if (s == m.get_or_symbol()) {
    op = "or";
  } else if (s == m.get_not_symbol()) {
    op = "not";
  } else if (s == m.get_iff_symbol() || m.is_equality(s)) {
    op = "=";
  } else if (s == m.get_int_leq_symbol() || s == m.get_rat_leq_symbol()) {
    op = "<=";
  } else if (s == m.get_int_plus_symbol() || s == m.get_rat_plus_symbol()) {
    op = "+";
  } else if (s == m.get_int_times_symbol() || s == m.get_rat_times_symbol()) {
    op = "*";
  } else if (m.is_term_ite(s)) {
    op = "ite";
  } else {
    throw std::runtime_error(std::string("no SMT-LIB text for ").append(t->to_str()));
  }
  std::string out = std::string("(").append(op);
  for (std::size_t k = 0; k < t->get_arity(); ++k) out.append(" ").append(smt_text(m, t->get_child(k), leaf));
  return out.append(")");
}

}  // namespace ic3_test

#endif
