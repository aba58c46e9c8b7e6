// The walkers through which the hybrid node kinds (8000 to 8014) take part
// in flattening, dependency computation and type checking. The hybrid
// compile package registers them; they are created and destroyed here.
#ifndef TELD_HYBRID_CORE_COMPILE_BRELANCOMPILEWALKERS_H
#define TELD_HYBRID_CORE_COMPILE_BRELANCOMPILEWALKERS_H

#include "checker/core/cinit/MarvoEnv.h"

#define BRELAN_FLATTENER_NAME "BRELAN FLATTENER"
#define BRELAN_DEPENDENCY_NAME "BRELAN DEPENDENCY"
#define BRELAN_CHECKER_NAME "BRELAN CHECKER"

typedef struct FlattenerBrelan_TAG* FlattenerBrelan_ptr;
typedef struct DependencyBrelan_TAG* DependencyBrelan_ptr;
typedef struct CheckerBrelan_TAG* CheckerBrelan_ptr;

// The flattener of SYNC, WEAK and DER (the other hybrid kinds are no
// expressions), for the master flattener "+=_flattener".
FlattenerBrelan_ptr FlattenerBrelan_create(MarvoEnv_ptr env);
void FlattenerBrelan_destroy(FlattenerBrelan_ptr self);
// der(x) depends on what x depends on; for the master under "+>_dependency".
DependencyBrelan_ptr DependencyBrelan_create(MarvoEnv_ptr env);
void DependencyBrelan_destroy(DependencyBrelan_ptr self);
// The type checker of synchronisations, flows, urgency and der, for a
// symbol table's type checker.
CheckerBrelan_ptr CheckerBrelan_create(MarvoEnv_ptr env);
void CheckerBrelan_destroy(CheckerBrelan_ptr self);

#endif
