// What the layered fault tree keeps while its cut sets are found: the
// probability manager that bounds the top-level event's probability (cut
// sets found below, every combination still possible above), and the
// fault trees built from ordered arrays of cut sets.
//
// Basic events are independent: each failure variable is one ADD variable
// of a private decision-diagram manager with the probability the task
// gives it, and probabilities are exact rationals by Shannon expansion.
#ifndef TELD_SAFETY_CORE_SA_FT_FTLAYERED_H
#define TELD_SAFETY_CORE_SA_FT_FTLAYERED_H

#include <gmpxx.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/sa/ft/ft.h"
#include "safety/core/sa/vestrel/vestrel.h"

// The probability manager of one layered computation.
struct SaLayeredProbMgr {
  MarvoEnv_ptr env;
  DDMgr_ptr dd;                                       // private: the model's encodings stay as they are
  std::unordered_map<add_handle, int> value_of;       // ADD node -> 1-based index into values
  std::vector<mpq_class> values;                      // 0 and 1 first, then each valued node's probability
  std::vector<mpq_class> probs;                       // probability of ADD variable i at entry i - 2
  std::vector<add_handle> work;                       // the stack of the post-order walks
  std::unordered_map<node_ptr, int> index_of;         // variable expression -> ADD variable index (2, 3, ...)
  add_handle cutsets;                                 // union of the cut sets found so far
  add_handle latent_cutsets;                          // union of their variants made of latent parameters only
  add_handle spare;                                   // a third accumulator, FALSE
  std::vector<node_ptr> vars;                         // failure variables, then latent parameters
  std::vector<node_ptr> at_least;                     // at_least[k - 1]: at least k of vars hold
  std::vector<node_ptr> latent_params;                // the latent parameters, in vars order
  std::unordered_map<node_ptr, node_ptr> latent_of;   // failure variable -> its latent parameter
  std::unordered_map<node_ptr, node_ptr> failure_of;  // latent parameter -> its failure variable
  std::unordered_map<node_ptr, add_handle> add_of;    // memo of sa_prob_mgr_node_to_add, referenced
  std::vector<add_handle> valued;  // roots valued so far, kept referenced: value_of names their nodes
  double lower;                    // probability of the cut sets found
  double upper;                    // lower plus every combination still possible
  std::int32_t layer;              // the current layer
  bool lower_up_to_date;
};

// A manager over vars (failure variables, then latent parameters) with
// their probabilities, in the same order, and the outputs of a sorting
// network over vars. The maps pair failure variables with their latent
// parameters.
SaLayeredProbMgr* sa_layered_prob_mgr_create(MarvoEnv_ptr env, const std::vector<node_ptr>& vars,
                                             const std::vector<double>& probs, const std::vector<node_ptr>& at_least,
                                             const std::unordered_map<node_ptr, node_ptr>& latent_of);
void sa_layered_prob_mgr_destroy(SaLayeredProbMgr* mgr);

// The ADD of an expression over the manager's variables, AND, OR and the
// constants (memoised; the manager keeps the reference).
add_handle prob_mgr_node_to_add(SaLayeredProbMgr* mgr, node_ptr expr);
// The exact probability of an ADD of the manager, which keeps it.
const mpq_class& prob_mgr_get_probability(SaLayeredProbMgr* mgr, add_handle a);
// "\nProbability %.Ne <= p <= %.Ne\n\n" with the bounds, N the option
// sa_print_probability_digits; the stream is flushed.
void prob_mgr_print_cur_bounds(SaLayeredProbMgr* mgr, OStream_ptr out);
// Brings the lower bound up to date with the cut sets found.
void prob_mgr_update_lower_bound(SaLayeredProbMgr* mgr);
// The probability of one variable of the manager; -1 for another.
double prob_mgr_variable_probability(SaLayeredProbMgr* mgr, node_ptr var);

// A cut set: literals over failure variables (possibly under NOT) or TRUE.
typedef std::vector<node_ptr> SaCutSet;

// Orders of literals (by fault number) and of cut sets (shorter first,
// then the first differing literal).
struct SaCutOrder {
  MarvoEnv_ptr env;
  VestrelTask_ptr task;
};
int cut_cmp(node_ptr a, node_ptr b, const SaCutOrder* order);
int cutset_cmp(const SaCutSet& a, const SaCutSet& b, const SaCutOrder* order);

// "Top_Level_Event" over one gate per cut set in array order, events named
// after the task's fault modes; with a manager, events and gates carry
// their probabilities and the top the lower bound.
FaultTree_ptr cutsets_to_fault_tree(MarvoEnv_ptr env, VestrelTask_ptr task, const std::vector<SaCutSet>& cutsets,
                                    int count, node_ptr tle, SaLayeredProbMgr* mgr);
// The tree of the cut sets, ordered on request, with latent faults split.
void generate_fault_tree(MarvoEnv_ptr env, OptsHandler_ptr opts, VestrelTask_ptr task,
                         const std::vector<SaCutSet>& cutsets, node_ptr tle, bool with_prob, SaLayeredProbMgr* mgr,
                         bool order, StreamMgr_ptr streams, FaultTree_ptr* out);

#endif
