// The IC3 drivers over the AIG engine collection: a property of a finite
// model and its boolean machine translated into an AIGER model, proved by
// one engine handle with the engine and options an option record asks for,
// the answer as the property's status and the witness as a trace; the list
// drivers and the check of LTL properties as invariants.
#ifndef TELD_EXTENSION_CORE_IC3_IC3AIGER_H
#define TELD_EXTENSION_CORE_IC3_IC3AIGER_H

#include <cstdint>

#include "aig/front/brenlox.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/Olist.h"
#include "extension/core/aig/Duz2Aig.h"

struct Ic3BrenloxOpts {
  bool cex;                  // build a trace when the property fails
  int32_t simplify;          // > 0: "-p" 1; 2: also "-d" 2
  bool mic_tuning;           // "-g" 1, "-D" 0, "-I" 1, "-X" 0
  int32_t max_solvers;       // "-m"
  int32_t unroll;            // "-u"
  int32_t verbosity;         // "-v" verbosity - 1 (0 at most 0); > 0 prints statistics
  bool live;                 // a liveness check
  bool abstraction;          // without engine and live: "-a" "aic3", "-z" 1
  bool klive_bmc;            // with live: "-L" 1
  bool live_extract;         // with live: "-e" 3
  int32_t live_extract_max;  // with live: "-E"
  int32_t klive_max;         // > 0: "-ic3-klive-max"
  bool l2s;                  // with live and no engine: "-a" "l2s-ic3"
  const char* engine;        // set: "-a" with this name
  int32_t max_depth;         // > 0: "-k"
};

void Ic3_brenlox_opts_init_invar(Ic3BrenloxOpts* self, MarvoEnv_ptr env);
void Ic3_brenlox_opts_init_ltl(Ic3BrenloxOpts* self, MarvoEnv_ptr env);

// Told the translator and the handle variable after the handle is made,
// before the model is loaded.
typedef void (*Ic3AigerSetupCallback)(Duz2Aig_ptr translator, brenlox_prover** handle, int zero, void* data);
// Told the prove's answer instead of the driver's verdict.
typedef void (*Ic3AigerResultCallback)(Duz2Aig_ptr translator, brenlox_prover** handle, int answer, void* data);

// The trace built for a violated property (registered, its id in the
// property), or null. A refused option is a fatal report: the engine would
// run something else under the name asked for.
Trace_ptr Ic3_aiger_check_invar_property_lib_extended(MarvoEnv_ptr env, Prop_ptr prop, const Ic3BrenloxOpts* opts,
                                                      BddEnc_ptr enc, Ic3AigerSetupCallback setup, void* setup_data,
                                                      Ic3AigerResultCallback result, void* result_data);
Trace_ptr Ic3_aiger_check_invar_property_lib(MarvoEnv_ptr env, Prop_ptr prop, const Ic3BrenloxOpts* opts,
                                             BddEnc_ptr enc);
Trace_ptr Ic3_aiger_check_ltl_property_lib(MarvoEnv_ptr env, Prop_ptr prop, const Ic3BrenloxOpts* opts, BddEnc_ptr enc);
// Every unchecked property of the list (of Prop_ptr) in order; 0.
int Ic3_aiger_check_invar_properties_lib(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts, BddEnc_ptr enc);
int Ic3_aiger_check_ltl_properties_lib(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts, BddEnc_ptr enc);
int Ic3_aiger_check_invar_properties_portfolio(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts,
                                               BddEnc_ptr enc);
int Ic3_aiger_check_ltl_properties_portfolio(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts,
                                             BddEnc_ptr enc);
// Invariants, and LTL properties turned into invariants (by the generic
// rewriter with rewrite set, else by their safety tableau); 0.
int Ic3_check_properties_as_invar_lib(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts, BddEnc_ptr enc,
                                      bool rewrite);
int Ic3_check_properties_as_invar_portfolio(MarvoEnv_ptr env, Olist_ptr props, const Ic3BrenloxOpts* opts,
                                            BddEnc_ptr enc, bool rewrite);

// The property's AIGER model sent to the program of "ic3.portfolio_exe"
// started with "--sat -c live" or "--sat -c single"; the trace built, or
// null. Failures as for the SMT portfolio.
Trace_ptr Ic3_aiger_check_property_portfolio(MarvoEnv_ptr env, Prop_ptr prop, const Ic3BrenloxOpts* opts,
                                             BddEnc_ptr enc);

// The trace of an AIG witness (for live, the 1-based loop index first;
// frames of AIGER literals, each ended by 0, one more 0 at the end) over
// the boolean encoding's symbol table, "IC3 counterexample". Not
// registered.
Trace_ptr ic3_aiger_create_trace(MarvoEnv_ptr env, const int* witness, const Ic3BrenloxOpts* opts, bool reencoded,
                                 BoolEnc_ptr bool_enc, Duz2Aig_ptr translator);

#endif
