// The validation-property check drivers: per component or over every
// component, each property decided on its component's refinement problem
// by the requirements analysis, its verdict stored and reported.
#include "kit/Owned.h"
#include "tool/core/checks/TeldCheckValidationProp.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/opt/OptScope.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/core/checks/TeldTightenParams.h"
#include "tool/core/checks/TeldPartialOps.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/translate/TeldAsync.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/checks/TeldReqan.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/parser/TeldParser.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/core/checks/TeldValidationPropResolve.h"

namespace {

// Summary mode: nothing the engines print reaches the user, only the
// verdict lines. The output stream and the default trace plugin of before
// come back on every way out.
class SummaryScope {
 public:
  SummaryScope(MarvoEnv_ptr env, bool on) : env_(env), on_(on) {
    if (!on_) return;
    TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env_);
    held_plugin_ = TraceMgr_get_default_plugin(traces);
    const int empty = TraceTeld_get_plugin_index(env_, "etraceemptyindex");
    if (empty >= 0) TraceMgr_set_default_plugin(traces, empty);
    held_stream_ = StreamMgr_reset_output_stream(MarvoEnv_get_stream_mgr(env_));
  }
  ~SummaryScope() {
    if (!on_) return;
    show();
    TraceMgr_set_default_plugin(MarvoEnv_get_trace_mgr(env_), held_plugin_);
  }
  void show() {
    if (!on_ || shown_) return;
    StreamMgr_reset_output_stream(MarvoEnv_get_stream_mgr(env_));
    if (held_stream_ != nullptr) StreamMgr_set_output_stream(MarvoEnv_get_stream_mgr(env_), held_stream_);
    shown_ = true;
  }
  void hide() {
    if (!on_ || !shown_) return;
    StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(env_));
    StreamMgr_reset_output_stream(MarvoEnv_get_stream_mgr(env_));
    shown_ = false;
  }
  SummaryScope(const SummaryScope&) = delete;
  SummaryScope& operator=(const SummaryScope&) = delete;

 private:
  MarvoEnv_ptr env_;
  bool on_;
  bool shown_ = false;
  int held_plugin_ = -1;
  std::FILE* held_stream_ = nullptr;
};

// The verdict line is shown also in summary mode.
class ShowVerdict {
 public:
  explicit ShowVerdict(SummaryScope* scope) : scope_(scope) { scope_->show(); }
  ~ShowVerdict() { scope_->hide(); }
  ShowVerdict(const ShowVerdict&) = delete;
  ShowVerdict& operator=(const ShowVerdict&) = delete;

 private:
  SummaryScope* scope_;
};

// "eteldcurrentcomponent" names the component while its properties are
// checked, and goes with the check.
class CurrentComponent {
 public:
  CurrentComponent(MarvoEnv_ptr env, node_ptr name) : env_(env) {
    MarvoEnv_set_or_replace_value(env_, TELD_CURRENT_COMPONENT_KEY, name);
  }
  ~CurrentComponent() { MarvoEnv_remove_value(env_, TELD_CURRENT_COMPONENT_KEY); }
  CurrentComponent(const CurrentComponent&) = delete;
  CurrentComponent& operator=(const CurrentComponent&) = delete;

 private:
  MarvoEnv_ptr env_;
};

TeldProp_ptr cvp_entry(TeldSpec_ptr spec, TeldValidationProp_ptr property) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(env);
  if (dba == nullptr) return nullptr;
  return TeldPropDbAccessor_get_last_by_name(dba, TeldValidationProp_get_global_id(property, env));
}

// The verdict goes to the property's latest entry: a property given on the
// command line again under the same name (or of another kind) is a new
// entry, and the older ones keep their verdicts.
void cvp_store(TeldSpec_ptr spec, TeldValidationProp_ptr property, TeldPropStatus status, int trace,
               bool arch = false) {
  TeldProp_ptr p = cvp_entry(spec, property);
  if (p == nullptr) return;
  TeldProp_set_status(p, status);
  if (trace != -1) {
    Prop_set_trace(TeldProp_get_prop(p), trace);
    // Entailments fail with a counterexample; the other kinds hold with a
    // witness.
    if (TeldProp_get_category_prop(p) != TELD_PROP_ENTAILMENT) {
      TeldProp_add_trace_ok(p, trace);
    } else if (status == TELD_PROP_STATUS_NOT_OK) {
      TeldProp_add_trace_not_ok(p, trace);
    }
  }
  if (arch) {
    TeldProp_set_arch_context(p);
  } else {
    TeldProp_set_comp_context(p);
  }
}

// The trace the engine left last: its number, recorded as the component's
// validation trace. A witness (of a consistency or a possibility) is the
// counterexample of the negated problem to the engine; it is stored as
// what it is to the user, a run of the formulas.
int cvp_record(TeldSpec_ptr spec, TeldComponent_ptr comp, bool witness) {
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(TeldSpec_get_environment(spec));
  const int n = TraceMgr_get_size(traces);
  TeldSpec_add_rel_trace_comp(spec, n - 1, comp, TELD_TRACE_CHECK_VALIDATION);
  if (witness && n > 0) {
    Trace_ptr trace = TraceMgr_get_trace_at_index(traces, n - 1);
    Trace_set_desc(trace, "Validation Witness");
    Trace_set_type(trace, TRACE_TYPE_EXECUTION);
  }
  return n;
}

void cvp_release_props(Set_t set) {
  if (set == nullptr) return;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    Prop_destroy(static_cast<Prop_ptr>(Set_GetMember(set, it)));
  }
  Set_ReleaseSet(set);
}

