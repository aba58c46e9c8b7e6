// The decision-diagram wrapper: the one owner of an environment's BDD
// manager, through which every structure-based layer builds BDDs and ADDs
// whose leaves are expression nodes.
//
// Every handle a function here returns carries one reference taken for the
// caller, who gives it back with bdd_free or add_free; the child accessors
// (bdd_then, bdd_else, add_then, add_else) take none. A package operation
// that yields no result (exhausted resources) ends in the fatal report
// "<operation>: result = NULL" of the environment's error manager.
#ifndef TELD_CHECKER_CORE_DD_DD_H
#define TELD_CHECKER_CORE_DD_DD_H

#include <cstdint>
#include <cstdio>

#include "bdd/bdx.h"
#include "bdd/mtr.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/fwd.h"

typedef struct DDMgr_TAG* DDMgr_ptr;
#define DD_MGR(x) (reinterpret_cast<DDMgr_ptr>(x))

// A BDD (complement flag in bit 0) and an ADD over expression leaves.
typedef DiagramNode* bdd_handle;
typedef DiagramNode* add_handle;

// A leaf operation: two constant expressions and the environment give the
// constant of the result (the unary ones ignore their second argument).
typedef node_ptr (*DdLeafOp)(node_ptr left, node_ptr right, MarvoEnv_ptr env);
// Callbacks of the list walkers and of the leaf walk.
typedef void (*DdWalkFn)(DDMgr_ptr dd, bdd_handle element);
typedef bdd_handle (*DdMapFn)(DDMgr_ptr dd, bdd_handle element);
typedef void (*DdLeafFn)(node_ptr leaf, DDMgr_ptr dd);

// ---- Life cycle ----------------------------------------------------------------
DDMgr_ptr DDMgr_create(MarvoEnv_ptr env);
void DDMgr_destroy(DDMgr_ptr self);
BdxManager* DDMgr_get_dd_manager(DDMgr_ptr self);
MarvoEnv_ptr DDMgr_get_environment(DDMgr_ptr self);

// The package: the manager under "+2_dd_manager".
void Dd_init(MarvoEnv_ptr env);
void Dd_quit(MarvoEnv_ptr env);

// The package makes the manager, then the variable-block handler under
// "+3_dd_vars_hand"; quitting destroys the handler first.

// ---- Reordering -------------------------------------------------------------------
// Method names: "" for 1 (none), "same" for 0, the package's methods
// otherwise. An unknown name (exact, case-sensitive) gives 1; an unknown
// code aborts the process.
int StringConvertToDynOrderType(const char* name);
const char* DynOrderTypeConvertToString(int method);
// Automatic reordering on with a method, or off (the method stays stored).
void dd_autodyn_enable(DDMgr_ptr dd, int method);
void dd_autodyn_disable(DDMgr_ptr dd);
// 1 when automatic reordering is on; the method goes to *method.
int dd_reordering_status(DDMgr_ptr dd, int* method);
// The node count at which automatic reordering fires next.
unsigned dd_get_next_reordering(DDMgr_ptr dd);
void dd_set_next_reordering(DDMgr_ptr dd, unsigned count);
int dd_get_ordering_method(DDMgr_ptr dd);
// One reordering now; a failure is a fatal report.
int dd_reorder(DDMgr_ptr dd, int method, int minsize);
// Actions of the command layer: 1 disable, 2 enable, 3 force; they keep the
// options "dynamic_reorder" and "reorder_method" in step and say what they
// did on the output stream. Returns 0.
int Dd_dynamic_var_ordering(MarvoEnv_ptr env, DDMgr_ptr dd, int method, int action);
// "disable_dyn_var_order", "enable_dyn_var_order", "force_dyn_var_order"
// <-> 1, 2, 3 (-1 and null otherwise).
int Dd_action_str_to_enum(const char* name);
const char* Dd_action_enum_to_str(int action);
// Applies every option named "BDD.<parameter>" to the package; values of
// the wrong type and unknown names are warnings on stream. Returns 1.
int dd_set_parameters(DDMgr_ptr dd, OptsHandler_ptr opts, std::FILE* stream);
// dd_set_parameters on the output stream, then the statistics when show.
int Dd_set_bdd_parameters(MarvoEnv_ptr env, DDMgr_ptr dd, bool show);

// ---- Variable order and blocks ------------------------------------------------------
// permutation[level] is the index wanted at that level; 1 on success.
int dd_set_order(DDMgr_ptr dd, int* permutation);
// A fixed group of size variables from first_index (null for the leaf
// index); a group the tree refuses is a fatal report.
MtrNode* dd_new_var_block(DDMgr_ptr dd, int first_index, int size);
// Dissolves a block, its children taking its place in the tree.
int dd_free_var_block(DDMgr_ptr dd, MtrNode* group);

