// The requirement properties (consistency, possibility, assertion), their
// runs through the BDD, SBMC and SMT SBMC engines, the unconstrained machines of
// empty-FSM checks, and the package's engine names, pre-checks and result
// printers.
#include "extension/core/reqan/reqan.h"

#include <cstdio>
#include <cstring>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcInvar.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmcBmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/psynth/PSynthResolver.h"
#include "extension/core/reqan/reqanSplit.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcBmcInc.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "kit/Owned.h"

namespace {

// Destroys a property built on the way unless it is handed on: a fatal
// report half-way through a builder or a run leaves nothing behind.
using ReqanPropHolder = teld::Owned<Prop_destroy>;

// The handle is replaced by the result of Set_AddMember as the set grows, and the destructor
// releases the one held last.
struct ReqanSetHolder {
  Set_t set;
  ~ReqanSetHolder() { Set_ReleaseSet(set); }
};

// The conjunction, from true and in the set's order, of the formulas of
// the set converted to type.
node_ptr reqan_conjunction(MarvoEnv_ptr env, Set_t props, PropType type) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr result = ExprMgr_true(em);
  for (Set_Iterator_t it = Set_GetFirstIter(props); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    // Members of another kind are brought to type first: with type LTL, the invariant p enters the
    // conjunction as G p.
    result = ExprMgr_and(em, result, Reqan_convert_formula(env, PROP(Set_GetMember(props, it)), type));
  }
  return result;
}

// The partial property of the requirements' own kind over their
// conjunction.
Prop_ptr reqan_requirements_prop(MarvoEnv_ptr env, Set_t requirements) {
  // Both callers pass a non-empty set; an empty one would give a property of no kind.
  const PropType type = Reqan_get_least_common_type(env, requirements);
  return Prop_create_partial(env, reqan_conjunction(env, requirements, type), type);
}

// An empty requirement set yields a property of no kind, which no engine
// checks: the user hears of it, the process does not stop.
void reqan_reject_untyped(MarvoEnv_ptr env, Prop_ptr prop) {
  // Each run function calls this right after its holder has taken the property and before a
  // machine is built or an engine started.
  if (Prop_get_type(prop) != Prop_NoType) return;
  std::FILE* err = StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env));
  std::fprintf(err, "no requirements to check\n");
  std::fflush(err);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

// A bounded engine that did not run leaves the property unchecked, which
// reads as a bound reached: the caller hears of the failure instead.
void reqan_fail_unless_ran(MarvoEnv_ptr env, int rc, const char* engine) {
  // Any non-zero code counts as not run. A property that the engine merely left undecided, with
  // code 0, passes through.
  if (rc == 0) return;
  std::FILE* err = StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env));
  std::fprintf(err, "Error: the %s engine could not check the property\n", engine);
  std::fflush(err);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

// Takes ownership of built and hands it back after the check. The empty machine has to be attached
// before Prop_verify, or the check would run without it.
Prop_ptr reqan_run_bdd(MarvoEnv_ptr env, Prop_ptr built, bool empty) {
  ReqanPropHolder holder{built};
  reqan_reject_untyped(env, built);
  if (empty) reqan_prop_set_empty_fsm_bdd(built, env);
  Prop_verify(built);
  return holder.release();
}

// Takes over built and returns it after the run. An LTL property uses length, loopback and
// finite_prefixes, an invariant uses length alone, and a CTL property ends in the internal error.
Prop_ptr reqan_run_sbmc(MarvoEnv_ptr env, Prop_ptr built, int length, int loopback, bool empty, bool finite_prefixes) {
  ReqanPropHolder holder{built};
  reqan_reject_untyped(env, built);
  int rc = 0;
  switch (Prop_get_type(built)) {
    case Prop_Ltl:
      if (empty) reqan_prop_set_empty_fsm_sbmc(built, env);
      // The prefixes variant replaces the ordinary LTL run here; the two are not tried one after
      // the other.
      if (finite_prefixes) {
        rc = Bmc_SBMCGenSolveLtl_prefixes(env, built, length, loopback);
      } else {
        rc = Bmc_SBMCGenSolveLtl(env, built, length, loopback, true, true, 0, nullptr);
      }
      break;
    case Prop_Invar:
      if (empty) reqan_prop_set_empty_fsm_sbmc(built, env);
      rc = Bmc_GenSolveInvarZigzag(env, built, length);
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Invalid property type");
  }
  reqan_fail_unless_ran(env, rc, "bmc");
  return holder.release();
}

