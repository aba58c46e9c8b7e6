// The FAIR search for fair paths over the SMT solver, its reachability
// checks (BDD invariant checking or McMillan's interpolation) and its use
// for the satisfiability of LTL formulas on fair paths.
#include "extension/core/zoltrix/bmc/zoltFair.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/mc/mcInvar.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltBmcInt.h"
#include "extension/core/zoltrix/bmc/zoltBmcItp.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/enc/ZoltPropRewriter.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "kit/Owned.h"

using zoltbmc::Services;

namespace {

// The name is fixed, unlike those of the choice layers, so the symbol table can hold one tableau
// layer at a time and each check has to remove its own.
const char* const kLtlLayer = "___LTLSPEC_LAYER___";
const char* const kArtifacts = "Artifacts Class";
const char* const kRule = "\n======================================================================\n";
// Used when the option capping the iterations is not registered.
constexpr int kDefaultMaxIterations = 1000;

// The variables are copied out because the list is destroyed on return. Both bits and whole
// variables can be among them, so users that compare values have to look at the node type.
std::vector<node_ptr> state_vars(ZoltEnc_ptr enc, SexpFsm_ptr fsm) {
  teld::Owned<NodeList_destroy> list(Zolt_Bmc_Model_GetStateVars(enc, fsm));
  std::vector<node_ptr> vars;
  ListIter it;
  NODE_LIST_FOREACH(list.get(), it) vars.push_back(static_cast<node_ptr>(NodeList_get_elem_at(list.get(), it)));
  return vars;
}

// The order of the list is kept: the position of a constraint here is the number p of its window
// in ZoltFair_GenSolve.
std::vector<node_ptr> justice_of(SexpFsm_ptr fsm) {
  std::vector<node_ptr> out;
  for (node_ptr l = SexpFsm_get_justice(fsm); l != Nil; l = cdr(l)) out.push_back(car(l));
  return out;
}

// The layers of the search's choice variables, out of enc, its encodings
// and the symbol table when the search ends, whichever way.
class ChoiceLayers {
 public:
  // No layer exists until make() is called. enc has to outlive this object, whose destructor still
  // works on it.
  explicit ChoiceLayers(ZoltEnc_ptr enc) : enc_(enc) {}
  ChoiceLayers(const ChoiceLayers&) = delete;
  ChoiceLayers& operator=(const ChoiceLayers&) = delete;
  ~ChoiceLayers() {
    SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc_));
    // Layers go newest first, and each leaves the encodings before the symbol table drops it, as
    // an encoding must not keep variables whose layer is gone.
    for (auto name = names_.rbegin(); name != names_.rend(); ++name) {
      // This is the reverse of the order in which make() commits: enc is built on the other two.
      for (BaseEnc_ptr e : {BASE_ENC(enc_), BASE_ENC(ZoltEnc_get_bdd_enc(enc_)),
                            BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc_)))}) {
        // make() records a name before it commits the layer, so a call that stopped midway leaves
        // a layer present in some encodings only.
        if (e != nullptr && BaseEnc_layer_occurs(e, name->c_str())) BaseEnc_remove_layer(e, name->c_str());
      }
      SymbLayer_ptr layer = SymbTable_get_layer(st, name->c_str());
      if (layer != nullptr) SymbTable_remove_layer(st, layer);
    }
  }
  // A fresh frozen boolean "CHOICE_W_..." in a layer of its own, committed
  // to enc's boolean and BDD encodings and to enc.
  node_ptr make() {
    SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc_));
    MarvoEnv_ptr env = SymbTable_get_environment(st);
    // Created without a name, so the one the table chose is read back below; it is what the
    // destructor looks the layer up by.
    SymbLayer_ptr layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT);
    names_.push_back(SymbLayer_get_name(layer));
    node_ptr w = SymbTable_get_fresh_symbol_name(st, "CHOICE_W_");
    // Frozen means one value along the whole path, so the query can use the variable without a
    // time and all windows share the same choice.
    SymbLayer_declare_frozen_var(layer, w, SymbType_create(env, TAG_BOOLEAN, Nil));
    // Points into names_, and so is good only until the next push_back; nothing keeps it past this
    // call.
    const char* name = names_.back().c_str();
    BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc_))), name);
    BaseEnc_commit_layer(BASE_ENC(ZoltEnc_get_bdd_enc(enc_)), name);
    BaseEnc_commit_layer(BASE_ENC(enc_), name);
    return w;
  }

 private:
  ZoltEnc_ptr enc_;
  std::vector<std::string> names_;
};

