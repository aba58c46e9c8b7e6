// The word clausifier's floating-point terms: leaves with the bits of the
// FP/BV combination, rounding modes, the IEEE bit pattern and the rounded
// conversions to integers.

#include "smt/terms/termstream.h"
#include "smt/theory/bv/fpwordcircuit.h"
#include "smt/theory/bv/wordclausifier.h"
#include "smt/theory/bv/wordkits.h"
#include "smt/theory/fp/fpbvcombination.h"

namespace zolt::bv {

WordClausifier::Word WordClausifier::fp_rounding(IEEEFloat::rounding_mode mode) {
  return Word{(mode & 1) ? l_true : l_false, (mode & 2) ? l_true : l_false};
}

void WordClausifier::fp_variable(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_variable " << outterm(tm_, term) << endlog;
  }
  std::size_t e = 0, m = 0;
  tm_->is_fp_type(term->get_symbol()->get_output_type(), &e, &m);
  if (fp_combination_) {
    add_to_cache(term, new_BvLitList(fp_shared_bits(fp_combination_, term)));
    return;
  }
  Word* w = take_word(e + m + 1);
  for (BvLit& b : *w) {
    b = sink->new_atom();
  }
  add_to_cache(term, w);
  new_fp_terms_.push_back(term);
}

void WordClausifier::fp_rounding_variable(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_rounding_variable " << outterm(tm_, term) << endlog;
  }
  IEEEFloat::rounding_mode mode;
  if (fp_constant_rounding(tm_, term->get_symbol(), &mode)) {
    add_to_cache(term, new_BvLitList(fp_rounding(mode)));
    return;
  }
  // A rounding-mode variable is shared like a float: the floating-point
  // theory reads the same two bits.
  if (fp_combination_) {
    add_to_cache(term, new_BvLitList(fp_shared_bits(fp_combination_, term)));
    return;
  }
  add_to_cache(term, new_BvLitList({sink->new_atom(), sink->new_atom()}));
}

void WordClausifier::fp_as_ieeebv(ClauseSink*, const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_as_ieeebv " << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, new_BvLitList(arg_word(term, 0)));
}

WordClausifier::Word* WordClausifier::fp_to_bv(ClauseSink* sink, const Term_* term, unsigned long width) {
  std::size_t e = 0, m = 0;
  tm_->is_fp_type(term->get_child(1)->get_symbol()->get_output_type(), &e, &m);
  CnfGates kit{this, sink};
  return new_BvLitList(fp_to_bv_circuit(kit, arg_word(term, 1), arg_word(term, 0), e, m, width));
}

void WordClausifier::fp_to_sbv(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_to_sbv " << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, fp_to_bv(sink, term, width_of(term)));
}

void WordClausifier::fp_to_ubv(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "fp_to_ubv " << outterm(tm_, term) << endlog;
  }
  // One bit more keeps every value of the width: only the top one goes.
  Word* w = fp_to_bv(sink, term, width_of(term) + 1);
  w->pop_back();
  add_to_cache(term, w);
}

}  // namespace zolt::bv