// A caller's encoder is used and left alone; a null one is replaced by an encoder made for this
// check only. LTL reads bound, virtual_unrolling and completeness_check from options, an invariant
// reads bound alone, and loopback plays no part.
Prop_ptr reqan_run_zolt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Prop_ptr built, const ReqanOptZolt* options,
                        bool empty) {
  ReqanPropHolder holder{built};
  reqan_reject_untyped(env, built);
  // Without an encoder the check makes one and lets it go on every way out.
  teld::Owned<ZoltEnc_destroy> own(encoder == nullptr ? zolt_bmc_new_encoder(MarvoEnv_get_bdd_enc(env)) : nullptr);
  // own stays empty when the caller supplied an encoder, so leaving the function cannot destroy
  // one that belongs to the caller.
  ZoltEnc_ptr enc = encoder != nullptr ? encoder : own.get();
  int rc = 0;
  switch (Prop_get_type(built)) {
    case Prop_Ltl:
      if (empty) reqan_prop_set_empty_fsm_zolt(built, env, enc);
      if (options->finite_prefixes) {
        rc = Zolt_Sbmc_zigzag_incr_prefixes(env, enc, built, options->bound, options->virtual_unrolling,
                                            options->completeness_check);
      } else {
        rc = Zolt_Sbmc_zigzag_incr(env, enc, built, options->bound, options->virtual_unrolling,
                                   options->completeness_check);
      }
      break;
    case Prop_Invar:
      if (empty) reqan_prop_set_empty_fsm_zolt(built, env, enc);
      rc = ZoltBmc_SolveInvar_ZigZag(env, built, enc, options->bound);
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Invalid property type");
  }
  reqan_fail_unless_ran(env, rc, "bmc");
  return holder.release();
}

Prop_ptr reqan_run_ic3_smt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Prop_ptr built, bool empty, bool safety_as_invar,
                           const Ic3ZoltIc3Opts* options) {
  ReqanPropHolder holder{built};
  reqan_reject_untyped(env, built);
  // Worked on as a copy, because live is set below from the kind of the property while the
  // caller's options stay unchanged.
  Ic3ZoltIc3Opts opts = *options;
  int rc = 0;
  switch (Prop_get_type(built)) {
    case Prop_Ltl:
      if (empty) reqan_prop_set_empty_fsm_ic3_smt(built, env, encoder);
      opts.live = true;
      // The safety check goes first and may settle the property alone. If it fails or decides,
      // break leaves the switch; otherwise the full LTL check below still runs. safety_as_invar
      // skips this step.
      if (!safety_as_invar && opts.finite_prefixes) {
        bool decided = false;
        rc = Ic3_smt_check_ltl_safety(env, built, &opts, Nil, &decided);
        if (rc != 0 || decided) break;
      }
      if (safety_as_invar) {
        // The invariant route takes a list of properties, so the single one is wrapped in a list
        // that lasts for this block.
        teld::Owned<Olist_destroy> alone(Olist_create());
        Olist_append(alone.get(), built);
        rc = Ic3_smt_check_properties_as_invar(env, alone.get(), &opts);
      } else {
        rc = Ic3_smt_check_ltl_property(env, built, &opts, nullptr, nullptr);
      }
      break;
    case Prop_Invar:
      if (empty) reqan_prop_set_empty_fsm_ic3_smt(built, env, encoder);
      // An invariant is checked with live off, whatever the caller's options hold; safety_as_invar
      // and finite_prefixes have no effect in this case.
      opts.live = false;
      rc = Ic3_smt_check_invar_property(env, built, &opts, nullptr, nullptr);
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Invalid property type");
  }
  // A check that did not run leaves the property unchecked, which reads
  // as a bound reached: the caller hears of the failure instead.
  if (rc != 0) {
    std::FILE* err = StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env));
    std::fprintf(err, "Error: the ic3 engine could not check the property\n");
    std::fflush(err);
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  // Comes after the failure test, so no verdict is printed for a check that did not run.
  Ic3_print_verification_result(env, built);
  return holder.release();
}

