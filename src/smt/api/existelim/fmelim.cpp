// Fourier-Motzkin projection of one model cube at a time: equality
// substitution, elimination of the connected variables and removal of
// redundant constraints with a private simplex solver.
#include "smt/api/existelim/fmelim.h"

#include "smt/terms/symboltag.h"
#include "smt/terms/termstream.h"
#include "smt/terms/termvisitor.h"
#include "smt/theory/la/constraintmapper.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace zolt::existelim {

using la::LinearTerm;

// The constants are recorded twice: elim_terms holds them as terms, Booleans included, for tests
// on whole literals, and elim_vars holds the mapper indices of the non-Boolean ones, for tests
// inside linear constraints.
FMElim::FMElim(TermManager* tm, Logger* log, const Term_*, const std::vector<const Term_*>& vars, bool keep_diseqs,
               bool split_eqs)
    : term_manager(tm), logger(log), mapper(tm), keep_disequalities(keep_diseqs), split_equalities(split_eqs) {
  for (const Term_* v : vars) {
    elim_terms.insert(v);
  }
  for (const Term_* v : vars) {
    if (v->get_symbol()->get_output_type() != term_manager->get_bool_type()) {
      elim_vars.insert(mapper.variable(v, false));
    }
  }
}

FMElim::~FMElim() {
  for (LinearTerm* lt : owned_terms) {
    delete lt;
  }
}

// The unique_ptr keeps the new term until the set has taken it, so an insert that throws does not
// leak it. Terms made here live until delete_linear or the destructor frees them.
LinearTerm* FMElim::new_owned() {
  auto owned = std::make_unique<LinearTerm>();
  LinearTerm* lt = owned.get();
  owned_terms.insert(lt);
  owned.release();
  return lt;
}

// The cached term is shared by later cubes that contain the same constraint, so callers must not
// change it. Its entry in cached_ids is what makes delete_linear leave it alone.
LinearTerm* FMElim::get_linear(int index) {
  auto it = linear_cache.find(index);
  if (it != linear_cache.end()) {
    return it->second;
  }
  LinearTerm copy = mapper.linear_term(index);
  LinearTerm* lt = new_owned();
  *lt = copy;
  linear_cache[index] = lt;
  cached_ids[lt] = index;
  return lt;
}

// Only equality and <= atoms are built, so a strict relation becomes a negated <=: sum < 3 is
// written as not (3 <= sum), and sum > 3 as not (sum <= 3).
const Term_* FMElim::get_term(const LinearTerm* lt, bool) {
  TermManager& m = *term_manager;
  const Term_* sum = m.make_number(0);
  for (const auto& e : lt->lhs) {
    sum = m.make_plus(sum, m.make_times(m.make_number(e.coeff), mapper.term(e.var)));
  }
  const Term_* c = m.make_number(lt->rhs);
  switch (lt->relation) {
    case LinearTerm::LT:
      return m.make_not(m.make_leq(c, sum));
    case LinearTerm::LE:
      return m.make_leq(sum, c);
    case LinearTerm::EQ:
      return m.make_equal(sum, c);
    case LinearTerm::GE:
      return m.make_leq(c, sum);
    case LinearTerm::GT:
      return m.make_not(m.make_leq(sum, c));
    default:
      return nullptr;
  }
}

// The sign is given as if the constraint were written with <= or <, so 2x >= 4 yields -2 for x. A
// positive result thus means an upper bound on the variable and a negative one a lower bound. The
// binary search needs the coefficients sorted by variable; an absent variable yields 0.
QNumber FMElim::get_coeff(int var, const LinearTerm* lt) {
  const auto& cs = lt->lhs.get_coeffs();
  auto it =
      std::lower_bound(cs.begin(), cs.end(), var, [](const la::Equation::VarCoeff& e, int v) { return e.var < v; });
  if (it == cs.end() || it->var != var) {
    return QNumber(0L);
  }
  return lt->relation == LinearTerm::GE || lt->relation == LinearTerm::GT ? it->coeff.neg() : it->coeff;
}

// Cached terms are skipped because linear_cache still points to them. Erasing from owned_terms
// first means that a pointer is freed once at most.
void FMElim::delete_linear(LinearTerm* lt) {
  if (cached_ids.count(lt)) {
    return;
  }
  if (owned_terms.erase(lt)) {
    delete lt;
  }
}

