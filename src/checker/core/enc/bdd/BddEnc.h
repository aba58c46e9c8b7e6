// BddEnc: the BDD encoding. Over the boolean encoding, every boolean
// variable of a committed layer gets a BDD variable (a state variable two,
// its current and next copies on adjacent levels); expressions become
// AddArrays, ADDs and BDDs through a cache of evaluations; the encoding
// keeps the cubes, variable arrays and masks of each kind of variable that
// the machines and engines quantify, count and pick over.
//
// Every diagram returned carries one reference that the caller releases;
// every AddArray returned belongs to the caller.
#ifndef TELD_CHECKER_CORE_ENC_BDD_BDDENC_H
#define TELD_CHECKER_CORE_ENC_BDD_BDDENC_H

#include <cstdio>
#include <string>

#include "checker/core/dd/AddArray.h"
#include "checker/core/dd/VarsHandler.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/OrdGroups.h"
#include "checker/core/set/set.h"

typedef struct BddEnc_TAG* BddEnc_ptr;
#define BDD_ENC(x) (reinterpret_cast<BddEnc_ptr>(x))

// Kinds of BDD variables, combined as a filter.
enum {
  BDD_ENC_CURRENT_STATE = 1,
  BDD_ENC_NEXT_STATE = 2,
  BDD_ENC_INPUT = 4,
  BDD_ENC_FROZEN = 8,
  BDD_ENC_ALL_BUT_NEXT = 13,
};

// ---- Life cycle, layers and variables -------------------------------------------
// Takes over the ordering groups (null: none). Layers are committed and
// removed through BaseEnc_commit_layer and BaseEnc_remove_layer.
BddEnc_ptr BddEnc_create(SymbTable_ptr symb_table, BoolEnc_ptr bool_enc, VarsHandler_ptr dd_vars_hndr,
                         OrdGroups_ptr ord_groups);
void BddEnc_destroy(BddEnc_ptr self);

// A new encoding over copies of the symbol table and of the boolean
// encoding, with every layer of the source committed, sharing the
// decision-diagram manager and the block handler. The caller destroys the
// copy, then its boolean encoding, then its table.
BddEnc_ptr BddEnc_copy(BddEnc_ptr self);

DDMgr_ptr BddEnc_get_dd_manager(BddEnc_ptr self);
VarsHandler_ptr BddEnc_get_dd_vars_handler(BddEnc_ptr self);
OrdGroups_ptr BddEnc_get_ord_groups(BddEnc_ptr self);

// The index of a boolean variable or of NEXT of a state variable; the layer
// declaring it is committed first if need be.
int BddEnc_get_var_index_from_name(BddEnc_ptr self, node_ptr name);
// The index of an encoded boolean variable (or NEXT of one), -1 for any
// other name; commits nothing.
int BddEnc_find_var_index(BddEnc_ptr self, node_ptr name);
// Null for an index no variable holds; an index beyond the array is a
// checked-array failure.
node_ptr BddEnc_get_var_name_from_index(BddEnc_ptr self, int index);
bool BddEnc_has_var_at_index(BddEnc_ptr self, int index);
// Moves the named variables to the front of the order, in list order.
void bdd_enc_shuffle_variables_order(BddEnc_ptr self, NodeList_ptr vars);

// Reorderings of the package since the last reset (creation resets).
int BddEnc_get_reordering_count(BddEnc_ptr self);
void BddEnc_reset_reordering_count(BddEnc_ptr self);

// ---- Forcing and writing the variable order -----------------------------------------
// What an ordering file lists: the boolean variables (bits), or in any
// other mode each scalar variable once, where its first bit stands.
enum VarOrderingType {
  DUMP_DEFAULT = 0,
  DUMP_BITS = 1,
};

