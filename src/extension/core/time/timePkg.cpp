// The timed-model package: its start-up and shutdown, the installed
// untiming of the environment's model, and the at-time rewriter's package.
#include "extension/core/time/timePkg.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "checker/core/wff/wff.h"
#include "extension/core/time/TimedCompile.h"
#include "extension/core/time/hrc/dumpers/TimedHrcDumper.h"
#include "extension/core/time/printers/TimedPrinters.h"
#include "extension/core/time/trace/TimedTrace.h"
#include "extension/core/time/trace/TimedTraceExecutor.h"
#include "extension/core/time/untime/TranslateUntime.h"
#include "extension/core/time/wff/rewrite/AtExprRewriter.h"

namespace {

// Drops the environment's untiming translation, and does nothing when there is none, so
// TimePkg_quit, TimePkg_drop_time and TimePkg_setup_time can call it without testing first. The
// environment entry goes first, then the trace executors, then the translation itself. Without a
// trace manager in the environment the executor step is skipped.
void time_pkg_drop_translation(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_TRANSLATE_UNTIME)) return;
  // Removing the entry also hands back its pointer, so from here on this function alone holds the
  // translation and has to destroy it.
  auto* translation = static_cast<TranslateUntime_ptr>(MarvoEnv_remove_value(env, ENV_TRANSLATE_UNTIME));
  // No executor may outlive the translation it replays through.
  if (MarvoEnv_has_value(env, ENV_TRACE_MGR)) TimedTraceExecutor_unregister(TRANSLATE_BASE(translation));
  TranslateUntime_destroy(translation);
}

}  // namespace

// Readers find the end by the null entry, so it has to stay last.
const char* const timed_commands[] = {"time_setup",
                                      "go_time",
                                      "write_untimed_model",
                                      "timed_check_invar",
                                      "timed_check_ltlspec",
                                      "timed_pick_state",
                                      "timed_simulate",
                                      "timed_check_consistency",
                                      "timed_check_assertion",
                                      "timed_check_possibility",
                                      nullptr};

// Every name in timed_commands appears here again, so a new timed command belongs in both lists to
// be allowed on a timed model.
const char* const timed_whitelist_commands[] = {"set",
                                                "unset",
                                                "reset",
                                                "alias",
                                                "unalias",
                                                "history",
                                                "help",
                                                "usage",
                                                "print_usage",
                                                "time",
                                                "echo",
                                                "source",
                                                "quit",
                                                "read_model",
                                                "read_trace",
                                                "flatten_hierarchy",
                                                "encode_variables",
                                                "build_flat_model",
                                                "time_setup",
                                                "go_time",
                                                "add_property",
                                                "show_property",
                                                "write_untimed_model",
                                                "timed_check_invar",
                                                "timed_check_ltlspec",
                                                "timed_check_consistency",
                                                "timed_check_assertion",
                                                "timed_check_possibility",
                                                "show_traces",
                                                "show_plugins",
                                                "show_vars",
                                                "write_flat_model",
                                                "hrc_dump_model",
                                                "timed_pick_state",
                                                "timed_simulate",
                                                "execute_traces",
                                                "execute_partial_traces",
                                                nullptr};

// Set-or-replace lets a second start on the same environment put the domain back to 1 (untimed).
// While it is 1, get_clock_zero and timed_trace_util_is_zero end in a fault, so a timed model has
// to set 2 or 3 before they are used.
void TimePkg_init(MarvoEnv_ptr env) {
  MarvoEnv_set_or_replace_value(env, ENV_TIME_DOMAIN_TYPE, NODE_FROM_INT(1));
  TimedFlatteningPkg_init(env);
  TimedHrcPkg_init(env);
  TimedTypeCheckingPkg_init(env);
  TimedDependencyPkg_init(env);
  TimedPredicateNormaliserPkg_init(env);
  TimedPredicateExtractorPkg_init(env);
  TimedPrinterPkg_init(env);
  TimedTracePkg_init(env);
}

// The trace plugins and printers go first, then the walkers, and the translation only after all of
// them. The order is not an exact mirror of TimePkg_init.
void TimePkg_quit(MarvoEnv_ptr env) {
  TimedTracePkg_quit(env);
  TimedPrinterPkg_quit(env);
  TimedPredicateExtractorPkg_quit(env);
  TimedPredicateNormaliserPkg_quit(env);
  TimedHrcPkg_quit(env);
  TimedFlatteningPkg_quit(env);
  TimedDependencyPkg_quit(env);
  TimedTypeCheckingPkg_quit(env);
  time_pkg_drop_translation(env);
  // The domain goes last, so it can still be read while the steps above run; afterwards
  // timed_trace_time_domain falls back to TIME_DOMAIN_NONE.
  MarvoEnv_remove_value(env, ENV_TIME_DOMAIN_TYPE);
}

// Leaves the time domain and the package's walkers, printers and plugins in place, so
// TimePkg_setup_time can be called again later.
void TimePkg_drop_time(MarvoEnv_ptr env) { time_pkg_drop_translation(env); }

// Without a flat hierarchy it returns 1 before touching anything, so an earlier translation
// survives that case. Past this test the earlier one is dropped and is not restored if the new
// untiming fails.
int TimePkg_setup_time(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_FLAT_HIERARCHY)) return 1;
  auto* model = MarvoEnv_get_flat_hierarchy(env);
  // Frees the key for the MarvoEnv_set_value below, which makes repeated set-ups possible.
  time_pkg_drop_translation(env);
  TranslateUntime_ptr translation = TranslateUntime_create(env, model);
  // Installed before it is known to work, so the failure branch can take it out and destroy it
  // through the same helper as everywhere else.
  MarvoEnv_set_value(env, ENV_TRANSLATE_UNTIME, translation);
  void* untimed = nullptr;
  // An error raised while the untimed model is fetched is caught here and shows as ran being
  // false; a null model without an error is the second way to fail, so both are tested.
  const bool ran = ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                                    [&] { untimed = TranslateBase_get_dst_model(TRANSLATE_BASE(translation)); });
  if (!ran || untimed == nullptr) {
    time_pkg_drop_translation(env);
    return 1;
  }
  // Reached only with an untimed model at hand, since the executors replay traces through this
  // translation.
  TimedTraceExecutor_register(TRANSLATE_BASE(translation));
  return 0;
}

// Every master formula rewriter made afterwards holds the at-time rewriter
// in place of the core one. A second start (a reset, another environment
// of the same list) leaves one of it.
void WffAtExprRewriterPkg_init(MarvoEnv_ptr env) {
  // Both removals come before the registration: the first takes out the core rewriter, the second
  // a copy of this one from an earlier start, so the list ends up with exactly one entry for it.
  WffPkg_unregister_rewriter(env, WffRewriterCore_create);
  WffPkg_unregister_rewriter(env, WffAtExprRewriter_create);
  WffPkg_register_rewriter(env, WffAtExprRewriter_create);
}
// Leaves the at-time rewriter registered; the next init removes it before adding it again.
void WffAtExprRewriterPkg_quit(MarvoEnv_ptr) {}
