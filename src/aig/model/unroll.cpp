// Unrolling of model formulas with an explicit work stack.
#include "aig/model/unroll.h"

#include <vector>

namespace brenlox {

// Rewrites a formula over the model's variables into one over step-0 latches and per-step inputs,
// working from the asked step back to step 0. unroll() drives a stack of (node, step) pairs and
// leaves each result in a cache shared with seed() and later calls, so a node is built once per
// step and an input keeps its variable.
ModelUnroll::ModelUnroll(Model* model, bool use_own) : model_(model), use_own_(use_own), next_var_(model->next_var()) {}

Aig ModelUnroll::fresh_input() {
  if (use_own_) {
    return own_mgr_.aig_var(next_var_++);
  }
  return model_->aigmgr()->aig_var(model_->new_var());
}

// k must not be negative, since only step 0 ends the descent through latches.
Aig ModelUnroll::unroll(Aig lit, int k) {
  AigManager& dst = *target();
  const Aig mtrue = model_->aigmgr()->aig_true();
  auto cached = [this](Aig n, int t) -> const Aig* {
    auto it = cache_.find(Key{n, t});
    return it == cache_.end() ? nullptr : &it->second;
  };
  auto value = [&](Aig child, int t) {
    Aig v = *cached(AigManager::positive(child), t);
    return AigManager::is_negated(child) ? AigManager::aig_not(v) : v;
  };
  std::vector<Key> stack{Key{AigManager::positive(lit), k}};
  while (!stack.empty()) {
    const Key key = stack.back();
    // A node shared by two parents can be pushed twice; the second copy is dropped here.
    if (cached(key.node, key.step) != nullptr) {
      stack.pop_back();
      continue;
    }
    const AigManager::Aig_* node = AigManager::get_node(key.node);
    Aig result = 0;
    if (key.node == mtrue) {
      result = dst.aig_true();
    } else if (node->right != 0) {
      const Aig l = AigManager::positive(node->left), r = AigManager::positive(node->right);
      const bool has_l = cached(l, key.step) != nullptr, has_r = cached(r, key.step) != nullptr;
      if (!has_r) stack.push_back(Key{r, key.step});
      if (!has_l) stack.push_back(Key{l, key.step});
      // The node stays below its operands and is looked at again once they are cached.
      if (!has_l || !has_r) continue;
      result = dst.aig_and(value(node->left, key.step), value(node->right, key.step));
    } else if (model_->is_statevar(key.node)) {
      if (key.step == 0) {
        result = dst.aig_var(int(int64_t(node->left)));
      } else {
        // A latch at step k is its next-state function at step k-1: with next(a) = !b, a at 2 is
        // the negation of b at 1.
        const Aig f = model_->next_value(key.node);
        if (cached(AigManager::positive(f), key.step - 1) == nullptr) {
          stack.push_back(Key{AigManager::positive(f), key.step - 1});
          continue;
        }
        result = value(f, key.step - 1);
      }
    } else if (model_->is_inputvar(key.node)) {
      result = key.step == 0 ? dst.aig_var(int(int64_t(node->left))) : fresh_input();
    } else {
      throw error();
    }
    cache_[key] = result;
    stack.pop_back();
  }
  const Aig res = *cached(AigManager::positive(lit), k);
  return AigManager::is_negated(lit) ? AigManager::aig_not(res) : res;
}

}  // namespace brenlox
