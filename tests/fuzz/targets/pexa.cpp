// Fuzz target: the Pexa readers. The first byte picks the reader (a model
// file, strict or lax; a command string as it is, or after the prefix of
// an LTL, HRELTL or INIT command), the rest (up to a NUL for the strings)
// is the text. A model file that reads is then checked as the hybrid
// implementation of the leaf Leaf of a small specification, by bounded
// model checking, so that the compiler, the discretisation and the engine
// below the reader see what it lets through.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "extension/core/zoltrix/tavox.h"
#include "fuzz_env.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/parser/BrelanParser.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/parser/TeldParser.h"
#include "tool/shell/TeldCmdOpts.h"
#include "tool/shell/teldCmdImpl.h"

namespace {

// The leaf a model file implements: the module Leaf with the input x, the
// output y and a clock, as tests/e2e's hybrid implementations have it.
const char* const kSpec =
    "COMPONENT Leaf system\n"
    "INTERFACE\n"
    "  INPUT PORT x : boolean;\n"
    "  OUTPUT PORT y : boolean;\n"
    "  CONTRACT after_step assume : TRUE; guarantee : G ((x & X TRUE) -> X y);\n"
    "  CONTRACT always_next assume : TRUE; guarantee : G (x -> X y);\n";

// One contract environment in hybrid time with the specification
// compiled, for every run of the process; the streams write to /dev/null.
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
    TeldPkg_state_env_init(env);
    errors = static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
    int status = -1;
    ErrorMgr_protect(errors, [&] { status = TeldParser_ReadQCTFromString(env, kSpec, 0); });
    if (status != 0) std::abort();
    spec = TeldCompile_compile(TeldSpec_create(env), teld_parsed);
    if (spec == nullptr) std::abort();
    // The leaf's environment compiles the text again, as after -i.
    TeldCmdState_set_qct_text(TeldEnv_get_cmd_state(env), kSpec);
  }
};

// The implementation check of every contract of Leaf on the model file;
// a report of a fault of the model ends it, anything else is a finding.
void check_implementation(fuzz::CoreEnv& core, const uint8_t* data, size_t size) {
  static World world;
  const char* file = core.write_file(data, size);
  if (file == nullptr) return;
  ErrorMgr_protect(world.errors, [&] {
    teld_cmd_check_leaf(world.spec, "Leaf", nullptr, TeldEngine::Bmc, 3, -1, TELD_CMD_LEAVES_IMPLEMENTATION, nullptr,
                        nullptr, file);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  MarvoEnv_ptr env = core.env();
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* s = text.c_str();
  node_ptr tree = nullptr;
  const int pick = data[0] % 6;
  OptsHandler_set_bool_option_value(core.opts(), "parser_is_lax", pick == 1);
  int status = 1;
  core.protect([&] {
    switch (pick) {
      case 0:
      case 1:
        status = BrelanParser_ReadPexaFromFile(env, core.write_file(data + 1, size - 1), &tree);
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
  if (pick == 0 && status == 0 && tree != nullptr) check_implementation(core, data + 1, size - 1);
  return 0;
}
