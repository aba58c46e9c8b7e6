// The settings of the AIG engine collection that the layers built so far
// read; the rest of the option table joins it with the engine options.
#ifndef BRENLOX_AIG_OPTS_H
#define BRENLOX_AIG_OPTS_H

#include <string>

namespace brenlox {

class Options {
 public:
  // "-verb": progress lines on standard output above 0.
  int verb = 0;
  // "-seed".
  int seed = 42;
  // "-s": the SAT solver's factory name.
  std::string solver = "tinsat";
  // "-sat-preproc": let solvers that can preprocess do so.
  bool sat_preproc = true;
  // "-cnf-algo": the simple conversion instead of the cut-based one.
  bool cnf_algo = false;
  // "-bmc-mindepth" and "-maxdepth" (0: no bound) of the bounded searches.
  int bmc_mindepth = 0;
  int maxdepth = 0;
  // "-bmc-incr-unroll": BMC adds a copy of the transition clauses per step
  // instead of unrolling the formulas in the graph.
  bool bmc_incr_unroll = true;
  // "-live-single-fairness-encoding": how the model folds several fairness
  // conditions into one (0 with a free reset input, 1 and 2 without, 2 in
  // a fixed order).
  int live_single_fairness_encoding = 0;
};

}  // namespace brenlox

#endif
