// The LA interpolator: coefficient lists of partial summaries along the
// proof, their merging with elimination of A-local variables, and the
// formula of the root's list in the three modes.

#include "smt/theory/laz/lainterpolator.h"

#include "smt/terms/termmanager.h"
#include "smt/theory/laz/lazsolver.h"

#include <memory>
#include <sstream>
#include <typeinfo>

namespace zolt::la {

// Computes interpolants of arithmetic conflicts by walking a proof bottom-up and giving a proof
// node a list of partial summaries of A's contribution, each equation e standing for e >= 0.
// get_interpolant fixes the classifier and do_get_interpolant drives the handlers from the
// to_process stack, a premise getting its list before the node that uses it. Hypotheses of B count
// as zero, combinations scale and merge the lists, and the root's list becomes the formula. Lists,
// equations and multipliers belong to the interpolator and last until clear_cache, so the formula
// must be built before that.
Interpolator::Interpolator(TermManager* mgr, Solver* solver, ItpLinearTermMapper* mapper, Mode mode, bool use_floor)
    : mgr(mgr),
      solver(solver),
      mapper(mapper),
      mode(mode),
      laz_use_floor(use_floor),
      epsilon_var(mapper->get_epsilon_var()),
      zero_constr(mapper->get_zero_constraint()) {}

Interpolator::~Interpolator() {
  clear_split_cache();
  clear_cache();
}

// Tries the cheaper-to-state atom colour first and falls back to classifying the term itself only
// when the atom is UNKNOWN.
int Interpolator::classify(const Term_* t) {
  const int s = classifier->classify_atom(t);
  return s == itp::UNKNOWN ? classifier->classify(t, false) : s;
}

// The result can be tlit_Undef, which callers must test before they take the atom of the literal.
TheoryLit Interpolator::to_lit(int c) {
  if (in_laz_bb) {
    // The branch constraints of the inner search are known only here.
    auto it = laz_bb_lits.find(c);
    if (it != laz_bb_lits.end()) {
      return it->second;
    }
  }
  return mapper->to_lit(c);
}

// Follows the same lookup order as to_lit, so that a constraint's literal and its linear form come
// from the same source.
LinearTerm Interpolator::linear_term(int c) {
  if (in_laz_bb) {
    auto it = laz_bb_lits.find(c);
    if (it != laz_bb_lits.end()) {
      return mapper->make_linear(it->second);
    }
  }
  return mapper->linear_term(c);
}

Interpolator::CoeffList* Interpolator::find_in_cache(proof::Proof* p) {
  auto it = eq_cache.find(p);
  return it == eq_cache.end() ? nullptr : it->second;
}

// Call this once per node: a second call would replace the entry and lose track of the first list.
// The main loop ensures it by dropping nodes that already have a list.
Interpolator::CoeffList* Interpolator::store_in_cache(proof::Proof* p) {
  auto* l = new CoeffList();
  eq_cache[p] = l;
  return l;
}

Equation* Interpolator::new_equation() {
  owned_equations.push_back(new Equation());
  return owned_equations.back();
}

// The returned pointer stays valid while further numbers are added, because push_back on a deque
// does not move existing elements. A vector would break the multipliers already stored in lists.
QNumber* Interpolator::new_number(const QNumber& q) {
  owned_numbers.push_back(q);
  return &owned_numbers.back();
}

// Frees the lists and everything they point to, so any Equation or QNumber pointer obtained from
// new_equation or new_number dangles afterwards. The split cache and the branch literals are not
// touched.
void Interpolator::clear_cache() {
  for (auto& e : eq_cache) {
    delete e.second;
  }
  eq_cache.clear();
  laz_tight_vars.clear();
  laz_side_equations.clear();
  while (!owned_equations.empty()) {
    delete owned_equations.back();
    owned_equations.pop_back();
  }
  owned_numbers.clear();
}

// Drops the references to the two proof halves of each entry; the sums in SplitData are not freed
// here.
void Interpolator::clear_split_cache() {
  for (auto& e : split_cache) {
    proof::release(e.second.a_proof);
    proof::release(e.second.b_proof);
  }
  split_cache.clear();
}

// The interpolator keeps the hypothesis alive and hands out the same object on later calls.
LaHyp* Interpolator::get_zero_proof() {
  if (!zero_proof) {
    zero_proof.reset(new LaHyp(zero_constr, 0));
  }
  return zero_proof.get();
}

const Term_* Interpolator::get_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) {
  classifier = c;
  // From B: the summary of B is computed with the sides exchanged.
  std::unique_ptr<itp::TheoryAtomClassifier> flipped;
  // The flipped classifier lives in a local, so the member must point back to c before this
  // function returns or throws.
  if (mode == SINGLE_NEGATED_SUMMARY_FROM_B) {
    flipped = std::make_unique<itp::TheoryAtomClassifier>(c->flip());
    classifier = flipped.get();
  }
  const Term_* res;
  try {
    if (auto* bb = dynamic_cast<laz::LaZInternalBBProof*>(p)) {
      in_laz_bb = true;
      res = do_get_laz_bb_interpolant(bb);
    } else {
      in_laz_bb = false;
      res = do_get_interpolant(p);
    }
  } catch (...) {
    in_laz_bb = false;
    laz_bb_lits.clear();
    classifier = c;
    throw;
  }
  classifier = c;
  // With the sides exchanged, the computed formula follows from B and contradicts A; its negation
  // therefore follows from A and contradicts B, which is what the caller expects.
  return mode == SINGLE_NEGATED_SUMMARY_FROM_B ? mgr->make_not(res) : res;
}

