// Failure events of contracts and the hierarchical fault tree built from
// the conditions the fault-dependency engines give for them: naming and
// recognising failure events, prefixing and normalising dotted names, the
// tree's intermediate events and basic faults as text and as a model, and
// the gate structure handed to the fault-tree writers.
#ifndef TELD_TOOL_CORE_SA_TELDFAILURESUTIL_H
#define TELD_TOOL_CORE_SA_TELDFAILURESUTIL_H

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/dd.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "safety/core/sa/ft/ft.h"

// Whether the printed name is a failure event: its last identifier (array
// indexes aside) ends in "-FAILURE_O" or "-FAILURE_I", or is "FAILURE_O" or
// "FAILURE_I" itself. A name that only contains the text, such as
// x-FAILURE_Ox, is not one.
bool TeldFailuresUtil_is_failure_port(MarvoEnv_ptr env, const char* text);
// 1 for an output failure event, 2 for an input one, 0 otherwise.
int TeldFailuresUtil_get_failure_port_direction(MarvoEnv_ptr env, const char* text);

// The failure event of a contract identifier: "-" and suffix appended to
// its last identifier (to the array's name for an element). Any other
// expression is a fault of the program (status 4).
node_ptr TeldFailuresUtil_variable_add_fault(MarvoEnv_ptr env, node_ptr name, const char* suffix);

// Every identifier of expr behind the identifiers of prefix (its own first
// identifier dropped with drop_first); expr itself when either is Nil.
node_ptr TeldFailuresUtil_expr_add_prefix(MarvoEnv_ptr env, node_ptr expr, node_ptr prefix, bool drop_first);
// expr with every dotted name in its canonical form.
node_ptr TeldFailuresUtil_expr_normalize(MarvoEnv_ptr env, node_ptr expr);

// The identifiers of expr, left to right (a negated dotted name left out
// with skip_negated).
void formula_get_leaves(MarvoEnv_ptr env, node_ptr expr, bool skip_negated, std::vector<node_ptr>& leaves);
// With kind -1 the identifiers of expr; with another kind the children of
// the topmost nodes of that kind that are not of it themselves. TRUE and
// FALSE are always collected.
void get_all_subtrees(MarvoEnv_ptr env, node_ptr expr, int kind, std::vector<node_ptr>& out);

// The result map of the analysis: normalised failure-event name -> Pair
// (component, condition). Prints the hierarchical fault tree of top: its
// intermediate events and basic faults; then, with write_model, writes the
// model prefix + "model.duz" (created, never replacing a file; its
// messages name it from shown_prefix when given). gates receives the
// intermediate events, top first. 0, or 1 when the model file could not be
// written.
int TeldFailuresUtil_print_hft(MarvoEnv_ptr env, hash_ptr results, const char* prefix, node_ptr top, bool write_model,
                               std::vector<node_ptr>& gates, const char* shown_prefix = nullptr);
// Prints the minimal cut sets of top in its basic faults, one set a line
// (the smallest first), and for an empty cut set the events defined as
// TRUE: refinements that fail with no fault. Past 1000 sets they are only
// counted as too many.
void TeldFailuresUtil_print_cut_sets(MarvoEnv_ptr env, hash_ptr results, node_ptr top);
// The gate structure of top; null (after "SKIP GENERATION OF FT+") past
// 2000 gates. gates receives the intermediate events, top first. The
// caller destroys the tree (ft_destroy_tree).
FaultTree_ptr TeldFailuresUtil_build_ftplus(MarvoEnv_ptr env, hash_ptr results, node_ptr top,
                                            std::vector<node_ptr>& gates);
// Builds the gate structure of top and writes it: the tables prefix +
// "gates.txt" and "events.txt" unless xml_file is given, the XML fault tree
// in xml_file or prefix + "ft.xml", and prints "FT+ generated" once they
// are. Nothing is generated past 2000 gates. 0, or 1 when a file could not
// be written.
int TeldFailuresUtil_print_hft_ftplus(MarvoEnv_ptr env, hash_ptr results, const char* prefix, node_ptr top,
                                      std::vector<node_ptr>& gates, const char* xml_file);

// ---- Fault modes of leaf implementations and cut sets ------------------------------

// A fresh boolean state variable of layer "model" (made when missing) next
// to the predicate's last identifier: named after it, in its context, and
// clashing with no symbol of the table.
node_ptr TeldFailuresUtil_get_new_hvar(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr predicate);
// The transition constraint that makes hvar hold from the first state where
// the predicate holds, and for ever after.
node_ptr TeldFailuresUtil_construct_hvar(MarvoEnv_ptr env, node_ptr predicate, node_ptr hvar);
// expr with every name that hvar_to_pred maps replaced by its predicate.
node_ptr TeldFailuresUtil_convert_hvar_to_fm(MarvoEnv_ptr env, node_ptr expr, hash_ptr hvar_to_pred);

// The nominal tree under root extended with the fault modes of the fault
// library file, flattened into a fresh contract table (layer "model"),
// with one history variable per fault-mode predicate: appended to hvars,
// mapped to its predicate in hvar_to_pred and made to remember it by the
// hierarchy's TRANS. The caller owns the hierarchy and its table
// (TeldFailuresUtil_deinit_encoders releases both). Null when the library
// cannot be read or does not fit (the reader's message on the error stream).
// When unmatched is given, it receives the library's entries for a module
// that no instance of this model has (they extend nothing here).
struct TeldLibraryEntry {
  std::string module;
  long line;
  bool operator<(const TeldLibraryEntry& o) const { return line != o.line ? line < o.line : module < o.module; }
};
FlatHierarchy_ptr TeldFailuresUtil_extend_model(MarvoEnv_ptr env, HrcNode_ptr root, const char* fault_library,
                                                Olist_ptr hvars, hash_ptr hvar_to_pred,
                                                std::vector<TeldLibraryEntry>* unmatched = nullptr);
// Installs the extended model in the environment for the region searches:
// its table, machines, a fresh decision-diagram manager and the boolean,
// BDD and SMT encodings with every layer committed. What the environment
// held goes back with TeldFailuresUtil_deinit_encoders, which also
// releases the hierarchy and its table.
ReqanProxy_ptr TeldFailuresUtil_init_encoders(MarvoEnv_ptr env, FlatHierarchy_ptr extended);
void TeldFailuresUtil_deinit_encoders(ReqanProxy_ptr installed);

// The names of expr that are failure events, left to right, once per
// occurrence.
void get_failure_variables(MarvoEnv_ptr env, node_ptr expr, std::vector<node_ptr>& out);
// The monotone disjunctive form of a BDD over failure events: one
// conjunction of the events true in each of its assignments.
node_ptr TeldFailuresUtil_construct_dnf(MarvoEnv_ptr env, bdd_handle bdd);
// The minimal cut sets of expr over its failure events, as a referenced
// BDD of the environment's encoding: its satisfying assignments with no
// satisfying one below them.
bdd_handle TeldFailuresUtil_compute_minimal_cutsets(MarvoEnv_ptr env, node_ptr expr);

#endif