// LTL only: K-Zeno counts the runs along which time diverges, which an
// invariant does not speak of; asking for one is the caller's mistake.
Prop_ptr reqan_run_kzeno(MarvoEnv_ptr env, Prop_ptr built, bool empty, hash_ptr diverging, const KervilZenoOpts& opts,
                         bool finite_prefixes) {
  ReqanPropHolder holder{built};
  reqan_reject_untyped(env, built);
  std::FILE* err = StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env));
  switch (Prop_get_type(built)) {
    case Prop_Ltl:
      break;
    case Prop_Invar:
      std::fprintf(err, "Invar property not supported by kzeno algorithm\n");
      std::fflush(err);
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Invalid property type");
  }
  // Attached before either check below, so that the finite-prefix step and the main run both work
  // on the empty machine.
  if (empty) reqan_prop_set_empty_fsm_kzeno(built, env, nullptr);
  if (finite_prefixes && diverging == nullptr && opts.param.time_var != Nil) {
    // A counterexample that a finite prefix shows is one along a run of
    // diverging time when every step moves time on.
    Ic3ZoltIc3Opts reach;
    // Starts from the LTL defaults and takes over just the counterexample and verbosity settings;
    // the time variable is passed separately in the call.
    Ic3_zoltic3_opts_init_ltl(&reach, env);
    reach.cex = opts.compute_cex;
    reach.verbosity = opts.verbosity;
    bool decided = false;
    const int rc = Ic3_smt_check_ltl_safety(env, built, &reach, opts.param.time_var, &decided);
    // A decision ends the run here. Undecided with code 0 goes on to the K-Zeno check, and a
    // non-zero code is reported as a failure.
    if (rc == 0 && decided) return holder.release();
    if (rc != 0) {
      std::fprintf(err, "Error: the kzeno engine could not check the property\n");
      std::fflush(err);
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
    }
  }
  // A table of diverging variables selects the variant that takes it; without one the plain K-Zeno
  // check runs on opts alone.
  const int rc = diverging != nullptr
                     ? kervil_check_ltl_property_kzeno_diverging_vars(env, built, nullptr, diverging, nullptr, opts)
                     : kervil_check_ltl_property_kzeno(env, built, nullptr, opts);
  // As for IC3: a check that did not run is no bound reached.
  if (rc != 0) {
    std::fprintf(err, "Error: the kzeno engine could not check the property\n");
    std::fflush(err);
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  return holder.release();
}

// The flat hierarchy without any constraint over the environment's table,
// and the variables of the environment's hierarchy.
struct ReqanEmptyModel {
  // Owned by this object and destroyed with it, whereas vars and builder are borrowed from the
  // environment and not released here.
  teld::Owned<FlatHierarchy_destroy> empty;
  // Taken from the environment's own hierarchy, not from the empty one: the machine keeps the
  // model's variables and loses the constraints on them.
  Set_t vars;
  FsmBuilder_ptr builder;
  explicit ReqanEmptyModel(MarvoEnv_ptr env)
      : empty(FlatHierarchy_create(MarvoEnv_get_symb_table(env))),
        vars(FlatHierarchy_get_vars(MarvoEnv_get_flat_hierarchy(env))),
        builder(MarvoEnv_get_fsm_builder(env)) {}
  ReqanEmptyModel(const ReqanEmptyModel&) = delete;
  ReqanEmptyModel& operator=(const ReqanEmptyModel&) = delete;
};

// The status value itself is the index, so the entries of a table must stand in the order of the
// status enumeration. Values outside 1 to 3 give null, for which reqan_show prints nothing.
const char* reqan_status_line(const char* const lines[4], int status) {
  return status >= 1 && status <= 3 ? lines[status] : nullptr;
}

int reqan_show(MarvoEnv_ptr env, Prop_ptr prop, const char* const lines[4], bool trace) {
  std::FILE* out = StreamMgr_get_output_stream(MarvoEnv_get_stream_mgr(env));
  const int status = static_cast<int>(Prop_get_status(prop));
  const char* line = reqan_status_line(lines, status);
  if (line != nullptr) {
    if (trace && status == Prop_False) {
      // The line serves as a format here, so with trace set the entry for Prop_False must hold one
      // %d for the trace number. In the other branch the line is printed as plain text, where a %d
      // would show literally.
      std::fprintf(out, line, Prop_get_trace(prop));
    } else {
      std::fprintf(out, "%s", line);
    }
  }
  std::fflush(out);
  return 0;
}

}  // namespace

void Reqan_init(MarvoEnv_ptr) {}
void Reqan_quit(MarvoEnv_ptr) {}

// ---- Properties ------------------------------------------------------------------------

PropType Reqan_get_least_common_type(MarvoEnv_ptr env, Set_t props) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  // INVAR joins either side: {INVAR, LTL} gives LTL and {INVAR, CTL} gives CTL, in whichever order
  // they are visited. LTL with CTL is an error in both orders, and an empty set stays Prop_NoType.
  PropType type = Prop_NoType;
  for (Set_Iterator_t it = Set_GetFirstIter(props); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    Prop_ptr prop = PROP(Set_GetMember(props, it));
    switch (Prop_get_type(prop)) {
      case Prop_Ctl:
        // Only an earlier LTL or PSL property can fail this test, since both of them set type to
        // Prop_Ltl.
        if (type != Prop_NoType && type != Prop_Ctl && type != Prop_Invar) {
          ErrorMgr_rpterr(errmgr, "CTL can occur only with other CTL or INVAR properties");
        }
        type = Prop_Ctl;
        break;
      case Prop_Psl:
        if (!Prop_is_psl_ltl(prop)) ErrorMgr_rpterr(errmgr, "Only PSL convertible to LTL are supported");
        [[fallthrough]];
      case Prop_Ltl:
        if (type == Prop_Ctl) ErrorMgr_rpterr(errmgr, "LTL/PSL can occur only with other LTL/PSL/INVAR properties");
        type = Prop_Ltl;
        break;
      case Prop_Invar:
        // Takes effect only while no kind is set, so an LTL or CTL already found is not lowered to
        // INVAR.
        if (type == Prop_NoType) type = Prop_Invar;
        break;
      default:
        ErrorMgr_internal_error(errmgr, "Invalid property type");
    }
  }
  return type;
}

