// Invariants proved by Craig interpolation over the SMT solver: McMillan's
// method and interpolation sequences, with their drivers, the interpolant
// update of a sequence and the observer tests use to see every interpolant.
#include "extension/core/zoltrix/bmc/zoltBmcItp.h"

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/zoltrix/TavoxTheory.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltBmcInt.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "extension/core/zoltrix/zoltrixCompat.h"
#include "kit/Owned.h"

using zoltbmc::Backtrack;
using zoltbmc::PreparedProp;
using zoltbmc::Services;

namespace {

// Serves only as message text in the internal errors below; no code here opens it or compares
// against it.
const char* const kSourceFile = "core/zoltrix/bmc/bmcInc";
// The observer's function and its data sit in the environment under two separate keys. The
// function's key alone decides whether an observer is installed, so the two are set and removed
// together.
const char* const kObserver = "zolt_bmc_itp_observer";
const char* const kObserverData = "zolt_bmc_itp_observer_data";

// Booleans, words, and integers or reals but not both.
constexpr int kAcceptedTheories = 25;
// Applies only when the option is not registered; a registered option's value is taken as it is.
constexpr int kDefaultMaxIterations = 1000;

// Hands one interpolant, with the A and B terms it separates, to the installed observer. The
// vectors' storage is passed by raw pointer and belongs to the caller, so an observer that keeps
// the terms must copy them during the call.
void observe(MarvoEnv_ptr env, zolt_env instance, const std::vector<zolt_term>& a, const std::vector<zolt_term>& b,
             zolt_term interpolant) {
  if (!MarvoEnv_has_value(env, kObserver)) return;
  auto observer = reinterpret_cast<ZoltBmcItpObserver>(MarvoEnv_get_value(env, kObserver));
  observer(MarvoEnv_get_value(env, kObserverData), instance, a.data(), a.size(), b.data(), b.size(), interpolant);
}

// Scans the variables of the symbol table and stops at the first of word type. The answer decides
// whether the word-specific solver options are added.
bool has_word_vars(SymbTable_ptr st) {
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    if (SymbType_is_word(SymbTable_get_var_type(st, SymbTable_iter_get_symbol(st, &it)))) return true;
  }
  return false;
}

// The interpolating solver options as key and value pairs.
std::vector<const char*> interpolating_options(SymbTable_ptr st, bool eq_propagation_off) {
  // Keys and values alternate in one flat list, so additions must come in pairs: one consumer
  // walks it two by two, the other passes it on as a plain array.
  std::vector<const char*> kv = {"interpolation", "true", "theory.bv.eager", "false"};
  if (eq_propagation_off) kv.insert(kv.end(), {"theory.eq_propagation", "false"});
  // These pairs may repeat a key already in the list, such as theory.eq_propagation, but with the
  // same value. Equality propagation thus ends up off for models with words even when
  // eq_propagation_off is false.
  if (has_word_vars(st)) {
    kv.insert(kv.end(),
              {"preprocessor.free_input_propagation", "false", "theory.eq_propagation", "false", "theory.bv.eager",
               "false", "theory.euf.dyn_ack", "0", "preprocessor.simplification", "3", "theory.bv.bit_blast_mode", "0",
               "theory.bv.interpolation_mode", "0", "theory.euf.enabled", "true"});
  }
  return kv;
}

// The cap counts widening rounds: with 3, rounds 0, 1 and 2 run and the run gives up on entering
// round 3. A value of 0 or less gives up before the first interpolation query, though after the
// check of the initial states.
int max_iterations(OptsHandler_ptr opts) {
  if (!OptsHandler_is_option_registered(opts, ZOLT_ITP_MAX_ITERATIONS_OPTION)) return kDefaultMaxIterations;
  return OptsHandler_get_int_option_value(opts, ZOLT_ITP_MAX_ITERATIONS_OPTION);
}

// Ends the process with status 1 instead of returning a verdict. Being noreturn, it lets callers
// go on to use the checked term or expression without an else branch.
[[noreturn]] void no_interpolant(const Services& sv, zolt_env instance) {
  const char* message = zolt_last_error_message(instance);
  StreamMgr_print_error(sv.streams, "UNKNOWN: The SMT Solver could not compute interpolant.\n");
  StreamMgr_print_error(sv.streams, "The SMT solver message is: \"%s\"\n", message != nullptr ? message : "");
  ErrorMgr_marvo_exit(sv.errors, 1);
}

