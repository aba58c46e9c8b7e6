// Linearisation of arithmetic atoms and terms over LA variables, and the
// numbering of constraints with their link to theory literals.

#include "smt/theory/la/termmapper.h"
#include "kit/Assert.h"

#include "smt/terms/termstream.h"

#include <algorithm>

namespace zolt::la {

// Flattens atoms and terms into linear forms over numbered variables and gives atoms constraint
// indices. make_linear does the flattening and asks variable() for an index at each leaf;
// do_map_term finds or allocates the index of a polarity and calls make_linear when the caller
// wants the form. map_constr_to_lit then ties index and literal together in both directions.
// Clients share the two counters, so releases must run in reverse order of allocation, or an index
// still in use would be handed out again.
LinearTermMapper::LinearTermMapper(TermManager* mgr) : term_manager(mgr) {}

LinearTermMapper::~LinearTermMapper() {}

void LinearTermMapper::set_logger(Logger* l) {
  own_logger.reset();
  logger = l;
}

Logger& LinearTermMapper::log(int level) {
  // The logger drops the prefix itself when the message is not shown.
  return (*logger)("MAPPER") << loglevel(level) << "MAPPER - ";
}

// ---------------------------------------------------------------------------
// Variables

int LinearTermMapper::variable(const Term_* t, bool lookup_only) {
  auto it = term_to_var.find(t);
  if (it != term_to_var.end()) {
    return it->second;
  }
  if (lookup_only) {
    return 0;
  }
  int v = next_var++;
  term_to_var[t] = v;
  var_to_term[v] = t;
  return v;
}

// Rebinding keeps the two maps inverse to each other. If t had 3 and 7 stood for u,
// set_variable(7, t) erases the entries of 3 and u before binding 7 to t. next_var is not moved,
// so reserving v is up to the caller.
void LinearTermMapper::set_variable(int v, const Term_* t) {
  auto old_var = term_to_var.find(t);
  if (old_var != term_to_var.end() && old_var->second != v) {
    var_to_term.erase(old_var->second);
  }
  auto old_term = var_to_term.find(v);
  if (old_term != var_to_term.end() && old_term->second != t) {
    term_to_var.erase(old_term->second);
  }
  term_to_var[t] = v;
  var_to_term[v] = t;
}

const Term_* LinearTermMapper::term(int v) const {
  auto it = var_to_term.find(v);
  return it != var_to_term.end() ? it->second : nullptr;
}

void LinearTermMapper::free_vars_upto(int v) {
  // Newest first, so the product variables leave from the back.
  for (int i = next_var - 1; i >= v; --i) {
    auto it = var_to_term.find(i);
    if (it != var_to_term.end()) {
      term_to_var.erase(it->second);
      var_to_term.erase(i);
    }
    // Products are appended as their variables are made, in increasing order, so comparing the
    // last entry with i is enough.
    if (!nonlinear_vars.empty() && nonlinear_vars.back() == i) {
      nonlinear_vars.pop_back();
    }
  }
  next_var = v;
  lowest_freed = std::min(lowest_freed, v);
}

// ---------------------------------------------------------------------------
// Linearisation

LinearTerm::op LinearTermMapper::get_op(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  if (term_manager->is_equality(s)) {
    return LinearTerm::EQ;
  }
  if (s == term_manager->get_rat_leq_symbol() || s == term_manager->get_int_leq_symbol()) {
    return LinearTerm::LE;
  }
  const Type* out = s->get_output_type();
  if (out == term_manager->get_real_type()) {
    return LinearTerm::NONE;
  }
  if (out != term_manager->get_int_type()) {
    throw error(std::string("unsupported symbol: ") + s->get_name());
  }
  return LinearTerm::NONE;
}

LinearTerm LinearTermMapper::make_linear(const Term_* t, bool negated, bool* integral) {
  TermManager& m = *term_manager;
  LinearTerm::op r = get_op(t);
  if (negated) {
    r = LinearTerm::invert_op(r);
  }
  LinearTerm res;
  res.term = t;
  res.negated = negated;
  res.relation = r;

  // An explicit stack: long sums do not deepen the call stack. An atom
  // a op b is read as a - b op 0.
  std::vector<std::pair<const Term_*, QNumber>> todo;
  // For 2*x + 3 <= y the stack starts with the left side times 1 and the right side times -1; the
  // loop ends with lhs 2*x - y and rhs -3.
  if (t->get_symbol()->get_output_type() == m.get_bool_type()) {
    todo.emplace_back(t->get_child(0), QNumber(1));
    todo.emplace_back(t->get_child(1), QNumber(-1));
  } else {
    todo.emplace_back(t, QNumber(1));
  }
  bool all_int = true;
  QNumber n;
  while (!todo.empty()) {
    const Term_* s = todo.back().first;
    QNumber c = std::move(todo.back().second);
    todo.pop_back();
    const Symbol* sym = s->get_symbol();
    const Type* sort = sym->get_output_type();
    if (sort != m.get_int_type() && sort != m.get_real_type()) {
      throw error("unknown term type: " + s->to_str());
    }
    if (m.is_number(sym, &n)) {
      // Constants cross the relation, hence the minus. They leave all_int alone, so a fractional
      // constant beside integer leaves still allows tightening.
      res.rhs -= c * n;
      continue;
    }
    int v = 0;
    if (sym == m.get_rat_plus_symbol() || sym == m.get_int_plus_symbol()) {
      todo.emplace_back(s->get_child(0), c);
      todo.emplace_back(s->get_child(1), std::move(c));
      continue;
    }
    if (sym == m.get_rat_times_symbol() || sym == m.get_int_times_symbol()) {
      // The numeral must stand directly under the product. In (2*3)*x neither factor is one, so
      // the whole product becomes a single leaf.
      if (m.is_number(s->get_child(0)->get_symbol(), &n)) {
        todo.emplace_back(s->get_child(1), c * n);
        continue;
      }
      if (m.is_number(s->get_child(1)->get_symbol(), &n)) {
        todo.emplace_back(s->get_child(0), c * n);
        continue;
      }
      // A non-linear product is one leaf.
      v = variable(s, true);
      if (v == 0) {
        v = variable(s, false);
        nonlinear_vars.push_back(v);
      }
    } else {
      SymbolTag::tag tag = m.get_tag(sym);
      // A sum or product the branches above did not recognise must not pass as a plain variable.
      // Variables made earlier in the walk stay mapped after the throw, unless the call came
      // through get_linear.
      if (tag == SymbolTag::PLUS || tag == SymbolTag::TIMES) {
        throw error("unsupported term: " + s->to_str());
      }
      v = variable(s, false);
    }
    res.lhs.add_var(c, v);
    if (sort != m.get_int_type()) {
      all_int = false;
    }
  }

  if (integral != nullptr) {
    *integral = all_int;
  }
  // Over integer leaves a strict or non-strict bound tightens to an
  // integral one. The bound is only integral in the scale of integral
  // coefficients, so fractional coefficients are cleared first
  // (x/2 <= 1/2 is x <= 1, not x/2 <= 0).
  if (all_int && (res.relation == LinearTerm::LE || res.relation == LinearTerm::GT)) {
    // The scale covers the coefficients but not rhs, whose leftover fraction is floored away. For
    // x/2 + y/3 <= 3/4 it is 6, giving 3*x + 2*y <= 9/2 and then <= 4.
    QNumber scale(1);
    for (const Equation::VarCoeff& e : res.lhs) {
      if (!e.coeff.is_integer()) {
        scale = lcm(scale, e.coeff.get_den());
      }
    }
    if (scale != 1L) {
      res.lhs.mult(scale);
      res.rhs *= scale;
    }
    if (res.relation == LinearTerm::LE) {
      res.rhs = res.rhs.floor();
    } else {
      // For an integer, above r means at least floor(r) + 1: x > 3/2 and x > 1 both become x >= 2.
      res.relation = LinearTerm::GE;
      res.rhs = res.rhs.floor() + 1L;
    }
  }
  return res;
}

// integral must be the flag make_linear reported for this same atom. If it is true, rhs is already
// floored and adding 1 is exact; if false, the bound stays and <= turns into >.
LinearTerm LinearTermMapper::negation_of(const LinearTerm& pos, bool integral) {
  TELD_ASSERT(!pos.negated && (pos.relation == LinearTerm::EQ || pos.relation == LinearTerm::LE));
  LinearTerm res = pos;
  res.negated = true;
  if (pos.relation == LinearTerm::EQ) {
    res.relation = LinearTerm::NEQ;
  } else if (!integral) {
    res.relation = LinearTerm::GT;
  } else {
    // pos is lhs <= r with r integral (make_linear floored it in the scale
    // that clears the fractions): its negation lhs > r is lhs >= r + 1.
    res.relation = LinearTerm::GE;
    res.rhs += 1L;
  }
  return res;
}

bool LinearTermMapper::get_linear(const Term_* t, LinearTerm& out) {
  // The variables made for t go again on every way out, a linearisation
  // error included: a caller that only wanted to look must not find the
  // index space raised.
  struct Restore {
    LinearTermMapper& self;
    int old;
    ~Restore() {
      if (self.next_var > old) {
        self.free_vars_upto(old);
      }
    }
  } restore{*this, next_var};
  out = make_linear(t, false);
  // The comparison is evaluated before restore's destructor runs, so it still sees the raised
  // counter. On false, out mentions variables that have just been released.
  return next_var == restore.old;
}

// ---------------------------------------------------------------------------
// Constraint indices

void LinearTermMapper::write_lit(const Term_* atom, bool negated) {
  if (negated) {
    *logger << "(not " << outterm(term_manager, atom) << ")";
  } else {
    *logger << outterm(term_manager, atom);
  }
}

int LinearTermMapper::map_term(const Term_* t, bool negated, LinearTerm* out, bool link, bool* integral) {
  int c = do_map_term(t, negated, out, integral);
  if (link) {
    map_constr_to_lit(c, mk_tlit(t, negated));
  }
  return c;
}

int LinearTermMapper::map_negation(const Term_* t, const LinearTerm& pos, bool integral, LinearTerm* out, bool link) {
  const LinearTerm neg = negation_of(pos, integral);
  // With assertions active this walks the atom again and compares the printed forms, so a change
  // to the tightening in make_linear must be mirrored in negation_of.
  TELD_ASSERT(neg.to_str() == make_linear(t, true).to_str());
  int c = do_map_term(t, true, out, nullptr, &neg);
  if (link) {
    map_constr_to_lit(c, mk_tlit(t, true));
  }
  return c;
}

int LinearTermMapper::do_map_term(const Term_* t, bool negated, LinearTerm* out, bool* integral,
                                  const LinearTerm* given) {
  // An atom has one entry with two slots, first for the positive and second for the negated
  // polarity; 0 marks a polarity without an index. integral is written only when out is given and
  // no ready form is passed in.
  auto it = atom_constraints.find(t);
  if (it != atom_constraints.end()) {
    if (out) {
      *out = given != nullptr ? *given : make_linear(t, negated, integral);
    }
    std::size_t slot = negated ? it->second.second : it->second.first;
    if (slot != 0) {
      return static_cast<int>(slot);
    }
  }
  int c = next_constraint++;
  std::pair<std::size_t, std::size_t>& entry = atom_constraints[t];
  (negated ? entry.second : entry.first) = static_cast<std::size_t>(c);
  if (out) {
    *out = given != nullptr ? *given : make_linear(t, negated, integral);
  }
  log(2) << "term: ";
  write_lit(t, negated);
  if (out) {
    *logger << " mapped to: " << *out << " (constr: " << c << ")" << endlog;
  } else {
    *logger << " mapped to: NULL (constr: " << c << ")" << endlog;
  }
  return c;
}

int LinearTermMapper::map_teq(const TheoryEq* teq, LinearTerm* out) {
  // The key is the pair of terms, not the TheoryEq object: another object with the same sides in
  // the same order shares the index, while swapped sides get their own.
  TEqKey key{teq->lhs(), teq->rhs()};
  int c;
  auto it = teq_constraints.find(key);
  if (it != teq_constraints.end()) {
    c = it->second;
  } else {
    c = next_constraint++;
    teq_constraints[key] = c;
  }
  if (out) {
    *out = make_linear(make_interface_equality(term_manager, key.left, key.right), false);
  }
  return c;
}

void LinearTermMapper::map_constr_to_lit(int c, TheoryLit lit) {
  std::size_t i = static_cast<std::size_t>(c);
  // Doubling keeps repeated linking cheap, and new slots read as unlinked. At size 4, index 4
  // grows the vector to 8.
  if (i >= constraint_lits.size()) {
    constraint_lits.resize(std::max(i + 1, 2 * constraint_lits.size()), tlit_Undef);
  }
  constraint_lits[i] = lit;
  lit_constraints[lit] = c;
}

TheoryLit LinearTermMapper::constraint_to_lit(int c) const {
  std::size_t i = static_cast<std::size_t>(c);
  return i < constraint_lits.size() ? constraint_lits[i] : tlit_Undef;
}

int LinearTermMapper::lit_to_constraint(TheoryLit lit) const {
  auto it = lit_constraints.find(lit);
  return it != lit_constraints.end() ? it->second : 0;
}

bool LinearTermMapper::is_mapped(const Term_* t) const { return atom_constraints.find(t) != atom_constraints.end(); }

LinearTerm LinearTermMapper::linear_term(int c) {
  // c must be linked, because atom and polarity are recovered from its literal. The form is
  // computed afresh and may allocate variables.
  TheoryLit lit = constraint_to_lit(c);
  return make_linear(tlit_atom(lit), tlit_negated(lit));
}

void LinearTermMapper::unmap_term(const Term_* t) {
  log(2) << "unmapping term: " << outterm(term_manager, t) << endlog;
  auto it = atom_constraints.find(t);
  if (it == atom_constraints.end()) {
    return;
  }
  const std::size_t p = it->second.first;
  const std::size_t n = it->second.second;
  TELD_ASSERT(static_cast<int>(std::max(p, n)) == next_constraint - 1 &&
              "constraint indices are given back newest first");
  for (std::size_t c : {p, n}) {
    if (c != 0 && c < constraint_lits.size() && constraint_lits[c] != tlit_Undef) {
      // The literal in the slot is the key of the reverse map, so it is used there before the slot
      // is cleared.
      lit_constraints.erase(constraint_lits[c]);
      constraint_lits[c] = tlit_Undef;
    }
  }
  // Both polarities go at once: with p = 5 and n = 6 the counter drops from 7 to 5.
  next_constraint = static_cast<int>(p != 0 ? p : n);
  atom_constraints.erase(t);
}

void LinearTermMapper::unmap_teq(const TheoryEq* teq) {
  log(2) << "unmapping theory eq: " << static_cast<const void*>(teq) << endlog;
  TEqKey key{teq->lhs(), teq->rhs()};
#ifndef NDEBUG
  auto it = teq_constraints.find(key);
  TELD_ASSERT((it == teq_constraints.end() || it->second == next_constraint - 1) &&
              "constraint indices are given back newest first");
#endif
  --next_constraint;
  teq_constraints.erase(key);
}

// Moves the counter and nothing else, which suits borrowed indices that have no atom, equality or
// literal recorded.
void LinearTermMapper::free_constraint([[maybe_unused]] int c) {
  TELD_ASSERT(c == next_constraint - 1 && "constraint indices are given back newest first");
  --next_constraint;
}

}  // namespace zolt::la
