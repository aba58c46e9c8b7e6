// What an environment's logger writes while a piece of code runs: the
// logger's stream is swapped for a temporary file and put back after.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "teld_test_files.h"

template <typename Body>
std::string teld_logged(MarvoEnv_ptr env, Body&& body) {
  OStream_ptr out = Logger_get_ostream(MarvoEnv_get_logger(env));
  // Taken out, not closed, then put back.
  std::FILE* held = OStream_reset_stream(out);
  std::FILE* f = std::tmpfile();
  OStream_set_stream(out, f);
  body();
  OStream_reset_stream(out);
  OStream_set_stream(out, held);
  std::string text = teld_read_back(f);
  std::fclose(f);
  return text;
}