// The engine's answer on the premises and the assertion: a set to check
// for consistency, or with the assertion possible or entailed. Where a
// formula divides by a divisor that may be 0, the problem is searched as
// what possibly holds, and a run found there confirmed as what surely
// holds (the assertion read the other way round for an entailment, whose
// problem negates it).
Prop_ptr cvp_decide(TeldSpec_ptr spec, TeldComponent_ptr comp, ReqanProxy_ptr proxy, SymbTable_ptr st, Set_t set,
                    Prop_ptr assertion, TeldValidationProp_ptr property, const TeldEngineRow& engine, bool arch) {
  const ValidationType kind = TeldValidationProp_get_validation_type(property);
  auto decide = [&](Set_t premises, Prop_ptr checked) {
    if (kind == VALIDATION_CONSISTENCY)
      return TeldReqan_check_consistency(proxy, premises, engine, nullptr, spec, comp);
    if (kind == VALIDATION_POSSIBILITY) {
      return TeldReqan_check_possibility(proxy, premises, checked, engine, nullptr, spec, comp);
    }
    return TeldReqan_check_assertion(proxy, premises, checked, engine, nullptr, spec, comp);
  };
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  // The two readings, made only where some formula needs them.
  struct Readings {
    Set_t surely = Set_MakeEmpty();
    Set_t possibly = Set_MakeEmpty();
    Prop_ptr surely_assertion = nullptr;
    Prop_ptr possibly_assertion = nullptr;
    ~Readings() {
      cvp_release_props(surely);
      cvp_release_props(possibly);
      if (surely_assertion != nullptr) Prop_destroy(surely_assertion);
      if (possibly_assertion != nullptr) Prop_destroy(possibly_assertion);
    }
  } r;
  node_ptr operation = Nil;
  auto read = [&](Prop_ptr p, Prop_ptr* surely, Prop_ptr* possibly) {
    node_ptr f = Prop_get_expr_core(p);
    TeldPartialReadings zero;
    if (TeldPartialOps_readings(st, f, &zero)) {
      if (operation == Nil) operation = zero.operation;
    } else {
      zero.surely = zero.possibly = f;
    }
    *surely = Prop_create_partial(env, zero.surely, Prop_Ltl);
    *possibly = Prop_create_partial(env, zero.possibly, Prop_Ltl);
  };
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    Prop_ptr surely = nullptr, possibly = nullptr;
    read(static_cast<Prop_ptr>(Set_GetMember(set, it)), &surely, &possibly);
    r.surely = Set_AddMember(r.surely, surely);
    r.possibly = Set_AddMember(r.possibly, possibly);
  }
  if (assertion != nullptr) read(assertion, &r.surely_assertion, &r.possibly_assertion);
  if (operation == Nil) return decide(set, assertion);
  const bool entailment = kind == VALIDATION_ENTAILMENT;
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  const int before = TraceMgr_get_size(traces);
  // What the engine prints of the first search is shown only when it
  // decides: a run it finds may go.
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  struct Held {
    std::FILE* file = std::tmpfile();
    ~Held() {
      if (file != nullptr) std::fclose(file);
    }
  } held;
  Prop_ptr first = nullptr;
  {
    StreamRedirect quiet(streams, StreamSide::Output, held.file);
    first = decide(r.possibly, entailment ? r.surely_assertion : r.possibly_assertion);
  }
  if (Prop_get_status(first) != Prop_False) {
    if (held.file != nullptr) {
      std::fflush(held.file);
      std::rewind(held.file);
      char chunk[4096];
      for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, held.file)) > 0;) {
        StreamMgr_print_output(streams, "%.*s", static_cast<int>(n), chunk);
      }
    }
    return first;
  }
  // The run found may need a value of such an operation: it goes.
  Prop_destroy(first);
  if (TraceMgr_get_size(traces) > before) TraceMgr_withdraw_last_trace(traces, TraceMgr_get_size(traces) - 1);
  Prop_ptr second = decide(r.surely, entailment ? r.possibly_assertion : r.surely_assertion);
  if (Prop_get_status(second) == Prop_False) return second;
  if (Prop_get_status(second) == Prop_Unchecked && Ic3_smt_was_undecided(env)) return second;
  Prop_destroy(second);
  TeldPartialOpsSource source;
  source.formulas = TeldValidationProp_get_sources(env, property);
  TeldPartialOps_refuse(spec, comp, arch, operation, source);
}

// The engine's answer as a result code, stored in the property view.
int cvp_perform_verification(TeldSpec_ptr spec, TeldComponent_ptr comp, ReqanProxy_ptr proxy, SymbTable_ptr st,
                             Set_t set, Prop_ptr assertion, TeldValidationProp_ptr property,
                             const TeldEngineRow& engine, bool arch) {
  teld::Owned<Prop_destroy> result;
  const ValidationType kind = TeldValidationProp_get_validation_type(property);
  switch (kind) {
    case VALIDATION_CONSISTENCY: {
      result.reset(cvp_decide(spec, comp, proxy, st, set, assertion, property, engine, arch));
      switch (Prop_get_status(result.get())) {
        case Prop_True:
          cvp_store(spec, property, TELD_PROP_STATUS_NOT_OK, -1, arch);
          return 1;
        case Prop_False: {
          const int n = cvp_record(spec, comp, true);
          cvp_store(spec, property, TELD_PROP_STATUS_OK, n, arch);
          return 0;
        }
        default:
          return -1;
      }
    }
    case VALIDATION_POSSIBILITY:
    case VALIDATION_ENTAILMENT: {
      const bool possibility = kind == VALIDATION_POSSIBILITY;
      result.reset(cvp_decide(spec, comp, proxy, st, set, assertion, property, engine, arch));
      // A possibility holds when its problem is refuted with a witness; an
      // entailment fails when its problem is refuted with a counterexample.
      const TeldPropStatus refuted = possibility ? TELD_PROP_STATUS_OK : TELD_PROP_STATUS_NOT_OK;
      const TeldPropStatus proved = possibility ? TELD_PROP_STATUS_NOT_OK : TELD_PROP_STATUS_OK;
      switch (Prop_get_status(result.get())) {
        case Prop_True:
          cvp_store(spec, property, proved, -1, arch);
          return 0;
        case Prop_False: {
          const int t = Prop_get_trace(result.get());
          if (t > 0) {
            const int n = cvp_record(spec, comp, possibility);
            cvp_store(spec, property, refuted, n, arch);
            return t;
          }
          if (t == 0) {
            if (possibility) {
              cvp_store(spec, property, TELD_PROP_STATUS_NOT_OK, -1, arch);
              return 0;
            }
            // Refuted without a counterexample is still refuted.
            cvp_store(spec, property, TELD_PROP_STATUS_NOT_OK, -1, arch);
            return TELD_VALIDATION_NOT_OK_NO_TRACE;
          }
          if (t == -1) {
            cvp_store(spec, property, TELD_PROP_STATUS_UNKNOWN, -1, arch);
            return -1;
          }
          return t;
        }
        case Prop_Unchecked:
          cvp_store(spec, property, TELD_PROP_STATUS_UNKNOWN, -1, arch);
          return -1;
        default:
          return -2;
      }
    }
  }
  error_unreachable_code();
}

