// Interpolants of integer refutations: tightening steps (by floor terms or
// by tight variables enumerated into modular congruences), equality split
// and branch-and-bound lemmas, equality-substitution conflicts and the
// internal branch-and-bound tree.

#include "smt/theory/laz/lainterpolator.h"

#include "smt/terms/termmanager.h"
#include "smt/theory/laz/lazsolver.h"

namespace zolt::la {

namespace {

// The literal's own sign and the request to negate are combined by inequality, so negating a
// negated literal gives back the bare atom instead of a double negation.
const Term_* lazitp_lit_term(TermManager* m, TheoryLit l, bool negate) {
  const bool neg = tlit_negated(l) != negate;
  return neg ? m->make_not(tlit_atom(l)) : tlit_atom(l);
}

}  // namespace

// Orientation of an added source: its side is the one that, scaled by the
// absolute coefficient, keeps the tightened constraint's direction.
int Interpolator::tight_sign(const LinearTerm& s, const QNumber& c) const {
  // Example: for an LE constraint a coefficient of -2 gives 1 and a coefficient of 2 gives -1; a
  // GE constraint swaps the two. Zero is returned for a zero coefficient and for a relation that
  // is neither LE nor GE. Callers scale by the absolute coefficient, so the sign is carried by
  // this result alone.
  const int cs = c.sign();
  if (cs == 0) {
    return 0;
  }
  if (s.relation == LinearTerm::LE) {
    return cs < 0 ? 1 : -1;
  }
  if (s.relation == LinearTerm::GE) {
    return cs < 0 ? -1 : 1;
  }
  return 0;
}

// Divides the row by k in place and rounds only the constant down. With k = 3, the row 3x + 6y + 7
// becomes x + 2y + 2, since floor(7/3) = 2. A zero k leaves the row unchanged, which also avoids
// the division.
void Interpolator::tighten(Equation* e, const QNumber& k) {
  if (k.is_zero()) {
    return;
  }
  const QNumber c = e->get_const();
  Equation r;
  for (const auto& vc : *e) {
    r.add_var(vc.coeff / k, vc.var);
  }
  const QNumber f = (c / k).floor();
  if (!f.is_zero()) {
    r.add_const(f);
  }
  *e = std::move(r);
}

// Computes the partial interpolant of a tightening step. Three rows are built side by side: sum
// over all sources, a over those from A and b over those from B. The choice between them at the
// end depends on who contributed and on whether the variables are shared. Shared A-B atoms are
// tested for B first, so they count as B here.
void Interpolator::handle_tightproof(laz::LaZTighteningProof* p, TermSet& bterms) {
  to_process.pop_back();
  CoeffList* l = store_in_cache(p);
  // The last source is the constraint being tightened and enters with weight one; the entries
  // before it are paired with source_coeffs. The list of sources must therefore not be empty.
  const int sc = p->sources.back();
  const TheoryLit lit = to_lit(sc);
  if (lit == tlit_Undef) {
    throw error("unknown constraint in LaHyp");
  }
  Equation* sum = get_as_rhs(sc, 0);
  Equation* a = &zero_eq;
  Equation* b = &zero_eq;
  bool all_a = true, all_b = true;
  int s = classify(tlit_atom(lit));
  if (classifier->is_B_colorable(s)) {
    b = get_as_rhs(sc, 0);
    collect_vars(tlit_atom(lit), bterms);
    all_a = false;
  } else if (classifier->is_A_colorable(s)) {
    a = get_as_rhs(sc, 0);
    all_b = false;
  } else {
    throw error("AB-mixed term in LaHyp");
  }
  const LinearTerm slt = linear_term(sc);
  for (std::size_t i = 0; i + 1 < p->sources.size(); ++i) {
    const QNumber ci = abs(p->source_coeffs[i]);
    const int src = p->sources[i];
    const TheoryLit li = to_lit(src);
    if (li == tlit_Undef) {
      throw error("unknown constraint in LaHyp");
    }
    // The direction is taken from the tightened constraint, not from this source, so that all rows
    // add up with the same orientation.
    Equation* pi = get_as_rhs(src, tight_sign(slt, p->source_coeffs[i]));
    sum = get_comb(nullptr, sum, &ci, pi);
    s = classify(tlit_atom(li));
    if (classifier->is_B_colorable(s)) {
      b = get_comb(nullptr, b, &ci, pi);
      collect_vars(tlit_atom(li), bterms);
      all_a = false;
    } else if (classifier->is_A_colorable(s)) {
      a = get_comb(nullptr, a, &ci, pi);
      all_b = false;
    } else {
      throw error("AB-mixed term in LaHyp");
    }
  }
  // With no A source the A share is the zero row, whatever the divisor is.
  if (all_b) {
    l->emplace_back(nullptr, &zero_eq);
    return;
  }
  // With no B source the whole sum belongs to A, so the rounding can be done here at once and no
  // tight variable is needed.
  if (all_a) {
    Equation* r = new_equation();
    *r = *sum;
    tighten(r, p->divisor);
    l->emplace_back(nullptr, r);
    return;
  }
  // Tells whether each variable of a row is shared by A and B. A variable without a term, or one
  // whose term is of unknown class, makes the answer false.
  auto common = [this](const Equation* e) {
    for (const auto& vc : *e) {
      const Term_* t = mapper->to_term(vc.var);
      const int st = t ? classifier->classify(t, false) : itp::UNKNOWN;
      if (!t || !classifier->is_A_colorable(st) || !classifier->is_B_colorable(st)) {
        return false;
      }
    }
    return true;
  };
  // When both the sum and the B share use shared variables only, the rounded sum itself can serve.
  // The B share is then recorded in laz_side_equations, because the sum includes B rows that A
  // alone does not justify.
  if (common(sum) && common(b)) {
    Equation* r = new_equation();
    *r = *sum;
    tighten(r, p->divisor);
    l->emplace_back(nullptr, r);
    laz_side_equations.push_back(b);
    return;
  }
  Equation* ra = new_equation();
  *ra = *a;
  const QNumber& k = p->divisor;
  // The rounding of a mixed sum cannot be split between A and B, so a variable stands for the
  // unknown part and its possible values are enumerated later by tight_formula. A zero divisor
  // skips this and keeps the plain A share.
  if (!k.is_zero()) {
    const QNumber c = sum->get_const();
    // This is minus the remainder of the constant. For k = 3 and c = 7 it is 3 * 2 - 7 = -1, so
    // the stored bound is 1 and the variable will later take the values 0 and 1.
    QNumber r = k * (c / k).floor() - c;
    Equation* q = new_equation();
    *q = *a;
    // Keeps the bound with a copy of the A share taken before the variable is subtracted and the
    // row is divided. build_laz_mod_eq_pattern later derives the congruence for each value from
    // that copy.
    laz_tight_vars[p->tight_var] = {abs(r), q};
    ra->add_var(QNumber(-1L), p->tight_var);
    // The division also reaches the tight variable: its coefficient in the stored row is -1/k, and
    // tight_formula picks that up as the weight of its value.
    ra->mult(QNumber(1L) / k);
  }
  l->emplace_back(nullptr, ra);
}

// Variant of the tightening step that writes the rounding as an explicit floor term, so no tight
// variable is created. It keeps only the A share and the sum. Shared atoms are tested for A first
// here, the reverse of handle_tightproof.
void Interpolator::handle_tightproof_floor(laz::LaZTighteningProof* p, TermSet&) {
  to_process.pop_back();
  CoeffList* l = store_in_cache(p);
  const int sc = p->sources.back();
  const TheoryLit lit = to_lit(sc);
  if (lit == tlit_Undef) {
    throw error("unknown constraint in LaZTighteningProof");
  }
  Equation* sum = get_as_rhs(sc, 0);
  Equation* a;
  int s = classify(tlit_atom(lit));
  if (classifier->is_A_colorable(s)) {
    a = get_as_rhs(sc, 0);
  } else if (classifier->is_B_colorable(s)) {
    a = &zero_eq;
  } else {
    throw error("AB-mixed term in LaHyp");
  }
  const LinearTerm slt = linear_term(sc);
  for (std::size_t i = 0; i + 1 < p->sources.size(); ++i) {
    const QNumber ci = abs(p->source_coeffs[i]);
    const int src = p->sources[i];
    const TheoryLit li = to_lit(src);
    if (li == tlit_Undef) {
      throw error("unknown constraint in LaZTighteningProof");
    }
    Equation* pi = get_as_rhs(src, tight_sign(slt, p->source_coeffs[i]));
    sum = get_comb(nullptr, sum, &ci, pi);
    s = classify(tlit_atom(li));
    if (classifier->is_A_colorable(s)) {
      a = get_comb(nullptr, a, &ci, pi);
    } else if (!classifier->is_B_colorable(s)) {
      throw error("AB-mixed term in LaHyp");
    }
  }
  // The divisor is recomputed as the gcd of the coefficients of the full sum, not read from the
  // proof. It stays zero when all variables have cancelled.
  QNumber g(0L);
  for (const auto& vc : *sum) {
    g = gcd(g, vc.coeff);
  }
  Equation* r = new_equation();
  if (g.is_zero()) {
    // A combination without variables: its constant alone decides, so
    // the A share is kept as it stands (no division to undo).
    *r = *a;
    l->emplace_back(nullptr, r);
    return;
  }
  {
    TermManager::SimplifySwitch off(*mgr, false);
    QNumber lcm_den(1L);
    std::vector<std::pair<QNumber, const Term_*>> rest;
    for (const auto& vc : *a) {
      const QNumber q = vc.coeff / g;
      const Term_* t = mapper->to_term(vc.var);
      // A coefficient that divides evenly stays outside the floor, and so does a variable that is
      // not B-colorable, since the floor term must be built from terms B may use. Only shared
      // terms with a fractional quotient are collected in rest.
      if (!t || !classifier->is_B_colorable(classifier->classify(t, false)) || q.is_integer()) {
        r->add_var(q, vc.var);
      } else {
        rest.emplace_back(q, t);
        lcm_den = lcm(lcm_den, q.get_den());
      }
    }
    const QNumber& d = a->get_const();
    // With nothing fractional among the variables the floor applies to a number and can be
    // computed now: d = 7 and g = 3 add 2.
    if (rest.empty()) {
      if (!d.is_zero()) {
        const QNumber f = (d / g).floor();
        if (!f.is_zero()) {
          r->add_const(f);
        }
      }
    } else {
      if (!d.is_zero()) {
        const QNumber q = d / g;
        // A whole number can be moved out of a floor without changing the value; only a fractional
        // constant has to go inside.
        if (q.is_integer()) {
          r->add_const(q);
        } else {
          rest.emplace_back(q, nullptr);
          lcm_den = lcm(lcm_den, q.get_den());
        }
      }
      const Term_* sm = nullptr;
      for (const auto& [q, t] : rest) {
        // Brings each quotient to the common denominator. With g = 4 and the A share 2x + 4y + 3,
        // where x is shared, y stays outside with coefficient 1, and 1/2 and 3/4 become 2 and 3
        // over 4. The row is y + floor(1/4 * (2x + 3)).
        const QNumber n = q.get_num() * (lcm_den / q.get_den());
        const Term_* x = t ? mgr->make_times(mgr->make_number(n), t) : mgr->make_number(n);
        sm = sm ? mgr->make_plus(sm, x) : x;
      }
      const Term_* f = mgr->make_floor(mgr->make_times(mgr->make_number(QNumber(1L) / lcm_den), sm));
      // The floor term is wrapped in a variable of its own, so the linear row can carry it like
      // any other summand.
      r->add_var(QNumber(1L), mapper->get_fake_variable(f));
    }
  }
  l->emplace_back(nullptr, r);
}

// Scales the row in place to integer coefficients with no common factor and returns the factor
// used. For 2/3 x + 4/3 y, den is 3 and g is 2, so the factor is 3/2 and the row becomes x + 2y.
// The caller must apply the same factor to the weighted sum of the tight values. A row without
// variables keeps the factor 1.
Interpolator::LeqPattern Interpolator::build_laz_leq_pattern(Equation* e) {
  QNumber den(1L);
  for (const auto& vc : *e) {
    den = lcm(den, vc.coeff.get_den());
  }
  QNumber g(0L);
  for (const auto& vc : *e) {
    g = gcd(g, vc.coeff * den);
  }
  QNumber m(1L);
  if (!g.is_zero()) {
    m = den / g;
    e->mult(m);
  }
  return {build_leq_term(e, false), m};
}

// Prepares the part of a congruence that does not depend on the value of the tight variable. Terms
// B may use go into the shared sum; the others take part only through the gcd of their
// coefficients, because over the integers their combination ranges over the multiples of that gcd.
Interpolator::LaZModEqPattern Interpolator::build_laz_mod_eq_pattern(Equation* q) {
  LaZModEqPattern p;
  QNumber den(1L);
  for (const auto& vc : *q) {
    den = lcm(den, vc.coeff.get_den());
  }
  if (!(den == QNumber(1L))) {
    q->mult(den);
  }
  QNumber ga(0L);
  p.gcd_all = QNumber(0L);
  {
    TermManager::SimplifySwitch off(*mgr, false);
    for (const auto& vc : *q) {
      const Term_* t = mapper->to_term(vc.var);
      if (!t) {
        throw error("unknown variable in LA(Z) Equation");
      }
      p.gcd_all = gcd(p.gcd_all, vc.coeff);
      if (classifier->is_B_colorable(classifier->classify(t, false))) {
        const Term_* x = mgr->make_times(mgr->make_number(vc.coeff), t);
        p.shared_sum = p.shared_sum ? mgr->make_plus(p.shared_sum, x) : x;
      } else {
        ga = gcd(ga, vc.coeff);
      }
    }
    if (!p.shared_sum) {
      p.shared_sum = mgr->make_number(QNumber(0L));
    }
  }
  p.neg_const = q->get_const().neg();
  // If no variable is local to A there is no freedom left and the condition is an equality.
  // Otherwise it holds modulo ga: with 2s + 6u and u local, 2s is fixed modulo 6.
  p.rel_symbol =
      ga.is_zero() ? mgr->make_equality_symbol(mgr->get_int_type()) : mgr->make_int_modular_congruence_symbol(ga);
  p.scale = den;
  return p;
}

// Steps the values like an odometer whose last position turns fastest. For whole bounds 1 and 2
// the order is 00, 01, 02, 10, 11, 12. A position at its bound goes back to zero and carries to
// the left; false means that all positions have wrapped.
bool Interpolator::get_laz_next_tvar_values(TightAssignment& a) {
  for (std::size_t i = a.size(); i-- > 0;) {
    const QNumber& r = laz_tight_vars[a[i].var].first;
    if (a[i].value < r) {
      a[i].value += QNumber(1L);
      return true;
    }
    a[i].value -= r;
  }
  return false;
}

// Builds the disjunct for one assignment: the congruences its values need, joined with the bound
// on the rest of the row. The patterns are parallel to the assignment by index. Null means the
// assignment is impossible and contributes nothing.
const Term_* Interpolator::build_laz_tight_subterm(const LeqPattern& leq, const std::vector<LaZModEqPattern>& pats,
                                                   const TightAssignment& a) {
  TermManager::SimplifySwitch off(*mgr, false);
  QNumber acc(0L);
  const Term_* conj = nullptr;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& [x, c, v] = a[i];
    const QNumber& r = laz_tight_vars[x].first;
    const LaZModEqPattern& p = pats[i];
    acc += c * v;
    // A variable at its upper bound needs no congruence; its value still counts in the bound
    // through acc, which is why the sum is updated first.
    if (!(v < r)) {
      continue;
    }
    const QNumber rhs = v * p.scale + p.neg_const;
    // An integer combination is always a multiple of the gcd of its coefficients, so 2x + 4y = 3
    // can be dropped here. Without variables the gcd is zero and the right side itself must be
    // zero.
    if (p.gcd_all.is_zero() ? !rhs.is_zero() : !(rhs / p.gcd_all).is_integer()) {
      return nullptr;
    }
    QNumber n;
    // A shared part that is just a number lets the condition be decided now: either it fails and
    // the assignment is dropped, or it holds and adds no conjunct.
    if (mgr->is_number(p.shared_sum->get_symbol(), &n)) {
      QNumber mu;
      if (mgr->is_int_modular_congruence(p.rel_symbol, &mu)) {
        if (!((n - rhs) / mu).is_integer()) {
          return nullptr;
        }
      } else if (!(n == rhs)) {
        return nullptr;
      }
      continue;
    }
    const Term_* t = mgr->make_term(p.rel_symbol, {p.shared_sum, mgr->make_number(rhs)});
    conj = conj ? mgr->make_and(conj, t) : t;
  }
  // Moves the weighted values to the other side under the factor of the scaled row. A weight of
  // -1/3, a value of 2 and a factor of 3 give -2, so the bound reads 2 <= rest.
  acc = (acc * leq.second).neg();
  const Term_* bound;
  QNumber n;
  if (mgr->is_number(leq.first->get_symbol(), &n)) {
    bound = acc <= n ? mgr->get_true_term() : mgr->get_false_term();
  } else {
    bound = mgr->make_leq(mgr->make_number(acc), leq.first);
  }
  return conj ? mgr->make_and(conj, bound) : bound;
}

