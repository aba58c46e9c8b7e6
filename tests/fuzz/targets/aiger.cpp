// Fuzz target: the AIGER reader, with the model loader and the cone
// reduction on every circuit it accepts. What it accepts must pass the
// structural check, write back in both forms and read back to the same
// circuit, and load as a model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "aig/graph/aiger.h"
#include "aig/model/coi.h"
#include "aig/model/model.h"

namespace {

struct Circuit {
  aiger* a = aiger_init();
  ~Circuit() { aiger_reset(a); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Circuit c;
  if (const char* e = aiger_read_from_string(c.a, text)) {
    if (*e == '\0') std::abort();
    return 0;
  }
  if (aiger_check(c.a) != nullptr) std::abort();
  std::string ascii, binary, again;
  if (!aiger_write_to_string(c.a, aiger_ascii_mode, ascii)) std::abort();
  if (!aiger_write_to_string(c.a, aiger_binary_mode, binary)) std::abort();
  Circuit from_ascii, from_binary;
  if (aiger_read_from_string(from_ascii.a, ascii) != nullptr) std::abort();
  if (!aiger_write_to_string(from_ascii.a, aiger_ascii_mode, again) || again != ascii) std::abort();
  if (aiger_read_from_string(from_binary.a, binary) != nullptr) std::abort();
  if (from_binary.a->ands.size() != c.a->ands.size() || from_binary.a->latches.size() != c.a->latches.size()) {
    std::abort();
  }
  brenlox::Model model(nullptr);
  if (!model.init_from_aiger(c.a)) std::abort();
  brenlox::Coi coi(&model);
  const brenlox::Model* reduced = coi.simplify({});
  if (reduced->inputs().size() > model.inputs().size()) std::abort();
  return 0;
}
