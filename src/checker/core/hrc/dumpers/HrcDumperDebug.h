// HrcDumperDebug: writes the name of every snippet the dump walk emits,
// one per line with its begin and end marks, to inspect the walk.
#ifndef TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPERDEBUG_H
#define TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPERDEBUG_H

#include "checker/core/hrc/dumpers/HrcDumper.h"

typedef struct HrcDumperDebug_TAG* HrcDumperDebug_ptr;
#define HRC_DUMPER_DEBUG(x) (reinterpret_cast<HrcDumperDebug_ptr>(x))

HrcDumperDebug_ptr HrcDumperDebug_create(MarvoEnv_ptr env, std::FILE* file);

#endif
