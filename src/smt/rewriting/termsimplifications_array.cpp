// Array simplifications: reads folded over constant arrays and over writes
// of values, writes to one index collapsed; the recognition of values and
// the comparison of two array values.

#include "smt/rewriting/termsimplifications.h"

#include <vector>

namespace zolt {
namespace termsimpl {

namespace {

const Type* sort_of(const Term_* t) { return t->get_symbol()->get_output_type(); }

bool is_array_sort(const TermManager* m, const Type* t) {
  const std::vector<const Type*>& c = t->get_components();
  return c.size() == 3 && c[0] == m->get_array_marker_type();
}

bool is_rounding_mode(const TermManager* m, const Symbol* s) {
  return s == m->get_fprounding_even_symbol() || s == m->get_fprounding_zero_symbol() ||
         s == m->get_fprounding_plus_inf_symbol() || s == m->get_fprounding_minus_inf_symbol();
}

// The equality of two terms of one sort, simplified; Booleans compare by
// equivalence, as they have no equality symbol.
const Term_* equality(TermManager* m, const Term_* a, const Term_* b) {
  if (sort_of(a) == m->get_bool_type()) {
    return m->make_iff(a, b);
  }
  return m->make_equal(a, b);
}

// A value that no other value term denotes: two distinct such terms are two
// distinct elements. Divisions by zero, arrays and NaN patterns may share
// their element with another term.
bool is_canonical_value(TermManager* m, const Term_* t) {
  const Symbol* s = t->get_symbol();
  QNumber bits;
  if (m->is_number(s, &bits)) {
    std::size_t e = 0, w = 0;
    if (!m->is_fp_type(s->get_output_type(), &e, &w)) {
      return true;
    }
    try {
      return !IEEEFloat::from_bits(bits, IEEEFloat::format(e, w)).is_nan();
    } catch (const Exception&) {
      return false;
    }
  }
  return t == m->get_true_term() || t == m->get_false_term() || is_rounding_mode(m, s) || m->is_enum_value(s) ||
         m->is_abstract_constant(s);
}

// The default element of an array value and, per written index, the element
// of the outermost write to it, in the order met from the outside in.
struct ArrayValue {
  const Term_* default_element = nullptr;
  hsh::HashMap<const Term_*, const Term_*> elements;
  std::vector<const Term_*> order;
};

void collect(TermManager* m, const Term_* t, ArrayValue& v) {
  while (m->is_array_write(t->get_symbol())) {
    if (v.elements.insert({t->get_child(1), t->get_child(2)}).second) {
      v.order.push_back(t->get_child(1));
    }
    t = t->get_child(0);
  }
  v.default_element = t->get_child(0);
}

}  // namespace

bool is_value(TermManager* m, const Term_* t, bool abstract) {
  const Symbol* s = t->get_symbol();
  const Type* T = s->get_output_type();
  if (T == m->get_bool_type()) {
    return t == m->get_true_term() || t == m->get_false_term();
  }
  if (T == m->get_int_type() || T == m->get_real_type() || m->is_bv_type(T) || m->is_fp_type(T)) {
    if (m->is_number(s)) {
      return true;
    }
    QNumber d;
    return m->get_tag(s) == SymbolTag::DIVIDE && m->is_number(t->get_child(1)->get_symbol(), &d) && d.is_zero() &&
           is_value(m, t->get_child(0), abstract);
  }
  if (T == m->get_fprounding_type()) {
    return is_rounding_mode(m, s);
  }
  if (is_array_sort(m, T)) {
    while (m->is_array_write(t->get_symbol())) {
      if (!is_value(m, t->get_child(1), abstract) || !is_value(m, t->get_child(2), abstract)) {
        return false;
      }
      t = t->get_child(0);
    }
    return m->is_array_const(t->get_symbol()) && is_value(m, t->get_child(0), abstract);
  }
  if (m->is_enum_value(s)) {
    return true;
  }
  // The name alone would make any user constant spelt "@..." a value.
  return abstract && s->get_arity() == 0 && m->is_abstract_constant(s);
}

int eval_array_values(TermManager* m, const Term_* x, const Term_* y) {
  ArrayValue vx, vy;
  collect(m, x, vx);
  collect(m, y, vy);
  bool canonical = true;
  hsh::HashSet<const Term_*> written;
  for (const ArrayValue* v : {&vx, &vy}) {
    for (const Term_* i : v->order) {
      written.insert(i);
      canonical = canonical && is_canonical_value(m, i);
    }
  }

  const Term_* d = equality(m, vx.default_element, vy.default_element);
  if (d == m->get_false_term()) {
    // The arrays differ at any index neither of them writes. Distinct
    // index terms count at most as many elements as they name, so fewer
    // terms than the index sort has elements leave one unwritten.
    QNumber size;
    const Type* index = sort_of(x)->get_components()[1];
    if (!m->is_finite_domain_type(index, &size) || QNumber(static_cast<long>(written.size())) < size) {
      return -1;
    }
  } else if (d != m->get_true_term()) {
    return 0;
  }
  if (!canonical) {
    // Index terms matched by identity only say something when distinct
    // terms are distinct elements.
    return 0;
  }
  auto compare = [&](const Term_* a, const Term_* b) {
    const Term_* e = equality(m, a, b);
    return e == m->get_true_term() ? 1 : (e == m->get_false_term() ? -1 : 0);
  };
  for (const Term_* i : vx.order) {
    const Term_* other = vy.default_element;
    auto it = vy.elements.find(i);
    if (it != vy.elements.end()) {
      other = it->second;
      vy.elements.erase(i);
    }
    int c = compare(vx.elements.find(i)->second, other);
    if (c != 1) {
      return c;
    }
  }
  for (const Term_* i : vy.order) {
    auto it = vy.elements.find(i);
    if (it == vy.elements.end()) {
      continue;
    }
    int c = compare(it->second, vx.default_element);
    if (c != 1) {
      return c;
    }
  }
  // Every written index agrees and, when the defaults differ, every index
  // is written.
  return 1;
}

const Term_* ArrayReadSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  const Term_* a = args[0];
  const Term_* i = args[1];
  if (m->is_array_const(a->get_symbol())) {
    return a->get_child(0);
  }
  if (is_value(m, a, false) && is_value(m, i, false)) {
    const Term_* b = a;
    for (;;) {
      if (m->is_array_const(b->get_symbol())) {
        return b->get_child(0);
      }
      const Term_* e = equality(m, b->get_child(1), i);
      if (e == m->get_true_term()) {
        return b->get_child(2);
      }
      if (e != m->get_false_term()) {
        break;
      }
      b = b->get_child(0);
    }
    args[0] = b;
    args[1] = i;
  }
  return uf_(m, s, args);
}

const Term_* ArrayWriteSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  for (;;) {
    const Term_* a = args[0];
    const Term_* i = args[1];
    const Term_* v = args[2];
    const Term_* r;
    if (a->get_symbol() == s && a->get_child(1) == i) {
      if (a->get_child(2) == v) {
        r = a;
      } else {
        args[0] = a->get_child(0);
        r = uf_(m, s, args);
      }
    } else if (m->is_array_const(a->get_symbol()) && a->get_child(0) == v) {
      r = a;
    } else if (m->is_array_read(v->get_symbol()) && v->get_child(0) == a && v->get_child(1) == i) {
      r = a;
    } else {
      return uf_(m, s, args);
    }
    // A collapsed write is looked at again: the write below it may now
    // fold too. Each pass moves to a smaller term.
    if (r->get_symbol() != s) {
      return r;
    }
    args.assign(r->begin(), r->end());
  }
}

}  // namespace termsimpl
}  // namespace zolt
