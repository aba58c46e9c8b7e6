// Explanations of the congruence closure: the asserted atoms behind an
// equality, a conflict or an implied atom, found along the proof forest,
// and the equality proofs built from the same walk.

#include "kit/Assert.h"
#include "smt/theory/euf/eufsolver.h"

#include <utility>

namespace zolt::euf {

namespace {

// Puts a flag back on every exit of the scope.
template <class T>
struct Restore {
  T& ref;
  T old;
  Restore(T& r, T v) : ref(r), old(r) { ref = v; }
  ~Restore() { ref = old; }
};

}  // namespace

// The cache and the explanation go together: a cached pair means that its atoms are already
// collected. A cache left over from an earlier query would make the new one miss atoms, so a query
// begins here.
void Solver::start_query() {
  explanation.clear();
  explain_cache.clear();
  congruences.clear();
  toplevel_congruence = false;
}

const Term_* Solver::get_hyp(const Term_* t1, const Term_* t2) {
  auto it = hyps.find(term_pair(t1, t2));
  return it == hyps.end() ? nullptr : it->second;
}

EqHyp* Solver::get_hyp_proof(const Term_* t1, const Term_* t2) {
  auto it = hyp_proofs.find(term_pair(t1, t2));
  if (it == hyp_proofs.end()) {
    return nullptr;
  }
  proof::incref(it->second);
  return it->second;
}

EqHyp* Solver::make_hyp_proof(const Term_* atom) {
  if (mgr->is_equality(atom->get_symbol())) {
    return new EqHyp(atom->get_child(0), atom->get_child(1), atom);
  }
  return new EqHyp(atom, mgr->get_true_term(), atom);
}

// Marks the proof path from a upwards, then climbs from b to the first marked node. The root stays
// unmarked and is compared separately: with a and b both directly under r, only a is marked,
// root_a is r, and the climb from b ends at r. Marks have to be zero on entry.
EqNode* Solver::common_ancestor(EqNode* a, EqNode* b) {
  if (a == b) {
    return a;
  }
  EqNode* c = nullptr;
  EqNode* root_a = nullptr;
  path_scratch.clear();
  for (EqNode* n = a;; n = n->proof_parent) {
    if (n == b) {
      c = b;
      break;
    }
    if (!n->proof_parent) {
      root_a = n;
      break;
    }
    n->mark = 1;
    path_scratch.push_back(n);
  }
  if (!c) {
    EqNode* n = b;
    while (!n->mark && n->proof_parent) {
      n = n->proof_parent;
    }
    if (n->mark || n == root_a) {
      c = n;
    }
  }
  // The marks are cleared before the error can be thrown, as a mark left behind would stop a later
  // climb at a wrong node.
  for (EqNode* n : path_scratch) {
    n->mark = 0;
  }
  if (!c) {
    throw error("EUF_SOLVER: cannot explain an equality between different classes: " + a->term->to_shallow_str() +
                " and " + b->term->to_shallow_str());
  }
  return c;
}

inline EqProof* Solver::explain_hyp_edge(EqNode* x) {
  // The edge's atom is the hypothesis the pair was asserted with.
  TELD_ASSERT(x->proof_atom && x->proof_atom == get_hyp(x->term, x->proof_parent->term));
  explanation.insert(x->proof_atom);
  return proofs_enabled ? get_hyp_proof(x->term, x->proof_parent->term) : nullptr;
}

// An edge without a hypothesis atom came from a congruence, whose proof is built in the direction
// parent_first asks for. A hypothesis proof comes back as it was stored, so a reader of the steps
// has to orient them itself.
EqProof* Solver::explain_edge(EqNode* x, EqNode* parent, bool parent_first) {
  TELD_ASSERT(x->proof_parent == parent);
  if (x->proof_atom) {
    return explain_hyp_edge(x);
  }
  return parent_first ? explain_by_congr(parent, x) : explain_by_congr(x, parent);
}

// Walks from x up to its proof ancestor c, which has to lie on that path or the walk would run
// past the root. With parent_first each step goes to the front: the edges b to m and m to c give
// the chain c = m, m = b.
void Solver::explain_path(EqNode* x, EqNode* c, bool parent_first, EqTrans* t) {
  for (; x != c; x = x->proof_parent) {
    // Hypothesis edges, most of a path, are taken inline.
    EqProof* e = x->proof_atom ? explain_hyp_edge(x) : explain_edge(x, x->proof_parent, parent_first);
    if (t && e) {
      if (parent_first) {
        t->steps.push_front(e);
      } else {
        t->steps.push_back(e);
      }
    }
  }
}

// Joins the proof path from a up to the common ancestor with the path from there down to b.
// Congruence edges lead into explain_by_congr, which calls back here for argument pairs; the cache
// keeps a shared pair from being walked twice.
EqProof* Solver::explain_by_trans(EqNode* a, EqNode* b) {
  NodePair key = node_pair(a, b);
  auto hit = explain_cache.find(key);
  if (hit != explain_cache.end()) {
    // The cache stores proofs without a reference of its own, so a hit takes one for the caller.
    // Without proofs the entry is null and only says that the pair's atoms have been collected.
    return proofs_enabled ? static_cast<EqProof*>(proof::incref(hit->second)) : nullptr;
  }
  EqNode* c = common_ancestor(a, b);
  EqProof* pa = nullptr;
  EqProof* pb = nullptr;
  if (c != a) {
    if (a->proof_parent == c) {
      pa = explain_edge(a, c, false);
    } else {
      EqTrans* t = proofs_enabled ? new EqTrans(a->term, c->term) : nullptr;
      explain_path(a, c, false, t);
      pa = t;
    }
  }
  if (c != b) {
    if (b->proof_parent == c) {
      pb = explain_edge(b, c, true);
    } else {
      EqTrans* t = proofs_enabled ? new EqTrans(c->term, b->term) : nullptr;
      explain_path(b, c, true, t);
      pb = t;
    }
  }
  EqProof* result = nullptr;
  if (proofs_enabled) {
    if (pa && !pb) {
      result = pa;
    } else if (pb && !pa) {
      result = pb;
    } else {
      // Reached with both halves, or with neither when a and b are the same node; the chain then
      // has no steps and stands for reflexivity.
      EqTrans* t = new EqTrans(a->term, b->term);
      if (pa) {
        t->steps.push_back(pa);
      }
      if (pb) {
        t->steps.push_back(pb);
      }
      result = t;
    }
  }
  explain_cache[key] = result;
  return result;
}

// Proves x = y from the arguments, walked in parallel along the right links up to the nil node.
// For f(a, c) and f(b, c) the args are a proof of a = b and a null. The null stands for identical
// arguments and keeps the positions aligned with the children, which the interpolator relies on.
EqProof* Solver::explain_by_congr(EqNode* x, EqNode* y) {
  NodePair key = node_pair(x, y);
  auto hit = explain_cache.find(key);
  if (hit != explain_cache.end()) {
    return proofs_enabled ? static_cast<EqProof*>(proof::incref(hit->second)) : nullptr;
  }
  if (record_congruences) {
    congruences.push_back(term_pair(x->term, y->term));
    // Each recorded congruence overwrites the flag, so it ends up true when no atom had been
    // collected yet at the last recorded one.
    toplevel_congruence = explanation.empty();
  }
  EqCongr* pc = proofs_enabled ? new EqCongr(x->term, y->term) : nullptr;
  for (EqNode *u = x->right, *v = y->right; u != &EqNode::nil_node && v != &EqNode::nil_node;
       u = u->right, v = v->right) {
    EqNode* ax = u->left;
    EqNode* ay = v->left;
    EqProof* p = nullptr;
    if (ax->term == ay->term) {
      p = nullptr;
    } else if (const Term_* atom = get_hyp(ax->term, ay->term)) {
      explanation.insert(atom);
      p = proofs_enabled ? get_hyp_proof(ax->term, ay->term) : nullptr;
    } else {
      p = explain_by_trans(ax, ay);
    }
    if (pc) {
      pc->args.push_back(p);
    }
  }
  explain_cache[key] = pc;
  return pc;
}

void Solver::append_explanation(std::vector<const Term_*>& lits) {
  lits.insert(lits.end(), explanation.begin(), explanation.end());
}

// Needs a fresh query and a recorded conflict. The atom the conflict hinges on, if there is one,
// is put before the hypotheses, and negate_first says whether that one literal is to be read
// negated. A null lits asks for the proof alone.
EqProof* Solver::conflict_proof(std::vector<const Term_*>* lits, bool& negate_first) {
  const Term_* first = nullptr;
  EqProof* p = nullptr;
  const bool pf = proofs_enabled;
  EqNode* rt = true_node ? true_node->root : nullptr;
  auto in_true = [rt](const EqNode* n) { return n && rt && n->root == rt; };
  if (conflict_numeric && !conflict_atom) {
    // Two distinct values in one class.
    EqNode* ta = node_of_term(conflict_term_a, false);
    EqNode* tb = node_of_term(conflict_term_b, false);
    EqProof* e = explain_by_trans(ta, tb);
    negate_first = false;
    p = pf ? new EqNumericNeq(conflict_term_a, conflict_term_b, e) : nullptr;
  } else if (conflict_numeric) {
    // not (a <= b) between two values with a's above b's.
    EqNode* ta = node_of_term(conflict_term_a, false);
    EqNode* tb = node_of_term(conflict_term_b, false);
    EqProof* pa = conflict_a == ta ? nullptr : explain_by_trans(conflict_a, ta);
    EqProof* pb = conflict_b == tb ? nullptr : explain_by_trans(conflict_b, tb);
    first = conflict_atom;
    negate_first = true;
    p = pf ? new EqNumericRel(conflict_term_a, conflict_term_b, conflict_atom, pa, pb) : nullptr;
  } else if (conflict_atom && (in_true(conflict_a) || in_true(conflict_b)) &&
             (in_true(lookup(conflict_atom)) || conflict_atom->get_arity() < 2)) {
    // An atom asserted false that is already true.
    EqProof* e = explain_by_trans(node_of_term(conflict_atom, false), true_node);
    first = conflict_atom;
    negate_first = true;
    p = pf ? new EqNeq(conflict_atom, e, mgr->get_true_term()) : nullptr;
  } else if (conflict_atom) {
    // A violated disequality: between the atom's sides, or, for an
    // atom without two sides (a = a pushed false between two terms,
    // whose atom is the true constant), between the two nodes asserted
    // different.
    bool sides = conflict_atom->get_arity() >= 2;
    EqNode* na = sides ? node_of_term(conflict_atom->get_child(0), false) : conflict_a;
    EqNode* nb = sides ? node_of_term(conflict_atom->get_child(1), false) : conflict_b;
    EqProof* e = explain_by_trans(na, nb);
    first = conflict_atom;
    negate_first = sides ? neq_needs_negation(conflict_atom) : true;
    p = pf ? new EqNeq(conflict_atom, e, sides ? nullptr : mgr->get_true_term()) : nullptr;
  } else {
    // True and false joined: the edge next to false is the hypothesis of
    // the atom asserted false; the rest of the path proves it true.
    EqProof* p0 = explain_by_trans(conflict_a, false_node);
    // conflict_a is false's neighbour: one edge, so one atom.
    TELD_ASSERT(explanation.size() == 1);
    first = explanation.empty() ? nullptr : explanation.front();
    explanation.clear();
    negate_first = true;
    EqProof* e = explain_by_trans(conflict_a, true_node);
    proof::release(p0);
    p = pf ? new EqNeq(first, e, mgr->get_true_term()) : nullptr;
  }
  if (lits) {
    if (first) {
      lits->push_back(first);
    }
    // The first literal may come back plain among the hypotheses: an
    // atom asserted with both values.
    append_explanation(*lits);
  }
  return p;
}

// Appends to lits, so negate_first speaks of lits[0] only if the list was empty on entry.
EqProof* Solver::get_conflict(std::vector<const Term_*>& lits, bool& negate_first) {
  start_query();
  return conflict_proof(&lits, negate_first);
}

// An equality is explained by the path between its sides, its negation by an asserted disequality
// or two distinct values. Another atom is explained by its path to true, its negation by assuming
// it and explaining the conflict.
EqProof* Solver::implied_reason(const Term_* atom, bool negated, std::vector<const Term_*>& lits, bool& negate_first) {
  lits.clear();
  const bool pf = proofs_enabled;
  if (is_equality_atom(atom)) {
    EqNode* na = node_of_term(atom->get_child(0), false);
    EqNode* nb = node_of_term(atom->get_child(1), false);
    start_query();
    if (!negated) {
      negate_first = false;
      EqProof* e = explain_by_trans(na, nb);
      append_explanation(lits);
      return pf ? new EqNeq(atom, e, nullptr) : nullptr;
    }
    EqNode* ra = na->root;
    EqNode* rb = nb->root;
    const Term_* q = nullptr;
    // Two numerals differ by themselves, so no asserted disequality is looked up for them. The
    // list is circular and its first cell is read before any test, hence the null check.
    if (!(is_numeral(ra, nullptr) && is_numeral(rb, nullptr)) && ra->diseqs) {
      diseq_cell* c = ra->diseqs;
      do {
        if (c->other->root == rb) {
          q = c->atom;
          break;
        }
        c = c->next;
      } while (c != ra->diseqs);
    }
    EqNode* c = ra;
    EqNode* d = rb;
    if (q) {
      negate_first = neq_needs_negation(q);
      if (is_equality_atom(q) || is_leq(q)) {
        c = node_of_term(q->get_child(0), false);
        d = node_of_term(q->get_child(1), false);
      } else {
        // A Boolean atom asserted false: its disequality is with true.
        c = node_of_term(q, false);
        d = get_true_node();
      }
      // c has to be in the class of na and d in that of nb, as the walks below throw for nodes of
      // different classes.
      if (c->root != ra) {
        std::swap(c, d);
      }
    } else {
      negate_first = false;
      EqNode* rt = true_node ? true_node->root : nullptr;
      EqNode* rf = false_node ? false_node->root : nullptr;
      auto value = [&](EqNode* r) { return is_numeral(r, nullptr) || is_enum(r) || r == rt || r == rf; };
      if (!value(ra) || !value(rb) || ra == rb) {
        throw error("EUF_SOLVER: the negation of " + atom->to_shallow_str() + " is not implied");
      }
    }
    // The chain assumes the atom and derives c = d. To refute x = y when the roots are 1 and 2, it
    // reads 1 = x, x = y, y = 2. The assumed step appears in the proof only, not in lits.
    EqTrans* t = pf ? new EqTrans(c->term, d->term) : nullptr;
    if (c != na) {
      EqProof* e = explain_by_trans(c, na);
      if (t && e) {
        t->steps.push_back(e);
      }
    }
    if (t) {
      t->steps.push_back(make_hyp_proof(atom));
    }
    if (d != nb) {
      EqProof* e = explain_by_trans(d, nb);
      if (t && e) {
        t->steps.push_back(e);
      }
    }
    if (q) {
      lits.push_back(q);
    }
    append_explanation(lits);
    if (!pf) {
      return nullptr;
    }
    return q ? static_cast<EqProof*>(new EqNeq(q, t, nullptr)) : new EqNumericNeq(c->term, d->term, t);
  }

  EqNode* n = node_of_term(atom, false);
  start_query();
  if (!negated) {
    negate_first = false;
    EqProof* e = explain_by_trans(n, get_true_node());
    append_explanation(lits);
    return pf ? new EqNeq(atom, e, mgr->get_true_term()) : nullptr;
  }
  // Implied false: assume the atom and explain the conflict it makes. The
  // assumption is taken back before returning; it reports no implied atom
  // and no propagated equality, since it does not hold.
  if (!consistent) {
    throw error("EUF_SOLVER: cannot explain an implied atom while inconsistent");
  }
  std::size_t size = undo.get_size();
  EqProof* p = nullptr;
  {
    Restore<int> dl(deduction_level, 0);
    Restore<EqPropagator*> prop(eq_propagator, nullptr);
    assert_eq(n, get_true_node(), atom);
    // Kept in a local because consistent is reset below. The conflict has to be explained before
    // pop_to removes the edges it runs along, and the error for an atom that is not refuted waits
    // until the assumption is undone.
    bool ok = consistent;
    if (!ok) {
      start_query();
      p = conflict_proof(&lits, negate_first);
    }
    pop_to(size, false);
    consistent = true;
    if (ok) {
      throw error("EUF_SOLVER: the negation of " + atom->to_shallow_str() + " is not implied");
    }
  }
  // The assumption is no part of the reason and is dropped by moving the last literal into its
  // place: [p, h1, h2] with p assumed becomes [h2, h1]. If it stood first, negate_first spoke of
  // it and no longer applies.
  for (std::size_t i = 0; i < lits.size(); ++i) {
    if (lits[i] == atom) {
      lits[i] = lits.back();
      lits.pop_back();
      if (i == 0) {
        negate_first = false;
      }
      break;
    }
  }
  return p;
}

EqProof* Solver::get_implied_reason(const Term_* atom, bool negated, std::vector<const Term_*>& lits,
                                    bool& negate_first) {
  return implied_reason(atom, negated, lits, negate_first);
}

EqProof* Solver::get_implied_reason(const Term_* atom, std::size_t position, bool negated,
                                    std::vector<const Term_*>& lits, bool& negate_first) {
  // The reason is taken in the state of the position; everything done
  // since is then done again, so the closure ends as it was.
  std::vector<Replay> redo;
  for (const Replay& r : replay_log) {
    if (r.position >= position) {
      redo.push_back(r);
    }
  }
  ImplQueue waiting = implied;
  std::size_t old_saved = saved_constraints.size();
  {
    Restore<bool> keep(keep_told, false);
    backtrack_at(position);
  }
  EqProof* p = nullptr;
  auto redo_all = [&]() {
    for (const Replay& r : redo) {
      switch (r.kind) {
        case R_CHECKPOINT:
          push_checkpoint();
          break;
        case R_TELL:
          tell_atom(r.a);
          break;
        case R_ATOM:
          push_constraint(r.a, r.value);
          break;
        default:
          push_constraint(r.a, r.b, r.value);
          break;
      }
    }
    std::vector<uint64_t> saved(saved_constraints.begin(), saved_constraints.begin() + old_saved);
    saved_constraints.clear();
    for (std::size_t i = saved.size(); i-- > 0;) {
      // A saved constraint packs a term pointer with its truth value in the lowest bit: 0x1001 is
      // the term at 0x1000 with value true. This needs terms to lie at even addresses.
      push_constraint(reinterpret_cast<const Term_*>(saved[i] & ~uint64_t(1)), (saved[i] & 1) != 0);
    }
    // Implied atoms queued by the replay are dropped in favour of those waiting at entry. The copy
    // is moved from, so redo_all can run only once, on the normal or on the failing way out.
    implied = std::move(waiting);
  };
  try {
    p = implied_reason(atom, negated, lits, negate_first);
  } catch (...) {
    redo_all();
    throw;
  }
  redo_all();
  return p;
}

EqProof* Solver::get_congruence_reason(const Term_* a, const Term_* b, std::vector<const Term_*>& lits) {
  EqNode* na = node_of_term(a, false);
  EqNode* nb = node_of_term(b, false);
  if (na->root != nb->root) {
    throw error("EUF_SOLVER: get_congruence_reason of terms in different classes: " + a->to_shallow_str() + " and " +
                b->to_shallow_str());
  }
  start_query();
  EqProof* p = explain_by_trans(na, nb);
  append_explanation(lits);
  return p;
}

// Asserts the literals in a checkpoint of their own and returns the proof of the conflict they
// make, null when proofs are off. Both ways out undo the checkpoint, and literals that are
// consistent raise an error.
EqProof* Solver::get_proof(std::vector<const Term_*>& lits) {
  push_checkpoint();
  EqProof* p = nullptr;
  try {
    std::vector<std::pair<const Term_*, bool>> atoms;
    for (const Term_* l : lits) {
      bool value = true;
      // Peels off negations and flips the value for each: not (not p) is asserted as p with value
      // true.
      while (l->get_symbol() == mgr->get_not_symbol()) {
        l = l->get_child(0);
        value = !value;
      }
      atoms.push_back({l, value});
    }
    for (auto& a : atoms) {
      tell_atom(a.first);
    }
    for (auto& a : atoms) {
      push_constraint(a.first, a.second);
    }
    if (consistent) {
      if (logger) {
        Logger& l = log(0);
        l << "ERROR in Solver::get_proof, unable to prove inconsistency!\nCONFLICT SET:\n";
        for (const Term_* t : lits) {
          l << t->to_shallow_str() << " ";
        }
        l << endlog;
      }
      throw error("EUF_SOLVER: get_proof: unable to prove inconsistency of the given literals");
    }
    start_query();
    bool negate_first = false;
    p = conflict_proof(nullptr, negate_first);
  } catch (...) {
    backtrack(1);
    throw;
  }
  backtrack(1);
  return p;
}

}  // namespace zolt::euf
