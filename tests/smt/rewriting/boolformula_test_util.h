// Random Boolean formulas over a few atoms and their truth value under every
// assignment of the atoms, shared by the negation-normal-form and AIG
// round-trip tests.
#ifndef TELD_TESTS_SMT_REWRITING_BOOLFORMULA_TEST_UTIL_H
#define TELD_TESTS_SMT_REWRITING_BOOLFORMULA_TEST_UTIL_H

#include "simplifier_test_util.h"

#include <map>
#include <random>
#include <set>
#include <vector>

namespace zolt::testutil {

// The connectives and, or, not, iff over anything else, which counts as an
// atom (a Boolean constant, an equality, a predicate application).
inline bool bool_connective(const TermManager& m, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return t->get_arity() > 0 &&
         (s == m.get_and_symbol() || s == m.get_or_symbol() || s == m.get_not_symbol() || s == m.get_iff_symbol());
}

inline void bool_atoms_of(const TermManager& m, const Term_* t, std::set<const Term_*>& out) {
  if (t == m.get_true_term() || t == m.get_false_term()) {
    return;
  }
  if (!bool_connective(m, t)) {
    out.insert(t);
    return;
  }
  for (const Term_* a : *t) {
    bool_atoms_of(m, a, out);
  }
}

inline bool bool_value(const TermManager& m, const Term_* t, const std::map<const Term_*, bool>& env) {
  if (t == m.get_true_term()) {
    return true;
  }
  if (t == m.get_false_term()) {
    return false;
  }
  if (!bool_connective(m, t)) {
    return env.at(t);
  }
  const Symbol* s = t->get_symbol();
  if (s == m.get_not_symbol()) {
    return !bool_value(m, t->get_child(0), env);
  }
  bool a = bool_value(m, t->get_child(0), env);
  bool b = bool_value(m, t->get_child(1), env);
  if (s == m.get_and_symbol()) {
    return a && b;
  }
  if (s == m.get_or_symbol()) {
    return a || b;
  }
  return a == b;
}

// The first assignment of the atoms of f (those of g among them) under
// which f and g differ, as text; empty when they agree everywhere.
inline std::string bool_difference(const TermManager& m, const Term_* f, const Term_* g) {
  std::set<const Term_*> atoms;
  bool_atoms_of(m, f, atoms);
  bool_atoms_of(m, g, atoms);
  std::vector<const Term_*> list(atoms.begin(), atoms.end());
  for (uint64_t bits = 0; bits < (uint64_t(1) << list.size()); ++bits) {
    std::map<const Term_*, bool> env;
    for (std::size_t i = 0; i < list.size(); ++i) {
      env[list[i]] = (bits >> i) & 1;
    }
    if (bool_value(m, f, env) != bool_value(m, g, env)) {
      std::string r;
      for (const auto& e : env) {
        r += e.first->to_str() + "=" + (e.second ? "1 " : "0 ");
      }
      return r;
    }
  }
  return "";
}

// Random formulas built raw (past the simplifier), so that every connective
// and its duplicates reach the pass under test.
class RandomBoolFormulas {
 public:
  RandomBoolFormulas(TermManager& m, std::vector<const Term_*> atoms, unsigned seed)
      : m_(m), atoms_(std::move(atoms)), rng_(seed) {}

  const Term_* make(int depth) {
    std::uniform_int_distribution<int> pick(0, depth <= 0 ? 0 : 5);
    int k = pick(rng_);
    if (k == 0) {
      std::uniform_int_distribution<std::size_t> a(0, atoms_.size() - 1);
      return atoms_[a(rng_)];
    }
    const Symbol* s = k == 1   ? m_.get_not_symbol()
                      : k == 2 ? m_.get_and_symbol()
                      : k == 3 ? m_.get_or_symbol()
                      : k == 4 ? m_.get_iff_symbol()
                               : m_.get_and_symbol();
    if (s == m_.get_not_symbol()) {
      return m_.do_make_term(s, {make(depth - 1)});
    }
    return m_.do_make_term(s, {make(depth - 1), make(depth - 1)});
  }

 private:
  TermManager& m_;
  std::vector<const Term_*> atoms_;
  std::mt19937 rng_;
};

}  // namespace zolt::testutil

#endif
