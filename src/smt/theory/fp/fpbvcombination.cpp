// The broker of the two eager bit-blasting theories: telling interface
// terms to the theory of their sort, keeping their bits, and retracting
// them at the pop of the backtrack point they were told under.

#include "smt/theory/fp/fpbvcombination.h"

#include "smt/terms/termmanager.h"

namespace zolt {

FpBvDpllCombination::FpBvDpllCombination(TermManager* mgr, DpllSolver* engine, Logger* logger)
    : mgr_(mgr), engine_(engine), logger_(logger) {
  (void)engine_;
}

FpBvDpllCombination::~FpBvDpllCombination() = default;

Logger& FpBvDpllCombination::log() { return (*logger_)("FPBV") << loglevel(4) << "FPBV comb - "; }

FpBvCombListener* FpBvDpllCombination::listener_for(const Term_* t) const {
  const Type* type = t->get_symbol()->get_output_type();
  if (mgr_->is_bv_type(type)) {
    return bv_listener_;
  }
  // A rounding mode has its bits in the floating-point encoding like a
  // float: both theories must read one rounding mode the same way.
  if (mgr_->is_fp_type(type) || type == mgr_->get_fprounding_type()) {
    return fp_listener_;
  }
  return nullptr;
}

void FpBvDpllCombination::tell_term(const Term_* t) {
  if (!supported_) {
    throw error("FP<->BV combination unsupported by the current configuration");
  }
  if (logger_ && logger_->get_verbosity() >= 4) {
    log() << "telling fp<->bv interface term: " << t->to_shallow_str() << endlog;
  }
  if (FpBvCombListener* l = listener_for(t)) {
    l->fp_bv_comb_notify_tell(t);
    std::vector<bv::BvLit>& entry = bits_[t];
    try {
      l->fp_bv_comb_get_bits(t, entry);
    } catch (...) {
      // A term that failed stays out of the trail and the map.
      bits_.erase(t);
      throw;
    }
  }
  trail_.push_back(t);
}

void FpBvDpllCombination::retract_term(const Term_* t) {
  if (logger_ && logger_->get_verbosity() >= 4) {
    log() << "retracting fp<->bv interface term: " << t->to_shallow_str() << endlog;
  }
  if (FpBvCombListener* l = listener_for(t)) {
    l->fp_bv_comb_notify_retract(t);
  }
  bits_.erase(t);
}

void FpBvDpllCombination::get_bits(const Term_* t, std::vector<bv::BvLit>& bits) {
  auto it = bits_.find(t);
  if (it == bits_.end()) {
    throw error("FP<->BV combination: no bits for a term never told: " + t->to_shallow_str());
  }
  bits = it->second;
}

void FpBvDpllCombination::push_backtrack_point() { trail_.push_back(nullptr); }

void FpBvDpllCombination::pop_backtrack_point() {
  while (!trail_.empty()) {
    const Term_* t = trail_.back();
    trail_.pop_back();
    if (!t) {
      return;
    }
    retract_term(t);
  }
}

}  // namespace zolt
