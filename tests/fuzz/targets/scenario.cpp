// Fuzz target: the scenario readers. The first byte picks the reader (a
// string, or a file), the rest (up to a NUL for the string) is the text.
// A read that fails must leave no tree; one that succeeds, a list of
// definitions of the scenario kinds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_env.h"
#include "hybrid/core/scenario/BrelanScenarioParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  MarvoEnv_ptr env = core.env();
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  int status = -1;
  core.protect([&] {
    status = data[0] % 2 == 0 ? BrelanScenarioParser_ReadScenarioFromString(env, text.c_str())
                              : BrelanScenarioParser_ReadScenarioFromFile(env, core.write_file(data + 1, size - 1));
  });
  node_ptr tree = BrelanScenarioParser_get_parsed();
  if ((status == 0) != (tree != Nil)) std::abort();
  for (node_ptr l = tree; l != Nil; l = cdr(l)) {
    if (node_get_type(l) != CONS) std::abort();
    const int kind = node_get_type(car(l));
    if (kind != SCEN_MS && kind != SCEN_MSC && kind != SCEN_ESMC && kind != SCEN_ABSTRACTION) std::abort();
  }
  return 0;
}