const Term_* Interpolator::do_get_interpolant(proof::Proof* root) {
  TermSet bterms;
  clear_cache();
  to_process.clear();
  {
    // Lemmas of the integer solver and equality splits are recognised
    // at the root only.
    const Term_* lemma = nullptr;
    if (auto* sl = dynamic_cast<LaEqSplitLemma*>(root)) {
      lemma = get_interpolant_from_split_lemma(sl);
    } else if (auto* es = dynamic_cast<laz::LaZEqSubProof*>(root)) {
      lemma = get_interpolant_from_laz_eqproof(es);
    } else if (auto* bl = dynamic_cast<laz::LaZBBLemma*>(root)) {
      lemma = get_interpolant_from_laz_bb_lemma(bl);
    }
    if (lemma) {
      // A lemma's formula is complete by now, so the equations made on the way can go.
      clear_cache();
      return lemma;
    }
  }
  to_process.push_back(root);
  for (;;) {
    // A sub-proof shared by several parents can be pushed more than once; copies that already have
    // a list are dropped here instead of being computed again.
    while (!to_process.empty() && find_in_cache(to_process.back())) {
      to_process.pop_back();
    }
    if (to_process.empty()) {
      break;
    }
    // The node is only looked at, not popped. A handler whose premises have no list yet pushes
    // them and returns, and the node is met again once they are done.
    proof::Proof* n = to_process.back();
    if (auto* c = dynamic_cast<LaComb*>(n)) {
      handle_comb(c, bterms);
    } else if (auto* h = dynamic_cast<LaHyp*>(n)) {
      handle_hyp(h, bterms);
    } else if (auto* ci = dynamic_cast<LaCombImp*>(n)) {
      handle_comb_imp(ci, bterms);
    } else if (auto* q = dynamic_cast<LaNeq*>(n)) {
      handle_neq(q, bterms);
    } else if (auto* f = dynamic_cast<LaFakeHyp*>(n)) {
      handle_fakehyp(f, bterms);
    } else if (auto* tp = dynamic_cast<laz::LaZTighteningProof*>(n)) {
      if (laz_use_floor) {
        handle_tightproof_floor(tp, bterms);
      } else {
        handle_tightproof(tp, bterms);
      }
    } else {
      // Integer proof nodes and lemmas are not interpolated here.
      throw Exception(std::string("Unrecognized proof rule: ").append(typeid(proof::Proof*).name()));
    }
  }
  const Term_* res;
  // handle_neq stores no list, so a root without one is taken to be a LaNeq whose two conflicts
  // are joined below.
  if (CoeffList* l = find_in_cache(root)) {
    res = build_term_from_eq_list(*l);
  } else {
    auto* neq = static_cast<LaNeq*>(root);
    const Term_* f1 = build_term_from_eq_list(*find_in_cache(neq->upper_conflict));
    const Term_* f2 = build_term_from_eq_list(*find_in_cache(neq->lower_conflict));
    const TheoryLit lit = to_lit(neq->constraint);
    if (lit == tlit_Undef) {
      throw error("unmapped neq in a LaNeq rule");
    }
    const int s = classify(tlit_atom(lit));
    // A disequality splits the conflict into an upper and a lower case. If B owns it, B has to be
    // refuted in both cases, so both formulas are needed; if A owns it, A only guarantees one of
    // the cases, so the formulas are joined by "or".
    if (classifier->is_B_colorable(s)) {
      res = mgr->make_and(f1, f2);
    } else if (classifier->is_A_colorable(s)) {
      res = mgr->make_or(f1, f2);
    } else {
      throw error("AB-mixed neq in a LaNeq rule");
    }
  }
  if (!laz_side_equations.empty()) {
    // The B shares of tightenings over common variables stay premises.
    const Term_* conj = mgr->get_true_term();
    for (Equation* e : laz_side_equations) {
      conj = mgr->make_and(conj, build_leq_term(e, true));
    }
    // The result reads "if the side equations hold, then res".
    res = mgr->make_or(mgr->make_not(conj), res);
  }
  clear_cache();
  return res;
}