// Expects a type computed by Reqan_get_least_common_type over a set that holds prop. Only an
// invariant gets wrapped in an operator; LTL and CTL formulas pass unchanged and PSL gives its
// core expression.
node_ptr Reqan_convert_formula(MarvoEnv_ptr env, Prop_ptr prop, PropType type) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr in = Prop_get_expr(prop);
  node_ptr out = Nil;
  switch (Prop_get_type(prop)) {
    case Prop_Ctl:
      out = in;
      break;
    case Prop_Ltl:
      // An invariant target cannot meet an LTL property: a set holding one
      // is of kind LTL.
      if (type != Prop_Ltl && type != Prop_Invar) ErrorMgr_internal_error(errmgr, "Invalid result property type");
      out = in;
      break;
    case Prop_Psl:
      out = Prop_get_expr_core(prop);
      break;
    case Prop_Invar:
      if (type == Prop_Ltl) {
        // An invariant p speaks of all reachable states, so in LTL it becomes G p; left bare, p
        // would constrain just the first state of a run.
        out = NodeMgr_find_node(nodes, OP_GLOBAL, in, Nil);
      } else if (type == Prop_Invar) {
        out = in;
      } else if (type == Prop_Ctl) {
        // The CTL counterpart: AG p asks for p in all states along all paths.
        out = NodeMgr_find_node(nodes, AG, in, Nil);
      } else {
        ErrorMgr_internal_error(errmgr, "Invalid result property type");
      }
      break;
    default:
      ErrorMgr_internal_error(errmgr, "Invalid property type");
  }
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (opt_verbose_level_gt(opts, 2)) {
    Logger_ptr logger = MarvoEnv_get_logger(env);
    MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
    Logger_log(logger, "Prop Res type: %d\n", static_cast<int>(type));
    Logger_log(logger, "Prop type %d\n", static_cast<int>(Prop_get_type(prop)));
    Logger_nlog(logger, printer, "Input:\n%N\n", in);
    Logger_nlog(logger, printer, "Output:\n%N\n", out);
  }
  return out;
}

// The conjunction is negated so that a counterexample is what proves consistency: for LTL
// requirements r1 and r2, a run violating !(r1 & r2) meets both. An empty set gives a property of
// no kind, which the run functions reject.
Prop_ptr Reqan_get_conjunction(MarvoEnv_ptr env, Set_t requirements) {
  const PropType type = Reqan_get_least_common_type(env, requirements);
  node_ptr conj = reqan_conjunction(env, requirements, type);
  return Prop_create_partial(env, ExprMgr_not(MarvoEnv_get_expr_mgr(env), conj), type);
}

// Negated like the consistency property, so a counterexample is a witness of the scenario. With
// scenario F q and the invariant p as the only requirement, the common kind is LTL and the
// property amounts to !(F q & G p).
Prop_ptr Reqan_get_possibility(MarvoEnv_ptr env, Set_t requirements, Prop_ptr scenario) {
  ReqanSetHolder all{Set_MakeSingleton(scenario)};
  ReqanPropHolder reqs{nullptr};
  // With no requirements the scenario stands alone. Adding a conjunction over an empty set would
  // bring in a property of no kind, which Reqan_get_least_common_type reports as an internal
  // error.
  if (!Set_IsEmpty(requirements)) {
    reqs.reset(reqan_requirements_prop(env, requirements));
    all.set = Set_AddMember(all.set, reqs.get());
  }
  // The scenario is visited first: its kind decides what may follow it.
  const PropType type = Reqan_get_least_common_type(env, all.set);
  node_ptr conj = reqan_conjunction(env, all.set, type);
  return Prop_create_partial(env, ExprMgr_not(MarvoEnv_get_expr_mgr(env), conj), type);
}

