// The twin plant the diagnosability targets read their files against: a
// small model whose two copies are the instances twin_L and twin_R of one
// module, read and flattened once in each environment of the run.
#ifndef TELD_TESTS_FUZZ_DIAG_TWIN_ENV_H
#define TELD_TESTS_FUZZ_DIAG_TWIN_ENV_H

#include <cstdint>
#include <cstring>

#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/parser/parser.h"
#include "fuzz_env.h"

namespace fuzz {

// Flattens the twin model into the core's current environment when it
// has not been yet; false when it could not be.
inline bool diag_twin_plant(CoreEnv& core) {
  static MarvoEnv_ptr flattened = nullptr;
  static bool ok = false;
  // A rebuilt environment may sit at the old one's address: its fresh
  // build state tells it apart.
  if (flattened == core.env() && (!ok || cmp_struct_get_flatten_hrc(cmps))) return ok;
  flattened = core.env();
  static const char* kModel =
      "MODULE plant\n"
      "VAR x : boolean; fault : boolean; s : 0..3; w : unsigned word[3];\n"
      "FROZENVAR p : boolean;\n"
      "IVAR i : boolean;\n"
      "DEFINE d := x & fault; di := i & x;\n"
      "ASSIGN init(fault) := FALSE;\n"
      "MODULE main\n"
      "VAR twin_L : plant; twin_R : plant;\n";
  const char* path = core.write_file(reinterpret_cast<const uint8_t*>(kModel), std::strlen(kModel));
  int status = -1;
  ok = path != nullptr && core.protect([&] {
    status = Parser_ReadDUZFromFile(core.env(), path);
    if (status == 0) status = CompileFlatten_flatten_duz(core.env(), true);
  }) && status == 0;
  return ok;
}

}  // namespace fuzz

#endif