// The premises and the assertion of property in the component's instance,
// flattened over st: the component's constraint with its connections
// applied, then the property's formulas (those of the sub-components of an
// asynchronous component already read at the steps where they move). The
// assertion of an asynchronous component goes through the stuttering of its
// obligation; it stays the formula checked, never a premise, which would
// make every entailment hold.
void teld_check_validation_prop_translate(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldValidationProp_ptr property,
                                          SymbTable_ptr st, Set_t* set, Prop_ptr* assertion) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  const node_ptr context = Teld2Hrc_component_context(spec, comp);
  std::vector<node_ptr> formulas;
  node_ptr constraint = TeldComponent_get_constraint(comp);
  auto exprs = MarvoEnv_get_expr_mgr(env);
  if (constraint != Nil && !ExprMgr_is_true(exprs, constraint)) {
    formulas.push_back(TeldComponent_apply_connection(comp, constraint));
  }
  Olist_ptr resolved = TeldValidationProp_get_props_resolved(env, property);
  for (node_ptr element : Olist_range<node_ptr>(resolved)) {
    formulas.push_back(element);
  }
  Olist_destroy(resolved);
  node_ptr checked = TeldValidationProp_get_assertion_resolved(env, property);
  if (checked != Nil && TeldComponent_is_async(comp)) checked = TeldAsync_apply_stuttering(spec, comp, checked);
  *set = Set_MakeEmpty();
  for (node_ptr f : formulas) {
    *set = Set_AddMember(*set, Prop_create_partial(env, Compile_FlattenSexp(st, f, context), Prop_Ltl));
  }
  if (checked != Nil) *assertion = Prop_create_partial(env, Compile_FlattenSexp(st, checked, context), Prop_Ltl);
}

// Whether the verdict is one an unsatisfiable set of formulas explains: a
// consistency or a possibility found NOT OK, an entailment found OK.
bool cvp_calls_for_cores(TeldSpec_ptr spec, TeldValidationProp_ptr property) {
  TeldProp_ptr entry = cvp_entry(spec, property);
  if (entry == nullptr) return false;
  const TeldPropStatus status = TeldProp_get_status(entry);
  return TeldValidationProp_get_validation_type(property) == VALIDATION_ENTAILMENT ? status == TELD_PROP_STATUS_OK
                                                                                   : status == TELD_PROP_STATUS_NOT_OK;
}

// One guarded formula of a core: the id it is listed under, and the
// formula with its pieces guarded.
struct CoreMember {
  node_ptr id;
  node_ptr guarded;
};

// The cores of one region: one per minimal parameter set that leaves
// something, numbered from 1, with the pieces of each formula it keeps,
// and after them, for a region not shown complete, how far it was shown.
void print_unsat_cores(MarvoEnv_ptr env, TeldValidationProp_ptr property, node_ptr goal,
                       const std::vector<CoreMember>& members, node_ptr region, bool complete, Olist_ptr params,
                       SymbTable_ptr st, CheckValidationPropDumper_ptr report) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  const ValidationType kind = TeldValidationProp_get_validation_type(property);
  struct SetHeld {
    Set_t set;
    ~SetHeld() { Set_ReleaseSet(set); }
  } sets{TeldParamUtil_generate_minimal_params_set(env, region, st)};
  int n = 1;
  for (Set_Iterator_t it = Set_GetFirstIter(sets.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    teld::Owned<Olist_destroy> kept(Olist_create());
    Olist_ptr list = kept.get();
    TeldParamUtil_min_params_formula_to_list(env, static_cast<node_ptr>(Set_GetMember(sets.set, it)), &list);
    node_ptr core = TeldParamUtil_remove_parameters(env, goal, kept.get(), params, st);
    if (core == Nil) continue;
    node_ptr conjunction = node_get_type(core) == NOT ? car(core) : core;
    StreamMgr_nprint_output(streams, printer, "\nUnsat core %d: %N\n\n", n, conjunction);
    CheckValidationPropDumper_start_print_unsat_core(report, n, conjunction);
    ++n;
    for (size_t i = 0; i < members.size(); ++i) {
      node_ptr remaining = TeldParamUtil_remove_parameters(env, members[i].guarded, kept.get(), params, st);
      if (remaining == Nil) continue;
      const bool assertion = i + 1 == members.size() && kind != VALIDATION_CONSISTENCY;
      if (!assertion) {
        StreamMgr_nprint_output(streams, printer, "Subformula of '%N': %N\n", members[i].id, remaining);
      } else if (kind == VALIDATION_POSSIBILITY) {
        StreamMgr_nprint_output(streams, printer, "Subformula of '%N' (Possibility): %N\n", members[i].id, remaining);
      } else {
        StreamMgr_nprint_output(streams, printer, "Subformula of '%N' (Assertion): %N\n", members[i].id, remaining);
      }
      CheckValidationPropDumper_print_sub_formula(report, members[i].id, remaining);
    }
    CheckValidationPropDumper_end_print_unsat_core(report);
  }
  // A bounded search misses the runs longer than its bound that satisfy
  // a set of formulas, and so may call it a core when it is none; with no
  // core printed it claimed nothing.
  if (n > 1 && !complete) {
    const int bound = get_bmc_pb_length(MarvoEnv_get_opts_handler(env));
    const std::string note =
        "\nThe unsat cores are shown up to bound " + std::to_string(bound) + " only\n  (" +
        TeldSat_bound_note(env, CRR_VERDICT_BOUND_OK, false, bound, "that satisfies one of them", "set bmc_length N") +
        ")\n";
    StreamMgr_print_output(streams, "%s", note.c_str());
  }
}

