// The interpolator of interval proofs: colouring of hypotheses, lemmas and
// bounds, the labelled interpolation system over the resolution chains,
// the rounding-mode rules, equality substitution first when asked, and the
// two debug dumps.

#include "smt/theory/fpacdcl/fpicinterpolator.h"

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/itp/eqsubstinterpolator.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/smtlib/smtlib2apitracer.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/euf/eufinterpolator.h"
#include "smt/theory/fpacdcl/fpicacdclsolver.h"

#include <sstream>

namespace zolt::fp {

namespace {

// The debug dumps' files are new ones, never written through a link.
void write_new_file(const std::string& path, const std::string& text) {
  if (const std::string failure = itp::write_new_file(path, text); !failure.empty()) {
    throw FpIntervalInterpolator::error(failure);
  }
}

// The rounding-mode constant of a mode number, in the order of the modes.
const Term_* mode_constant(TermManager* m, int mode) {
  switch (mode) {
    case 0:
      return m->make_fprounding_even();
    case 1:
      return m->make_fprounding_zero();
    case 2:
      return m->make_fprounding_plus_inf();
    default:
      return m->make_fprounding_minus_inf();
  }
}

bool is_rounding_constant(TermManager* m, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return m->is_fprounding_even(s) || m->is_fprounding_zero(s) || m->is_fprounding_plus_inf(s) ||
         m->is_fprounding_minus_inf(s);
}

}  // namespace

int FpIntervalInterpolator::check_dumps_ = 1;

FpIntervalInterpolator::error::~error() = default;

FpIntervalInterpolator::FpIntervalInterpolator(TermManager* mgr, bool eq_substitution_first,
                                               itp::Interpolator::Algorithm algorithm)
    : mgr_(mgr), eq_first_(eq_substitution_first), algorithm_(algorithm) {}

FpIntervalInterpolator::~FpIntervalInterpolator() = default;

void FpIntervalInterpolator::reset_tables() {
  cache_.clear();
  stack_.clear();
  atom_colors_.clear();
  bound_colors_.clear();
  proof_colors_.clear();
}

const Term_* FpIntervalInterpolator::lit_term(TheoryLit l) const {
  return tlit_negated(l) ? mgr_->make_not(tlit_atom(l)) : tlit_atom(l);
}

const Term_* FpIntervalInterpolator::find_in_cache(const FpIntervalProof* p) const {
  auto it = cache_.find(p);
  return it == cache_.end() ? nullptr : it->second;
}

void FpIntervalInterpolator::store_in_cache(const FpIntervalProof* p, const Term_* itp) { cache_[p] = itp; }

FpIntervalInterpolator::Color FpIntervalInterpolator::mapped(Color c, Color ab_as) const {
  if (c != AB) {
    return c;
  }
  switch (algorithm_) {
    case itp::Interpolator::MCMILLAN:
      return B;
    case itp::Interpolator::SYMMETRIC:
      return ab_as;
    case itp::Interpolator::MCMILLAN_PRIME:
      return A;
  }
  return AB;
}

FpIntervalInterpolator::Color FpIntervalInterpolator::color(TheoryLit l) const {
  auto it = atom_colors_.find(tlit_atom(l));
  if (it == atom_colors_.end()) {
    throw error("uncolored lit");
  }
  return mapped(it->second, AB);
}

FpIntervalInterpolator::Color FpIntervalInterpolator::color(FpBoundLit b) const {
  if (!b.var) {
    return color(b.to_lit(mgr_));
  }
  auto it = bound_colors_.find(bound_key(b));
  if (it == bound_colors_.end()) {
    throw error("uncolored bound");
  }
  return mapped(it->second, AB);
}

FpIntervalInterpolator::Color FpIntervalInterpolator::color(const FpIntervalProof* p) const {
  auto it = proof_colors_.find(p);
  if (it == proof_colors_.end()) {
    throw error("uncolored proof");
  }
  // A proof node stands on one side: a shared one joins B but under
  // McMillan-prime, which puts everything shared on A.
  return mapped(it->second, B);
}

const Term_* FpIntervalInterpolator::get_interpolant(itp::TheoryAtomClassifier* classifier, FpIntervalProof* proof) {
  reset_tables();
  classifier_ = classifier;
  if (!proof) {
    return do_get_interpolant(proof);
  }
  if (auto* rl = dynamic_cast<FpRoundingLemma*>(proof)) {
    const int s = classifier_->classify(rl->term, false);
    if (s == itp::A_LOCAL) {
      return mgr_->get_false_term();
    }
    if (s == itp::B_LOCAL) {
      return mgr_->get_true_term();
    }
    if (s != itp::AB_COMMON) {
      throw error("uncolorable rounding variable");
    }
    // The conflict is "r is none of the four modes". Over a shared r its
    // four literals may lie on either side: the A ones, conjoined, are
    // implied by A and refute B's with the other three (true when A has
    // none). The lemma's atoms are its clause's, made again here.
    const Term_* itp = mgr_->get_true_term();
    for (int mode = 0; mode < 4; ++mode) {
      const Term_* eq = mgr_->make_equal(rl->term, mode_constant(mgr_, mode));
      if (classifier_->classify_atom(eq) == itp::A_LOCAL) {
        itp = mgr_->make_and(itp, mgr_->make_not(eq));
      }
    }
    return itp;
  }
  if (auto* sr = dynamic_cast<FpIntervalSymbolicRounding*>(proof)) {
    return symbolic_rounding_interpolant(sr->inner, sr->atoms);
  }
  if (dynamic_cast<FpRoundingEqProof*>(proof)) {
    return rounding_eq_interpolant(proof);
  }
  return do_get_interpolant(proof);
}

const Term_* FpIntervalInterpolator::symbolic_rounding_interpolant(FpIntervalProof* inner,
                                                                   const std::vector<const Term_*>& atoms) {
  const Term_* itp = do_get_interpolant(inner);
  TermManager::TermList from, to;
  for (const Term_* eq : atoms) {
    const Term_* t1 = eq->get_child(0);
    const Term_* t2 = eq->get_child(1);
    if (is_rounding_constant(mgr_, t1)) {
      std::swap(t1, t2);
    }
    from.push_back(t1);
    to.push_back(t2);
  }
  itp = mgr_->substitute(itp, from, to);
  // The inner proof holds only under the equalities that fixed the modes,
  // which are no hypotheses of it. An equality over a local term is
  // implied by its side alone (and the interpolant, over shared symbols,
  // cannot name that term), but one over a shared term must be carried:
  // A's are conjoined, B's (and those of both sides) assumed, so that the
  // result is implied by A and refutes B whatever mode the other side
  // leaves the term.
  const Term_* b_side = mgr_->get_false_term();
  const Term_* a_side = mgr_->get_true_term();
  for (const Term_* eq : atoms) {
    if (classifier_->classify(eq, false) != itp::AB_COMMON) {
      continue;
    }
    const int s = classifier_->classify_atom(eq);
    if (s == itp::A_LOCAL) {
      a_side = mgr_->make_and(a_side, eq);
    } else if (s == itp::B_LOCAL || s == itp::AB_COMMON) {
      b_side = mgr_->make_or(b_side, mgr_->make_not(eq));
    } else {
      throw error("unclassifiable hyp");
    }
  }
  return mgr_->make_and(a_side, mgr_->make_or(b_side, itp));
}

const Term_* FpIntervalInterpolator::rounding_eq_interpolant(FpIntervalProof* p) {
  auto* rp = static_cast<FpRoundingEqProof*>(p);
  if (rounding_eqs_.empty()) {
    const Term_* rne = mgr_->make_fprounding_even();
    const Term_* rtz = mgr_->make_fprounding_zero();
    const Term_* rtp = mgr_->make_fprounding_plus_inf();
    const Term_* rtn = mgr_->make_fprounding_minus_inf();
    const std::pair<const Term_*, const Term_*> pairs[] = {{rne, rtz}, {rne, rtp}, {rne, rtn},
                                                           {rtz, rtp}, {rtz, rtn}, {rtp, rtn}};
    for (const auto& [a, b] : pairs) {
      rounding_eqs_.push_back(make_interface_equality(mgr_, a, b));
    }
  }
  // The constants' disequalities are axioms both sides know.
  for (const Term_* eq : rounding_eqs_) {
    classifier_->add_A_atom(eq);
    classifier_->add_B_atom(eq);
  }
  euf::Interpolator euf_itp(mgr_, rp->solver);
  return euf_itp.get_interpolant(classifier_, rp->proof);
}

const Term_* FpIntervalInterpolator::do_get_interpolant(FpIntervalProof* p) {
  // No proof proves nothing: equality substitution over its empty set of
  // hypotheses would answer a formula all the same.
  if (!p) {
    throw error("unknown proof step");
  }
  if (eq_first_) {
    if (const Term_* r = get_eq_interpolant(p)) {
      return r;
    }
  }
  assign_colors(p);
  stack_.push_back(p);
  while (!stack_.empty()) {
    FpIntervalProof* t = stack_.back();
    if (find_in_cache(t)) {
      stack_.pop_back();
      continue;
    }
    if (!t) {
      throw error("unknown proof step");
    }
    if (auto* h = dynamic_cast<FpIntervalHyp*>(t)) {
      handle_hyp(h);
    } else if (auto* m = dynamic_cast<FpIntervalLemma*>(t)) {
      handle_lemma(m);
    } else if (auto* r = dynamic_cast<FpIntervalRes*>(t)) {
      handle_res(r);
    } else {
      throw error("unknown proof step");
    }
  }
  return find_in_cache(p);
}

void FpIntervalInterpolator::assign_colors(FpIntervalProof* root) {
  stack_.push_back(root);
  while (!stack_.empty()) {
    FpIntervalProof* n = stack_.back();
    stack_.pop_back();
    if (cache_.find(n) != cache_.end()) {
      continue;
    }
    cache_[n] = nullptr;
    if (!n) {
      continue;
    }
    if (auto* h = dynamic_cast<FpIntervalHyp*>(n)) {
      const Term_* a = tlit_atom(h->lit);
      const int where = classifier_->classify_atom(a);
      if (where != itp::A_LOCAL && where != itp::B_LOCAL && where != itp::AB_COMMON) {
        throw error("unclassifiable hyp");
      }
      const Color hc = static_cast<Color>(where);
      proof_colors_[n] = hc;
      const int s = classifier_->classify(a, false);
      if (s == itp::B_LOCAL) {
        if (hc != B) {
          throw error("mismatch between hyp and lit color");
        }
        atom_colors_[a] = B;
      } else if (s == itp::A_LOCAL) {
        if (hc != A) {
          throw error("mismatch between hyp and lit color");
        }
        atom_colors_[a] = A;
      } else if (s == itp::AB_COMMON) {
        atom_colors_[a] = AB;
      } else {
        throw error("uncolorable atom in hyp");
      }
    } else if (auto* m = dynamic_cast<FpIntervalLemma*>(n)) {
      if (m->lits.empty()) {
        throw error("uncolorable atom in lemma");
      }
      const FpBoundLit& b0 = m->lits[0];
      std::size_t start = 0;
      int l;
      if (!b0.var) {
        // The negated constraint literal: its side is the hypothesis'.
        l = classifier_->classify_atom(tlit_atom(b0.lit));
        start = 1;
      } else {
        l = classifier_->classify(tlit_atom(b0.to_lit(mgr_)), false);
      }
      if (l != itp::A_LOCAL && l != itp::B_LOCAL && l != itp::AB_COMMON) {
        throw error("uncolorable atom in lemma");
      }
      const Color lc = static_cast<Color>(l);
      proof_colors_[n] = lc;
      for (std::size_t i = start; i < m->lits.size(); ++i) {
        const FpBoundLit& bi = m->lits[i];
        const int s = bi.var ? classifier_->classify(bi.var, false) : itp::UNKNOWN;
        if (s == itp::B_LOCAL) {
          if (lc == A) {
            throw error("mixed lemma");
          }
          bound_colors_[bound_key(bi)] = B;
        } else if (s == itp::A_LOCAL) {
          if (lc == B) {
            throw error("mixed lemma");
          }
          bound_colors_[bound_key(bi)] = A;
        } else if (s == itp::AB_COMMON) {
          bound_colors_[bound_key(bi)] = AB;
        } else {
          throw error("uncolorable bound in lemma");
        }
      }
    } else if (auto* r = dynamic_cast<FpIntervalRes*>(n)) {
      stack_.push_back(r->first);
      for (const FpProofStep& s : r->chain) {
        stack_.push_back(s.second);
      }
    }
  }
}

void FpIntervalInterpolator::handle_hyp(FpIntervalHyp* h) {
  stack_.pop_back();
  const Color hc = color(static_cast<const FpIntervalProof*>(h));
  const Color c = color(h->lit);
  const Term_* itp;
  if (hc == A) {
    itp = c == A ? mgr_->get_false_term() : lit_term(h->lit);
  } else if (hc == B) {
    itp = c == B ? mgr_->get_true_term() : lit_term(tlit_neg(h->lit));
  } else {
    throw error("bad color for hyp");
  }
  store_in_cache(h, itp);
}

void FpIntervalInterpolator::handle_lemma(FpIntervalLemma* m) {
  stack_.pop_back();
  const Color lc = color(static_cast<const FpIntervalProof*>(m));
  if (lc == AB) {
    throw error("bad color for lemma");
  }
  const Term_* itp = mgr_->get_false_term();
  for (const FpBoundLit& bi : m->lits) {
    const Color c = color(bi);
    if (c != A && c != B && c != AB) {
      throw error("bad status for literal in lemma");
    }
    if (c == AB || (c == B && lc == A) || (c == A && lc == B)) {
      itp = mgr_->make_or(itp, lit_term(bi.to_lit(mgr_)));
    }
  }
  if (lc != A) {
    itp = mgr_->make_not(itp);
  }
  store_in_cache(m, itp);
}

void FpIntervalInterpolator::handle_res(FpIntervalRes* r) {
  const std::size_t before = stack_.size();
  if (!find_in_cache(r->first)) {
    stack_.push_back(r->first);
  }
  for (const FpProofStep& s : r->chain) {
    if (!find_in_cache(s.second)) {
      stack_.push_back(s.second);
    }
  }
  if (stack_.size() != before) {
    return;
  }
  stack_.pop_back();
  const Term_* itp = find_in_cache(r->first);
  for (const FpProofStep& s : r->chain) {
    const Term_* ii = find_in_cache(s.second);
    const Color c = color(s.first);
    if (c == B) {
      itp = mgr_->make_and(itp, ii);
    } else if (c == A) {
      itp = mgr_->make_or(itp, ii);
    } else if (c == AB) {
      // The clause so far holds the pivot's negation, the premise the
      // pivot p: (not p or I) and (p or Ii).
      const Term_* q = lit_term(s.first.negation().to_lit(mgr_));
      const Term_* either_q = mgr_->make_or(q, itp);
      itp = mgr_->make_and(either_q, mgr_->make_or(mgr_->make_not(q), ii));
    } else {
      throw error("bad status for pivot");
    }
  }
  store_in_cache(r, itp);
}

void FpIntervalInterpolator::collect_hyps(FpIntervalProof* root, std::vector<FpIntervalHyp*>& out) {
  stack_.push_back(root);
  while (!stack_.empty()) {
    FpIntervalProof* n = stack_.back();
    stack_.pop_back();
    if (cache_.find(n) != cache_.end()) {
      continue;
    }
    cache_[n] = nullptr;
    if (!n) {
      continue;
    }
    if (auto* h = dynamic_cast<FpIntervalHyp*>(n)) {
      out.push_back(h);
    } else if (auto* r = dynamic_cast<FpIntervalRes*>(n)) {
      stack_.push_back(r->first);
      for (const FpProofStep& s : r->chain) {
        stack_.push_back(s.second);
      }
    }
  }
}

const Term_* FpIntervalInterpolator::get_eq_interpolant(FpIntervalProof* p) {
  itp::EqSubstInterpolator eq(mgr_, classifier_);
  std::vector<TheoryLit> a_lits, b_lits;
  std::vector<FpIntervalHyp*> hyps;
  collect_hyps(p, hyps);
  for (FpIntervalHyp* h : hyps) {
    const int s = classifier_->classify_atom(tlit_atom(h->lit));
    if (s == itp::A_LOCAL) {
      a_lits.push_back(h->lit);
      proof_colors_[h] = A;
    } else if (s == itp::B_LOCAL) {
      b_lits.push_back(h->lit);
      proof_colors_[h] = B;
    } else {
      throw error("bad status hyp");
    }
  }
  cache_.clear();
  const Term_* r = eq.get_interpolant(a_lits, b_lits);
  if (!r) {
    proof_colors_.clear();
  }
  return r;
}

void FpIntervalInterpolator::debug_dump_interpolation_check(FpIntervalProof* proof, const Term_* itp,
                                                            const std::string& dir) {
  cache_.clear();
  stack_.clear();
  const Term_* a = mgr_->get_true_term();
  const Term_* b = mgr_->get_true_term();
  std::vector<FpIntervalHyp*> hyps;
  collect_hyps(proof, hyps);
  for (FpIntervalHyp* h : hyps) {
    const Color c = color(static_cast<const FpIntervalProof*>(h));
    if (c == A) {
      a = mgr_->make_and(a, lit_term(h->lit));
    } else if (c == B) {
      b = mgr_->make_and(b, lit_term(h->lit));
    } else {
      throw error("bad status hyp");
    }
  }
  if (dir.empty()) {
    throw error("no directory named for the interpolation check dump");
  }
  const std::string num = std::to_string(check_dumps_);
  const std::string base = dir + "/";
  const std::pair<std::string, const Term_*> files[] = {
      {base + "a_impl_itp_" + num + ".smt2", mgr_->make_and(a, mgr_->make_not(itp))},
      {base + "b_and__itp_" + num + ".smt2", mgr_->make_and(b, itp)},
  };
  for (const auto& [path, formula] : files) {
    std::ostringstream text;
    SmtLib2TermPrinter printer(mgr_, nullptr, std::string(), std::string(), true, nullptr);
    printer.print_formula(text, formula);
    text << "(check-sat)\n";
    write_new_file(path, text.str());
  }
  ++check_dumps_;
}

void FpIntervalInterpolator::debug_dump_interpolation_query(FpIntervalProof* proof, const std::string& path) {
  // The walk uses the cache as its visited set: after an interpolation of
  // the same proof every node would count as seen.
  cache_.clear();
  stack_.clear();
  std::vector<FpIntervalHyp*> hyps;
  collect_hyps(proof, hyps);
  std::vector<TheoryLit> a_lits, b_lits;
  for (FpIntervalHyp* h : hyps) {
    const int s = classifier_ ? classifier_->classify_atom(tlit_atom(h->lit)) : itp::UNKNOWN;
    if (s == itp::A_LOCAL || s == itp::AB_COMMON) {
      a_lits.push_back(h->lit);
    }
    if (s == itp::B_LOCAL || s == itp::AB_COMMON) {
      b_lits.push_back(h->lit);
    }
    if (s != itp::A_LOCAL && s != itp::B_LOCAL && s != itp::AB_COMMON) {
      throw error("bad status hyp");
    }
  }
  std::ostringstream text;
  {
    // A default configuration: the printer's default settings, and no
    // configuration lines are written.
    const Configuration defaults;
    SmtLib2ApiTracer tracer(&defaults, mgr_, text, true, false);
    tracer.trace_set_interpolation_group(1);
    for (TheoryLit l : a_lits) {
      tracer.trace_assert_formula(lit_term(l));
    }
    tracer.trace_set_interpolation_group(2);
    for (TheoryLit l : b_lits) {
      tracer.trace_assert_formula(lit_term(l));
    }
    tracer.trace_check();
    tracer.trace_get_interpolant(std::vector<int>{1});
  }
  write_new_file(path, text.str());
}

// The solver's interpolation slot lives here, beside what it builds: the
// interpolator is made at the first request, from the interpolation mode
// (even modes try equality substitution first; 0-1 McMillan, 2-3
// symmetric, 4-5 McMillan-prime, anything else McMillan).
const Term_* FpAcdclSolver::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) {
  if (!interpolator_) {
    const int m = config->interpolation_mode;
    const itp::Interpolator::Algorithm alg = m == 2 || m == 3   ? itp::Interpolator::SYMMETRIC
                                             : m == 4 || m == 5 ? itp::Interpolator::MCMILLAN_PRIME
                                                                : itp::Interpolator::MCMILLAN;
    interpolator_ = std::make_unique<FpIntervalInterpolator>(mgr_, m % 2 == 0, alg);
  }
  auto* fp_proof = dynamic_cast<FpIntervalProof*>(p);
  if (p && !fp_proof) {
    throw TheorySolver::error("fp: not a proof of the interval search");
  }
  return interpolator_->get_interpolant(c, fp_proof);
}

}  // namespace zolt::fp
