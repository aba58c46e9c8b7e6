// The core packages in their start-up, shutdown and reset orders.
#include <cstdio>
#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitInt.h"
#include "checker/core/compile/compile.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/fsm.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/prob.h"
#include "checker/core/set/set.h"
#include "checker/core/simulate/simulate.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/TimerBench.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/wff.h"

std::FILE* marvo_historyFile = nullptr;

void CInit_init(MarvoEnv_ptr env) {
  // Comes before the package starts, so that their allocations already run under the out-of-memory
  // handler.
  init_memory();
  // Drops the pointer without closing the file. This is why MarvoCore_init_beside saves the
  // running environment's file before a second start-up and puts it back afterwards.
  marvo_historyFile = nullptr;
  // The logger writes on the stream manager's error stream and the error
  // manager takes the string, option and stream managers: these five first.
  Stream_init(env);
  Logger_init(env);
  init_string(env);
  Opt_Pkg_init(env);
  Error_init(env);
  node_pkg_init(env);
  set_pkg_init(env);
  WordNumber_init(env);
  ProbPkg_init(env);
  Parser_Init(env);
  Hrc_init(env);
  WffPkg_init(env);
  Compile_init(env);
  Dd_init(env);
  Enc_init_encodings(env);
  Fsm_init(env);
  Bmc_init_opt(env);
  TracePkg_init(env);
  Utils_pkg_init(env);
}

// Runs roughly backwards through CInit_init but is no exact mirror: Parser_Quit comes before
// Compile_quit, although Parser_Init also comes before Compile_init. Do not derive one list
// mechanically from the other.
void CInit_end(MarvoEnv_ptr env) {
  Utils_pkg_quit(env);
  TracePkg_quit(env);
  ProbPkg_quit(env);
  Bmc_Quit(env);
  Enc_quit_encodings(env);
  WffPkg_quit(env);
  Parser_Quit(env);
  Compile_quit(env);
  Hrc_quit(env);
  Simulate_Pkg_quit(env);
  Dd_quit(env);
  WordNumber_quit(env);
  set_pkg_quit(env);
  node_pkg_quit(env);
  Error_quit(env);
  const bool verbose = cinit_verbose_level(env) > 0;  // read before the options go
  Opt_Pkg_deinit(env);
  quit_string(env);
  // Still possible at this point because the stream manager is the last package to go.
  if (verbose) std::fprintf(cinit_error_stream(env), "\nSuccessful termination\n");
  // Null means there is nothing to close; MarvoCore_quit_beside relies on this to keep the running
  // environment's file open.
  if (marvo_historyFile != nullptr) {
    std::fclose(marvo_historyFile);
    marvo_historyFile = nullptr;
  }
  // The logger writes on the stream manager's error stream, so it must go before the streams do.
  Logger_quit(env);
  Stream_quit(env);
}

// Takes down only what depends on the model. Streams, logger, strings, options and the error
// manager stay up, so option values and the history file survive a reset and the verbose level can
// be read throughout.
void CInit_reset_first(MarvoEnv_ptr env) {
  TracePkg_quit(env);
  ProbPkg_quit(env);
  Bmc_Quit(env);
  Simulate_Pkg_quit(env);
  Fsm_quit(env);
  Enc_quit_encodings(env);
  Compile_quit(env);
  WffPkg_quit(env);
  Hrc_quit(env);
  Parser_Quit(env);
  if (cinit_verbose_level(env) > 2) cinit_log(env, "Clearing DD and node packages....");
  Dd_quit(env);
  WordNumber_quit(env);
  set_pkg_quit(env);
  node_pkg_quit(env);
  if (cinit_verbose_level(env) > 2) cinit_log(env, "Done\n");
}

// Second half of a reset, to be run only after CInit_reset_first has taken the same packages down.
// Nodes, sets and word numbers come up first, in the same order as in CInit_init.
void CInit_reset_last(MarvoEnv_ptr env) {
  node_pkg_init(env);
  set_pkg_init(env);
  WordNumber_init(env);
  if (cinit_verbose_level(env) > 2) cinit_log(env, "Restarting the compiler....\n");
  Parser_Init(env);
  Hrc_init(env);
  WffPkg_init(env);
  Compile_init(env);
  if (cinit_verbose_level(env) > 2) {
    cinit_log(env, "Done\n");
    cinit_log(env, "Restarting the DD manager....");
  }
  Dd_init(env);
  // Dd_init has made a new manager while the options outlived the reset, so the reordering setting
  // has to be applied to it again. It must follow Dd_init, as it does nothing without a manager.
  cinit_restore_dynamic_reordering(env);
  Enc_init_encodings(env);
  Fsm_init(env);
  ProbPkg_init(env);
  TracePkg_init(env);
  Simulate_Pkg_init(env);
  if (cinit_verbose_level(env) > 2) cinit_log(env, "Done\n");
}
