// Fuzz target: the model-language readers of strings and command files.
// The first byte picks the reader, the rest (up to a NUL) is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "checker/core/parser/parser.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  MarvoEnv_ptr env = core.env();
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* s = text.c_str();
  node_ptr tree = Nil;
  core.protect([&] {
    switch (data[0] % 7) {
      case 0:
        Parser_ReadSimpExprFromString(env, s, &tree);
        break;
      case 1:
        Parser_ReadNextExprFromString(env, s, &tree);
        break;
      case 2:
        Parser_ReadTypeFromString(env, s, &tree);
        break;
      case 3:
        Parser_ReadIdentifierExprFromString(env, s, &tree);
        break;
      case 4: {
        const char* argv[2] = {nullptr, s};
        Parser_ReadCmdFromString(env, 2, argv, "", ";\n", &tree);
        break;
      }
      case 5:
        Parser_ReadCmdFromFile(env, core.write_file(data + 1, size - 1), &tree);
        break;
      default:
        Parser_ReadNextExprFromFile(env, core.write_file(data + 1, size - 1), &tree);
        break;
    }
  });
  return 0;
}
