// Typed accessors of the managers the environment holds: each returns the
// manager stored under its key (null while the package is not started), so
// that code reads the environment without a cast of its own.
#ifndef TELD_CHECKER_CORE_CINIT_MARVOENVACCESS_H
#define TELD_CHECKER_CORE_CINIT_MARVOENVACCESS_H

#include "checker/core/cinit/MarvoEnv.h"

struct StreamMgr;
typedef StreamMgr* StreamMgr_ptr;
typedef struct ErrorMgr_TAG* ErrorMgr_ptr;
struct OptsHandler;
typedef struct OptsHandler* OptsHandler_ptr;
typedef struct NodeMgr_TAG* NodeMgr_ptr;
struct Logger;
typedef Logger* Logger_ptr;
typedef struct UStringMgr_TAG* UStringMgr_ptr;
typedef struct WordNumberMgr_TAG* WordNumberMgr_ptr;
typedef struct ExprMgr_TAG* ExprMgr_ptr;
struct MasterPrinter;
typedef struct MasterPrinter* MasterPrinter_ptr;
typedef struct MasterNormalizer_TAG* MasterNormalizer_ptr;
typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;
typedef struct PropDbAccessor_TAG* PropDbAccessor_ptr;
typedef struct HrcNode_TAG* HrcNode_ptr;
typedef struct FsmBuilder_TAG* FsmBuilder_ptr;
typedef struct DDMgr_TAG* DDMgr_ptr;
typedef struct VarsHandler_TAG* VarsHandler_ptr;
typedef struct TraceMgr_TAG* TraceMgr_ptr;
typedef struct SexpFsm_TAG* SexpFsm_ptr;
typedef struct BoolSexpFsm_TAG* BoolSexpFsm_ptr;
typedef struct BddFsm_TAG* BddFsm_ptr;
typedef struct BeFsm_TAG* BeFsm_ptr;
typedef struct BoolEnc_TAG* BoolEnc_ptr;
typedef struct BddEnc_TAG* BddEnc_ptr;
typedef struct BeEnc_TAG* BeEnc_ptr;
typedef struct ProblemDb_TAG* ProblemDb_ptr;
typedef struct MasterLogicRecognizer_TAG* MasterLogicRecognizer_ptr;

// The value under key as the pointer type T it was stored as (null if none).
template <typename T>
inline T MarvoEnv_get_as(MarvoEnv_ptr env, const char* key) {
  return static_cast<T>(MarvoEnv_get_value(env, key));
}

