// What one read of the native syntax shares between its scanner and its
// parser: the environment terms are built in, the line reached, the first
// error and the result.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_ENC_ZOLTREADERSTATE_H
#define TELD_EXTENSION_CORE_ZOLTRIX_ENC_ZOLTREADERSTATE_H

#include <string>

#include "smt/api/zoltrix.h"

struct ZoltReaderState {
  zolt_env env;
  zolt_term result = zolt_error_term;
  int line = 1;
  // Empty while the read goes well; the first error wins.
  std::string error;
  void fail(const std::string& why) {
    if (error.empty()) error = std::to_string(line) + ": " + why;
  }
};

#endif
