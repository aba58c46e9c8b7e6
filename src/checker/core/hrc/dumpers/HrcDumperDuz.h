// HrcDumperDuz: writes a module-instance tree as model-language text that
// the parser reads back, one module definition per module type.
#ifndef TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPERDUZ_H
#define TELD_CHECKER_CORE_HRC_DUMPERS_HRCDUMPERDUZ_H

#include "checker/core/hrc/dumpers/HrcDumper.h"

typedef struct HrcDumperDuz_TAG* HrcDumperDuz_ptr;
#define HRC_DUMPER_DUZ(x) (reinterpret_cast<HrcDumperDuz_ptr>(x))

HrcDumperDuz_ptr HrcDumperDuz_create(MarvoEnv_ptr env, std::FILE* file);

#endif