// Not negated, unlike the other two builders: the property is requirements -> assertion, so a true
// verdict means that the assertion holds. With no requirements the assertion is checked on its
// own, without a premise.
Prop_ptr Reqan_get_assertion(MarvoEnv_ptr env, Set_t requirements, Prop_ptr assertion) {
  if (Set_IsEmpty(requirements)) {
    ReqanSetHolder alone{Set_MakeSingleton(assertion)};
    const PropType type = Reqan_get_least_common_type(env, alone.set);
    return Prop_create_partial(env, Reqan_convert_formula(env, assertion, type), type);
  }
  ReqanPropHolder reqs{reqan_requirements_prop(env, requirements)};
  ReqanSetHolder both{Set_MakeSingleton(assertion)};
  both.set = Set_AddMember(both.set, reqs.get());
  const PropType type = Reqan_get_least_common_type(env, both.set);
  // The two sides may differ in kind, so each is converted to the common one: LTL requirements
  // with the invariant q as assertion give premise -> G q.
  node_ptr premise = Reqan_convert_formula(env, reqs.get(), type);
  node_ptr conclusion = Reqan_convert_formula(env, assertion, type);
  return Prop_create_partial(env, ExprMgr_implies(MarvoEnv_get_expr_mgr(env), premise, conclusion), type);
}

// ---- Checks -------------------------------------------------------------------------------

Prop_ptr Reqan_check_consistency_bdd(MarvoEnv_ptr env, Set_t requirements, bool empty) {
  // The split check gets the first go, and a non-null result is returned as the finished answer.
  // Null falls back to checking the whole conjunction at once.
  if (Prop_ptr split = Reqan_split_consistency_bdd(env, requirements, empty)) return split;
  return reqan_run_bdd(env, Reqan_get_conjunction(env, requirements), empty);
}
Prop_ptr Reqan_check_possibility_bdd(MarvoEnv_ptr env, Set_t requirements, Prop_ptr scenario, bool empty) {
  return reqan_run_bdd(env, Reqan_get_possibility(env, requirements, scenario), empty);
}
Prop_ptr Reqan_check_assertion_bdd(MarvoEnv_ptr env, Set_t requirements, Prop_ptr assertion, bool empty) {
  return reqan_run_bdd(env, Reqan_get_assertion(env, requirements, assertion), empty);
}

// The three SBMC checks differ only in the property they build; the bounds and flags go unchanged
// to reqan_run_sbmc, which also takes over the property.
Prop_ptr Reqan_check_consistency_sbmc(MarvoEnv_ptr env, Set_t requirements, int length, int loopback, bool empty,
                                      bool finite_prefixes) {
  return reqan_run_sbmc(env, Reqan_get_conjunction(env, requirements), length, loopback, empty, finite_prefixes);
}
Prop_ptr Reqan_check_possibility_sbmc(MarvoEnv_ptr env, Set_t requirements, Prop_ptr scenario, int length, int loopback,
                                      bool empty, bool finite_prefixes) {
  return reqan_run_sbmc(env, Reqan_get_possibility(env, requirements, scenario), length, loopback, empty,
                        finite_prefixes);
}
Prop_ptr Reqan_check_assertion_sbmc(MarvoEnv_ptr env, Set_t requirements, Prop_ptr assertion, int length, int loopback,
                                    bool empty, bool finite_prefixes) {
  return reqan_run_sbmc(env, Reqan_get_assertion(env, requirements, assertion), length, loopback, empty,
                        finite_prefixes);
}

// bound and loopback follow the BMC options in force at the time of the call; later changes to
// those options do not reach a structure already filled. The three flags get fixed defaults, which
// a caller may change before a check.
void ReqanOptZolt_init(ReqanOptZolt* self, MarvoEnv_ptr env) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  self->loopback = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr);
  self->bound = get_bmc_pb_length(opts);
  self->virtual_unrolling = true;
  self->completeness_check = false;
  self->finite_prefixes = false;
}

// options must not be null, while encoder may be, in which case reqan_run_zolt makes one for the
// check.
Prop_ptr Reqan_check_consistency_zolt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Set_t requirements,
                                      const ReqanOptZolt* options, bool empty) {
  return reqan_run_zolt(env, encoder, Reqan_get_conjunction(env, requirements), options, empty);
}
Prop_ptr Reqan_check_possibility_zolt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Set_t requirements, Prop_ptr scenario,
                                      const ReqanOptZolt* options, bool empty) {
  return reqan_run_zolt(env, encoder, Reqan_get_possibility(env, requirements, scenario), options, empty);
}
Prop_ptr Reqan_check_assertion_zolt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Set_t requirements, Prop_ptr assertion,
                                    const ReqanOptZolt* options, bool empty) {
  return reqan_run_zolt(env, encoder, Reqan_get_assertion(env, requirements, assertion), options, empty);
}