// The unsatisfiable cores of a property of comp checked in comp's own
// context, its formulas flattened over st: every piece of every formula
// guarded by a fresh parameter, the region where the guarded conjunction
// stays unsatisfiable, and its minimal parameter sets. The region of an
// asynchronous comp is taken on the paths of its problem's model fh, as
// the check was: there the sub-components stutter with their outputs kept,
// some of them moves in every step and each moves infinitely often, and a
// core that only these make unsatisfiable is one.
void TeldComputeUnsatCore_on_validation_prop(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldValidationProp_ptr property,
                                             SymbTable_ptr st, FlatHierarchy_ptr fh,
                                             CheckValidationPropDumper_ptr report) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  const node_ptr context = Teld2Hrc_component_context(spec, comp);
  teld::Owned<Olist_destroy> params(Olist_create());
  std::vector<CoreMember> members;
  node_ptr conjunction = ExprMgr_true(exprs);
  auto add = [&](node_ptr id, node_ptr formula) {
    node_ptr guarded = get_parameterized_formula(env, st, Compile_FlattenSexp(st, formula, context), params.get());
    members.push_back({id, guarded});
    conjunction = ExprMgr_and(exprs, conjunction, guarded);
  };
  {
    teld::Owned<Olist_destroy> resolved(TeldValidationProp_get_props_resolved(env, property));
    Oiter id = Olist_first(TeldValidationProp_get_props(property));
    // A formula listed again adds nothing to a conjunction: one guard for
    // it, or every copy is a core of its own and the synthesis pays for
    // each parameter.
    std::set<std::pair<node_ptr, node_ptr>> listed;
    for (node_ptr f : Olist_range<node_ptr>(resolved.get())) {
      node_ptr name = Oiter_is_end(id) ? f : static_cast<node_ptr>(Oiter_element(id));
      if (listed.insert({name, f}).second) add(name, f);
      if (!Oiter_is_end(id)) id = Oiter_next(id);
    }
  }
  const ValidationType kind = TeldValidationProp_get_validation_type(property);
  if (kind != VALIDATION_CONSISTENCY) {
    node_ptr checked = TeldValidationProp_get_assertion_resolved(env, property);
    if (checked != Nil && TeldComponent_is_async(comp)) checked = TeldAsync_apply_stuttering(spec, comp, checked);
    add(TeldValidationProp_get_assertion(property),
        kind == VALIDATION_ENTAILMENT ? ExprMgr_not(exprs, checked) : checked);
  }
  node_ptr goal = ExprMgr_not(exprs, conjunction);
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "\nComputing unsat cores: \n\n");
  teld::Owned<SymbTable_destroy> table(TeldParamUtil_declare_params(env, st, params.get()));
  node_ptr region = Nil;
  bool complete = false;
  if (TeldComponent_is_async(comp)) {
    // The fairness of the sub-components is also said as a premise of the
    // searched formula, so that the region does not rest on the engine's
    // reading of the model's justice.
    node_ptr fair = Compile_FlattenSexp(st, TeldAsync_add_gf_not_stutter(comp, ExprMgr_true(exprs)), context);
    node_ptr searched = ExprMgr_not(exprs, ExprMgr_and(exprs, fair, conjunction));
    region = TeldParamUtil_compute_param_region_over(env, searched, params.get(), table.get(), fh, &complete);
  } else {
    region = TeldParamUtil_compute_param_region(env, goal, params.get(), table.get(), &complete);
  }
  print_unsat_cores(env, property, goal, members, region, complete, params.get(), table.get(), report);
}