// Creates an interpolation group and makes it current, so the formulas asserted next belong to it
// until another group is set. It must therefore be called before the assertions it is to label.
// The function argument is the caller's name, for the error message.
int new_group(const Services& sv, zolt_env instance, const char* function) {
  const int group = zolt_create_itp_group(instance);
  if (group < 0) {
    zolt_print_last_error(StreamMgr_get_error_stream(sv.streams), instance);
    ErrorMgr_internal_error(sv.errors, "%s:%d:%s: Could not create itp group.", kSourceFile, __LINE__, function);
  }
  zolt_set_itp_group(instance, group);
  return group;
}

// The untimed expression of a term over the states at step t (variables
// at t current, at t + 1 next); null when it has no decoding.
node_ptr untimed_at(ZoltEnc_ptr enc, zolt_term term, int t) {
  // An error term gives the same Nil as a term without a decoding, so callers need a single check
  // for both.
  if (ZOLT_ERROR_TERM(term)) return Nil;
  node_ptr timed = ZoltEnc_term_to_timed_expr(enc, term);
  if (timed == Nil) return Nil;
  return ZoltEnc_expr_to_untimed_expr_explicit_time(enc, timed, t);
}

// A term of enc's instance over the states at step t, moved to step 0.
zolt_term shifted(const Services& sv, ZoltEnc_ptr enc, zolt_term term, int t) {
  // The move goes through expressions: the term is decoded, its time is stripped relative to t,
  // and the result is encoded again. For t = 2, a constraint on the variables at step 2 becomes
  // the same constraint on the starting state. A failure in either direction ends in
  // no_interpolant, so the caller gets a usable term or does not continue.
  node_ptr untimed = untimed_at(enc, term, t);
  if (untimed == Nil) no_interpolant(sv, ZoltEnc_get_environment(enc));
  zolt_term moved = ZoltEnc_expr_to_term(enc, untimed);
  if (ZOLT_ERROR_TERM(moved)) no_interpolant(sv, ZoltEnc_get_environment(enc));
  return moved;
}

std::string term_text(zolt_env instance, zolt_term t) {
  // The solver allocates this text, so it is copied into the string before being released. A null
  // result becomes an empty text, which is enough for the log lines that use it.
  char* s = zolt_to_smtlib2_term(instance, t);
  std::string text = s != nullptr ? s : "";
  zolt_free(s);
  return text;
}

