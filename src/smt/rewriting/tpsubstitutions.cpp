// The standard substitution rules of the top-level propagator and their
// registration.

#include "smt/rewriting/tpsubstitutions.h"

#include "smt/terms/termvisitor.h"

namespace zolt {
namespace tpsubst {

namespace {

// Compares the exact result type of the top symbol, so an integer term is not also reported as
// rational. The rules depend on this to refuse a rational value for an integer variable.
bool is_int(TermManager* m, const Term_* t) { return t->get_symbol()->get_output_type() == m->get_int_type(); }
bool is_rat(TermManager* m, const Term_* t) { return t->get_symbol()->get_output_type() == m->get_real_type(); }

// A variable the rules may choose: eligible and not protected.
bool free_var(ToplevelPropagator* p, const Term_* t) { return p->as_constant(t) && !p->is_protected(t); }

// Makes one pass with the current iteration map, so that variables already replaced there do not
// come back through a new value. The rules run their occurs check before this, on the term as it
// stands in the atom.
const Term_* applied(ToplevelPropagator* p, const Term_* t) {
  return p->perform_substitutions(t, p->get_iteration_map());
}

bool is_numeral(TermManager* m, const Term_* t, QNumber* value = nullptr) {
  return m->is_number(t->get_symbol(), value);
}

// The width of the bit-vector type of an equality's arguments, or false.
bool bv_equality(TermManager* m, const Term_* atom, unsigned long* w) {
  return atom->get_arity() == 2 && m->is_bv_type(atom->get_child(0)->get_symbol()->get_output_type(), w);
}

// The shared shape of IffSubst and NotIffSubst: one side a variable not in
// the other.
bool iff_sides(ToplevelPropagator* p, const Term_* a, const Term_* b, const Term_** var, const Term_** other) {
  // A left side that is a variable but protected, or that occurs in the right side, is not the
  // end: control falls through and the right side is tried. With p protected, p iff q therefore
  // still gives q := p. The early false is for two sides that are both not variables.
  if (p->as_constant(a)) {
    if (!p->is_protected(a) && !p->occurs(a, b, false)) {
      *var = a;
      *other = b;
      return true;
    }
  } else if (!p->as_constant(b)) {
    return false;
  }
  if (free_var(p, b) && !p->occurs(b, a, false)) {
    *var = b;
    *other = a;
    return true;
  }
  return false;
}

// Decides whether an array term is a literal value. Writes and constant arrays are passed through,
// and whatever else is reached must be a numeral: a write of 7 at index 3 over a constant array of
// 0 passes, while the same write over an array variable clears ok. Nothing sets ok back to true,
// so each check needs a new callback.
struct ArrayValueCallback {
  TermManager* m;
  bool ok = true;
  int visit(const Term_* u, bool pre) {
    if (!pre) {
      return 2;
    }
    SymbolTag::tag tag = m->get_tag(u->get_symbol());
    if (tag == SymbolTag::ARRAY_WRITE || tag == SymbolTag::ARRAY_CONST) {
      return 2;
    }
    if (!is_numeral(m, u)) {
      ok = false;
    }
    return 1;
  }
};

// Searches a term for an array read at any depth. One hit settles the answer, so the callback
// returns 0 there instead of the 2 that lets the walk go on.
struct ArrayReadCallback {
  TermManager* m;
  bool found = false;
  int visit(const Term_* u, bool pre) {
    if (pre && m->is_array_read(u->get_symbol())) {
      found = true;
      return 0;
    }
    return 2;
  }
};

}  // namespace

// ------------------------------------------------------------------ EqSubst

bool EqSubst::is_value(TermManager* m, const Term_* t) {
  if (is_numeral(m, t)) {
    return true;
  }
  const Type* ty = t->get_symbol()->get_output_type();
  // Only array types get the structural walk. A term of another type that is not a numeral can
  // still be a value as an enumeration constant.
  if (!ty->is_simple() && ty->get_components()[0] == m->get_array_marker_type()) {
    ArrayValueCallback cb{m};
    TermVisitor<ArrayValueCallback> v(&cb, true, &visit_marks_);
    v.visit(t, true);
    return cb.ok;
  }
  return m->is_enum_value(t->get_symbol());
}

bool EqSubst::accept(ToplevelPropagator* p, TermManager* m, const Term_* cand, const Term_* other) {
  if (!free_var(p, cand)) {
    return false;
  }
  // In values-only mode no occurs check is needed, because a numeral, enumeration value or literal
  // array cannot contain the candidate. Otherwise any term is acceptable as long as the candidate
  // is not inside it, which rules out x := x + 1.
  return values_only_ ? is_value(m, other) : !p->occurs(cand, other, false);
}

// Picks an orientation first, the left side when it is a variable and the right side if not, and
// tries the opposite one only when that fails. The variable and value are written just on success,
// but keep is cleared in every case.
bool EqSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                         const Term_** value, bool* keep) {
  *keep = false;
  const Term_* a = atom->get_child(0);
  const Term_* b = atom->get_child(1);
  const Term_* cand = b;
  const Term_* other = a;
  bool second = false;
  if (p->as_constant(a)) {
    cand = a;
    other = b;
    second = true;
  }
  // An integer variable never receives a rational value.
  if (is_int(m, cand) && is_rat(m, other)) {
    // With the integer side as candidate, the equation is usable only if the rational side is
    // itself a variable: for integer i and rational r, i = r becomes r := i.
    if (!p->as_constant(other)) {
      return false;
    }
    std::swap(cand, other);
    // The swap has already made b the candidate, so the fallback below would repeat the same
    // attempt.
    second = false;
  }
  if (accept(p, m, cand, other)) {
    *var = cand;
    *value = applied(p, other);
    return true;
  }
  // Reached when a is a variable but was refused, for instance because it is protected. The type
  // guard is repeated since the roles are now reversed; whether b is a variable at all is checked
  // by accept.
  if (second && !(is_int(m, b) && is_rat(m, a)) && accept(p, m, b, a)) {
    *var = b;
    *value = applied(p, a);
    return true;
  }
  return false;
}

// ----------------------------------------------------------- RatPolyEqSubst

bool RatPolyEqSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                                const Term_** value) {
  const Term_* lhs = atom->get_child(0);
  const Term_* rhs = atom->get_child(1);
  // Equalities of other types, such as bit-vectors and arrays, are registered under the same tag
  // and must be turned away before any arithmetic is built.
  if (!is_int(m, lhs) && !is_rat(m, lhs)) {
    return false;
  }
  // The solved form is built as it is: simplifying it could fold the
  // candidate back into a sum the substitution then cannot remove.
  TermManager::SimplifySwitch no_simplify(*m, false);

  const Symbol* plus_r = m->get_rat_plus_symbol();
  const Symbol* plus_i = m->get_int_plus_symbol();
  const Symbol* times_r = m->get_rat_times_symbol();
  const Symbol* times_i = m->get_int_times_symbol();
  auto is_sum = [&](const Term_* t) { return t->get_symbol() == plus_r || t->get_symbol() == plus_i; };

  const Term_* cand = nullptr;
  const Term_* monomial = nullptr;
  int coeff = 0;
  // The stack is a member, and the search stops as soon as a candidate is found, so it may still
  // hold terms from an earlier call.
  work_stack_.clear();
  work_stack_.push_back(lhs);
  while (!work_stack_.empty() && !cand) {
    const Term_* t = work_stack_.back();
    work_stack_.pop_back();
    QNumber k;
    // The -1 coefficient is recognised only as the first factor. Other products are neither
    // candidates nor opened up, so 2*y does not offer y here.
    if ((t->get_symbol() == times_r || t->get_symbol() == times_i) && is_numeral(m, t->get_child(0), &k) &&
        k == QNumber(-1) && free_var(p, t->get_child(1))) {
      cand = t->get_child(1);
      coeff = -1;
      monomial = t;
    } else if (free_var(p, t)) {
      cand = t;
      coeff = 1;
      monomial = t;
    } else if (is_sum(t)) {
      // Nested sums are flattened by pushing their arguments. The last argument is popped first,
      // so x + y offers y before x.
      for (const Term_* c : *t) {
        work_stack_.push_back(c);
      }
    }
  }
  if (!cand) {
    return false;
  }

  // The rest of the left side moves over with its sign flipped relative
  // to the candidate's coefficient.
  const Term_* minus_one = m->make_number(-1);
  const Term_* acc = nullptr;
  // Second walk over the left side, collecting everything except the chosen monomial. For x + -1*y
  // = 3 the candidate is y with coefficient -1: x is kept as it is, the right side becomes -1*3,
  // and the result is y := x + -1*3. For x + y = 3 it is y := -1*x + 3.
  work_stack_.clear();
  work_stack_.push_back(lhs);
  while (!work_stack_.empty()) {
    const Term_* t = work_stack_.back();
    work_stack_.pop_back();
    if (t == monomial) {
      continue;
    }
    if (is_sum(t)) {
      for (const Term_* c : *t) {
        work_stack_.push_back(c);
      }
      continue;
    }
    const Term_* contribution = coeff == -1 ? t : m->make_times(minus_one, t);
    acc = acc ? m->make_plus(contribution, acc) : contribution;
  }
  const Term_* right = coeff == 1 ? rhs : m->make_times(minus_one, rhs);
  // acc stays null when the left side is nothing but the monomial, as in -1*y = 3, and the value
  // is then the adjusted right side alone.
  const Term_* solved = acc ? m->make_plus(acc, right) : right;
  // Catches the candidate both on the right side and in a further monomial of the left side, as
  // with 2*x beside x. The rule then gives up on the atom and does not look for another candidate.
  if (p->occurs(cand, solved, false)) {
    return false;
  }
  if (is_int(m, cand) && is_rat(m, solved)) {
    return false;
  }
  *var = cand;
  *value = solved;
  return true;
}

