// The record of Hreltl, and helpers the package's files share.
#ifndef TELD_HYBRID_CORE_HRELTL_HRELTL_PRIVATE_H
#define TELD_HYBRID_CORE_HRELTL_HRELTL_PRIVATE_H

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/hrc/HrcNode_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/hreltl/Hreltl.h"

struct Hreltl_TAG {
  HrcNode_TAG parent;
  Olist_ptr properties;  // BRELAN_HRELTLSPEC nodes (shared)
  int fragment;
};

inline ErrorMgr_ptr hreltl_errmgr(MarvoEnv_ptr env) { return MarvoEnv_get_error_mgr(env); }

#endif
