// Static checks of compiled contract specifications: the tree of
// components, synchronous and asynchronous refinements, double
// declarations, symbol use in expressions, refinedby declarations,
// parameter assumptions, noncontinuous annotations, the stutter variable,
// connections (directions, single definitions, unconnected ports, events),
// the time interpretation, validation-property references and the
// declarations of parametric architectures.
//
// Reports are errors (printed, then the running compilation ends through
// the error manager), warnings (through Teld_warning_or_error_message:
// "teld_ignore_warnings" hides them, "teld_make_warnings_errors" makes
// them fatal) or notes (always printed, never fatal). A list printed as
// notes is closed by a warning or an error with an empty text.
#ifndef TELD_TOOL_CORE_COMPILE_TELDSYNTACTICCHECK_H
#define TELD_TOOL_CORE_COMPILE_TELDSYNTACTICCHECK_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/model/TeldValidationProp.h"
#include "tool/core/param/TeldInstantiator.h"

// ---- Declarations and the component tree ------------------------------------------

// The duplicated-declaration checks are declared in model/TeldUtils.h: the
// component itself runs them as declarations come in.

// The component types reachable from the system, without cycles and
// without SUBs over missing types; types outside the tree are listed.
void TeldSyntacticCheck_check_tree_of_components(TeldSpec_ptr spec);
// The same without the list of types outside the tree.
void TeldSyntacticCheck_check_tree_of_param_components(TeldSpec_ptr spec);
// No component type is used both under asynchronous and synchronous
// refinements.
void TeldSyntacticCheck_check_sync_async_refinement(TeldSpec_ptr spec);

// Symbols used in every expression of every component; sets the
// specification's within and timed flags for the bounded operators met.
void TeldSyntacticCheck_check_declarations(TeldSpec_ptr spec);
// Interface-level check of one expression: declared symbols must be
// interface symbols.
void TeldSyntacticCheck_check_local_var_decls(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr expr);
// Refinement-level check of one expression: any declared symbol passes.
void TeldSyntacticCheck_check_refinement_var_decls(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr expr);

bool TeldSyntacticCheck_check_symbol_comp_instance(TeldComponent_ptr comp, node_ptr symbol);
bool TeldSyntacticCheck_is_contract_defined(TeldComponent_ptr comp, node_ptr reference);
bool TeldSyntacticCheck_check_refinedby_symbol(TeldComponent_ptr comp, node_ptr reference);
void TeldSyntacticCheck_check_refinedby_decl(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr reference);
// Refuses, at the file and line of tree (the parse tree spec was compiled
// from), a refining reference "s.c" whose s is a SUB array: a contract
// belongs to one element. The parametric checks accept such a reference;
// the commands that instantiate or check a parametric architecture would
// otherwise fail on it at a name of the flattened model.
void TeldSyntacticCheck_check_refinedby_array_indexes(TeldSpec_ptr spec, node_ptr tree);

// decl is a declaration (name . type); types annotated noncontinuous must
// not be clocks, continuous or events.
void TeldSyntacticCheck_check_noncontinuous_annotation(TeldSpec_ptr spec, node_ptr decl);
// No contract of comp names its stutter variable.
void TeldSyntacticCheck_check_for_stutter_var(TeldComponent_ptr comp);

bool TeldSyntacticCheck_contains_subcomponent_symbols(TeldComponent_ptr comp, node_ptr expr);
bool TeldSyntacticCheck_contains_subsubcomponent_symbols(TeldComponent_ptr comp, node_ptr expr);

// ---- Connections, time interpretation and properties ----------------------------

// Which side of a CONNECTION may name which ports and operations.
void TeldSyntacticCheck_connection_direction(TeldSpec_ptr spec);
// The same rules before instantiation: for parametric connections (their
// index variables declared for the while) and for CONNECTIONs (the index
// variables of their iterative formulas declared), with sub-components'
// symbols classified without the component's symbol table.
void TeldSyntacticCheck_param_connection_direction(TeldSpec_ptr spec);
// Each port defined once and not by itself; unconnected ports of refined
// components are listed.
void TeldSyntacticCheck_connection(TeldSpec_ptr spec);
// Connections between events and other expressions, operands of event
// clock operators, event ports under next.
void TeldSyntacticCheck_event_type(TeldSpec_ptr spec);
// The time model of options "teld_discrete_time" and "teld_timed" against
// what the specification requires and admits.
void TeldSyntacticCheck_check_time_interpretation(TeldSpec_ptr spec);

// The checks of a specification a command hands an engine that expands a
// tableau (BDD, IC3, K-Zeno), for their steps.
enum TeldStepsKind : unsigned {
  TELD_STEPS_CONTRACTS = 1U,    // a contract's assumption and guarantee together
  TELD_STEPS_COMPOSITES = 2U,   // a refined contract's composite consistency
  TELD_STEPS_REFINEMENTS = 4U,  // a refinement's implementation and environment steps
  TELD_STEPS_PROPERTIES = 8U,   // each validation property
  TELD_STEPS_FORMULAS = 16U,    // a contract's assumption, and its guarantee, alone
};
// Where a command runs them: kinds (TeldStepsKind), in every component
// (comp null), in comp alone or, with below, also in every component type
// under it; contract, when given, the one contract of comp checked (those
// below are checked whole).
struct TeldStepsChecks {
  unsigned kinds = 0;
  TeldComponent_ptr comp = nullptr;
  bool below = false;
  TeldContract_ptr contract = nullptr;
};
// In discrete time each such check, which conjoins the formulas it names,
// is refused when one of them nests at next and at last deeper than one
// check may (Compile_kMaxAtTimeDepth), at its line, or when they take more
// steps than one check may (Compile_kMaxObligationSteps), at the line of
// the formula that takes most steps on its own; engine names the engine
// in the message.
void TeldSyntacticCheck_check_tableau_steps(TeldSpec_ptr spec, const TeldStepsChecks& checks, const char* engine);
// The same for one validation property of comp, given with the command;
// command_line is its formula read from the command line (Nil for none).
void TeldSyntacticCheck_check_validation_steps(TeldSpec_ptr spec, TeldComponent_ptr comp,
                                               TeldValidationProp_ptr property, node_ptr command_line,
                                               const char* engine);

// One formula id or assertion formula of validation property prop of comp;
// accept_declared lets declared symbols of comp pass.
void TeldSyntacticCheck_check_property(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr formula, node_ptr prop,
                                       bool accept_declared);
// Whether name (an ATOM or a dotted path) reaches a named interface or
// refinement assertion from comp.
bool TeldSyntacticCheck_is_prop_ltlspec(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr name);

// ---- Parametric declarations ------------------------------------------------------

// SUB arrays (existing type, size not negative, sized by parameters only)
// and the index variables of parametric contracts.
void TeldSyntacticCheck_check_param_declarations(TeldSpec_ptr spec);
// Every assignment of the handler names a parameter of an instance
// reachable from the system and gives it a value of its type.
void TeldSyntacticCheck_param_file_instantiation(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler);

// Every architecture parameter got a value: the ones left without are
// listed (as warnings) and the list is closed by an error.
void TeldSyntacticCheck_check_param_instantiations(TeldInstantiator_ptr inst);

#endif
