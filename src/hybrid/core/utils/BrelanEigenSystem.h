// The eigen system of a dynamics matrix: its eigenvalues (complex pairs)
// with their eigenvectors, and their classification. The eigenvalues would
// come from a numeric eigen solver, which is not linked: creating a system
// always ends in an error, so the other operations only meet empty tables.
#ifndef TELD_HYBRID_CORE_UTILS_BRELANEIGENSYSTEM_H
#define TELD_HYBRID_CORE_UTILS_BRELANEIGENSYSTEM_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Pair.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

typedef struct BrelanEigenSystem_TAG* BrelanEigenSystem_ptr;
typedef struct BrelanEigenpair_TAG* BrelanEigenpair_ptr;

// Reports "Cannot compute the eigensystem without linking the LAPACK
// library!" as an internal error (after releasing what it allocated); it
// does not return.
BrelanEigenSystem_ptr BrelanEigenSystem_create(MarvoEnv_ptr env, ZoltEnc_ptr encoder, node_ptr** matrix, int n,
                                               bool numerically_sound);
void BrelanEigenSystem_destroy(BrelanEigenSystem_ptr self);
// 0 for a zero eigenvalue; 2 for one with a non-zero imaginary part, or
// with an eigenvector of a non-zero imaginary part; else 1 (real).
int BrelanEigenSystem_get_type(BrelanEigenSystem_ptr self, Pair_ptr eigenvalue, Pair_ptr eigenvector);

// Iteration over the (eigenvalue, eigenvector) pairs.
BrelanEigenpair_ptr BrelanEigenSystem_get_first(BrelanEigenSystem_ptr self);
bool BrelanEigenpair_is_end(BrelanEigenpair_ptr iter);
void BrelanEigenpair_next(BrelanEigenpair_ptr iter);
void BrelanEigenpair_elements(BrelanEigenpair_ptr iter, Pair_ptr* eigenvalue, Pair_ptr* eigenvector);
void BrelanEigenpair_destroy(BrelanEigenpair_ptr iter);

// What BrelanEigenSystem_create allocates before it reports, for the tests
// that check it is released: the record alone, with an empty table.
BrelanEigenSystem_ptr brelan_eigen_system_alloc(MarvoEnv_ptr env, ZoltEnc_ptr encoder, node_ptr** matrix, int n);

#endif
