// Fuzz target: the QCT contract-language readers. The first byte picks the
// reader (specification or formula, from a string or a file, property
// identifiers, parameter assignments), the rest (up to a NUL) is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_env.h"
#include "tool/core/parser/TeldParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  MarvoEnv_ptr env = core.env();
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* s = text.c_str();
  core.protect([&] {
    switch (data[0] % 6) {
      case 0:
        TeldParser_ReadQCTFromString(env, s, 0);
        break;
      case 1:
        TeldParser_ReadQCTFromString(env, s, 1);
        break;
      case 2:
        TeldParser_ReadPropIdsFromString(env, s);
        break;
      case 3:
        TeldParser_ReadParamAssignmentsFromString(env, s);
        break;
      case 4:
        TeldParser_ReadQCTFromFile(env, core.write_file(data + 1, size - 1), 0);
        break;
      default:
        TeldParser_ReadParamAssignmentFromFile(env, core.write_file(data + 1, size - 1));
        break;
    }
  });
  return 0;
}
