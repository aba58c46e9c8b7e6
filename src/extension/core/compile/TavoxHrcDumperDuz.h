// The extension layer's model-language writer of module hierarchies. The
// extension layer's own types and sections are not written yet: it writes
// what the core's model-language writer writes.
#ifndef TELD_EXTENSION_CORE_COMPILE_TAVOXHRCDUMPERDUZ_H
#define TELD_EXTENSION_CORE_COMPILE_TAVOXHRCDUMPERDUZ_H

#include <cstdio>

#include "checker/core/hrc/dumpers/HrcDumperDuz.h"

typedef HrcDumperDuz_ptr TavoxHrcDumperDuz_ptr;

// A writer into file (not closed by the writer); HrcDumper_destroy frees it.
TavoxHrcDumperDuz_ptr TavoxHrcDumperDuz_create(MarvoEnv_ptr env, std::FILE* file);

#endif
