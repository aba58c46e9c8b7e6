// The eager model evaluator: words of bits read from the engine into
// constants of their sort, and the rebuilding walk that folds a term
// without bits from the values of its sub-terms.

#include "smt/theory/bv/bveagermodelevaluator.h"

#include "smt/terms/termvisitor.h"

#include <gmpxx.h>

namespace zolt::bv::eager {

const Term_* EagerBVModelEvaluator::operator()(const Term_* t, bool rebuild, bool use_model, bool any_sort) {
  const Type* type = t->get_symbol()->get_output_type();
  std::size_t e = 0;
  std::size_t m = 0;
  const bool is_bv = tm_->is_bv_type(type);
  const bool is_rm = !is_bv && type == tm_->get_fprounding_type();
  // A floating-point sort whose widths the term manager does not know has
  // no constants to build.
  const bool is_fp = !is_bv && !is_rm && tm_->is_fp_type(type, &e, &m);
  if (!is_bv && (!any_sort || (!is_rm && !is_fp))) {
    return nullptr;
  }
  // Unassigned bits and the unknown literal read as 0: a bit the engine
  // never constrained may take either value.
  auto truth = [&](BvLit l) {
    if (l.is_constant() || l == l_undef) {
      return l == l_true;
    }
    const lbool v = model_engine_ ? model_engine_->get_model_value(l.var()) : sink_->value(l.var(), use_model);
    return v == (l.lit < 0 ? l_False : l_True);
  };
  std::vector<BvLit> bits;
  std::vector<bool> set;
  if (clausifier_->get_bits(t, bits)) {
    for (BvLit l : bits) {
      set.push_back(truth(l));
    }
  } else if (!clausifier_->evaluate_bits(t, truth, set)) {
    // No bits and no circuit.
    if (rebuild && !clausifier_->is_terminal(t)) {
      return evaluate_with_current_model(t, use_model);
    }
    return tm_->is_number(t->get_symbol()) ? t : nullptr;
  }
  mpz_class v;
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (set[i]) {
      mpz_setbit(v.get_mpz_t(), i);
    }
  }
  const QNumber value(v, mpz_class(1));
  if (is_bv) {
    return tm_->make_bv_number(value, set.size());
  }
  if (is_fp) {
    return tm_->make_fp_bits_number(value, e, m);
  }
  // The rounding modes by the value of their two bits.
  const Term_* (TermManager::*const modes[])() = {
      &TermManager::make_fprounding_even, &TermManager::make_fprounding_zero, &TermManager::make_fprounding_plus_inf,
      &TermManager::make_fprounding_minus_inf};
  return v < 4 ? (tm_->*modes[v.get_ui()])() : nullptr;
}

const Term_* EagerBVModelEvaluator::evaluate_with_current_model(const Term_* root, bool use_model) {
  // Operators applied to constants fold to constants only through the
  // simplifier that make_term consults while simplification is on.
  TermManager::SimplifySwitch on(*tm_, true);
  ValueCache cache;
  EvaluatorVisitor callback(this, &cache, use_model, root);
  TermVisitor<EvaluatorVisitor> walker(&callback, true);
  walker.visit(root, true);
  auto it = cache.find(root);
  // An operator the simplifier does not fold on these values (a division
  // by zero left unspecified) leaves a term that is no value.
  if (it == cache.end() || !tm_->is_number(it->second->get_symbol())) {
    return nullptr;
  }
  return it->second;
}

int EagerBVModelEvaluator::EvaluatorVisitor::visit(const Term_* t, bool pre) {
  if (pre) {
    if (cache_->count(t)) {
      return 1;
    }
    // Sub-terms of any sort with bits are read from them; the root only
    // when it is a bit-vector.
    if (const Term_* v = (*evaluator_)(t, false, use_model_, t != root_)) {
      (*cache_)[t] = v;
      return 1;
    }
    if (!evaluator_->clausifier_->is_terminal(t)) {
      return 2;
    }
    // A leaf without bits is unconstrained by the bits: any value will
    // do, and zero is one. A leaf of another sort has no such value to
    // stand for it, so the whole term gets none.
    unsigned long width = 0;
    if (!evaluator_->tm_->is_bv_type(t->get_symbol()->get_output_type(), &width)) {
      return 0;
    }
    (*cache_)[t] = evaluator_->tm_->make_bv_number(0, width);
    return 1;
  }
  if (cache_->count(t)) {
    return 2;
  }
  args_.clear();
  for (const Term_* a : *t) {
    auto it = cache_->find(a);
    if (it == cache_->end()) {
      return 0;
    }
    args_.push_back(it->second);
  }
  (*cache_)[t] = evaluator_->tm_->make_term(t->get_symbol(), args_);
  return 2;
}

}  // namespace zolt::bv::eager
