// TeldSpec: one compiled contract specification: the component types of a
// QCT file in file order, the system among them, and the facts about the
// file's language that decide in which time domains it can be interpreted
// and which engine checks it by default. TeldSpecIter walks the component
// types in file order.
#ifndef TELD_TOOL_CORE_MODEL_TELDSPEC_H
#define TELD_TOOL_CORE_MODEL_TELDSPEC_H

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/model/TeldComponent.h"

typedef struct TeldSpecIter_TAG* TeldSpecIter_ptr;

// The environment key of the tool's property view.
#define TELD_PROP_DBA_KEY "env_teld_prop_dba"

typedef struct ProblemDbAccessor_TAG* ProblemDbAccessor_ptr;
// The tool's property database seen as a problem database, null before it is started.
inline ProblemDbAccessor_ptr TeldEnv_get_prop_dba(MarvoEnv_ptr env) {
  return MarvoEnv_get_as<ProblemDbAccessor_ptr>(env, TELD_PROP_DBA_KEY);
}

// The engines a check can run; the values are the numbers of the "-a"
// words. Auto is the engine the specification (or an implementation's
// model) settles on; the table of rows is in checks/TeldEngine.h.
enum class TeldEngine : int {
  Bmc = 0,
  Bdd = 3,
  Auto = 4,
  Ic3 = 5,
  Kzeno = 7,
};

TeldSpec_ptr TeldSpec_create(MarvoEnv_ptr env);
// Null is accepted. Destroys the components and removes from the tool's
// property view the properties this specification added.
void TeldSpec_destroy(TeldSpec_ptr self);
// Deep: components are copied, the simple symbol table and the trace map
// share their entries. The copy owns no properties.
TeldSpec_ptr TeldSpec_copy(TeldSpec_ptr self);
void TeldSpec_normalize(TeldSpec_ptr self);
MarvoEnv_ptr TeldSpec_get_environment(TeldSpec_ptr self);

// Records that the property at index of the tool's property view belongs
// to this specification: destroying it removes the property.
void TeldSpec_record_property_index(TeldSpec_ptr self, int index);

// ---- Components -----------------------------------------------------------------
// A second component of one name replaces the first in the map; both stay
// in the list.
void TeldSpec_add_component(TeldSpec_ptr self, TeldComponent_ptr comp);
// The component is not destroyed.
void TeldSpec_remove_component(TeldSpec_ptr self, TeldComponent_ptr comp);
// The atom "system" names the system when one is set.
TeldComponent_ptr TeldSpec_get_component(TeldSpec_ptr self, node_ptr name);
TeldComponent_ptr TeldSpec_get_system(TeldSpec_ptr self);
TeldComponent_ptr TeldSpec_get_system_component(TeldSpec_ptr self);
void TeldSpec_set_system(TeldSpec_ptr self, TeldComponent_ptr comp);
bool TeldSpec_is_component_system(TeldSpec_ptr self, TeldComponent_ptr comp);
hash_ptr TeldSpec_get_component_assoc(TeldSpec_ptr self);
void TeldSpec_set_component_assoc(TeldSpec_ptr self, hash_ptr map);
Olist_ptr TeldSpec_get_component_list(TeldSpec_ptr self);
int TeldSpec_get_size(TeldSpec_ptr self);
bool TeldSpec_is_refined(TeldSpec_ptr self);
bool TeldSpec_any_component_has_contract_refinement(TeldSpec_ptr self);
hash_ptr TeldSpec_get_simple_symb_table(TeldSpec_ptr self);
// Frees the previous map (not its entries).
void TeldSpec_set_simple_symb_table(TeldSpec_ptr self, hash_ptr map);
hash_ptr TeldSpec_get_trace_map(TeldSpec_ptr self);
node_ptr TeldSpec_get_time_port(TeldSpec_ptr self);
void TeldSpec_set_time_port(TeldSpec_ptr self, node_ptr port);

