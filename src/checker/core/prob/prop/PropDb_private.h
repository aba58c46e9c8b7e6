// Record and helpers of PropDbAccessor for the property databases of upper
// layers (see object_private.h for the convention).
#ifndef TELD_CHECKER_CORE_PROB_PROP_PROPDB_PRIVATE_H
#define TELD_CHECKER_CORE_PROB_PROP_PROPDB_PRIVATE_H

#include "checker/core/prob/ProblemDbAccessor_private.h"
#include "checker/core/prob/prop/PropDb.h"

// Lets a derived property database reuse the base record and override two of its operations. The
// record keeps creation and whole-database verification as function pointers of the types below,
// and the lower-case functions have the matching signatures.
typedef int (*PropDbAccessor_prop_create_and_add_fun)(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr formula,
                                                      PropType type);
typedef void (*PropDbAccessor_verify_all_fun)(PropDbAccessor_ptr self);

struct PropDbAccessor_TAG {
  // Stays the first member, so that a PropDbAccessor_ptr cast to the parent's pointer type
  // addresses this part.
  ProblemDbAccessor_TAG parent;
  int print_fmt;  // PROP_PRINT_FMT_TABULAR or PROP_PRINT_FMT_XML
  PropDbAccessor_prop_create_and_add_fun prop_create_and_add;
  PropDbAccessor_verify_all_fun verify_all;
};

void prop_db_accessor_init(PropDbAccessor_ptr self, ProblemDb_ptr db, int64_t mask);
void prop_db_accessor_deinit(PropDbAccessor_ptr self);
int prop_db_accessor_prop_create_and_add(PropDbAccessor_ptr self, SymbTable_ptr st, node_ptr formula, PropType type);
void prop_db_accessor_verify_all(PropDbAccessor_ptr self);

#endif