// The formula of a summary holding tight variables: the disjunction over
// their possible values of the congruences each value needs and the bound
// that the rest of the summary must meet.
const Term_* Interpolator::tight_formula(const Equation& sum) {
  TightAssignment as;
  Equation rest;
  for (const auto& vc : sum) {
    if (laz_tight_vars.find(vc.var) != laz_tight_vars.end()) {
      as.push_back({vc.var, vc.coeff, QNumber(0L)});
    } else {
      rest.add_var(vc.coeff, vc.var);
    }
  }
  if (!sum.get_const().is_zero()) {
    rest.add_const(sum.get_const());
  }
  // Without tight variables the row is an ordinary inequality and needs no enumeration.
  if (as.empty()) {
    return build_leq_term(&sum, true);
  }
  // The number of assignments is the product of (r + 1); beyond a fixed
  // cap the query fails rather than building a formula without end.
  QNumber count(1L);
  for (const auto& t : as) {
    count *= laz_tight_vars[t.var].first + QNumber(1L);
  }
  // Example: bounds 1 and 2 give 2 * 3 = 6 assignments. The check comes before any pattern is
  // built.
  if (QNumber(max_tight_assignments) < count) {
    throw error("too many values of tight variables in LA(Z) interpolation");
  }
  const LeqPattern leq = build_laz_leq_pattern(&rest);
  std::vector<LaZModEqPattern> pats;
  for (const auto& t : as) {
    pats.push_back(build_laz_mod_eq_pattern(laz_tight_vars[t.var].second));
  }
  const Term_* res = nullptr;
  // The all-zero assignment is a valid first case, so the body runs before the first step. The
  // termination test is called once per assignment.
  do {
    if (termination_test) {
      (*termination_test)();
    }
    if (const Term_* f = build_laz_tight_subterm(leq, pats, as)) {
      res = res ? mgr->make_or(res, f) : f;
    }
  } while (get_laz_next_tvar_values(as));
  // Every value was impossible: there is no formula to give, and a null
  // answer would make a branch-and-bound walk revisit its leaf for ever.
  if (!res) {
    throw error("no possible value of the tight variables in LA(Z) interpolation");
  }
  return res;
}

