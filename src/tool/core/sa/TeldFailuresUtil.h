// Failure events of contracts and the hierarchical fault tree built from
// the conditions the fault-dependency engines give for them: naming and
// recognising failure events, prefixing and normalising dotted names, the
// tree's intermediate events and basic faults as text and as a model, and
// the gate structure handed to the fault-tree writers.
#ifndef TELD_TOOL_CORE_SA_TELDFAILURESUTIL_H
#define TELD_TOOL_CORE_SA_TELDFAILURESUTIL_H

#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"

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
// intermediate events and basic faults; with write_model also the model
// prefix + "model.duz" (created, never replacing a file). gates receives
// the intermediate events, top first. 0, or 1 when the model file could not
// be created.
int TeldFailuresUtil_print_hft(MarvoEnv_ptr env, hash_ptr results, const char* prefix, node_ptr top, bool write_model,
                               std::vector<node_ptr>& gates);
// Builds the gate structure of top and writes it: the tables prefix +
// "gates.txt" and "events.txt" unless xml_file is given, the XML fault tree
// in xml_file or prefix + "ft.xml". Nothing is generated past 2000 gates.
// 0, or 1 when a file could not be written.
int TeldFailuresUtil_print_hft_ftplus(MarvoEnv_ptr env, hash_ptr results, const char* prefix, node_ptr top,
                                      std::vector<node_ptr>& gates, const char* xml_file);

#endif