// Only the consistency check offers safety_as_invar; the possibility and assertion checks pass
// false, which leaves the finite-prefix step open to them.
Prop_ptr Reqan_check_consistency_ic3_smt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Set_t requirements, bool empty,
                                         bool safety_as_invar, const Ic3ZoltIc3Opts* options) {
  return reqan_run_ic3_smt(env, encoder, Reqan_get_conjunction(env, requirements), empty, safety_as_invar, options);
}
Prop_ptr Reqan_check_possibility_ic3_smt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Set_t requirements, Prop_ptr scenario,
                                         bool empty, const Ic3ZoltIc3Opts* options) {
  return reqan_run_ic3_smt(env, encoder, Reqan_get_possibility(env, requirements, scenario), empty, false, options);
}
Prop_ptr Reqan_check_assertion_ic3_smt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, Set_t requirements, Prop_ptr assertion,
                                       bool empty, const Ic3ZoltIc3Opts* options) {
  return reqan_run_ic3_smt(env, encoder, Reqan_get_assertion(env, requirements, assertion), empty, false, options);
}

// A null diverging selects the plain K-Zeno check. A set of invariants alone keeps the kind INVAR
// and is refused by reqan_run_kzeno; one LTL requirement among them makes the whole conjunction
// LTL.
Prop_ptr Reqan_check_consistency_kzeno(MarvoEnv_ptr env, Set_t requirements, bool empty, hash_ptr diverging,
                                       KervilZenoOpts options, bool finite_prefixes) {
  return reqan_run_kzeno(env, Reqan_get_conjunction(env, requirements), empty, diverging, options, finite_prefixes);
}
Prop_ptr Reqan_check_possibility_kzeno(MarvoEnv_ptr env, Set_t requirements, Prop_ptr scenario, bool empty,
                                       hash_ptr diverging, KervilZenoOpts options, bool finite_prefixes) {
  return reqan_run_kzeno(env, Reqan_get_possibility(env, requirements, scenario), empty, diverging, options,
                         finite_prefixes);
}
Prop_ptr Reqan_check_assertion_kzeno(MarvoEnv_ptr env, Set_t requirements, Prop_ptr assertion, bool empty,
                                     hash_ptr diverging, KervilZenoOpts options, bool finite_prefixes) {
  return reqan_run_kzeno(env, Reqan_get_assertion(env, requirements, assertion), empty, diverging, options,
                         finite_prefixes);
}

// ---- Empty machines ----------------------------------------------------------------------

void reqan_prop_set_empty_fsm_bdd(Prop_ptr prop, MarvoEnv_ptr env) {
  // The BDD machine is built from the scalar one, so that one comes first, and the property is
  // given both. The guards destroy the local machines on every way out, the BDD one before the
  // scalar one.
  ReqanEmptyModel model(env);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  SexpFsm_ptr sexp = FsmBuilder_create_scalar_sexp_fsm(model.builder, model.empty.get(), model.vars);
  teld::Owned<SexpFsm_destroy> sexp_guard(sexp);
  BddFsm_ptr bdd =
      FsmBuilder_create_bdd_fsm(model.builder, enc, sexp, get_partition_method(MarvoEnv_get_opts_handler(env)));
  teld::Owned<BddFsm_destroy> bdd_guard(bdd);
  Prop_set_scalar_sexp_fsm(prop, sexp);
  Prop_set_bdd_fsm(prop, bdd);
}

// Sets the scalar machine alone and ignores the encoder argument; the IC3 and K-Zeno forms below
// forward here.
void reqan_prop_set_empty_fsm_zolt(Prop_ptr prop, MarvoEnv_ptr env, ZoltEnc_ptr) {
  ReqanEmptyModel model(env);
  SexpFsm_ptr sexp = FsmBuilder_create_scalar_sexp_fsm(model.builder, model.empty.get(), model.vars);
  teld::Owned<SexpFsm_destroy> sexp_guard(sexp);
  Prop_set_scalar_sexp_fsm(prop, sexp);
}

void reqan_prop_set_empty_fsm_ic3_smt(Prop_ptr prop, MarvoEnv_ptr env, ZoltEnc_ptr encoder) {
  reqan_prop_set_empty_fsm_zolt(prop, env, encoder);
}

// The encoder may be null, as in the call from reqan_run_kzeno, because the function it is
// forwarded to does not read it.
void reqan_prop_set_empty_fsm_kzeno(Prop_ptr prop, MarvoEnv_ptr env, ZoltEnc_ptr encoder) {
  reqan_prop_set_empty_fsm_zolt(prop, env, encoder);
}