// ---- Levels, indices, statistics -------------------------------------------------
int dd_get_size(DDMgr_ptr dd);
int dd_get_index_at_level(DDMgr_ptr dd, int level);
int dd_get_level_at_index(DDMgr_ptr dd, int index);
int dd_get_reorderings(DDMgr_ptr dd);
// Grows whenever an existing variable changes level (not for new variables
// at the end of the order).
std::uint64_t dd_get_order_changes(DDMgr_ptr dd);
int get_dd_nodes_allocated(DDMgr_ptr dd);
int dd_checkzeroref(DDMgr_ptr dd);
int dd_printminterm(DDMgr_ptr dd, bdd_handle f, int n);
int dd_print_stats(MarvoEnv_ptr env, DDMgr_ptr dd, std::FILE* stream);
// The n diagrams f as a dot graph or a daVinci term, named by onames, their
// variables by inames (one per index; null entries get the index). 1 on
// success, 0 on failure.
int dd_dump_dot(DDMgr_ptr dd, int n, add_handle* f, const char* const* inames, const char* const* onames,
                std::FILE* file);
int dd_dump_davinci(DDMgr_ptr dd, int n, add_handle* f, const char* const* inames, const char* const* onames,
                    std::FILE* file);

// f on each element of a cons list of diagrams; map_dd gives the new cons
// list (fresh cells) of the results, in order.
void walk_dd(DDMgr_ptr dd, DdWalkFn f, node_ptr list);
node_ptr map_dd(DDMgr_ptr dd, DdMapFn f, node_ptr list);

// ---- ADDs -------------------------------------------------------------------------
add_handle add_true(DDMgr_ptr dd);
add_handle add_false(DDMgr_ptr dd);
add_handle add_one(DDMgr_ptr dd);
add_handle add_zero(DDMgr_ptr dd);
bool add_is_true(DDMgr_ptr dd, add_handle a);
bool add_is_false(DDMgr_ptr dd, add_handle a);
bool add_is_one(DDMgr_ptr dd, add_handle a);
bool add_is_zero(DDMgr_ptr dd, add_handle a);
add_handle add_then(DDMgr_ptr dd, add_handle a);
add_handle add_else(DDMgr_ptr dd, add_handle a);
int add_index(DDMgr_ptr dd, add_handle a);
bool add_isleaf(add_handle a);
bool bdd_isleaf(bdd_handle a);
node_ptr add_get_leaf(DDMgr_ptr dd, add_handle a);
void add_ref(add_handle a);
void add_deref(add_handle a);
add_handle add_dup(add_handle a);
void add_free(DDMgr_ptr dd, add_handle a);
add_handle add_leaf(DDMgr_ptr dd, node_ptr leaf);
add_handle add_build(DDMgr_ptr dd, int index, add_handle t, add_handle e);
add_handle add_new_var_with_index(DDMgr_ptr dd, int index);
add_handle add_new_var_at_level(DDMgr_ptr dd, int level);
bdd_handle add_to_bdd(DDMgr_ptr dd, add_handle a);
add_handle bdd_to_add(DDMgr_ptr dd, bdd_handle b);
add_handle bdd_to_01_add(DDMgr_ptr dd, bdd_handle b);
add_handle add_and(DDMgr_ptr dd, add_handle a, add_handle b);
add_handle add_or(DDMgr_ptr dd, add_handle a, add_handle b);
add_handle add_xor(DDMgr_ptr dd, add_handle a, add_handle b);
add_handle add_not(DDMgr_ptr dd, add_handle a);
add_handle add_xnor(DDMgr_ptr dd, add_handle a, add_handle b);
add_handle add_implies(DDMgr_ptr dd, add_handle a, add_handle b);
add_handle add_iff(DDMgr_ptr dd, add_handle a, add_handle b);
// *a becomes *a AND b (*a OR b); the old *a is released.
void add_and_accumulate(DDMgr_ptr dd, add_handle* a, add_handle b);
void add_or_accumulate(DDMgr_ptr dd, add_handle* a, add_handle b);
add_handle add_apply(DDMgr_ptr dd, DdLeafOp op, add_handle a, add_handle b);
add_handle add_monadic_apply(DDMgr_ptr dd, DdLeafOp op, add_handle a);
// The points where a's leaf is a number greater than k.
bdd_handle add_to_bdd_strict_threshold(DDMgr_ptr dd, add_handle a, int k);
// a with the variables of the BDD cube summed out with node_plus.
add_handle add_exist_abstract(DDMgr_ptr dd, add_handle a, bdd_handle cube);
add_handle add_ifthenelse(DDMgr_ptr dd, add_handle i, add_handle t, add_handle e);
add_handle add_if_then(DDMgr_ptr dd, add_handle i, add_handle t);
add_handle add_cube_diff(DDMgr_ptr dd, add_handle a, add_handle b);
add_handle add_permute(DDMgr_ptr dd, add_handle a, int* perm);
add_handle add_support(DDMgr_ptr dd, add_handle a);
add_handle add_simplify_assuming(DDMgr_ptr dd, add_handle a, add_handle c);
int add_size(DDMgr_ptr dd, add_handle a);
double add_count_minterm(DDMgr_ptr dd, add_handle a, int n);
node_ptr add_value(DDMgr_ptr dd, add_handle a);
void add_walkleaves(DDMgr_ptr dd, DdLeafFn f, add_handle a);

