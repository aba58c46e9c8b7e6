// AutomataLocSetHash: a map from sets of locations (AutomataLocSet) to
// locations, for the subset construction. A set is looked up through one
// hash-consed key node: the characteristic function of its identifiers over
// the bits of a variable of the boolean encoding whose values are 0 to the
// highest identifier, reduced as an if-then-else tree. Equal subtrees
// collapse and the encoding fixes the bits' order, so two sets with the same
// identifiers get the same key whatever the order their members came in.
//
// The variable is declared in the symbol-table layer
// "__AUTOMATA_LOC_HASH_LAYER__" (made at the bottom when missing) under the
// first free name "__AUTOMATA_LOC_HASH_VAR___<k>", and leaves with the hash:
// the last hash to go removes the layer, so the table is as it was before.
#ifndef TELD_CHECKER_CORE_AUTOMATA_UTILS_AUTOMATALOCSETHASH_H
#define TELD_CHECKER_CORE_AUTOMATA_UTILS_AUTOMATALOCSETHASH_H

#include "checker/core/automata/automata_fwd.h"
#include "checker/core/node/node.h"

typedef struct AutomataLocSetHash_TAG* AutomataLocSetHash_ptr;
typedef struct BoolEnc_TAG* BoolEnc_ptr;

#define AUTOMATA_LOC_HASH_LAYER "__AUTOMATA_LOC_HASH_LAYER__"
#define AUTOMATA_LOC_HASH_VAR "__AUTOMATA_LOC_HASH_VAR__"

// For sets of identifiers up to range_max (at least 0).
AutomataLocSetHash_ptr AutomataLocSetHash_create(BoolEnc_ptr bool_enc, int range_max);
// Takes the variable out of the encoding and the symbol table (with the
// layer, when it holds no other hash's variable).
void AutomataLocSetHash_destroy(AutomataLocSetHash_ptr self);

// A set with an identifier above the hash's highest is an internal error:
// its key would not tell that member.
void AutomataLocSetHash_insert(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set, AutomataLoc_ptr location);
AutomataLoc_ptr AutomataLocSetHash_find(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set);
bool AutomataLocSetHash_has_key(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set);
// The key node of a set.
node_ptr AutomataLocSetHash_get_key(AutomataLocSetHash_ptr self, AutomataLocSet_ptr set);
// The hash's own variable.
node_ptr AutomataLocSetHash_get_var(AutomataLocSetHash_ptr self);

#endif