// Returns 0 for A and 1 for B. A is tested first, so an atom both sides can use counts as A; any
// other atom raises the caller's message.
int Interpolator::lemma_colour(const Term_* atom, const char* msg) {
  const int s = classify(atom);
  if (classifier->is_A_colorable(s)) {
    return 0;
  }
  if (classifier->is_B_colorable(s)) {
    return 1;
  }
  throw error(msg);
}

const Term_* Interpolator::get_interpolant_from_split_lemma(LaEqSplitLemma* l) {
  const char* msg = "AB-mixed term in LaEqSplitLemma";
  const int ce = lemma_colour(l->eq, msg);
  const int c1 = lemma_colour(l->leq1, msg);
  const int c2 = lemma_colour(l->leq2, msg);
  // The three colours form a binary number with eq as the highest bit. In the negated lemma, not
  // eq, leq1 and leq2 hold together. If a side holds just one of them, it decides the answer: k =
  // 5 leaves only leq1 in A and gives leq1, while k = 4 leaves only not eq in B and gives eq.
  const int k = ce * 4 + c1 * 2 + c2;
  switch (k) {
    case 0:
      return mgr->get_false_term();
    case 1:
      return mgr->make_not(l->leq2);
    case 2:
      return mgr->make_not(l->leq1);
    case 3:
      return mgr->make_not(l->eq);
    case 4:
      return l->eq;
    case 5:
      return l->leq1;
    case 6:
      return l->leq2;
    default:
      return mgr->get_true_term();
  }
}

