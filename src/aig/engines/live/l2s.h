// Liveness to safety: a copy of the model gets a loop-detection
// construction (one of three encodings) and a safety property that fails
// exactly when a loop through a fair state closes; an inner engine checks
// it, and its counterexample comes back as a lasso over the given model.
#ifndef BRENLOX_AIG_L2S_H
#define BRENLOX_AIG_L2S_H

#include <memory>
#include <string>
#include <vector>

#include "aig/model/model.h"
#include "aig/model/prover.h"

namespace brenlox {

class L2S : public Prover {
 public:
  L2S(const std::string& inner, const Options& opts, Model* model, unsigned long prop_index);
  ~L2S() override;
  L2S(const L2S&) = delete;
  L2S& operator=(const L2S&) = delete;

  // 2 without running anything for a safety property or an encoding
  // outside 0..2; otherwise the inner engine's answer.
  int prove() override;
  ProverStats get_stats() override;
  bool set_search_bound_callback(const SearchBoundCallback* cb) override {
    search_bound_cb = cb;
    return true;
  }
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) override;
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* /*out*/) override { return false; }

  // The encoded model and its parts (for tests and derived engines).
  const Model& encoded_model() const { return l2s_model; }
  const AigList& shadows() const { return shadow_latches; }
  Aig save() const { return save_input; }
  Prover* inner() const { return inner_prover.get(); }

 protected:
  bool initialize();
  Aig encode_0();
  Aig encode_1();
  Aig encode_2();

  std::string inner_algorithm;
  Options opts;
  Model* given_model;
  unsigned long prop_idx;
  const SearchBoundCallback* search_bound_cb = nullptr;
  Model l2s_model;
  std::unique_ptr<Prover> inner_prover;
  AigList shadow_latches;
  Aig save_input = 0;
  // The latches r (encodings 1 and 2) and t of the encoding.
  Aig r_latch = 0;
  Aig t_latch = 0;

 private:
  Aig fresh();
  Aig fairness() const;
  // Steps 1 to 4 of encodings 1 and 2; sets q (the current state is the
  // guessed one).
  void encode_guess(Aig* q);
};

}  // namespace brenlox

#endif