// True only when the atom itself is one of the listed constants, which is the case of a Boolean
// literal. An arithmetic atom over eliminated variables yields false here; has_vars_to_eliminate
// looks inside the term.
bool FMElim::all_vars_to_eliminate(TheoryLit lit) const { return elim_terms.count(tlit_atom(lit)) != 0; }

namespace {

// Stops at the first variable to eliminate; every shared subterm is entered
// once, so the walk stays linear in the size of the DAG.
struct ElimVarFinder {
  TermManager* m;
  const hsh::HashSet<const Term_*>* elim;
  bool found = false;
  int visit(const Term_* t, bool pre) {
    if (!pre) {
      return 2;
    }
    if (m->is_constant(t->get_symbol())) {
      if (elim->count(t)) {
        found = true;
        return 0;
      }
      return 1;
    }
    return 2;
  }
};

bool is_strict(LinearTerm::op o) { return o == LinearTerm::LT || o == LinearTerm::GT; }

}  // namespace

bool FMElim::has_vars_to_eliminate(TheoryLit lit) {
  ElimVarFinder finder{term_manager, &elim_terms};
  TermVisitor<ElimVarFinder> walk(&finder, true);
  walk.visit(tlit_atom(lit), true);
  return finder.found;
}

// An index without an entry is its own root. Only the starting index is relinked straight to the
// root, which also enters it in the map.
int FMElim::uf_find(int a) {
  int r = a;
  for (auto it = uf_parent.find(r); it != uf_parent.end() && it->second != r; it = uf_parent.find(r)) {
    r = it->second;
  }
  uf_parent[a] = r;
  return r;
}

// The smaller root wins, so the representative of a class is its smallest index whatever the order
// of the unions. With equal roots the root is linked to itself, which ends the loop in uf_find.
void FMElim::uf_union(int a, int b) {
  const int ra = uf_find(a);
  const int rb = uf_find(b);
  if (ra < rb) {
    uf_parent[rb] = ra;
  } else {
    uf_parent[ra] = rb;
  }
}

std::size_t FMElim::VarPriority::getsize(const ConstraintList& list) const {
  std::size_t n = 0;
  for (LinearTerm* lt : list) {
    n += retired.count(lt) ? 0 : 1;
  }
  return n;
}

// For the standard heap functions true means that a ranks below b, so the comparisons look
// reversed: with 5 live constraints for a and 2 for b the result is true and b comes out first. A
// variable without an occurrence list ranks last. The answer depends on occurrences and retired,
// so a change to either one calls for a new make_heap.
bool FMElim::VarPriority::operator()(int a, int b) const {
  auto ia = occurrences.find(a);
  auto ib = occurrences.find(b);
  const bool ha = ia != occurrences.end();
  const bool hb = ib != occurrences.end();
  if (ha != hb) {
    return !ha;
  }
  if (ha) {
    const std::size_t ca = getsize(ia->second);
    const std::size_t cb = getsize(ib->second);
    if (ca != cb) {
      return ca > cb;
    }
  }
  return a > b;
}

// Reversed for the same reason: the heap yields the shortest equality, then the one with smaller
// variable indices, then the smaller right-hand side. Coefficients take no part.
bool FMElim::LinearEq_lt::operator()(const LinearTerm* a, const LinearTerm* b) const {
  if (a->lhs.size() != b->lhs.size()) {
    return a->lhs.size() > b->lhs.size();
  }
  for (auto ia = a->lhs.begin(), ib = b->lhs.begin(); ia != a->lhs.end(); ++ia, ++ib) {
    if (ia->var != ib->var) {
      return ia->var > ib->var;
    }
  }
  return b->rhs < a->rhs;
}

// Compares contents and not addresses, so the order does not depend on where the terms were
// allocated. It also decides which constraint the redundancy pass tries to remove first.
bool FMElim::LinearTerm_lt::operator()(const LinearTerm* a, const LinearTerm* b) const {
  if (a->relation != b->relation) {
    return a->relation < b->relation;
  }
  if (a->lhs.size() != b->lhs.size()) {
    return a->lhs.size() < b->lhs.size();
  }
  for (auto ia = a->lhs.begin(), ib = b->lhs.begin(); ia != a->lhs.end(); ++ia, ++ib) {
    if (ia->var != ib->var) {
      return ia->var < ib->var;
    }
    if (!(ia->coeff == ib->coeff)) {
      return ia->coeff < ib->coeff;
    }
  }
  return a->rhs < b->rhs;
}

