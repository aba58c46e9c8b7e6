// Fuzz target: the AIGER reader's compressed path. The input is handed to
// the stream reader, which takes a gzip stream apart with the gzip program
// (without a shell) and reads what it gives; whatever the bytes, the read
// ends in a circuit that passes the structural check or in an error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "aig/graph/aiger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (in == nullptr) return 0;
  std::unique_ptr<aiger, void (*)(aiger*)> a(aiger_init(), aiger_reset);
  const char* error = aiger_read_from_file(a.get(), in);
  std::fclose(in);
  if (error == nullptr && aiger_check(a.get()) != nullptr) std::abort();
  return 0;
}