// The operations that may lack a value, as written in the formulas of
// each component (the operation with its line), in the order the syntax
// check met them: divisions and remainders by a divisor that is no
// constant, shifts and rotations, accesses to an array by an index that is
// no constant. A check whose verdict depends on one of them where it has
// no value names them.
struct TeldSpecPartialOp {
  node_ptr component;  // the component's name
  node_ptr operation;  // the operation as written, with its line
  node_ptr formula;    // the formula, DEFINE body or connection it stands in
};
void TeldSpec_note_partial_op(TeldSpec_ptr self, node_ptr component, node_ptr operation, node_ptr formula);
const std::vector<TeldSpecPartialOp>& TeldSpec_get_partial_ops(TeldSpec_ptr self);
// Whether the specification meets a reference of a refinement (a shared
// node) for the first time: the compiler gives it the line of the first
// declaration that writes it.
bool TeldSpec_is_first_reference(TeldSpec_ptr self, node_ptr reference);
// The file the specification was read from, where its messages name it
// without the command state (the implementation checks' environment); null
// when not set.
void TeldSpec_set_file_name(TeldSpec_ptr self, const char* file);
// The implementation file an implementation check reads, which its
// messages on the model name; null when not set.
void TeldSpec_set_implementation_file(TeldSpec_ptr self, const char* file);
const char* TeldSpec_get_implementation_file(TeldSpec_ptr self);
const char* TeldSpec_get_file_name(TeldSpec_ptr self);