// The BE machine is derived from the boolean one, so that one is built first and both are
// attached. The scalar machine is not set here.
void reqan_prop_set_empty_fsm_sbmc(Prop_ptr prop, MarvoEnv_ptr env) {
  ReqanEmptyModel model(env);
  BddEnc_ptr bdd_enc = MarvoEnv_get_bdd_enc(env);
  BeEnc_ptr be_enc = MarvoEnv_get_be_enc(env);
  BoolSexpFsm_ptr bool_fsm =
      FsmBuilder_create_boolean_sexp_fsm(model.builder, model.empty.get(), model.vars, bdd_enc, nullptr);
  teld::Owned<BoolSexpFsm_destroy> bool_guard(bool_fsm);
  BeFsm_ptr be = BeFsm_create_from_sexp_fsm(be_enc, bool_fsm);
  teld::Owned<BeFsm_destroy> be_guard(be);
  Prop_set_bool_sexp_fsm(prop, bool_fsm);
  Prop_set_be_fsm(prop, be);
}

// ---- Helpers no command calls ---------------------------------------------------------------

int Reqan_engine_from_string(const char* text) {
  // The match is exact and case-sensitive. Null and unknown names both give REQAN_ENGINE_NONE, for
  // which the switch in Reqan_common_checks has no case.
  if (text == nullptr) return REQAN_ENGINE_NONE;
  if (std::strcmp(text, "bdd") == 0) return REQAN_ENGINE_BDD;
  if (std::strcmp(text, "sat") == 0) return REQAN_ENGINE_SAT;
  if (std::strcmp(text, "ic3") == 0) return REQAN_ENGINE_IC3;
  if (std::strcmp(text, "zolt") == 0) return REQAN_ENGINE_ZOLT;
  if (std::strcmp(text, "kzeno") == 0) return REQAN_ENGINE_KZENO;
  return REQAN_ENGINE_NONE;
}

// Returns 0 when the engine can take these properties and 1 when it cannot. Kinds that do not mix
// are reported by the type computation, before the engine is looked at.
int Reqan_common_checks(MarvoEnv_ptr env, int engine, Set_t properties) {
  const PropType type = Reqan_get_least_common_type(env, properties);
  std::FILE* err = StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env));
  // Relies on the SMT engine constants being consecutive, with IC3 first and KZENO last; a new
  // constant placed between them would count as an SMT engine.
  const bool smt_engine = engine >= REQAN_ENGINE_IC3 && engine <= REQAN_ENGINE_KZENO;
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  if (st != nullptr) {
    SymbTableIter it;
    for (SymbTable_gen_iter(st, &it, STT_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
      if (SymbTable_is_var_finite(st, SymbTable_iter_get_symbol(st, &it))) continue;
      // The SMT engines take infinite domains: the scan ends there.
      if (smt_engine) break;
      std::fprintf(err, "Infinite domain cannot be dealt by sat or bdd engine.\n");
      return 1;
    }
  }
  switch (engine) {
    case REQAN_ENGINE_BDD:
      if (Compile_check_if_model_was_built(env, err, false) != 0) return 1;
      // BDD leaves here because the kind tests below the switch, such as the refusal of CTL, are
      // meant for the other engines.
      return 0;
    case REQAN_ENGINE_SAT:
      if (Bmc_check_if_model_was_built(env, err, false) != 0) return 1;
      break;
    case REQAN_ENGINE_IC3:
    case REQAN_ENGINE_ZOLT:
    case REQAN_ENGINE_KZENO:
      // The SMT model is the global SMT encoder of the extension layer.
      if (!MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) return 1;
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Invalid engine");
  }
  if (type == Prop_Ctl) {
    std::fprintf(err, "CTL properties can be checked only with BDD engine\n");
    return 1;
  }
  // An empty set has no kind, so the IC3 and K-Zeno tests below would refuse it; it passes here
  // instead, and a consistency run turns it away later.
  if (Set_IsEmpty(properties)) return 0;
  if (engine == REQAN_ENGINE_IC3 && type != Prop_Ltl && type != Prop_Invar) {
    std::fprintf(err, "ic3 engine only support invar and ltl properties\n");
    return 1;
  }
  // Narrower than the IC3 test: invariants alone are refused here, while a set that mixes them
  // with LTL has kind LTL and passes.
  if (engine == REQAN_ENGINE_KZENO && type != Prop_Ltl) {
    std::fprintf(err, "kzeno engine only support ltl properties\n");
    return 1;
  }
  return 0;
}

int Reqan_show_consistency_result(MarvoEnv_ptr env, Prop_ptr prop) {
  // This status lies outside the range that reqan_status_line maps to a text, so it is answered
  // first, and with result 1.
  if (static_cast<int>(Prop_get_status(prop)) == 5) {
    std::FILE* out = StreamMgr_get_output_stream(MarvoEnv_get_stream_mgr(env));
    std::fprintf(out, "ReqAn: an error occurred\n");
    std::fflush(out);
    return 1;
  }
  // The checked property is the negated conjunction, so the sense is turned round: a property
  // found false means that the requirements are consistent.
  static const char* const lines[4] = {nullptr, "ReqAn: could not find if requisites are consistent or not\n",
                                       "ReqAn: given requisites are NOT consistent\n",
                                       "ReqAn: given requisites are consistent\n"};
  return reqan_show(env, prop, lines, false);
}