// A true entry marks a literal to drop. A negated equality survives only if disequalities are kept
// and it mentions nothing to eliminate, since the pairwise elimination works on bounds. A literal
// on an eliminated Boolean can go because some value of that constant satisfies it.
std::vector<bool> FMElim::minimize_model(const std::vector<TheoryLit>& cube) {
  std::vector<bool> mask(cube.size(), false);
  for (std::size_t i = 0; i < cube.size(); ++i) {
    const TheoryLit l = cube[i];
    if (term_manager->is_equality(tlit_atom(l)->get_symbol()) && tlit_negated(l)) {
      mask[i] = !(keep_disequalities && !has_vars_to_eliminate(l));
    } else if (all_vars_to_eliminate(l)) {
      mask[i] = true;
    }
  }
  return mask;
}

// The constraint passed in must not be a >= or > one, because get_coeff would flip the sign of the
// factor. Example: with -p + y = 3, that is p = y - 3, the equality p + 2x = 5 has factor 1 and
// becomes 2x + y = 8.
void FMElim::eq_substitute_var(LinearTerm& lt, int var, const LinearTerm& definition) {
  const QNumber a = get_coeff(var, &lt);
  if (a.is_zero()) {
    return;
  }
  for (const auto& e : definition.lhs) {
    lt.lhs.add_var(a * e.coeff, e.var);
  }
  // The definition reads sum = k with p's coefficient -1, so adding a times
  // it to lt cancels p and moves a*k to the right-hand side.
  lt.rhs += a * definition.rhs;
}

// Turns the equalities into definitions, one pivot each, and empties the list. Each new definition
// is first rewritten with the earlier ones, so it holds no earlier pivot, though an earlier
// definition may hold a later pivot. That keeps the definitions free of cycles, and repeated
// substitution ends.
bool FMElim::get_eq_subst(std::vector<LinearTerm*>& equalities, hsh::HashMap<int, LinearTerm>& definitions) {
  LinearEq_lt lt_order;
  std::make_heap(equalities.begin(), equalities.end(), lt_order);
  while (!equalities.empty()) {
    std::pop_heap(equalities.begin(), equalities.end(), lt_order);
    LinearTerm w = *equalities.back();
    equalities.pop_back();
    for (bool again = true; again;) {
      again = false;
      for (const auto& e : w.lhs) {
        auto d = definitions.find(e.var);
        if (d != definitions.end() && !e.coeff.is_zero()) {
          // The index is copied and the loop left at once because the substitution changes the
          // coefficients being iterated over.
          const int x = e.var;
          eq_substitute_var(w, x, d->second);
          again = true;
          break;
        }
      }
    }
    if (w.lhs.empty()) {
      continue;
    }
    // 0 stands for no pivot yet. The first pass accepts only variables to eliminate, the second
    // any variable, so a kept variable becomes a pivot only when the equality has no eliminated
    // one left. A coefficient of 1 or -1 ends the search, as it needs no fractions.
    int pivot = 0;
    for (int pass = 0; pass < 2 && pivot == 0; ++pass) {
      for (const auto& e : w.lhs) {
        if (pass == 0 && !elim_vars.count(e.var)) {
          continue;
        }
        if (e.coeff.is_zero()) {
          continue;
        }
        pivot = e.var;
        if (e.coeff == QNumber(1L) || e.coeff == QNumber(-1L)) {
          break;
        }
      }
    }
    // Scales the equality so that the pivot's coefficient is -1, the form eq_substitute_var and
    // substitute rely on. For 2x + 4y = 6 with pivot x the factor is -1/2, which gives -x - 2y =
    // -3.
    const QNumber c = w.lhs.get_coefficient(pivot);
    const QNumber f = QNumber(-1L) / c;
    w.lhs.mult(f);
    w.rhs = w.rhs * f;
    w.relation = LinearTerm::EQ;
    definitions[pivot] = w;
  }
  return !definitions.empty();
}

