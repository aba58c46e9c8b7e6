// Splitting of arithmetic proofs over equalities that mix both sides of an
// interpolation query: a refuted mixed equality is split through a middle
// term into an A part and a B part, and later proofs that use a split
// equality are rewritten over fake hypotheses on its two halves.

#include "smt/theory/laz/lainterpolator.h"

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termmanager.h"

#include <typeinfo>

namespace zolt::la {

namespace {

std::string split_rule_error() {
  return std::string("Unexpected proof rule to split: ").append(typeid(proof::Proof*).name());
}

}  // namespace

// Looking up a proof inserts an empty entry when there is none, so callers ask has_split_entry
// first when they need to know whether a proof is done. An insertion may move the entries and
// leave earlier references dangling.
Interpolator::SplitData& Interpolator::split_entry(proof::Proof* p) { return split_cache[p]; }

// For a LaNeq over an AB-mixed equality the result is an A proof and a B proof, and the middle
// term found is recorded in m. For other proofs the first result is the rewritten proof and the
// second is null. Entries that earlier calls put in m steer the rewriting, so the same map has to
// be passed along from proof to proof.
std::pair<proof::Proof*, proof::Proof*> Interpolator::split_mixed_proof(itp::TheoryAtomClassifier* c, LaProof* p,
                                                                        itp::EqItpMap& m) {
  classifier = c;
  clear_cache();
  // The caches are also cleared at the end, but an error thrown half way skips that, so each call
  // starts by dropping what may be left.
  clear_split_cache();
  to_process.clear();
  bool splitting = false;
  TheoryLit root_lit = tlit_Undef;
  auto* neq = dynamic_cast<LaNeq*>(p);
  if (!neq) {
    to_process.push_back(p);
  } else {
    root_lit = to_lit(neq->constraint);
    if (root_lit == tlit_Undef) {
      throw error("unmapped neq in a LaNeq rule");
    }
    const Term_* atom = tlit_atom(root_lit);
    const int s = classify(atom);
    if (s == itp::UNKNOWN) {
      throw error("atom unknown to the classifier");
    }
    if (s == itp::AB_MIXED) {
      if (!mgr->is_equality(atom->get_symbol())) {
        throw error("Only AB-mixed equalities can be split");
      }
      splitting = true;
    } else if (classifier->classify_atom(atom) == itp::UNKNOWN) {
      // The colour of the atom is known but the atom itself is not registered yet. An atom that
      // fits both sides goes to B.
      if (classifier->is_B_colorable(s)) {
        classifier->add_B_atom(atom);
      } else {
        classifier->add_A_atom(atom);
      }
    }
    // The stack is last in, first out, so the whole lower conflict is worked off before the upper
    // one. The choice of h1 and h2 below rests on this order.
    to_process.push_back(neq->upper_conflict);
    to_process.push_back(neq->lower_conflict);
  }

  LaHyp* h1 = nullptr;
  LaHyp* h2 = nullptr;
  const QNumber* h2_coeff = nullptr;
  // With nothing to split and no equality split earlier there is nothing to rewrite: the roots
  // become their own images and their premises are not visited.
  if (!splitting && m.size() == 0) {
    while (!to_process.empty()) {
      proof::Proof* n = to_process.back();
      to_process.pop_back();
      SplitData& d = split_entry(n);
      if (!d.a_proof) {
        d.a_proof = proof::incref(n);
      }
    }
  } else {
    while (!to_process.empty()) {
      proof::Proof* n = to_process.back();
      // A shared subproof can be pushed more than once before it is handled; the later copies are
      // dropped here.
      if (has_split_entry(n)) {
        to_process.pop_back();
        continue;
      }
      if (!n) {
        throw error(split_rule_error());
      }
      if (auto* cb = dynamic_cast<LaComb*>(n)) {
        // A combination comes up again after its premises are done, and by then h2 may be one of
        // them. The multiplier it has there is kept for scaling the sums; it stays null when the
        // premise has none.
        if (splitting && h2) {
          if (cb->premise1 == h2) {
            h2_coeff = cb->coeff1;
          } else if (cb->premise2 == h2) {
            h2_coeff = cb->coeff2;
          }
        }
        split_mixed_handle_comb(cb, splitting);
      } else if (auto* h = dynamic_cast<LaHyp*>(n)) {
        if (splitting && !is_zero_constr(h->constraint)) {
          const TheoryLit l = to_lit(h->constraint);
          if (l != tlit_Undef && tlit_atom(l) == tlit_atom(root_lit)) {
            // The first hypothesis on the root equality comes from the lower conflict and the last
            // one from the upper conflict. A new h2 voids the multiplier noted for the one before.
            if (!h1) {
              h1 = h;
            } else {
              h2 = h;
              h2_coeff = nullptr;
            }
          }
        }
        split_mixed_handle_hyp(h, root_lit, splitting, m);
      } else if (auto* f = dynamic_cast<LaFakeHyp*>(n)) {
        split_mixed_handle_fakehyp(f, splitting);
      } else if (auto* ci = dynamic_cast<LaCombImp*>(n)) {
        split_mixed_handle_comb_imp(ci, splitting, m);
      } else {
        throw error(split_rule_error());
      }
    }
  }

  std::pair<proof::Proof*, proof::Proof*> res{nullptr, nullptr};
  if (!splitting) {
    if (neq) {
      auto* r = new LaNeq();
      r->constraint = neq->constraint;
      // The new node takes references of its own, because the cache gives up its entries at the
      // end of the call.
      r->upper_conflict = proof::incref(split_entry(neq->upper_conflict).a_proof);
      r->lower_conflict = proof::incref(split_entry(neq->lower_conflict).a_proof);
      res.first = r;
    } else {
      res.first = proof::incref(split_entry(p).a_proof);
    }
  } else {
    // Each conflict of the refuted equality must use one of its halves;
    // a proof that does not cannot be split.
    if (!h1 || !h2) {
      throw error("split equality without a hypothesis in both conflicts");
    }
    const Term_* q = tlit_atom(root_lit);
    const Term_* x = q->get_child(0);
    const Term_* y = q->get_child(1);
    // The right side is taken as the B term if it can be coloured B, otherwise the two sides
    // change places. With x local to B and y local to A, a becomes y and b becomes x.
    const Term_* a = x;
    const Term_* b = y;
    if (!classifier->is_B_colorable(classify(y))) {
      a = y;
      b = x;
    }
    SplitData& sl = split_entry(neq->upper_conflict);
    SplitData& sr = split_entry(neq->lower_conflict);
    // The flag f tells whether a and b, in this order, reproduce the linear term of the
    // hypothesis. If they do not, the equality was linearised the other way round and the signs
    // below change sides.
    const LinearTerm l = linear_term(h2->constraint);
    Equation e1, e2;
    const bool f = make_linear_exprs(a, b, l, e1, e2);
    (f ? e1 : e2).mult(QNumber(-1L));
    // The cached sums may point to the shared zero_eq, so they are copied before being scaled and
    // changed.
    Equation* asum = new_equation();
    *asum = *sl.a_sum;
    Equation* bsum = new_equation();
    *bsum = *sl.b_sum;
    // The sums were built with h2 multiplied by h2_coeff; dividing brings them back to one use of
    // h2. With a multiplier of 3, a coefficient 6 in the sum becomes 2.
    if (h2_coeff) {
      const QNumber inv = h2_coeff->inv();
      asum->mult(inv);
      bsum->mult(inv);
    }
    // Once the part of the A term is taken out of the A sum, what remains describes the middle
    // term t, from which the term is built.
    sub_equation(asum, e1);
    sub_equation(bsum, e2);
    const Term_* t = build_leq_term(asum, false);
    if (!f) {
      t = mgr->make_times(mgr->make_number(-1), t);
    }
    // The pair for h2 is made first. Both pairs stand for the same two literals, and
    // new_fake_constraint keeps the first index as the answer for a literal, so the constraint put
    // into the new LaNeq nodes is the one to_constraint finds, unless the literal had an index
    // before.
    auto [fa2, fb2] = make_fake_hyp(a, b, t, h2, asum, bsum);
    auto [fa1, fb1] = make_fake_hyp(a, b, t, h1, asum, bsum);
    auto* ap = new LaNeq();
    ap->constraint = fa2->constraint;
    // The root hypothesis was replaced by the zero proof on both sides; this combination puts its
    // A half back. The upper conflict gets the half made from h2 and the lower one the half made
    // from h1, matching where they were found.
    ap->upper_conflict = new LaComb(nullptr, fa2, nullptr, proof::incref(sl.a_proof), 0, 0, 0);
    ap->lower_conflict = new LaComb(nullptr, fa1, nullptr, proof::incref(sr.a_proof), 0, 0, 0);
    auto* bp = new LaNeq();
    bp->constraint = fb2->constraint;
    bp->upper_conflict = new LaComb(nullptr, fb2, nullptr, proof::incref(sl.b_proof), 0, 0, 0);
    bp->lower_conflict = new LaComb(nullptr, fb1, nullptr, proof::incref(sr.b_proof), 0, 0, 0);
    itp::EqItpInfo info;
    info.A_term = a;
    info.B_term = b;
    info.C_term = t;
    // Later calls find this entry under the mixed atom and replace hypotheses on it by the two
    // halves over the same middle term.
    m.insert(q, info);
    // The halves need a colour of their own: a fake hypothesis whose atom is mixed or unknown is
    // refused by split_mixed_handle_fakehyp.
    classifier->add_A_atom(make_interface_equality(mgr, a, t));
    classifier->add_B_atom(make_interface_equality(mgr, b, t));
    res = {ap, bp};
  }
  clear_split_cache();
  clear_cache();
  return res;
}

// The order of the cases matters: the zero proof comes first, then the root atom, then equalities
// split earlier, and only what is left is judged by its colour. A mixed atom tested by colour
// first would be refused even though m has its middle term.
void Interpolator::split_mixed_handle_hyp(LaHyp* h, TheoryLit root, bool splitting, itp::EqItpMap& m) {
  to_process.pop_back();
  SplitData& d = split_entry(h);
  LaHyp* zp = get_zero_proof();
  if (h == zp) {
    d.a_proof = proof::incref(h);
    d.a_sum = &zero_eq;
    if (splitting) {
      d.b_proof = proof::incref(h);
      d.b_sum = &zero_eq;
    }
    return;
  }
  const TheoryLit lit = to_lit(h->constraint);
  const Term_* atom = lit == tlit_Undef ? nullptr : tlit_atom(lit);
  if (atom && root != tlit_Undef && atom == tlit_atom(root)) {
    if (splitting) {
      // While splitting, the root hypothesis adds nothing to either side; its halves are added
      // only when the middle term is known.
      d.a_proof = proof::incref(zp);
      d.b_proof = proof::incref(zp);
      d.a_sum = &zero_eq;
      d.b_sum = &zero_eq;
    } else {
      d.a_proof = proof::incref(h);
      d.a_sum = get_as_rhs(h->constraint, h->eq_side);
    }
    return;
  }
  if (const itp::EqItpInfo* info = atom ? m.find(atom) : nullptr) {
    // From a = b follow a = t and t = b for the chosen t, but a != b does not say which of the two
    // halves fails, so a negated literal has no such pair.
    if (tlit_negated(lit)) {
      throw error("can't handle negated AB-mixed equality");
    }
    // The hypothesis a = b becomes a = t (A) plus t = b (B).
    Equation e;
    // The middle term enters as one opaque variable with coefficient 1, not as its sum. The same
    // term gives the same variable each time, so it cancels between the halves.
    e.add_var(QNumber(1L), mapper->get_fake_variable(info->C_term));
    auto [fa, fb] = make_fake_hyp(info->A_term, info->B_term, info->C_term, h, &e, &e);
    if (splitting) {
      d.a_proof = fa;
      d.b_proof = fb;
      d.a_sum = fa->equation;
      d.b_sum = fb->equation;
    } else {
      // Without splitting the proof stays in one piece, so the halves are added up again and t
      // drops out of the sum.
      d.a_sum = get_comb(nullptr, fa->equation, nullptr, fb->equation);
      d.a_proof = new LaComb(nullptr, fa, nullptr, fb, 0, 0, 0);
    }
    return;
  }
  const int s = atom ? classify(atom) : itp::UNKNOWN;
  if (!splitting) {
    if (s == itp::AB_MIXED || s == itp::UNKNOWN) {
      throw error("AB-mixed term not found in eq_itp map");
    }
    d.a_proof = proof::incref(h);
    d.a_sum = get_as_rhs(h->constraint, h->eq_side);
  } else if (classifier->is_B_colorable(s)) {
    d.a_proof = proof::incref(zp);
    d.a_sum = &zero_eq;
    d.b_proof = proof::incref(h);
    d.b_sum = get_as_rhs(h->constraint, h->eq_side);
  } else if (classifier->is_A_colorable(s)) {
    d.b_proof = proof::incref(zp);
    d.b_sum = &zero_eq;
    d.a_proof = proof::incref(h);
    d.a_sum = get_as_rhs(h->constraint, h->eq_side);
  } else {
    throw error("AB-mixed term not found in eq_itp map");
  }
}

void Interpolator::split_mixed_handle_fakehyp(LaFakeHyp* h, bool splitting) {
  to_process.pop_back();
  SplitData& d = split_entry(h);
  const TheoryLit lit = to_lit(h->constraint);
  const int s = lit == tlit_Undef ? itp::UNKNOWN : classify(tlit_atom(lit));
  if (s == itp::AB_MIXED || s == itp::UNKNOWN) {
    throw error("AB-mixed term in a LaFakeHyp");
  }
  d.a_proof = proof::incref(h);
  if (!splitting) {
    d.a_sum = h->equation;
    return;
  }
  d.b_proof = proof::incref(h);
  // The equation is counted on one side only, B first if both fit; the other sum is zero, so the
  // two sums still add up to the hypothesis.
  if (classifier->is_B_colorable(s)) {
    d.a_sum = &zero_eq;
    d.b_sum = h->equation;
  } else {
    d.a_sum = h->equation;
    d.b_sum = &zero_eq;
  }
}

// The node stays on the stack until both premises have entries, so it is visited again after them
// and premises are always handled before their users.
void Interpolator::split_mixed_handle_comb(LaComb* c, bool splitting) {
  const bool h1 = has_split_entry(c->premise1);
  const bool h2 = has_split_entry(c->premise2);
  if (!h1 || !h2) {
    if (!h1) {
      to_process.push_back(c->premise1);
    }
    if (!h2) {
      to_process.push_back(c->premise2);
    }
    return;
  }
  to_process.pop_back();
  // Copies: the table may grow below and move its entries.
  const SplitData s1 = split_entry(c->premise1);
  const SplitData s2 = split_entry(c->premise2);
  auto copy = [](const QNumber* k) { return k ? new QNumber(*k) : nullptr; };
  SplitData d;
  // Both sides use the multipliers of the original node. That keeps the A sum and the B sum
  // together equal to the original sum, apart from the root hypothesis that was left out.
  d.a_sum = get_comb(c->coeff1, s1.a_sum, c->coeff2, s2.a_sum);
  d.a_proof =
      new LaComb(copy(c->coeff1), proof::incref(s1.a_proof), copy(c->coeff2), proof::incref(s2.a_proof), 0, 0, 0);
  if (splitting) {
    d.b_sum = get_comb(c->coeff1, s1.b_sum, c->coeff2, s2.b_sum);
    d.b_proof =
        new LaComb(copy(c->coeff1), proof::incref(s1.b_proof), copy(c->coeff2), proof::incref(s2.b_proof), 0, 0, 0);
  }
  split_entry(c) = d;
}

void Interpolator::split_mixed_handle_comb_imp(LaCombImp* c, bool splitting, itp::EqItpMap& m) {
  if (splitting) {
    throw error("can't split a LaCombImp");
  }
  if (!has_split_entry(c->premise)) {
    to_process.push_back(c->premise);
    return;
  }
  to_process.pop_back();
  const TheoryLit lit = to_lit(c->constraint);
  // An implied constraint whose atom was split earlier would need two halves, which this rule
  // cannot express.
  if (lit != tlit_Undef && m.find(tlit_atom(lit))) {
    throw error("constraint implied by LaCombImp is in the EqItpMap");
  }
  // The image is read out before the entry for c is made, as that insertion may move the table.
  proof::Proof* pa = split_entry(c->premise).a_proof;
  split_entry(c).a_proof = new LaCombImp(c->constraint, c->eq_side, proof::incref(pa));
}

// Replaces one hypothesis between ta and tb by two over the middle term t. Their equations are
// built from base so that base cancels when they are added: with base t, E1 = a and E2 = b, the
// positive case gives t - a and b - t, which add up to b - a. The negative case gives a - t and t
// - b.
std::pair<LaFakeHyp*, LaFakeHyp*> Interpolator::make_fake_hyp(const Term_* ta, const Term_* tb, const Term_* t,
                                                              LaHyp* h, const Equation* ea, const Equation* eb) {
  const LinearTerm l = linear_term(h->constraint);
  Equation e1, e2;
  const bool f = make_linear_exprs(ta, tb, l, e1, e2);
  const int ca = mapper->new_fake_constraint(mk_tlit(make_interface_equality(mgr, ta, t)));
  const int cb = mapper->new_fake_constraint(mk_tlit(make_interface_equality(mgr, tb, t)));
  const Equation* base = f ? ea : eb;
  auto* fa = new LaFakeHyp();
  fa->constraint = ca;
  fa->eq_side = h->eq_side;
  fa->equation = base->new_copy();
  auto* fb = new LaFakeHyp();
  fb->constraint = cb;
  fb->eq_side = h->eq_side;
  fb->equation = base->new_copy();
  // The sign follows the side of the hypothesis and flips once more when the terms are in the
  // opposite order to the linear term. With f false and eq_side -1 the two flips cancel.
  const bool pos = (f && h->eq_side >= 0) || (!f && h->eq_side < 0);
  // qa = rho * (base - E1), qb = rho * (E2 - base).
  sub_equation(fa->equation, e1);
  fb->equation->mult(QNumber(-1L));
  add_equation(fb->equation, QNumber(1L), e2);
  if (!pos) {
    fa->equation->mult(QNumber(-1L));
    fb->equation->mult(QNumber(-1L));
  }
  // A disequality is used as a strict bound, so each half carries the strictness marker with
  // coefficient -1.
  if (l.relation == LinearTerm::NEQ) {
    fa->equation->add_var(QNumber(-1L), epsilon_var);
    fb->equation->add_var(QNumber(-1L), epsilon_var);
  }
  return {fa, fb};
}

// The terms are added into e1 and e2, so callers pass empty equations. The copy of the relation
// makes the comparison at the end depend on the linear sides alone.
bool Interpolator::make_linear_exprs(const Term_* t1, const Term_* t2, const LinearTerm& l, Equation& e1,
                                     Equation& e2) {
  do_make_linear_expr(t1, e1);
  do_make_linear_expr(t2, e2);
  LinearTerm tmp;
  tmp.relation = l.relation;
  add_to_linear(tmp, e1, true);
  add_to_linear(tmp, e2, false);
  return linear_equal(tmp, l);
}

// Walks sums and constant multiples with two stacks kept in step, one of terms and one of their
// multipliers. For 2 * (x + 3), the sum gets multiplier 2, then x adds 2x and 3 adds 6 to the
// constant.
void Interpolator::do_make_linear_expr(const Term_* t, Equation& e) {
  term_stack.clear();
  std::vector<QNumber> mults;
  term_stack.push_back(t);
  mults.emplace_back(1L);
  QNumber k;
  while (!term_stack.empty()) {
    const Term_* u = term_stack.back();
    term_stack.pop_back();
    const QNumber m = mults.back();
    mults.pop_back();
    // A term that has a variable of its own is taken whole, before its shape is looked at, so the
    // result agrees with the variables of the term mapper.
    if (const int v = mapper->to_variable(u, false)) {
      e.add_var(m, v);
      continue;
    }
    const auto tag = mgr->get_tag(u->get_symbol());
    QNumber n;
    if (tag == SymbolTag::PLUS) {
      term_stack.push_back(u->get_child(0));
      mults.push_back(m);
      term_stack.push_back(u->get_child(1));
      mults.push_back(m);
    } else if (tag == SymbolTag::TIMES) {
      if (mgr->is_number(u->get_child(0)->get_symbol(), &n)) {
        n *= m;
        term_stack.push_back(u->get_child(1));
        mults.push_back(n);
      } else if (mgr->is_number(u->get_child(1)->get_symbol(), &n)) {
        n *= m;
        term_stack.push_back(u->get_child(0));
        mults.push_back(n);
      }
    } else if (mgr->is_number(u->get_symbol(), &n)) {
      n *= m;
      k += n;
    } else {
      // A term of another shape is opaque. The real variables were ruled out above, so this finds
      // an earlier fake variable or makes one.
      e.add_var(m, mapper->to_variable(u, true) ? mapper->to_variable(u, true) : mapper->get_fake_variable(u));
    }
  }
  if (!k.is_zero()) {
    e.add_const(k);
  }
}

}  // namespace zolt::la
