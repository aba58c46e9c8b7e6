// The validation-property checks: whether a chosen set of a component's
// contract parts and assertions is consistent, admits a formula, or entails
// one, decided by the requirements analysis on the component's refinement
// problem; the verdicts go to the property view and the report.
#ifndef TELD_TOOL_CORE_CHECKS_TELDCHECKVALIDATIONPROP_H
#define TELD_TOOL_CORE_CHECKS_TELDCHECKVALIDATIONPROP_H

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/hrc/HrcNode.h"
#include "tool/core/checks/TeldEngine.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/model/TeldValidationProp.h"
#include "tool/core/dumpers/CheckValidationPropDumper.h"

// The environment value naming the component whose property is checked.
#define TELD_CURRENT_COMPONENT_KEY "eteldcurrentcomponent"

// Each returns the result code of its (last) check as the report reads it
// (CheckValidationPropDumper.h), or 0. arch is the hierarchy of the whole
// architecture, needed when whole_arch is set. A failure inside a check
// ends the running command; the current-component value, the output
// stream, the default trace plugin and the option "teld_old_duz_format"
// come back on every path.
int Teld_CheckValidationProp_check_all_validation_prop(TeldSpec_ptr spec, HrcNode_ptr arch, const TeldEngineRow& engine,
                                                       bool whole_arch, bool unsat_cores, bool summary,
                                                       CheckValidationPropDumper_ptr report);
int Teld_CheckValidationProp_check_validation_prop(TeldSpec_ptr spec, HrcNode_ptr arch, const TeldEngineRow& engine,
                                                   TeldValidationProp_ptr property, bool whole_arch, bool unsat_cores,
                                                   bool summary, CheckValidationPropDumper_ptr report);
int Teld_CheckValidationProp_check_input_validation_prop(TeldSpec_ptr spec, HrcNode_ptr arch,
                                                         const TeldEngineRow& engine, TeldValidationProp_ptr property,
                                                         TeldComponent_ptr component, bool whole_arch, bool unsat_cores,
                                                         bool summary, CheckValidationPropDumper_ptr report);
int Teld_CheckValidationProp_check_all_comps_consistency(TeldSpec_ptr spec, HrcNode_ptr arch,
                                                         const TeldEngineRow& engine, bool whole_arch, bool unsat_cores,
                                                         bool summary, CheckValidationPropDumper_ptr report);

// Keeps the stored verdict of property for a reprint only where it answers
// what the command asks: no unsat cores (a reprint cannot show them), and,
// with an engine asked for (null: any), the same engine and, for an engine
// that a bound limits, the same bound. Otherwise the verdict is forgotten,
// and the property is checked again.
void TeldCheckValidationProp_keep_if_answers(TeldSpec_ptr spec, TeldValidationProp_ptr property,
                                             const TeldEngineRow* engine, bool unsat_cores);

// The declared validation properties of comp in the order of their names.
Olist_ptr TeldCheckValidationProp_declared(TeldSpec_ptr spec, TeldComponent_ptr comp);

// The result code a stored verdict of the property's database entry stands
// for, by the property's kind and the entry's status.
int TeldCheckValidationProp_stored_code(TeldSpec_ptr spec, TeldValidationProp_ptr property);

// Adds property to comp; one it replaces (a property given on the command
// line again under the same name) is destroyed.
void TeldCheckValidationProp_add_to_component(TeldSpec_ptr spec, TeldComponent_ptr comp,
                                              TeldValidationProp_ptr property);

#endif