int check_validation_comp_context(TeldSpec_ptr spec, TeldComponent_ptr comp, const TeldEngineRow& engine,
                                  TeldValidationProp_ptr property, bool unsat_cores, SummaryScope* scope,
                                  CheckValidationPropDumper_ptr report) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  // A check may switch the old model layout while it builds its problem;
  // the user's value comes back after it.
  BoolOptionScope old_duz(MarvoEnv_get_opts_handler(env), TELD_OPT_OLD_DUZ_FORMAT);
  // A problem without initial constraints is no cause for the engines'
  // warning about an empty set of initial states.
  ErrorTagOffScope empty_init(MarvoEnv_get_error_mgr(env), "fsm_init_empty");
  DynamicReorderScope reorder(MarvoEnv_get_opts_handler(env));
  struct Parts {
    SymbTable_ptr st = nullptr;
    FlatHierarchy_ptr fh = nullptr;
    ReqanProxy_ptr proxy = nullptr;
    Set_t set = nullptr;
    Prop_ptr assertion = nullptr;
    ~Parts() {
      if (proxy != nullptr) {
        ReqanProxy_reset(proxy);
        ReqanProxy_destroy(proxy);
      } else if (fh != nullptr) {
        FlatHierarchy_destroy(fh);
      }
      if (st != nullptr) TeldSymbTable_destroy(st);
      cvp_release_props(set);
      if (assertion != nullptr) Prop_destroy(assertion);
    }
  } parts;
  parts.fh = Teld2Hrc_flatten_problem(spec, comp, Teld2Hrc_build_refinement_problem_hrc);
  parts.st = FlatHierarchy_get_symb_table(parts.fh);
  teld_check_validation_prop_translate(spec, comp, property, parts.st, &parts.set, &parts.assertion);
  parts.proxy = ReqanProxy_create(env, parts.fh, REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_DEFAULT, false, false);

  node_ptr name = TeldValidationProp_get_prop_id(property);
  CheckValidationPropDumper_print_property(report, name, property);
  const int code =
      cvp_perform_verification(spec, comp, parts.proxy, parts.st, parts.set, parts.assertion, property, engine, false);
  {
    ShowVerdict show(scope);
    CheckValidationPropDumper_print_result(report, code, name, property);
  }
  if (unsat_cores && cvp_calls_for_cores(spec, property)) {
    TeldComputeUnsatCore_on_validation_prop(spec, comp, property, parts.st, parts.fh, report);
  }
  return code;
}

// The leftmost name of a formula id, every context popped.
node_ptr cvp_outermost(node_ptr e) {
  while (e != Nil && node_get_type(e) == DOT) e = car(e) != Nil ? car(e) : cdr(e);
  return e;
}

// The formula ids of property as ids of the system component, for the
// instance context d (relative to the system's instance).
Olist_ptr cvp_ids_in_system(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldValidationProp_ptr property, node_ptr d) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  Olist_ptr out = Olist_create();
  Olist_ptr ids = TeldValidationProp_get_props(property);
  for (node_ptr e : Olist_range<node_ptr>(ids)) {
    node_ptr h = cvp_outermost(e);
    if (TeldSpec_get_component(spec, h) != nullptr) {
      Olist_append(out, d != Nil ? TeldNode_substitute(MarvoEnv_get_node_mgr(env), e, h, d) : e);
      continue;
    }
    bool own = TeldComponent_get_contract(comp, h) != nullptr || TeldComponent_get_assertion(comp, h, false) != Nil;
    for (Oiter j = Olist_first(TeldComponent_get_sub_list(comp)); !own && !Oiter_is_end(j); j = Oiter_next(j)) {
      own = car(static_cast<node_ptr>(Oiter_element(j))) == h;
    }
    if (!own) error_unreachable_code();
    Olist_append(out, d != Nil ? TeldNode_concat_contexts(env, d, e) : e);
  }
  return out;
}

// The unsatisfiable cores of a property in one context of the whole
// architecture: its formulas, flattened over st, guarded as in a
// component's context, and the region taken on every path of the
// architecture's machine fh.
void cvp_arch_unsat_cores(MarvoEnv_ptr env, TeldValidationProp_ptr property, const std::vector<node_ptr>& ids,
                          TeldValidationArchEntry* entry, SymbTable_ptr st, FlatHierarchy_ptr fh,
                          CheckValidationPropDumper_ptr report) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  teld::Owned<Olist_destroy> params(Olist_create());
  std::vector<CoreMember> members;
  node_ptr conjunction = ExprMgr_true(exprs);
  auto add = [&](node_ptr id, node_ptr formula) {
    node_ptr guarded = get_parameterized_formula(env, st, formula, params.get());
    members.push_back({id, guarded});
    conjunction = ExprMgr_and(exprs, conjunction, guarded);
  };
  size_t i = 0;
  // One guard for a formula listed again, as in a component's context.
  std::set<std::pair<node_ptr, node_ptr>> listed;
  for (Set_Iterator_t it = Set_GetFirstIter(entry->props); !Set_IsEndIter(it); it = Set_GetNextIter(it), ++i) {
    node_ptr f = Prop_get_expr_core(static_cast<Prop_ptr>(Set_GetMember(entry->props, it)));
    node_ptr name = i < ids.size() ? ids[i] : f;
    if (listed.insert({name, f}).second) add(name, f);
  }
  const ValidationType kind = TeldValidationProp_get_validation_type(property);
  if (kind != VALIDATION_CONSISTENCY && entry->assertion != nullptr) {
    node_ptr checked = Prop_get_expr_core(entry->assertion);
    add(TeldValidationProp_get_assertion(property),
        kind == VALIDATION_ENTAILMENT ? ExprMgr_not(exprs, checked) : checked);
  }
  node_ptr goal = ExprMgr_not(exprs, conjunction);
  teld::Owned<SymbTable_destroy> table(TeldParamUtil_declare_params(env, st, params.get()));
  bool complete = false;
  node_ptr region = TeldParamUtil_compute_param_region_over(env, goal, params.get(), table.get(), fh, &complete);
  print_unsat_cores(env, property, goal, members, region, complete, params.get(), table.get(), report);
}

// The context d of a context below the system's instance: the system's
// module instance name taken away.
node_ptr cvp_relative_context(TeldSpec_ptr spec, node_ptr context) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  node_ptr base = CompileFlatten_concat_contexts(
      env, Nil, TeldImplementation_get_module_instance_name(spec, TeldSpec_get_system_component(spec)));
  base = TeldNode_remove_nil_context_from_expr(env, base);
  node_ptr d = TeldNode_remove_nil_context_from_expr(env, context);
  if (d == base) return Nil;
  return TeldNode_remove_nil_context_from_expr(env, TeldNode_substitute(MarvoEnv_get_node_mgr(env), d, base, Nil));
}