// One McMillan run; *size is the counterexample's number of steps.
int mcmillan_run(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k, Trace_ptr* trace, node_ptr* fixpoint,
                 bool init_check, int* size) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  const Services sv(env);
  ExprMgr_ptr em = sv.em;
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  const char* const function = "zolt_bmc_solve_interpolants_finite_run";
  // Whatever the caller had asserted on enc is dropped here. This encoder serves only the check of
  // the initial states; the interpolation queries below run on a second encoder.
  ZoltEnc_reset_assertions(enc);
  zolt_env instance = ZoltEnc_get_environment(enc);
  node_ptr init0 = ZoltBmc_Model_GetInit0(enc, fsm);
  new_group(sv, instance, function);
  NodeList_ptr symbols = SexpFsm_get_symbols_list(fsm);
  // B below speaks of steps 1 to k + 1 only, so a violation in an initial state is noticed nowhere
  // else in this run. A caller that passes false must have ruled it out already.
  if (init_check) {
    ZoltEnc_assert_expr(enc, ExprMgr_and(em, init0, ExprMgr_not(em, ZoltBmc_untimed_expr_to_time(em, p, 0))));
    if (ZoltEnc_solve(enc) == ZOLT_SAT) {
      *size = 0;
      if (trace != nullptr) {
        *trace = Zolt_create_trace_from_zolt_model(enc, symbols, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC Counterexample", 0);
      }
      return ZOLT_ITP_COUNTEREXAMPLE;
    }
  }

  // The interpolating encoder sees every layer of the caller's, in order.
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  std::vector<const char*> options = interpolating_options(st, true);
  // The array is passed without a length, so a null entry marks its end.
  options.push_back(nullptr);
  teld::Owned<ZoltEnc_destroy> owned(
      ZoltEnc_create_ext(ZoltEnc_get_bdd_enc(enc), true, ZoltEnc_get_frozen_var_optimization(enc), options.data()));
  ZoltEnc_ptr itp = owned.get();
  for (const std::string& layer : *BaseEnc_get_committed_layer_names(BASE_ENC(enc))) {
    BaseEnc_commit_layer(BASE_ENC(itp), layer.c_str());
  }
  zolt_env itp_instance = ZoltEnc_get_environment(itp);

  // The single transition from step 0 to step 1, without the initial condition: R supplies the
  // starting states, and so the same path serves each round while R grows.
  node_ptr path1 = ZoltBmc_Model_GetPathNoInit(itp, fsm, 1);
  // B is the rest of the path with a violation at one of its steps. For k = 2 it unrolls steps 1
  // to 3 and asks for not p at step 1, 2 or 3. It does not depend on R, so it is built once.
  node_ptr b = ExprMgr_and(em, ZoltBmc_Model_GetUnrolling(itp, fsm, 1, k + 1),
                           ZoltBmc_untimed_to_timed_or_interval(em, ExprMgr_not(em, p), 1, k + 1));
  // R is kept as an expression over step 0 and starts as the very node init0. The pointer
  // comparison further down relies on this to tell whether R has been widened yet.
  node_ptr r = init0;
  const int cap = max_iterations(sv.opts);
  // Each round asks whether a path from R violates p within k + 1 steps. If not, the interpolant
  // over-approximates the states one step after R, and R either covers them already, which is a
  // proof, or is widened by them. As B includes a violation at step 1, an interpolant holds no
  // state that violates p.
  for (int iteration = 0;; ++iteration) {
    ErrorMgr_poll_interrupt();
    if (iteration >= cap) {
      // The widening need not end on an infinite-state model: past the
      // cap this bound decides nothing.
      StreamMgr_print_error(
          sv.streams, "\nWarning: interpolation reached %d iterations at bound %d: no verdict at this bound\n", cap, k);
      return ZOLT_ITP_UNDECIDED;
    }
    // The previous round left the coverage query in this solver; it must go before A and B are
    // asserted, or it would constrain the path.
    ZoltEnc_reset_assertions(itp);
    const int group_a = new_group(sv, itp_instance, function);
    node_ptr a = ExprMgr_and(em, path1, r);
    if (opt_verbose_level_ge(sv.opts, 4)) Logger_nlog(sv.logger, printer, "A = %N\n", a);
    ZoltEnc_assert_expr(itp, a);
    // The group's number is not kept: interpolation names only A's group, and what lies outside it
    // counts as B.
    new_group(sv, itp_instance, function);
    if (opt_verbose_level_ge(sv.opts, 4)) Logger_nlog(sv.logger, printer, "B = %N\n", b);
    ZoltEnc_assert_expr(itp, b);
    if (ZoltEnc_solve(itp) == ZOLT_SAT) {
      // Only from the initial states themselves is the path real.
      if (r != init0) return ZOLT_ITP_UNDECIDED;
      *size = k + 1;
      if (trace != nullptr) {
        *trace =
            Zolt_create_trace_from_zolt_model(itp, symbols, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC Counterexample", k + 1);
      }
      return ZOLT_ITP_COUNTEREXAMPLE;
    }
    // Must directly follow the unsatisfiable answer for A and B, since the coverage query below
    // resets the assertions the interpolant is derived from.
    zolt_term i1 = zolt_get_interpolant(itp_instance, &group_a, 1);
    if (ZOLT_ERROR_TERM(i1)) no_interpolant(sv, itp_instance);
    zolt_term a_term = ZoltEnc_expr_to_term(itp, a);
    observe(env, itp_instance, {a_term}, {ZoltEnc_expr_to_term(itp, b)}, i1);
    // The interpolant speaks of the states at step 1: it is moved to 0.
    node_ptr untimed = untimed_at(itp, i1, 1);
    if (untimed == Nil) no_interpolant(sv, itp_instance);
    zolt_term i0 = ZoltEnc_expr_to_term(itp, untimed);
    if (ZOLT_ERROR_TERM(i0)) no_interpolant(sv, itp_instance);
    if (opt_verbose_level_ge(sv.opts, 4)) {
      Logger_log(sv.logger, "ITP = %s\n", term_text(itp_instance, i0).c_str());
    }
    // Coverage query: is there a state in the interpolant that is not in R? Both sides have to
    // speak of step 0, hence the move above.
    ZoltEnc_reset_assertions(itp);
    new_group(sv, itp_instance, function);
    zolt_assert_formula(itp_instance, i0);
    ZoltEnc_assert_expr(itp, ExprMgr_not(em, r));
    if (ZoltEnc_solve(itp) == ZOLT_UNSAT) {
      // The image of R lies in R, and R holds the initial states: R, not
      // the last interpolant (which need not hold them), is the inductive
      // invariant.
      if (fixpoint != nullptr) *fixpoint = ZoltEnc_expr_to_untimed_expr_explicit_time(itp, r, 0);
      return ZOLT_ITP_PROVED;
    }
    // R only grows, so it keeps holding the initial states. The interpolant enters at step 0,
    // where the next round's A expects its starting states.
    r = ExprMgr_or(em, r, ZoltBmc_untimed_expr_to_time(em, untimed, 0));
    if (opt_verbose_level_ge(sv.opts, 4)) Logger_nlog(sv.logger, printer, "R = %N\n", r);
  }
}

// The interpolants of the partitions of an unsatisfiable bound i, conjoined
// into S; true when a frame of S lies in the union of the earlier ones.
bool update_interpolants(const Services& sv, ZoltEnc_ptr enc, const std::vector<node_ptr>& partitions,
                         std::vector<zolt_term>* s) {
  const char* const function = "zolt_bmc_update_interpolants";
  MarvoEnv_ptr env = sv.env;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  zolt_env base = ZoltEnc_get_environment(enc);
  const int n = static_cast<int>(partitions.size());
  std::vector<zolt_term> terms;
  // The terms are built in the encoder's own instance and asserted in the instances created below,
  // which works because those share its terms.
  for (node_ptr part : partitions) terms.push_back(ZoltEnc_expr_to_term(enc, part));

  // Reports an undecided query and exits with status 1: neither a proof nor a next bound can be
  // built on an unknown answer.
  auto unknown = [&](zolt_env instance) {
    const char* message = zolt_last_error_message(instance);
    StreamMgr_print_error(sv.streams, "The SMT Solver replied UNKNOWN\nThe SMT solver message is: \"%s\"\n",
                          message != nullptr ? message : "");
    ErrorMgr_marvo_exit(sv.errors, 1);
  };
  // Instances sharing the encoder's terms, destroyed on every way out.
  struct Shared {
    // Starts as the error value so that the destructor leaves an instance that was never created
    // alone.
    zolt_env e = zolt_error_env;
    ~Shared() {
      if (!ZOLT_ERROR_ENV(e)) zolt_destroy_env(e);
    }
  };

  // Indexed by the step the interpolant speaks of, from 1 to n - 1; entry 0 keeps the error term
  // and is not read. The entries are used after the interpolating instance is destroyed, which is
  // sound because the terms are shared with the encoder.
  std::vector<zolt_term> ik(static_cast<size_t>(n), zolt_error_term);
  {
    zolt_config cfg = zolt_create_config();
    // Equality propagation is switched off here only when the model declares no functions, unless
    // word variables switch it off anyway.
    const std::vector<const char*> kv = interpolating_options(st, SymbTable_get_functions_num(st) == 0);
    bool failed = false;
    // The option is set before failed is consulted, so the remaining options are still applied
    // after a failure, and one failure is enough to be reported below.
    for (size_t j = 0; j + 1 < kv.size(); j += 2) failed = zolt_set_option(cfg, kv[j], kv[j + 1]) != 0 || failed;
    Shared shared;
    shared.e = zolt_create_shared_env(cfg, base);
    zolt_destroy_config(cfg);
    if (failed || ZOLT_ERROR_ENV(shared.e)) {
      ErrorMgr_internal_error(sv.errors, "%s:%d:%s Failed to initialize interpolation support.", kSourceFile, __LINE__,
                              function);
    }
    MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
    if (opt_verbose_level_ge(sv.opts, 3)) Logger_log(sv.logger, "Intepolation groups:\n");
    std::vector<int> groups;
    // One group per partition, in path order, so that a prefix of the groups vector is a prefix of
    // the path.
    for (int j = 0; j < n; ++j) {
      groups.push_back(new_group(sv, shared.e, function));
      zolt_assert_formula(shared.e, terms[static_cast<size_t>(j)]);
      if (opt_verbose_level_ge(sv.opts, 3)) {
        Logger_nlog(sv.logger, printer, "\n%d -> %N\n", groups.back(), partitions[static_cast<size_t>(j)]);
      }
    }
    const zolt_result r = zolt_solve(shared.e);
    if (r == ZOLT_UNKNOWN) unknown(shared.e);
    // The partitions together are what the caller's encoder has just found unsatisfiable, so a
    // model here means the two solvers disagree, and no interpolant can be taken.
    if (r == ZOLT_SAT) {
      StreamMgr_print_error(sv.streams, "%s:%d:%s: Can not extract interpolant from a non UNSAT formula.\n",
                            kSourceFile, __LINE__, function);
      if (sv.verbose_gt(0)) {
        Logger_log(sv.logger, "List of asserted clauses follows:\n");
        for (int j = 0; j < n; ++j) Logger_nlog(sv.logger, printer, "%d: %N\n", j, partitions[static_cast<size_t>(j)]);
      }
      ErrorMgr_internal_error(sv.errors, "Aborting.");
    }
    // The first j groups form A and the others B. With n = 3 the partitions are steps 0 to 1, step
    // 1 to 2, and the violation at 2: j = 1 cuts after the first and speaks of step 1, j = 2 cuts
    // before the violation and speaks of step 2. All cuts come from one refutation, which links
    // neighbouring interpolants by a transition.
    for (int j = 1; j < n; ++j) {
      zolt_term t = zolt_get_interpolant(shared.e, groups.data(), static_cast<size_t>(j));
      if (ZOLT_ERROR_TERM(t)) no_interpolant(sv, shared.e);
      observe(env, shared.e, std::vector<zolt_term>(terms.begin(), terms.begin() + j),
              std::vector<zolt_term>(terms.begin() + j, terms.end()), t);
      ik[static_cast<size_t>(j)] = t;
      if (opt_verbose_level_ge(sv.opts, 3)) Logger_log(sv.logger, "Ik(%d) = %s\n", j, term_text(base, t).c_str());
    }
  }
  if (sv.verbose_gt(2)) Logger_log(sv.logger, "updating interpolants:\n");
  // Slot j gathers the interpolants for step j + 1 over all bounds. With n = 3, slot 0 takes ik[1]
  // and slot 1 takes ik[2].
  for (int j = 0; j + 1 < n; ++j) {
    const size_t slot = static_cast<size_t>(j);
    // Each bound adds one slot, started at true so that the conjunction below leaves just the new
    // interpolant. Slot j is born at bound j + 1, whose violation lies at that same step, so the
    // frame excludes violating states from the start.
    if (s->size() <= slot) s->push_back(zolt_make_true(base));
    (*s)[slot] = zolt_make_and(base, (*s)[slot], ik[slot + 1]);
    if (sv.verbose_gt(2)) Logger_log(sv.logger, "I(%d) = %s\n", j + 1, term_text(base, (*s)[slot]).c_str());
  }
  // After bound 1 there is a single frame and no earlier one to cover it.
  if (s->size() < 2) return false;

  // S[j + 1] against the union of the frames before it, each moved to
  // step 0: the union of S[0 .. j] and the initial states is then closed
  // under the transitions.
  zolt_config cfg = zolt_create_config();
  Shared check;
  check.e = zolt_create_shared_env(cfg, base);
  zolt_destroy_config(cfg);
  if (ZOLT_ERROR_ENV(check.e)) {
    ErrorMgr_internal_error(sv.errors, "%s:%d:%s Failed to initialize interpolation support.", kSourceFile, __LINE__,
                            function);
  }
  // The negated frames pile up while the candidate is retracted. With three frames, round 0 tests
  // S[1] against not R(0), and round 1 tests S[2] against not R(0) and not R(1).
  for (size_t j = 0; j + 1 < s->size(); ++j) {
    zolt_term rj = shifted(sv, enc, (*s)[j], static_cast<int>(j) + 1);
    if (opt_verbose_level_ge(sv.opts, 3))
      Logger_log(sv.logger, "R(%d) = %s\n", static_cast<int>(j), term_text(base, rj).c_str());
    zolt_assert_formula(check.e, zolt_make_not(base, rj));
    // Placed after the negated frame and before the candidate, so the pop below removes the
    // candidate alone.
    zolt_push_backtrack_point(check.e);
    zolt_assert_formula(check.e, shifted(sv, enc, (*s)[j + 1], static_cast<int>(j) + 2));
    const zolt_result r = zolt_solve(check.e);
    if (r == ZOLT_UNKNOWN) unknown(check.e);
    // No state of S[j + 1] lies outside the earlier frames. The backtrack point may stay open
    // because the instance is destroyed on return.
    if (r == ZOLT_UNSAT) return true;
    zolt_pop_backtrack_point(check.e);
  }
  return false;
}

}  // namespace

