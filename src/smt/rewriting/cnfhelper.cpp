// Clause recognition and parent counting for the clause converter.

#include "smt/rewriting/cnfhelper.h"

namespace zolt {

namespace {

bool is_connective(const TermManager* m, const Symbol* s) {
  return s == m->get_and_symbol() || s == m->get_or_symbol() || s == m->get_not_symbol() || s == m->get_iff_symbol() ||
         s == m->get_true_symbol() || s == m->get_false_symbol();
}

}  // namespace

bool CnfHelper::is_atom(const TermManager* m, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return s->get_output_type() == m->get_bool_type() && !is_connective(m, s);
}

bool CnfHelper::is_literal(const TermManager* m, const Term_* t) {
  while (t->get_symbol() == m->get_not_symbol()) {
    t = t->get_child(0);
  }
  return is_atom(m, t);
}

// ------------------------------------------------------------ clause checker

// A cached subformula is taken whole only where it stands as a disjunct (a
// positive place) and is itself a clause; an iff entry is a clause only for
// the top-level question, never as a part of a larger disjunction.
int CnfHelper::ClauseChecker::cached_verdict(const Term_* u, bool negative) {
  const Term_* v = u;
  if (v->get_symbol() == mgr->get_not_symbol()) {
    v = v->get_child(0);
  }
  if (!negative && cache->get(u) && v->get_symbol() != mgr->get_iff_symbol()) {
    return 1;
  }
  result = false;
  return 0;
}

int CnfHelper::ClauseChecker::visit(const Term_* u, bool preorder) {
  bool negative = polarity.back();
  if (!preorder) {
    if (cache->known(u)) {
      return cached_verdict(u, negative);
    }
    polarity.pop_back();
    return 2;
  }
  if (cache->known(u)) {
    return cached_verdict(u, negative);
  }
  const Symbol* s = u->get_symbol();
  if (s == (negative ? mgr->get_and_symbol() : mgr->get_or_symbol())) {
    polarity.push_back(negative);
    return 2;
  }
  if (s == mgr->get_not_symbol()) {
    polarity.push_back(!negative);
    return 2;
  }
  if (is_atom(mgr, u)) {
    polarity.push_back(negative);
    return 1;
  }
  result = false;
  return 0;
}

// ------------------------------------------------------------ parent finder

int CnfHelper::ParentFinder::visit(const Term_* u, bool preorder) {
  if (!preorder) {
    return 2;
  }
  if (is_atom(mgr, u)) {
    return 1;
  }
  for (const Term_* a : *u) {
    counts->add(a, step);
  }
  return 2;
}

// ------------------------------------------------------------------- helper

CnfHelper::CnfHelper(TermManager* mgr)
    : mgr_(mgr),
      checker_(mgr),
      clause_visitor_(&checker_, true, &mgr->get_visit_marks()),
      finder_(mgr),
      parent_visitor_(&finder_, true, &mgr->get_visit_marks()) {}

bool CnfHelper::check_clause(const Term_* t, ClauseCache& cache) {
  if (cache.known(t)) {
    return cache.get(t);
  }
  const Term_* e = t;
  if (e->get_symbol() == mgr_->get_not_symbol()) {
    e = e->get_child(0);
  }
  if (e->get_symbol() == mgr_->get_iff_symbol()) {
    const bool clause = is_literal(mgr_, e->get_child(0)) && is_literal(mgr_, e->get_child(1));
    cache.set(t, clause);
    return clause;
  }
  checker_.polarity.clear();
  checker_.polarity.push_back(false);
  checker_.result = true;
  checker_.cache = &cache;
  clause_visitor_.visit(t, true);
  cache.set(t, checker_.result);
  return checker_.result;
}

bool CnfHelper::is_clause_disjunct(const Term_* t, ClauseCache& cache) {
  if (cache.known(t)) {
    // As a disjunct a cached clause counts whole, except an iff (a clause
    // only as a formula of its own).
    const Term_* v = t->get_symbol() == mgr_->get_not_symbol() ? t->get_child(0) : t;
    return cache.get(t) && v->get_symbol() != mgr_->get_iff_symbol();
  }
  checker_.polarity.clear();
  checker_.polarity.push_back(false);
  checker_.result = true;
  checker_.cache = &cache;
  clause_visitor_.visit(t, true);
  return checker_.result;
}

void CnfHelper::find_parents(const Term_* t, CountMap& counts, bool up) {
  finder_.counts = &counts;
  finder_.step = up ? 1 : -1;
  parent_visitor_.visit(t, true);
}

}  // namespace zolt
