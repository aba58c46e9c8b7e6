// Parametric BMC: bounded model checking that collects the values of
// frozen-latch parameters under which the property fails, each reported
// to the caller and blocked by a clause, the same bound searched again
// until it is safe or a counterexample without parameters stands.
#ifndef BRENLOX_AIG_PARAMBMC_H
#define BRENLOX_AIG_PARAMBMC_H

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

#include "aig/engines/bmc/bmc.h"

namespace brenlox {

class ParamBMC : public BMC {
 public:
  ParamBMC(const Options& opts, Model* model, unsigned long property, bool layering_allowed);
  ~ParamBMC() override;

  int prove() override;
  ProverStats get_stats() override;
  bool set_param_region_callback(ParamRegionCallback* callback) override;
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* out) override;

  const AigList& parameters() const { return params; }
  // Whether prove() takes the layered search (one query up to the bound).
  bool takes_layered_search() const;
  // Whether the search ends by itself when no counterexample stands: the
  // layered search, or the generic one with a positive bound.
  bool search_is_bounded() const { return takes_layered_search() || max_depth > 0; }
  int do_prove_generic();
  // Monotonic safety search by the number of false parameters, all depths
  // up to the bound in one query; answers 2 and leaves the regions.
  int do_prove_layering_invar();
  bool block_param_region();

 protected:
  // The monotonic set-up: parameters preferred true, and the at-most
  // constraint when "-paramic3-monotonic-atmost" is positive.
  void setup_monotonic();

  std::unordered_set<Aig> param_set;
  AigList params;
  std::vector<AigList> regions;
  uint64_t num_bad_regions = 0;
  ParamRegionCallback* region_cb = nullptr;
  bool layering_allowed;
  std::map<uint32_t, uint32_t> region_sizes;
};

}  // namespace brenlox

#endif
