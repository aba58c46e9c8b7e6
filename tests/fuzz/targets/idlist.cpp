// Fuzz target: the identifier-list parser, on a string and on a stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "checker/core/parser/idlist/ParserIdList.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  const std::string text(reinterpret_cast<const char*>(data), size);
  ParserIdList_ptr parser = ParserIdList_create(core.env());
  // The string form ends at the first NUL byte while the file below gets all the bytes: for a,
  // NUL, b this call sees only "a". Parse results are ignored in both.
  core.protect([&] { ParserIdList_parse_from_string(parser, text.c_str()); });
  // The same parser is used twice, so it is reset before the stream is read.
  ParserIdList_reset(parser);
  std::FILE* f = std::fopen(core.write_file(data, size), "rb");
  if (f != nullptr) {
    core.protect([&] { ParserIdList_parse_from_file(parser, f); });
    std::fclose(f);
  }
  ParserIdList_destroy(parser);
  return 0;
}
