// The interpolation mapper over the LA term mapper and the adapter's
// interface-equality constraints.

#include "smt/theory/laz/laitpmapper.h"
#include "smt/theory/laz/lainterpolator.h"

namespace zolt::la {

// The map of interface equalities is held by reference: it must outlive this object, and entries
// put in later are seen by the lookups below.
LaItpMapper::LaItpMapper(TermManager* mgr, LinearTermMapper* mapper, hsh::HashMap<int, TheoryEq*>& eq_constraints)
    : mgr(mgr), mapper(mapper), eq_constraints(eq_constraints) {}

// Fake constraints are not looked up here, so an index with neither a literal in the term mapper
// nor an entry in eq_constraints throws, where to_lit would give tlit_Undef.
LinearTerm LaItpMapper::linear_term(int c) {
  if (c > 0 && mapper->constraint_to_lit(c) != tlit_Undef) {
    return mapper->linear_term(c);
  }
  auto it = eq_constraints.find(c);
  if (it != eq_constraints.end()) {
    // Linearised afresh each time: nothing of it is kept.
    return mapper->make_linear(make_interface_equality(mgr, it->second->lhs(), it->second->rhs()), false);
  }
  throw Interpolator::error("unknown constraint in the ItpMapper");
}

LinearTerm LaItpMapper::make_linear(TheoryLit l) { return mapper->make_linear(tlit_atom(l), tlit_negated(l)); }

// A real index wins over a fake one, and 0 means that the literal has neither.
int LaItpMapper::to_constraint(TheoryLit l) {
  const int c = mapper->lit_to_constraint(l);
  if (c != 0) {
    return c;
  }
  auto it = lit_fake_constraints.find(l);
  return it == lit_fake_constraints.end() ? 0 : it->second;
}

TheoryLit LaItpMapper::to_lit(int c) {
  // The zero constraint -1 is negative but never handed out as a fake, so it gives tlit_Undef.
  if (c < 0) {
    auto it = fake_constraint_lits.find(c);
    return it == fake_constraint_lits.end() ? tlit_Undef : it->second;
  }
  if (c > 0) {
    const TheoryLit l = mapper->constraint_to_lit(c);
    if (l != tlit_Undef) {
      return l;
    }
  }
  auto it = eq_constraints.find(c);
  if (it != eq_constraints.end()) {
    return mk_tlit(make_interface_equality(mgr, it->second->lhs(), it->second->rhs()));
  }
  return tlit_Undef;
}

const Term_* LaItpMapper::to_term(int v) {
  if (v >= 0) {
    return mapper->term(v);
  }
  auto it = fake_var_terms.find(v);
  return it == fake_var_terms.end() ? nullptr : it->second;
}

// With allow_fake false a term known only through a fake variable gives 0, as an unknown one does.
int LaItpMapper::to_variable(const Term_* t, bool allow_fake) {
  const int v = mapper->variable(t, true);
  if (v != 0 || !allow_fake) {
    return v;
  }
  auto it = term_fake_vars.find(t);
  return it == term_fake_vars.end() ? 0 : it->second;
}

int LaItpMapper::new_fake_constraint(TheoryLit l) {
  // The first call gives -2, the next -3. Each call takes a new index, even for a literal that has
  // one.
  const int c = next_fake_constraint--;
  fake_constraint_lits[c] = l;
  // The first fake constraint of a literal stays its answer.
  lit_fake_constraints.insert(std::make_pair(l, c));
  return c;
}

// Unlike constraints, a term keeps one fake variable, so its occurrences in different equations
// can cancel.
int LaItpMapper::get_fake_variable(const Term_* t) {
  auto it = term_fake_vars.find(t);
  if (it != term_fake_vars.end()) {
    return it->second;
  }
  const int v = next_fake_var--;
  fake_var_terms[v] = t;
  term_fake_vars[t] = v;
  return v;
}

}  // namespace zolt::la
