// Virtual term substitution: bounds of a variable, pivots chosen from a
// model, substitution of a pivot and the model-driven elimination loops.
#include "smt/api/existelim/vtselim.h"

#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/rewriting/nnfgenerator.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termvisitor.h"

#include <algorithm>

namespace zolt::existelim {

using la::LinearTerm;

namespace {

// Whether v occurs in t; shared subterms are entered once, so the walk is
// linear in the size of the DAG.
struct VarFinder {
  // The term searched for, compared by pointer, so callers pass the very term object that occurs
  // in the formula.
  const Term_* var;
  bool found = false;
  int visit(const Term_* t, bool pre) {
    if (pre && t == var) {
      found = true;
      return 0;
    }
    return 2;
  }
};

bool has_var(const Term_* t, const Term_* v) {
  VarFinder finder{v};
  TermVisitor<VarFinder> walk(&finder, true);
  walk.visit(t, true);
  return finder.found;
}

// Counts the terms a walk enters. With sharing switched on, a subterm used twice counts once, so
// this is the size mb_elim compares when it has two candidate results.
struct SizeCounter {
  std::size_t n = 0;
  int visit(const Term_*, bool pre) {
    n += pre ? 1 : 0;
    return 2;
  }
};

std::size_t get_size(const Term_* f) {
  SizeCounter c;
  TermVisitor<SizeCounter> walk(&c, true);
  walk.visit(f, true);
  return c.n;
}

// Scales both sides in place and returns the same object. A negative factor reverses the relation:
// 3v <= 7 times -1 becomes -3v >= -7. The factor must not be zero, or the constraint would lose
// its content.
LinearTerm& linear_mult(LinearTerm& lt, const QNumber& q) {
  lt.lhs.mult(q);
  lt.rhs = lt.rhs * q;
  if (q.sign() < 0) {
    lt.relation = LinearTerm::flip_op(lt.relation);
  }
  return lt;
}

QNumber abs_q(const QNumber& q) { return q.sign() < 0 ? q.neg() : q; }

// The non-negative remainder of a modulo a positive p.
QNumber mod_q(const QNumber& a, const QNumber& p) {
  QNumber q;
  QNumber r;
  a.divmod(p, q, r);
  if (r.sign() < 0) {
    // A negative dividend may leave a negative remainder: if -7 by 5 gives -2, adding 5 yields 3.
    // The integer pivots need the result in 0 <= r < p.
    r += p;
  }
  return r;
}

// a op b built from <=, = and not only.
const Term_* compare(TermManager& m, LinearTerm::op op, const Term_* a, const Term_* b) {
  switch (op) {
    case LinearTerm::LT:
      // a < b is written as not (b <= a), which is why a substituted atom can come back with a
      // negation on top.
      return m.make_not(m.make_leq(b, a));
    case LinearTerm::LE:
      return m.make_leq(a, b);
    case LinearTerm::EQ:
      return m.make_equal(a, b);
    case LinearTerm::NEQ:
      return m.make_not(m.make_equal(a, b));
    case LinearTerm::GE:
      return m.make_leq(b, a);
    // The remaining relation is GT: a > b is not (a <= b).
    default:
      return m.make_not(m.make_leq(a, b));
  }
}

bool is_int_var(TermManager* m, const Term_* v) { return v->get_symbol()->get_output_type() == m->get_int_type(); }

}  // namespace

// ---- bounds ----

VtsExistElim::BoundsVisitor::BoundsVisitor(TermManager* m, const Term_* v, la::LinearTermMapper& mp, Bounds& b)
    : manager(m), var(v), is_int(is_int_var(m, v)), mapper(mp), bounds(b) {
  // Both multiples start at 1, the neutral value for lcm, so a variable without coefficients or
  // congruences to collect gets L = 1 and M = 1.
  bounds.coeff_lcm = QNumber(1L);
  bounds.modulus_lcm = QNumber(1L);
}

int VtsExistElim::BoundsVisitor::visit(const Term_* t, bool pre) {
  if (!pre) {
    return 2;
  }
  bool negated = false;
  const Term_* atom = t;
  // A negation is consumed together with its atom, so the atom is recorded with the right
  // polarity. This relies on negation normal form, where negations stand directly on atoms.
  if (t->get_symbol() == manager->get_not_symbol()) {
    atom = t->get_child(0);
    negated = true;
  }
  const SymbolTag::tag tag = manager->get_tag(atom->get_symbol());
  if (tag == SymbolTag::LEQ || tag == SymbolTag::EQ) {
    do_map_bounds_linear(atom, negated);
    return 1;
  }
  if (tag == SymbolTag::INT_MOD_CONGR) {
    // The polarity is dropped here on purpose: a congruence and its negation both depend on v only
    // through its residue, so they contribute the same coefficient and modulus.
    do_map_bounds_mod_congr(atom);
    return 1;
  }
  return 2;
}

void VtsExistElim::BoundsVisitor::do_map_bounds(const Term_* atom, bool negated) {
  if (manager->is_int_modular_congruence(atom->get_symbol())) {
    do_map_bounds_mod_congr(atom);
  } else {
    do_map_bounds_linear(atom, negated);
  }
}

// Solves the atom for v and files it under lower, upper or equalities. Every stored entry has a
// negative coefficient -a for v and reads t < a*v, t > a*v or t = a*v, where t is what make_term
// builds from it. For a real variable a is 1; for an integer one a is the absolute value of the
// original coefficient.
void VtsExistElim::BoundsVisitor::do_map_bounds_linear(const Term_* atom, bool negated) {
  if (!has_var(atom, var)) {
    return;
  }
  // Set as soon as v occurs in the atom, even if its coefficient cancels in the linear form. The
  // substitution then still runs and leaves such an atom as it is.
  found = true;
  LinearTerm lt = mapper.make_linear(atom, negated);
  for (const auto& e : lt.lhs) {
    if (mapper.term(e.var) != var) {
      continue;
    }
    const QNumber n = e.coeff.neg();
    LinearTerm copy = lt;
    // Integer constraints are not divided by the coefficient, since that would give fractional
    // terms. The sign alone is normalised, and the coefficient goes into coeff_lcm so that all
    // bounds can later be compared as bounds on L*v.
    if (is_int) {
      bounds.coeff_lcm = lcm(bounds.coeff_lcm, n);
      linear_mult(copy, QNumber(n.sign() < 0 ? -1L : 1L));
    } else {
      linear_mult(copy, QNumber(1L) / n);
    }
    switch (copy.relation) {
      case LinearTerm::LT:
        bounds.lower.push_back(copy);
        break;
      case LinearTerm::LE:
        copy.relation = LinearTerm::LT;
        // Over the integers t <= a*v is the same as t - 1 < a*v, and t contains -rhs, so rhs grows
        // by 1. Over the reals no such shift exists, and the bound is split into a strict part and
        // an equality.
        if (is_int) {
          copy.rhs += QNumber(1L);
          bounds.lower.push_back(copy);
        } else {
          bounds.lower.push_back(copy);
          copy.relation = LinearTerm::EQ;
          bounds.equalities.push_back(copy);
        }
        break;
      case LinearTerm::EQ:
        bounds.equalities.push_back(copy);
        break;
      // A disequality holds on either side of t, so it is entered both as a strict upper and as a
      // strict lower bound; eval_pivots uses the one that the model satisfies.
      case LinearTerm::NEQ:
        copy.relation = LinearTerm::GT;
        bounds.upper.push_back(copy);
        copy.relation = LinearTerm::LT;
        bounds.lower.push_back(copy);
        break;
      case LinearTerm::GE:
        copy.relation = LinearTerm::GT;
        // The mirror case. For an integer constraint held as 3v <= 7, the scaling gives -3v >= -7,
        // and lowering rhs to -8 gives the strict upper bound 8 > 3v.
        if (is_int) {
          copy.rhs -= QNumber(1L);
          bounds.upper.push_back(copy);
        } else {
          bounds.upper.push_back(copy);
          copy.relation = LinearTerm::EQ;
          bounds.equalities.push_back(copy);
        }
        break;
      default:
        bounds.upper.push_back(copy);
        break;
    }
    // The linear form has one entry for v, so the search ends once it has been filed.
    break;
  }
}

void VtsExistElim::BoundsVisitor::do_map_bounds_mod_congr(const Term_* atom) {
  if (!has_var(atom, var)) {
    return;
  }
  found = true;
  QNumber m;
  manager->is_int_modular_congruence(atom->get_symbol(), &m);
  const int idx = mapper.variable(var, false);
  // The coefficient of v after moving both sides of the congruence to the left. 5v on the left and
  // 2v on the right count as 3v.
  const QNumber d = mapper.make_linear(atom->get_child(0), false).lhs.get_coefficient(idx) -
                    mapper.make_linear(atom->get_child(1), false).lhs.get_coefficient(idx);
  // v's coefficients on the two sides cancel: v does not really occur in
  // this congruence (an lcm with 0 would later divide by zero).
  if (d.is_zero()) {
    return;
  }
  bounds.coeff_lcm = lcm(bounds.coeff_lcm, d);
  bounds.modulus_lcm = lcm(bounds.modulus_lcm, m);
}

// Fills b from a formula in negation normal form and tells whether v occurs in one of its
// constraints. On false, mb_elim leaves the formula unchanged for v.
bool VtsExistElim::collect_bounds(const Term_* v, const Term_* f, Bounds& b) {
  BoundsVisitor bv(manager, v, mapper, b);
  TermVisitor<BoundsVisitor> walk(&bv, true);
  walk.visit(f, true);
  return bv.found;
}

// ---- construction and small helpers ----

VtsExistElim::VtsExistElim(Environment* e, Logger* l, const Term_* f, const std::vector<const Term_*>& vs,
                           BoolSimplifier* s)
    : env(e), manager(e->get_term_manager()), logger(l), simplifier(s), formula(f), mapper(e->get_term_manager()) {
  for (const Term_* v : vs) {
    vars.insert(v);
  }
}

// Returns the sum of all other monomials minus rhs, leaving out the variable with this index. For
// -3v + 2x < 5 and the index of v this is 2x - 5, so the constraint reads 2x - 5 < 3v.
const Term_* VtsExistElim::make_term(const LinearTerm& lt, int index) {
  const Term_* t = manager->make_number(lt.rhs.neg());
  for (const auto& e : lt.lhs) {
    if (e.var != index) {
      t = manager->make_plus(t, manager->make_times(manager->make_number(e.coeff), mapper.term(e.var)));
    }
  }
  return t;
}

// An integer pivot stands for L*v, not for v, so it describes an integer v only if L divides it.
// This builds that condition; the real kinds of pivot need none and give nullptr.
const Term_* VtsExistElim::make_congr(const QNumber& L, const Value& val) {
  if (val.kind != exact && val.kind != int_plus_inf && val.kind != int_minus_inf) {
    return nullptr;
  }
  return manager->make_int_modular_congruence(L, val.term, manager->make_number(0));
}

const Term_* VtsExistElim::eval_bool(const Term_* f, const Term_* v, const Term_* value) {
  TermManager::TermMap map;
  map[v] = value;
  std::vector<bool> marks;
  return manager->substitute(f, map, marks, false);
}

const Term_* VtsExistElim::to_nnf(const Term_* f) {
  NNFGenerator nnf(manager);
  return nnf(f);
}

// Replaces the constants of t by their model values. eval_pivots uses a bound only if the outcome
// is a number.
const Term_* VtsExistElim::eval(const Term_* t, Model& model) {
  std::vector<bool> marks;
  return manager->substitute(t, model, marks, false);
}

// ---- pivots ----

VtsExistElim::Value VtsExistElim::eval_pivots(bool lower_side, const Term_* v, const Term_* value, Bounds& b,
                                              Model& model) {
  TermManager& m = *manager;
  const int idx = mapper.variable(v, false);
  const bool is_int = is_int_var(manager, v);
  const QNumber& L = b.coeff_lcm;
  QNumber val;
  m.is_number(value->get_symbol(), &val);
  auto number_of = [&](const Term_* t, QNumber& out) { return m.is_number(eval(t, model)->get_symbol(), &out); };

  // An equality that holds in the model fixes v without any infinitesimal. With L = 6 and 2v = t
  // the factor is 3 and the pivot 3t stands for 6v. For real variables this also catches a
  // non-strict bound that the model meets exactly.
  for (const LinearTerm& e : b.equalities) {
    const QNumber a = e.lhs.get_coefficient(idx).neg();
    const Term_* t = make_term(e, idx);
    QNumber tv;
    if (number_of(t, tv) && tv == a * val) {
      const QNumber s = abs_q(L / a);
      return Value{exact, s == QNumber(1L) ? t : m.make_times(m.make_number(s), t)};
    }
  }
  const std::vector<LinearTerm>& side = lower_side ? b.lower : b.upper;
  // The greatest lower (least upper) bound that the model satisfies,
  // compared by the scaled values |L/a|*t, the first one on ties.
  const LinearTerm* best = nullptr;
  QNumber best_val;
  for (const LinearTerm& e : side) {
    const QNumber a = e.lhs.get_coefficient(idx).neg();
    QNumber tv;
    if (!number_of(make_term(e, idx), tv)) {
      continue;
    }
    // All entries in the two lists are strict, so the comparison is strict too, and a bound that
    // is false in the model cannot become the pivot.
    const bool holds = lower_side ? tv < a * val : a * val < tv;
    if (!holds) {
      continue;
    }
    // Bounds with different coefficients are comparable only after scaling to L*v: with L = 6, 2v
    // > 5 gives 15 and 3v > 8 gives 16, so the second is the tighter one.
    const QNumber scaled = abs_q(L / a) * tv;
    if (!best || (lower_side ? best_val < scaled : scaled < best_val)) {
      best = &e;
      best_val = scaled;
    }
  }
  // Integer pivots repeat L*v's residue modulo L*M, which every scaled
  // congruence modulus divides, and lie between the chosen bound and L*v,
  // so they satisfy every bound that the model satisfies.
  const QNumber period = L * b.modulus_lcm;
  const QNumber lval = L * val;
  if (best) {
    const QNumber a = best->lhs.get_coefficient(idx).neg();
    const Term_* t = make_term(*best, idx);
    // The bound is strict, so the real pivot lies infinitesimally inside it; the SubstVisitor
    // resolves the infinitesimal into strict or non-strict comparisons.
    if (!is_int) {
      return Value{lower_side ? plus_eps : minus_eps, t};
    }
    const QNumber s = abs_q(L / a);
    const Term_* bt = s == QNumber(1L) ? t : m.make_times(m.make_number(s), t);
    if (lower_side) {
      // With L = 1, period 3, a lower bound of value 4 and v = 10, rho is (10 - 4 - 1) mod 3 = 2.
      // The pivot is t + 3, here 7: above 4, not above 10, and with the residue of 10.
      const QNumber rho = mod_q(lval - best_val - QNumber(1L), period);
      return Value{exact, m.make_plus(bt, m.make_number(QNumber(1L) + rho))};
    }
    // The same from above: for an upper bound of value 20 and v = 10 with period 3, rho is (20 - 1
    // - 10) mod 3 = 0, so the pivot is t - 1, here 19, again with the residue of 10.
    const QNumber rho = mod_q(best_val - QNumber(1L) - lval, period);
    return Value{exact, m.make_plus(bt, m.make_number((QNumber(1L) + rho).neg()))};
  }
  if (!is_int) {
    return Value{lower_side ? minus_inf : plus_inf, nullptr};
  }
  // No bound on this side holds in the model, so v may move off to infinity. Linear atoms see the
  // infinity, while congruences still need a residue, and the stored number in 0 .. period - 1
  // supplies it.
  return Value{lower_side ? int_minus_inf : int_plus_inf, m.make_number(mod_q(lval, period))};
}

VtsExistElim::Value VtsExistElim::integral_pivot(const Term_* v, const Term_* value, const Value& pivot,
                                                 const QNumber& L) {
  // An integer variable bounded by real terms (an integer if-then-else
  // lifted out of a real sum) may get a real pivot, which need not be an
  // integer, and no congruence over a real term can say it is. The model's
  // own value, scaled like every integer pivot, gives a result that holds
  // in the model and implies the projection. The full projection refuses:
  // blocking one value at a time need not end.
  if (!is_int_var(manager, v) || pivot.term == nullptr ||
      pivot.term->get_symbol()->get_output_type() == manager->get_int_type()) {
    return pivot;
  }
  if (!one_model) {
    throw Exception("existential elimination: an integer variable bounded by real terms");
  }
  QNumber val;
  manager->is_number(value->get_symbol(), &val);
  // Scaled by L because substitution and make_congr both read an exact integer pivot as a value of
  // L*v.
  return Value{exact, manager->make_number(L * val)};
}

// ---- substitution ----

VtsExistElim::SubstVisitor::SubstVisitor(TermManager* m, la::LinearTermMapper& mp, const Term_* v, Value& val,
                                         const QNumber& L)
    : manager(m), mapper(mp), var(v), value(val), coeff_lcm(L) {}

// Replaces v in a formula bottom-up. Atoms that contain v are rewritten on the way down and
// cached, and on the way up a parent is rebuilt if one of its children has an entry. A term
// without an entry is unchanged.
int VtsExistElim::SubstVisitor::visit(const Term_* t, bool pre) {
  const SymbolTag::tag tag = manager->get_tag(t->get_symbol());
  if (tag == SymbolTag::LEQ || tag == SymbolTag::EQ || tag == SymbolTag::INT_MOD_CONGR) {
    if (pre && has_var(t, var)) {
      cache[t] = tag == SymbolTag::INT_MOD_CONGR ? apply_subst_mod_congr(t) : apply_subst_linear(t);
    }
    return pre ? 1 : 2;
  }
  if (!pre) {
    const Term_* r = get(t);
    if (r != t) {
      cache[t] = r;
    }
  }
  return 2;
}

// Looks only at the cache entries of the direct children, so it is correct only after the children
// have been visited. Unchanged terms are returned themselves, which keeps sharing.
const Term_* VtsExistElim::SubstVisitor::get(const Term_* t) {
  auto it = cache.find(t);
  if (it != cache.end()) {
    return it->second;
  }
  bool changed = false;
  TermManager::TermList args;
  for (const Term_* c : *t) {
    auto ci = cache.find(c);
    changed = changed || ci != cache.end();
    args.push_back(ci != cache.end() ? ci->second : c);
  }
  if (!changed) {
    return t;
  }
  TermManager::TypecheckSwitch off(*manager, false);
  return manager->make_term(t->get_symbol(), args);
}

const Term_* VtsExistElim::SubstVisitor::apply_subst(const Term_* atom) {
  if (manager->is_int_modular_congruence(atom->get_symbol())) {
    return apply_subst_mod_congr(atom);
  }
  return apply_subst_linear(atom);
}

// Reads the atom as c*v op rest, with rest = rhs minus the other monomials, and evaluates it at
// the pivot. The result no longer contains v unless its coefficient is zero.
const Term_* VtsExistElim::SubstVisitor::apply_subst_linear(const Term_* atom) {
  TermManager& m = *manager;
  const LinearTerm lt = mapper.make_linear(atom, false);
  const int idx = mapper.variable(var, false);
  const QNumber c = idx > 0 ? lt.lhs.get_coefficient(idx) : QNumber(0L);
  if (c.is_zero()) {
    return atom;
  }
  const Term_* rest = m.make_number(lt.rhs);
  for (const auto& e : lt.lhs) {
    if (e.var != idx) {
      rest = m.make_plus(rest, m.make_times(m.make_number(e.coeff.neg()), mapper.term(e.var)));
    }
  }
  if (!(coeff_lcm == QNumber(1L))) {
    // Multiplying by the positive |L/c| keeps the relation. With c = -2 and L = 6, -2v <= rest
    // becomes -6v <= 3*rest.
    rest = m.make_times(m.make_number(abs_q(coeff_lcm / c)), rest);
  }
  const bool is_int = is_int_var(manager, var);
  const Term_* T = m.get_true_term();
  const Term_* F = m.get_false_term();
  const LinearTerm::op op = lt.relation;
  const bool below = op == LinearTerm::LT || op == LinearTerm::LE;
  switch (value.kind) {
    case exact: {
      // For an integer variable the term already stands for L*v, so only the sign of c remains to
      // be applied. A real pivot stands for v and takes the full coefficient.
      const Term_* s = is_int ? m.make_times(m.make_number(c.sign() < 0 ? -1 : 1), value.term)
                              : m.make_times(m.make_number(c), value.term);
      return compare(m, op, s, rest);
    }
    case plus_inf:
    case int_plus_inf:
      if (op == LinearTerm::EQ) {
        return F;
      }
      if (op == LinearTerm::NEQ) {
        return T;
      }
      // As v grows without limit, c*v < rest ends up true for negative c and false for positive c;
      // the relations GE and GT go the other way round. The minus infinity case mirrors this.
      return (below ? c.sign() < 0 : c.sign() > 0) ? T : F;
    case minus_inf:
    case int_minus_inf:
      if (op == LinearTerm::EQ) {
        return F;
      }
      if (op == LinearTerm::NEQ) {
        return T;
      }
      return (below ? c.sign() > 0 : c.sign() < 0) ? T : F;
    default:
      break;
  }
  // Infinitesimally above (plus_eps) or below (minus_eps) the bound t.
  if (op == LinearTerm::EQ) {
    return F;
  }
  if (op == LinearTerm::NEQ) {
    return T;
  }
  const Term_* s = m.make_times(m.make_number(c), value.term);
  const bool up = (value.kind == plus_eps) == (c.sign() > 0);  // c*v moves above c*t
  // If c*v lies just above c*t, c*v <= rest needs c*t < rest; if it lies just below, c*t <= rest
  // is enough even for a strict atom. With v just above t, -2v < 5 thus becomes -2t <= 5.
  if (below) {
    return compare(m, up ? LinearTerm::LT : LinearTerm::LE, s, rest);
  }
  return compare(m, up ? LinearTerm::GE : LinearTerm::GT, s, rest);
}

// Brings the congruence into the form c*v + others = K modulo mod and scales it by g = |L/c|,
// including the modulus, which keeps it equivalent. With L = 6, 2v = 1 modulo 3 becomes 6v = 3
// modulo 9, and the pivot takes the place of 6v.
const Term_* VtsExistElim::SubstVisitor::apply_subst_mod_congr(const Term_* atom) {
  TermManager& m = *manager;
  QNumber mod;
  m.is_int_modular_congruence(atom->get_symbol(), &mod);
  LinearTerm a = mapper.make_linear(atom->get_child(0), false);
  const LinearTerm b = mapper.make_linear(atom->get_child(1), false);
  for (const auto& e : b.lhs) {
    a.lhs.add_var(e.coeff.neg(), e.var);
  }
  const QNumber K = a.rhs - b.rhs;
  const int idx = mapper.variable(var, false);
  const QNumber c = a.lhs.get_coefficient(idx);
  // v's coefficients cancel: the congruence does not depend on v.
  if (c.is_zero()) {
    return atom;
  }
  if (value.kind != exact && value.kind != int_plus_inf && value.kind != int_minus_inf) {
    return nullptr;
  }
  const QNumber g = abs_q(coeff_lcm / c);
  const Term_* lhs = m.make_times(m.make_number(c.sign() < 0 ? -1 : 1), value.term);
  for (const auto& e : a.lhs) {
    if (e.var != idx) {
      lhs = m.make_plus(lhs, m.make_times(m.make_number(g * e.coeff), mapper.term(e.var)));
    }
  }
  return m.make_int_modular_congruence(mod * g, lhs, m.make_number(g * K));
}

// L must be the coeff_lcm of the same bounds the pivot was chosen from, as the pivot is scaled by
// it. The final lookup also covers a formula that is itself a single atom.
const Term_* VtsExistElim::apply_subst(const Term_* f, const Term_* v, Value val, const QNumber& L) {
  Value copy = val;
  SubstVisitor sv(manager, mapper, v, copy, L);
  TermVisitor<SubstVisitor> walk(&sv, true);
  walk.visit(f, true);
  return sv.get(f);
}

// ---- elimination loops ----

const Term_* VtsExistElim::mb_elim(std::vector<const Term_*>& vs, const Term_* f, Model& model) {
  if (vs.empty()) {
    return f;
  }
  // Variables that occur in f first, each group by decreasing identifier.
  auto occurs = [f](const Term_* v) { return has_var(f, v) ? 1 : 0; };
  std::sort(vs.begin(), vs.end(), [&](const Term_* a, const Term_* b) {
    const int na = occurs(a);
    const int nb = occurs(b);
    return na != nb ? na > nb : a->get_id() > b->get_id();
  });
  const Term_* F = f;
  for (const Term_* v : vs) {
    const Term_* value = model.find(v)->second;
    if (v->get_symbol()->get_output_type() == manager->get_bool_type()) {
      F = eval_bool(F, v, value);
      continue;
    }
    Bounds b;
    if (!collect_bounds(v, F, b)) {
      continue;
    }
    Value a = integral_pivot(v, value, eval_pivots(true, v, value, b, model), b.coeff_lcm);
    const Term_* F1 = apply_subst(F, v, a, b.coeff_lcm);
    // An exact pivot is taken at once. Otherwise the upper side is tried as well and the smaller
    // formula wins. The pivot must be switched along with it, because the divisibility condition
    // below has to belong to the substituted value.
    if (a.kind != exact) {
      Value u = integral_pivot(v, value, eval_pivots(false, v, value, b, model), b.coeff_lcm);
      const Term_* F2 = apply_subst(F, v, u, b.coeff_lcm);
      if (get_size(F1) > get_size(F2)) {
        F1 = F2;
        a = u;
      }
    }
    // The divisibility condition becomes part of F, since the pivot may mention variables that are
    // still to be eliminated and their bounds must take it into account.
    F = is_int_var(manager, v) ? manager->make_and(F1, make_congr(b.coeff_lcm, a)) : F1;
  }
  return F;
}

// The variant for a plain conjunction of literals. It rewrites only the literals that contain v,
// in place, and uses the lower side alone. As in mb_elim, each variable needs a value in the
// model.
const Term_* VtsExistElim::mb_elim_conj(std::vector<const Term_*>& vs, std::vector<TheoryLit>& lits, Model& model) {
  TermManager& m = *manager;
  std::sort(vs.begin(), vs.end(), [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  for (const Term_* v : vs) {
    const Term_* value = model.find(v)->second;
    if (v->get_symbol()->get_output_type() == m.get_bool_type()) {
      // In a conjunction that the model satisfies, a literal on v itself is met by choosing v
      // accordingly, so dropping it projects v away.
      lits.erase(std::remove_if(lits.begin(), lits.end(), [v](TheoryLit l) { return tlit_atom(l) == v; }), lits.end());
      continue;
    }
    Bounds b;
    BoundsVisitor bv(manager, v, mapper, b);
    // The indices stay valid through the rewriting loop, which overwrites entries in place; a new
    // literal is appended only afterwards.
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < lits.size(); ++i) {
      if (has_var(tlit_atom(lits[i]), v)) {
        positions.push_back(i);
        bv.do_map_bounds(tlit_atom(lits[i]), tlit_negated(lits[i]));
      }
    }
    Value a = eval_pivots(true, v, value, b, model);
    a = integral_pivot(v, value, a, b.coeff_lcm);
    SubstVisitor sv(manager, mapper, v, a, b.coeff_lcm);
    for (std::size_t i : positions) {
      const Term_* r = sv.apply_subst(tlit_atom(lits[i]));
      bool neg = tlit_negated(lits[i]);
      // The substituted atom may come back negated, for instance from a strict comparison. Each
      // stripped negation flips the sign, so the list keeps holding an atom plus a polarity.
      while (r->get_symbol() == m.get_not_symbol()) {
        r = r->get_child(0);
        neg = !neg;
      }
      lits[i] = mk_tlit(r, neg);
    }
    if (is_int_var(manager, v)) {
      const Term_* k = make_congr(b.coeff_lcm, a);
      // A condition that reduces to true adds nothing. Any other is kept as a literal, so that
      // later variables in its term are eliminated from it too.
      if (k != m.get_true_term()) {
        lits.push_back(mk_tlit(k, false));
      }
    }
  }
  const Term_* result = m.get_true_term();
  for (TheoryLit l : lits) {
    result = m.make_and(result, tlit_negated(l) ? m.make_not(tlit_atom(l)) : tlit_atom(l));
  }
  return result;
}

// Projects the formula along one given model. A conjunction of literals takes the cheaper path
// through mb_elim_conj, and everything else goes to mb_elim. A variable without a model value
// raises an exception before any work is done.
const Term_* VtsExistElim::operator()(const Model& model) {
  std::vector<const Term_*> vs(vars.begin(), vars.end());
  for (const Term_* v : vs) {
    if (model.find(v) == model.end()) {
      throw Exception(std::string("variable ").append(v->to_shallow_str()).append(" not in model"));
    }
  }
  // Allows integral_pivot to fall back to the model's own value, which is acceptable for a single
  // projection.
  one_model = true;
  Model local = model;
  const Term_* f = to_nnf(formula);
  std::vector<const Term_*> leaves;
  {
    hsh::HashSet<const Term_*> seen;
    std::vector<const Term_*> stack{f};
    while (!stack.empty()) {
      const Term_* t = stack.back();
      stack.pop_back();
      // Nested conjunctions are flattened, and a conjunct that is reached twice is collected once.
      if (!seen.insert(t).second) {
        continue;
      }
      if (manager->get_tag(t->get_symbol()) == SymbolTag::AND) {
        for (const Term_* c : *t) {
          stack.push_back(c);
        }
      } else {
        leaves.push_back(t);
      }
    }
  }
  std::vector<TheoryLit> lits;
  for (const Term_* leaf : leaves) {
    bool neg = false;
    while (leaf->get_symbol() == manager->get_not_symbol()) {
      leaf = leaf->get_child(0);
      neg = !neg;
    }
    const SymbolTag::tag tag = manager->get_tag(leaf->get_symbol());
    // One leaf with Boolean structure, or a Boolean constant, is enough to give up the literal
    // list; the whole formula f is then eliminated instead.
    if (leaf->get_symbol()->get_output_type() != manager->get_bool_type() || tag == SymbolTag::AND ||
        tag == SymbolTag::OR || tag == SymbolTag::NOT || tag == SymbolTag::IFF || tag == SymbolTag::TRUE ||
        tag == SymbolTag::FALSE) {
      return mb_elim(vs, f, local);
    }
    lits.push_back(mk_tlit(leaf, neg));
  }
  return mb_elim_conj(vs, lits, local);
}

// Full projection: each round takes a model, projects the formula along it, adds the result to the
// disjunction and blocks it in the solver. When the solver reports 0, no model lies outside the
// disjunction. An unsatisfiable formula gives false at the first check.
const Term_* VtsExistElim::operator()() {
  Configuration config;
  config = *env->get_config();
  config.model_generation = true;
  Environment solver(&config, manager, true);
  one_model = false;
  const Term_* result = manager->get_false_term();
  const Term_* f = to_nnf(formula);
  const std::vector<const Term_*> vs(vars.begin(), vars.end());
  Model model;
  solver.assert_formula(formula);
  for (int answer = solver.check(); answer != 0; answer = solver.check()) {
    // Reading a model after "unknown" would project whatever is left
    // over: the projection cannot be completed.
    if (answer != 1) {
      throw Exception("existential elimination: the solver could not decide the formula");
    }
    model.clear();
    for (auto it = solver.model_begin(), end = solver.model_end(); it != end; ++it) {
      const auto& entry = *it;
      model[entry.first] = entry.second;
    }
    for (const Term_* v : vs) {
      if (model.find(v) == model.end()) {
        // The model listing may leave out a variable, but mb_elim looks up every one without
        // checking, so missing values are requested from the solver.
        model[v] = solver.get_model_value(v);
      }
    }
    // A copy for each round, because mb_elim sorts its list in place.
    std::vector<const Term_*> order = vs;
    const Term_* p = mb_elim(order, f, model);
    result = manager->make_or(result, p);
    // Excludes everything the projection covers, not just the current model, so the next model
    // must come from a part not yet in the result.
    solver.assert_formula(manager->make_not(p));
  }
  return result;
}

}  // namespace zolt::existelim
