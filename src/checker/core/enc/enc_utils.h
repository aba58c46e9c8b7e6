// Ordering groups built from a list of names (an ordering file) or by the
// static order heuristic.
#ifndef TELD_CHECKER_CORE_ENC_ENC_UTILS_H
#define TELD_CHECKER_CORE_ENC_ENC_UTILS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/enc/OrdGroups.h"
#include "checker/core/enc/bool/BoolEnc.h"

typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;

// Groups in list order: a boolean variable or bit gets a group of its own,
// any other variable one group of its bits (or, when some of its bits are
// grouped already, one group per bit). Undeclared and repeated names are
// warned about and skipped.
OrdGroups_ptr enc_utils_create_vars_ord_groups(BoolEnc_ptr bool_enc, NodeList_ptr names);

// The groups of an ordering file; empty groups for a null or empty name.
// A file that cannot be opened is a fatal report of the error manager.
OrdGroups_ptr enc_utils_parse_ordering_file(MarvoEnv_ptr env, const char* file_name, BoolEnc_ptr bool_enc);

// The static heuristic "basic": variables that share predicates of the
// hierarchy are placed next to each other, kinds ordered and bits
// interleaved as the option "vars_order_type" says, one group per boolean
// variable. Adds the groups to the given (empty) ones.
void enc_utils_static_order_groups(FlatHierarchy_ptr hierarchy, BoolEnc_ptr bool_enc, OrdGroups_ptr groups);

#endif
