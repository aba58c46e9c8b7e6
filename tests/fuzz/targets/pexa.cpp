// Fuzz target: the Pexa readers. The first byte picks the reader (a model
// file, strict or lax; a command string as it is, or after the prefix of
// an LTL, HRELTL or INIT command), the rest (up to a NUL for the strings)
// is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "checker/core/opt/OptsHandler.h"
#include "fuzz_env.h"
#include "hybrid/core/parser/BrelanParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  MarvoEnv_ptr env = core.env();
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* s = text.c_str();
  node_ptr tree = nullptr;
  const int pick = data[0] % 6;
  OptsHandler_set_bool_option_value(core.opts(), "parser_is_lax", pick == 1);
  core.protect([&] {
    switch (pick) {
      case 0:
      case 1:
        BrelanParser_ReadPexaFromFile(env, core.write_file(data + 1, size - 1), &tree);
        break;
      case 2:
        BrelanParser_ReadCmdFromString(env, s, nullptr, nullptr, &tree);
        break;
      case 3:
        BrelanParser_ReadCmdFromString(env, s, "LTLWFF ", nullptr, &tree);
        break;
      case 4:
        BrelanParser_ReadCmdFromString(env, s, "HRELTLWFF ", nullptr, &tree);
        break;
      default:
        BrelanParser_ReadCmdFromString(env, s, "INIT ", ";", &tree);
        break;
    }
  });
  OptsHandler_set_bool_option_value(core.opts(), "parser_is_lax", false);
  return 0;
}
