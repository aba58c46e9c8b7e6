#ifndef ZOLT_FP_FPBVCOMBINATION_H
#define ZOLT_FP_FPBVCOMBINATION_H

// The broker between the floating-point and bit-vector theories: the one
// place that holds the bits of a term both theories bit-blast, so that the
// two encodings share them; the listener side through which it asks a
// theory for those bits; and the broker of the two eager solvers, which
// share the main CDCL engine.

#include "smt/terms/term.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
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

class TermManager;
class DpllSolver;

// The broker of theories that bit-blast into the main engine: the theory
// that owns a told term's sort (floating point, or rounding mode, or
// bit-vector) encodes it and hands over its bits, which stay until the
// backtrack point open at the telling is popped.
class FpBvDpllCombination : public FpBvCombination {
 public:
  FpBvDpllCombination(TermManager* mgr, DpllSolver* engine, Logger* logger);
  ~FpBvDpllCombination() override;
  FpBvDpllCombination(const FpBvDpllCombination&) = delete;
  FpBvDpllCombination& operator=(const FpBvDpllCombination&) = delete;

  void set_logger(Logger* logger) { logger_ = logger; }
  void set_fp_listener(FpBvCombListener* l) { fp_listener_ = l; }
  void set_bv_listener(FpBvCombListener* l) { bv_listener_ = l; }
  // Whether the configuration lets the two theories share bits: the eager
  // bit-vector solver and the eager floating-point solver.
  void set_supported(bool yes) { supported_ = yes; }
  bool is_supported() const { return supported_; }

  void tell_term(const Term_* t) override;
  void retract_term(const Term_* t) override;
  void get_bits(const Term_* t, std::vector<bv::BvLit>& bits) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;

 private:
  FpBvCombListener* listener_for(const Term_* t) const;
  Logger& log();

  TermManager* mgr_;
  DpllSolver* engine_;
  Logger* logger_;
  FpBvCombListener* fp_listener_ = nullptr;
  FpBvCombListener* bv_listener_ = nullptr;
  bool supported_ = true;
  hsh::HashMap<const Term_*, std::vector<bv::BvLit>> bits_;
  // Told terms in order; null marks a backtrack point.
  std::vector<const Term_*> trail_;
};

}  // namespace zolt

#endif
