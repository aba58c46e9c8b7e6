// Model values for terms no theory decided: the choice of class
// representatives in the model solver, distinct numbers and abstract
// constants for unconstrained representatives, and default values for the
// free constants of a term.

#include "smt/preprocessing/modelstore.h"

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/rewriting/termsimplifications.h"

#include <algorithm>

namespace zolt {

// ------------------------------------------------------------ representatives

void ModelRootSelector::operator()(euf::EqNode*& a, euf::EqNode*& b) {
  // Putting the older id first makes the outcome the same whichever way round the caller passes
  // the pair. On return a holds the preferred node and b the other.
  if (b->id < a->id) {
    std::swap(a, b);
  }
  // A node that does not stand for a term gives is_smaller nothing to compare, so the larger size
  // goes to a; at equal sizes the older id stays there.
  if (a->kind != euf::EqNode::TERM || b->kind != euf::EqNode::TERM) {
    if (a->size < b->size) {
      std::swap(a, b);
    }
    return;
  }
  if (is_smaller(b->term, a->term)) {
    std::swap(a, b);
  }
}

// Size of t written out as a tree, so a shared subterm counts once per occurrence: for f(a, g(a)),
// a weighs 1, g(a) 2 and f(a, g(a)) 1 + 1 + 2 = 4. The explicit stack keeps deep terms off the
// call stack, and weights_ keeps the results between calls.
uint64_t ModelRootSelector::weight(const Term_* t) {
  auto hit = weights_.find(t);
  if (hit != weights_.end()) {
    return hit->second;
  }
  stack_.clear();
  stack_.push_back(t);
  while (!stack_.empty()) {
    const Term_* u = stack_.back();
    // A child shared by several parents can be pushed more than once before it is weighed; the
    // later copies are dropped here.
    if (weights_.count(u)) {
      stack_.pop_back();
      continue;
    }
    // The term stays on the stack while a child lacks a weight, and the partial sum is thrown
    // away. The visit that finds all children weighed stores the total.
    uint64_t w = 1;
    bool pending = false;
    for (const Term_* c : *u) {
      auto it = weights_.find(c);
      if (it == weights_.end()) {
        stack_.push_back(c);
        pending = true;
      } else {
        w += it->second;
      }
    }
    if (!pending) {
      weights_[u] = w;
      stack_.pop_back();
    }
  }
  return weights_[t];
}

// Whether x lies in t when arguments are followed through the representatives of their classes.
// The caller keeps one memo per direction for the current pair, so asking again costs nothing; a
// memo must not be reused for another pair.
bool ModelRootSelector::occurs(const Term_* x, const Term_* t, lbool& memo) {
  if (memo != l_Undef) {
    return memo == l_True;
  }
  bool found = false;
  // The truth constants are compared by identity alone, so a term that merely holds true or false
  // does not count as containing it.
  if (x->get_symbol() == mgr_->get_true_symbol() || x->get_symbol() == mgr_->get_false_symbol()) {
    found = x == t;
  } else if (t->get_id() >= x->get_id()) {
    // Arguments are older than their terms: nothing older than x can
    // hold it, which keeps the walk short.
    visited_.clear();
    stack_.clear();
    stack_.push_back(t);
    while (!stack_.empty() && !found) {
      const Term_* u = stack_.back();
      stack_.pop_back();
      if (u == x) {
        found = true;
        break;
      }
      // The visited set also ends cycles: a class holding both a and f(a) may be represented by
      // f(a), whose argument leads back to the same class.
      if (u->get_id() <= x->get_id() || !visited_.insert(u).second) {
        continue;
      }
      for (const Term_* c : *u) {
        // An argument the solver does not know has no representative and is followed as itself.
        const Term_* r = solver_->get_representative(c);
        stack_.push_back(r ? r : c);
      }
    }
  }
  memo = found ? l_True : l_False;
  return found;
}

// Used by is_smaller near its end. Numerals carry no tag of their own and are recognised
// separately; if-then-else, array reads and array writes count as uninterpreted, so at equal
// weight they lose to terms with other built-in symbols.
bool ModelRootSelector::is_interpreted(const Symbol* s) const {
  switch (mgr_->get_tag(s)) {
    case SymbolTag::UNKNOWN:
      return mgr_->is_number(s);
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::ARRAY_WRITE:
      return false;
    default:
      return true;
  }
}

// The tests run from strongest to weakest: value before non-value, contained term before its
// container, lighter before heavier, then number, abstract constant, interpreted symbol and lowest
// symbol id. Where two terms differ in an argument, the loop starts again with those arguments
// instead of recursing.
bool ModelRootSelector::is_smaller(const Term_* t1, const Term_* t2) {
  for (;;) {
    if (t1 == t2) {
      return false;
    }
    const Symbol* s1 = t1->get_symbol();
    const Symbol* s2 = t2->get_symbol();
    // Two equalities are ranked by the first side on which they differ: x = 1 against x = 2 goes
    // on with 1 against 2.
    if (s1 == s2 && mgr_->is_equality(s1)) {
      if (t1->get_child(0) != t2->get_child(0)) {
        t1 = t1->get_child(0);
        t2 = t2->get_child(0);
      } else {
        t1 = t1->get_child(1);
        t2 = t2->get_child(1);
      }
      continue;
    }
    const bool v1 = termsimpl::is_value(mgr_, t1, true);
    const bool v2 = termsimpl::is_value(mgr_, t2, true);
    if (v1 && v2) {
      return t1->get_id() < t2->get_id();
    }
    // A value beats a term that is none, so a class that contains a value gets it as its root, and
    // looking up the representative then answers with the value.
    if (v1 != v2) {
      return v1;
    }
    lbool t2_in_t1 = l_Undef;
    lbool t1_in_t2 = l_Undef;
    const bool i1 = mgr_->is_term_ite(s1);
    const bool i2 = mgr_->is_term_ite(s2);
    // An if-then-else loses to a term of another kind unless it occurs inside that term; in that
    // case the containment tests below decide.
    if (i1 != i2) {
      if (i1 || occurs(t2, t1, t2_in_t1)) {
        if (!i2 && !occurs(t1, t2, t1_in_t2)) {
          return false;
        }
      } else {
        return true;
      }
    }
    // Between a and f(a) the choice is a. Since occurrences are followed through representatives,
    // each term may contain the other; this first test then answers true in both directions, which
    // is one reason why the relation is no strict order.
    if (occurs(t1, t2, t1_in_t2)) {
      return true;
    }
    if (occurs(t2, t1, t2_in_t1)) {
      return false;
    }
    const uint64_t w1 = weight(t1);
    const uint64_t w2 = weight(t2);
    if (w1 != w2) {
      return w1 < w2;
    }
    // With the same symbol, the first differing argument decides: f(a, b) against f(a, c)
    // continues with b against c and fresh memos.
    if (s1 == s2) {
      std::size_t i = 0;
      const std::size_t n = t1->get_arity();
      while (i < n && t1->get_child(i) == t2->get_child(i)) {
        ++i;
      }
      if (i == n) {
        return false;
      }
      t1 = t1->get_child(i);
      t2 = t2->get_child(i);
      continue;
    }
    const bool n1 = mgr_->is_number(s1);
    const bool n2 = mgr_->is_number(s2);
    if (n1 != n2) {
      return n1;
    }
    if (!n1) {
      const bool a1 = mgr_->is_abstract_constant(s1);
      const bool a2 = mgr_->is_abstract_constant(s2);
      if (a1 != a2) {
        return a1;
      }
      if (!a1) {
        const bool p1 = is_interpreted(s1);
        const bool p2 = is_interpreted(s2);
        if (p1 != p2) {
          return p1;
        }
      }
    }
    // Equal symbols were dealt with above, so the two ids differ and this last test settles the
    // pair.
    return s1->get_id() < s2->get_id();
  }
}

// Equalities sort after all other terms, so a pass over a sorted list meets the terms before the
// equalities between them. The check is skipped when the manager has no equality symbols.
bool Model_lt::operator()(const Term_* t1, const Term_* t2) const {
  if (!mgr->get_equality_symbols().empty()) {
    const bool e1 = mgr->is_equality(t1->get_symbol());
    const bool e2 = mgr->is_equality(t2->get_symbol());
    if (e1 != e2) {
      return e2;
    }
  }
  return selector->is_smaller(t1, t2);
}

// ------------------------------------------------------------ numbers and abstract constants

const Term_* ModelStore::make_number(int v, const Type* type) { return make_number(QNumber(v), type); }

// Null means the sort has no numerals, and callers use a request for zero as that very test. For
// floating point v is the bit pattern, not the numeric value, so 0 gives the positive zero.
const Term_* ModelStore::make_number(const QNumber& v, const Type* type) {
  if (type == mgr_->get_int_type() || type == mgr_->get_real_type()) {
    return mgr_->make_number(v);
  }
  unsigned long w = 0;
  if (mgr_->is_bv_type(type, &w)) {
    return mgr_->make_bv_number(v, w);
  }
  std::size_t e = 0, m = 0;
  if (mgr_->is_fp_type(type, &e, &m)) {
    return mgr_->make_fp_bits_number(v, e, m);
  }
  return nullptr;
}

// The constant named by counter and sort, such as @3.U for counter 3 and sort U. An abstract
// constant that already has this name and sort is returned again, so a caller wanting a different
// one must raise counter first. The counter is passed by reference because names held by other
// symbols move it on.
const Symbol* get_abstract(TermManager* mgr, const Type* type, int& counter) {
  for (;;) {
    std::string name = std::string("@").append(std::to_string(counter)).append(".").append(type->to_str());
    const Symbol* old = mgr->get_signature()->get_symbol(name.c_str());
    // A user symbol of the same name is no abstract constant, whatever
    // its type: the name alone must never make a value.
    if (old && (old->get_output_type() != type || !mgr->is_abstract_constant(old))) {
      ++counter;
      continue;
    }
    return mgr->make_abstract_constant_symbol(name, type);
  }
}

// These names carry no sort, so the first sort to ask takes @0 and a second sort, finding @0 held
// by another type, goes on to @1. The result is kept per sort in abstract_values_, which
// default_value shares, so both give the same constant for a sort.
const Term_* ModelStore::get_abstract_model_value(const Term_* t) {
  const Type* T = t->get_symbol()->get_output_type();
  if (T == mgr_->get_bool_type()) {
    return mgr_->get_true_term();
  }
  if (const Term_* zero = make_number(0, T)) {
    return zero;
  }
  auto it = abstract_values_.find(T);
  if (it != abstract_values_.end()) {
    return it->second;
  }
  for (int i = 0;; ++i) {
    const std::string name = std::string("@").append(std::to_string(i));
    const Symbol* old = mgr_->get_signature()->get_symbol(name.c_str());
    if (!old || (old->get_output_type() == T && mgr_->is_abstract_constant(old))) {
      const Term_* c = mgr_->make_constant(mgr_->make_abstract_constant_symbol(name, T));
      abstract_values_[T] = c;
      return c;
    }
  }
}

// Unlike get_abstract_model_value, the Boolean answer here is false.
const Term_* ModelStore::default_value(const Type* type) {
  if (type == mgr_->get_bool_type()) {
    return mgr_->get_false_term();
  }
  // This must precede the abstract constant fallback: operations rounding by an abstract constant
  // would not evaluate.
  if (type == mgr_->get_fprounding_type()) {
    return mgr_->make_fprounding_even();
  }
  if (const Term_* zero = make_number(0, type)) {
    return zero;
  }
  // A sort without numbers: its one default abstract constant.
  auto it = abstract_values_.find(type);
  if (it != abstract_values_.end()) {
    return it->second;
  }
  for (int i = 0;; ++i) {
    const std::string name = std::string("@").append(std::to_string(i));
    const Symbol* old = mgr_->get_signature()->get_symbol(name.c_str());
    if (!old || (old->get_output_type() == type && mgr_->is_abstract_constant(old))) {
      const Term_* c = mgr_->make_constant(mgr_->make_abstract_constant_symbol(name, type));
      abstract_values_[type] = c;
      return c;
    }
  }
}

// Gives t a value by asserting it in the model solver and returns the counter to pass to the next
// call. With fresh set, the value should be one the solver does not know yet, so that different
// classes stay apart; otherwise sharing is allowed. The callers use one counter for several sorts,
// so it need not start at 0 for the sort of t.
int ModelStore::set_abstract_model_value(const Term_* t, int counter, bool fresh) {
  const Type* T = t->get_symbol()->get_output_type();
  if (T == mgr_->get_bool_type()) {
    if (t != mgr_->get_true_term() && t != mgr_->get_false_term()) {
      add_model_constraint(t, true);
    }
    return counter;
  }
  const Term_* value = nullptr;
  if (T == mgr_->get_int_type() || T == mgr_->get_real_type() || mgr_->is_bv_type(T) || mgr_->is_fp_type(T)) {
    // A numeral already is its own value.
    if (mgr_->is_number(t->get_symbol())) {
      return counter;
    }
    QNumber size;
    if (mgr_->is_finite_domain_type(T, &size)) {
      // Without fresh a counter beyond the domain falls back to zero: for a 2-bit vector, 5 < 4
      // fails and the value is 0.
      if (!fresh) {
        if (QNumber(counter) < size) {
          value = make_number(counter, T);
        } else if (QNumber(0) < size) {
          value = make_number(0, T);
        }
      } else {
        // Counter moves along with k, so the next call does not retry numerals found in use. With
        // 4 values, counter 2 and both 2 and 3 known, counter ends at 4 and the second loop starts
        // over from 0, where unused numerals may remain.
        for (QNumber k(counter); k < size; k += 1) {
          const Term_* n = make_number(k, T);
          if (is_new(n)) {
            value = n;
            break;
          }
          ++counter;
        }
        // Every number is in use: take one the term may join.
        for (QNumber k(0); !value && k < size; k += 1) {
          const Term_* n = make_number(k, T);
          if (is_new(n) || !unmergeable_terms(n, t)) {
            value = n;
          }
        }
      }
      // Reached when the domain is empty or when no numeral can join the class of t.
      if (!value) {
        throw Exception(std::string("Impossible to assign a concrete model value to ").append(t->to_shallow_str()));
      }
    } else {
      value = make_number(counter, T);
      // The search ends because the solver knows finitely many terms while the domain is infinite.
      while (fresh && !is_new(value)) {
        value = make_number(++counter, T);
      }
    }
  } else if (T->get_num_components() == 3 && T->get_component(0) == mgr_->get_array_marker_type()) {
    // An array becomes a constant array: one element constant stands for every index and is given
    // a value of the element sort first. For nested arrays that recursion works down to the
    // innermost element sort.
    const Type* E = T->get_component(2);
    std::string name = std::string(".").append(".model-arr-const-elem.").append(T->to_str());
    // With the id of t in the name each array has its own element constant and can differ from the
    // others; without it all arrays of this sort share one.
    if (fresh) {
      name.append(".").append(std::to_string(t->get_id()));
    }
    const Term_* elem = mgr_->make_constant(mgr_->make_symbol(name, E));
    const Term_* v = get_normalized(elem, false);
    if (!is_good_model_value(v)) {
      counter = set_abstract_model_value(v, counter, fresh);
      v = get_normalized(elem, false);
    }
    value = mgr_->make_array_const(T, v);
  } else {
    hsh::HashSet<const Symbol*> values;
    std::vector<const Term_*> terms;
    if (T == mgr_->get_fprounding_type()) {
      // Rounding modes are a sort of four values, the default first: an
      // abstract constant would leave every operation rounding by it
      // without a value, and the term would then get a free one that the
      // mode reported at the end need not give.
      terms = {mgr_->make_fprounding_even(), mgr_->make_fprounding_zero(), mgr_->make_fprounding_plus_inf(),
               mgr_->make_fprounding_minus_inf()};
    } else if (mgr_->is_enum_type(T, &values)) {
      // The values in a fixed order: by symbol id.
      std::vector<const Symbol*> order(values.begin(), values.end());
      std::sort(order.begin(), order.end(), [](const Symbol* a, const Symbol* b) { return a->get_id() < b->get_id(); });
      for (const Symbol* s : order) {
        terms.push_back(mgr_->make_constant(s));
      }
    }
    if (!terms.empty()) {
      value = terms.front();
      // An unused value is tried first, then one that t may equal. If neither exists, the last one
      // is asserted all the same, and add_model_constraint reports the clash by throwing.
      if (fresh) {
        value = nullptr;
        for (const Term_* c : terms) {
          if (is_new(c)) {
            value = c;
            break;
          }
        }
        for (std::size_t i = 0; !value && i < terms.size(); ++i) {
          if (!unmergeable_terms(terms[i], t)) {
            value = terms[i];
          }
        }
        if (!value) {
          value = terms.back();
        }
      }
    } else {
      value = mgr_->make_constant(get_abstract(mgr_, T, counter));
      // Counter must move before the next request, since get_abstract would return the same
      // constant for the same counter.
      while (fresh && !is_new(value)) {
        ++counter;
        value = mgr_->make_constant(get_abstract(mgr_, T, counter));
      }
    }
  }
  add_model_constraint(make_interface_equality(mgr_, t, value), true);
  return counter;
}

// Gives the open leaves of t values, then evaluates t and returns the result. Arguments come
// before the terms holding them, so a has its value when f(a) is looked at. With a counter,
// classes already in the solver get fresh values counted from it; with null they get values that
// may be shared.
const Term_* ModelStore::assign_free_constants(const Term_* t, int* counter) {
  if (!model_solver_) {
    init_aux_structures();
  }
  std::vector<const Term_*> terminals;
  collect_terminals(t, 0, terminals);
  for (const Term_* u : terminals) {
    const Type* U = u->get_symbol()->get_output_type();
    // An array with the array solver's value gets it once its reads have
    // values: a default now would contradict them.
    if (shaped_.count(u)) {
      continue;
    }
    // The solver already has a class for u, so that class is given the value, and other terms of
    // the class take part in it.
    if (!is_new(u)) {
      const Term_* ev = get_normalized(u, false);
      if (!is_good_model_value(ev)) {
        if (counter) {
          *counter = set_abstract_model_value(ev, *counter, true);
        } else {
          set_abstract_model_value(ev, 0, false);
        }
      }
      continue;
    }
    // A leaf new to the solver takes the value its evaluation yields, or else the default of its
    // sort, which is stored for both the leaf and its normal form.
    const Term_* ev = get_normalized(u, false);
    if (is_good_model_value(ev)) {
      value_cache_[u] = ev;
    } else if (!value_cache_.count(ev)) {
      const Term_* d = default_value(U);
      value_cache_[ev] = d;
      value_cache_[u] = d;
      // The model solver learns the default as well, so that every
      // later evaluation agrees with the value answered for u.
      if (U != mgr_->get_bool_type()) {
        add_model_constraint(make_interface_equality(mgr_, ev, d), true);
      }
    }
  }
  const Term_* ev = is_new(t) ? get_normalized(t, false) : get_normalized(representative(t), false);
  if (is_good_model_value(ev)) {
    value_cache_[t] = ev;
    return ev;
  }
  // Even with all leaves settled t may not fold to a value. It then gets the default itself, and
  // the assertion throws if the classes already rule that out.
  const Term_* d = default_value(t->get_symbol()->get_output_type());
  value_cache_[ev] = d;
  value_cache_[t] = d;
  add_model_constraint(make_interface_equality(mgr_, t, d), true);
  return d;
}

}  // namespace zolt
