// A model's formulas at later time steps: latches are replaced step by step
// by their next-state functions, inputs get one fresh variable per step.
#ifndef BRENLOX_AIG_UNROLL_H
#define BRENLOX_AIG_UNROLL_H

#include <exception>
#include <unordered_map>

#include "aig/model/model.h"

namespace brenlox {

class ModelUnroll {
 public:
  // With `use_own` the formulas are built in a manager of the unroller's
  // own, otherwise in the model's manager.
  ModelUnroll(Model* model, bool use_own);

  // `lit` of the model at step k, in the target manager.
  Aig unroll(Aig lit, int k);

  AigManager* target() { return use_own_ ? &own_mgr_ : model_->aigmgr(); }

  // Fixes what a latch or input stands for at step k (before any formula
  // at that step is unrolled).
  void seed(Aig var, int k, Aig value) { cache_[Key{AigManager::positive(var), k}] = value; }

  // Raised when a formula reads a variable that is neither an input nor a
  // latch of the model.
  class error : public std::exception {
   public:
    const char* what() const noexcept override { return "unrolled formula reads a variable that is not in the model"; }
  };

 private:
  struct Key {
    Aig node;
    int32_t step;
    bool operator==(const Key& o) const { return node == o.node && step == o.step; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::size_t(k.node + uint64_t(k.step)); }
  };

  Aig fresh_input();

  Model* model_;
  AigManager own_mgr_;
  bool use_own_;
  std::unordered_map<Key, Aig, KeyHash> cache_;
  int32_t next_var_;
};

}  // namespace brenlox

#endif
