// The extension layer's model-language writer of module hierarchies.
#include "extension/core/compile/TavoxHrcDumperDuz.h"

TavoxHrcDumperDuz_ptr TavoxHrcDumperDuz_create(MarvoEnv_ptr env, std::FILE* file) {
  return HrcDumperDuz_create(env, file);
}