// The property checked once per instance of its component in the whole
// architecture, each as a property of the system component.
int check_validation_arch_context(TeldSpec_ptr spec, HrcNode_ptr arch, TeldComponent_ptr comp,
                                  const TeldEngineRow& engine, TeldValidationProp_ptr property, bool unsat_cores,
                                  bool summary, SummaryScope* scope, CheckValidationPropDumper_ptr report) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  auto strings = MarvoEnv_get_string_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  // A problem without initial constraints is no cause for the engines'
  // warning about an empty set of initial states.
  ErrorTagOffScope empty_init(MarvoEnv_get_error_mgr(env), "fsm_init_empty");
  DynamicReorderScope reorder(MarvoEnv_get_opts_handler(env));
  if (!summary) {
    const int explainer = TraceTeld_get_plugin_index(env, "env_trace_explainer");
    if (explainer >= 0) TraceMgr_set_default_plugin(MarvoEnv_get_trace_mgr(env), explainer);
  }
  TeldComponent_ptr system = TeldSpec_get_system_component(spec);
  struct Parts {
    SymbTable_ptr st = nullptr;
    HrcFlattener_ptr flattener = nullptr;
    FlatHierarchy_ptr fh = nullptr;
    ReqanProxy_ptr proxy = nullptr;
    Olist_ptr entries = nullptr;
    ~Parts() {
      if (proxy != nullptr) ReqanProxy_destroy(proxy);
      if (flattener != nullptr) HrcFlattener_destroy(flattener);
      if (entries != nullptr) {
        for (TeldValidationArchEntry* element : Olist_range<TeldValidationArchEntry*>(entries)) {
          TeldValidationArchEntry_destroy(element);
        }
        Olist_destroy(entries);
      }
      if (fh != nullptr) FlatHierarchy_destroy(fh);
      if (st != nullptr) TeldSymbTable_destroy(st);
    }
  } parts;
  parts.st = TeldSymbTable_create(env);
  parts.flattener = HrcFlattener_create(env, arch, parts.st, nullptr);
  HrcFlattener_flatten_hierarchy(parts.flattener);
  parts.fh = HrcFlattener_get_flat_hierarchy(parts.flattener);
  parts.entries = TeldValidationProp_get_formulas_arch_ctx(env, property, parts.st);
  int code = -1;
  bool cores_begun = false;  // whether the heading of the cores is out
  for (TeldValidationArchEntry* entry : Olist_range<TeldValidationArchEntry*>(parts.entries)) {
    node_ptr id = TeldValidationProp_get_prop_id(property);
    std::string printed;
    {
      char* text = sprint_node(printer, id);
      printed = text != nullptr ? text : "";
      MMfree(text);
    }
    if (entry->context != Nil) {
      char* text = sprint_node(printer, entry->context);
      printed.append(" IN ").append(text != nullptr ? text : "");
      MMfree(text);
    }
    node_ptr name = NodeMgr_find_node(
        nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, printed.c_str())), Nil);
    CheckValidationPropDumper_print_property(report, name, property);
    const node_ptr d = cvp_relative_context(spec, entry->context);
    Olist_ptr ids = cvp_ids_in_system(spec, comp, property, d);
    node_ptr assertion = TeldValidationProp_get_assertion(property);
    if (assertion != Nil && d != Nil) assertion = TeldNode_contextualize_expr(env, assertion, d, nullptr);
    std::vector<node_ptr> id_nodes;
    // Each id as written, as the system names it: the cores name the
    // formulas in the entry's order, each by the id it comes from.
    std::map<node_ptr, node_ptr> in_system;
    Oiter written = Olist_first(TeldValidationProp_get_props(property));
    for (node_ptr element : Olist_range<node_ptr>(ids)) {
      id_nodes.push_back(element);
      if (!Oiter_is_end(written)) {
        in_system.emplace(static_cast<node_ptr>(Oiter_element(written)), element);
        written = Oiter_next(written);
      }
    }
    std::vector<node_ptr> core_ids;
    for (node_ptr id : entry->ids) {
      auto found = in_system.find(id);
      core_ids.push_back(found != in_system.end() ? found->second : id);
    }
    node_ptr refs = Nil;
    for (auto it = id_nodes.rbegin(); it != id_nodes.rend(); ++it) refs = NodeMgr_find_node(nodes, CONS, *it, refs);
    const ValidationType kind = TeldValidationProp_get_validation_type(property);
    // The property of this instance goes to the property view under the
    // system's name; its ids reach below the system's sub-components,
    // where the system's own names do not resolve them, so the system does
    // not declare it.
    teld::Owned<TeldValidationProp_destroy> held(
        TeldValidationProp_create(env, name, TeldComponent_get_name(system), ids, assertion, kind));
    TeldValidationProp_ptr checked = held.get();
    node_ptr node = kind == VALIDATION_CONSISTENCY ? refs : NodeMgr_find_node(nodes, CONS, assertion, refs);
    TeldSpec_add_validation_property(spec, checked, node, system, static_cast<TeldPropCategory>(kind));
    // The whole architecture's machine, the entry's formulas read in it.
    parts.proxy = ReqanProxy_create(env, FlatHierarchy_copy(parts.fh), REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_DEFAULT,
                                    false, false);
    code = cvp_perform_verification(spec, system, parts.proxy, parts.st, entry->props, entry->assertion, checked,
                                    engine, true);
    ReqanProxy_destroy(parts.proxy);
    parts.proxy = nullptr;
    {
      ShowVerdict show(scope);
      CheckValidationPropDumper_print_result(report, code, name, checked);
    }
    if (unsat_cores && cvp_calls_for_cores(spec, checked)) {
      if (!cores_begun) StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "\nComputing unsat cores: \n\n");
      cores_begun = true;
      StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), printer, "\nUnsat cores for context '%N':\n\n",
                              entry->context);
      cvp_arch_unsat_cores(env, checked, core_ids, entry, parts.st, parts.fh, report);
    }
    CheckValidationPropDumper_end_unsat_cores(report);
  }
  return code;
}

