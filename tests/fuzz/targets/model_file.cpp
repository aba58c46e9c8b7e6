// Fuzz target: the model-file reader, on a file holding the input, once in
// strict and once in lax mode (lax mode runs the error-recovery rules).
#include <cstddef>
#include <cstdint>

#include "checker/core/opt/OptsHandler.h"
#include "checker/core/parser/parser.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  const char* path = core.write_file(data, size);
  if (path == nullptr) return 0;
  for (bool lax : {false, true}) {
    OptsHandler_set_bool_option_value(core.opts(), "parser_is_lax", lax);
    core.protect([&] { Parser_ReadDUZFromFile(core.env(), path); });
  }
  OptsHandler_set_bool_option_value(core.opts(), "parser_is_lax", false);
  return 0;
}
