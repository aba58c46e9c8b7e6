// Fuzz target: the variable-ordering file parser, on a string and on a
// stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "checker/core/parser/ord/ParserOrd.h"
#include "fuzz_env.h"

// Runs one parser object over the same input twice, first as a string and then as a stream, with a
// reset between the passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  const std::string text(reinterpret_cast<const char*>(data), size);
  ParserOrd_ptr parser = ParserOrd_create(core.env());
  // The string ends at its first zero byte, while the stream pass is given all size bytes.
  core.protect([&] { (void)ParserOrd_parse_from_string(parser, text.c_str()); });
  ParserOrd_reset(parser);
  std::FILE* f = std::fopen(core.write_file(data, size), "rb");
  if (f != nullptr) {
    core.protect([&] { (void)ParserOrd_parse_from_file(parser, f); });
    std::fclose(f);
  }
  ParserOrd_destroy(parser);
  return 0;
}
