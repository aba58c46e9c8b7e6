// GenericTrans: the base of transition relations, an environment object
// with the kind of partition its relation is kept in. TransType names the
// kinds by the names the option "partition_method" takes.
#ifndef TELD_CHECKER_CORE_TRANS_GENERICTRANS_H
#define TELD_CHECKER_CORE_TRANS_GENERICTRANS_H

#include "checker/core/utils/EnvObject.h"

typedef int TransType;
enum {
  TRANS_TYPE_INVALID = -1,
  TRANS_TYPE_MONOLITHIC = 0,
  TRANS_TYPE_THRESHOLD = 1,
  TRANS_TYPE_IWLS95 = 2,
};

// Exactly "Monolithic", "Threshold" or "Iwls95CP"; -1 for anything else.
TransType TransType_from_string(const char* name);
// "Unknown" for a kind outside the three.
const char* TransType_to_string(TransType type);

typedef struct GenericTrans_TAG* GenericTrans_ptr;
#define GENERIC_TRANS(x) (reinterpret_cast<GenericTrans_ptr>(x))

GenericTrans_ptr GenericTrans_create(MarvoEnv_ptr env, TransType type);
TransType GenericTrans_get_type(const GenericTrans_ptr self);

#endif
