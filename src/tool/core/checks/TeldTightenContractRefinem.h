// Contract tightening: the weakest parent assumption and subcontract
// guarantees (top-down), or the strongest parent guarantee and subcontract
// assumptions (bottom-up), under which a contract refinement still holds;
// and the command scripts that exercise it.
#ifndef TELD_TOOL_CORE_CHECKS_TELDTIGHTENCONTRACTREFINEM_H
#define TELD_TOOL_CORE_CHECKS_TELDTIGHTENCONTRACTREFINEM_H

#include <string>

#include "kit/OutputFile.h"
#include "tool/core/dumpers/TightenContractRefinemDumper.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldSpec.h"

enum TeldTightenApproach : int { TELD_TIGHTEN_TOP_DOWN = 0, TELD_TIGHTEN_BOTTOM_UP = 1 };

// What the tightening writes besides its report: with spec_base set, the
// specification with the contracts of solution N tightened goes to
// "<spec_base>N.qct" (solution 1 the specification itself when there is
// nothing to tighten), staged in batch (which the caller commits); a name
// that is refused (an input of the command, say) is an error.
struct TeldTightenOutput {
  const char* spec_base;
  teld::OutputBatch* batch;
};

// Tightens the refinement of contract in component and reports every
// minimal solution through dumper; same_level also keeps the other
// contracts of component that share a refining subcontract correct.
// Returns 0; errors leave through the error manager.
int TeldTightenContractRefinem_tighten_contract(TeldSpec_ptr spec, TeldContract_ptr contract,
                                                TeldComponent_ptr component, int approach, bool same_level,
                                                TightenContractRefinemDumper_ptr dumper,
                                                const TeldTightenOutput* output);

// Writes a top-down and a bottom-up script per refined contract, from the
// system down through the refined subcomponent types; file_name is the
// specification the scripts read. 0 on success; 1 after an error message
// when a script cannot be written.
int TeldTightenContractRefinem_generate_script(TeldSpec_ptr spec, const char* file_name, bool same_level);

// The word a script line carries as one argument, quoted when it holds
// anything beyond letters, digits and "._-/" so that the shell reads it
// whole and it never starts another command; a word holding a single quote
// cannot be quoted so (can_quote false) and is refused.
bool TeldTightenContractRefinem_can_quote(const std::string& word);
std::string TeldTightenContractRefinem_quote_word(const std::string& word);

#endif
