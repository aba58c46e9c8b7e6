// Helpers of the congruence-closure tests: terms over a private term
// manager, a recording equality propagator, the partition of a closure, and
// a brute-force congruence closure that answers independently.
#ifndef TELD_TESTS_SMT_EUF_EUF_TEST_UTIL_H
#define TELD_TESTS_SMT_EUF_EUF_TEST_UTIL_H

#include "smt/theory/euf/eufsolver.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace euf_test {

using zolt::Symbol;
using zolt::Term_;
using zolt::TermManager;
using zolt::Type;
using zolt::euf::Solver;

// The message of the solver error that f throws, or "<no error>".
inline std::string euf_error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Solver::error& e) {
    return e.what();
  }
  return "<no error>";
}

struct Vocabulary {
  TermManager m;
  const Type* B = m.get_bool_type();
  const Type* I = m.get_int_type();
  const Type* U = m.get_type_universe()->make_type("U");

  const Term_* cnst(const std::string& name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Symbol* fun(const std::string& name, const std::vector<const Type*>& args, const Type* result) {
    return m.make_symbol(name, m.get_function_type(args, result));
  }
  const Term_* app(const Symbol* f, const std::vector<const Term_*>& args) { return m.make_term(f, args); }
  const Term_* eq(const Term_* a, const Term_* b) { return m.make_equal(a, b); }
  const Term_* num(int n) { return m.make_number(n); }
};

// Every equality the closure hands to its propagator.
class RecordingPropagator : public zolt::euf::EqPropagator {
 public:
  void propagate(const Term_* a, const Term_* b, std::size_t position) override {
    seen.push_back({a, b});
    positions.push_back(position);
  }
  bool saw(const Term_* a, const Term_* b) const {
    return std::find(seen.begin(), seen.end(), std::make_pair(a, b)) != seen.end() ||
           std::find(seen.begin(), seen.end(), std::make_pair(b, a)) != seen.end();
  }
  std::vector<std::pair<const Term_*, const Term_*>> seen;
  std::vector<std::size_t> positions;
};

// The subterms of the given terms, each once, children first.
inline std::vector<const Term_*> subterms(const std::vector<const Term_*>& roots) {
  std::vector<const Term_*> out;
  std::set<const Term_*> seen;
  std::function<void(const Term_*)> walk = [&](const Term_* t) {
    if (!seen.insert(t).second) {
      return;
    }
    for (const Term_* c : *t) {
      walk(c);
    }
    out.push_back(t);
  };
  for (const Term_* t : roots) {
    walk(t);
  }
  return out;
}

// The partition of terms induced by the closure's representatives, as a
// sorted list of classes (each a sorted list of term ids).
inline std::vector<std::vector<uint64_t>> partition_of(Solver& s, const std::vector<const Term_*>& terms) {
  std::map<const Term_*, std::vector<uint64_t>> by_rep;
  for (const Term_* t : terms) {
    by_rep[s.get_representative(t)].push_back(t->get_id());
  }
  std::vector<std::vector<uint64_t>> out;
  for (auto& e : by_rep) {
    std::sort(e.second.begin(), e.second.end());
    out.push_back(e.second);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Congruence closure by brute force: union-find over the terms, rescanning
// every pair of applications until nothing changes. Literals are (atom,
// value); equality atoms join their sides when true and forbid it when
// false, every atom joins the constant of its value, and distinct numerals
// never share a class.
class NaiveClosure {
 public:
  NaiveClosure(TermManager& m, const std::vector<const Term_*>& atoms) : m_(m) {
    std::vector<const Term_*> roots = atoms;
    roots.push_back(m.get_true_term());
    roots.push_back(m.get_false_term());
    terms_ = subterms(roots);
    for (std::size_t i = 0; i < terms_.size(); ++i) {
      index_[terms_[i]] = i;
    }
  }

  // Returns whether the literals are consistent; classes() then holds the
  // closure.
  bool run(const std::vector<std::pair<const Term_*, bool>>& lits) {
    parent_.resize(terms_.size());
    std::iota(parent_.begin(), parent_.end(), 0);
    std::vector<std::pair<std::size_t, std::size_t>> diseqs;
    for (auto& l : lits) {
      const Term_* a = l.first;
      bool is_eq = m_.is_equality(a->get_symbol());
      unite(idx(a), idx(l.second ? m_.get_true_term() : m_.get_false_term()));
      if (is_eq) {
        if (l.second) {
          unite(idx(a->get_child(0)), idx(a->get_child(1)));
        } else {
          diseqs.push_back({idx(a->get_child(0)), idx(a->get_child(1))});
        }
      }
    }
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t i = 0; i < terms_.size(); ++i) {
        for (std::size_t j = i + 1; j < terms_.size(); ++j) {
          if (find(i) != find(j) && congruent(terms_[i], terms_[j])) {
            unite(i, j);
            changed = true;
          }
        }
      }
    }
    if (find(idx(m_.get_true_term())) == find(idx(m_.get_false_term()))) {
      return false;
    }
    // Distinct numerals (distinct values) in one class.
    for (std::size_t i = 0; i < terms_.size(); ++i) {
      for (std::size_t j = i + 1; j < terms_.size(); ++j) {
        if (m_.is_number(terms_[i]->get_symbol()) && m_.is_number(terms_[j]->get_symbol()) && find(i) == find(j)) {
          return false;
        }
      }
    }
    for (auto& d : diseqs) {
      if (find(d.first) == find(d.second)) {
        return false;
      }
    }
    return true;
  }

  bool same(const Term_* a, const Term_* b) { return find(idx(a)) == find(idx(b)); }

  // The partition restricted to the given terms, in partition_of's form.
  std::vector<std::vector<uint64_t>> classes(const std::vector<const Term_*>& terms) {
    std::map<std::size_t, std::vector<uint64_t>> by_root;
    for (const Term_* t : terms) {
      by_root[find(idx(t))].push_back(t->get_id());
    }
    std::vector<std::vector<uint64_t>> out;
    for (auto& e : by_root) {
      std::sort(e.second.begin(), e.second.end());
      out.push_back(e.second);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::size_t idx(const Term_* t) { return index_.at(t); }
  std::size_t find(std::size_t i) {
    while (parent_[i] != i) {
      i = parent_[i] = parent_[parent_[i]];
    }
    return i;
  }
  void unite(std::size_t a, std::size_t b) { parent_[find(a)] = find(b); }
  bool congruent(const Term_* a, const Term_* b) {
    if (a->get_symbol() != b->get_symbol() || a->get_arity() == 0) {
      return false;
    }
    for (std::size_t k = 0; k < a->get_arity(); ++k) {
      if (find(idx(a->get_child(k))) != find(idx(b->get_child(k)))) {
        return false;
      }
    }
    return true;
  }

  TermManager& m_;
  std::vector<const Term_*> terms_;
  std::map<const Term_*, std::size_t> index_;
  std::vector<std::size_t> parent_;
};

}  // namespace euf_test

#endif
