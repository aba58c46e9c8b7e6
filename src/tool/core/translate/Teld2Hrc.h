// Teld2Hrc: turns one component of a specification into module
// hierarchies: its interface module (ports, parameters, defines and
// assertions), that module alone in an empty environment (the interface
// problem), and the component's module with one instance of the interface
// module of every sub-component wired by the connections (the refinement
// problem).
#ifndef TELD_TOOL_CORE_TRANSLATE_TELD2HRC_H
#define TELD_TOOL_CORE_TRANSLATE_TELD2HRC_H

#include <cstdio>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/model/TeldSpec.h"

typedef struct Teld2Hrc_TAG* Teld2Hrc_ptr;
#define TELD2HRC(x) (reinterpret_cast<Teld2Hrc_ptr>(x))

// The symbol-table layer of the tableau variables of a translated formula.
#define TELD2HRC_FORMULA2DUZ_LAYER "teld2hrc_formula2duz"

// A translator of the component named name; a null name selects the
// system component.
Teld2Hrc_ptr Teld2Hrc_create(TeldSpec_ptr spec, node_ptr name);
// Frees the tables, the last hierarchy built and the symbol tables of its
// tableau constraints.
void Teld2Hrc_destroy(Teld2Hrc_ptr self);

// Interface modules carry their contracts' assumptions, guarantees and
// normalised guarantees as properties.
void Teld2Hrc_set_process_contracts(Teld2Hrc_ptr self);
void Teld2Hrc_unset_process_contracts(Teld2Hrc_ptr self);
bool Teld2Hrc_is_process_contracts(Teld2Hrc_ptr self);
// Interface modules carry their contracts' normalised guarantees.
void Teld2Hrc_set_process_norm_guarantee(Teld2Hrc_ptr self);

// Each build checks the connection directions first (a failure ends the
// command with status 1), keeps the hierarchy as the translator's and
// returns a copy that the caller destroys (HrcNode_destroy_recur). The
// symbol table a copied module may name lives as long as the translator.
HrcNode_ptr Teld2Hrc_build_interface_problem_hrc(Teld2Hrc_ptr self);
HrcNode_ptr Teld2Hrc_build_refinement_problem_hrc(Teld2Hrc_ptr self);

// The implementation-file table (component name -> unique string of the
// file name) belongs to the translator from here on; a previous one is
// freed. Each file is read once: its entry goes when it is read.
void Teld2Hrc_set_component2impl_file(Teld2Hrc_ptr self, hash_ptr table);
hash_ptr Teld2Hrc_get_component2impl_file(Teld2Hrc_ptr self);
// The implementation hierarchy: the chosen leaf's interface module, or the
// system with every sub-component instance down to the leaves, each leaf
// read from its implementation file when the table names one, else its
// interface module. Kept as the translator's (naming no symbol table);
// the caller destroys the copy returned.
HrcNode_ptr Teld2Hrc_do(Teld2Hrc_ptr self);
// The connection checks with warnings made errors, then the hierarchy
// embedded in a main that declares the chosen component's inputs; the
// caller destroys it.
HrcNode_ptr Teld2Hrc_get_hrc_node(Teld2Hrc_ptr self);
// Writes the last hierarchy built, embedded as above, as a model into
// file, which the caller closes; 1 when nothing was built.
int Teld2Hrc_dump(Teld2Hrc_ptr self, std::FILE* file);

// One of the problem builders above: Teld2Hrc_build_refinement_problem_hrc,
// Teld2Hrc_build_interface_problem_hrc or Teld2Hrc_get_hrc_node.
typedef HrcNode_ptr (*Teld2HrcProblemBuilder)(Teld2Hrc_ptr);
// The problem that build makes for comp, flattened into a new tool symbol
// table (FlatHierarchy_get_symb_table); the translator, the hierarchy and
// the flattener go on every exit. The caller destroys the flat hierarchy,
// then its table.
FlatHierarchy_ptr Teld2Hrc_flatten_problem(TeldSpec_ptr spec, TeldComponent_ptr comp, Teld2HrcProblemBuilder build);
// The context in which comp's formulas are read in its problems: its module
// instance, or none in the old layout where comp is the main module.
node_ptr Teld2Hrc_component_context(TeldSpec_ptr spec, TeldComponent_ptr comp);
// The refinement problem of comp flattened into a new table, with f, read
// in comp's module instance, as its only LTL specification. The caller
// destroys the hierarchy and then its table (TeldSymbTable_destroy).
FlatHierarchy_ptr TeldSpec_build_flat_hierarchy(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr f);

#endif
