// The abstraction packages: predicate abstraction of a concrete model into
// a boolean model of an environment of its own (options, engine dispatch,
// configuration and the helpers the engines share), bounded model checking
// over abstractions, and counterexample-guided refinement.
#ifndef TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTION_H
#define TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTION_H

#include <cstdint>
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/bdd/FairnessList.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/BiMap.h"
#include "checker/core/utils/NodeList.h"
#include "extension/core/qe/hybrid/QeHybrid.h"
#include "extension/core/qe/structural/QeStructural.h"
#include "extension/core/qe/zolt/QeZolt.h"

#define ABSTRACTION_MGR "abstraction_mgr"
#define ABSTRACTION_ENGINE "abstraction.engine"
#define ABSTRACTION_USE_EXPR_AS_PRED_NAME "abstraction_use_expression_as_predicate_name"
#define ABSTRACTION_TIMER_MAKE "abstraction_timer_make"
#define ABSTRACTION_MODEL_CLASS "Model Class"

enum AbstractionEngine : uint32_t {
  ABSTRACTION_ENGINE_ZOLT = 0,
  ABSTRACTION_ENGINE_BDD = 1,
  ABSTRACTION_ENGINE_HYBRID = 2,
  ABSTRACTION_ENGINE_STRUCTURAL = 3,
};

// The BDD engine has no options.
struct AbstractionBddOpts {};

struct AbstractionOpts {
  uint32_t engine;              // an AbstractionEngine
  QeZoltOpts zolt;              // the SMT engine's
  AbstractionBddOpts bdd;       // the BDD engine's (none)
  QeHybridOpts hybrid;          // the hybrid engine's
  QeStructuralOpts structural;  // the structural engine's
};

// The abstraction types of the configuration interface.
enum AbsType : int {
  ABS_TYPE_ZOLT = 0,
  ABS_TYPE_BOOL = 1,
  ABS_TYPE_BDD = 2,
  ABS_TYPE_BDDARRAY = 3,
  ABS_TYPE_STRUCTURAL = 4,
};
enum AbsOutput : int { ABS_OUTPUT_SEXP = 1, ABS_OUTPUT_BOOLSEXP = 2, ABS_OUTPUT_BDD = 3 };

// A configuration request; -1 in a field: not given.
struct AbsConfigOpts {
  int32_t type;         // an AbsType
  int32_t dagostino;    // 1 on, 0 off
  int32_t threshold;    // 0 off, above 0 on with that value
  int32_t backjumping;  // 1 on, 0 off
  int32_t bdd_output;   // 1 on, 0 off
  int32_t sexp_output;
  int32_t bool_output;
};

// ---- Packages ----------------------------------------------------------------
void Abstraction_init(MarvoEnv_ptr env);
void Abstraction_quit(MarvoEnv_ptr env);
void abstraction_init_opts(OptsHandler_ptr opts);
void abstraction_quit_opts(OptsHandler_ptr opts);
void AbsBmc_init(MarvoEnv_ptr env);
void AbsBmc_quit(MarvoEnv_ptr env);

// ---- Options -----------------------------------------------------------------
AbstractionOpts Abstraction_get_default();
AbstractionOpts Abstraction_get_opts(OptsHandler_ptr opts);
void Abstraction_read_opts(AbstractionOpts* opts, int type, bool dagostino, bool threshold, int threshold_value,
                           bool backjumping);
AbstractionBddOpts Abstraction_Bdd_get_default();
AbstractionBddOpts Abstraction_Bdd_get_opts(OptsHandler_ptr opts);
QeHybridOpts Abstraction_Hybrid_get_default();
QeHybridOpts Abstraction_Hybrid_get_opts(OptsHandler_ptr opts);
QeStructuralOpts Abstraction_Structural_get_default(OptsHandler_ptr opts);
QeStructuralOpts Abstraction_Structural_get_opts(OptsHandler_ptr opts);

// ---- Dispatch (results built in the abstract environment) ----------------------
// The predicate map: concrete predicate -> abstract variable; mirrors: the
// concrete mirrors in order. An engine that is not available is refused
// with a report.
BddFsm_ptr Abstraction_overapprox_bddfsm_from_sexpfsm(MarvoEnv_ptr concrete, MarvoEnv_ptr abstract, BiMap_ptr preds,
                                                      NodeList_ptr mirrors, SexpFsm_ptr fsm, AbstractionOpts opts);
BddFsm_ptr Abstraction_overapprox_bddfsm_from_bddfsm(MarvoEnv_ptr concrete, MarvoEnv_ptr abstract, BiMap_ptr preds,
                                                     NodeList_ptr mirrors, BddFsm_ptr fsm, AbstractionOpts opts);
node_ptr Abstraction_overapprox_expr_from_expr(MarvoEnv_ptr concrete, MarvoEnv_ptr abstract, BiMap_ptr preds,
                                               NodeList_ptr mirrors, node_ptr expr, AbstractionOpts opts);
void Abstraction_print_benchmark(MarvoEnv_ptr env, std::FILE* file);

// ---- Configuration -------------------------------------------------------------
int AbsType_str_to_enum(const char* text);
const char* AbsType_enum_to_str(int type);
int AbsOutput_str_to_enum(const char* text);
const char* AbsOutput_enum_to_str(int output);
void AbsConfigOpts_invalidate(AbsConfigOpts* opts);
int Abstraction_configure(MarvoEnv_ptr env, AbsConfigOpts* opts);
int Abstraction_print_config(MarvoEnv_ptr env);

// ---- Helpers -------------------------------------------------------------------
void abstraction_commit_layer_class(SymbTable_ptr st, const char* class_name, BaseEnc_ptr enc);
void abstraction_remove_layer_class(SymbTable_ptr st, const char* class_name, BaseEnc_ptr enc);
void abstraction_add_layers_of_class_to_class(SymbTable_ptr st, const char* class_name, const char* target);
void abstraction_add_bool_layers_of_class_to_class(SymbTable_ptr st, const char* class_name, const char* target);
void abstraction_remove_layers_of_class_from_class(SymbTable_ptr st, const char* class_name, const char* target);
void abstraction_remove_bool_layers_of_class_from_class(SymbTable_ptr st, const char* class_name, const char* target);
// The caller keeps its references to both BDDs; the lists are taken.
BddFsm_ptr abstraction_bddfsm_from_bdd(MarvoEnv_ptr env, bdd_handle init, bdd_handle trans, JusticeList_ptr justice,
                                       CompassionList_ptr compassion);
NodeList_ptr abstraction_get_vars_of_bddenc(BddEnc_ptr enc);
node_ptr abstraction_make_fresh_symbol(SymbTable_ptr st, const char* name);
node_ptr abstraction_make_fresh_indexed_symbol(SymbTable_ptr st, const char* prefix, int index);
node_ptr abstraction_make_next(MarvoEnv_ptr env, node_ptr expr);
node_ptr abstraction_remove_smallinit(MarvoEnv_ptr env, node_ptr expr);
Set_t abstraction_get_vars_of_expr(MarvoEnv_ptr env, node_ptr expr);

#endif
