// Start-up and shutdown of the abstraction packages, the abstraction
// options and their reading, and the log of bounded model checking over
// abstractions.
#include "extension/core/abstraction/abstraction.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/abstraction/AbstractionHybrid.h"
#include "extension/core/abstraction/AbstractionMgr.h"
#include "extension/core/abstraction/AbstractionStructural.h"
#include "extension/core/abstraction/zolt/AbstractionZolt.h"
#include "extension/core/qe/utils/qeUtils.h"

// Ties the life of the abstraction package to an environment and turns its options into plain
// AbstractionOpts values. Abstraction_init stores the manager in the environment and then
// registers options and timers; Abstraction_quit withdraws these first and destroys the manager
// last. Between the two calls, Abstraction_get_opts copies the handler's values into a struct, so
// an engine works from a snapshot and not from live options. Abstraction_read_opts overlays the
// choice of one abstraction type on such a struct.
void abstraction_init_opts(OptsHandler_ptr opts) {
  static const Opts_EnumRec engines[] = {{"zolt", ABSTRACTION_ENGINE_ZOLT},
                                         {"bdd", ABSTRACTION_ENGINE_BDD},
                                         {"hybrid", ABSTRACTION_ENGINE_HYBRID},
                                         {"structural", ABSTRACTION_ENGINE_STRUCTURAL}};
  OptsHandler_register_enum_option(opts, ABSTRACTION_ENGINE, "zolt", engines, 4, true);
  OptsHandler_register_bool_option(opts, ABSTRACTION_USE_EXPR_AS_PRED_NAME, false, true);
  abstraction_zolt_init_opts(opts);
  abstraction_hybrid_init_opts(opts);
  abstraction_structural_init_opts(opts);
}

void abstraction_quit_opts(OptsHandler_ptr opts) {
  // Each name is tested first, so for these two options a second call, or one made before the
  // registration, does nothing.
  for (const char* name : {ABSTRACTION_ENGINE, ABSTRACTION_USE_EXPR_AS_PRED_NAME}) {
    if (OptsHandler_is_option_registered(opts, name)) OptsHandler_unregister_option(opts, name);
  }
  abstraction_zolt_quit_opts(opts);
  abstraction_hybrid_quit_opts(opts);
  abstraction_structural_quit_opts(opts);
}

void Abstraction_init(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_vlog(MarvoEnv_get_logger(env), opts, 1, "Initializing the Abstraction package...\n");
  MarvoEnv_set_value(env, ABSTRACTION_MGR, AbstractionMgr_create(env));
  abstraction_init_opts(opts);
  // AbstractionTimerScope looks for this timer by name; while the environment lacks it, the
  // machine dispatchers run untimed.
  Qe_utils_init_timer(env, ABSTRACTION_TIMER_MAKE);
  abstraction_zolt_init_benchmark(env);
  abstraction_hybrid_init_benchmark(env);
}

void Abstraction_quit(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_vlog(MarvoEnv_get_logger(env), opts, 1, "Quitting the Abstraction package...\n");
  abstraction_quit_opts(opts);
  abstraction_hybrid_quit_benchmark(env);
  abstraction_zolt_quit_benchmark(env);
  Qe_utils_quit_timer(env, ABSTRACTION_TIMER_MAKE);
  // The manager leaves the environment before it is destroyed, so a lookup during or after the
  // destruction finds no dangling pointer. Without a stored manager there is nothing to destroy.
  if (MarvoEnv_has_value(env, ABSTRACTION_MGR)) {
    AbstractionMgr_destroy(static_cast<AbstractionMgr_ptr>(MarvoEnv_remove_value(env, ABSTRACTION_MGR)));
  }
}

void AbsBmc_init(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Initializing the AbsBmc package... \n");
}
void AbsBmc_quit(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Quitting the AbsBmc package... \n");
}

// ---- Options ---------------------------------------------------------------------