// One rule over the clause: a single A literal gives its negation, else a
// single B literal gives itself; no B literal false, no A literal true.
const Term_* Interpolator::get_interpolant_from_laz_bb_lemma(laz::LaZBBLemma* l) {
  const char* msg = "AB-mixed term in LaZBBLemma";
  std::vector<std::pair<TheoryLit, int>> lits;
  // Unused literal slots hold tlit_Undef and are skipped, so the lemma may have fewer than three
  // literals.
  for (TheoryLit t : {l->lit1, l->lit2, l->lit3}) {
    if (t != tlit_Undef) {
      lits.emplace_back(t, lemma_colour(tlit_atom(t), msg));
    }
  }
  int na = 0, nb = 0;
  for (const auto& [t, c] : lits) {
    (c == 0 ? na : nb)++;
  }
  if (nb == 0) {
    return mgr->get_false_term();
  }
  if (na == 0) {
    return mgr->get_true_term();
  }
  for (const auto& [t, c] : lits) {
    if (na == 1 && c == 0) {
      return lazitp_lit_term(mgr, t, true);
    }
  }
  // Here both sides are present and A does not have exactly one literal. With three at most, A has
  // two and B has one, so the first B literal found is the only one.
  for (const auto& [t, c] : lits) {
    if (c == 1) {
      return lazitp_lit_term(mgr, t, false);
    }
  }
  return mgr->get_true_term();
}

