// Observables of a twin plant: what a sensor sees of the user's model, its
// names in the two copies, its activation name for sensor synthesis and its
// cost; and the reader of the observables file, one observable a line.
#ifndef TELD_SAFETY_CORE_DIAG_DIAGOBSERVABLE_H
#define TELD_SAFETY_CORE_DIAG_DIAGOBSERVABLE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Slist.h"

typedef struct SymbTable_TAG* SymbTable_ptr;

// An activation name is "diaguse_" and the name text in a buffer of this
// many bytes: a longer name text is refused.
#define DIAG_ACTIVATION_BUFFER_SIZE 65537
#define DIAG_ACTIVATION_PREFIX "diaguse_"

typedef struct Diag_Observable_TAG {
  node_ptr name;             // the dotted name as written, untagged
  char* name_string;         // the name text as written, owned (MMfree)
  node_ptr twinL_name;       // the name with "twin_L" attached
  node_ptr twinR_name;       // the name with "twin_R" attached
  node_ptr activation_name;  // diaguse_<name text, "." made "_"> as a one-component name
  int cost;                  // at least 1
} * Diag_Observable_ptr;

// The observable of one line "name [cost]", or null when the line is not
// one: a name that is no valid untagged dotted name (or too long for its
// activation name), a cost that is not all digits, below 1 or above
// 2147483647.
Diag_Observable_ptr Diag_Observable_create(MarvoEnv_ptr env, const char* line);
void Diag_Observable_destroy(Diag_Observable_ptr self);

node_ptr Diag_Observable_get_name(const Diag_Observable_ptr self);
const char* Diag_Observable_get_name_string(const Diag_Observable_ptr self);
node_ptr Diag_Observable_get_twinL_name(const Diag_Observable_ptr self);
node_ptr Diag_Observable_get_twinR_name(const Diag_Observable_ptr self);
node_ptr Diag_Observable_get_activation_name(const Diag_Observable_ptr self);
int Diag_Observable_get_cost(const Diag_Observable_ptr self);

// Both twin names declared, a left define depending on no input variable,
// the left name no frozen variable; false after the reason on the error
// stream.
bool Diag_Observable_is_valid(const Diag_Observable_ptr self, MarvoEnv_ptr env, SymbTable_ptr st);

// The first observable of the list (of Diag_Observable_ptr) whose name or
// activation name is name without its copy tag, or null.
Diag_Observable_ptr get_observable_by_name(MarvoEnv_ptr env, Slist_ptr observables, node_ptr name);
bool symb_is_observable(MarvoEnv_ptr env, Slist_ptr observables, node_ptr name);
// The sum of the costs of the twin-plant parameters' observables; -1 when
// they hold no list.
int get_total_observables_cost(MarvoEnv_ptr env);

// The observables of the file in reverse file order (an empty list for a
// file without any), or null after the error's message; with check and
// the hierarchy flattened, each must be valid in the environment's symbol
// table.
Slist_ptr Diag_parseObservablesFile(MarvoEnv_ptr env, const char* path, bool check);
// Destroys every observable of the list and the list (null is ignored).
void Diag_Observable_destroy_list(Slist_ptr observables);

#endif
