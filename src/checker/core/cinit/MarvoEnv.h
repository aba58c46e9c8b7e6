// The environment: holds every shared manager of one process (or of one
// sub-problem) under a string key. Keys beginning with "+" address one of
// 223 direct slots by their second character; other keys go through a
// hash table; boolean flags live in a table of their own. The environment
// owns none of the stored values: each package's init stores its manager
// and the matching quit removes and destroys it.
#ifndef TELD_CHECKER_CORE_CINIT_MARVOENV_H
#define TELD_CHECKER_CORE_CINIT_MARVOENV_H

#include "bdd/st.h"

typedef struct MarvoEnv_TAG* MarvoEnv_ptr;

#define MARVO_ENV(x) (reinterpret_cast<MarvoEnv_ptr>(x))

// Keys of the direct slots (only the character after "+" selects the slot).
#define ENV_LOGGER "+!_logger"
#define ENV_STREAM_MANAGER "+\"_stream_mgr"
#define ENV_STRING_MGR "+#_ustring_manager"
#define ENV_WORD_NUMBER_MGR "+$_word_number_mgr"
#define ENV_NODE_MGR "+%_node_manager"
#define ENV_ERROR_MANAGER "+&_error_manager"
#define ENV_EXPR_MANAGER "+'_expr_manager"
#define ENV_WFF_PRINTER "+(_wff_printer"
#define ENV_IWFF_PRINTER "+)_iwff_printer"
#define ENV_SEXP_PRINTER "+*_sexp_printer"
#define ENV_NORMALIZER "++_normalizer"
#define ENV_OPTS_HANDLER "+,_opts_handler"
#define ENV_SYMB_TABLE "+-_symb_table"
#define ENV_FLAT_HIERARCHY "+._flat_hierarchy"
#define ENV_PROP_DB "+/_prop_dba"
#define ENV_HRC_HIERARCHY "+0_hrc_hierarchy"
#define ENV_FSM_BUILDER "+1_fsm_builder"
#define ENV_DD_MGR "+2_dd_manager"
#define ENV_DD_VARS_HANDLER "+3_dd_vars_hand"
#define ENV_TRACE_MGR "+4_trace_mgr"
#define ENV_SEXP_FSM "+5_sexp_fsm"
#define ENV_BOOL_FSM "+6_bool_fsm"
#define ENV_BDD_FSM "+7_bdd_fsm"
#define ENV_BE_FSM "+8_be_fsm"
#define ENV_BOOL_ENCODER "+9_bool_enc"
#define ENV_BDD_ENCODER "+:_bdd_enc"
#define ENV_BE_ENCODER "+;_be_enc"
#define ENV_ZOLT_ENCODER "+<_zolt_enc"
#define ENV_FLATTENER "+=_flattener"
#define ENV_DEPENDENCY "+>_dependency"
#define ENV_MASTER_LOGIC_RECOGNIZER "+?_master_logic_recognizer"
#define ENV_PROBLEM_DB "+@_problem_db"
#define ENV_BOOLEANIZE_HASH "+A_booleanize_hash"

#define MARVO_ENV_DIRECT_SLOTS 223

MarvoEnv_ptr MarvoEnv_create();
// Frees the environment's own tables; values still stored are not touched.
void MarvoEnv_destroy(MarvoEnv_ptr self);

// The value under key, or null.
void* MarvoEnv_get_value(MarvoEnv_ptr self, const char* key);
// True when a non-null value is stored under key.
bool MarvoEnv_has_value(MarvoEnv_ptr self, const char* key);
void MarvoEnv_set_value(MarvoEnv_ptr self, const char* key, void* value);
// Stores value and returns the one stored before (null if none).
void* MarvoEnv_set_or_replace_value(MarvoEnv_ptr self, const char* key, void* value);
// Removes and returns the value under key (null if none).
void* MarvoEnv_remove_value(MarvoEnv_ptr self, const char* key);

void MarvoEnv_set_flag(MarvoEnv_ptr self, const char* name, bool value);
// False when never set.
bool MarvoEnv_get_flag(MarvoEnv_ptr self, const char* name);
// True when the flag was set (true or false) and not removed.
bool MarvoEnv_has_flag(MarvoEnv_ptr self, const char* name);
// The former value (false if absent); the flag is removed.
bool MarvoEnv_remove_flag(MarvoEnv_ptr self, const char* name);

// The pointer-keyed hash_ptr table (checker/core/utils/assoc.h) stored under key, created empty
// on first use and freed by MarvoEnv_destroy. The caller may fill it but
// must neither free it nor remove the key.
StHashTable* MarvoEnv_get_handled_hash_ptr(MarvoEnv_ptr self, const char* key);

#endif
