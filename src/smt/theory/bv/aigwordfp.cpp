// The AIG word clausifier's floating-point terms: leaves whose inputs carry
// the FP/BV combination's literals as labels, rounding modes, the IEEE bit
// pattern and the rounded conversions to integers.

#include "smt/terms/termstream.h"
#include "smt/theory/bv/aigwordclausifier.h"
#include "smt/theory/bv/wordkits.h"
#include "smt/theory/bv/fpwordcircuit.h"
#include "smt/theory/fp/fpbvcombination.h"

#include <memory>

namespace zolt::bv {

AigWordClausifier::AigList AigWordClausifier::fp_rounding(IEEEFloat::rounding_mode mode) const {
  return AigList{(mode & 1) ? aig_manager_.aig_true() : aig_manager_.aig_false(),
                 (mode & 2) ? aig_manager_.aig_true() : aig_manager_.aig_false()};
}

void AigWordClausifier::fp_variable(const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_variable " << outterm(tm_, term) << endlog;
  }
  std::size_t e = 0, m = 0;
  tm_->is_fp_type(term->get_symbol()->get_output_type(), &e, &m);
  AigList* l = take_list(e + m + 1);
  for (unsigned long& b : *l) {
    b = fresh_input();
  }
  if (fp_combination_) {
    // The inputs stand for the combination's literals: every clause
    // written later for them uses those.
    const std::vector<BvLit> bits = fp_shared_bits(fp_combination_, term);
    for (std::size_t i = 0; i < l->size() && i < bits.size(); ++i) {
      store_label((*l)[i], bits[i]);
    }
  } else {
    new_fp_terms_.push_back(term);
  }
  add_to_cache(term, l);
}

void AigWordClausifier::fp_rounding_variable(const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_rounding_variable " << outterm(tm_, term) << endlog;
  }
  IEEEFloat::rounding_mode mode;
  if (fp_constant_rounding(tm_, term->get_symbol(), &mode)) {
    add_to_cache(term, new_AigList(fp_rounding(mode)));
    return;
  }
  AigList* l = take_list(2);
  (*l)[0] = fresh_input();
  (*l)[1] = fresh_input();
  // A rounding-mode variable is shared like a float: the floating-point
  // theory reads the same two bits.
  if (fp_combination_) {
    const std::vector<BvLit> bits = fp_shared_bits(fp_combination_, term);
    for (std::size_t i = 0; i < 2 && i < bits.size(); ++i) {
      store_label((*l)[i], bits[i]);
    }
  } else {
    new_fp_terms_.push_back(term);
  }
  add_to_cache(term, l);
}

void AigWordClausifier::fp_as_ieeebv(const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_as_ieeebv " << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, new_AigList(arg_list(term, 0)));
}

AigWordClausifier::AigList* AigWordClausifier::fp_to_bv(const Term_* term, unsigned long width) {
  std::size_t e = 0, m = 0;
  tm_->is_fp_type(term->get_child(1)->get_symbol()->get_output_type(), &e, &m);
  AigGates kit{this};
  return new_AigList(fp_to_bv_circuit(kit, arg_list(term, 1), arg_list(term, 0), e, m, width));
}

void AigWordClausifier::fp_to_sbv(const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_to_sbv " << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, fp_to_bv(term, width_of(term)));
}

void AigWordClausifier::fp_to_ubv(const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_to_ubv " << outterm(tm_, term) << endlog;
  }
  // One bit more keeps every value of the width: only the top one goes.
  AigList* l = fp_to_bv(term, width_of(term) + 1);
  l->pop_back();
  add_to_cache(term, l);
}

}  // namespace zolt::bv
