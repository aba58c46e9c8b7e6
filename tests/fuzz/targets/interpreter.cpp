// Fuzz target: the command interpreter. Every line of the input is run
// through it (splitting at ";", quotes, comments, aliases and their loops,
// "$" variables), each in a protected region of its own, in one shell of
// the process whose commands are limited to those that touch no file:
// alias, unalias, set, unset, time, usage and which, and "echo" and "rec"
// that only count their words. A shell escape reaches the stub below,
// never a shell.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/shell/cmd/cmdInt.h"
#include "checker/core/utils/avl.h"
#include "checker/core/utils/StreamMgr.h"
#include "fuzz_env.h"

// The interpreter hands a line that begins with the shell character to
// system(): in this process that runs nothing.
extern "C" int system(const char*) { return 0; }

namespace {

long g_words = 0;

int count_words(MarvoEnv_ptr, int argc, const char**) {
  g_words += argc;
  return 0;
}

MarvoEnv_ptr shell() {
  static MarvoEnv_ptr env = [] {
    std::freopen("/dev/null", "w", stdout);
    MarvoCore_init_data();
    MarvoCore_set_tool_name("teld");
    MarvoEnv_ptr e = MarvoEnv_create();
    const MarvoPkgPair pairs[] = {
        {Cmd_init_cmd, Cmd_quit_cmd}, {cinit_AddCmd, [](MarvoEnv_ptr) {}}, {Opt_Cmd_init, [](MarvoEnv_ptr) {}}};
    MarvoCore_init(e, pairs, 3);
    unset_batch(OptsHandler_get_instance(e));
    const char* keep[] = {"alias", "unalias", "set", "unset", "time", "usage", "which", nullptr};
    Cmd_CommandRemoveAllBut(e, keep);
    Cmd_CommandAdd(e, "echo", count_words, 0, true);
    Cmd_CommandAdd(e, "rec", count_words, 0, true);
    fuzz::quiet_streams(e);
    return e;
  }();
  return env;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MarvoEnv_ptr env = shell();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    Cmd_SecureCommandExecute(env, line.c_str());
    start = end + 1;
  }
  // The aliases one input defined stay out of the next.
  std::vector<std::string> names;
  avl_generator* gen = nullptr;
  char* key = nullptr;
  void* value = nullptr;
  avl_foreach_item(cmd_alias_table(env), gen, AVL_FORWARD, &key, &value) { names.emplace_back(key); }
  for (const std::string& name : names) {
    char* k = const_cast<char*>(name.c_str());
    void* old = nullptr;
    if (avl_delete(cmd_alias_table(env), &k, &old)) CmdAliasFree(old);
  }
  return 0;
}