// The streams (output, error, input).
inline StreamMgr_ptr MarvoEnv_get_stream_mgr(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<StreamMgr_ptr>(env, ENV_STREAM_MANAGER);
}
// The error manager.
inline ErrorMgr_ptr MarvoEnv_get_error_mgr(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<ErrorMgr_ptr>(env, ENV_ERROR_MANAGER);
}
// The option registry.
inline OptsHandler_ptr MarvoEnv_get_opts_handler(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<OptsHandler_ptr>(env, ENV_OPTS_HANDLER);
}
// The node manager.
inline NodeMgr_ptr MarvoEnv_get_node_mgr(MarvoEnv_ptr env) { return MarvoEnv_get_as<NodeMgr_ptr>(env, ENV_NODE_MGR); }
// The logger.
inline Logger_ptr MarvoEnv_get_logger(MarvoEnv_ptr env) { return MarvoEnv_get_as<Logger_ptr>(env, ENV_LOGGER); }
// The unique-string manager.
inline UStringMgr_ptr MarvoEnv_get_string_mgr(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<UStringMgr_ptr>(env, ENV_STRING_MGR);
}
// The word-constant manager.
inline WordNumberMgr_ptr MarvoEnv_get_word_number_mgr(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<WordNumberMgr_ptr>(env, ENV_WORD_NUMBER_MGR);
}
// The expression manager.
inline ExprMgr_ptr MarvoEnv_get_expr_mgr(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<ExprMgr_ptr>(env, ENV_EXPR_MANAGER);
}
// The printer of expressions.
inline MasterPrinter_ptr MarvoEnv_get_wff_printer(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<MasterPrinter_ptr>(env, ENV_WFF_PRINTER);
}
// The printer of S-expressions.
inline MasterPrinter_ptr MarvoEnv_get_sexp_printer(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<MasterPrinter_ptr>(env, ENV_SEXP_PRINTER);
}
// The expression normaliser.
inline MasterNormalizer_ptr MarvoEnv_get_normalizer(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<MasterNormalizer_ptr>(env, ENV_NORMALIZER);
}
// The global symbol table.
inline SymbTable_ptr MarvoEnv_get_symb_table(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<SymbTable_ptr>(env, ENV_SYMB_TABLE);
}
// The flattened model.
inline FlatHierarchy_ptr MarvoEnv_get_flat_hierarchy(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<FlatHierarchy_ptr>(env, ENV_FLAT_HIERARCHY);
}
// The property database.
inline PropDbAccessor_ptr MarvoEnv_get_prop_db(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<PropDbAccessor_ptr>(env, ENV_PROP_DB);
}
// The module hierarchy.
inline HrcNode_ptr MarvoEnv_get_hrc_hierarchy(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<HrcNode_ptr>(env, ENV_HRC_HIERARCHY);
}
// The FSM builder.
inline FsmBuilder_ptr MarvoEnv_get_fsm_builder(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<FsmBuilder_ptr>(env, ENV_FSM_BUILDER);
}
// The decision-diagram manager.
inline DDMgr_ptr MarvoEnv_get_dd_mgr(MarvoEnv_ptr env) { return MarvoEnv_get_as<DDMgr_ptr>(env, ENV_DD_MGR); }
// The handler of the diagram variables.
inline VarsHandler_ptr MarvoEnv_get_dd_vars_handler(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<VarsHandler_ptr>(env, ENV_DD_VARS_HANDLER);
}
// The trace manager.
inline TraceMgr_ptr MarvoEnv_get_trace_mgr(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<TraceMgr_ptr>(env, ENV_TRACE_MGR);
}
// The scalar S-expression FSM.
inline SexpFsm_ptr MarvoEnv_get_sexp_fsm(MarvoEnv_ptr env) { return MarvoEnv_get_as<SexpFsm_ptr>(env, ENV_SEXP_FSM); }
// The Boolean S-expression FSM.
inline BoolSexpFsm_ptr MarvoEnv_get_bool_fsm(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<BoolSexpFsm_ptr>(env, ENV_BOOL_FSM);
}
// The BDD FSM.
inline BddFsm_ptr MarvoEnv_get_bdd_fsm(MarvoEnv_ptr env) { return MarvoEnv_get_as<BddFsm_ptr>(env, ENV_BDD_FSM); }
// The BE FSM.
inline BeFsm_ptr MarvoEnv_get_be_fsm(MarvoEnv_ptr env) { return MarvoEnv_get_as<BeFsm_ptr>(env, ENV_BE_FSM); }
// The Boolean encoding.
inline BoolEnc_ptr MarvoEnv_get_bool_enc(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<BoolEnc_ptr>(env, ENV_BOOL_ENCODER);
}
// The BDD encoding.
inline BddEnc_ptr MarvoEnv_get_bdd_enc(MarvoEnv_ptr env) { return MarvoEnv_get_as<BddEnc_ptr>(env, ENV_BDD_ENCODER); }
// The BE encoding.
inline BeEnc_ptr MarvoEnv_get_be_enc(MarvoEnv_ptr env) { return MarvoEnv_get_as<BeEnc_ptr>(env, ENV_BE_ENCODER); }
// The problem database.
inline ProblemDb_ptr MarvoEnv_get_problem_db(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<ProblemDb_ptr>(env, ENV_PROBLEM_DB);
}
// The recogniser of a formula's logic.
inline MasterLogicRecognizer_ptr MarvoEnv_get_logic_recognizer(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<MasterLogicRecognizer_ptr>(env, ENV_MASTER_LOGIC_RECOGNIZER);
}
#endif
