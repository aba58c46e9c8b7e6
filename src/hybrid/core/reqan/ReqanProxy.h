// ReqanProxy: one requirements-analysis problem, a model with the
// requirements checked against it. Set-up installs the model, its
// encodings and machines in the environment for one engine family; the
// checks run the engine the algorithm selects; reset takes all of it out
// again and puts back what the environment held before. ReqanProxySetUp
// is the guard that owns that swap on every way out of a check.
#ifndef TELD_HYBRID_CORE_REQAN_REQANPROXY_H
#define TELD_HYBRID_CORE_REQAN_REQANPROXY_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "hybrid/core/reqan/BrelanReqan.h"
#include "hybrid/core/reqan/ReqanEngine.h"
#include "checker/core/utils/EnvObject.h"

typedef struct ReqanProxy_TAG* ReqanProxy_ptr;
#define REQAN_PROXY(x) (reinterpret_cast<ReqanProxy_ptr>(x))

// The options of a K-Zeno check; the K-Zeno engine defines them.
struct KervilZenoOpts;

enum ReqanProxyType {
  REQAN_PROXY_DISCRETE = 2,
  REQAN_PROXY_HYBRID = 3,
  REQAN_PROXY_TIMED = 4,
};

enum ReqanProxyLanguage {
  REQAN_PROXY_LANG_DEFAULT = 2,
  REQAN_PROXY_LANG_HRELTL = 3,
  REQAN_PROXY_LANG_SMT_LTL = 4,
  REQAN_PROXY_LANG_LTL = 5,
};

// Set-up flags; the last three are also the set-up requests.
enum {
  REQAN_PROXY_CREATED = 1,
  REQAN_PROXY_MODEL = 2,
  REQAN_PROXY_SMT = 4,
  REQAN_PROXY_BE = 8,
  REQAN_PROXY_BDD = 16,
};

// The row of an engine: "default", "SMT BMC", "SMT SBMC", "SMT IC3",
// "KZeno", "SAT BMC", "BDD"; null for a key that names no engine of a check
// (None, SatKlive).
const ReqanProxyRow* ReqanProxyAlg_find_row(ReqanProxyAlg alg);
// The row, its name and its set-up request; a key without a row is an
// invalid-code stop.
const ReqanProxyRow& ReqanProxyAlg_row(ReqanProxyAlg alg);
const char* ReqanProxyAlg_to_string(ReqanProxyAlg alg);
int ReqanProxyAlg_get_request(ReqanProxyAlg alg);
// The set-up request of a region search of ReqanProxy_get_param_region
// (SatKlive's too); another key is an invalid-code stop.
int ReqanProxyAlg_get_region_request(ReqanProxyAlg alg);
// Whether the engine is built (the checks run it); false for a key that
// names no engine.
bool ReqanProxyAlg_is_built(ReqanProxyAlg alg);

// model is the flat hierarchy of a discrete model, which the proxy takes
// over (reset destroys it; its symbol table stays the caller's). A type
// outside 2..4 is an invalid-code stop. A timed model (type 4) is checked
// on its untiming, set up for each check and taken down after it. A hybrid
// model is a BrelanHrcNode, only read (with empty_fsm its INIT, TRANS and
// INVAR are emptied first); its checks go to the hybrid analysis with the
// engine's row, for the rows the analysis runs (Default, SmtBmc, SmtSbmc,
// Kzeno, Bdd; any other is an invalid-code stop), and
// destroy restores what its set-up replaced. At verbosity 2 the dump
// appends a hybrid model to "teld.log" (never through a symbolic link).
ReqanProxy_ptr ReqanProxy_create(MarvoEnv_ptr env, void* model, int type, int language, bool empty_fsm,
                                 bool safety_as_invar);
// A proxy still set up is reset first.
void ReqanProxy_destroy(ReqanProxy_ptr self);