// Interpolates a conflict between equalities that have no common integer solution. Only the A
// equalities are summed, and the result states what that sum implies for the shared terms. No A
// equality gives true, and no B equality gives false.
const Term_* Interpolator::get_interpolant_from_laz_eqproof(laz::LaZEqSubProof* p) {
  QNumber den(1L);
  for (const auto& c : p->coeffs) {
    den = lcm(den, c.get_den());
  }
  Equation* acc = nullptr;
  bool all_a = true;
  for (std::size_t i = 0; i < p->ids.size(); ++i) {
    const TheoryLit lit = to_lit(p->ids[i]);
    if (lit == tlit_Undef) {
      throw error("unknown constraint in LaZEqSubProof");
    }
    const int s = classify(tlit_atom(lit));
    if (classifier->is_A_colorable(s)) {
      const QNumber c = abs(p->coeffs[i]);
      Equation* e = get_as_rhs(p->ids[i], p->coeffs[i].sign() < 0 ? -1 : 1);
      if (!acc) {
        e->mult(c);
        acc = e;
      } else {
        acc = get_comb(nullptr, acc, &c, e);
      }
    } else if (classifier->is_B_colorable(s)) {
      all_a = false;
    } else {
      // A mixed or unclassified equality has no side to count on.
      throw error("AB-mixed term in LaZEqSubProof");
    }
  }
  if (!acc) {
    return mgr->get_true_term();
  }
  if (all_a) {
    return mgr->get_false_term();
  }
  bool integral = acc->get_const().is_integer();
  for (const auto& vc : *acc) {
    integral = integral && vc.coeff.is_integer();
  }
  // The sum is scaled by the common denominator of the proof coefficients only if some entry is
  // fractional; an integral sum is left alone, which keeps the modulus from growing.
  if (!den.is_zero() && !integral) {
    acc->mult(den);
  }
  return build_laz_mod_eq_term(acc);
}