// Makes a single pass and returns the same pointer when there was nothing to replace; the caller
// uses that to detect the end. With -p + y = 3, the constraint 3p <= 10 becomes 3y <= 19: k
// collects 3 * 3 and is added to 10. The input is left unchanged, as it may be a cached term.
LinearTerm* FMElim::substitute(LinearTerm* lt, const hsh::HashMap<int, LinearTerm>& definitions) {
  bool any = false;
  for (const auto& e : lt->lhs) {
    any = any || definitions.count(e.var) != 0;
  }
  if (!any) {
    return lt;
  }
  LinearTerm* r = new_owned();
  r->relation = lt->relation;
  QNumber k(0L);
  for (const auto& e : lt->lhs) {
    auto d = definitions.find(e.var);
    if (d == definitions.end()) {
      r->lhs.add_var(e.coeff, e.var);
      continue;
    }
    for (const auto& de : d->second.lhs) {
      if (de.var != e.var) {
        r->lhs.add_var(de.coeff * e.coeff, de.var);
      }
    }
    k += d->second.rhs * e.coeff;
  }
  r->rhs = k + lt->rhs;
  return r;
}

// Expands the other pivots inside one definition but leaves its own pivot in place, or the
// equation would cancel itself. The literal is written only on success, when no other variable to
// eliminate remains.
bool FMElim::should_keep_eq_subst(const hsh::HashMap<int, LinearTerm>& definitions, int pivot,
                                  const LinearTerm& definition, TheoryLit& lit) {
  LinearTerm w = definition;
  for (bool again = true; again;) {
    again = false;
    for (const auto& e : w.lhs) {
      if (e.var == pivot || e.coeff.is_zero()) {
        continue;
      }
      auto d = definitions.find(e.var);
      if (d != definitions.end()) {
        const int x = e.var;
        eq_substitute_var(w, x, d->second);
        again = true;
        break;
      }
    }
  }
  for (const auto& e : w.lhs) {
    if (e.var != pivot && elim_vars.count(e.var)) {
      return false;
    }
  }
  lit = mk_tlit(get_term(&w, true), false);
  return true;
}

// Needs one upper and one lower bound on the variable; otherwise it returns null. Each side is
// brought to <= form and scaled by the other's absolute coefficient, so the variable cancels. From
// 2x - y <= 4 and 3x - z >= 1, with factors 3 and 2, comes -3y + 2z <= 10. The result is strict if
// either input is.
LinearTerm* FMElim::elim_var(int var, const LinearTerm* lt1, const LinearTerm* lt2) {
  const QNumber a1 = get_coeff(var, lt1);
  const QNumber a2 = get_coeff(var, lt2);
  if (a1.is_zero() || a2.is_zero() || a1.sign() == a2.sign()) {
    return nullptr;
  }
  LinearTerm* r = new_owned();
  r->relation = is_strict(lt1->relation) || is_strict(lt2->relation) ? LinearTerm::LT : LinearTerm::LE;
  const QNumber m1 = a2.sign() < 0 ? a2.neg() : a2;
  const QNumber m2 = a1.sign() < 0 ? a1.neg() : a1;
  const QNumber s1 = lt1->relation == LinearTerm::GE || lt1->relation == LinearTerm::GT ? QNumber(-1L) : QNumber(1L);
  const QNumber s2 = lt2->relation == LinearTerm::GE || lt2->relation == LinearTerm::GT ? QNumber(-1L) : QNumber(1L);
  for (const auto& e : lt1->lhs) {
    r->lhs.add_var(e.coeff * s1 * m1, e.var);
  }
  for (const auto& e : lt2->lhs) {
    r->lhs.add_var(e.coeff * s2 * m2, e.var);
  }
  r->rhs = lt1->rhs * s1 * m1 + lt2->rhs * s2 * m2;
  return r;
}

