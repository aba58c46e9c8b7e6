// Term classification for the floating-point solvers and evaluation of
// floating-point terms under a model of IEEE values.

#include "smt/theory/fp/fpsolverhelpers.h"

#include "smt/terms/termvisitor.h"

#include <vector>

namespace zolt::fp {

namespace {

// Sorts terms by symbol tag and result type, and computes a term's value bottom-up from a float
// model. evaluate_with_model walks the term with ModelEvaluatorVisitor, which takes a value from
// the model where there is one, gives up at a leaf without one, and otherwise rebuilds the
// application over its children's values. The table of values belongs to a single evaluation.
bool fp_typed(TermManager* mgr, const Term_* t) { return mgr->is_fp_type(t->get_symbol()->get_output_type()); }

bool rounding_typed(TermManager* mgr, const Term_* t) {
  return t->get_symbol()->get_output_type() == mgr->get_fprounding_type();
}

class ModelEvaluatorVisitor {
 public:
  ModelEvaluatorVisitor(TermManager* mgr, const FpModel& model) : mgr_(mgr), model_(model) {}

  // Before the children, a known value settles the term; after them, the application is rebuilt
  // from their values. Each path that returns 0 first empties values_, so value_of finds nothing
  // and the caller gets null rather than a partial result.
  int visit(const Term_* u, bool pre) {
    if (pre) {
      if (values_.count(u)) {
        return 1;
      }
      auto known = model_.find(u);
      if (known != model_.end()) {
        const IEEEFloat::format f = known->second.get_format();
        values_[u] = mgr_->make_fp_bits_number(known->second.get_bits(), f.exp_width, f.mant_width);
        return 1;
      }
      if (rounding_typed(mgr_, u)) {
        if (!is_concrete_rounding(mgr_, u)) {
          values_.clear();
          return 0;
        }
        values_[u] = u;
        return 2;
      }
      // The model was asked first, so a leaf it gives a value to does not get here.
      if (is_terminal(mgr_, u)) {
        values_.clear();
        return 0;
      }
      return 2;
    }
    if (!values_.count(u)) {
      args_.clear();
      for (const Term_* a : *u) {
        args_.push_back(values_[a]);
      }
      values_[u] = mgr_->make_term(u->get_symbol(), args_);
    }
    return 2;
  }

  const Term_* value_of(const Term_* t) const {
    auto it = values_.find(t);
    return it == values_.end() ? nullptr : it->second;
  }

 private:
  TermManager* mgr_;
  const FpModel& model_;
  hsh::HashMap<const Term_*, const Term_*> values_;
  std::vector<const Term_*> args_;
};

}  // namespace

bool should_handle(TermManager* mgr, const Term_* t) {
  switch (mgr->get_tag(t->get_symbol())) {
    case SymbolTag::FP_EQ:
    case SymbolTag::FP_LT:
    case SymbolTag::FP_LE:
    case SymbolTag::FP_ISNAN:
    case SymbolTag::FP_ISINF:
    case SymbolTag::FP_ISZERO:
    case SymbolTag::FP_ISSUBNORMAL:
    case SymbolTag::FP_ISNORMAL:
    case SymbolTag::FP_ISNEG:
    case SymbolTag::FP_ISPOS:
      return true;
    case SymbolTag::EQ:
      return fp_typed(mgr, t->get_child(0)) || rounding_typed(mgr, t->get_child(0));
    default:
      return false;
  }
}

bool is_alien(TermManager* mgr, const Term_* t) {
  const Term_* c = t;
  for (;;) {
    const SymbolTag::tag tag = mgr->get_tag(c->get_symbol());
    // Both ranges depend on the order of the SymbolTag enumerators: a tag inserted between the
    // ends changes what counts as the theory's own.
    if ((tag >= SymbolTag::FP_EQ && tag <= SymbolTag::FP_FROM_UBV) ||
        (tag >= SymbolTag::FP_ISNAN && tag <= SymbolTag::FP_FROM_IEEEBV)) {
      return false;
    }
    if (tag == SymbolTag::EQ) {
      // Alien as soon as one side is: the first by recursion, the last by
      // going on with it.
      if (is_alien(mgr, c->get_child(0))) {
        return true;
      }
      c = c->get_child(1);
      continue;
    }
    if (!fp_typed(mgr, c) && !rounding_typed(mgr, c)) {
      return true;
    }
    const Symbol* s = c->get_symbol();
    if (mgr->is_constant(s) || mgr->is_term_ite(s) || mgr->is_number(s)) {
      return false;
    }
    // A rounding mode without arguments belongs to the theory; one returned by a function
    // application is alien.
    if (rounding_typed(mgr, c)) {
      return s->get_arity() > 0;
    }
    return true;
  }
}

bool is_terminal(TermManager* mgr, const Term_* t) {
  const Symbol* s = t->get_symbol();
  if (s->get_arity() == 0) {
    return true;
  }
  // The children of these terms are not visited, so the model must value the term itself. A
  // conversion has to be a leaf because FpModel holds floats and cannot give its bit-vector
  // operand a value.
  switch (mgr->get_tag(s)) {
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_UBV:
      return true;
    default:
      return mgr->is_uninterpreted_function(s);
  }
}

bool is_concrete_rounding(TermManager* mgr, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return mgr->is_fprounding_even(s) || mgr->is_fprounding_zero(s) || mgr->is_fprounding_plus_inf(s) ||
         mgr->is_fprounding_minus_inf(s);
}

const Term_* evaluate_with_model(TermManager* mgr, const FpModel& model, const Term_* t) {
  // Folding must be on while the walk runs: make_term in the visitor is what turns an operation
  // over numbers into a number.
  TermManager::SimplifySwitch folding(*mgr, true);
  ModelEvaluatorVisitor evaluator(mgr, model);
  TermVisitor<ModelEvaluatorVisitor> walk(&evaluator, true, &mgr->get_visit_marks());
  walk.visit(t, true);
  return evaluator.value_of(t);
}

}  // namespace zolt::fp