// Adds the uninterpreted terms of an atom, at any depth, to bterms, which later stops
// combine_eq_coeff_lists from eliminating them. It uses the member scratch containers, so it must
// not be re-entered.
void Interpolator::collect_vars(const Term_* atom, TermSet& bterms) {
  term_stack.clear();
  seen_terms.clear();
  term_stack.push_back(atom);
  while (!term_stack.empty()) {
    const Term_* t = term_stack.back();
    term_stack.pop_back();
    if (!seen_terms.insert(t).second) {
      continue;
    }
    if (!mgr->is_interpreted(t->get_symbol())) {
      bterms.insert(t);
    }
    for (const Term_* a : *t) {
      term_stack.push_back(a);
    }
  }
}

void Interpolator::handle_hyp(LaHyp* h, TermSet& bterms) {
  to_process.pop_back();
  CoeffList* l = store_in_cache(h);
  // The zero hypothesis adds nothing to either side, so it is handled before any literal lookup or
  // classification.
  if (is_zero_constr(h->constraint)) {
    l->emplace_back(nullptr, &zero_eq);
    return;
  }
  const TheoryLit lit = to_lit(h->constraint);
  if (lit == tlit_Undef) {
    throw error("unknown constraint in LaHyp");
  }
  const int s = classify(tlit_atom(lit));
  // B is tested first, so an atom that both sides may colour counts as B's. It contributes zero,
  // but its variables are recorded as known to B.
  if (classifier->is_B_colorable(s)) {
    collect_vars(tlit_atom(lit), bterms);
    l->emplace_back(nullptr, &zero_eq);
  } else if (classifier->is_A_colorable(s)) {
    l->emplace_back(nullptr, get_as_rhs(h->constraint, h->eq_side));
  } else {
    throw error("AB-mixed term in LaHyp");
  }
}

void Interpolator::handle_fakehyp(LaFakeHyp* h, TermSet& bterms) {
  to_process.pop_back();
  CoeffList* l = store_in_cache(h);
  const TheoryLit lit = to_lit(h->constraint);
  if (lit == tlit_Undef) {
    throw error("unknown constraint in LaFakeHyp");
  }
  const int s = classify(tlit_atom(lit));
  if (classifier->is_B_colorable(s)) {
    collect_vars(tlit_atom(lit), bterms);
    l->emplace_back(nullptr, &zero_eq);
  } else if (classifier->is_A_colorable(s)) {
    // The equation is used as stored in the hypothesis, without a copy and without entering
    // owned_equations.
    l->emplace_back(nullptr, h->equation);
  } else {
    throw error("AB-mixed term in LaFakeHyp");
  }
}

// Treats the node as a combination of its premise with the negated implied constraint, both with
// multiplier 1.
void Interpolator::handle_comb_imp(LaCombImp* c, TermSet& bterms) {
  CoeffList* pl = find_in_cache(c->premise);
  if (!pl) {
    to_process.push_back(c->premise);
    return;
  }
  to_process.pop_back();
  const TheoryLit implied = to_lit(c->constraint);
  if (implied == tlit_Undef) {
    throw error("unkonwn constraint in LaCombImp");
  }
  // The negation of the implied constraint closes the conflict.
  const TheoryLit neg = tlit_neg(implied);
  const int s = classify(tlit_atom(neg));
  Equation* e;
  if (classifier->is_B_colorable(s)) {
    collect_vars(tlit_atom(neg), bterms);
    e = &zero_eq;
  } else if (classifier->is_A_colorable(s)) {
    e = get_as_rhs(mapper->to_constraint(neg), c->eq_side);
  } else {
    throw error("AB-mixed term in LaCombImp");
  }
  CoeffList hyp{{nullptr, e}};
  CoeffList* l = store_in_cache(c);
  combine_eq_coeff_lists(hyp, *pl, *l, bterms);
}

