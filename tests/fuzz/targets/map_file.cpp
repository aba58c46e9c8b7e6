// Fuzz target: the implementation mapping file of the contract commands,
// read against a small specification of one system and two leaves (the
// first byte picks whether missing leaves are warnings or errors). A map
// that reads names only leaves of the specification; every other input is
// a report of the reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/checks/TeldImplementation.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/parser/TeldParser.h"
#include "fuzz_env.h"

namespace {

const char* const kSpec =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G out;\n"
    "REFINEMENT\n"
    "  SUB s1 : first;\n"
    "  SUB s2 : second;\n"
    "  CONNECTION s1.i := cmd;\n"
    "  CONNECTION s2.i := s1.o;\n"
    "  CONNECTION out := s2.o;\n"
    "  CONTRACT c REFINEDBY s1.a, s2.a;\n"
    "COMPONENT first\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : TRUE; guarantee : G (i -> o);\n"
    "COMPONENT second\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : TRUE; guarantee : G (i -> o);\n";

// One contract environment with the specification compiled, for every run
// of the process; the streams write to /dev/null.
struct World {
  MarvoEnv_ptr env = MarvoEnv_create();
  ErrorMgr_ptr errors = nullptr;
  TeldSpec_ptr spec = nullptr;
  World() {
    std::freopen("/dev/null", "w", stdout);
    CInit_init(env);
    fuzz::quiet_streams(env);
    unset_batch(static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER)));
    Tavox_Init(env);
    Hreltl_Init(env);
    TeldPkg_Init(env);
    errors = static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    int status = -1;
    ErrorMgr_protect(errors, [&] { status = TeldParser_ReadQCTFromString(env, kSpec, 0); });
    if (status != 0) std::abort();
    spec = TeldCompile_compile(TeldSpec_create(env), teld_parsed);
    if (spec == nullptr) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static World world;
  std::FILE* in = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "r");
  if (in == nullptr) return 0;
  hash_ptr map = nullptr;
  const bool read =
      ErrorMgr_protect(world.errors, [&] { map = Teld_read_component_impl_file(world.spec, in, data[0] % 2 == 0); });
  std::fclose(in);
  if (!read) return 0;
  if (map == nullptr) std::abort();
  assoc_foreach(
      map,
      [](void* key, void* value, void* arg) -> assoc_retval {
        TeldComponent_ptr comp = TeldSpec_get_component(static_cast<TeldSpec_ptr>(arg), static_cast<node_ptr>(key));
        if (comp == nullptr || !TeldComponent_is_leaf(comp) || value == nullptr) std::abort();
        return ASSOC_CONTINUE;
      },
      world.spec);
  free_assoc(map);
  return 0;
}