// ---- Language flags ----------------------------------------------------------------
bool TeldSpec_is_synchronous(TeldSpec_ptr self);
void TeldSpec_set_synchronous(TeldSpec_ptr self);
void TeldSpec_unset_synchronous(TeldSpec_ptr self);
bool TeldSpec_is_there_der(TeldSpec_ptr self);
void TeldSpec_set_is_there_der(TeldSpec_ptr self);
void TeldSpec_unset_is_there_der(TeldSpec_ptr self);
bool TeldSpec_is_there_continuous(TeldSpec_ptr self);
void TeldSpec_set_is_there_continuous(TeldSpec_ptr self);
void TeldSpec_unset_is_there_continuous(TeldSpec_ptr self);
bool TeldSpec_is_there_noncontinuous(TeldSpec_ptr self);
void TeldSpec_set_is_there_noncontinuous(TeldSpec_ptr self);
void TeldSpec_unset_is_there_noncontinuous(TeldSpec_ptr self);
bool TeldSpec_is_there_event_clock_op(TeldSpec_ptr self);
void TeldSpec_set_is_there_event_clock_op(TeldSpec_ptr self);
void TeldSpec_unset_is_there_event_clock_op(TeldSpec_ptr self);
bool TeldSpec_is_there_at_op(TeldSpec_ptr self);
void TeldSpec_set_is_there_at_op(TeldSpec_ptr self);
void TeldSpec_unset_is_there_at_op(TeldSpec_ptr self);
bool TeldSpec_is_there_timed_op(TeldSpec_ptr self);
void TeldSpec_set_is_there_timed_op(TeldSpec_ptr self);
void TeldSpec_unset_is_there_timed_op(TeldSpec_ptr self);
// Whether the directions of the connections passed their check with
// warnings made errors, which every problem built of the specification
// asks for: it is made once, not once per problem.
bool TeldSpec_are_directions_checked(TeldSpec_ptr self);
void TeldSpec_set_directions_checked(TeldSpec_ptr self);
bool TeldSpec_is_there_within_op(TeldSpec_ptr self);
void TeldSpec_set_is_there_within_op(TeldSpec_ptr self);
void TeldSpec_unset_is_there_within_op(TeldSpec_ptr self);
bool TeldSpec_is_there_clock_var(TeldSpec_ptr self);
void TeldSpec_set_is_there_clock_var(TeldSpec_ptr self);
void TeldSpec_unset_is_there_clock_var(TeldSpec_ptr self);
// Sets the clock flag and keeps the first clock declared: the name of the
// declared symbol, whether it is a port, its line and its component.
void TeldSpec_note_clock_decl(TeldSpec_ptr self, node_ptr component, node_ptr name, bool is_port, int line);
// The first clock declared (Nil when none), with its component, kind and line.
node_ptr TeldSpec_get_clock_decl(TeldSpec_ptr self, node_ptr* component, bool* is_port, int* line);
// Keeps the first construct noted that discrete time cannot read (a text
// that names it and what reads it) with its line; a line of 0 is no note.
void TeldSpec_note_discrete_obstacle(TeldSpec_ptr self, int line, const std::string& what);
// That construct's text (null when none was noted) and *line its line.
const char* TeldSpec_get_discrete_obstacle(TeldSpec_ptr self, int* line);
bool TeldSpec_is_there_urgent(TeldSpec_ptr self);
void TeldSpec_set_is_there_urgent(TeldSpec_ptr self);
void TeldSpec_unset_is_there_urgent(TeldSpec_ptr self);
bool TeldSpec_is_required_discrete_time(TeldSpec_ptr self);
void TeldSpec_set_required_discrete_time(TeldSpec_ptr self);
void TeldSpec_unset_required_discrete_time(TeldSpec_ptr self);
bool TeldSpec_is_required_hybrid_time(TeldSpec_ptr self);
void TeldSpec_set_required_hybrid_time(TeldSpec_ptr self);
void TeldSpec_unset_required_hybrid_time(TeldSpec_ptr self);
bool TeldSpec_is_required_timed(TeldSpec_ptr self);
void TeldSpec_set_required_timed(TeldSpec_ptr self);
void TeldSpec_unset_required_timed(TeldSpec_ptr self);
// Set before compiling: the components declare their large array ports
// folded (TeldComponent_set_fold_arrays), for a syntax check that needs no
// symbol per element. Such a specification is never handed to an engine.
void TeldSpec_set_fold_arrays(TeldSpec_ptr self);
bool TeldSpec_folds_arrays(TeldSpec_ptr self);
// Set before compiling: each refined component's table takes its
// sub-components' own symbols only, and the symbols of the levels below
// them wait for TeldSpec_complete_hierarchy. A check of one component's
// contracts, or of its refinement by its sub-components, reads no more, and
// a chain of n nested components then builds tables of O(n) symbols in all
// instead of O(n^2).
void TeldSpec_set_local_tables(TeldSpec_ptr self);
bool TeldSpec_has_local_tables(TeldSpec_ptr self);
// Sets the flag once; nothing clears it.
void teld_spec_set_language_requires_zoltrix(TeldSpec_ptr self);

// ---- Language and engine predicates ---------------------------------------------
bool TeldSpec_is_interpretable_over_discrete_time(TeldSpec_ptr self);
bool TeldSpec_is_interpretable_over_timed(TeldSpec_ptr self);
bool TeldSpec_is_interpretable_over_hybrid_time(TeldSpec_ptr self);
bool TeldSpec_is_zoltrix_required(TeldSpec_ptr self);
bool TeldSpec_does_language_require_zoltrix(TeldSpec_ptr self);
bool TeldSpec_is_language_supported_by_ic3_smt(TeldSpec_ptr self);
// By the time domain: discrete ic3 when the SMT solver is required, else
// bdd; hybrid kzeno; timed ic3.
TeldEngine TeldSpec_get_default_algorithm(TeldSpec_ptr self);
bool TeldSpec_is_bdd_algo_supported(TeldSpec_ptr self);