int cvp_check_one(TeldSpec_ptr spec, HrcNode_ptr arch, TeldComponent_ptr comp, const TeldEngineRow& engine,
                  TeldValidationProp_ptr property, bool whole_arch, bool unsat_cores, bool summary, SummaryScope* scope,
                  CheckValidationPropDumper_ptr report) {
  if (whole_arch && arch == nullptr) error_unreachable_code();
  const int code = whole_arch ? check_validation_arch_context(spec, arch, comp, engine, property, unsat_cores, summary,
                                                              scope, report)
                              : check_validation_comp_context(spec, comp, engine, property, unsat_cores, scope, report);
  CheckValidationPropDumper_end_result(report);
  TeldValidationChecked checked;
  checked.engine = static_cast<int>(engine.engine);
  checked.bound = get_bmc_pb_length(MarvoEnv_get_opts_handler(TeldSpec_get_environment(spec)));
  TeldValidationProp_set_checked(property, checked);
  return code;
}

// A verdict stored by an earlier check, printed again as such.
void cvp_print_stored(TeldSpec_ptr spec, TeldValidationProp_ptr property, SummaryScope* scope,
                      CheckValidationPropDumper_ptr report) {
  const int code = TeldCheckValidationProp_stored_code(spec, property);
  node_ptr name = TeldValidationProp_get_prop_id(property);
  ShowVerdict show(scope);
  // The property element is opened for the stored verdict too, so that the
  // report stays well formed.
  CheckValidationPropDumper_print_property(report, name, property);
  CheckValidationPropDumper_print_result(report, code, name, property);
  CheckValidationPropDumper_end_result(report);
}

bool cvp_checked_before(TeldSpec_ptr spec, TeldValidationProp_ptr property) {
  TeldProp_ptr entry = cvp_entry(spec, property);
  return entry != nullptr && TeldProp_get_status(entry) != TELD_PROP_STATUS_NA;
}

assoc_retval cvp_collect(void*, void* value, void* arg) {
  static_cast<std::vector<TeldValidationProp_ptr>*>(arg)->push_back(static_cast<TeldValidationProp_ptr>(value));
  return ASSOC_CONTINUE;
}

}  // namespace

void TeldCheckValidationProp_keep_if_answers(TeldSpec_ptr spec, TeldValidationProp_ptr property,
                                             const TeldEngineRow* engine, bool unsat_cores) {
  TeldProp_ptr entry = cvp_entry(spec, property);
  if (entry == nullptr || TeldProp_get_status(entry) == TELD_PROP_STATUS_NA) return;
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  const TeldValidationChecked checked = TeldValidationProp_get_checked(property);
  // A reprint shows the verdict alone: cores asked for are computed again.
  bool answers = !unsat_cores;
  if (engine != nullptr && checked.engine != -1) {
    const auto stored = static_cast<TeldEngine>(checked.engine);
    answers =
        answers && engine->engine == stored &&
        (!TeldEngine_bound_matters(env, stored) || checked.bound == get_bmc_pb_length(MarvoEnv_get_opts_handler(env)));
  }
  if (!answers) TeldProp_set_status(entry, TELD_PROP_STATUS_NA);
}

Olist_ptr TeldCheckValidationProp_declared(TeldSpec_ptr spec, TeldComponent_ptr comp) {
  std::vector<TeldValidationProp_ptr> props;
  assoc_foreach(TeldComponent_get_validation_props_assoc(comp), cvp_collect, static_cast<void*>(&props));
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(TeldSpec_get_environment(spec));
  std::vector<std::pair<std::string, TeldValidationProp_ptr>> named;
  for (TeldValidationProp_ptr vp : props) {
    char* text = sprint_node(printer, TeldValidationProp_get_prop_id(vp));
    named.emplace_back(text != nullptr ? text : "", vp);
    MMfree(text);
  }
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Olist_ptr out = Olist_create();
  for (auto& n : named) Olist_append(out, n.second);
  return out;
}

void TeldCheckValidationProp_add_to_component(TeldSpec_ptr spec, TeldComponent_ptr comp,
                                              TeldValidationProp_ptr property) {
  char* printed =
      sprint_node(MarvoEnv_get_wff_printer(TeldSpec_get_environment(spec)), TeldValidationProp_get_prop_id(property));
  const std::string name = printed != nullptr ? printed : "";
  MMfree(printed);
  TeldValidationProp_ptr old = TeldComponent_get_validation_prop(comp, name.c_str());
  TeldComponent_add_validation_prop(comp, property);
  if (old != nullptr && old != property) TeldValidationProp_destroy(old);
}

int TeldCheckValidationProp_stored_code(TeldSpec_ptr spec, TeldValidationProp_ptr property) {
  TeldProp_ptr entry = cvp_entry(spec, property);
  const TeldPropStatus status = entry != nullptr ? TeldProp_get_status(entry) : TELD_PROP_STATUS_NA;
  const int trace = entry != nullptr ? Prop_get_trace(TeldProp_get_prop(entry)) : 0;
  if (status == TELD_PROP_STATUS_UNKNOWN) return -1;
  switch (TeldValidationProp_get_validation_type(property)) {
    case VALIDATION_CONSISTENCY:
      return status == TELD_PROP_STATUS_NOT_OK ? 1 : 0;
    case VALIDATION_POSSIBILITY:
      return status == TELD_PROP_STATUS_OK && trace > 0 ? trace : 0;
    case VALIDATION_ENTAILMENT:
      if (status != TELD_PROP_STATUS_NOT_OK) return 0;
      return trace > 0 ? trace : TELD_VALIDATION_NOT_OK_NO_TRACE;
  }
  error_unreachable_code();
}

