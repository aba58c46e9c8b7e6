// Entry point of teld: describes the tool, builds the environment, brings
// the packages up, runs the command phase and shuts everything down.
#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/cinit/cinitOptions.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "safety/core/sa/kesp.h"
#include "tool/core/TeldPkg.h"
#include "tool/shell/teldCmd.h"

#ifndef TELD_BUILD_DATE
#define TELD_BUILD_DATE "unknown"
#endif

namespace {

constexpr const char* kToolName = "teld";
constexpr const char* kToolVersion = "2.1.0";
constexpr const char* kToolPrompt = "teld > ";
constexpr const char* kToolWebsite = "https://teld.example.org";
constexpr const char* kToolEmail = "teld-users@teld.example.org";

// On the option registry: "batch" false, "traces_show_defines" false and
// "keep_single_value_vars" true, in this order.
void set_startup_options(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  unset_batch(opts);
  unset_show_defines_in_traces(opts);
  set_keep_single_value_vars(opts);
}

}  // namespace

void teld_dummy_init_quit_fun(MarvoEnv_ptr) {}

int teld_main_batch_fun(MarvoEnv_ptr) { return 0; }

void teld_main_banner_print(std::FILE* file) {
  std::fprintf(file, "*** This is %s %s (compiled on %s)\n", MarvoCore_get_tool_name(), MarvoCore_get_tool_version(),
               MarvoCore_get_build_date());
  std::fprintf(file, "*** For more information on %s see <%s>\n", MarvoCore_get_tool_name(), MarvoCore_get_website());
  std::fprintf(file, "*** For bug reports, or any comment, please send an email to <%s>.\n", MarvoCore_get_email());
  std::fprintf(file, "*** Copyright (c) 2026, the teld developers\n\n");
  CInit_BannerPrint_marvo_library(file);
  CInit_BannerPrint_bdx(file);
  CInit_BannerPrint_tinsat(file);
  std::fflush(nullptr);
}

namespace {

int teld_run_phases(int argc, char** argv) {
  MarvoCore_init_data();
  MarvoCore_set_tool_name(kToolName);
  MarvoCore_set_tool_version(kToolVersion);
  MarvoCore_set_prompt_string(kToolPrompt);
  MarvoCore_set_build_date(TELD_BUILD_DATE);
  MarvoCore_set_website(kToolWebsite);
  MarvoCore_set_email(kToolEmail);
  MarvoCore_set_linked_addons("");
  MarvoCore_set_banner_print_fun(teld_main_banner_print);
  MarvoCore_set_batch_fun(teld_main_batch_fun);

  MarvoEnv_ptr env = MarvoEnv_create();
  const MarvoPkgPair pairs[] = {
      {AddonsCore_Init, AddonsCore_Quit},
      {Tavox_Init, Tavox_Quit},
      {Brelan_init, Brelan_quit},
      {KESP_init, KESP_quit},
      {TeldPkg_Init, TeldPkg_Quit},
      {Cmd_init_cmd, Cmd_quit_cmd},
      {cinit_AddCmd, teld_dummy_init_quit_fun},
      {Opt_Cmd_init, teld_dummy_init_quit_fun},
      {Teld_Cmd_init, Teld_Cmd_quit},
  };
  MarvoCore_init(env, pairs, 9);
  MarvoCore_init_cmd_options(env);
  set_startup_options(env);
  brelan_utils_set_stutter_event_value(env, "__brelan_stutter__");

  int status = 0;
  if (MarvoCore_main(env, argc, argv, &status)) {
    MarvoCore_quit(env);
    MarvoEnv_destroy(env);
    return status;
  }
  // "quit -x": no shutdown. The managers stay as they are by intent, so the
  // process ends here, after its output, without the exit-time checks that
  // would report them.
  MarvoEnv_destroy(env);
  std::fflush(nullptr);
  std::_Exit(status & 0xff);
}

int teld_run(int argc, char** argv) {
  // A command that runs out of memory ends with its report and the shell
  // goes on; the packages coming up or going down have no command to end,
  // and the process ends as the checked allocator ends it.
  try {
    return teld_run_phases(argc, argv);
  } catch (const std::bad_alloc&) {
    error_out_of_memory_unsized();
  }
}

// Expressions are walked recursively all through the system, so a formula
// of a few thousand chained operators is deeper than the usual 8 MiB stack:
// the tool runs on a thread with a stack of its own, large enough for
// formulas far beyond any written by hand.
constexpr std::size_t kTeldStackBytes = std::size_t{1} << 30;

struct TeldArgs {
  int argc;
  char** argv;
  int status;
};

void* teld_thread(void* arg) {
  auto* a = static_cast<TeldArgs*>(arg);
  a->status = teld_run(a->argc, a->argv);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  TeldArgs args{argc, argv, 0};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kTeldStackBytes) != 0 ||
      pthread_create(&thread, &attr, teld_thread, &args) != 0) {
    // No room for the large stack: run on this one.
    return teld_run(argc, argv);
  }
  pthread_attr_destroy(&attr);
  // Signals (an interrupt, the shell's own) go to the tool's thread.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  pthread_join(thread, nullptr);
  return args.status;
}