// ---- Queries across component types -----------------------------------------------
TeldComponent_ptr TeldSpec_get_subcomponent(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr instance);
// The type of a parametric sub-component declaration of comp (a guarded
// one, or an element of a SUB array); null for a plain one or none.
TeldComponent_ptr TeldSpec_get_param_subcomponent(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr instance);
// The component type a dotted path of instance names reaches from comp;
// null when a step fails.
TeldComponent_ptr TeldSpec_get_subsubcomponent_by_symbol(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr path);
TeldContract_ptr TeldSpec_get_component_subcontract(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr name);
// A refinement member path.contract split into its halves (path Nil for a
// member without one).
void TeldSpec_split_refinement_member(TeldSpec_ptr self, node_ptr member, node_ptr* path, node_ptr* name);
// The contract a refinement member of comp names, null when there is none;
// *sub is the component type its path reaches (null when none).
TeldContract_ptr TeldSpec_get_refinement_member(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr member,
                                                TeldComponent_ptr* sub);
TeldOperation_ptr TeldSpec_get_operation(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr name);
TeldOperation_ptr TeldSpec_get_component_operation(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym);
bool TeldSpec_is_symbol_operation(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym);
int TeldSpec_get_var_direction(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym);
bool TeldSpec_is_input_port(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym);
bool TeldSpec_is_output_port(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym);
bool TeldSpec_does_var_have_direction(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym);
bool TeldSpec_is_subcomponent_symbol_no_st(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym);
bool TeldSpec_is_sub_subcomponent_symbol_no_st(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym);
bool TeldSpec_is_subcomponent_symbol(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym);
bool TeldSpec_is_sub_subcomponent_symbol(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym);
bool TeldSpec_is_refinement_symbol(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym);
bool TeldSpec_is_stutter_var(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr sym);
// expr with every symbol that is not a constant of comp put in context.
node_ptr TeldSpec_prefix_comp_vars(TeldSpec_ptr self, TeldComponent_ptr comp, node_ptr context, node_ptr expr);
// A new list of the instance paths, from the system, of type comp.
Olist_ptr TeldSpec_get_all_component_instances(TeldSpec_ptr self, TeldComponent_ptr comp);

// ---- Steps after compilation -----------------------------------------------------
// Every refined component type, once and after the types below it, gets the
// symbols of its sub-components under their instance names, its
// behaviour's variables as refinement variables and the operations of its
// sub-components. With check_declared, names already declared are skipped.
// 0 on success.
int TeldSpec_declare_refinement_vars(TeldSpec_ptr self, bool check_declared);
int TeldSpec_declare_component_refinement_vars(TeldSpec_ptr self, TeldComponent_ptr comp, bool check_declared);
// With local tables, a refined component whose table waits for the symbols
// below its sub-components: noted after those sub-components.
void TeldSpec_note_hierarchy_pending(TeldSpec_ptr self, TeldComponent_ptr comp);
// The tables of local ones get every symbol below them, each component's in
// the order its sub-components' were merged, as the compilation without
// local tables gives them; the tables are whole from then on. Does nothing
// on a specification compiled whole.
void TeldSpec_complete_hierarchy(TeldSpec_ptr self);
// The symbols of the levels below each sub-component of comp, merged into
// its table.
void TeldSpec_declare_component_deep_symbols(TeldSpec_ptr self, TeldComponent_ptr comp);
// A connection between two operations becomes one connection per generated
// port, directed by callee control; connecting an operation with anything
// else fails the running command.
void TeldSpec_declare_operation_connections(TeldSpec_ptr self);
// A copy in which every refined component has its constraint turned into
// behaviour.
TeldSpec_ptr TeldSpec_constraint2behaviour(TeldSpec_ptr self);

// ---- Iterator ---------------------------------------------------------------------------
// Kind 1 walks the component list in order.
TeldSpecIter_ptr TeldSpecIter_create(TeldSpec_ptr spec, int kind);
bool TeldSpecIter_is_end(TeldSpecIter_ptr self);
TeldComponent_ptr TeldSpecIter_get_element(TeldSpecIter_ptr self);
void TeldSpecIter_next(TeldSpecIter_ptr self);
void TeldSpecIter_destroy(TeldSpecIter_ptr self);

#endif