AbstractionBddOpts Abstraction_Bdd_get_default() { return AbstractionBddOpts{}; }
// The BDD engine takes nothing from the handler: these options equal the defaults whatever has
// been set.
AbstractionBddOpts Abstraction_Bdd_get_opts(OptsHandler_ptr) { return AbstractionBddOpts{}; }
QeHybridOpts Abstraction_Hybrid_get_default() { return Qe_Hybrid_get_default(); }
// The hybrid engine has no switches of its own here but reads those of quantifier elimination,
// which is why Abstraction_configure writes options named "qe.hybrid.".
QeHybridOpts Abstraction_Hybrid_get_opts(OptsHandler_ptr opts) { return Qe_Hybrid_get_opts(opts); }
QeStructuralOpts Abstraction_Structural_get_default(OptsHandler_ptr opts) {
  QeStructuralOpts out{};
  Qe_Structural_get_default(&out, opts);
  return out;
}
QeStructuralOpts Abstraction_Structural_get_opts(OptsHandler_ptr opts) {
  QeStructuralOpts out{};
  Qe_Structural_get_opts(&out, opts);
  return out;
}

AbstractionOpts Abstraction_get_default() {
  AbstractionOpts o{};
  o.engine = ABSTRACTION_ENGINE_ZOLT;
  o.zolt = Abstraction_Zolt_get_default();
  o.bdd = Abstraction_Bdd_get_default();
  o.hybrid = Abstraction_Hybrid_get_default();
  o.structural = Abstraction_Structural_get_default(nullptr);
  return o;
}

// The options of all engines are filled in, not just those of the selected one, so a later change
// of the engine field finds its options ready.
AbstractionOpts Abstraction_get_opts(OptsHandler_ptr opts) {
  AbstractionOpts o{};
  o.engine = static_cast<uint32_t>(OptsHandler_get_enum_option_value(opts, ABSTRACTION_ENGINE));
  o.zolt = Abstraction_Zolt_get_opts(opts);
  o.bdd = Abstraction_Bdd_get_opts(opts);
  o.hybrid = Abstraction_Hybrid_get_opts(opts);
  o.structural = Abstraction_Structural_get_opts(opts);
  return o;
}

// Overwrites the engine and, for the two hybrid types, its switches; the rest of opts is kept, so
// the caller must have filled it before. The type names do not match the engine names:
// ABS_TYPE_BOOL selects the BDD engine and ABS_TYPE_BDD the hybrid one.
void Abstraction_read_opts(AbstractionOpts* opts, int type, bool dagostino, bool threshold, int threshold_value,
                           bool backjumping) {
  switch (type) {
    case ABS_TYPE_ZOLT:
      opts->engine = ABSTRACTION_ENGINE_ZOLT;
      break;
    case ABS_TYPE_BOOL:
      opts->engine = ABSTRACTION_ENGINE_BDD;
      break;
    case ABS_TYPE_BDD:
      opts->engine = ABSTRACTION_ENGINE_HYBRID;
      // The plain type ignores the arguments and turns every optimization off. The old
      // threshold_value stays in the struct but has no say while threshold is false.
      opts->hybrid.partitioning = false;
      opts->hybrid.dagostino = false;
      opts->hybrid.threshold = false;
      opts->hybrid.backjumping = false;
      break;
    case ABS_TYPE_BDDARRAY:
      opts->engine = ABSTRACTION_ENGINE_HYBRID;
      // Partitioning is what separates this type from ABS_TYPE_BDD; only here do the four
      // arguments count.
      opts->hybrid.partitioning = true;
      opts->hybrid.dagostino = dagostino;
      opts->hybrid.threshold = threshold;
      opts->hybrid.threshold_value = threshold_value;
      opts->hybrid.backjumping = backjumping;
      break;
    case ABS_TYPE_STRUCTURAL:
      opts->engine = ABSTRACTION_ENGINE_STRUCTURAL;
      break;
    default:
      error_unreachable_code_msg("Unknown abstraction type %d\n", type);
  }
}