// Multiplies each entry's multiplier by k and leaves the equations shared and unchanged. With k =
// 2, an entry with multiplier 3 becomes 6 and one with a null multiplier becomes 2; a null k
// copies the list as it is.
void Interpolator::scale_list(const CoeffList& in, const QNumber* k, CoeffList& out) {
  out.clear();
  for (const auto& [m, e] : in) {
    if (!k) {
      out.emplace_back(m, e);
    } else if (!m) {
      out.emplace_back(new_number(*k), e);
    } else {
      QNumber p = *k;
      p *= *m;
      out.emplace_back(new_number(p), e);
    }
  }
}

void Interpolator::handle_comb(LaComb* c, TermSet& bterms) {
  CoeffList* l1 = find_in_cache(c->premise1);
  CoeffList* l2 = find_in_cache(c->premise2);
  if (!l1 || !l2) {
    // Both missing premises are pushed in one go; this node stays below them on the stack.
    if (!l1) {
      to_process.push_back(c->premise1);
    }
    if (!l2) {
      to_process.push_back(c->premise2);
    }
    return;
  }
  to_process.pop_back();
  // Every summary of a child enters this node scaled by the node's
  // coefficient, whatever multiplier it already carries.
  CoeffList s1, s2;
  scale_list(*l1, c->coeff1, s1);
  scale_list(*l2, c->coeff2, s2);
  CoeffList* l = store_in_cache(c);
  combine_eq_coeff_lists(s1, s2, *l, bterms);
}

void Interpolator::handle_neq(LaNeq* n, TermSet&) {
  const bool u = find_in_cache(n->upper_conflict) != nullptr;
  const bool w = find_in_cache(n->lower_conflict) != nullptr;
  if (!u || !w) {
    if (!u) {
      to_process.push_back(n->upper_conflict);
    }
    if (!w) {
      to_process.push_back(n->lower_conflict);
    }
    return;
  }
  // Popped without a list: the two conflicts stay separate until do_get_interpolant joins their
  // formulas at the root.
  to_process.pop_back();
}

// Joins two lists and adds up entries that share a variable B has not been seen to use, so that
// such variables can cancel. For example, with y local to A, 2 * (x - y) and 2 * (y - 3) become
// the single entry 2x - 6. Variables in bterms do not force a merge, which is what leaves several
// summaries in a list.
void Interpolator::combine_eq_coeff_lists(const CoeffList& l1, const CoeffList& l2, CoeffList& out,
                                          const TermSet& bterms) {
  struct Entry {
    Equation* eq;
    QNumber* mult;
    bool live;
  };
  std::vector<Entry> entries;
  hsh::HashMap<const Equation*, std::size_t> index;
  // Variables are visited in the order they were first met, so the result does not depend on hash
  // table order.
  std::vector<int> var_order;
  hsh::HashMap<int, std::vector<std::size_t>> occ;
  auto record = [&](std::size_t i) {
    for (const auto& vc : *entries[i].eq) {
      auto it = occ.find(vc.var);
      if (it == occ.end()) {
        var_order.push_back(vc.var);
        occ[vc.var].push_back(i);
      } else {
        it->second.push_back(i);
      }
    }
  };
  auto add = [&](QNumber* m, Equation* e) {
    if (e == &zero_eq) {
      return;
    }
    auto it = index.find(e);
    // Matching is by address, not by content. Multipliers 2 and null for the same equation give 3,
    // stored as a new number because the old one may belong to a child's list.
    if (it != index.end()) {
      // A sub-proof shared by both lists contributes twice.
      Entry& en = entries[it->second];
      QNumber sum = en.mult ? *en.mult : QNumber(1L);
      sum += m ? *m : QNumber(1L);
      en.mult = new_number(sum);
      return;
    }
    index[e] = entries.size();
    entries.push_back(Entry{e, m, true});
    record(entries.size() - 1);
  };
  for (const auto& [m, e] : l1) {
    add(m, e);
  }
  for (const auto& [m, e] : l2) {
    add(m, e);
  }
  // A pass merges at most two entries per variable, so passes repeat until nothing changes. Each
  // merge turns two live entries into one, hence the loop ends.
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t vi = 0; vi < var_order.size(); ++vi) {
      const int v = var_order[vi];
      // Epsilon only marks strictness and is no variable of the problem, so sharing it is no
      // reason to merge.
      if (v == epsilon_var) {
        continue;
      }
      std::vector<std::size_t>& lst = occ[v];
      std::size_t live[2];
      int n = 0;
      // The occurrence list keeps entries that were merged away, so only live ones count; the
      // first two are enough for one step.
      for (std::size_t i : lst) {
        if (entries[i].live && n < 2) {
          live[n++] = i;
        }
      }
      if (n < 2) {
        continue;
      }
      const Term_* t = mapper->to_term(v);
      // A variable without a term is never in bterms and is therefore always merged.
      if (t && bterms.find(t) != bterms.end()) {
        continue;
      }
      Entry& a = entries[live[0]];
      Entry& b = entries[live[1]];
      Equation* c = get_comb(a.mult, a.eq, b.mult, b.eq);
      a.live = false;
      b.live = false;
      // The multipliers are already worked into c, so the new entry has none. The push may move
      // the vector's storage, so a and b must not be used after it.
      entries.push_back(Entry{c, nullptr, true});
      record(entries.size() - 1);
      changed = true;
    }
  }
  out.clear();
  // Entries with variables come first and constant-only ones last.
  for (const Entry& e : entries) {
    if (e.live && !e.eq->empty()) {
      out.emplace_back(e.mult, e.eq);
    }
  }
  for (const Entry& e : entries) {
    if (e.live && e.eq->empty()) {
      out.emplace_back(e.mult, e.eq);
    }
  }
  // Keeps the list non-empty, which build_equation and build_term_from_eq_list rely on when they
  // take its last element.
  if (out.empty()) {
    out.emplace_back(nullptr, &zero_eq);
  }
}