// The machine alone: the property sections a model's hierarchy carries
// are no constraints, and the tableau's and the BDD machine's builders take
// none.
void drop_properties(SexpFsm_ptr fsm) {
  // The hierarchy is changed in place, so callers pass a copy they own.
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(fsm);
  FlatHierarchy_set_spec(fh, Nil);
  FlatHierarchy_set_ltlspec(fh, Nil);
  FlatHierarchy_set_invarspec(fh, Nil);
  FlatHierarchy_set_pslspec(fh, Nil);
  FlatHierarchy_set_compute(fh, Nil);
}

// The FSM's invariant strengthened with e.
void strengthen(SexpFsm_ptr fsm, ExprMgr_ptr em, node_ptr e) {
  // Changes the machine only. A query already asserted in a solver does not see it and needs the
  // same fact asserted for its own steps.
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(fsm);
  FlatHierarchy_set_invar(fh, ExprMgr_and(em, FlatHierarchy_get_invar(fh), e));
}

// R is closed under fsm's transitions: R[0] & Path(1) & !R[1] has no model.
bool inductive(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr r) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  const char* const none[] = {nullptr};
  // An encoder of its own, so that the skeleton query held by the caller's encoder is not touched.
  teld::Owned<ZoltEnc_destroy> enc(zolt_bmc_new_encoder_ext(MarvoEnv_get_bdd_enc(env), false, none));
  node_ptr step =
      ExprMgr_and(em, ZoltBmc_untimed_expr_to_time(em, r, 0), ZoltBmc_Model_GetPathNoInit(enc.get(), fsm, 1));
  ZoltEnc_assert_expr(enc.get(), ExprMgr_and(em, step, ExprMgr_not(em, ZoltBmc_untimed_expr_to_time(em, r, 1))));
  // An answer other than UNSAT, unknown included, counts as not closed. For r being x <= 3 and a
  // step that adds 1 to x, the state x = 3 moves to 4, the query has a model and the result is
  // false.
  return ZoltEnc_solve(enc.get()) == ZOLT_UNSAT;
}

// A set the search can learn from an unreachable target: one that excludes
// the target (the invariant of a state that does not come back to itself
// holds the state: learning it would exclude nothing, and the same
// skeleton would come again and again), closed under the transitions
// unless the BDD method computed it as the reachable states.
bool separates(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr r, node_ptr target, int method) {
  // The reachability check may answer "not reachable" without giving a set, for instance when a
  // state has no successor.
  if (r == Nil) return false;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  const char* const none[] = {nullptr};
  teld::Owned<ZoltEnc_destroy> enc(zolt_bmc_new_encoder_ext(MarvoEnv_get_bdd_enc(env), false, none));
  // One step is enough here: the question is whether the two sets share a state, not whether one
  // leads to the other.
  ZoltEnc_assert_expr(enc.get(), ZoltBmc_untimed_expr_to_time(em, ExprMgr_and(em, r, target), 0));
  if (ZoltEnc_solve(enc.get()) == ZOLT_SAT) return false;
  return method == ZOLT_FAIR_REACH_BDD || inductive(env, fsm, r);
}

// A partial invariant property !target over fsm.
Prop_ptr unreachability_property(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr target) {
  // The status therefore reads the other way round: Prop_False means that a state of target was
  // reached, Prop_True that none can be.
  Prop_ptr p = Prop_create_partial(env, ExprMgr_not(MarvoEnv_get_expr_mgr(env), target), Prop_Invar);
  Prop_set_status(p, Prop_Unchecked);
  Prop_set_scalar_sexp_fsm(p, fsm);
  return p;
}

