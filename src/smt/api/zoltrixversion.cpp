// The source-revision identifier of the flat interface, kept apart so that
// only this file is rebuilt when the revision changes.

#include "smt/api/zoltrix.h"
#include "smt/terms/utils/build_info.h"

extern "C" const char* zolt_get_version_id(void) { return ZOLT_REVISION; }
