// The one exit of fault trees: the tree written as XML and as gate and
// event tables, on request with the exact probability of its top event and
// of every gate and event, and with that probability as a formula in
// MATLAB and Python scripts.
//
// Basic events are independent, each with the probability the Vestrel task
// gives its expression (a latent event: its latent probability, as a
// variable of its own); the probability is computed exactly, in rationals,
// by Shannon expansion over the ADD of the tree's function in a private
// decision-diagram manager, so that shared events count once.
#ifndef TELD_SAFETY_CORE_SA_FT_FTPROB_H
#define TELD_SAFETY_CORE_SA_FT_FTPROB_H

#include <gmpxx.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/node.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/sa/ft/ft.h"
#include "safety/core/sa/vestrel/vestrel.h"

// Visits the nodes of root's ADD in post-order, each once: done(a) says a
// node is valued already (the leaves must be), value(a, t, e) values one
// whose then and else children are. The else child is pushed first, so the
// then child is valued first. work is the caller's stack, left empty.
template <typename Done, typename Value>
void sa_add_post_order(DDMgr_ptr dd, add_handle root, std::vector<add_handle>& work, Done&& done, Value&& value) {
  work.clear();
  work.push_back(root);
  while (!work.empty()) {
    add_handle a = work.back();
    if (done(a)) {
      work.pop_back();
      continue;
    }
    add_handle t = add_then(dd, a);
    add_handle e = add_else(dd, a);
    if (!done(t) || !done(e)) {
      if (!done(e)) work.push_back(e);
      if (!done(t)) work.push_back(t);
      continue;
    }
    work.pop_back();
    value(a, t, e);
  }
}

// Writes the tree: without probabilities the tables (unless xml_path is
// given) and the XML (to xml_path, or prefix + "ft.xml"); with them, first
// computes and prints the probability, and with symbolic also writes the
// scripts prefix + "fault_probability.m" and ".py". Files are created and
// must not exist unless replace is set. 0 when everything was computed and
// written; 1 when an event has no probability in the task (each is
// reported, and no probability is computed), there is no tree, or a file
// could not be written.
int Sa_print_ft(MarvoEnv_ptr env, VestrelTask_ptr task, FaultTree_ptr tree, void* context, const char* prefix,
                bool with_prob, bool top_only, bool symbolic, const char* xml_path, bool replace = false);
// "\nProbability = %.Ne\n" on the output stream, N being the option
// sa_print_probability_digits. Returns 0.
int Sa_print_ft_probability(MarvoEnv_ptr env, double probability);

// The probability formula of a tree: its variables (one per event and
// latent variant) with their default values.
struct SaSymbolicProbability {
  MarvoEnv_ptr env;
  ExprMgr_ptr exprs;
  std::vector<node_ptr> vars;
  std::vector<double> defaults;
  node_ptr formula;
};

// The probability manager of one computation.
struct SaProbMgr {
  MarvoEnv_ptr env;
  UStringMgr_ptr strings;
  VestrelTask_ptr task;
  DDMgr_ptr dd;                                     // private: the model's variables stay as they are
  ExprMgr_ptr exprs;                                // null without symbolic output
  std::unordered_map<add_handle, int> value_of;     // ADD node -> 1-based index into values
  std::vector<mpq_class> values;                    // probability of each valued ADD node
  std::vector<double> events;                       // per event: its probability, its latent probability or -1
  std::unordered_map<add_handle, node_ptr> sym_of;  // ADD node -> its symbolic probability
  std::vector<node_ptr> sym_vars;                   // parallel to events; Nil where there is none
  std::vector<add_handle> work;
  std::unordered_map<string_ptr, int> event_of;  // expression text -> event number K (1, 2, ...)
  std::unordered_map<FaultTree_ptr, add_handle> add_of;
  std::unordered_map<add_handle, FaultTree_ptr> node_of;
  std::unordered_set<std::string> symbols;  // names of the symbolic variables made
  bool unknown_event;                       // an event the task gives no probability
};

SaProbMgr* sa_prob_mgr_create(MarvoEnv_ptr env, VestrelTask_ptr task, bool symbolic);
// Releases every diagram and the private manager.
void sa_prob_mgr_destroy(SaProbMgr* mgr);
// The ADD of every node of the tree (event K is ADD variable 2K, its latent
// variant 2K + 1); false when an event has no probability, after a message
// for each such expression.
bool sa_prob_mgr_ft_to_add(SaProbMgr* mgr, FaultTree_ptr tree);
// The probability of a node whose ADD was built, stored in the node; with
// symbolic, *formula receives its symbolic probability.
double sa_prob_mgr_add_to_probability(SaProbMgr* mgr, FaultTree_ptr node, bool symbolic, node_ptr* formula);
// The exact probability and the ADD size of a node valued by the above.
mpq_class sa_prob_mgr_exact(SaProbMgr* mgr, FaultTree_ptr node);
int sa_prob_mgr_add_size(SaProbMgr* mgr, FaultTree_ptr node);

// Writes prefix + "fault_probability.m" and ".py"; a file that cannot be
// created is reported and skipped. 0 when both were written.
int sa_print_ft_other_formats(SaSymbolicProbability* record, const char* prefix, bool replace = false);
// One script: language 0 MATLAB, 1 Python.
void sa_prob_dump_ft_symbolic_probability(SaSymbolicProbability* record, int language, std::FILE* file);

#endif