// The initial states must already be set in fsm, as fair_reach does; init serves only to recognise
// the case of a state that has to reach itself. The result follows the property's status: 0 for
// True, 1 for False, 2 for anything else.
int fair_reach_bdd(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr init, node_ptr target, node_ptr* reached) {
  BddEnc_ptr bdd_enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  teld::Owned<BddFsm_destroy> machine(FsmBuilder_create_bdd_fsm(MarvoEnv_get_fsm_builder(env), bdd_enc, fsm,
                                                                static_cast<TransType>(get_partition_method(opts))));
  // The nodes are compared by identity, which works because a skeleton of one state passes the
  // same node as both ends of its link.
  if (init != Nil && init == target) {
    // A state reaching itself takes a step first.
    bdd_handle from = BddFsm_get_init(machine.get());
    // The check then starts from the successors of init. Starting from init itself, it would find
    // the target at step zero and report a cycle where there may be none.
    bdd_handle image = BddFsm_get_forward_image(machine.get(), from);
    bdd_free(dd, from);
    const bool empty = BddEnc_count_states_of_bdd(bdd_enc, image) == 0;
    if (!empty) BddFsm_set_init(machine.get(), image);
    bdd_free(dd, image);
    // Without a successor there is no cycle. *reached stays as the caller set it, so no set is
    // learned and the search blocks the pair instead.
    if (empty) return 0;
  }
  teld::Owned<Prop_destroy> p(unreachability_property(env, fsm, target));
  Prop_set_bdd_fsm(p.get(), machine.get());
  Mc_CheckInvar(env, p.get());
  switch (Prop_get_status(p.get())) {
    case Prop_True: {
      // When init is the target these are the states reachable from its successors, so the set
      // leaves init out, as the property has just been found true.
      bdd_handle states = BddFsm_get_reachable_states(machine.get());
      *reached = BddEnc_bdd_to_expr(bdd_enc, states);
      bdd_free(dd, states);
      return 0;
    }
    case Prop_False:
      return 1;
    default:
      return 2;
  }
}

}  // namespace

// Builds one disjunction for each pair of steps, so the size grows with the square of the range:
// steps 0 to 2 give the pairs (0,1), (0,2) and (1,2). If the machine has no state variables, no
// two states can differ and a range of two or more steps gives FALSE.
node_ptr fair_get_expr_no_loop(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int start, int stop) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr r = ExprMgr_true(em);
  if (start >= stop) return r;
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  const std::vector<node_ptr> vars = state_vars(enc, fsm);
  for (int i = start; i <= stop; ++i) {
    for (int j = i + 1; j <= stop; ++j) {
      node_ptr differ = ExprMgr_false(em);
      for (node_ptr v : vars) {
        // Bits are boolean and take exclusive or; the other variables are compared by value.
        const int kind = node_get_type(v) == BIT ? XOR : NOTEQUAL;
        // A difference in one variable is enough to tell two states apart, hence the disjunction
        // over the variables.
        differ = ExprMgr_or(em, differ,
                            ExprMgr_resolve(em, st, kind, ZoltBmc_untimed_expr_to_time(em, v, i),
                                            ZoltBmc_untimed_expr_to_time(em, v, j)));
      }
      r = ExprMgr_and(em, r, differ);
    }
  }
  return r;
}

