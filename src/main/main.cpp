// Entry point of teld: describes the tool, builds the environment, brings
// the packages up, runs the command phase and shuts everything down.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/cinit/cinitOptions.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "safety/core/sa/kesp.h"
#include "tool/core/TeldPkg.h"
#include "kit/OutputFile.h"
#include "kit/StackRoom.h"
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

// The exit status, once the last output is out: a run that lost some of
// it (standard output on a full device) does not end as one that did not.
int with_output_written(int status) {
  OStream_check_written(stdout);
  return OStream_write_error() != 0 && status == 0 ? 1 : status;
}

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
    return with_output_written(status);
  }
  // "quit -x": no shutdown. The managers stay as they are by intent, so the
  // process ends here, after its output, without the exit-time checks that
  // would report them.
  MarvoEnv_destroy(env);
  status = with_output_written(status);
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
// formulas far beyond any written by hand. Under a limit of the address
// space (ulimit -v) the stack takes at most an eighth of it, the heap the
// rest; what nests deeper than the stack holds is abandoned as a command
// out of memory is (kit/StackRoom.h).
constexpr std::size_t kTeldStackBytes = std::size_t{1} << 30;
constexpr std::size_t kLeastThreadStack = std::size_t{4} << 20;

std::size_t stack_bytes_wanted() {
  std::size_t want = kTeldStackBytes;
  struct rlimit as;
  if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY && as.rlim_cur / 8 < want) {
    want = static_cast<std::size_t>(as.rlim_cur / 8);
  }
  want &= ~((std::size_t{1} << 20) - 1);
  return want < kLeastThreadStack ? kLeastThreadStack : want;
}

// A walk that runs the stack out where no check covers it ends teld with
// a report and status 1, the staged outputs removed, rather than with a
// crash; any other fault keeps its default action. Not under the address
// sanitizer, which reports an overflow itself.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TELD_MAIN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TELD_MAIN_ASAN 1
#endif

char overflow_report[200];
std::size_t overflow_report_length = 0;
std::uintptr_t guard_low = 0;   // faults at addresses from here ...
std::uintptr_t guard_high = 0;  // ... to here ran the stack out

void on_fault(int signo, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (at >= guard_low && at < guard_high) {
    ssize_t ignored = ::write(STDERR_FILENO, overflow_report, overflow_report_length);
    (void)ignored;
    teld::StagedNames::remove_now();
    ::_exit(1);
  }
  // The default action, taken when the instruction runs again.
  ::signal(signo, SIG_DFL);
}

void install_stack_overflow_report(void* low, std::size_t size) {
#ifndef TELD_MAIN_ASAN
  const int n = std::snprintf(overflow_report, sizeof overflow_report,
                              "\n##################################################\n"
                              "### Out of stack: input nested deeper than a stack of %zu KiB holds\n"
                              "##################################################\n",
                              size >> 10);
  overflow_report_length = n > 0 ? std::min(static_cast<std::size_t>(n), sizeof overflow_report - 1) : 0;
  // The guard pages lie below the stack; a large frame may step past them.
  const auto base = reinterpret_cast<std::uintptr_t>(low);
  constexpr std::uintptr_t kBelow = std::uintptr_t{1} << 20;
  guard_low = base > kBelow ? base - kBelow : 0;
  guard_high = base + static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // The handler runs on a stack of its own: the thread's own is spent.
  static char alternate[std::size_t{64} << 10];
  stack_t ss;
  ss.ss_sp = alternate;
  ss.ss_size = sizeof alternate;
  ss.ss_flags = 0;
  if (::sigaltstack(&ss, nullptr) != 0) return;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = on_fault;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigaction(SIGSEGV, &sa, nullptr);
#else
  (void)low;
  (void)size;
#endif
}

// The calling thread's stack, as the system reports it, for the checks of
// the deep walks and for the report of a walk that ran it out anyway.
std::size_t record_stack() {
  pthread_attr_t attr;
  void* low = nullptr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
  pthread_attr_destroy(&attr);
  if (!known) return 0;
  teld::StackRoom::record(low, size);
  install_stack_overflow_report(low, size);
  return size;
}

struct TeldArgs {
  int argc;
  char** argv;
  int status;
  sigset_t mask;  // the signal mask teld started with, the tool's thread's own
};

void* teld_thread(void* arg) {
  auto* a = static_cast<TeldArgs*>(arg);
  pthread_sigmask(SIG_SETMASK, &a->mask, nullptr);
  record_stack();
  a->status = teld_run(a->argc, a->argv);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // One thread does the work: it allocates from the process's own heap,
  // not from an arena of its own, which would reserve address space a
  // limit (ulimit -v) then lacks.
  ::mallopt(M_ARENA_MAX, 1);
  TeldArgs args{argc, argv, 0, {}};
  // Signals (an interrupt, the shell's own) go to the tool's thread: this
  // one blocks them before the thread is made, or one sent as soon as the
  // thread prompts could come here, set the flag and leave the thread's
  // wait for input asleep. The thread takes the mask teld started with.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &args.mask);
  pthread_attr_t attr;
  pthread_t thread;
  int made = -1;
  int why = 0;
  if (pthread_attr_init(&attr) == 0) {
    // A stack that cannot be had is asked again at half the size.
    for (std::size_t size = stack_bytes_wanted(); made != 0 && size >= kLeastThreadStack; size /= 2) {
      made = pthread_attr_setstacksize(&attr, size);
      if (made == 0) made = pthread_create(&thread, &attr, teld_thread, &args);
      if (made != 0) why = made;
    }
    pthread_attr_destroy(&attr);
  }
  if (made != 0) {
    // No room for a thread: the commands run on this stack, as deep as it
    // lets them.
    const std::size_t size = record_stack();
    std::fprintf(stderr, "Warning: no room for the stack of the tool's thread (%s): teld runs on a stack of %zu KiB\n",
                 std::strerror(why != 0 ? why : EAGAIN), size >> 10);
    pthread_sigmask(SIG_SETMASK, &args.mask, nullptr);
    return teld_run(argc, argv);
  }
  pthread_join(thread, nullptr);
  return args.status;
}