// Turns a constraint into the form e >= 0, with -epsilon for a strict relation. So x >= 3 gives x
// - 3, and x < 3 gives 3 - x - epsilon. For an equality or disequality, eq_side -1 selects rhs -
// lhs and other values select lhs - rhs.
Equation* Interpolator::get_as_rhs(int c, int eq_side) {
  if (is_zero_constr(c)) {
    return &zero_eq;
  }
  const LinearTerm lt = linear_term(c);
  const auto r = lt.relation;
  const bool negate =
      r == LinearTerm::LT || r == LinearTerm::LE || ((r == LinearTerm::EQ || r == LinearTerm::NEQ) && eq_side == -1);
  const bool strict = r == LinearTerm::LT || r == LinearTerm::GT || r == LinearTerm::NEQ;
  Equation* e = new_equation();
  if (!lt.rhs.is_zero()) {
    e->add_const(negate ? lt.rhs : lt.rhs.neg());
  }
  for (const auto& vc : lt.lhs) {
    e->add_var(negate ? vc.coeff.neg() : vc.coeff, vc.var);
  }
  if (strict) {
    e->add_var(QNumber(-1L), epsilon_var);
  }
  return e;
}

// Returns m1 * e1 + m2 * e2 in a new equation, since the inputs may still be used by cached lists.
// Zero is recognised by the address of zero_eq; the swap moves it to second place, where it can be
// skipped.
Equation* Interpolator::get_comb(const QNumber* m1, const Equation* e1, const QNumber* m2, const Equation* e2) {
  if (e1 == &zero_eq) {
    std::swap(m1, m2);
    std::swap(e1, e2);
  }
  Equation* r = new_equation();
  *r = *e1;
  if (m1) {
    r->mult(*m1);
  }
  if (e2 == &zero_eq) {
    return r;
  }
  add_equation(r, m2 ? *m2 : QNumber(1L), *e2);
  return r;
}

void Interpolator::sub_equation(Equation* e, const Equation& f) { add_equation(e, QNumber(-1L), f); }

void Interpolator::add_equation(Equation* e, const QNumber& k, const Equation& f) {
  for (const auto& vc : f) {
    QNumber c = vc.coeff;
    c *= k;
    e->add_var(c, vc.var);
  }
  if (!f.get_const().is_zero()) {
    QNumber c = f.get_const();
    c *= k;
    e->add_const(c);
  }
}

// Adds f, or subtracts it, on the left of t; f's constant crosses the relation and so changes
// sign. Adding 2x + 3 puts 2x on the left and takes 3 from the right.
void Interpolator::add_to_linear(LinearTerm& t, const Equation& f, bool negate) {
  for (const auto& vc : f) {
    t.lhs.add_var(negate ? vc.coeff.neg() : vc.coeff, vc.var);
  }
  if (negate) {
    t.rhs += f.get_const();
  } else {
    t.rhs -= f.get_const();
  }
}

