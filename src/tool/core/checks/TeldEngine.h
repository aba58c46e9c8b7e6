// The engines of the contract checks: one table with a row per engine (per
// kind of model for bmc), from which the "-a" words are read, and the one
// decision of the engine a command runs. A row is handed on by reference
// to every check down to the requirements-analysis proxy and the hybrid
// analysis, runs the implementation check of a contract and the fault
// tree's region search; adding an engine is adding a row and its runs.
#ifndef TELD_TOOL_CORE_CHECKS_TELDENGINE_H
#define TELD_TOOL_CORE_CHECKS_TELDENGINE_H

#include <optional>
#include <span>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "safety/core/sa/saFailureVars.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/model/TeldSpec.h"

typedef struct SexpFsm_TAG* SexpFsm_ptr;

// The models a row applies to: any, those of a finite-state specification,
// or those that need the SMT solver.
enum TeldEngineModel { TELD_ENGINE_ANY_MODEL, TELD_ENGINE_FINITE_MODEL, TELD_ENGINE_SMT_MODEL };

// The three questions a requirements check asks.
enum TeldEngineCheck { TELD_ENGINE_CONSISTENCY = 0, TELD_ENGINE_ASSERTION = 1, TELD_ENGINE_POSSIBILITY = 2 };

struct TeldEngineRow;

// Runs one check of the row's engine on a proxy already set up for it; the
// returned property (the caller's) has the answer as its status. property
// is null for consistency.
using TeldEngineRun = Prop_ptr (*)(MarvoEnv_ptr env, const TeldEngineRow& row, ReqanProxy_ptr proxy, Set_t requirements,
                                   Prop_ptr property, TeldEngineCheck check, const KervilZenoOpts* options);

// What the fault tree's region search of one obligation is handed: the
// obligation flattened, the command's bound, the failure ports, whether the
// specification's language needs the SMT solver, and the problem's proxy;
// for a row whose search checks on the environment's model (region_on_model)
// a second proxy of the same problem, with its table, installed for it.
struct TeldEngineRegion {
  node_ptr obligation;
  int bound;
  SaNamePredicate failure;
  bool smt;
  ReqanProxy_ptr proxy;
  ReqanProxy_ptr model_proxy;
  SymbTable_ptr model_table;
};

// The fault tree's condition of an obligation: the failure events under
// which it can be violated, or null when the search could not decide.
using TeldEngineRegionRun = node_ptr (*)(MarvoEnv_ptr env, const TeldEngineRegion& region);

// What the implementation check of one contract hands the row's run on
// the implementation's model (the environment's): the specification, the
// guarantee as the property at index of the environment's database, the
// command's bound and loop bound, whether the model needs no theory, and
// the options a K-Zeno run leaves (its time variable set) for the notes
// after the verdict.
struct TeldEngineImpl {
  TeldSpec_ptr spec;
  Prop_ptr prop;
  int index;
  int bound;
  int loop_bound;
  bool finite;
  KervilZenoOpts* kzeno;
};

// Checks the property on the model, the answer its status; true when an
// undecided answer is one up to the bound (BOUNDED OK), false when it is
// unknown. Failures fail the running command.
using TeldEngineImplRun = bool (*)(MarvoEnv_ptr env, const TeldEngineImpl& impl);

