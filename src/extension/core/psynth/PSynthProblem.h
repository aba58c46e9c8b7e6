// Parameter-synthesis problems: the region of values of some frozen
// variables (the parameters) under which a property holds, the option
// record that selects the region-search engine, the problem's print form
// and its semantic check against a symbol table.
#ifndef TELD_EXTENSION_CORE_PSYNTH_PSYNTHPROBLEM_H
#define TELD_EXTENSION_CORE_PSYNTH_PSYNTHPROBLEM_H

#include "checker/core/prob/Problem.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/Olist.h"

typedef struct TypeChecker_TAG* TypeChecker_ptr;

// Engine numbers of PSynthOptions and ParamConfig.
enum PSynthEngine {
  PSYNTH_ENGINE_IC3 = 0,            // parametric IC3 of the AIG engines
  PSYNTH_ENGINE_IC3_SMT = 1,        // parametric IC3 over the SMT solver
  PSYNTH_ENGINE_BMC = 2,            // layered BMC over the SAT solver
  PSYNTH_ENGINE_BMC_KLIVE = 3,      // the same with IC3 and k-liveness
  PSYNTH_ENGINE_BMC_SMT = 4,        // layered BMC over the SMT solver
  PSYNTH_ENGINE_BMC_SMT_KLIVE = 5,  // the same with k-liveness
};

// Filled by the caller; PSynth_init_options writes the defaults.
struct PSynthOptions {
  int engine;         // 0
  bool complete;      // true: every violating valuation is to be found
  int atmost;         // -1: no bound on the counted parameters
  bool layer_check;   // false
  bool layering;      // true: monotonic problems are searched layer by layer
  bool rewrite;       // true: the property is rewritten before solving
  bool bdd_simplify;  // false
  int bound;          // -1: the BMC searches take their bound from the option "bmc_length"
};
typedef PSynthOptions* PSynthOptions_ptr;

void PSynth_init_options(PSynthOptions_ptr options);
int PSynthOptions_get_engine(const PSynthOptions* options);

// Quantifier, optimisation and monotonicity codes of a problem.
enum { PSYNTH_QUANT_UNIVERSAL = 0, PSYNTH_QUANT_EXISTENTIAL = 1 };
enum { PSYNTH_OPT_MIN = 0, PSYNTH_OPT_MAX = 1, PSYNTH_OPT_NONE = 2 };
enum { PSYNTH_MONO_NONE = 0, PSYNTH_MONO_POS = 1, PSYNTH_MONO_NEG = 2 };

typedef struct PSynthProblem_TAG* PSynthProblem_ptr;
#define PSYNTH_PROBLEM(x) (reinterpret_cast<PSynthProblem_ptr>(x))

// A new unsolved problem. The parameter list is copied; the property is
// only referenced: it must outlive the problem, and whoever made both
// destroys the problem first.
PSynthProblem_ptr PSynthProblem_create(MarvoEnv_ptr env, node_ptr name, node_ptr context, Olist_ptr params,
                                       int quantifier, int monotonicity, Prop_ptr property, int opt_kind,
                                       node_ptr opt_function);
// Frees the parameter list copy; leaves the property and the region alone.
void PSynthProblem_destroy(PSynthProblem_ptr self);

node_ptr PSynthProblem_get_name(const PSynthProblem_ptr self);
node_ptr PSynthProblem_get_context(const PSynthProblem_ptr self);
Olist_ptr PSynthProblem_get_params(const PSynthProblem_ptr self);
int PSynthProblem_get_monotonicity(const PSynthProblem_ptr self);
Prop_ptr PSynthProblem_get_property(const PSynthProblem_ptr self);
// From now on the problem destroys its property with itself (a problem
// compiled from a model, whose property nobody else keeps).
void PSynthProblem_own_property(PSynthProblem_ptr self);
// Null until solved.
node_ptr PSynthProblem_get_region(const PSynthProblem_ptr self);
void PSynthProblem_set_region(PSynthProblem_ptr self, node_ptr region);
// Whether the stored region was proved for every path (false for a region
// that holds only up to the bound a bounded search reached, and for none).
bool PSynthProblem_is_region_complete(const PSynthProblem_ptr self);
void PSynthProblem_set_region_complete(PSynthProblem_ptr self, bool complete);
bool PSynthProblem_is_quantifier_universal(const PSynthProblem_ptr self);
bool PSynthProblem_is_quantifier_existential(const PSynthProblem_ptr self);
// Writes whichever of the outputs is not null.
void PSynthProblem_get_opt_function(const PSynthProblem_ptr self, node_ptr* function, int* kind);

// Whether the parameters name frozen variables in the problem's context,
// the property is well typed and the optimisation function numerical.
// Each failure is reported on the error stream; the first failing
// parameter ends the check. The problem is never changed.
bool PSynthProblem_check_semantics(const PSynthProblem_ptr self, TypeChecker_ptr type_checker);

#endif