// Moves the variables of the groups to the front of the order, group after
// group, and makes each group one block of levels. The groups stay the
// caller's; names that are not committed boolean variables are ignored.
void BddEnc_force_order(BddEnc_ptr self, OrdGroups_ptr groups);
// The same with the groups of an open ordering file, which stays open.
void BddEnc_force_order_from_file(BddEnc_ptr self, std::FILE* order_file);
// An ordering file opened for writing through the safe writer: written
// beside its place and moved in (replacing an old one) when closed, never
// through a symbolic link; null when it cannot be opened, with the reason
// in *why when given.
std::FILE* BddEnc_open_order_file(const char* name, std::string* why = nullptr);
// The variable names in level order (owned by the caller).
NodeList_ptr BddEnc_get_var_ordering(BddEnc_ptr self, int dump_type);
// Writes the order, one name per line, to the named file (it becomes the
// option "output_order_file") or, for a null or empty name, to the output
// stream. A name that is a symbolic link is refused. Returns 0.
int BddEnc_write_var_ordering(BddEnc_ptr self, const char* output_order_file_name, int dump_type);

// ---- Evaluation ------------------------------------------------------------------
// The value of expr in context (null: none); a null expr gives ADD TRUE.
AddArray_ptr BddEnc_expr_to_addarray(BddEnc_ptr self, node_ptr expr, node_ptr context);
// Element 0, its leaves checked for failures once per distinct ADD.
add_handle BddEnc_expr_to_add(BddEnc_ptr self, node_ptr expr, node_ptr context);
bdd_handle BddEnc_expr_to_bdd(BddEnc_ptr self, node_ptr expr, node_ptr context);
int BddEnc_eval_num(BddEnc_ptr self, node_ptr expr, node_ptr context);
add_handle BddEnc_eval_constant(BddEnc_ptr self, node_ptr expr, node_ptr context);
// The value of a declared symbol, cached under its name; null for one
// that has none (an array variable).
AddArray_ptr BddEnc_get_symbol_add(BddEnc_ptr self, node_ptr name);
// Null when the constant is not encoded.
add_handle BddEnc_constant_to_add(BddEnc_ptr self, node_ptr constant);
// sign -1: the complement; otherwise the argument.
add_handle BddEnc_eval_sign_add(BddEnc_ptr self, add_handle a, int sign);
bdd_handle BddEnc_eval_sign_bdd(BddEnc_ptr self, bdd_handle b, int sign);
void BddEnc_clean_evaluation_cache(BddEnc_ptr self);

// ---- Cubes ---------------------------------------------------------------------
bdd_handle BddEnc_get_state_vars_cube(BddEnc_ptr self);
bdd_handle BddEnc_get_next_state_vars_cube(BddEnc_ptr self);
bdd_handle BddEnc_get_input_vars_cube(BddEnc_ptr self);
bdd_handle BddEnc_get_frozen_vars_cube(BddEnc_ptr self);
bdd_handle BddEnc_get_state_frozen_vars_cube(BddEnc_ptr self);
bdd_handle BddEnc_get_state_next_state_frozen_vars_cube(BddEnc_ptr self);
// The variables of the layer (or of the set of names) of the kinds the
// filter selects.
bdd_handle BddEnc_get_layer_vars_cube(BddEnc_ptr self, SymbLayer_ptr layer, int vars_type);
bdd_handle BddEnc_get_vars_cube(BddEnc_ptr self, Set_t vars, int vars_type);
// Names next(v) stand for the next copies, any other name for itself.
bdd_handle BddEnc_get_unfiltered_vars_cube(BddEnc_ptr self, Set_t vars);

// ---- Renaming --------------------------------------------------------------------
bdd_handle BddEnc_state_var_to_next_state_var(BddEnc_ptr self, bdd_handle states);
bdd_handle BddEnc_next_state_var_to_state_var(BddEnc_ptr self, bdd_handle states);
add_handle BddEnc_state_var_to_next_state_var_add(BddEnc_ptr self, add_handle states);
add_handle BddEnc_next_state_var_to_state_var_add(BddEnc_ptr self, add_handle states);