// ------------------------------------------------------------ Boolean rules

bool IffSubst::operator()(ToplevelPropagator* p, TermManager*, const Term_* atom, const Term_** var,
                          const Term_** value) {
  const Term_* other = nullptr;
  if (!iff_sides(p, atom->get_child(0), atom->get_child(1), var, &other)) {
    return false;
  }
  *value = applied(p, other);
  return true;
}

bool NotIffSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                             const Term_** value) {
  const Term_* x = atom->get_child(0);
  if (x->get_symbol() != m->get_iff_symbol()) {
    return false;
  }
  const Term_* other = nullptr;
  if (!iff_sides(p, x->get_child(0), x->get_child(1), var, &other)) {
    return false;
  }
  *value = m->make_not(applied(p, other));
  return true;
}

bool BoolConstSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                                const Term_** value) {
  // The variable test alone would let constants of any type through; only a Boolean one can be set
  // to true.
  if (atom->get_symbol()->get_output_type() != m->get_bool_type() || !free_var(p, atom)) {
    return false;
  }
  *var = atom;
  *value = m->get_true_term();
  return true;
}

bool NegBoolConstSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                                   const Term_** value) {
  const Term_* x = atom->get_child(0);
  if (!free_var(p, x)) {
    return false;
  }
  *var = x;
  *value = m->get_false_term();
  return true;
}

