// AutomataLabel: the label of a transition of the automata package, the set
// of letters (assignments to the model's variables) on which it may be
// taken, written as a propositional expression. The set operations are
// operation slots that the concrete label types fill (AutomataBddLabel,
// AutomataHybridLabel); they never change their arguments, and every label
// they return is new and owned by the caller. The label creator picks the
// concrete type by number (AutomataLabelType).
#ifndef TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATALABEL_H
#define TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATALABEL_H

#include <cstdio>

#include "checker/core/automata/automata_fwd.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"

typedef struct BddEnc_TAG* BddEnc_ptr;

// ---- Label creator -------------------------------------------------------------------
// A new empty label of the type: a BDD label in bdd_enc, or a hybrid label.
// Another type is the unknown-label-type error.
AutomataLabel_ptr automata_create_label(int label_type, BddEnc_ptr bdd_enc);
// automata_create_label, then AutomataLabel_set_expr (a hybrid label stops
// there: its expression is not set directly).
AutomataLabel_ptr automata_create_label_from_expr(int label_type, BddEnc_ptr bdd_enc, node_ptr expr);
// The combinator of the label type in bdd_enc's environment. Hybrid labels
// have none: that is refused with an error (the operation fails).
AutomataLabelCombinator_ptr automata_create_combinator(int label_type, BddEnc_ptr bdd_enc);

// ---- Base label ------------------------------------------------------------------------
// A bare label, type unset (-1); its set operations stop as unreachable.
AutomataLabel_ptr AutomataLabel_create();
AutomataLabel_ptr AutomataLabel_create_from_expr(node_ptr expr);
void AutomataLabel_destroy(AutomataLabel_ptr self);

void AutomataLabel_set_expr(AutomataLabel_ptr self, node_ptr expr);
node_ptr AutomataLabel_get_expr(AutomataLabel_ptr self);
int AutomataLabel_get_label_type(AutomataLabel_ptr self);
bool AutomataLabel_is_sat(AutomataLabel_ptr self);
// Whether the label and expr share a letter (for a minterm of the label's
// support: whether it is one of its letters).
bool AutomataLabel_is_model(AutomataLabel_ptr self, node_ptr expr);
bool AutomataLabel_is_true(AutomataLabel_ptr self);
bool AutomataLabel_is_equivalent(AutomataLabel_ptr self, AutomataLabel_ptr other);
// Every letter of self is a letter of other.
bool AutomataLabel_is_contained(AutomataLabel_ptr self, AutomataLabel_ptr other);
AutomataLabel_ptr AutomataLabel_intersection(AutomataLabel_ptr self, AutomataLabel_ptr other);
AutomataLabel_ptr AutomataLabel_union(AutomataLabel_ptr self, AutomataLabel_ptr other);
AutomataLabel_ptr AutomataLabel_complement(AutomataLabel_ptr self);
// A new set of the variables the label depends on (the caller releases it).
Set_t AutomataLabel_get_support(AutomataLabel_ptr self);
AutomataLabel_ptr AutomataLabel_copy(AutomataLabel_ptr self);
// The expression through the environment's expression printer; a null
// file is the null-output-file error.
void AutomataLabel_print_label(AutomataLabel_ptr self, MarvoEnv_ptr env, std::FILE* file);

#endif
