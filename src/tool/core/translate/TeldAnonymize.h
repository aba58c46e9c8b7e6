// Anonymised copies of contract specifications: every identifier replaced
// through an anonymizer, so that a specification can be handed out
// without its names.
#ifndef TELD_TOOL_CORE_TRANSLATE_TELDANONYMIZE_H
#define TELD_TOOL_CORE_TRANSLATE_TELDANONYMIZE_H

#include "checker/core/node/NodeAnonymizer.h"
#include "tool/core/model/TeldSpec.h"

// A deep copy of spec with every name replaced by its image under
// anonymizer (the component named "system" keeps its name); spec is left
// as it is. The components are visited in the specification's order, and
// within each the contracts, ports, operations, symbols, sub-components,
// connections, refinements, constraint and behaviour: that order fixes
// which identifier gets which anonymous name.
TeldSpec_ptr Teld_Anonymize_spec(TeldSpec_ptr spec, NodeAnonymizerBase_ptr anonymizer);

#endif