// -------------------------------------------------------- bit-vector rules

namespace {

// (ext x) = c with ext recognised by is_ext: x := the low bits of c.
template <class IsExt>
bool extension_rule(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var, const Term_** value,
                    IsExt is_ext) {
  if (!bv_equality(m, atom, nullptr)) {
    return false;
  }
  const Term_* s = atom->get_child(0);
  const Term_* t = atom->get_child(1);
  // If both sides are extensions, t is taken and the numeral test below then fails on s, so the
  // atom is refused.
  const Term_* ext = is_ext(t->get_symbol()) ? t : is_ext(s->get_symbol()) ? s : nullptr;
  if (!ext) {
    return false;
  }
  const Term_* c = ext == t ? s : t;
  const Term_* x = ext->get_child(0);
  // This is the width of x before the extension, not that of the equation. With a 4-bit x extended
  // to 8 bits and c = 00000101, bits 3 to 0 are taken and x := 0101.
  unsigned long w = 0;
  if (!free_var(p, x) || !is_numeral(m, c) || !m->is_bv_type(x->get_symbol()->get_output_type(), &w)) {
    return false;
  }
  *var = x;
  *value = m->make_bv_extract(w - 1, 0, c);
  return true;
}

}  // namespace

bool BVZextEqSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                               const Term_** value) {
  return extension_rule(p, m, atom, var, value, [m](const Symbol* s) { return m->is_bv_zero_extend(s); });
}

bool BVSextEqSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                               const Term_** value) {
  return extension_rule(p, m, atom, var, value, [m](const Symbol* s) { return m->is_bv_sign_extend(s); });
}

const Term_* BVSelectEqSubst::fresh_part(TermManager* m, const std::string& name, unsigned long width) {
  const Type* type = m->get_bv_type(width);
  auto known = parts_.find(name);
  // A recorded part is reused only while the signature still maps its name to this same symbol and
  // the width agrees. Otherwise a new symbol is made and replaces the entry.
  if (known != parts_.end() && m->get_signature()->get_symbol(known->second->get_name()) == known->second &&
      known->second->get_type() == type) {
    return m->make_constant(known->second);
  }
  // A symbol of that name that this rule did not make is a user's: the
  // part must not be captured by it, so it gets a name of its own.
  const Symbol* s = m->make_symbol(m->get_unused_symbol_name(name), type);
  parts_[name] = s;
  return m->make_constant(s);
}