// ---- Masks -------------------------------------------------------------------------
add_handle BddEnc_get_var_mask(BddEnc_ptr self, node_ptr var);
add_handle BddEnc_get_input_vars_mask_add(BddEnc_ptr self);
add_handle BddEnc_get_state_frozen_vars_mask_add(BddEnc_ptr self);
add_handle BddEnc_get_state_frozen_input_vars_mask_add(BddEnc_ptr self);
bdd_handle BddEnc_get_input_vars_mask_bdd(BddEnc_ptr self);
bdd_handle BddEnc_get_state_frozen_vars_mask_bdd(BddEnc_ptr self);
bdd_handle BddEnc_get_state_frozen_input_vars_mask_bdd(BddEnc_ptr self);
bdd_handle BddEnc_apply_input_vars_mask_bdd(BddEnc_ptr self, bdd_handle b);
bdd_handle BddEnc_apply_state_frozen_vars_mask_bdd(BddEnc_ptr self, bdd_handle b);
bdd_handle BddEnc_apply_state_frozen_input_vars_mask_bdd(BddEnc_ptr self, bdd_handle b);
add_handle BddEnc_apply_input_vars_mask_add(BddEnc_ptr self, add_handle a);
add_handle BddEnc_apply_state_frozen_vars_mask_add(BddEnc_ptr self, add_handle a);
add_handle BddEnc_apply_state_frozen_input_vars_mask_add(BddEnc_ptr self, add_handle a);

// ---- Counting and picking ------------------------------------------------------------
double BddEnc_count_states_of_bdd(BddEnc_ptr self, bdd_handle b);
double BddEnc_count_states_of_add(BddEnc_ptr self, add_handle a);
double BddEnc_count_inputs_of_bdd(BddEnc_ptr self, bdd_handle b);
double BddEnc_count_states_inputs_of_bdd(BddEnc_ptr self, bdd_handle b);
double BddEnc_get_minterms_of_bdd(BddEnc_ptr self, bdd_handle b);
double BddEnc_get_minterms_of_add(BddEnc_ptr self, add_handle a);

bdd_handle BddEnc_pick_one_state(BddEnc_ptr self, bdd_handle states);
bdd_handle BddEnc_pick_one_input(BddEnc_ptr self, bdd_handle inputs);
bdd_handle BddEnc_pick_one_input_state(BddEnc_ptr self, bdd_handle set);
bdd_handle BddEnc_pick_one_state_rand(BddEnc_ptr self, bdd_handle states);
bdd_handle BddEnc_pick_one_input_rand(BddEnc_ptr self, bdd_handle inputs);
bdd_handle BddEnc_pick_one_input_state_rand(BddEnc_ptr self, bdd_handle set);
// Fill result[0 .. size-1]; false on success, true on failure.
bool BddEnc_pick_all_terms_states(BddEnc_ptr self, bdd_handle states, bdd_handle* result, int size);
bool BddEnc_pick_all_terms_inputs(BddEnc_ptr self, bdd_handle inputs, bdd_handle* result, int size);
bool BddEnc_pick_all_terms_states_inputs(BddEnc_ptr self, bdd_handle set, bdd_handle* result, int size);

// ---- Variables in a cube -------------------------------------------------------------
bool BddEnc_is_var_in_cube(BddEnc_ptr self, node_ptr name, add_handle cube);
NodeList_ptr BddEnc_get_vars_in_cube(BddEnc_ptr self, bdd_handle cube, node_ptr vars, bool with_next);
NodeList_ptr BddEnc_get_vars_in_cube_NodeList(BddEnc_ptr self, bdd_handle cube, NodeList_ptr vars, bool with_next);
void BddEnc_print_vars_in_cube(BddEnc_ptr self, bdd_handle cube, node_ptr vars, std::FILE* out);

#endif
