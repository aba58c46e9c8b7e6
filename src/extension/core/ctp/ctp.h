// The Trace Property Set: which of a set of invariant properties each of a
// set of traces falsifies, every property checked on every trace by the SMT
// or the SAT solver, with the findings kept in the environment between runs
// and printed as text or XML.
#ifndef TELD_EXTENSION_CORE_CTP_CTP_H
#define TELD_EXTENSION_CORE_CTP_CTP_H

#include <map>
#include <utility>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// The environment key of the record.
#define ENV_CTP "_ctp_"

// The output kinds of a run.
enum CtpOutput { CTP_OUTPUT_BY_PROPERTY = 1, CTP_OUTPUT_BY_TRACE = 2, CTP_OUTPUT_XML = 3 };

struct TracePropertySet {
  Olist_ptr properties;  // the properties of every run, each once
  Olist_ptr traces;      // the traces of every run, each once
  // By property index: the property and the traces found to falsify it, in
  // the order they were examined.
  std::map<int, std::pair<Prop_ptr, Olist_ptr>>* traces_by_property;
  // By trace id: the trace and the properties it falsifies.
  std::map<int, std::pair<Trace_ptr, Olist_ptr>>* properties_by_trace;
  StreamMgr_ptr output;     // where the findings are printed
  ZoltEnc_ptr zolt_enc;     // SMT engine: the encoder, its assertions reset after each check
  BddEnc_ptr bdd_enc;       // the environment's BDD encoding
  BeEnc_ptr be_enc;         // SAT engine: over the boolean encoding below
  BoolEnc_ptr bool_enc;     // SAT engine: every layer of the table committed
  SymbTable_ptr st;         // the BDD encoding's table
  SatIncSolver_ptr solver;  // SAT engine: the solver of the check under way
  bool use_smt;             // the engine, chosen by the first run
};
typedef TracePropertySet* TracePropertySet_ptr;

void Ctp_init(MarvoEnv_ptr env);
void Ctp_quit(MarvoEnv_ptr env);
// Checks every unchecked or false property on every trace (both lists of
// the caller) and prints the findings of all runs by output_kind. The
// environment must hold its BDD encoding. Errors are fatal reports of the
// caller's region; what was found so far stays recorded.
void Ctp_run(MarvoEnv_ptr env, StreamMgr_ptr streams, Olist_ptr properties, Olist_ptr traces, int use_smt,
             int output_kind);
// 1 when the invariant holds in every state of the trace (every step, for
// one over inputs or next-state values), 0 when one falsifies it.
int ctp_check_invar_on_trace(TracePropertySet_ptr self, Prop_ptr property, Trace_ptr trace);
void ctp_destroy(MarvoEnv_ptr env);

#endif