// Old entries are removed first, so a second call replaces the observer, and a null observer stops
// after the removal.
void zolt_bmc_itp_set_observer(MarvoEnv_ptr env, ZoltBmcItpObserver observer, void* data) {
  if (MarvoEnv_has_value(env, kObserver)) MarvoEnv_remove_value(env, kObserver);
  if (MarvoEnv_has_value(env, kObserverData)) MarvoEnv_remove_value(env, kObserverData);
  if (observer == nullptr) return;
  MarvoEnv_set_value(env, kObserver, reinterpret_cast<void*>(observer));
  MarvoEnv_set_value(env, kObserverData, data);
}

int zolt_bmc_solve_interpolants_finite_run(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k, Trace_ptr* trace,
                                           node_ptr* fixpoint, bool init_check) {
  // The counterexample's size has no output parameter in this entry point and is dropped.
  int size = -1;
  return mcmillan_run(enc, fsm, p, k, trace, fixpoint, init_check, &size);
}

int ZoltBmc_SolveInvar_interpolants(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k) {
  node_ptr fixpoint = Nil;
  return ZoltBmc_SolveInvar_interpolants_proof(env, enc, prop, max_k, &fixpoint, true);
}

int ZoltBmc_SolveInvar_interpolants_proof(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k,
                                          node_ptr* fixpoint, bool init_check) {
  // Cleared before the early returns, so the caller reads Nil when the property was already
  // decided, the model is refused or no proof is found.
  if (fixpoint != nullptr) *fixpoint = Nil;
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const Services sv(env);
  if (Tavox_compile_check_theory_fsm_constraints_report(env, Prop_compute_ground_sexp_fsm(env, prop),
                                                        kAcceptedTheories) != 0) {
    return 1;
  }
  PreparedProp pp(env, prop, enc);
  if (sv.verbose_gt(0)) {
    Logger_log(sv.logger, "\nGenerating BMC invariant problem for McMillan's interpolants-based algorithm.\n");
  }
  // The loop has no bound of its own; the test against max_k comes after an undecided run. Bound 0
  // is therefore tried even for max_k = 0, and max_k = 3 tries bounds 0, 1 and 2.
  for (int k = 0;; ++k) {
    if (opt_verbose_level_ge(sv.opts, 2)) Logger_log(sv.logger, "Generating problem with bound k = %d\n", k);
    Trace_ptr trace = nullptr;
    int size = -1;
    // A trace is requested only when counterexamples are wanted; otherwise the run gets null and
    // skips building it, and the verdict is still reported with its size.
    const int r = mcmillan_run(enc, pp.fsm(), pp.invariant(), k, sv.counter_examples() ? &trace : nullptr, fixpoint,
                               init_check, &size);
    if (r == ZOLT_ITP_UNDECIDED) {
      sv.out("-- no counterexample or proof found ");
      if (sv.show_trace()) {
        sv.out("for ");
        sv.print_invar(prop);
      }
      sv.out("up to " + zoltbmc::decimal(k) + "\n");
      if (k + 1 >= max_k) break;
      continue;
    }
    // The run has already stored the invariant through fixpoint; only the verdict remains to be
    // recorded.
    if (r == ZOLT_ITP_PROVED) {
      sv.out("-- ");
      sv.print_invar(prop);
      sv.out("is true.\n");
      pp.set_status(Prop_True);
      break;
    }
    sv.out("-- ");
    sv.print_invar(prop);
    sv.out("is false, a counter-example of size " + zoltbmc::decimal(size) + " exists\n");
    if (trace != nullptr) {
      const int index = TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), trace);
      if (sv.show_trace()) {
        sv.out("-- as demonstrated by the following execution sequence\n");
        sv.print_trace(index);
      }
      pp.set_trace(index);
    }
    pp.set_status(Prop_False);
    break;
  }
  // Reached after a proof, a counterexample and exhausted bounds alike; in the last case no status
  // has been set.
  pp.finish();
  return 0;
}

