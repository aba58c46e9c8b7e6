// The global encodings of an environment, made on demand (the boolean
// encoding first, then the BDD or the BE encoding over it) and destroyed
// together; the names of the variable-ordering types and of the static
// BDD-order heuristics; the list operation that interleaves bit variables
// by their position.
#ifndef TELD_CHECKER_CORE_ENC_ENC_H
#define TELD_CHECKER_CORE_ENC_ENC_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct BddEnc_TAG* BddEnc_ptr;
typedef struct BaseEnc_TAG* BaseEnc_ptr;

// ---- Global encodings ---------------------------------------------------------------
// Start-up and shutdown hooks of the package: the first does nothing, the
// second destroys whichever global encodings exist (BDD, BE, boolean).
void Enc_init_encodings(MarvoEnv_ptr env);
void Enc_quit_encodings(MarvoEnv_ptr env);
// Each keeps an encoding that already exists and warns on the output
// stream. The BDD and BE encodings are made over the boolean one.
void Enc_init_bool_encoding(MarvoEnv_ptr env);
void Enc_init_be_encoding(MarvoEnv_ptr env);
// The groups come from the ordering file (null or empty: the option
// "input_order_file"; none there either: the static heuristic of the
// option "bdd_static_order_heuristics").
void Enc_init_bdd_encoding(MarvoEnv_ptr env, const char* input_order_file_name);
void Enc_clean_evaluation_cache(MarvoEnv_ptr env, BddEnc_ptr enc);
// Commits to an encoding of its own over the table, in the table's order,
// every scalar layer it does not hold yet (a boolean or BE encoding adds
// the boolean layers itself).
void Enc_commit_table_layers(SymbTable_ptr st, BaseEnc_ptr enc);

// Values of the option "vars_order_type".
enum VarsOrdType {
  VARS_ORD_INPUTS_BEFORE = 0,
  VARS_ORD_INPUTS_AFTER = 1,
  VARS_ORD_TOPOLOGICAL = 2,
  VARS_ORD_INPUTS_BEFORE_BI = 3,
  VARS_ORD_INPUTS_AFTER_BI = 4,
  VARS_ORD_TOPOLOGICAL_BI = 5,
  VARS_ORD_UNKNOWN = 6,
};

// Values of the option "bdd_static_order_heuristics".
enum BddSohEnum {
  BDD_STATIC_ORDER_HEURISTICS_NONE = 0,
  BDD_STATIC_ORDER_HEURISTICS_BASIC = 1,
  BDD_STATIC_ORDER_HEURISTICS_ERROR = 2,
};

// Any code outside the table is an internal fault (exit status 4).
const char* Enc_vars_ord_to_string(int type);
// VARS_ORD_UNKNOWN for an unknown name. "lexicographic" is the old name of
// "topological": with a stream manager a deprecation warning is printed.
int Enc_string_to_vars_ord(const char* name, StreamMgr_ptr streams);
const char* Enc_get_valid_vars_ord_types();

const char* Enc_bdd_static_order_heuristics_to_string(int value);
int Enc_string_to_bdd_static_order_heuristics(const char* name);
const char* Enc_get_valid_bdd_static_order_heuristics();

// Inserts var into result so that the list stays ordered by decreasing key
// (the bit position of a BIT node, 32767 for any other variable), equal
// keys in arrival order. *markers is a cons list the function keeps between
// calls of one list: the caller starts it at Nil and frees it with
// free_list once the list is complete.
void Enc_append_bit_to_sorted_list(SymbTable_ptr symb_table, NodeList_ptr result, node_ptr var, node_ptr* markers);

#endif
