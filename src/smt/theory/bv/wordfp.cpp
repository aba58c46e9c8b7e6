// The word clausifier's floating-point leaves: the bits of the FP/BV
// combination, or fresh literals, for floats and rounding modes; the
// conversions are written once over the gate kits (fpwordcircuit.h).

#include "smt/theory/bv/wordclausifier.h"
#include "smt/theory/bv/wordkits.h"

namespace zolt::bv {

void WordClausifier::fp_variable(const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_variable " << outterm(tm_, term) << endlog;
  }
  std::size_t e = 0, m = 0;
  tm_->is_fp_type(term->get_symbol()->get_output_type(), &e, &m);
  if (fp_combination_) {
    add_to_cache(term, copy(fp_shared_bits(fp_combination_, term)));
    return;
  }
  Word* w = take(e + m + 1);
  for (BvLit& b : *w) {
    b = sink_->new_atom();
  }
  add_to_cache(term, w);
  new_fp_terms_.push_back(term);
}

void WordClausifier::fp_rounding_variable(const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_rounding_variable " << outterm(tm_, term) << endlog;
  }
  IEEEFloat::rounding_mode mode;
  if (fp_constant_rounding(tm_, term->get_symbol(), &mode)) {
    add_to_cache(term, copy(fp_rounding(mode)));
    return;
  }
  // A rounding-mode variable is shared like a float: the floating-point
  // theory reads the same two bits.
  if (fp_combination_) {
    add_to_cache(term, copy(fp_shared_bits(fp_combination_, term)));
    return;
  }
  add_to_cache(term, copy({sink_->new_atom(), sink_->new_atom()}));
}

}  // namespace zolt::bv