// The problem; its bound and loopback start as the options "bmc_length" and
// "bmc_loopback" say at creation.
const ReqanProblem& ReqanProxy_get_problem(ReqanProxy_ptr self);
// The path length of the bounded engines (above 0) for the checks that follow.
void ReqanProxy_set_bound(ReqanProxy_ptr self, int bound);
// Whether the checks that follow decide an LTL property whose
// counterexamples all show in finite prefixes by the reachability of such a
// prefix (IC3, K-Zeno and the bounded engines of a discrete model); off at
// creation.
void ReqanProxy_set_finite_prefixes(ReqanProxy_ptr self, bool on);

// request: 4 SMT, 8 SAT bounded model checking, 16 BDD; always 0. A
// request already served does nothing. On a failure half-way the flags
// say what was built, and reset undoes exactly that.
int ReqanProxy_set_up(ReqanProxy_ptr self, int request, void* unused);
// Destroys what set-up built, puts back every environment entry set-up
// replaced, and leaves no decision diagram of the proxy alive; always 0.
int ReqanProxy_reset(ReqanProxy_ptr self);

// One check; the returned property (the caller's) has the answer as its
// status and holds no machine of the proxy. requirements is a Set of Prop.
// An algorithm that is no requirements-analysis engine is a user error;
// the engines not built yet fail with ErrorMgr_not_available ("the SMT
// IC3 engine", ...).
Prop_ptr ReqanProxy_check_consistency(ReqanProxy_ptr self, Set_t requirements, ReqanProxyAlg algorithm,
                                      const KervilZenoOpts* kzeno_options);
Prop_ptr ReqanProxy_check_possibility(ReqanProxy_ptr self, Set_t requirements, Prop_ptr scenario,
                                      ReqanProxyAlg algorithm, const KervilZenoOpts* kzeno_options);
Prop_ptr ReqanProxy_check_assertion(ReqanProxy_ptr self, Set_t requirements, Prop_ptr assertion,
                                    ReqanProxyAlg algorithm, const KervilZenoOpts* kzeno_options);

// The region of the parameters in which the requirements hold together:
// the BMC region search over SMT (SmtBmc) and SAT (SatBmc), the
// k-liveness search over SMT (SmtIc3) and SAT (SatKlive), each with the
// proxy's empty flag and up to the problem's bound (the option
// "bmc_length" is left as it is). Another algorithm prints "Algorithm %d
// not supported yet" and stops at the invalid-code exit. *complete (when
// given) tells a region proved for every path from one that holds only up
// to the bound (or none).
node_ptr ReqanProxy_get_param_region(ReqanProxy_ptr self, Set_t requirements, Set_t parameters, ReqanProxyAlg algorithm,
                                     void* unused, bool* complete = nullptr);

SymbTable_ptr ReqanProxy_get_symb_table(ReqanProxy_ptr self);
// The model itself (the flat hierarchy of a discrete model).
void* ReqanProxy_get_language(ReqanProxy_ptr self);
int ReqanProxy_get_type(ReqanProxy_ptr self);
unsigned ReqanProxy_get_flags(ReqanProxy_ptr self);
bool ReqanProxy_is_empty_fsm(ReqanProxy_ptr self);
bool ReqanProxy_is_safety_as_invar(ReqanProxy_ptr self);

// A readable dump: type, language, empty flag and the flat model.
void ReqanProxy_print(ReqanProxy_ptr self, std::FILE* file);

// Sets the proxy up for request on construction and resets it on
// destruction, whatever ends the scope: a normal end, an engine's fatal
// report or an interrupt.
class ReqanProxySetUp {
 public:
  ReqanProxySetUp(ReqanProxy_ptr proxy, int request);
  ~ReqanProxySetUp();
  ReqanProxySetUp(const ReqanProxySetUp&) = delete;
  ReqanProxySetUp& operator=(const ReqanProxySetUp&) = delete;

 private:
  ReqanProxy_ptr proxy_;
};

#endif
