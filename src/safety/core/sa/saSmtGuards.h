// What the SMT cut-set searches change in the environment while they run,
// put back by guards however the search ends: the counterexample option
// and the solver's preferred branching variables.
#ifndef TELD_SAFETY_CORE_SA_SASMTGUARDS_H
#define TELD_SAFETY_CORE_SA_SASMTGUARDS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/opt/opt.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "smt/api/zoltrix.h"

// Counterexamples are built for the loop whatever the option says: each
// cut set is read from the search's own trace. The option goes back on
// every way out.
struct SaCounterExamplesOn {
  OptsHandler_ptr opts;  // the environment's options
  bool was;              // the option before the search
  explicit SaCounterExamplesOn(OptsHandler_ptr o) : opts(o), was(opt_counter_examples(o)) { set_counter_examples(o); }
  ~SaCounterExamplesOn() {
    if (!was) unset_counter_examples(opts);
  }
  SaCounterExamplesOn(const SaCounterExamplesOn&) = delete;
  SaCounterExamplesOn& operator=(const SaCounterExamplesOn&) = delete;
};

// The preferred variables cleared from the solver of the environment's SMT
// encoder, when there is one then, however the search ends.
struct SaPreferredCleared {
  MarvoEnv_ptr env;  // whose encoder
  ~SaPreferredCleared() {
    if (ZoltEnc_ptr enc = Zolt_get_zolt_encoding(env)) zolt_clear_preferred_for_branching(ZoltEnc_get_environment(enc));
  }
};

#endif
