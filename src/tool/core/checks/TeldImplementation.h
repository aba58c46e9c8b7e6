// Implementation checks of leaf components: reading a leaf's model file
// and building the model an engine needs, the check of one contract's
// normalised guarantee on the model, and the reader of the mapping file
// that names each leaf's implementation. The compatibility of the
// component's interface with the model's symbols is declared below, in
// translate/TeldImplCompatibility.h.
#ifndef TELD_TOOL_CORE_CHECKS_TELDIMPLEMENTATION_H
#define TELD_TOOL_CORE_CHECKS_TELDIMPLEMENTATION_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/checks/TeldEngine.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/dumpers/CheckImplementationDumper.h"
#include "tool/core/translate/TeldImplCompatibility.h"

typedef struct SexpFsm_TAG* SexpFsm_ptr;
typedef struct BrelanCompiler_TAG* BrelanCompiler_ptr;

// In discrete and timed time the .duz implementation of a component is a
// MODULE of its name: a component the model language's keywords leave no
// such name (A, K, E ...) is refused at its line of the specification.
void TeldImplementation_refuse_reserved_name(TeldSpec_ptr spec, TeldComponent_ptr comp);

// Reads the implementation file into env and flattens it; 0 on success.
// With comp given, a hybrid model's ports are compared with the
// component's before its expressions are type checked, so that a port of
// the wrong type is named rather than met in an expression.
int TeldImplementation_compile_flatten_input_model(MarvoEnv_ptr env, const char* file, TeldEngine engine,
                                                   TeldComponent_ptr comp = nullptr);
int TeldImplementation_compile_flatten_duz_model(MarvoEnv_ptr env, const char* file);
// A hybrid model: parsed and compiled into the hybrid network.
int TeldImplementation_compile_flatten_pexa_model(MarvoEnv_ptr env, const char* file, TeldComponent_ptr comp = nullptr);
// Builds what the engine (as the user asked it) needs; 0 on success. An
// engine not built yet fails the running command.
int TeldImplementation_build_input_model(MarvoEnv_ptr env, const char* file, TeldEngine engine);
int TeldImplementation_build_duz_model(MarvoEnv_ptr env, const char* file, TeldEngine engine);
// A compiled hybrid model discretised (with a clock for K-Zeno and the
// automatic choice), made synchronous and monolithic; the status of the
// first step that fails, else 0.
int TeldImplementation_build_pexa_model(MarvoEnv_ptr env, const char* file, TeldEngine engine);
SexpFsm_ptr TeldImplementation_get_sexp_fsm(MarvoEnv_ptr env);

// The main module the compatibility check reads: env's module hierarchy,
// or in hybrid time the root of a hybrid compiler over the parse tree
// (held, and released with the holder on every way out).
class TeldImplMainNode {
 public:
  explicit TeldImplMainNode(MarvoEnv_ptr env);
  ~TeldImplMainNode();
  TeldImplMainNode(const TeldImplMainNode&) = delete;
  TeldImplMainNode& operator=(const TeldImplMainNode&) = delete;
  HrcNode_ptr get() const { return main_; }

 private:
  BrelanCompiler_ptr compiler_ = nullptr;  // the hybrid compiler of main_, or null

  HrcNode_ptr main_ = nullptr;  // not owned without a compiler
};

// In discrete time, the error of an engine that cannot check contracts
// on the current implementation's model (the same for all its contracts).
void TeldImplementation_refuse_unavailable(TeldSpec_ptr spec, const TeldEngineRow& engine);
// Checks the contract's normalised guarantee on env's implementation with
// the engine of algorithm and reports it; a contract whose guarantee names
// symbols the check cannot use is skipped with a message.
void TeldImplementation_check_contract(TeldSpec_ptr spec, TeldComponent_ptr component, TeldContract_ptr contract,
                                       CheckImplementationDumper_ptr report, const TeldEngineRow& engine, int bound,
                                       int loop_bound);
// The runs of the engine rows on an implementation's model
// (TeldEngineImplRun): BDD LTL checking, SAT or SMT SBMC up to the bound,
// SMT IC3 with k-liveness, and K-Zeno with the specification's time port.
bool TeldImplementation_run_bdd(MarvoEnv_ptr env, const TeldEngineImpl& impl);
bool TeldImplementation_run_bmc(MarvoEnv_ptr env, const TeldEngineImpl& impl);
bool TeldImplementation_run_ic3(MarvoEnv_ptr env, const TeldEngineImpl& impl);
bool TeldImplementation_run_kzeno(MarvoEnv_ptr env, const TeldEngineImpl& impl);
// Every contract of the component, in the current environment.
void TeldImplementation_check(TeldSpec_ptr spec, TeldComponent_ptr component, CheckImplementationDumper_ptr report,
                              const TeldEngineRow& engine, int bound, int loop_bound);

// The mapping file: component name node -> implementation file name (a
// unique string). With warn_only a leaf left out is a warning, else an
// error. The caller frees the assoc (free_assoc). Given the map file's
// name, its messages name the file and the line, and a relative
// implementation file is taken from the map file's directory. With
// inputs, an implementation file that cannot be read is an error.
hash_ptr Teld_read_component_impl_file(TeldSpec_ptr spec, std::FILE* file, bool warn_only,
                                       const char* map_name = nullptr, bool inputs = false);

#endif
