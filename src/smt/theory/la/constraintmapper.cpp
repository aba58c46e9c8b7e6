// The constraint mapper: linear constraints as bounds on problem or slack
// variables, slack rows told to the simplex solver, and their retraction in
// stack order.

#include "smt/theory/la/constraintmapper.h"

#include "smt/theory/dl/dlsolver.h"
#include "smt/terms/signature.h"

#include <algorithm>

namespace zolt::la {
namespace {

// A constraint without a relation stays without one on the other side.
LinearTerm::op flip(LinearTerm::op o) { return o == LinearTerm::NONE ? o : LinearTerm::flip_op(o); }

}  // namespace

// Turns each linear constraint into a bound on a single variable, which the simplex solver and,
// when given, the difference logic solver can take. A left side that is not simple gets a slack
// variable standing for it, and constraints with the same left side, or its negation, can share
// that slack. Telling a constraint first maps it to a slack, then tells the defining row, then the
// bound. Only the constraint that created a slack is recorded as its holder, and retracting it
// destroys the slack, so constraints must be retracted in the reverse order of telling.
uint64_t ConstraintMapper::Equation_hash_eq::operator()(const Equation* e) const {
  uint64_t h = 0;
  for (const Equation::VarCoeff& vc : *e) {
    const uint64_t x = static_cast<uint64_t>(static_cast<int64_t>(vc.var));
    h ^= vc.coeff.hash() + x + (h << 6) + (h >> 2);
  }
  return h;
}

// Equality is by content in iteration order, so a lookup may use the address of a caller's
// equation that was never stored.
bool ConstraintMapper::Equation_hash_eq::operator()(const Equation* a, const Equation* b) const {
  if (a->size() != b->size()) {
    return false;
  }
  for (auto i = a->begin(), j = b->begin(); i != a->end(); ++i, ++j) {
    if (i->var != j->var || !(i->coeff == j->coeff)) {
      return false;
    }
  }
  return true;
}

ConstraintMapper::ConstraintMapper(LinearTermMapper* mapper) : mapper(mapper) {}

// slack_equation owns the equations; equation_slack uses the same pointers as keys and must not
// free them.
ConstraintMapper::~ConstraintMapper() {
  for (auto& kv : slack_equation) {
    delete kv.second;
  }
}

// Looks at the two sides of the atom itself. Without a term or two children the answer is false,
// and strict relations then keep a strict bound.
bool ConstraintMapper::constraint_is_int(const LinearTerm& term) const {
  const Term_* t = term.term;
  if (!t || t->get_arity() < 2) {
    return false;
  }
  const Type* int_type = mapper->get_term_manager()->get_int_type();
  return t->get_child(0)->get_symbol()->get_output_type() == int_type &&
         t->get_child(1)->get_symbol()->get_output_type() == int_type;
}

// Keeps all_vars sorted and free of duplicates, which the binary searches here and in
// remove_vars_upto rely on.
void ConstraintMapper::insert_var(int v) {
  auto it = std::lower_bound(all_vars.begin(), all_vars.end(), v);
  if (it == all_vars.end() || *it != v) {
    all_vars.insert(it, v);
  }
}

// Removes v and everything above it, not below: from {1, 4, 7, 9}, v = 7 leaves {1, 4}.
void ConstraintMapper::remove_vars_upto(int v) {
  all_vars.erase(std::lower_bound(all_vars.begin(), all_vars.end(), v), all_vars.end());
}

void ConstraintMapper::free_vars_upto(int v) {
  if (!all_vars.empty() && all_vars.back() >= v) {
    remove_vars_upto(v);
  }
}

// v must be a slack that is still in the table, since the lookup has no answer for an absent one.
Equation* ConstraintMapper::get_equation(int v) const { return slack_equation.find(v)->second; }

int ConstraintMapper::get_constraint(int v) const { return slack_def.find(v)->second; }

// The caller owns the returned vector.
std::vector<int>* ConstraintMapper::get_all_equation_vars() const {
  auto* out = new std::vector<int>();
  for (const auto& kv : slack_equation) {
    out->push_back(kv.first);
  }
  return out;
}

// The result is 0 when the bound can go on the variable itself, s when slack s equals the left
// side, and -s when s equals its negation. A reused slack is not recorded for c, so that c's
// retraction leaves it alone.
int ConstraintMapper::map_constraint(int c, LinearTerm& term) {
  auto known = constraint_slack.find(c);
  if (known != constraint_slack.end()) {
    return known->second;
  }
  for (const Equation::VarCoeff& e : term.lhs) {
    insert_var(e.var);
  }
  // With proofs, an equality or disequality keeps a slack of its own
  // orientation: its two halves must be named as they were told.
  const bool exempt = proof_logging && (term.relation == LinearTerm::EQ || term.relation == LinearTerm::NEQ);
  if (!exempt && term.lhs.is_simple()) {
    return 0;
  }
  auto same = equation_slack.find(&term.lhs);
  if (same != equation_slack.end()) {
    return same->second;
  }
  Equation* f = new Equation();
  for (const Equation::VarCoeff& e : term.lhs) {
    f->add_var(e.coeff, e.var);
  }
  if (!exempt) {
    // f is negated only for the lookup and negated back below, because the stored key must have
    // the orientation of the term.
    f->mult(QNumber(-1L));
    auto opposite = equation_slack.find(f);
    if (opposite != equation_slack.end()) {
      const int s = opposite->second;
      delete f;
      return -s;
    }
    f->mult(QNumber(-1L));
  }
  const int s = mapper->next_var++;
  slack_equation[s] = f;
  equation_slack[f] = s;
  slack_def[s] = next_def--;
  constraint_slack[c] = s;
  return s;
}

bool ConstraintMapper::tell_constraint(Solver* solver, int c, LinearTerm& term, dl::Solver* dl) {
  return tell_constraint(solver, c, term, constraint_is_int(term), dl);
}

bool ConstraintMapper::tell_constraint(Solver* solver, int c, LinearTerm& term, bool is_int, dl::Solver* dl) {
  if (holds(solver, c)) {
    return false;
  }
  const int s = map_constraint(c, term);
  int v;
  QNumber k = term.rhs;
  LinearTerm::op op = term.relation;
  if (s > 0) {
    // The row says left side - s = 0 with s basic. It is built on a copy: adding s to the stored
    // equation would change a key of equation_slack.
    Equation row(*get_equation(s));
    row.add_var(QNumber(-1L), s);
    row.change_basic_var(s);
    solver->tell_equation(get_constraint(s), row);
    v = s;
  } else if (s < 0) {
    // The slack has the opposite sign, so the constant and the relation both turn. If s stands for
    // x + y, then -x - y <= -3 becomes s >= 3.
    v = -s;
    k = k.neg();
    op = flip(op);
  } else {
    const Equation::VarCoeff& e = *term.lhs.begin();
    v = e.var;
    // A negative coefficient turns the bound in the same way: -x <= 4 becomes x >= -4.
    if (e.coeff.sign() < 0) {
      k = k.neg();
      op = flip(op);
    }
  }
  const QNumber one(1L);
  const Equation* row = s != 0 ? get_equation(v) : nullptr;
  switch (op) {
    case LinearTerm::LT: {
      // Over integers x < 5 is told as x <= 4; otherwise the -1 in the second component keeps the
      // bound strict at 5.
      const DNumber b = is_int ? DNumber(k - one) : DNumber(k, -1);
      solver->tell_upper_bound(c, v, b);
      if (dl) {
        dl->tell_upper_bound(c, v, row, b);
      }
      break;
    }
    case LinearTerm::LE:
      solver->tell_upper_bound(c, v, DNumber(k));
      if (dl) {
        dl->tell_upper_bound(c, v, row, DNumber(k));
      }
      break;
    case LinearTerm::EQ:
      solver->tell_equal_bound(c, v, DNumber(k));
      if (dl) {
        dl->tell_equal_bound(c, v, row, DNumber(k));
      }
      break;
    case LinearTerm::NEQ:
      solver->tell_diseq_bound(c, v, DNumber(k));
      if (dl) {
        dl->tell_diseq_bound(c, v, row, DNumber(k));
      }
      break;
    case LinearTerm::GE:
      solver->tell_lower_bound(c, v, DNumber(k));
      if (dl) {
        dl->tell_lower_bound(c, v, row, DNumber(k));
      }
      break;
    case LinearTerm::GT: {
      const DNumber b = is_int ? DNumber(k + one) : DNumber(k, 1);
      solver->tell_lower_bound(c, v, b);
      if (dl) {
        dl->tell_lower_bound(c, v, row, b);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

// If c1 created slack 7 and c2 reuses it, c2 has to go first, because retracting c1 deletes the
// equation of 7. A constraint that created no slack only loses its bounds. Either solver may be
// null.
void ConstraintMapper::retract_constraint(Solver* solver, int c, dl::Solver* dl) {
  auto known = constraint_slack.find(c);
  if (known != constraint_slack.end()) {
    const int s = known->second;
    const int e = slack_def.find(s)->second;
    if (solver) {
      solver->retract_equation(e, s);
    }
    // Hands the definition number back, which matches the right slack only if the newest one goes
    // first.
    ++next_def;
    slack_def.erase(s);
    constraint_slack.erase(c);
    if (solver) {
      // With next_var at 10 and s at 7 this erases 9, 8 and 7; next_var is read before the mapper
      // is asked to free those variables.
      for (int v = mapper->next_var - 1; v >= s; --v) {
        solver->interface_vars_.erase(v);
      }
    }
    mapper->free_vars_upto(s);
    remove_vars_upto(s);
    Equation* f = slack_equation.find(s)->second;
    // The table hashes and compares through the pointer, so the entry must go while f is still
    // alive.
    equation_slack.erase(f);
    slack_equation.erase(s);
    delete f;
  }
  if (solver && holds(solver, c)) {
    solver->retract_bound(c);
  }
  if (dl && dl->has_constraint(c)) {
    dl->retract_bound(c);
  }
}

}  // namespace zolt::la