int Reqan_show_possibility_result(MarvoEnv_ptr env, Prop_ptr prop) {
  // This property is negated too, so refuting it proves the possibility, and the counterexample
  // trace serves as the witness.
  static const char* const lines[4] = {nullptr, "ReqAn: cannot say if possibility exists\n",
                                       "ReqAn: possibility does not exist\n",
                                       "ReqAn: possibility exists, and trace %d is a witness\n"};
  return reqan_show(env, prop, lines, true);
}

int Reqan_show_assertion_result(MarvoEnv_ptr env, Prop_ptr prop) {
  // Here the property is not negated, so the lines read straight and the trace is a counterexample
  // to the assertion.
  static const char* const lines[4] = {nullptr, "ReqAn: cannot say if assertion holds\n", "ReqAn: assertion holds\n",
                                       "ReqAn: assertion does not hold, and trace %d is a ctx\n"};
  return reqan_show(env, prop, lines, true);
}

// ---- Parameter regions ---------------------------------------------------------------

namespace {

// The region of the parameter-synthesis problem over the conjunction of
// the requirements with the engine up to bound, under the empty model
// when asked.
node_ptr reqan_param_region(MarvoEnv_ptr env, Set_t requirements, Set_t parameters, bool empty, bool smt, int engine,
                            int bound, bool* complete) {
  // Cleared first, so that the flag reads false if a later step leaves the function early. The
  // pointer itself may be null.
  if (complete != nullptr) *complete = false;
  const PropType type = Reqan_get_least_common_type(env, requirements);
  // The conjunction goes in as it stands, not negated as in Reqan_get_conjunction.
  ReqanPropHolder holder{Prop_create_partial(env, reqan_conjunction(env, requirements, type), type)};
  // Under the empty model an SMT engine gets the scalar machine alone, while the others get the
  // boolean and BE machines as well as the scalar and BDD ones.
  if (empty && smt) {
    reqan_prop_set_empty_fsm_zolt(holder.get(), env, nullptr);
  } else if (empty) {
    reqan_prop_set_empty_fsm_sbmc(holder.get(), env);
    reqan_prop_set_empty_fsm_bdd(holder.get(), env);
  }
  PSynthOptions options;
  // The defaults must be filled in before the three settings below, or they would overwrite them.
  PSynth_init_options(&options);
  options.engine = engine;
  options.rewrite = false;
  options.bound = bound;
  teld::Owned<Olist_destroy> params(Olist_create());
  // The problem takes its parameters as a list, so they are copied over in the set's order.
  for (Set_Iterator_t it = Set_GetFirstIter(parameters); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    Olist_append(params.get(), Set_GetMember(parameters, it));
  }
  // The problem only references the property: it goes first.
  teld::Owned<PSynthProblem_destroy> problem(PSynthProblem_create(env, Nil, Nil, params.get(), PSYNTH_QUANT_UNIVERSAL,
                                                                  PSYNTH_MONO_NEG, holder.get(), PSYNTH_OPT_NONE, Nil));
  PSynth_resolve_problem(problem.get(), &options);
  node_ptr region = PSynthProblem_get_region(problem.get());
  // A Nil region never counts as complete, whatever the problem reports.
  if (complete != nullptr) *complete = region != Nil && PSynthProblem_is_region_complete(problem.get());
  return region;
}

}  // namespace

// smt picks two things that belong together: the engine named here and, when empty is set, the
// kind of machine attached to the property.
node_ptr Reqan_get_param_region_bmc(MarvoEnv_ptr env, Set_t requirements, Set_t parameters, bool empty, bool smt,
                                    int bound, bool* complete) {
  return reqan_param_region(env, requirements, parameters, empty, smt, smt ? PSYNTH_ENGINE_BMC_SMT : PSYNTH_ENGINE_BMC,
                            bound, complete);
}

// Differs from the BMC form in the pair of engines alone; bound, complete and the choice of empty
// machine work the same way.
node_ptr Reqan_get_param_region_klive(MarvoEnv_ptr env, Set_t requirements, Set_t parameters, bool empty, bool smt,
                                      int bound, bool* complete) {
  return reqan_param_region(env, requirements, parameters, empty, smt,
                            smt ? PSYNTH_ENGINE_BMC_SMT_KLIVE : PSYNTH_ENGINE_BMC_KLIVE, bound, complete);
}
