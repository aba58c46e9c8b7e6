// Duz2Aig: a boolean machine and one property as a sequential AIGER
// circuit. State variables become latches and input variables inputs; the
// initial condition, the invariants and the transition relation are kept
// by a latch "__aig_model_valid__" that says whether the path so far is a
// path of the machine, and the property is one bad-state literal (an
// invariant) or one justice property (LTL) guarded by it. A machine read
// from AIGER whose property speaks of the file's symbols is copied from
// the file instead. Literal maps lead back from the circuit to the model.
#ifndef TELD_EXTENSION_CORE_AIG_DUZ2AIG_H
#define TELD_EXTENSION_CORE_AIG_DUZ2AIG_H

#include <cstdio>

#include "aig/graph/aiger_c.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/node/node.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/Olist.h"

typedef struct Duz2Aig_TAG* Duz2Aig_ptr;
#define DUZ2AIG(x) (reinterpret_cast<Duz2Aig_ptr>(x))

// A translator of a private copy of the machine; enc booleanises the
// property. Adds a layer of the class "Artifacts Class" to the machine's
// symbol table for its lifetime (monitor and tableau variables).
Duz2Aig_ptr Duz2Aig_create(BddEnc_ptr enc, BoolSexpFsm_ptr fsm);
void Duz2Aig_destroy(Duz2Aig_ptr self);
// Once, before the circuit is built. A property of a machine with
// compassion constraints that AIGER cannot express is reported.
void Duz2Aig_set_property(Duz2Aig_ptr self, Prop_ptr prop);

// The circuit (built on the first call of these three; owned by self).
// The binary form numbers the circuit anew in place when it is not in its
// order yet; the literal maps follow. The writer's result: nonzero on
// success.
int Duz2Aig_dump(Duz2Aig_ptr self, std::FILE* file, bool binary);
aiger* Duz2Aig_get_aiger_manager(Duz2Aig_ptr self);
// The variable of an input or latch literal, by the literal (its
// negation bit ignored) or by the variable index the literal has in a
// written binary circuit; an unknown literal prints "Error: %u (%d)" and
// gives null.
node_ptr Duz2Aig_lit_to_var(Duz2Aig_ptr self, unsigned lit, bool by_index);
node_ptr Duz2Aig_lit_to_var_internal(Duz2Aig_ptr self, unsigned lit, bool by_index);

// The literal of a variable, of next(v) (v's next-state function) or of a
// converted expression; 0 when unknown. Does not build the circuit.
unsigned Duz2Aig_var_to_lit(Duz2Aig_ptr self, node_ptr var);
// Whether var is a monitor or tableau variable of the translator's layer.
bool Duz2Aig_is_variable_aux(Duz2Aig_ptr self, node_ptr var);
// Whether the circuit is a copy of the file the model was read from.
bool Duz2Aig_is_from_aiger(Duz2Aig_ptr self);

// With a name, self written as "<dir>/<name>.<aig|aag>" (dir "." when
// null); without one, each property of props (Prop_ptr) translated over
// the environment's machine and written as
// "<dir>/<prefix>_<invar|ltl>_<n>.<aig|aag>", n counting the files
// written from 0. A file that cannot be opened is skipped with a warning.
// The names written, as strings the caller frees.
Olist_ptr Duz2Aig_write_aig(Duz2Aig_ptr self, bool binary, const char* name, const char* dir, const char* prefix,
                            Olist_ptr props);

#endif