int fair_reach_bmc(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr init, node_ptr target, node_ptr* reached, int bound,
                   int method) {
  const Services sv(env);
  // Replaces the initial states in the caller's machine, which is why ZoltFair_GenSolve hands over
  // a fresh copy for each check.
  if (init != Nil) FlatHierarchy_set_init(SexpFsm_get_hierarchy(fsm), init);
  teld::Owned<Prop_destroy> p(unreachability_property(env, fsm, target));
  *reached = Nil;
  if (sv.verbose_gt(1)) {
    MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
    Logger_nlog(sv.logger, printer, "\nFAIR: State 1: %N\n", init);
    Logger_nlog(sv.logger, printer, "\nFAIR: State 2: %N\n", target);
  }
  // Leaves before an encoder is made; *reached is already null, so the unknown answer carries no
  // set.
  if (method != ZOLT_FAIR_REACH_SMT) return 2;
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  // Names and values alternate, and the null pointer pushed last ends the list. Interpolation has
  // to stay on, since the engine draws its invariant from interpolants.
  std::vector<const char*> options = {"model_generation",       "true",  "shallow_incrementality", "false",
                                      "theory.la.split_rat_eq", "true",  "theory.la.enabled",      "true",
                                      "theory.bv.enabled",      "false", "unsat_core_generation",  "1",
                                      "interpolation",          "true",  "theory.bv.eager",        "false"};
  // Added as a pair, to keep names and values in step, and only when the symbol table has no
  // functions.
  if (SymbTable_get_functions_num(st) == 0) options.insert(options.end(), {"theory.eq_propagation", "false"});
  options.push_back(nullptr);
  teld::Owned<ZoltEnc_destroy> enc(zolt_bmc_new_encoder_ext(MarvoEnv_get_bdd_enc(env), false, options.data()));
  // The last argument is false just when init and target are the same node, the case in which
  // reaching the target needs at least one step.
  const int r = ZoltBmc_SolveInvar_interpolants_proof(env, enc.get(), p.get(), bound, reached, init != target);
  if (r != 0) return -1;
  const char* text = nullptr;
  // Preset to unknown, which the default case below leaves as it is.
  int answer = 2;
  switch (Prop_get_status(p.get())) {
    case Prop_False:
      text = "\nFAIR: Reachable.\n";
      answer = 1;
      break;
    case Prop_True:
      text = "\nFAIR: Not reachable.\n";
      answer = 0;
      break;
    default:
      text = "\nFAIR: Reachability UNKNOWN.\n";
  }
  if (sv.verbose_gt(1)) Logger_log(sv.logger, "%s", text);
  return answer;
}

int fair_reach(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr init, node_ptr target, node_ptr* reached, int bound,
               int method) {
  *reached = Nil;
  // The SMT method sets the initial states itself; for the BDD method they are set here, before
  // its machine is built from fsm.
  if (method != ZOLT_FAIR_REACH_BDD) return fair_reach_bmc(env, fsm, init, target, reached, bound, method);
  if (init != Nil) FlatHierarchy_set_init(SexpFsm_get_hierarchy(fsm), init);
  return fair_reach_bdd(env, fsm, init, target, reached);
}