// ---- BDDs -------------------------------------------------------------------------
bdd_handle bdd_true(DDMgr_ptr dd);
bdd_handle bdd_false(DDMgr_ptr dd);
bool bdd_is_true(DDMgr_ptr dd, bdd_handle a);
bool bdd_isnot_true(DDMgr_ptr dd, bdd_handle a);
bool bdd_is_false(DDMgr_ptr dd, bdd_handle a);
bool bdd_isnot_false(DDMgr_ptr dd, bdd_handle a);
void bdd_ref(bdd_handle a);
void bdd_deref(bdd_handle a);
bdd_handle bdd_dup(bdd_handle a);
void bdd_free(DDMgr_ptr dd, bdd_handle a);
bdd_handle bdd_not(DDMgr_ptr dd, bdd_handle a);
bdd_handle bdd_and(DDMgr_ptr dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_or(DDMgr_ptr dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_xor(DDMgr_ptr dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_iff(DDMgr_ptr dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_imply(DDMgr_ptr dd, bdd_handle a, bdd_handle b);
void bdd_and_accumulate(DDMgr_ptr dd, bdd_handle* a, bdd_handle b);
void bdd_or_accumulate(DDMgr_ptr dd, bdd_handle* a, bdd_handle b);
bdd_handle bdd_forsome(DDMgr_ptr dd, bdd_handle a, bdd_handle cube);
bdd_handle bdd_forall(DDMgr_ptr dd, bdd_handle a, bdd_handle cube);
bdd_handle bdd_and_abstract(DDMgr_ptr dd, bdd_handle a, bdd_handle b, bdd_handle cube);
bdd_handle bdd_permute(DDMgr_ptr dd, bdd_handle a, int* perm);
bdd_handle bdd_simplify_assuming(DDMgr_ptr dd, bdd_handle a, bdd_handle c);
bdd_handle bdd_minimize(DDMgr_ptr dd, bdd_handle a, bdd_handle c);
bdd_handle bdd_cofactor(DDMgr_ptr dd, bdd_handle a, bdd_handle c);
bool bdd_entailed(DDMgr_ptr dd, bdd_handle a, bdd_handle b);
bool bdd_leq(DDMgr_ptr dd, bdd_handle a, bdd_handle b);
bool bdd_intersected(DDMgr_ptr dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_then(DDMgr_ptr dd, bdd_handle a);
bdd_handle bdd_else(DDMgr_ptr dd, bdd_handle a);
bool bdd_iscomplement(DDMgr_ptr dd, bdd_handle a);
int bdd_index(DDMgr_ptr dd, bdd_handle a);
int bdd_readperm(DDMgr_ptr dd, bdd_handle a);
bdd_handle bdd_ite(DDMgr_ptr dd, bdd_handle i, bdd_handle t, bdd_handle e);
int bdd_size(DDMgr_ptr dd, bdd_handle a);
double bdd_count_minterm(DDMgr_ptr dd, bdd_handle a, int n);
bdd_handle bdd_support(DDMgr_ptr dd, bdd_handle a);
bdd_handle bdd_pick_one_minterm(DDMgr_ptr dd, bdd_handle a, bdd_handle* vars, int n);
bdd_handle bdd_pick_one_minterm_rand(DDMgr_ptr dd, bdd_handle a, bdd_handle* vars, int n);
// 0 with the minterms of a over vars written to result (size slots), or 1
// after "Error from Bdx_PickAllTerms.\n" on the error stream.
int bdd_pick_all_terms(DDMgr_ptr dd, bdd_handle a, bdd_handle* vars, int n, bdd_handle* result, int size);
bdd_handle bdd_new_var_with_index(DDMgr_ptr dd, int index);
bdd_handle bdd_cube_diff(DDMgr_ptr dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_cube_union(DDMgr_ptr dd, bdd_handle a, bdd_handle b);
bdd_handle bdd_cube_intersection(DDMgr_ptr dd, bdd_handle a, bdd_handle b);
int bdd_get_lowest_index(DDMgr_ptr dd, bdd_handle a);
bdd_handle bdd_make_prime(DDMgr_ptr dd, bdd_handle cube, bdd_handle f);
bdd_handle bdd_largest_cube(DDMgr_ptr dd, bdd_handle a, int* length);
bdd_handle bdd_compute_essentials(DDMgr_ptr dd, bdd_handle a);
bdd_handle bdd_swap_variables(DDMgr_ptr dd, bdd_handle a, bdd_handle* x, bdd_handle* y, int n);
bdd_handle bdd_compose(DDMgr_ptr dd, bdd_handle a, bdd_handle g, int index);
int bdd_ref_count(DDMgr_ptr dd, bdd_handle a);

// A BDD between fmin and fmax, no larger than fmax.
bdd_handle bdd_between(DDMgr_ptr dd, bdd_handle fmin, bdd_handle fmax);
// A cube over the variables of one path to TRUE.
bdd_handle bdd_get_one_sparse_sat(DDMgr_ptr dd, bdd_handle a);
bdd_handle bdd_compute_prime_low(DDMgr_ptr dd, bdd_handle f, bdd_handle g);
// A new array of referenced primes of f covering g (array_free it after
// releasing them).
array_t* bdd_compute_primes_low(DDMgr_ptr dd, bdd_handle f, bdd_handle g);
array_t* bdd_compute_primes(DDMgr_ptr dd, bdd_handle f);
// 1 when the assignment values (by variable index) satisfies a, else 0.
int calculate_bdd_value(DDMgr_ptr dd, bdd_handle a, int* values);

// A referenced BDD given back when the holder goes out of scope, also when
// a fatal report unwinds past it.
class BddHeld {
 public:
  BddHeld(DDMgr_ptr dd, bdd_handle b) : dd_(dd), b_(b) {}
  ~BddHeld() {
    if (b_ != nullptr) bdd_free(dd_, b_);
  }
  BddHeld(const BddHeld&) = delete;
  BddHeld& operator=(const BddHeld&) = delete;
  bdd_handle get() const { return b_; }
  // For the accumulating operations, which replace the held BDD.
  bdd_handle* ptr() { return &b_; }
  void reset(bdd_handle b) {
    if (b_ != nullptr) bdd_free(dd_, b_);
    b_ = b;
  }
  bdd_handle release() {
    bdd_handle b = b_;
    b_ = nullptr;
    return b;
  }

 private:
  DDMgr_ptr dd_;
  bdd_handle b_;
};

// Automatic reordering off for a scope, back on with its method on every
// path (a fatal report unwinding past it included) when it was on.
class DdReorderingOff {
 public:
  explicit DdReorderingOff(DDMgr_ptr dd) : dd_(dd), on_(dd_reordering_status(dd, &method_) != 0) {
    if (on_) dd_autodyn_disable(dd_);
  }
  ~DdReorderingOff() { restore(); }
  void restore() {
    if (on_) dd_autodyn_enable(dd_, method_);
    on_ = false;
  }
  DdReorderingOff(const DdReorderingOff&) = delete;
  DdReorderingOff& operator=(const DdReorderingOff&) = delete;

 private:
  DDMgr_ptr dd_;
  int method_ = 0;
  bool on_;
};

// For a scope whose diagrams are expected to stay near the size of what
// the manager holds: the next automatic reordering waits until the nodes
// have grown factor times over those allocated now (never earlier than it
// would have). At the end, when no reordering happened meanwhile, the
// threshold is what a reordering would have left: twice the nodes then
// allocated, and no lower than it was.
class DdReorderingDeferred {
 public:
  DdReorderingDeferred(DDMgr_ptr dd, unsigned factor);
  ~DdReorderingDeferred();
  DdReorderingDeferred(const DdReorderingDeferred&) = delete;
  DdReorderingDeferred& operator=(const DdReorderingDeferred&) = delete;

 private:
  DDMgr_ptr dd_;
  unsigned saved_;
  int reorderings_;
  bool raised_ = false;
};

#endif