int Teld_CheckValidationProp_check_all_validation_prop(TeldSpec_ptr spec, HrcNode_ptr arch, const TeldEngineRow& engine,
                                                       bool whole_arch, bool unsat_cores, bool summary,
                                                       CheckValidationPropDumper_ptr report) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  SummaryScope scope(env, summary);
  for (TeldComponent_ptr comp : Olist_range<TeldComponent_ptr>(TeldSpec_get_component_list(spec))) {
    CurrentComponent current(env, TeldComponent_get_name(comp));
    // By name: a check over the whole architecture replaces the properties
    // it made in an earlier run.
    std::vector<std::string> names;
    {
      Olist_ptr props = TeldCheckValidationProp_declared(spec, comp);
      MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
      for (TeldValidationProp_ptr element : Olist_range<TeldValidationProp_ptr>(props)) {
        char* text = sprint_node(printer, TeldValidationProp_get_prop_id(element));
        names.emplace_back(text != nullptr ? text : "");
        MMfree(text);
      }
      Olist_destroy(props);
    }
    for (const std::string& n : names) {
      TeldValidationProp_ptr property = TeldComponent_get_validation_prop(comp, n.c_str());
      if (property == nullptr) continue;
      if (cvp_checked_before(spec, property)) {
        cvp_print_stored(spec, property, &scope, report);
        continue;
      }
      cvp_check_one(spec, arch, comp, engine, property, whole_arch, unsat_cores, summary, &scope, report);
    }
  }
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "\nAll validation properties have been checked. \n");
  return 0;
}

int Teld_CheckValidationProp_check_validation_prop(TeldSpec_ptr spec, HrcNode_ptr arch, const TeldEngineRow& engine,
                                                   TeldValidationProp_ptr property, bool whole_arch, bool unsat_cores,
                                                   bool summary, CheckValidationPropDumper_ptr report) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  SummaryScope scope(env, summary);
  if (cvp_checked_before(spec, property)) {
    cvp_print_stored(spec, property, &scope, report);
    return 0;
  }
  TeldComponent_ptr comp = TeldSpec_get_component(spec, TeldValidationProp_get_comp_id(property));
  CurrentComponent current(env, TeldValidationProp_get_comp_id(property));
  return cvp_check_one(spec, arch, comp, engine, property, whole_arch, unsat_cores, summary, &scope, report);
}

int Teld_CheckValidationProp_check_input_validation_prop(TeldSpec_ptr spec, HrcNode_ptr arch,
                                                         const TeldEngineRow& engine, TeldValidationProp_ptr property,
                                                         TeldComponent_ptr component, bool whole_arch, bool unsat_cores,
                                                         bool summary, CheckValidationPropDumper_ptr report) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  SummaryScope scope(env, summary);
  CurrentComponent current(env, TeldComponent_get_name(component));
  return cvp_check_one(spec, arch, component, engine, property, whole_arch, unsat_cores, summary, &scope, report);
}

int Teld_CheckValidationProp_check_all_comps_consistency(TeldSpec_ptr spec, HrcNode_ptr arch,
                                                         const TeldEngineRow& engine, bool whole_arch, bool unsat_cores,
                                                         bool summary, CheckValidationPropDumper_ptr report) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  auto strings = MarvoEnv_get_string_mgr(env);
  auto normalizer = MarvoEnv_get_normalizer(env);
  SummaryScope scope(env, summary);
  bool all_zero = true;
  for (TeldComponent_ptr comp : Olist_range<TeldComponent_ptr>(TeldSpec_get_component_list(spec))) {
    node_ptr comp_name = TeldComponent_get_name(comp);
    char* ids_text = TeldComponent_get_contract_and_ltlspec_ids_as_string(comp);
    const std::string ids = ids_text != nullptr ? ids_text : "";
    MMfree(ids_text);
    if (ids.empty()) {
      char* printed = sprint_node(MarvoEnv_get_wff_printer(env), comp_name);
      const std::string text = printed != nullptr ? printed : "";
      MMfree(printed);
      Teld_warning_or_error_message(env, true, "Warning: component %s neither contains contracts nor assertions.\n",
                                    text.c_str());
      continue;
    }
    CurrentComponent current(env, comp_name);
    Olist_ptr id_list = Olist_create();
    const TeldParsedTreeKept kept_tree;
    if (TeldParser_ReadPropIdsFromString(env, ids.c_str()) == 0) {
      node_ptr parsed = MasterNormalizer_normalize_node(normalizer, teld_parsed);
      for (node_ptr l = parsed; l != Nil; l = cdr(l)) Olist_append(id_list, car(l));
    }
    char* printed = sprint_node(MarvoEnv_get_wff_printer(env), comp_name);
    const std::string id_text = std::string(printed != nullptr ? printed : "").append(".all");
    MMfree(printed);
    node_ptr id = NodeMgr_find_node(nodes, ATOM,
                                    reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, id_text.c_str())), Nil);
    TeldValidationProp_ptr property =
        TeldValidationProp_create(env, id, comp_name, id_list, Nil, VALIDATION_CONSISTENCY);
    TeldCheckValidationProp_add_to_component(spec, comp, property);
    node_ptr ids_atom =
        NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, ids.c_str())), Nil);
    TeldSpec_add_validation_property(spec, property, ids_atom, comp, TELD_PROP_CONSISTENCY);
    if (cvp_check_one(spec, arch, comp, engine, property, whole_arch, unsat_cores, summary, &scope, report) != 0)
      all_zero = false;
  }
  if (all_zero) {
    ShowVerdict show(&scope);
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "Success: all contracts of all components are consistent\n");
  }
  return 0;
}