struct TeldEngineRow {
  // The "-a" word in discrete and timed time, and in hybrid time; null
  // where the row has none (the second bmc row, ic3 in hybrid time).
  const char* word;
  const char* hybrid_word;
  TeldEngine engine;
  TeldEngineModel model;
  // The proxy's algorithm (None for an engine of the tool's own); what the
  // proxy sets up for it is the proxy's to say (ReqanProxyAlg_get_request),
  // so the two never disagree.
  ReqanProxyAlg proxy;
  // The algorithm of the hybrid analysis on a hybrid obligation (bounded
  // model checking runs over SMT on the discretised steps, whatever the
  // specification's finite types say), and on a hybrid model read from a
  // file (the implementation check); None where it runs none.
  ReqanProxyAlg hybrid;
  ReqanProxyAlg hybrid_file;
  // An undecided answer of a complete engine is UNKNOWN; of a bounded one,
  // no trace up to the bound (BOUND OK): a bound matters to it.
  bool complete;
  // Null for auto, which is settled before anything runs.
  TeldEngineRun run;
  // The implementation check of a contract (null for auto, settled on the
  // model first), and whether it runs on a model with theories.
  TeldEngineImplRun impl;
  bool impl_theories;
  // The fault tree's search, and whether it checks on the environment's
  // model (a second copy of the problem installed for it).
  TeldEngineRegionRun region;
  bool region_on_model;
  // What the refusal names (ErrorMgr_not_available) while the engine is
  // not built, and the steps refusal the engine it is refused to.
  const char* missing;
  // Whether the engine expands the tableau of what a contract check hands
  // it, one variable per step: in discrete time the steps of such a check
  // bound it (TeldEngine_check_steps).
  bool tableau;
};

// The rows, in the order of the "-a" words.
std::span<const TeldEngineRow> TeldEngine_rows();
// The first row of the engine; an engine without a row is an internal error.
const TeldEngineRow& TeldEngine_row(MarvoEnv_ptr env, TeldEngine engine);
// The proxy's algorithm of the row for the proxy: the hybrid analysis's on
// a hybrid model, the row's own otherwise.
ReqanProxyAlg TeldEngine_proxy_alg(const TeldEngineRow& row, ReqanProxy_ptr proxy);

// Before the checks of a command run on the row's engine: when it expands
// a tableau, in discrete time, a check that takes more steps than one
// check may is refused (TeldSyntacticCheck_check_tableau_steps), failing
// the running command.
void TeldEngine_check_steps(TeldSpec_ptr spec, const TeldEngineRow& row, const TeldStepsChecks& checks);

// Whether a bound matters to the engine's answer (every engine but the
// complete ones); also when no engine was asked yet.
bool TeldEngine_bound_matters(MarvoEnv_ptr env, const std::optional<TeldEngine>& engine);

// What a command asks for: the "-a" engine, whether the command takes a
// time port (-t) and whether one is given. Without settle auto stays auto
// (an implementation settles it on its model when a contract is checked).
// A command that runs the rows' region searches (the fault tree) runs
// kzeno's, which needs no time port and stands back for auto, silently,
// where the specification's language needs the SMT solver.
struct TeldEngineRequest {
  TeldEngine asked = TeldEngine::Auto;
  bool takes_time_port = false;
  bool time_port_given = false;
  bool settle = true;
  bool region = false;
};

// The engine asked, after the time domain's maps and the language's
// corrections (what a stored result is compared with), and the row that
// runs it, auto settled.
struct TeldEngineChoice {
  TeldEngine asked;
  const TeldEngineRow* row;
};

// The one decision of the engine of a command: the time domain maps the
// word (timed time runs ic3 for ic3 and kzeno and refuses bdd), the
// specification refuses what its language cannot run (ic3 over unsupported
// types; bdd with infinite precision falls back to auto with a warning),
// kzeno in discrete time needs -t and -t is ignored elsewhere (warnings);
// auto becomes the specification's default or, for an implementation's
// scalar FSM, bdd on a finite model, ic3 when its constraints fit the
// engine and bmc otherwise. Without spec and fsm auto stays. Errors fail
// the running command.
TeldEngineChoice TeldEngine_decide(MarvoEnv_ptr env, TeldSpec_ptr spec, SexpFsm_ptr fsm,
                                   const TeldEngineRequest& request);

// The row about to run: hybrid and timed time (unless the check runs on a
// model of the time domain, domain_model; in hybrid time, with an engine
// of the hybrid analysis) and an engine not built yet fail the running
// command (ErrorMgr_time_model_not_available, ErrorMgr_not_available);
// auto is an internal error.
const TeldEngineRow& TeldEngine_require(MarvoEnv_ptr env, const TeldEngineRow& row, bool domain_model = false);

#endif
