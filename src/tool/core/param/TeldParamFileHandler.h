// The handler of a parameter-assignment text: a table from concrete
// parameter names to value expressions, the instance path the instantiator
// is in, and the names looked up, missing or not required.
#ifndef TELD_TOOL_CORE_PARAM_TELDPARAMFILEHANDLER_H
#define TELD_TOOL_CORE_PARAM_TELDPARAMFILEHANDLER_H

#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"

typedef struct TeldParamFileHandler_TAG* TeldParamFileHandler_ptr;

// From the parsed assignment nodes (x = v, possibly with for clauses), in
// text order; later entries for a name replace earlier ones. The list is
// the handler's and is destroyed; the nodes stay as they were. A range or
// clause bound that is not a number is an error.
TeldParamFileHandler_ptr TeldParamFileHandler_create(MarvoEnv_ptr env, Olist_ptr assignments);
// The same from a cons list of assignment nodes, which stays the caller's.
TeldParamFileHandler_ptr TeldParamFileHandler_create_from_cons(MarvoEnv_ptr env, node_ptr assignments);
// Table and sets copied; the same context.
TeldParamFileHandler_ptr TeldParamFileHandler_copy(TeldParamFileHandler_ptr self);
void TeldParamFileHandler_destroy(TeldParamFileHandler_ptr self);

// Normalised concrete name -> value expression, owned by the handler.
hash_ptr TeldParamFileHandler_get_param_assoc(TeldParamFileHandler_ptr self);

// Where the text was read, for the messages about its assignments: the
// file of -I (is_file), or the text of -p itself.
void TeldParamFileHandler_set_source(TeldParamFileHandler_ptr self, const char* source, bool is_file);
// The start of a message about the assignment of name (a key of the
// table): "file F: line N: " for the -I file, "-p \"TEXT\": " for -p; empty
// when the source was not set.
std::string TeldParamFileHandler_get_origin(TeldParamFileHandler_ptr self, node_ptr name);

// The instance path (a.b, s[1]), null at the system level.
node_ptr TeldParamFileHandler_get_context(TeldParamFileHandler_ptr self);
void TeldParamFileHandler_set_context(TeldParamFileHandler_ptr self, node_ptr context);
void TeldParamFileHandler_add_instance_to_context(TeldParamFileHandler_ptr self, node_ptr instance);
void TeldParamFileHandler_pop_context(TeldParamFileHandler_ptr self);

// A new table, the caller's, from the bare parameter names of params to
// the values the text gives them in the context (inside instance when
// one is given); the entries found are marked used.
hash_ptr TeldParamFileHandler_get_subinst_parameters(TeldParamFileHandler_ptr self, Set_t params, node_ptr instance);
// connections: cons list of EQDEF(parameter, value) set by the parent's
// connections; a parameter also in assigned (from the call above) is an
// error.
void TeldParamFileHandler_check_subinst_assignments(TeldParamFileHandler_ptr self, hash_ptr assigned,
                                                    node_ptr connections);
// A new set of the table's names that were never looked up.
Set_t TeldParamFileHandler_get_unused_params(TeldParamFileHandler_ptr self);

// Parameters the specification requires and the text lacks; members may
// denote ranges (x[0..3]). The handler owns the set; setting one releases
// the previous set.
Set_t TeldParamFileHandler_get_not_found_parameters(TeldParamFileHandler_ptr self);
void TeldParamFileHandler_set_not_found_parameters(TeldParamFileHandler_ptr self, Set_t set);
// The concrete name leaves the set; a range that held it is split into
// what remains of it.
void TeldParamFileHandler_remove_from_not_founds(TeldParamFileHandler_ptr self, node_ptr name);
// Separated by ", ", ranges as written when compact, else each name they
// denote. No line end.
void TeldParamFileHandler_print_not_found_parameters(TeldParamFileHandler_ptr self, std::FILE* file, bool compact);

// name, in the current context, needs no entry: a connection sets it.
void TeldParamFileHandler_add_not_required_parameter(TeldParamFileHandler_ptr self, node_ptr name);
Set_t TeldParamFileHandler_get_not_required_parameters(TeldParamFileHandler_ptr self);

// The table as name = value, separated by ", ", in text order. No line
// end.
void TeldParamFileHandler_print_assignments(TeldParamFileHandler_ptr self, std::FILE* file);

#endif
