// Parameter synthesis in three stages: parametric BMC finds bad regions
// cheaply, plain IC3 tries to prove the property under their blocking
// clauses, and only when it does not, parametric IC3 goes on searching
// among the parameter values that stage 1 left.
#ifndef BRENLOX_AIG_PARAMBMCIC3_H
#define BRENLOX_AIG_PARAMBMCIC3_H

#include <memory>
#include <vector>

#include "aig/engines/bmc/parambmc.h"
#include "aig/engines/ic3/paramic3.h"

namespace brenlox {

class ParamBMCIC3 : public Prover {
 public:
  ParamBMCIC3(const Options& opts, Model* model, unsigned long prop_index);
  ~ParamBMCIC3() override;
  ParamBMCIC3(const ParamBMCIC3&) = delete;
  ParamBMCIC3& operator=(const ParamBMCIC3&) = delete;

  int prove() override;
  ProverStats get_stats() override;
  bool set_param_region_callback(ParamRegionCallback* cb) override {
    region_cb = cb;
    return true;
  }
  int get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) override;
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* out) override;

  // The engines of the stages (for tests): stage 3 is null until it runs;
  // `stage2_ran` says whether plain IC3 ran.
  ParamBMC* stage1() const { return bmc.get(); }
  ParamIC3* stage3() const { return param_ic3.get(); }
  bool stage2_ran() const { return ran_ic3; }
  const Options& options() const { return opts; }

 private:
  Options opts;
  Model* model;
  unsigned long prop_index;
  // Declared before the stage-3 engine, which is released first.
  std::unique_ptr<ParamBMC> bmc;
  std::unique_ptr<ParamIC3> param_ic3;
  Aig orig_constraint;
  Aig param_constraint;
  ParamRegionCallback* region_cb = nullptr;
  bool ran_ic3 = false;
};

}  // namespace brenlox

#endif
