// Aig2Duz: an AIGER circuit read as a flat model. Inputs and latches
// become boolean variables of the layer "model", AND gates definitions,
// the bad-state, justice, fairness and output sections properties and
// fairness constraints of a flat hierarchy. On request the translation
// recognises the encoding that Duz2Aig writes (an initialisation latch, a
// model-valid latch and one input per state variable) and gives back the
// initial condition and the transition relation of the model written.
#ifndef TELD_EXTENSION_CORE_AIG_AIG2DUZ_H
#define TELD_EXTENSION_CORE_AIG_AIG2DUZ_H

#include <string>

#include "aig/graph/aiger_c.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "extension/core/aig/aig.h"

typedef struct Aig2Duz_TAG* Aig2Duz_ptr;
#define AIG2DUZ(x) (reinterpret_cast<Aig2Duz_ptr>(x))

// A translator of the circuit (owned from then on) into the table: the
// layer "model" is made at the bottom, in the class "Model Class", which
// becomes the table's default class.
Aig2Duz_ptr Aig2Duz_create(SymbTable_ptr st, aiger* circuit);
// Releases the circuit and the translator; the layer and its symbols stay.
void Aig2Duz_destroy(Aig2Duz_ptr self);

// Both before the translation runs.
void Aig2Duz_use_monitor_vars_recognition(Aig2Duz_ptr self, bool flag);
void Aig2Duz_use_relational_representation(Aig2Duz_ptr self, bool flag);

// The expression of a literal: FALSE, TRUE, the name of its variable or
// its negation; null for a variable the circuit does not define or beyond
// its largest index. Translates first when needed, as do the accessors
// below.
node_ptr Aig2Duz_get_symbol(Aig2Duz_ptr self, unsigned lit);
// Whether name is the name of an input, a latch or a gate of the circuit.
bool Aig2Duz_names_variable(Aig2Duz_ptr self, node_ptr name);
SymbTable_ptr Aig2Duz_get_symbol_table(Aig2Duz_ptr self);
node_ptr Aig2Duz_get_init(Aig2Duz_ptr self);
node_ptr Aig2Duz_get_trans(Aig2Duz_ptr self);
// The names of the outputs taken as properties (last of the file first).
node_ptr Aig2Duz_get_outputs(Aig2Duz_ptr self);
unsigned Aig2Duz_outputs_num(Aig2Duz_ptr self);
bool Aig2Duz_is_sequential(Aig2Duz_ptr self);
// Whether the recognition of the monitor variables was applied.
bool Aig2Duz_is_recognised(Aig2Duz_ptr self);
// expr with every gate, output and property name replaced by its
// definition (null for null).
node_ptr Aig2Duz_expand_defines(Aig2Duz_ptr self, node_ptr expr);
// expr with the names of outputs and of the elements of properties
// replaced by their definitions; gate names stay.
node_ptr Aig2Duz_expand_properties(Aig2Duz_ptr self, node_ptr expr);
// The circuit, without translating.
aiger* Aig2Duz_get_aiger(Aig2Duz_ptr self);

// The flat hierarchy of the model and its properties: invariants
// "AIGER_ALWAYS" (one output) and "AIGER_ALWAYS_%d" (bad states), LTL
// properties "AIGER_LTL_SPEC" (several outputs) and "AIGER_JUSTICE_%d".
FlatHierarchy_ptr Aig2Duz_build_flat_hierarchy(Aig2Duz_ptr self);

// Why the circuit cannot be read as a model (two elements that would get
// one name), or empty.
std::string Aig2Duz_check_names(aiger* circuit);

#endif
