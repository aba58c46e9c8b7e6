// BoolEncClient: the abstract base of the encodings that sit over a boolean
// encoding (the BDD and BE encodings).
#ifndef TELD_CHECKER_CORE_ENC_BOOLENCCLIENT_H
#define TELD_CHECKER_CORE_ENC_BOOLENCCLIENT_H

#include "checker/core/enc/BaseEnc.h"

typedef struct BoolEncClient_TAG* BoolEncClient_ptr;
typedef struct BoolEnc_TAG* BoolEnc_ptr;
#define BOOL_ENC_CLIENT(x) (reinterpret_cast<BoolEncClient_ptr>(x))

BoolEnc_ptr BoolEncClient_get_bool_enc(const BoolEncClient_ptr self);
void BoolEncClient_destroy(BoolEncClient_ptr self);

#endif
