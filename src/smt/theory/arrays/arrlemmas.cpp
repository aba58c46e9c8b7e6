// The clauses of the array lemmas with their proof objects, and the locality
// rule that keeps a lemma inside one interpolation partition.
#include "smt/theory/arrays/arrsolver.h"

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/itp/classifier.h"
#include "smt/terms/utils/numbers.h"

namespace zolt::arr {

// Adds to the shared list reasons the equalities by which the closure holds s and t equal. Callers
// clear the list once per lemma and then call this for each link, so explanations pile up until
// the literals are written. Identical terms need no explanation.
void Solver::reason(const Term_* s, const Term_* t) {
  if (s == t) {
    return;
  }
  proof::release(euf->get_congruence_reason(s, t, reasons));
}

void Solver::add_lit(Lemma& l, const Term_* atom, bool neg) { l.lits.push_back(mk_tlit(atom, neg)); }

// Gives the unit clause read(w, i) = v, where v is the value w writes. The clause holds only if i
// is the index of w, which the caller must ensure.
Solver::Lemma Solver::write_lemma(const Term_* w, const Term_* i) {
  Lemma l;
  add_lit(l, mgr->make_equal(make_read(mgr, w, i), w->get_child(2)), false);
  if (proofs_on()) {
    l.proof = new WriteProof(w, i);
  }
  l.retract_key = w;
  ++num_write_lemmas;
  return l;
}

// Gives the clause j = i or read(a, j) = read(w, j) for w = write(a, i, v): a write leaves the
// other indices alone. The retract key is the same read term that the frugal search builds as its
// key for the lemma.
Solver::Lemma Solver::row_lemma(const Term_* w, const Term_* j) {
  Lemma l;
  const Term_* i = w->get_child(1);
  add_lit(l, mgr->make_equal(j, i), false);
  const Term_* read_j = make_read(mgr, w->get_child(0), j);
  add_lit(l, mgr->make_equal(read_j, make_read(mgr, w, j)), false);
  if (proofs_on()) {
    l.proof = new RoWProof(l.lits);
  }
  l.retract_key = make_read(mgr, w, j);
  ++num_row_lemmas;
  return l;
}

// Gives the clause a = b or read(a, k) != read(b, k), so arrays that differ must differ at the
// witness k. The name of k comes from the id of the equality, so id 42 gives .idx42 and the same
// equality leads to the same name again.
Solver::Lemma Solver::ext_lemma(const ExtLemma& e) {
  Lemma l;
  const Term_* a = e.first;
  const Term_* b = e.second;
  const Term_* eq = mgr->make_equal(a, b);
  const Type* index_sort = sort_of(a)->get_components()[1];
  const Term_* k = fresh.get_constant(mgr, std::string(".idx").append(std::to_string(eq->get_id())), index_sort);
  // A literal that is already false adds nothing to a clause and is left out. The same goes below
  // for the negated read equality when that equality is true.
  if (eq != mgr->get_false_term()) {
    add_lit(l, eq, false);
  }
  const Term_* read_a = make_read(mgr, a, k);
  const Term_* req = mgr->make_equal(read_a, make_read(mgr, b, k));
  if (req != mgr->get_true_term()) {
    add_lit(l, req, true);
  }
  if (proofs_on()) {
    l.proof = new ExtProof(a, b, k);
  }
  l.retract_key = eq;
  ++num_ext_lemmas;
  return l;
}

// Gives the clause not array_eq or value_eq. If array_eq is the true term, its negation is dropped
// and the unit value_eq remains. The proof object still gets both equalities.
Solver::Lemma Solver::const_lemma(const Term_* array_eq, const Term_* value_eq) {
  Lemma l;
  if (array_eq != mgr->get_true_term()) {
    add_lit(l, array_eq, true);
  }
  if (value_eq != mgr->get_false_term()) {
    add_lit(l, value_eq, false);
  }
  if (proofs_on()) {
    l.proof = new ConstProof(array_eq, value_eq);
  }
  ++num_const_lemmas;
  return l;
}

// Tells whether s and t may share a literal. If t itself does not fit and t_out is given, a member
// of t's class that fits is stored there instead, and the caller must then add the reason for t =
// *t_out. On failure *t_out is t.
bool Solver::are_local_compatible(const Term_* s, const Term_* t, const Term_** t_out) {
  if (t_out) {
    *t_out = t;
  }
  if (!only_local_lemmas || (classifier && classifier->are_compatible(s, t, false))) {
    return true;
  }
  if (!t_out || !classifier) {
    return false;
  }
  for (auto it = euf->congruence_class_begin(t), end = euf->congruence_class_end(t); it != end; ++it) {
    const Term_* u = *it;
    if (u != t && classifier->are_compatible(s, u, false)) {
      *t_out = u;
      return true;
    }
  }
  return false;
}

// Here either side may be replaced. Replacing t alone is tried first, then each other member of
// s's class with t and its class, so the cost can reach the product of the two class sizes.
bool Solver::are_local_compatible(const Term_* s, const Term_* t, const Term_** s_out, const Term_** t_out) {
  *s_out = s;
  *t_out = t;
  if (!only_local_lemmas) {
    return true;
  }
  if (are_local_compatible(s, t, t_out)) {
    return true;
  }
  if (!classifier) {
    return false;
  }
  std::vector<const Term_*> sc;
  std::vector<const Term_*> tc;
  euf->get_congruence_class(s, sc);
  euf->get_congruence_class(t, tc);
  for (const Term_* s3 : sc) {
    if (s3 == s) {
      continue;
    }
    *t_out = t;
    if (classifier->are_compatible(s3, t, false)) {
      *s_out = s3;
      return true;
    }
    for (const Term_* t4 : tc) {
      if (t4 != t && classifier->are_compatible(s3, t4, false)) {
        *s_out = s3;
        *t_out = t4;
        return true;
      }
    }
  }
  return false;
}

// Reasons enter negated and index equalities positive: if the reasons hold, either the main
// equality is true or some write on the path hits the index.
void Solver::finish_path_lemma(Lemma& l) {
  for (const Term_* s : reasons) {
    add_lit(l, s, true);
  }
  for (const Term_* s : index_eqs) {
    add_lit(l, s, false);
  }
}

// Builds the lemma for a read r that reached found, a read or a constant array, through writes.
// Walking the edges back from cur collects an index literal and the class equalities for each
// write. With r = a[i], found = b[j] and b = write(a, k, v), the clause is b[j] = a[i] or j = k or
// not i = j. It returns false, pushing nothing, if a literal cannot be made local.
bool Solver::add_row_lemma(const Term_* cur, hsh::HashMap<const Term_*, WriteEdge>& edges, const Term_* found,
                           const Term_* r) {
  const Term_* a = r->get_child(0);
  const Term_* i = r->get_child(1);
  bool is_c = is_const(found);
  const Term_* x = nullptr;
  const Term_* y = nullptr;
  if (is_c) {
    if (!are_local_compatible(found, r, &y)) {
      return false;
    }
    x = found->get_child(0);
  } else if (!are_local_compatible(found, r, &x, &y)) {
    return false;
  }
  Lemma l;
  add_lit(l, mgr->make_equal(x, y), false);
  reasons.clear();
  index_eqs.clear();
  if (is_c) {
    reason(found, cur);
    reason(r, y);
  } else {
    reason(found->get_child(0), cur);
    reason(r, y);
    reason(found, x);
    reason(found->get_child(1), i);
  }
  const Term_* p = is_c ? i : found->get_child(1);
  const Term_* node = cur;
  // The start class has an edge without prev, which ends the walk.
  while (edges[node].prev) {
    WriteEdge e = edges[node];
    const Term_* base = e.write->get_child(0);
    const Term_* k = e.write->get_child(1);
    const Term_* i2 = nullptr;
    const Term_* k2 = nullptr;
    if (!are_local_compatible(p, k, &i2, &k2)) {
      return false;
    }
    // The index literal is the equality of the two index terms as
    // theories exchange it, not as arithmetic would rewrite it: the path
    // is walked over the congruence classes, which meet only through
    // equalities between terms. Rewritten (a + c = k as a + c - k = 0), a
    // true literal leaves the indices apart there, and the same lemma is
    // asked for again at every complete check.
    const Term_* ieq = make_interface_equality(mgr, i2, k2);
    if (ieq != mgr->get_false_term()) {
      index_eqs.push_back(ieq);
    }
    reason(p, i2);
    reason(k, k2);
    // For to_base the search went from the write down to its base, so node holds the base and prev
    // the write. Otherwise the roles are swapped, and so are the two explanations.
    if (e.to_base) {
      reason(node, base);
      reason(e.prev, e.write);
    } else {
      reason(node, e.write);
      reason(e.prev, base);
    }
    node = e.prev;
  }
  reason(node, a);
  finish_path_lemma(l);
  debug_check_row_lemma(l.lits);
  if (proofs_on()) {
    l.proof = new RoWProof(l.lits);
  }
  ++num_row_lemmas;
  push_lemma(std::move(l));
  return true;
}

// Builds the lemma that two constant arrays linked by writes hold equal values. No index literals
// are needed: finitely many writes cannot cover an infinite index sort, so some index still shows
// both constants. Both the values and the arrays must pass the locality rule.
bool Solver::add_consteq_lemma(const Term_* cur, hsh::HashMap<const Term_*, WriteEdge>& edges, const Term_* found,
                               const Term_* c) {
  const Term_* x = found->get_child(0);
  const Term_* y = c->get_child(0);
  const Term_* yb = nullptr;
  if (!are_local_compatible(x, y, &yb)) {
    return false;
  }
  Lemma l;
  reasons.clear();
  const Term_* veq = mgr->make_equal(x, yb);
  if (veq != mgr->get_false_term()) {
    add_lit(l, veq, false);
  }
  reason(y, yb);
  const Term_* cb = nullptr;
  if (!are_local_compatible(found, c, &cb)) {
    return false;
  }
  reason(c, cb);
  reason(found, cur);
  QNumber n;
  bool finite = mgr->is_finite_domain_type(sort_of(c)->get_components()[1], &n);
  if (finite) {
    finite_indices.clear();
  }
  const Term_* node = cur;
  while (edges[node].prev) {
    WriteEdge e = edges[node];
    const Term_* base = e.write->get_child(0);
    if (finite) {
      // Indices are counted by class, so two writes at congruent indices count once.
      finite_indices.insert(rep(e.write->get_child(1)));
    }
    if (e.to_base) {
      reason(node, base);
      reason(e.prev, e.write);
    } else {
      reason(node, e.write);
      reason(e.prev, base);
    }
    node = e.prev;
  }
  reason(node, cb);
  // Over a finite index sort, writes at every index may legitimately give
  // two constant arrays' weak equivalents different values everywhere.
  if (finite && QNumber(static_cast<long>(finite_indices.size())) >= n) {
    // With two index values, writes at two index classes may cover the whole sort and no lemma is
    // made; with one class, 1 < 2 and the lemma stands.
    return false;
  }
  for (const Term_* s : reasons) {
    add_lit(l, s, true);
  }
  if (proofs_on()) {
    l.proof = new RoWProof(l.lits);
  }
  ++num_const_lemmas;
  push_lemma(std::move(l));
  return true;
}

}  // namespace zolt::arr