int ZoltBmc_SolveInvar_interpolation_sequence(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const Services sv(env);
  if (Tavox_compile_check_theory_fsm_constraints_report(env, Prop_compute_ground_sexp_fsm(env, prop),
                                                        kAcceptedTheories) != 0) {
    return 1;
  }
  PreparedProp pp(env, prop, enc);
  SexpFsm_ptr fsm = pp.fsm();
  node_ptr p = pp.invariant();
  ExprMgr_ptr em = sv.em;
  if (sv.verbose_gt(0)) {
    Logger_log(sv.logger, "\nGenerating BMC invariant problem for interpolation sequence incremental algorithm.\n");
  }
  ZoltEnc_reset_assertions(enc);
  // Both vectors live across the bounds: partitions describes the current path, and s holds the
  // frames that each bound strengthens.
  std::vector<node_ptr> partitions;
  std::vector<zolt_term> s;
  node_ptr f0 = Zolt_Bmc_Gen_unrolling_fragment(enc, fsm, 0);
  ZoltEnc_assert_expr(enc, f0);
  int found = -1;
  int trace = -1;
  bool proved = false;
  {
    // Confines the negated property at step 0 to this block. The initial fragment was asserted
    // before the push and stays for the bounds that follow.
    Backtrack bt(enc);
    bt.push();
    ZoltEnc_assert_expr(enc, ExprMgr_not(em, ZoltBmc_untimed_expr_to_time(em, p, 0)));
    if (ZoltEnc_solve(enc) == ZOLT_SAT) {
      found = 0;
      if (sv.counter_examples()) {
        trace = Zolt_Bmc_Utils_extract_register_trace(fsm, enc, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC Counterexample", 0);
      }
    }
  }
  // Unlike McMillan's driver, max_k itself is included: max_k = 3 tries bounds 1, 2 and 3 after
  // the check of step 0. With max_k = 0 only that check is made.
  for (int i = 1; found < 0 && !proved && i <= max_k; ++i) {
    ErrorMgr_poll_interrupt();
    node_ptr fi = Zolt_Bmc_Gen_unrolling_fragment(enc, fsm, i);
    partitions.resize(static_cast<size_t>(i) + 1);
    // Overwrites the previous bound's violation with the new transition. At bound 1 the list is f0
    // and f1, bad1; at bound 2 it becomes f0 and f1, f2, bad2. The initial fragment is merged into
    // the first entry so that entry j ends at step j + 1.
    partitions[static_cast<size_t>(i) - 1] = i == 1 ? ExprMgr_and(em, f0, fi) : fi;
    // Asserted before the push so the path stays and grows by one fragment per bound; only the
    // violation asserted after the push is retracted.
    ZoltEnc_assert_expr(enc, fi);
    Backtrack bt(enc);
    bt.push();
    node_ptr bad = ExprMgr_not(em, ZoltBmc_untimed_expr_to_time(em, p, i));
    partitions[static_cast<size_t>(i)] = bad;
    ZoltEnc_assert_expr(enc, bad);
    if (ZoltEnc_solve(enc) == ZOLT_SAT) {
      found = i;
      if (sv.counter_examples()) {
        // Extracted while the violation is still asserted, since the trace is read from the
        // solver's current model.
        trace = Zolt_Bmc_Utils_extract_register_trace(fsm, enc, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC Counterexample", i);
      }
      break;
    }
    // Runs on instances of its own, so the encoder's assertions and its open backtrack point are
    // left as they are.
    if (update_interpolants(sv, enc, partitions, &s)) {
      proved = true;
      break;
    }
    sv.out("-- no counterexample or proof found for ");
    sv.print_invar(prop);
    sv.out("up to " + zoltbmc::decimal(i) + "\n");
  }
  if (proved) {
    pp.set_status(Prop_True);
    sv.out("-- ");
    sv.print_invar(prop);
    sv.out("is true.\n");
  } else if (found >= 0) {
    pp.set_status(Prop_False);
    sv.out("-- ");
    sv.print_invar(prop);
    // The trace index is still -1 when counterexamples are switched off, and the verdict is then
    // printed without a size or a trace.
    if (trace < 0) {
      sv.out("is false.\n");
    } else {
      pp.set_trace(trace);
      if (sv.show_trace()) {
        sv.out("is false, a counter-example of size " + zoltbmc::decimal(found) + " exists\n");
        sv.out("-- as demonstrated by the following execution sequence\n");
        sv.print_trace(trace);
      } else {
        sv.out("is false.\n");
      }
    }
  }
  pp.finish();
  return 0;
}