// Comparing sizes first makes the one-way loop over a's variables sufficient. Forms that differ
// only by a scale factor are not equal.
bool Interpolator::linear_equal(const LinearTerm& a, const LinearTerm& b) {
  if (a.lhs.size() != b.lhs.size() || a.relation != b.relation || !(a.rhs == b.rhs)) {
    return false;
  }
  for (const auto& vc : a.lhs) {
    if (!(vc.coeff == b.lhs.get_coefficient(vc.var))) {
      return false;
    }
  }
  return true;
}

std::string Interpolator::coefflist_to_str(const CoeffList& l) {
  std::ostringstream s;
  for (const auto& [m, e] : l) {
    s << "{ ";
    if (m) {
      s << *m;
    } else {
      s << "<NULL>";
    }
    s << ", " << e->to_str(true) << " }";
  }
  return s.str();
}

// Writes e >= 0 as a term. A negative epsilon coefficient makes it strict: 3 - x - epsilon becomes
// not (-x + 3 <= 0), while 3 - x becomes 0 <= -x + 3.
const Term_* Interpolator::build_leq_term(const Equation* e, bool as_atom) {
  const Term_* t = nullptr;
  int s = 0;
  bool only_eps = !e->empty();
  {
    // The interpolant's sum keeps the shape of the summary.
    TermManager::SimplifySwitch off(*mgr, false);
    for (const auto& vc : *e) {
      if (vc.var == epsilon_var) {
        s = vc.coeff.sign();
        continue;
      }
      only_eps = false;
      const Term_* num_coeff = mgr->make_number(vc.coeff);
      const Term_* p = mgr->make_times(num_coeff, mapper->to_term(vc.var));
      t = t ? mgr->make_plus(t, p) : p;
    }
    if (!e->get_const().is_zero()) {
      const Term_* k = mgr->make_number(e->get_const());
      t = t ? mgr->make_plus(t, k) : k;
    }
  }
  if (!t && s == 0) {
    return as_atom ? mgr->get_true_term() : mgr->make_number(0);
  }
  // Without real variables the truth follows from the constant and the sign of epsilon: 0 -
  // epsilon >= 0 is false, 0 + epsilon >= 0 is true. The zero-constant case must return here,
  // because t is still null.
  if (only_eps) {
    const QNumber& k = e->get_const();
    if (k.is_zero()) {
      return s < 0 ? mgr->get_false_term() : mgr->get_true_term();
    }
    if (k.sign() < 0 && s < 0) {
      return mgr->get_false_term();
    }
    if (k.sign() > 0 && s == 1) {
      return mgr->get_true_term();
    }
  }
  if (s < 0) {
    return mgr->make_not(mgr->make_leq(t, mgr->make_number(0)));
  }
  return as_atom ? mgr->make_leq(mgr->make_number(0), t) : t;
}

// Sums the whole list into one equation and uses up l, leaving a single entry. The list must not
// be empty; the result is a fresh copy that the caller may change.
Equation* Interpolator::build_equation(CoeffList& l) {
  while (l.size() >= 2) {
    auto [m1, e1] = l.back();
    l.pop_back();
    auto [m2, e2] = l.back();
    l.pop_back();
    l.emplace_back(nullptr, get_comb(m1, e1, m2, e2));
  }
  Equation* r = new_equation();
  *r = *l.back().second;
  if (l.back().first) {
    r->mult(*l.back().first);
  }
  return r;
}

const Term_* Interpolator::build_term_from_eq_list(const CoeffList& l) {
  // Each summary becomes its own conjunct. Multipliers are left out, since a positive factor does
  // not change whether e >= 0 holds. Once tight variables exist, this mode also falls through to
  // the single sum.
  if (mode == MULTIPLE_SUMMARIES && laz_tight_vars.empty()) {
    // The conjunction starts from its first conjunct, so that a list of
    // one summary gives that summary's atom itself.
    const Term_* res = nullptr;
    for (const auto& pr : l) {
      const Term_* f = build_leq_term(pr.second, true);
      res = res ? mgr->make_and(res, f) : f;
    }
    return res;
  }
  // Works on a copy because l may be a cached list.
  CoeffList work = l;
  while (work.size() >= 2) {
    auto [m1, e1] = work.back();
    work.pop_back();
    auto [m2, e2] = work.back();
    work.pop_back();
    work.emplace_back(nullptr, get_comb(m1, e1, m2, e2));
  }
  if (laz_tight_vars.empty()) {
    return build_leq_term(work.back().second, true);
  }
  return tight_formula(*work.back().second);
}

}  // namespace zolt::la
