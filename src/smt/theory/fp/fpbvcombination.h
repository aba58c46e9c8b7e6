#ifndef ZOLT_FP_FPBVCOMBINATION_H
#define ZOLT_FP_FPBVCOMBINATION_H

// The broker between the floating-point and bit-vector theories: the one
// place that holds the bits of a term both theories bit-blast, so that the
// two encodings share them; and the listener side through which it asks a
// theory for those bits.

#include "smt/terms/term.h"
#include "smt/terms/utils/exception.h"
#include "smt/theory/bv/bvlit.h"

#include <string>
#include <vector>

namespace zolt {

class FpBvCombination {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  virtual ~FpBvCombination() = default;
  // Makes t a term shared by the two theories; the theory owning its sort
  // encodes it and hands over its bits.
  virtual void tell_term(const Term_* t) = 0;
  virtual void retract_term(const Term_* t) = 0;
  // The bits of a told term, least significant first.
  virtual void get_bits(const Term_* t, std::vector<bv::BvLit>& bits) = 0;
  virtual void push_backtrack_point() = 0;
  virtual void pop_backtrack_point() = 0;
};

// What the combination calls on each theory it links.
class FpBvCombListener {
 public:
  virtual ~FpBvCombListener() = default;
  virtual void set_fp_bv_combination(FpBvCombination* combination) = 0;
  // t is shared now: the listener encodes it if it has not yet.
  virtual void fp_bv_comb_notify_tell(const Term_* t) = 0;
  virtual void fp_bv_comb_notify_retract(const Term_* t) = 0;
  // The bits of t, least significant first, replacing bits' contents.
  virtual void fp_bv_comb_get_bits(const Term_* t, std::vector<bv::BvLit>& bits) = 0;
};

}  // namespace zolt

#endif
