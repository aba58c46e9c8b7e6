// The abstraction manager: the predicates and mirrors of a concrete model,
// the abstract environment that holds their boolean variables, and the
// making and unmaking of the abstract model there.
#ifndef TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTIONMGR_H
#define TELD_EXTENSION_CORE_ABSTRACTION_ABSTRACTIONMGR_H

#include "extension/core/abstraction/abstraction.h"

typedef struct AbstractionMgr_TAG* AbstractionMgr_ptr;

AbstractionMgr_ptr AbstractionMgr_create(MarvoEnv_ptr concrete);
void AbstractionMgr_destroy(AbstractionMgr_ptr self);

int AbstractionMgr_get_input_mask(AbstractionMgr_ptr self);
void AbstractionMgr_set_input_mask(AbstractionMgr_ptr self, int mask);
int AbstractionMgr_get_output_mask(AbstractionMgr_ptr self);
void AbstractionMgr_set_output_mask(AbstractionMgr_ptr self, int mask);
MarvoEnv_ptr AbstractionMgr_get_concrete_environment(AbstractionMgr_ptr self);
MarvoEnv_ptr AbstractionMgr_get_abstract_environment(AbstractionMgr_ptr self);

// Predicates and mirrors are added only while the abstraction is not made.
// A name given by the caller must be new in the abstract symbol table: a
// declared one is refused with a report.
bool AbstractionMgr_has_predicate(AbstractionMgr_ptr self, node_ptr predicate);
void AbstractionMgr_add_predicate(AbstractionMgr_ptr self, node_ptr predicate);
void AbstractionMgr_add_predicate_with_name(AbstractionMgr_ptr self, node_ptr predicate, const char* name);
void AbstractionMgr_add_input_predicate(AbstractionMgr_ptr self, node_ptr predicate);
void AbstractionMgr_add_input_predicate_with_name(AbstractionMgr_ptr self, node_ptr predicate, const char* name);
node_ptr AbstractionMgr_get_predicate(AbstractionMgr_ptr self, node_ptr abstract_var);
bool AbstractionMgr_has_mirror(AbstractionMgr_ptr self, node_ptr node);
// A concrete state, frozen or input variable (boolean), or a bit of a
// finite scalar one; anything else is refused with a report.
void AbstractionMgr_add_mirror(AbstractionMgr_ptr self, node_ptr var);
node_ptr AbstractionMgr_get_abstract_variable(AbstractionMgr_ptr self, node_ptr node);
// In insertion order; owned by the maps.
NodeList_ptr abstractionmgr_get_predicates(AbstractionMgr_ptr self);
NodeList_ptr abstractionmgr_get_mirrors(AbstractionMgr_ptr self);

// 0. An input mask other than 1 or 2 is refused with a report. An engine
// that fails or refuses leaves the abstraction unmade (its variables
// stay; new ones go to a new layer), ready to be made again.
int AbstractionMgr_make(AbstractionMgr_ptr self, AbstractionOpts opts);
int AbstractionMgr_make_from_fsm(AbstractionMgr_ptr self, SexpFsm_ptr sexp, BddFsm_ptr bdd, AbstractionOpts opts);
// 0; only after making.
int AbstractionMgr_unmake(AbstractionMgr_ptr self);
bool AbstractionMgr_has_been_made(AbstractionMgr_ptr self);
node_ptr AbstractionMgr_get_abstract_expression(AbstractionMgr_ptr self, node_ptr expr, AbstractionOpts opts);
AbstractionMgr_ptr abstractionmgr_copy(AbstractionMgr_ptr self);

// The name of the layer new variables are declared in (null while made).
const char* abstractionmgr_get_current_layer_name(AbstractionMgr_ptr self);

#endif
