// Parametric proof obligations of contract refinements, with the
// parameters left symbolic: the parameter assumption under which a
// component's refinements are checked, the implementation and environment
// obligations, and the parametric connections put into a formula.
#ifndef TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDPARAMREFINEMENT_H
#define TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDPARAMREFINEMENT_H

#include <utility>
#include <vector>

#include "checker/core/node/node.h"
#include "tool/core/model/TeldComponent.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/param/TeldInstantiator.h"

// The component's joined parameter assumptions, and those of every
// subcomponent type put in the instance's context: for a guarded
// declaration under its guard (a type whose assumptions are FALSE adds
// the guard's negation, FALSE without a guard), for an array declaration
// over every element (big_and over a fresh index below the array's size).
node_ptr TeldParamRefinement_get_refinement_param_assumption(TeldSpec_ptr spec, TeldComponent_ptr comp);

// f, a formula of subcomponent type sub, in the instance's context: its
// constants and iteration indexes keep their names.
node_ptr TeldParamRefinement_contextualize(TeldComponent_ptr sub, node_ptr f, node_ptr context);

// f with every port that parametric connections of comp drive replaced by
// if-then-else over them, the last connection tested first: the condition
// of a connection is its guard and its iteration bounds with the port's
// indexes put in for the index variables (an upper bound that is the size
// of the array it runs over says nothing and is left out); a port no
// connection drives stays.
node_ptr TeldParamRefinement_apply_param_connections(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr f);

// The ports of comp and of its sub-components that its parametric
// connections drive, each element an array may have over the ranges (as
// TeldParamRefinement_build_imp_ppo takes them) once, with the value the
// connections give it: the engines see the obligations with these values
// put in for the ports, so a run they find leaves the ports themselves
// free. Each value reads the parameters and other ports, iterated formulas
// expanded; a port past every connection's bounds reads itself.
std::vector<std::pair<node_ptr, node_ptr>> TeldParamRefinement_connected_ports(TeldInstantiator_ptr inst,
                                                                               TeldComponent_ptr comp, hash_ptr ranges);

// The implementation obligation of contract, satisfiable exactly for the
// runs and parameter values under which the refining guarantees do not
// give the contract's guarantee. contract is a TeldContract_ptr, or a
// ParamTeldContract_ptr when parametric is set. ranges: parameter name ->
// CONS(NUMBER least, NUMBER greatest) of comp's candidates.
node_ptr TeldParamRefinement_build_imp_ppo(TeldInstantiator_ptr inst, TeldComponent_ptr comp, void* contract,
                                           hash_ptr ranges, bool parametric);
// The environment obligation of element, a member of contract's
// refinement: satisfiable exactly when, under the contract's assumption
// and the other refining guarantees, the assumption of some existing
// instance of element fails.
node_ptr TeldParamRefinement_build_env_ppo(TeldInstantiator_ptr inst, TeldComponent_ptr comp, void* contract,
                                           node_ptr element, hash_ptr ranges, bool parametric);
// The members of contract's refinement (none: null).
Set_t TeldParamRefinement_get_refinement(TeldComponent_ptr comp, void* contract, bool parametric);

#endif
