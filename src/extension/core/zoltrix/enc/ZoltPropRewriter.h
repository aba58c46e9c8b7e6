// ZoltPropRewriter: the property rewriter of the SMT engines. It moves the
// input variables and next-state values of an invariant or LTL property
// into fresh monitor variables of a layer of its own, as the core's
// rewriter does, commits that layer to an SMT encoder (and optionally to a
// second one) and builds only the scalar FSM of the rewritten property.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_ENC_ZOLTPROPREWRITER_H
#define TELD_EXTENSION_CORE_ZOLTRIX_ENC_ZOLTPROPREWRITER_H

#include "checker/core/prob/prop/PropRewriter.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "kit/Owned.h"

typedef struct ZoltPropRewriter_TAG* ZoltPropRewriter_ptr;
#define ZOLT_PROP_REWRITER(x) (reinterpret_cast<ZoltPropRewriter_ptr>(x))

// force: rewrite even a property that does not need it. other_enc may be
// null. The rewriter owns neither encoder.
ZoltPropRewriter_ptr ZoltPropRewriter_create(MarvoEnv_ptr env, Prop_ptr prop, WffRewriteMethod method, bool force,
                                             ZoltEnc_ptr enc, ZoltEnc_ptr other_enc);
// Takes the monitor layer out of both SMT encoders, the BDD and boolean
// encodings and the symbol table. As with the core's rewriter, the
// original property must have been updated first unless an error report
// is unwinding.
void ZoltPropRewriter_destroy(ZoltPropRewriter_ptr self);

// Holds a rewriter until the end of the scope, so that its layer goes on
// every path, an error report between rewrite and destruction included;
// release() hands it over.
using ZoltPropRewriterGuard = teld::Owned<ZoltPropRewriter_destroy>;

#endif
