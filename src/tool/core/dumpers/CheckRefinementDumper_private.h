// The refinement report's record, for the reports that extend it: they
// embed it first and replace its operations after creating it.
#ifndef TELD_TOOL_CORE_DUMPERS_CHECKREFINEMENTDUMPER_PRIVATE_H
#define TELD_TOOL_CORE_DUMPERS_CHECKREFINEMENTDUMPER_PRIVATE_H

#include "tool/core/dumpers/CheckRefinementDumper.h"

typedef void (*CheckRefinementDumperPrintValueFun)(CheckRefinementDumper_ptr self, TeldComponent_ptr component,
                                                   TeldContract_ptr contract, TeldContract_ptr subcontract,
                                                   int proof_type);

struct CheckRefinementDumper_TAG {
  TeldCheckDumper_TAG parent;                      // the base report
  CheckRefinementResult_ptr result;                // the verdicts printed; not owned
  CheckRefinementDumperPrintValueFun print_value;  // prints one obligation's verdict
};

// Sets up a record the caller allocated (create does this on its own).
void check_refinement_dumper_init(CheckRefinementDumper_ptr self, MarvoEnv_ptr env, TeldOutputMgr_ptr output,
                                  CheckRefinementResult_ptr result);
// Runs the clean-up of destroy without freeing the record.
void check_refinement_dumper_deinit(CheckRefinementDumper_ptr self);

#endif