// Two machines are at work: fsm, never changed, supplies the constraints of the skeleton query,
// while the private copy gathers learned invariants and serves the reachability checks. Whatever
// is learned about unreachable states must go to both sides, or the query would offer the same
// skeleton again.
int ZoltFair_GenSolve(MarvoEnv_ptr env, SexpFsm_ptr fsm, ZoltEnc_ptr enc, int d, int bound, int, int, int method) {
  const Services sv(env);
  ExprMgr_ptr em = sv.em;
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  if (sv.verbose_gt(0)) Logger_log(sv.logger, "\nStarting FAIR algorithm\n");
  teld::Owned<SexpFsm_destroy> copy(SexpFsm_copy(fsm));
  drop_properties(copy.get());
  // Tested before the justice constraints, so a machine without initial states gives 0 even when
  // it has no justice.
  if (ExprMgr_is_false(em, SexpFsm_get_init(copy.get()))) return 0;
  const std::vector<node_ptr> justice = justice_of(copy.get());
  if (justice.empty()) {
    sv.out("\n-- FAIR: No fairness constraints in a model.\n");
    return 1;
  }
  ZoltEnc_reset_assertions(enc);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  const std::vector<node_ptr> vars = state_vars(enc, fsm);
  const int n = static_cast<int>(justice.size());
  // Windows lie side by side on one time line. With d = 1 and two constraints they cover steps 0
  // to 2 and 3 to 5, the centres are 1 and 4, and last is 5. No transition ties step 2 to step 3:
  // joining the windows is left to the reachability checks.
  auto centre = [d](int p) { return d == 0 ? p : d + p * (2 * d + 1); };
  auto lo = [&](int p) { return centre(p) - d; };
  auto hi = [&](int p) { return centre(p) + d; };
  const int last = d == 0 ? n - 1 : n * (2 * d + 1) - 1;

  // The static skeleton query: each window holds its centre, a state of
  // its justice constraint with the window's transitions, and either
  // repeats the centre or is loop-free on each side of it.
  node_ptr q = ExprMgr_true(em);
  for (int p = 0; p < n; ++p) {
    const node_ptr j = justice[static_cast<size_t>(p)];
    const int c = centre(p);
    if (d == 0) {
      // A centre is a state of the model: its invariants and masks hold.
      q = ExprMgr_and(em, ExprMgr_and(em, q, ZoltBmc_untimed_expr_to_time(em, j, c)),
                      ZoltBmc_Model_GetInvarAtTime(enc, fsm, c));
      if (opt_verbose_level_gt(sv.opts, 3)) {
        Logger_nlog(sv.logger, printer, "\nFAIR: fairness condition %d:\n%N\n", p + 1, j);
      }
      continue;
    }
    // The unrolling covers this window's steps alone and carries no initial condition; whether the
    // first centre can be reached is asked separately in the loop below.
    node_ptr window = ExprMgr_and(em, ExprMgr_and(em, q, ZoltBmc_untimed_expr_to_time(em, j, c)),
                                  ZoltBmc_Model_GetUnrolling(enc, fsm, lo(p), hi(p)));
    teld::Owned<NodeList_destroy> list(Zolt_Bmc_Model_GetStateVars(enc, fsm));
    node_ptr h = ExprMgr_false(em);
    for (int i = lo(p); i <= hi(p); ++i) {
      // The window may repeat its centre at any other step, before or after it, so one such
      // equality is enough.
      if (i != c) h = ExprMgr_or(em, h, ZoltBmc_GetLoopCondition(st, list.get(), i, c));
    }
    // The two sides are kept apart. With d = 2 and steps 0 to 4, steps 0 and 1 must differ and so
    // must 3 and 4, but 0 may equal 4. With d = 1 each side is a single step and both parts are
    // TRUE.
    node_ptr no_loop =
        ExprMgr_and(em, fair_get_expr_no_loop(enc, fsm, lo(p), c - 1), fair_get_expr_no_loop(enc, fsm, c + 1, hi(p)));
    node_ptr loops = ExprMgr_or(em, h, no_loop);
    if (opt_verbose_level_gt(sv.opts, 3)) {
      Logger_nlog(sv.logger, printer, "FAIR: loop condition - just loop:\n%s%N%s", kRule, h, kRule);
      Logger_log(sv.logger, "\n");
      Logger_nlog(sv.logger, printer, "FAIR: loop condition - with eq:\n%s%N%s", kRule, loops, kRule);
      Logger_log(sv.logger, "\n");
    }
    q = ExprMgr_and(em, window, loops);
  }
  if (sv.verbose_gt(2)) {
    Logger_nlog(sv.logger, printer, "FAIR: static skeleton query:\n%s%N%s", kRule, q, kRule);
    Logger_log(sv.logger, "\n");
  }
  // Stays asserted for the whole search. Later facts are added on top and nothing is taken back,
  // so the query only gets tighter.
  ZoltEnc_assert_expr(enc, q);

  ChoiceLayers choices(enc);
  struct Learned {
    node_ptr set;
    node_ptr literal;  // the set or its negation, as the last skeleton took it
  };
  std::vector<Learned> learned;
  std::vector<node_ptr> previous;
  const int cap = OptsHandler_is_option_registered(sv.opts, ZOLT_FAIR_MAX_ITERATIONS_OPTION)
                      ? OptsHandler_get_int_option_value(sv.opts, ZOLT_FAIR_MAX_ITERATIONS_OPTION)
                      : kDefaultMaxIterations;
  for (int iteration = 1;; ++iteration) {
    ErrorMgr_poll_interrupt();
    // With a cap of 3, three skeletons are examined in full and the fourth round ends here.
    if (iteration > cap) {
      // Each iteration excludes something, but an infinite-state model may
      // offer skeletons without end.
      StreamMgr_print_error(sv.streams, "\nWarning: FAIR reached %d iterations: the search is undecided\n", cap);
      sv.out("\nFAIR: existence of fair path is undecided.\n");
      return 2;
    }
    if (sv.verbose_gt(0)) Logger_log(sv.logger, "\nFAIR: looking for skeleton number %d\n", iteration);
    std::vector<node_ptr> s;
    std::map<node_ptr, int> centre_of;
    if (ZoltEnc_solve(enc) == ZOLT_SAT) {
      for (int p = 0; p < n; ++p) {
        const int c = centre(p);
        // The state is written as a conjunction of "variable equals value", so it can serve as
        // initial state, target or blocked state alike.
        node_ptr state = ExprMgr_true(em);
        for (node_ptr v : vars) {
          if (!SymbTable_is_symbol_state_var(st, v)) continue;
          node_ptr value = Zolt_get_timed_var_value(enc, v, c);
          // A missing value cannot be skipped: the conjunction would then describe many states,
          // and a link found or a pair blocked would speak for all of them.
          if (value == Nil) ErrorMgr_internal_error(sv.errors, "FAIR: no value of a state variable in the model");
          state = ExprMgr_and(em, state, ExprMgr_equal(em, v, value, st));
        }
        // One state may satisfy several constraints, and then stands once. Centres A, B, A become
        // A, B, whose cycle A to B to A still visits all of them. centre_of keeps the first step
        // at which the state occurs, the one used when a pair is blocked.
        if (std::find(s.begin(), s.end(), state) == s.end()) {
          s.push_back(state);
          centre_of[state] = c;
        }
      }
      for (Learned& l : learned) {
        // Step d is the centre of the first window, also when d is 0. One step is enough, as the
        // choice constraint puts all windows on the same side of the set.
        node_ptr value = Zolt_model_extract_predicate_value(enc, l.set, d);
        l.literal = value != Nil && ExprMgr_is_false(em, value) ? ExprMgr_not(em, l.set) : l.set;
      }
      if (sv.verbose_gt(0)) Logger_log(sv.logger, " \nFAIR: Query is SAT. We have a skeleton.\n");
    } else if (sv.verbose_gt(0)) {
      Logger_log(sv.logger, "\nFAIR: Skeleton query is UNSAT.\n ");
    }
    // There is at least one constraint here, so a model always yields a state; s is empty only
    // when the query gave no model.
    if (s.empty()) {
      sv.out("\nFAIR: fair path does not exists.\n");
      return 0;
    }
    if (sv.verbose_gt(1)) {
      Logger_log(sv.logger, "\nFAIR: skeleton states:\n");
      for (node_ptr state : s) Logger_nlog(sv.logger, printer, "\nFAIR(node): %N\n", state);
      int gone = 0;
      for (node_ptr state : previous) gone += std::find(s.begin(), s.end(), state) == s.end();
      Logger_log(sv.logger, "\nFAIR: size of the skeleton: %d", static_cast<int>(s.size()));
      Logger_log(sv.logger, "\nFAIR: states not in previous skeleton: %d\n\n", gone);
    }
    // Read by the log above only; the search does not depend on it.
    previous = s;

    node_ptr reached = Nil;
    int r = 0;
    {
      // Null leaves the machine's own initial states in place, and the copy keeps the check away
      // from the machine that gathers the learned invariants.
      teld::Owned<SexpFsm_destroy> reach(SexpFsm_copy(copy.get()));
      r = fair_reach(env, reach.get(), Nil, s[0], &reached, bound, method);
    }
    if (r == -1) return -1;
    if (r == 0) {
      // The first centre is unreachable: so is every state of the set the
      // check gave when it is closed under the transitions, else the
      // centre alone.
      const bool usable = separates(env, copy.get(), reached, s[0], method);
      node_ptr x = usable ? reached : ExprMgr_not(em, s[0]);
      if (sv.verbose_gt(1)) Logger_log(sv.logger, "\nFAIR: First state not reachable! \n");
      // Every step of the query, the last one included: with radius 0 and
      // one constraint the last step is the only one.
      for (int t = 0; t <= last; ++t) ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(em, x, t));
      // The query has the fact at each of its steps; as an invariant of the copy it also narrows
      // all later reachability checks.
      strengthen(copy.get(), em, x);
      continue;
    }
    // An unknown answer for the first centre does not stop the round: a link that fails still
    // refines the query, so the links are tried anyway.
    bool decided = r == 1;
    bool again = false;
    for (size_t i = 0; i < s.size() && !again; ++i) {
      node_ptr from = s[i];
      // The last state links back to the first: A, B, C gives A to B, B to C and C to A. A single
      // state gives itself as both ends, which asks for a cycle of at least one step.
      node_ptr to = s[(i + 1) % s.size()];
      teld::Owned<SexpFsm_destroy> pair(SexpFsm_copy(copy.get()));
      node_ptr literals = ExprMgr_true(em);
      // The cycle sought stays on the side of each learned set where this skeleton lies, so paths
      // that cross over are cut off. This goes into the pair's copy alone, because the next
      // skeleton may lie on other sides.
      for (const Learned& l : learned) literals = ExprMgr_and(em, literals, l.literal);
      strengthen(pair.get(), em, literals);
      node_ptr separator = Nil;
      const int link = fair_reach(env, pair.get(), from, to, &separator, bound, method);
      if (link == 1) continue;
      if (link == 2) {
        // Rules out the answer 1 for this skeleton, but a later link may still fail and refine the
        // query.
        decided = false;
        continue;
      }
      if (link == -1) return -1;
      again = true;
      const bool usable = separates(env, pair.get(), separator, to, method);
      if (usable) {
        // Every fair cycle lies inside the separator or outside it: a
        // choice variable says which, for every window.
        node_ptr w = choices.make();
        node_ptr c = ExprMgr_true(em);
        for (int p = 0; p < n; ++p) {
          const int start = d == 0 ? p : lo(p);
          const int end = d == 0 ? p : hi(p);
          // For a set closed under the transitions, holding at a window's first step makes it hold
          // up to the last, and failing at the last step means it failed at all earlier ones. So
          // one end of the window is enough for each side. With d = 1 the second window is tested
          // at step 3 for the inside and at step 5 for the outside.
          c = ExprMgr_and(
              em, c,
              ExprMgr_and(em, ExprMgr_implies(em, w, ZoltBmc_untimed_expr_to_time(em, separator, start)),
                          ExprMgr_implies(em, ExprMgr_not(em, w),
                                          ExprMgr_not(em, ZoltBmc_untimed_expr_to_time(em, separator, end)))));
        }
        ZoltEnc_assert_expr(enc, c);
        // The literal is a placeholder: the next skeleton sets it from its own model before any
        // link reads it.
        learned.push_back(Learned{separator, separator});
      } else {
        // Weaker than a separator: it forbids this pair at these two steps only, say from at step
        // 1 together with to at step 4, and the same states may still come up at other steps.
        ZoltEnc_assert_expr(enc,
                            ExprMgr_not(em, ExprMgr_and(em, ZoltBmc_untimed_expr_to_time(em, from, centre_of[from]),
                                                        ZoltBmc_untimed_expr_to_time(em, to, centre_of[to]))));
      }
    }
    if (again) continue;
    if (decided) {
      sv.out("\nFAIR: fair path exists.\n");
      return 1;
    }
    // Nothing was added to the query in this round, so solving it again could return the same
    // skeleton; the search stops instead.
    sv.out("\nFAIR: existence of fair path is undecided.\n");
    return 2;
  }
}

