// Receptiveness of a leaf's implementation with respect to its contracts:
// the component's inputs are the uncontrollables, and each contract's
// assumption restricts the runs on which the implementation must accept
// every input.
#ifndef TELD_TOOL_CORE_RECEPT_TELDRECEPTIVENESS_H
#define TELD_TOOL_CORE_RECEPT_TELDRECEPTIVENESS_H

#include "tool/core/dumpers/CheckImplementationDumper.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"

// On the implementation installed in the component's environment: prints
// one verdict line per contract (contract null: every contract in order),
// each verdict also given to report when there is one (its XML).
// Missing or absent inputs fail the running command with status 1.
void TeldReceptiveness_check_contract(TeldComponent_ptr component, TeldContract_ptr contract,
                                      CheckImplementationDumper_ptr report = nullptr);
void TeldReceptiveness_check(TeldComponent_ptr component);
// Warns, for each JUSTICE and COMPASSION constraint of the installed
// implementation whose cone holds inputs of the component, that the
// verdicts count only the runs the constraint keeps (receptiveness asks for
// a move at every step, not for a fair run on every input sequence), and
// that an implementation without any fair run meets every contract
// vacuously.
void TeldReceptiveness_warn_fairness(TeldComponent_ptr component);

#endif
