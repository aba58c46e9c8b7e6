// The report of the validation-property checks: one verdict line per
// checked property (consistency, possibility, entailment) as text, and a
// "ValidationProp" element with its check result, the witness or
// counterexample and the unsatisfiable cores as XML.
#ifndef TELD_TOOL_CORE_DUMPERS_CHECKVALIDATIONPROPDUMPER_H
#define TELD_TOOL_CORE_DUMPERS_CHECKVALIDATIONPROPDUMPER_H

#include "checker/core/node/node.h"
#include "tool/core/model/TeldValidationProp.h"
#include "tool/core/dumpers/TeldCheckDumper.h"

typedef struct CheckValidationPropDumper_TAG* CheckValidationPropDumper_ptr;

// Result codes of one validation check, by kind (n > 1 a trace number):
//   consistency: 0 OK with a witness, 1 NOT OK, -1 UNKNOWN;
//   possibility: 0 NOT OK, n OK with witness n, -1 UNKNOWN, -2 engine error;
//   entailment: 0 OK, n NOT OK with counterexample n, -1 UNKNOWN, -2 engine
//   error, and TELD_VALIDATION_NOT_OK_NO_TRACE when the engine refuted the
//   entailment without leaving a counterexample.
#define TELD_VALIDATION_NOT_OK_NO_TRACE (-3)

CheckValidationPropDumper_ptr CheckValidationPropDumper_create(MarvoEnv_ptr env, TeldOutputMgr_ptr output,
                                                               bool unsat_cores, bool whole_arch);
// Gives the trace manager its default plugin back if the report was begun
// and not ended.
void CheckValidationPropDumper_destroy(CheckValidationPropDumper_ptr self);
void CheckValidationPropDumper_begin(CheckValidationPropDumper_ptr self);
void CheckValidationPropDumper_end(CheckValidationPropDumper_ptr self);
bool CheckValidationPropDumper_has_begun(CheckValidationPropDumper_ptr self);
void CheckValidationPropDumper_print_property(CheckValidationPropDumper_ptr self, node_ptr name,
                                              TeldValidationProp_ptr property);
void CheckValidationPropDumper_print_result(CheckValidationPropDumper_ptr self, int code, node_ptr name,
                                            TeldValidationProp_ptr property);
// Closes the cores of the last result printed, if open; a context of the
// whole architecture ends its cores before the next context begins.
void CheckValidationPropDumper_end_unsat_cores(CheckValidationPropDumper_ptr self);
void CheckValidationPropDumper_end_result(CheckValidationPropDumper_ptr self);
void CheckValidationPropDumper_start_print_unsat_core(CheckValidationPropDumper_ptr self, int number, node_ptr formula);
void CheckValidationPropDumper_end_print_unsat_core(CheckValidationPropDumper_ptr self);
void CheckValidationPropDumper_print_sub_formula(CheckValidationPropDumper_ptr self, node_ptr id, node_ptr formula);
void CheckValidationPropDumper_set_comp_consistency_check(CheckValidationPropDumper_ptr self);
void CheckValidationPropDumper_set_check_whole_arch(CheckValidationPropDumper_ptr self);
void CheckValidationPropDumper_unset_check_whole_arch(CheckValidationPropDumper_ptr self);
bool CheckValidationPropDumper_is_check_whole_arch(CheckValidationPropDumper_ptr self);

#endif
