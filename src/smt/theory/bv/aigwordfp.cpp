// The AIG word clausifier's floating-point leaves: fresh inputs that carry
// the FP/BV combination's literals as labels; the conversions are written
// once over the gate kits (fpwordcircuit.h).

#include "smt/theory/bv/aigwordclausifier.h"
#include "smt/theory/bv/wordkits.h"

namespace zolt::bv {

void AigWordClausifier::share_fp_bits(const Term_* term, const AigList& inputs) {
  if (!fp_combination_) {
    new_fp_terms_.push_back(term);
    return;
  }
  // The inputs stand for the combination's literals: every clause written
  // later for them uses those.
  const std::vector<BvLit> bits = fp_shared_bits(fp_combination_, term);
  for (std::size_t i = 0; i < inputs.size() && i < bits.size(); ++i) {
    store_label(inputs[i], bits[i]);
  }
}

void AigWordClausifier::fp_variable(const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_variable " << outterm(tm_, term) << endlog;
  }
  std::size_t e = 0, m = 0;
  tm_->is_fp_type(term->get_symbol()->get_output_type(), &e, &m);
  AigList* l = take(e + m + 1);
  for (unsigned long& b : *l) {
    b = fresh_input();
  }
  share_fp_bits(term, *l);
  add_to_cache(term, l);
}

void AigWordClausifier::fp_rounding_variable(const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_rounding_variable " << outterm(tm_, term) << endlog;
  }
  IEEEFloat::rounding_mode mode;
  if (fp_constant_rounding(tm_, term->get_symbol(), &mode)) {
    add_to_cache(term, copy(fp_rounding(mode)));
    return;
  }
  AigList* l = take(2);
  (*l)[0] = fresh_input();
  (*l)[1] = fresh_input();
  // A rounding-mode variable is shared like a float: the floating-point
  // theory reads the same two bits.
  share_fp_bits(term, *l);
  add_to_cache(term, l);
}

}  // namespace zolt::bv