// Literals without eliminated variables go to the result unchanged, and the other arithmetic ones
// are split into equalities and inequalities. The result is cleared before the cube is read, so
// the two must be different vectors. Once unsat is set, the remaining work is skipped and the
// result is replaced at the end.
void FMElim::operator()(const std::vector<TheoryLit>& cube, std::vector<TheoryLit>& result) {
  TermManager& m = *term_manager;
  auto log = [this]() -> Logger& { return (*logger)("EXISTELIM") << loglevel(4); };
  result.clear();
  log() << ";   minimizing model..." << endlog;
  const std::vector<bool> mask = minimize_model(cube);

  la::Solver solver(false, 0);
  solver.deduction_level_ = 0;
  solver.eliminate_unconstrained_ = false;
  la::ConstraintMapper cmapper(&mapper);
  current_solver = &solver;
  // A constraint without variables cannot go to the solver: it is decided
  // on the spot, and a false one makes the cube unsatisfiable.
  bool unsat = false;
  auto tell = [&](int idx, LinearTerm& lt) {
    if (!lt.lhs.empty()) {
      cmapper.tell_constraint(&solver, idx, lt, false);
    }
  };

  std::vector<int> kept_indices;
  std::vector<LinearTerm*> equalities;
  std::vector<LinearTerm*> inequalities;
  for (std::size_t i = 0; i < cube.size(); ++i) {
    const TheoryLit l = cube[i];
    const Term_* atom = tlit_atom(l);
    {
      Logger& g = log() << "TL: ";
      if (tlit_negated(l)) {
        g << "(not " << outterm(term_manager, atom) << ")";
      } else {
        g << outterm(term_manager, atom);
      }
      g << " removed? " << (mask[i] ? 1 : 0) << endlog;
    }
    if (mask[i]) {
      continue;
    }
    if (keep_disequalities && m.is_equality(atom->get_symbol()) && tlit_negated(l)) {
      result.push_back(l);
    } else if (m.is_constant(atom->get_symbol())) {
      result.push_back(l);
    } else {
      // 0 means that the mapper has no constraint for this literal yet. Both polarities are then
      // mapped, with the index of the literal itself kept.
      int c = mapper.lit_to_constraint(l);
      if (c == 0) {
        c = mapper.map_term(atom, tlit_negated(l), nullptr, true);
        mapper.map_term(atom, !tlit_negated(l), nullptr, true);
      }
      LinearTerm* lt = get_linear(c);
      bool elim = false;
      for (const auto& e : lt->lhs) {
        elim = elim || elim_vars.count(e.var) != 0;
      }
      if (elim) {
        (lt->relation == LinearTerm::EQ ? equalities : inequalities).push_back(lt);
      } else {
        unsat = unsat || lt->is_false();
        tell(c, *lt);
        if (!lt->lhs.empty()) {
          kept_indices.push_back(c);
        }
        result.push_back(l);
      }
    }
  }

  log() << ";   substituting " << equalities.size() << " equalities..." << endlog;
  hsh::HashMap<int, LinearTerm> definitions;
  get_eq_subst(equalities, definitions);
  // Repeated because a definition may bring in the pivot of a later one. Intermediate terms are
  // freed on the way, while the cube's own terms are cached and stay.
  for (LinearTerm*& lt : inequalities) {
    for (LinearTerm* r = substitute(lt, definitions); r != lt; r = substitute(lt, definitions)) {
      delete_linear(lt);
      lt = r;
    }
  }

  std::vector<LinearTerm*> final_list;
  uf_init();
  kept_seen.clear();
  for (LinearTerm* lt : inequalities) {
    if (lt->lhs.empty()) {
      final_list.push_back(lt);
      continue;
    }
    bool elim = false;
    int prev = 0;
    bool first = true;
    // Joins all variables of one constraint into one class, and lists the constraint under each
    // variable to eliminate. Constraints that have none left after the substitution are already
    // final.
    for (const auto& e : lt->lhs) {
      if (elim_vars.count(e.var)) {
        occurrences[e.var].push_back(lt);
        elim = true;
      } else {
        kept_seen.insert(e.var);
      }
      if (!first) {
        uf_union(prev, e.var);
      }
      prev = e.var;
      first = false;
    }
    if (!elim) {
      final_list.push_back(lt);
    }
  }
  bool have_root = false;
  int kept_root = 0;
  if (!kept_seen.empty()) {
    // All kept variables are merged into one class, so a single root tells whether an eliminated
    // variable is connected to any of them.
    const int base = *kept_seen.begin();
    for (int k : kept_seen) {
      if (k != base) {
        uf_union(base, k);
      }
    }
    kept_root = uf_find(base);
    have_root = true;
  }

  Retired retired;
  std::vector<int> heap;
  // A group of constraints that shares no variable with the kept ones says nothing about them and
  // is retired without elimination. For example, x <= y and y <= 5 go when x and y are both
  // eliminated and touch no kept variable. If no kept variable occurs at all, every variable goes
  // through the elimination, which can still find a contradiction.
  for (auto& [v, list] : occurrences) {
    if (!have_root || uf_find(v) == kept_root) {
      heap.push_back(v);
    } else {
      for (LinearTerm* lt : list) {
        retired.insert(lt);
      }
    }
  }
  VarPriority prio{occurrences, retired};
  std::make_heap(heap.begin(), heap.end(), prio);

  log() << ";   projecting " << inequalities.size() << " inequalities..." << endlog;
  // Read after the cube's atoms were mapped: indices from here on are borrowed for this call,
  // while those below stay valid for the cached terms.
  const int first_fresh = mapper.next_constraint;
  solver.check(false);
  auto fresh = [this]() { return mapper.next_constraint++; };

  while (!heap.empty() && !unsat) {
    std::pop_heap(heap.begin(), heap.end(), prio);
    const int v = heap.back();
    heap.pop_back();
    // A copy, because adding resolvents to occurrences further down may move the lists.
    const ConstraintList list = occurrences[v];
    ConstraintList resolvents;
    std::size_t pushed = 0;
    for (std::size_t i = 0; i < list.size() && !unsat; ++i) {
      if (retired.count(list[i])) {
        continue;
      }
      for (std::size_t j = i + 1; j < list.size() && !unsat; ++j) {
        if (retired.count(list[j])) {
          continue;
        }
        if (termination_test) {
          (*termination_test)();
        }
        LinearTerm* r = elim_var(v, list[i], list[j]);
        if (!r) {
          continue;
        }
        if (r->lhs.empty()) {
          // A resolvent without variables: true adds nothing, false
          // means the cube has no model.
          unsat = r->is_false();
          delete_linear(r);
          continue;
        }
        // Tests whether the negated resolvent contradicts the resolvents already kept for this
        // variable, the only constraints pushed at this point. After y <= 3, a new y <= 5 is
        // dropped, since y > 5 cannot hold with it. The parents must not be on the stack, or every
        // resolvent would count as implied. The relation is restored before the term is used
        // again.
        const LinearTerm::op rel = r->relation;
        r->relation = LinearTerm::invert_op(rel);
        const int neg = fresh();
        tell(neg, *r);
        solver.push_constraint(neg);
        const bool neg_sat = solver.check(false);
        solver.pop_constraint();
        r->relation = rel;
        if (!neg_sat) {
          delete_linear(r);
          solver.check(false);
          continue;
        }
        const int pos = fresh();
        tell(pos, *r);
        solver.push_constraint(pos);
        resolvents.push_back(r);
        ++pushed;
        if (!solver.check(false)) {
          // Every resolvent follows from the cube, so this means the
          // cube itself has no model: its projection is false.
          unsat = true;
        }
      }
    }
    // Every constraint on this variable is now replaced by the resolvents. They are only marked,
    // not freed, because lists of other variables still point to them, and a new term at a reused
    // address would be taken for a retired one.
    for (LinearTerm* lt : list) {
      retired.insert(lt);
    }
    for (LinearTerm* r : resolvents) {
      if (retired.count(r)) {
        continue;
      }
      // Kept variables get lists here too, which is how resolvents over kept variables alone are
      // found after the loop.
      for (const auto& e : r->lhs) {
        occurrences[e.var].push_back(r);
      }
    }
    // Retiring and adding constraints changed the live counts, so the old heap order no longer
    // holds.
    std::make_heap(heap.begin(), heap.end(), prio);
    for (std::size_t k = 0; k < pushed; ++k) {
      solver.pop_constraint();
    }
  }

  for (LinearTerm* lt : retired) {
    delete_linear(lt);
  }
  // The retired set now also serves as a visited set, so a resolvent listed under three variables
  // is collected once. Pointers freed just above are still in the set and in the lists, but are
  // compared only, never followed.
  for (auto& [v, list] : occurrences) {
    for (LinearTerm* lt : list) {
      if (retired.insert(lt).second) {
        final_list.push_back(lt);
      }
    }
  }
  std::sort(final_list.begin(), final_list.end(), LinearTerm_lt());
  log() << ";   removing redundancies on " << final_list.size() << " constraints..." << endlog;

  // Keys are positions in pairs: constraint i has its own index at 2 * i and its negation at 2 * i
  // + 1. The third constraint, i = 2, thus uses 4 and 5, and key 4 marks it as removed.
  hsh::HashSet<uint64_t> removed;
  std::vector<int> pairs;
  for (std::size_t i = 0; i < final_list.size() && !unsat; ++i) {
    LinearTerm* f = final_list[i];
    const int a = fresh();
    const bool is_true = f->lhs.empty() && f->is_true();
    unsat = f->lhs.empty() && !is_true;
    if (is_true || unsat) {
      removed.insert(2 * i);
    } else {
      tell(a, *f);
    }
    // Taken even for a trivially true constraint, so that the positions in pairs stay aligned with
    // final_list.
    const int b = fresh();
    if (!is_true && !unsat) {
      const LinearTerm::op rel = f->relation;
      f->relation = LinearTerm::invert_op(rel);
      tell(b, *f);
      f->relation = rel;
    }
    pairs.push_back(a);
    pairs.push_back(b);
  }
  if (!unsat) {
    // These stay on the stack during the whole pass, so a constraint that the kept literals
    // already imply is removed as well.
    for (int k : kept_indices) {
      solver.push_constraint(k);
    }
    if (termination_test) {
      (*termination_test)();
    }
    unsat = !solver.check(false);
  }
  if (!unsat) {
    // The resolvents together with the kept literals: inconsistent only
    // when the cube has no model, and then its projection is false.
    const std::size_t height = solver.get_constraints_on_stack().size();
    for (std::size_t j = 0; j < final_list.size(); ++j) {
      if (!removed.count(2 * j)) {
        solver.push_constraint(pairs[2 * j]);
      }
    }
    unsat = !solver.check(false);
    while (solver.get_constraints_on_stack().size() > height) {
      solver.pop_constraint();
    }
  }
  // A constraint goes when its negation contradicts the others still present. Removals count at
  // once: of two equal constraints the first is removed and the second, tested without it, stays.
  // With y <= 3 and y <= 5, y > 3 is possible, so the first stays, while y > 5 is not, so the
  // second goes.
  for (std::size_t i = 0; i < final_list.size() && !unsat; ++i) {
    if (removed.count(2 * i)) {
      continue;
    }
    const std::size_t height = solver.get_constraints_on_stack().size();
    solver.push_constraint(pairs[2 * i + 1]);
    for (std::size_t j = 0; j < final_list.size(); ++j) {
      if (j != i && !removed.count(2 * j)) {
        solver.push_constraint(pairs[2 * j]);
      }
    }
    if (termination_test) {
      (*termination_test)();
    }
    const bool sat = solver.check(false);
    while (solver.get_constraints_on_stack().size() > height) {
      solver.pop_constraint();
    }
    if (!sat) {
      removed.insert(2 * i);
    }
  }

  if (!unsat) {
    for (std::size_t i = 0; i < final_list.size(); ++i) {
      if (removed.count(2 * i)) {
        continue;
      }
      const Term_* t = get_term(final_list[i], false);
      // A strict bound comes back from get_term as a negation; the sign moves into the literal so
      // that its atom is the plain <=.
      if (t->get_symbol() == m.get_not_symbol()) {
        result.push_back(mk_tlit(t->get_child(0), true));
      } else {
        result.push_back(mk_tlit(t, false));
      }
    }
    // A definition of an eliminated variable can be dropped, since it merely gives that variable a
    // value. One with a kept pivot relates kept variables and must be reported: eliminating x from
    // x = y and x = z leaves y = z.
    for (auto& [p, d] : definitions) {
      if (elim_vars.count(p)) {
        continue;
      }
      TheoryLit lit = tlit_Undef;
      if (!should_keep_eq_subst(definitions, p, d, lit)) {
        continue;
      }
      const Term_* eq = tlit_atom(lit);
      if (split_equalities) {
        result.push_back(mk_tlit(m.make_leq(eq->get_child(0), eq->get_child(1)), false));
        result.push_back(mk_tlit(m.make_leq(eq->get_child(1), eq->get_child(0)), false));
      } else {
        result.push_back(lit);
      }
    }
  }
  // Assigning also discards the literals copied to the result before the contradiction was found.
  if (unsat) {
    result.assign(1, mk_tlit(m.get_false_term(), false));
  }

  // The solver goes with this call: forget its constraints before the
  // borrowed indices are given back.
  for (int k = mapper.next_constraint - 1; k >= first_fresh; --k) {
    mapper.free_constraint(k);
  }
  log() << ";   generated projection with " << result.size() << " constraints" << endlog;
  // The lists hold pointers to freed terms and must not reach the next cube.
  occurrences.clear();
  last_pivot_count = static_cast<uint64_t>(solver.pivot_count_);
  current_solver = nullptr;
}

}  // namespace zolt::existelim
