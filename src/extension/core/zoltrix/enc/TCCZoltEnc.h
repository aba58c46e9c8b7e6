// TCCZoltEnc: an SMT encoder that carries, beside its solver environment, a
// literal-consistency checker over that environment, for callers that
// assume and retract theory literals one at a time.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_ENC_TCCZOLTENC_H
#define TELD_EXTENSION_CORE_ZOLTRIX_ENC_TCCZOLTENC_H

#include "extension/core/zoltrix/enc/ZoltEnc.h"

typedef struct TCCZoltEnc_TAG* TCCZoltEnc_ptr;
#define TCC_ZOLT_ENC(x) (reinterpret_cast<TCCZoltEnc_ptr>(x))

// flag is handed to the checker's creation, which ignores it.
TCCZoltEnc_ptr TCCZoltEnc_create(BddEnc_ptr bdd_enc, int flag);
void TCCZoltEnc_destroy(TCCZoltEnc_ptr self);
zolt_tcc_env TCCZoltEnc_get_tcc_environment(TCCZoltEnc_ptr self);
zolt_env TCCZoltEnc_get_zolt_environment(TCCZoltEnc_ptr self);
// The term lives in the solver environment the checker shares.
zolt_term TCCZoltEnc_expr_to_term(TCCZoltEnc_ptr self, node_ptr expr);

#endif