// Reads the row as equal to zero and removes the terms B cannot use by working modulo the gcd of
// their coefficients. For s + 6u - 11 with u local, it gives s congruent to 5 modulo 6.
const Term_* Interpolator::build_laz_mod_eq_term(const Equation* e) {
  const Term_* s = nullptr;
  QNumber g(0L);
  {
    TermManager::SimplifySwitch off(*mgr, false);
    for (const auto& vc : *e) {
      const Term_* t = mapper->to_term(vc.var);
      if (!t) {
        throw error("unknown variable in LA(Z) Equation");
      }
      if (classifier->is_B_colorable(classifier->classify(t, false))) {
        const Term_* x = mgr->make_times(mgr->make_number(vc.coeff), t);
        s = s ? mgr->make_plus(s, x) : x;
      } else {
        g = gcd(g, vc.coeff);
      }
    }
  }
  const QNumber d = e->get_const().get_num();
  if (!s) {
    // With no shared term left, the row has a solution exactly when the local terms can cancel the
    // constant: a gcd of 2 allows 4 but not 3, and without local terms the constant must be zero.
    const bool ok = d.is_zero() || (!g.is_zero() && (d / g).is_integer());
    return ok ? mgr->get_true_term() : mgr->get_false_term();
  }
  const QNumber n = d.neg();
  if (g.is_zero()) {
    return mgr->make_equal(s, mgr->make_number(n));
  }
  QNumber q, r;
  n.divmod(g, q, r);
  return mgr->make_int_modular_congruence(g, s, mgr->make_number(r));
}

