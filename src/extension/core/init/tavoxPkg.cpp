// Start-up and shutdown of the extension layer's packages, in a fixed
// order and its reverse, and the layer's stub packages.
#include "checker/core/automata/automata.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/abstraction/abstraction.h"
#include "extension/core/aig/aig.h"
#include "extension/core/bapsl/bapsl.h"
#include "extension/core/cegar/cegar.h"
#include "extension/core/compile/TavoxCompile.h"
#include "extension/core/compile/TavoxHrcDumperDuz.h"
#include "extension/core/cores/cores.h"
#include "extension/core/ic3/ic3Pkg.h"
#include "extension/core/kltl/Kltl.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/ltlmc/ltlmc.h"
#include "extension/core/prob/patterns/PatternPkg.h"
#include "extension/core/psynth/param.h"
#include "extension/core/psynth/tavoxProb.h"
#include "extension/core/qe/qe.h"
#include "extension/core/reqan/reqan.h"
#include "extension/core/simp/simp.h"
#include "extension/core/sugar/SugarMarvo.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/ctp/ctp.h"
#include "extension/core/trace_executor/traceExecutor.h"
#include "extension/core/walkers/TavoxNode.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zoltrixPkg.h"

namespace {

// Starts and stops the extension layer from one table of package names with their init and quit
// functions. Tavox_Init walks the table from the front and Tavox_Quit from the back, so a package
// can use those listed before it both while starting and while quitting. If a start throws, the
// packages already up are quit and the exception goes on to the caller. A few rows have functions
// that only log a line or do nothing.
void stub_log(MarvoEnv_ptr env, const char* text) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, text);
}

// The pattern walkers start in a protected region of their own: a walker
// that cannot be registered leaves the layer without them, it does not end
// the program.
void pattern_pkg_start(MarvoEnv_ptr env) {
  // The failure ends here with a message, so the start loop counts the package as started and
  // PatternPkg_quit is called later even after a failed start.
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { PatternPkg_init(env); })) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "The specification patterns could not be set up.\n");
  }
}

// The position of a row fixes both its start and its quit order, so moving one changes what is up
// around it at both ends. The lambdas fit functions that take no environment to the table's
// signature.
const TavoxPackage kPackages[] = {
    {"TavoxCompilePkg", TavoxCompilePkg_init, TavoxCompilePkg_quit},
    {"Aig", Aig_init, Aig_quit},
    {"Automata", Automata_init, Automata_quit},
    {"BaPsl", BaPsl_Init, BaPsl_Quit},
    {"GR", GR_init, GR_quit},
    {"TavoxHrc", TavoxHrc_init, [](MarvoEnv_ptr) { TavoxHrc_quit(); }},
    {"Invgen", Invgen_init, Invgen_quit},
    {"Zoltrix", Zoltrix_init, Zoltrix_quit},
    {"PatternPkg", pattern_pkg_start, PatternPkg_quit},
    {"TavoxProbPkg", TavoxProbPkg_init, TavoxProbPkg_quit},
    {"Bmc_Addon", [](MarvoEnv_ptr) { Bmc_Addon_init(); }, [](MarvoEnv_ptr) { Bmc_Addon_quit(); }},
    {"Cegar", Cegar_init, Cegar_quit},
    {"Cores", Cores_Init, Cores_Quit},
    {"ICoiMc", [](MarvoEnv_ptr) { ICoiMc_init(); }, [](MarvoEnv_ptr) { ICoiMc_quit(); }},
    {"Ic3", Ic3_init, Ic3_quit},
    {"Qe", Qe_init, Qe_quit},
    {"AbsBmc", AbsBmc_init, AbsBmc_quit},
    {"Abstraction", Abstraction_init, Abstraction_quit},
    {"Reqan", Reqan_init, Reqan_quit},
    {"Simp", Simp_init, Simp_quit},
    {"SugarMarvo", SugarMarvo_Init, SugarMarvo_Quit},
    {"Sym2ex", Sym2ex_init, Sym2ex_quit},
    {"Trace_Executor", Trace_Executor_init, Trace_Executor_quit},
    {"Kervil", Kervil_init, Kervil_quit},
    {"Ltlmc", [](MarvoEnv_ptr) { Ltlmc_init(); }, [](MarvoEnv_ptr) { Ltlmc_quit(); }},
    {"Ctp", Ctp_init, Ctp_quit},
    {"Kltl", Kltl_init, Kltl_quit},
    {"Param", Param_init, Param_quit},
    {"TavoxNodePkg", TavoxNodePkg_init, TavoxNodePkg_quit},
    {"WffAtExprRewriterPkg", WffAtExprRewriterPkg_init, WffAtExprRewriterPkg_quit},
    {"TimePkg", TimePkg_init, TimePkg_quit},
};

}  // namespace

// The table is static: the caller gets a view of it and must not free it.
const TavoxPackage* Tavox_packages(std::size_t* count) {
  *count = sizeof(kPackages) / sizeof(kPackages[0]);
  return kPackages;
}

void tavox_init_packages(MarvoEnv_ptr env, const TavoxPackage* packages, std::size_t count) {
  // Declared outside the try block so that the handler can still read it.
  std::size_t started = 0;
  try {
    // The count goes up only after an init returns. If the third package throws, started is 2, and
    // the handler quits the second and then the first; the third gets no quit call and has to tidy
    // up its own partial start.
    for (; started < count; ++started) packages[started].init(env);
  } catch (...) {
    // The packages already up go down again, the last first.
    while (started > 0) packages[--started].quit(env);
    throw;
  }
}

void tavox_quit_packages(MarvoEnv_ptr env, const TavoxPackage* packages, std::size_t count) {
  // The index runs one ahead because it is unsigned and could not drop below zero to end the loop.
  // A count of 3 quits entries 2, 1 and 0, and a count of 0 quits none.
  for (std::size_t i = count; i > 0; --i) packages[i - 1].quit(env);
}

void Tavox_Init(MarvoEnv_ptr env) {
  std::size_t count = 0;
  const TavoxPackage* packages = Tavox_packages(&count);
  tavox_init_packages(env, packages, count);
}

void Tavox_Quit(MarvoEnv_ptr env) {
  std::size_t count = 0;
  const TavoxPackage* packages = Tavox_packages(&count);
  tavox_quit_packages(env, packages, count);
}

// If a package fails to start again, the exception leaves from Tavox_Init with the whole layer
// down, not in its earlier state.
void Tavox_Reset(MarvoEnv_ptr env) {
  Tavox_Quit(env);
  Tavox_Init(env);
}

void GR_init(MarvoEnv_ptr env) { stub_log(env, "Initializing the GR package... \n"); }
void GR_quit(MarvoEnv_ptr env) { stub_log(env, "Quitting the GR package... \n"); }
void Invgen_init(MarvoEnv_ptr env) { stub_log(env, "Initializing the Invgen package... \n"); }
void Invgen_quit(MarvoEnv_ptr env) { stub_log(env, "Quitting the Invgen package... \n"); }
// Not part of the table: Tavox_Reset reaches Invgen through its quit and init rows.
void Invgen_reset(MarvoEnv_ptr env) {
  Invgen_quit(env);
  Invgen_init(env);
}
// These empty functions give their table rows something to call.
void ICoiMc_init() {}
void ICoiMc_quit() {}
void Bmc_Addon_init() {}
void Bmc_Addon_quit() {}
