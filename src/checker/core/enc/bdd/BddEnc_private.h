// Record of BddEnc and the helpers its source files share.
#ifndef TELD_CHECKER_CORE_ENC_BDD_BDDENC_PRIVATE_H
#define TELD_CHECKER_CORE_ENC_BDD_BDDENC_PRIVATE_H

#include <cstddef>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/enc/BoolEncClient_private.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bdd/BddEncCache.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/array.h"

typedef struct TypeChecker_TAG* TypeChecker_ptr;

// A variable array: referenced single-variable BDDs in creation order;
// removal empties an entry, compaction closes the holes.
typedef std::vector<bdd_handle> BddEncVarArray;

// The root-to-leaf paths of an ADD: path k runs through the literals
// literals[begin[k] .. begin[k + 1]) (index * 2 + 1 for the then branch)
// to the leaf leaf[k]; by_leaf lists the paths of each leaf. An ADD with a
// failure leaf, or with many more paths than nodes, keeps no paths (usable
// false) and is compared leaf by leaf as before.
struct BddEncLeafPaths {
  bool usable = false;
  std::vector<int> literals;
  std::vector<std::size_t> begin;
  std::unordered_map<node_ptr, std::vector<std::size_t>> by_leaf;
};

struct BddEnc_TAG {
  BoolEncClient_TAG parent;

  TypeChecker_ptr type_checker;  // not owned
  VarsHandler_ptr dd_vars_hndr;  // not owned
  DDMgr_ptr dd;                  // not owned
  BddEncCache_ptr cache;
  OrdGroups_ptr ord_groups;
  std::map<SymbLayer_ptr, std::vector<GroupInfo_ptr>> layer2groups;
  std::vector<int> level2index;  // the requested order, made at the first shuffle

  // Reordering suspension.
  int saved_reorder_method;
  int saved_reorder_status;
  int reorder_lock_depth;
  int reorderings_baseline;

  int num_input_vars;
  int num_state_vars;  // current and next copies both count
  int num_frozen_vars;

  array_t* index2name;  // node_ptr: the boolean variable or NEXT(name), or null
  std::unordered_map<node_ptr, int> name2index;
  array_t* current2next;  // int
  array_t* next2current;  // int
  // The two maps as the package's permutations, made on first use after a
  // change of the maps: every image and pre-image renames through them.
  std::vector<int> current2next_perm;
  std::vector<int> next2current_perm;

  BddEncVarArray input_vars;
  BddEncVarArray state_vars;
  BddEncVarArray next_state_vars;
  BddEncVarArray frozen_vars;
  BddEncVarArray state_frozen_vars;
  BddEncVarArray state_frozen_input_vars;

  std::vector<std::pair<int, int>> gaps;  // (first index, length), by first index
  int max_used_level;

  add_handle input_vars_add;
  add_handle state_vars_add;
  add_handle next_state_vars_add;
  add_handle frozen_vars_add;
  bdd_handle input_vars_bdd;
  bdd_handle state_vars_bdd;
  bdd_handle next_state_vars_bdd;
  bdd_handle frozen_vars_bdd;
  bdd_handle state_frozen_vars_bdd;

  NodeList_ptr print_stack;
  bool enforce_constant;

  add_handle input_vars_mask_add;
  bdd_handle input_vars_mask_bdd;
  add_handle state_frozen_vars_mask_add;
  bdd_handle state_frozen_vars_mask_bdd;
  add_handle state_frozen_input_vars_mask_add;
  bdd_handle state_frozen_input_vars_mask_bdd;

  // ADDs whose leaves have been checked for failures, one reference each.
  std::unordered_set<add_handle> failure_checked;

  // The paths to each leaf of ADDs compared with a constant, one reference
  // per ADD: `x = c` for every value c of a scalar x takes one walk of x's
  // ADD instead of one walk per value.
  std::unordered_map<add_handle, BddEncLeafPaths> leaf_paths;
};

// Automatic reordering off while the encoding changes its structures;
// nested suspensions turn it back on only at the outermost end.
void bdd_enc_lock_reordering(BddEnc_ptr self);
void bdd_enc_unlock_reordering(BddEnc_ptr self);

class BddEncReorderingLock {
 public:
  explicit BddEncReorderingLock(BddEnc_ptr enc) : enc_(enc) { bdd_enc_lock_reordering(enc_); }
  ~BddEncReorderingLock() { bdd_enc_unlock_reordering(enc_); }
  BddEncReorderingLock(const BddEncReorderingLock&) = delete;
  BddEncReorderingLock& operator=(const BddEncReorderingLock&) = delete;

 private:
  BddEnc_ptr enc_;
};

// The boolean variables of the layers in the order "vars_order_type"
// asks; *interleaved tells whether bits of several layers were interleaved.
NodeList_ptr bdd_enc_append_bool_vars_from_layers(BddEnc_ptr self, NodeList_ptr layers, bool* interleaved);

// Dissolves the blocks of every committed layer.
void bdd_enc_dissolve_committed_groups(BddEnc_ptr self);
// A block of levels in the layer; *first_level receives where it begins.
GroupInfo_ptr bdd_enc_create_block(BddEnc_ptr self, SymbLayer_ptr layer, int from_level, int size, int unit,
                                   bool shared, int* first_level);
// The boolean layer of a scalar layer, or null.
SymbLayer_ptr bdd_enc_bool_layer_of(BddEnc_ptr self, const char* layer_name);

// Releases the kept paths of compared ADDs.
void BddEnc_clear_leaf_paths(BddEnc_ptr self);

// Drops (releases and empties) the cached masks and BDD cubes of the kinds.
void bdd_enc_drop_input_caches(BddEnc_ptr self);
void bdd_enc_drop_state_caches(BddEnc_ptr self);
void bdd_enc_drop_frozen_caches(BddEnc_ptr self);
// Drops what was derived from one of the three variable cubes (input,
// frozen or state), given by its address.
void bdd_enc_drop_caches_of_cube(BddEnc_ptr self, const add_handle* cube);
// Releases every cube and mask (finalisation).
void bdd_enc_free_cubes_and_masks(BddEnc_ptr self);

// Environment services.
MarvoEnv_ptr bdd_enc_env(BddEnc_ptr self);
SymbTable_ptr bdd_enc_symb_table(BddEnc_ptr self);
BoolEnc_ptr bdd_enc_bool_enc(BddEnc_ptr self);
OptsHandler_ptr bdd_enc_opts(BddEnc_ptr self);
Logger_ptr bdd_enc_logger(BddEnc_ptr self);
MasterPrinter_ptr bdd_enc_printer(BddEnc_ptr self);
ErrorMgr_ptr bdd_enc_errmgr(BddEnc_ptr self);
NodeMgr_ptr bdd_enc_nodes(BddEnc_ptr self);

#endif