// Creates the literal of a branch constraint and files it under the constraint's id. LE becomes
// lhs <= rhs and GE becomes rhs <= lhs; any other relation is filed as tlit_Undef.
void Interpolator::map_laz_bb_tlit(int c, const LinearTerm& t) {
  const Term_* s = mgr->make_number(QNumber(0L));
  for (const auto& vc : t.lhs) {
    const Term_* num_coeff = mgr->make_number(vc.coeff);
    s = mgr->make_plus(s, mgr->make_times(num_coeff, mapper->to_term(vc.var)));
  }
  const Term_* k = mgr->make_number(t.rhs);
  TheoryLit l = tlit_Undef;
  if (t.relation == LinearTerm::LE) {
    l = mk_tlit(mgr->make_leq(s, k));
  } else if (t.relation == LinearTerm::GE) {
    l = mk_tlit(mgr->make_leq(k, s));
  }
  laz_bb_lits[c] = l;
}

// Walks the branch tree bottom-up with an explicit stack, so deep trees do not use up the call
// stack. A node stays on the stack until both branches have a result and is then combined from
// them. In the result map, null means not computed yet.
const Term_* Interpolator::do_get_laz_bb_interpolant(laz::LaZInternalBBProof* root) {
  hsh::HashMap<proof::Proof*, const Term_*> itps;
  std::vector<proof::Proof*> stack{root};
  auto itp_of = [&itps](proof::Proof* p) -> const Term_* {
    auto it = itps.find(p);
    return it == itps.end() ? nullptr : it->second;
  };
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    // A proof reachable from more than one parent can be on the stack twice; the later visit finds
    // its result and just drops it.
    if (itp_of(n)) {
      stack.pop_back();
      continue;
    }
    auto* bb = dynamic_cast<laz::LaZInternalBBProof*>(n);
    if (!bb) {
      stack.pop_back();
      const Term_* i = do_get_interpolant(n);
      if (!i) {
        // A null result would look the same as a branch not yet visited, so it is rejected here.
        throw error("no interpolant of a branch in LaZInternalBBProof");
      }
      itps[n] = i;
      continue;
    }
    const Term_* i2 = itp_of(bb->branch2_proof);
    if (!i2) {
      stack.push_back(bb->branch2_proof);
    }
    const Term_* i1 = itp_of(bb->branch1_proof);
    if (!i1) {
      stack.push_back(bb->branch1_proof);
    }
    if (i1 && i2) {
      stack.pop_back();
      const TheoryLit l1 = to_lit(bb->branch1_constraint);
      const TheoryLit l2 = to_lit(bb->branch2_constraint);
      if (l1 == tlit_Undef || l2 == tlit_Undef) {
        throw error("impossible to classify BB constraint in LaZInternalBBProof");
      }
      int s1 = classifier->classify_atom(tlit_atom(l1));
      int s2 = classifier->classify_atom(tlit_atom(l2));
      const bool u1 = s1 == itp::UNKNOWN, u2 = s2 == itp::UNKNOWN;
      // If just one of the two branch literals has a known class, that class decides for both. A
      // split on the B side joins the results with and, one on the A side with or.
      if (u1 != u2) {
        const int s = u1 ? s2 : s1;
        itps[n] = classifier->is_B_colorable(s) ? mgr->make_and(i1, i2) : mgr->make_or(i1, i2);
        continue;
      }
      // When neither atom is classified as an atom, both are classified as terms instead, and both
      // must then get a class.
      if (u1) {
        s1 = classifier->classify(tlit_atom(l1), false);
        s2 = classifier->classify(tlit_atom(l2), false);
        if (s1 == itp::UNKNOWN || s2 == itp::UNKNOWN) {
          throw error("impossible to classify BB constraint in LaZInternalBBProof");
        }
      }
      // B is tested first, so a split both sides can use is joined with and.
      if (classifier->is_B_colorable(s1) && classifier->is_B_colorable(s2)) {
        itps[n] = mgr->make_and(i1, i2);
      } else if (classifier->is_A_colorable(s1) && classifier->is_A_colorable(s2)) {
        itps[n] = mgr->make_or(i1, i2);
      } else {
        throw error("incompatible BB constraints in LaZInternalBBProof");
      }
    } else {
      // The branch literals must exist before the branches are processed, since proofs below refer
      // to these constraint ids. The branches were only pushed so far, so this still comes in
      // time.
      map_laz_bb_tlit(bb->branch1_constraint, bb->branch1_term);
      map_laz_bb_tlit(bb->branch2_constraint, bb->branch2_term);
    }
  }
  in_laz_bb = false;
  // The branch literals belong to this tree only; they are dropped with the mode flag once the
  // root has its result.
  laz_bb_lits.clear();
  return itps[root];
}

}  // namespace zolt::la