bool BVSelectEqSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                                 const Term_** value) {
  if (!bv_equality(m, atom, nullptr)) {
    return false;
  }
  const Term_* s = atom->get_child(0);
  const Term_* t = atom->get_child(1);
  unsigned long hi = 0, lo = 0, W = 0;
  const Term_* e = nullptr;
  if (m->is_bv_extract(t->get_symbol(), &hi, &lo, &W)) {
    e = t;
  } else if (m->is_bv_extract(s->get_symbol(), &hi, &lo, &W)) {
    e = s;
  } else {
    return false;
  }
  const Term_* c = e == t ? s : t;
  const Term_* x = e->get_child(0);
  // Tested before any part is created, so a refused atom adds no symbols to the signature.
  if (!free_var(p, x) || !is_numeral(m, c)) {
    return false;
  }
  // The name contains the id of the extract term and the bit range, so meeting the same extract
  // again asks for the same parts.
  const std::string base = ".ruw" + std::to_string(e->get_id()) + "_";
  const Term_* result = c;
  const Term_* high = nullptr;
  const Term_* low = nullptr;
  // Builds x from the most significant bits down. With W = 8, hi = 5 and lo = 2, high covers bits
  // 7 to 6, c the four bits 5 to 2, and low bits 1 to 0, which makes 8 bits again. A part is left
  // out when the extract already reaches that end; for lo = 0 the guard also keeps the unsigned lo
  // - 1 from wrapping.
  if (hi + 1 < W) {
    high = fresh_part(m, base + std::to_string(W - 1) + "_" + std::to_string(hi + 1), W - hi - 1);
    result = m->make_bv_concat(high, result);
  }
  if (lo > 0) {
    low = fresh_part(m, base + std::to_string(lo - 1) + "_0", lo);
    result = m->make_bv_concat(result, low);
  }
  *var = x;
  *value = result;
  // The new variables are reported to the propagator because they now occur in the value of x
  // although the input formula did not have them.
  if (high) {
    p->notify_introduced_var(high);
  }
  if (low) {
    p->notify_introduced_var(low);
  }
  return true;
}

bool BVDiseqOneSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                                 const Term_** value) {
  const Term_* e = atom->get_child(0);
  if (!m->get_equality_symbols().count(e->get_symbol())) {
    return false;
  }
  unsigned long w = 0;
  // Excluding one value determines the variable only at width 1, where a single other value
  // remains: not (x = 0) gives x := 1.
  if (!bv_equality(m, e, &w) || w != 1) {
    return false;
  }
  QNumber n;
  const Term_* cand = nullptr;
  if (is_numeral(m, e->get_child(0), &n)) {
    cand = e->get_child(1);
  } else if (is_numeral(m, e->get_child(1), &n)) {
    cand = e->get_child(0);
  } else {
    return false;
  }
  if (!free_var(p, cand)) {
    return false;
  }
  *var = cand;
  *value = m->make_bv_number(n == QNumber(0) ? 1 : 0, 1);
  return true;
}

// ---------------------------------------------------------- ArrayReadEqSubst

bool ArrayReadEqSubst::operator()(ToplevelPropagator* p, TermManager* m, const Term_* atom, const Term_** var,
                                  const Term_** value, bool* keep) {
  *keep = true;
  const Term_* s = atom->get_child(0);
  const Term_* t = atom->get_child(1);
  // The replaced term is the read itself and not a variable, which is why protection is tested
  // directly on it instead of through free_var.
  const Term_* r = m->is_array_read(t->get_symbol()) ? t : m->is_array_read(s->get_symbol()) ? s : nullptr;
  if (!r) {
    return false;
  }
  const Term_* o = r == t ? s : t;
  if (!is_numeral(m, r->get_child(1)) || p->is_protected(r)) {
    return false;
  }
  ArrayReadCallback cb{m};
  std::vector<bool> marks;
  TermVisitor<ArrayReadCallback> v(&cb, true, &marks);
  v.visit(o, true);
  // A value without reads cannot contain r or another read that gets replaced in the same way.
  // This also refuses an equation between two reads.
  if (cb.found) {
    return false;
  }
  *var = r;
  *value = o;
  return true;
}

// ------------------------------------------------------------- registration

void register_standard_substitutions(ToplevelPropagator* p) {
  // The propagator takes over each of these objects. The three rules under NOT need different
  // arguments below the negation (an iff, a variable, a 1-bit equality), so at most one of them
  // accepts a given atom. Those under EQ can overlap: x + y = z suits both EqSubst, as z := x + y,
  // and RatPolyEqSubst.
  p->register_substitution(SymbolTag::EQ, new EqSubst(false));
  p->register_substitution(SymbolTag::EQ, new RatPolyEqSubst());
  p->register_substitution(SymbolTag::IFF, new IffSubst());
  p->register_substitution(SymbolTag::NOT, new NotIffSubst());
  p->register_substitution(SymbolTag::UNKNOWN, new BoolConstSubst());
  p->register_substitution(SymbolTag::NOT, new NegBoolConstSubst());
  p->register_substitution(SymbolTag::EQ, new BVZextEqSubst());
  p->register_substitution(SymbolTag::EQ, new BVSextEqSubst());
  p->register_substitution(SymbolTag::EQ, new BVSelectEqSubst());
  p->register_substitution(SymbolTag::NOT, new BVDiseqOneSubst());
}

}  // namespace tpsubst
}  // namespace zolt