// Note the order of the arguments: method comes before d here and last in ZoltFair_GenSolve.
int ZoltFair_GenSolveLtl(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int method, int d, int bound, int unused1,
                         int unused2) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const Services sv(env);
  ZoltEnc_reset_assertions(enc);
  Prop_compute_ground_sexp_fsm(env, prop);
  // The check runs on the rewritten property; its status reaches the caller's property only
  // through the update at the end.
  ZoltPropRewriterGuard rewriter(ZoltPropRewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, false, enc, nullptr));
  Prop_ptr rewritten = Prop_Rewriter_rewrite(PROP_REWRITER(rewriter.get()));
  SexpFsm_ptr model = Prop_get_scalar_sexp_fsm(rewritten);
  if (model == nullptr) ErrorMgr_internal_error(sv.errors, "the property to check has no scalar FSM");
  node_ptr formula = Prop_get_expr_core(rewritten);

  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  // The tableau's layer goes on every way out, so that the next check of
  // the process can make it again.
  struct TableauLayer {
    ZoltEnc_ptr enc;
    SymbTable_ptr st;
    ~TableauLayer() {
      for (BaseEnc_ptr e : {BASE_ENC(enc), BASE_ENC(ZoltEnc_get_bdd_enc(enc)),
                            BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)))}) {
        if (e != nullptr && BaseEnc_layer_occurs(e, kLtlLayer)) BaseEnc_remove_layer(e, kLtlLayer);
      }
      SymbLayer_ptr layer = SymbTable_get_layer(st, kLtlLayer);
      if (layer != nullptr) SymbTable_remove_layer(st, layer);
    }
  } held{enc, st};
  // The guard is already in place, so a failure from here on still removes the layer. Being
  // declared before the hierarchy, the tableau and the product, it is also destroyed after them,
  // when none of them uses the layer's variables any more.
  SymbLayer_ptr layer = SymbTable_create_layer(st, kLtlLayer, SYMB_LAYER_POS_BOTTOM);
  // Nothing here removes the class again, so a later check finds it already there.
  if (!SymbTable_layer_class_exists(st, kArtifacts)) SymbTable_create_layer_class(st, kArtifacts);
  SymbTable_layer_add_to_class(st, kLtlLayer, kArtifacts);
  teld::Owned<FlatHierarchy_destroy> fh(FlatHierarchy_create(st));
  node_ptr context = Nil;
  // A property from a module instance carries its context around the formula; the tableau builder
  // takes the two separately.
  if (formula != Nil && node_get_type(formula) == CONTEXT) {
    context = car(formula);
    formula = cdr(formula);
  }
  // The formula goes in as it stands, not negated, because the search looks for a path that
  // satisfies it rather than for a counterexample.
  Ltl_spec_to_hierarchy(env, formula, context, ltl2duz, layer, fh.get());
  // The tableau's constraints speak of the model's variables too (a
  // propositional formula has no tableau variable at all): its machine is
  // built over both, or they would be dropped.
  Set_t model_vars = FlatHierarchy_get_vars(SexpFsm_get_hierarchy(model));
  for (Set_Iterator_t it = Set_GetFirstIter(model_vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    FlatHierarchy_add_var(fh.get(), static_cast<node_ptr>(Set_GetMember(model_vars, it)));
  }
  // The commits come after the tableau has been built into the layer and before the machine over
  // its variables is made.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), kLtlLayer);
  BaseEnc_commit_layer(BASE_ENC(ZoltEnc_get_bdd_enc(enc)), kLtlLayer);
  BaseEnc_commit_layer(BASE_ENC(enc), kLtlLayer);
  teld::Owned<SexpFsm_destroy> tableau(
      FsmBuilder_create_scalar_sexp_fsm(MarvoEnv_get_fsm_builder(env), fh.get(), FlatHierarchy_get_vars(fh.get())));
  // The product is formed in place in its first argument, so it starts from a copy and the
  // property's own model stays as it was.
  teld::Owned<SexpFsm_destroy> product(SexpFsm_copy(model));
  drop_properties(product.get());
  SexpFsm_apply_synchronous_product(product.get(), tableau.get());
  SexpFsm_self_check(product.get());
  if (SexpFsm_get_justice(product.get()) == Nil) {
    // A safety formula's tableau has no justice, and FAIR takes a model
    // without justice as having a fair path unsearched: TRUE asks it for
    // an infinite path of the product.
    FlatHierarchy_ptr ph = SexpFsm_get_hierarchy(product.get());
    // TRUE holds in any state, so the skeleton has a single window whose centre only has to be
    // reachable and to reach itself again.
    FlatHierarchy_set_justice(ph, NodeMgr_cons(MarvoEnv_get_node_mgr(env), ExprMgr_true(sv.em), Nil));
  }
  const int r = ZoltFair_GenSolve(env, product.get(), enc, d, bound, unused1, unused2, method);
  // True means that some fair path satisfies the formula, not that all of them do. Results 2 and
  // -1 set no status, and the property stays unchecked.
  if (r == 0) Prop_set_status(rewritten, Prop_False);
  if (r == 1) Prop_set_status(rewritten, Prop_True);
  Prop_Rewriter_update_original_property(PROP_REWRITER(rewriter.get()));
  return r;
}
