// Invariant checking with BDDs: reachability forward from the initial
// states and backward from the bad states, alternating as the heuristics
// say, a SAT-based induction over the gap between the frontiers in the
// bdd-bmc strategy, the counterexample assembled through the layers, the
// verdict lines and the entry that runs checks under given settings.
#include "checker/core/mc/mcInvar.h"

#include <functional>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcInvar.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/TraceUtils.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "kit/Owned.h"

using mc::Held;

namespace {

// The heuristics receive a BDD manager but no environment, so they reach the options through the
// environment that the manager belongs to.
OptsHandler_ptr invar_opts_of_dd(DDMgr_ptr dd) { return OptsHandler_get_instance(DDMgr_get_environment(dd)); }

// Owned BDD layers, oldest first, each holding one reference.
class Layers {
 public:
  // Copying is disabled because two holders of the same handles would each free them in their
  // destructors.
  explicit Layers(DDMgr_ptr dd) : dd_(dd) {}
  ~Layers() { clear(); }
  Layers(const Layers&) = delete;
  Layers& operator=(const Layers&) = delete;
  // The list takes a reference of its own, so callers keep theirs and may release or replace it
  // straight after the push.
  void push(bdd_handle b) { layers_.push_back(bdd_dup(b)); }
  // Frees from the newest layer down until n are left; an n at or above the current size changes
  // nothing.
  void truncate(size_t n) {
    while (layers_.size() > n) {
      bdd_free(dd_, layers_.back());
      layers_.pop_back();
    }
  }
  void clear() { truncate(0); }
  size_t size() const { return layers_.size(); }
  bdd_handle operator[](size_t i) const { return layers_[i]; }
  // The pointer is valid only until the next push, since the vector may then move its storage, and
  // it must not be used past the new end after a truncate.
  const bdd_handle* data() const { return layers_.data(); }
  // A newest-first list of new references, for the machine's cache.
  node_ptr to_cache_list(NodeMgr_ptr nodes) const {
    // Walking oldest to newest while consing at the front reverses the order: layers L0, L1, L2
    // become the list L2, L1, L0. Each element is duplicated, so the list outlives this object.
    node_ptr list = Nil;
    for (bdd_handle b : layers_) list = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(b)), list);
    return list;
  }

 private:
  DDMgr_ptr dd_;
  std::vector<bdd_handle> layers_;
};

// Saves counter_examples and puts it back on every exit.
class CounterExamplesGuard {
 public:
  explicit CounterExamplesGuard(OptsHandler_ptr opts) : opts_(opts), was_set_(opt_counter_examples(opts)) {}
  ~CounterExamplesGuard() {
    // Only a set option needs putting back. If it was unset on entry, the unset done under this
    // guard changed nothing.
    if (was_set_) set_counter_examples(opts_);
  }
  CounterExamplesGuard(const CounterExamplesGuard&) = delete;
  CounterExamplesGuard& operator=(const CounterExamplesGuard&) = delete;

 private:
  OptsHandler_ptr opts_;
  bool was_set_;
};

// An expression of a BDD, booleanised, as a BE of enc.
be_ptr bdd_as_be(BddEnc_ptr bdd_enc, BeEnc_ptr be_enc, bdd_handle b) {
  // The conversion goes through three forms: BDD to expression, expression to a boolean one
  // through the BDD encoding, and that to a BE of be_enc. The result therefore lives in the BE
  // manager of be_enc, not in the BDD manager.
  return Bmc_Conv_Bexp2Be(be_enc, Compile_detexpr2bexpr(bdd_enc, BddEnc_bdd_to_expr(bdd_enc, b)));
}

// The states of a set that may also constrain inputs: an initial
// condition or a state constraint of an abstract model can mention an
// input variable, and a state picked from such a set would not exist.
bdd_handle states_of(BddEnc_ptr enc, bdd_handle set) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  Held inputs(dd, BddEnc_get_input_vars_cube(enc));
  // Quantifying the inputs away keeps a state as soon as some input satisfies the set with it. For
  // a set s & i with state variable s and input i, the result is just s. The result is a new
  // reference that the caller must release.
  return bdd_forsome(dd, set, inputs.get());
}

}  // namespace

// ---- Options record --------------------------------------------------------------

void McCheckInvarOpts_init(McCheckInvarOpts* self, MarvoEnv_ptr env) {
  // Takes a snapshot of the current options. Mc_check_invar relies on this to put the same five
  // values back after a run.
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  self->strategy = opt_check_invar_strategy(opts);
  self->fb_heuristic = opt_check_invar_fb_heuristic(opts);
  self->bddbmc_heuristic = opt_check_invar_bddbmc_heuristic(opts);
  self->threshold = opt_check_invar_bddbmc_heuristic_threshold(opts);
  self->bmc_length = get_bmc_pb_length(opts);
}

// Marks each field with -1, the value McCheckInvarOpts_is_valid tests for, so a record stays
// invalid until all five fields have been filled in.
void McCheckInvarOpts_init_invalid(McCheckInvarOpts* self) {
  self->strategy = -1;
  self->fb_heuristic = -1;
  self->bddbmc_heuristic = -1;
  self->threshold = -1;
  self->bmc_length = -1;
}

// One field left at -1 makes the whole record invalid, which also means that a threshold or length
// of -1 cannot be expressed as a real setting.
bool McCheckInvarOpts_is_valid(const McCheckInvarOpts* self) {
  return self->strategy != -1 && self->fb_heuristic != -1 && self->bddbmc_heuristic != -1 && self->threshold != -1 &&
         self->bmc_length != -1;
}

// ---- Heuristics ------------------------------------------------------------------

bool forward_heuristic(DDMgr_ptr, bdd_handle, bdd_handle, bdd_handle, bdd_handle, int) { return false; }
// A direction heuristic answers true for a backward step and false for a forward one.
bool backward_heuristic(DDMgr_ptr, bdd_handle, bdd_handle, bdd_handle, bdd_handle, int) { return true; }

// Chooses the side to grow on each turn. The two unnamed handles are the backward and forward
// frontiers, in that order; the named ones are the accumulated sets.
bool forward_backward_heuristic(DDMgr_ptr dd, bdd_handle, bdd_handle, bdd_handle fwd, bdd_handle bwd, int turn) {
  // Zigzag steps forward on turns 0, 2, 4 and backward on turns 1, 3, 5, whatever the sizes are.
  if (opt_check_invar_fb_heuristic(invar_opts_of_dd(dd)) == MC_INVAR_ZIGZAG) return turn % 2 == 1;
  // Grow the smaller side: backward when forward is at most as large.
  return bdd_size(dd, fwd) <= bdd_size(dd, bwd);
}

// A stopping heuristic answers true to go on with BDD steps and false to stop them, so this
// constant true keeps the search in BDDs to the end.
bool never_stopping_heuristic(DDMgr_ptr, bdd_handle, bdd_handle, bdd_handle, bdd_handle, int) { return true; }

bool stopping_heuristic(DDMgr_ptr dd, bdd_handle, bdd_handle, bdd_handle fwd, bdd_handle bwd, int turn) {
  OptsHandler_ptr opts = invar_opts_of_dd(dd);
  const int threshold = opt_check_invar_bddbmc_heuristic_threshold(opts);
  // With a threshold of 3, turns 0, 1 and 2 are BDD steps and turn 3 hands over to the SAT phase.
  // A threshold of 0 hands over before the first step.
  if (opt_check_invar_bddbmc_heuristic(opts) == MC_INVAR_STEPS) return turn < threshold;
  // Here the same threshold is a node count: BDD steps go on while the two accumulated sets
  // together stay below it. The frontiers are not counted.
  return bdd_size(dd, fwd) + bdd_size(dd, bwd) < threshold;
}

// ---- Counterexamples -------------------------------------------------------------

Trace_ptr compute_and_complete_path(BddFsm_ptr fsm, bdd_handle a, bdd_handle b, const bdd_handle* forward,
                                    int n_forward, const bdd_handle* backward, int n_backward, NodeList_ptr symbols,
                                    Trace_ptr bmc_trace) {
  // Builds one trace from up to three pieces: a prefix from an initial state to a, the SAT trace
  // from a to b if there is one, and a suffix from b to a bad state. Without a SAT trace the
  // callers pass the same meeting state as a and b. Layer 0 must be the initial states in forward
  // and the bad states in backward, and a and b must lie in the newest layer of their side.
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  if (n_backward < 1) ErrorMgr_internal_error(errors, "b_list == Nil");
  if (n_forward < 1) ErrorMgr_internal_error(errors, "f_list == Nil");

  // Suffix, from b towards the bad states. A state already inside an older
  // layer skips it: that keeps the path as short as the layers allow.
  node_ptr suffix = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(b)), Nil);  // newest first
  // cur only borrows its handle. The references belong to the list, which must stay alive while
  // the walk uses them.
  bdd_handle cur = b;
  // The state b is already in layer n_backward - 1, so the walk starts one below. With four layers
  // and b first appearing in layer 1, j = 2 and j = 1 are skipped and j = 0 takes the single step
  // needed.
  for (int j = n_backward - 2; j >= 0; --j) {
    if (bdd_entailed(dd, cur, backward[j])) continue;
    Held image(dd, BddFsm_get_forward_image(fsm, cur));
    // Keeps only successors that are one layer nearer to the bad states. A state of layer j + 1
    // outside layer j was added as a predecessor of layer j, so an empty result means the layers
    // and the machine do not fit together.
    bdd_and_accumulate(dd, image.ptr(), backward[j]);
    image.reset(states_of(enc, image.get()));
    if (bdd_is_false(dd, image.get())) ErrorMgr_internal_error(errors, "Intersection == emptyset");
    bdd_handle next = BddEnc_pick_one_state(enc, image.get());
    // The trace also needs an input under which the machine moves from cur to next, so one is
    // picked from those that allow this very transition.
    Held inputs(dd, BddFsm_states_to_states_get_inputs(fsm, cur, next));
    bdd_handle input = BddEnc_pick_one_input(enc, inputs.get());
    // The list alternates states and inputs. Consing the input first and the state second gives
    // next, input, cur, which the reversal below turns into cur, input, next.
    suffix = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(next),
                          NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(input), suffix));
    cur = next;
  }
  suffix = reverse(suffix);

  // Prefix, from a back to the initial states.
  node_ptr prefix = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(a)), Nil);  // oldest first
  cur = a;
  // Mirrors the suffix walk with backward images: each step finds a predecessor in an older
  // forward layer until the state lies in layer 0. Because each new state is put in front, the
  // list is already in execution order and needs no reversal.
  for (int j = n_forward - 2; j >= 0; --j) {
    if (bdd_entailed(dd, cur, forward[j])) continue;
    Held image(dd, BddFsm_get_backward_image(fsm, cur));
    bdd_and_accumulate(dd, image.ptr(), forward[j]);
    image.reset(states_of(enc, image.get()));
    if (bdd_is_false(dd, image.get())) ErrorMgr_internal_error(errors, "Intersection == emptyset");
    bdd_handle prev = BddEnc_pick_one_state(enc, image.get());
    // The argument order is source then target, so prev comes first here although the walk runs
    // backwards.
    Held inputs(dd, BddFsm_states_to_states_get_inputs(fsm, prev, cur));
    bdd_handle input = BddEnc_pick_one_input(enc, inputs.get());
    prefix = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(prev),
                          NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(input), prefix));
    cur = prev;
  }

  Trace_ptr head =
      Mc_create_trace_from_bdd_state_input_list(enc, symbols, "AG alpha Counterexample", TRACE_TYPE_CNTEXAMPLE, prefix);
  Trace_ptr tail =
      Mc_create_trace_from_bdd_state_input_list(enc, symbols, "AG alpha Counterexample", TRACE_TYPE_CNTEXAMPLE, suffix);
  // Each handle in the two lists is a reference of its own, either duplicated or freshly picked,
  // and is released once both traces have been built.
  mc_free_path(dd, prefix);
  mc_free_path(dd, suffix);
  // The order of joining matters: the prefix ends in a, where the SAT trace starts, and the suffix
  // starts in b, where the SAT trace ends.
  if (bmc_trace != nullptr) Trace_concat(head, &bmc_trace);
  Trace_concat(head, &tail);
  return head;
}

// ---- The algorithm ---------------------------------------------------------------

namespace {

// Everything the forward-backward loop works with.
struct FbState {
  MarvoEnv_ptr env;
  OptsHandler_ptr opts;
  Logger_ptr logger;
  BddFsm_ptr fsm;  // K
  BddEnc_ptr enc;
  // Must stay declared above the two layer members: members are initialised in declaration order,
  // and both layer lists are constructed from it.
  DDMgr_ptr dd;
  NodeList_ptr symbols;
  // Layers are cumulative: layer i holds the states reachable in at most i steps. For a chain 0 to
  // 1 to 2 they are {0}, {0,1}, {0,1,2}. The backward list does the same for states that can reach
  // a bad one.
  Layers fwd_layers;
  Layers bwd_layers;
  // Counts the steps behind the newest layer, so it is one less than the number of layers on its
  // side, cached ones included.
  int fwd_diameter = 0;
  int bwd_diameter = 0;
  int cached = 0;  // layers found in the cache
  FbState(MarvoEnv_ptr e, BddFsm_ptr k, NodeList_ptr s)
      : env(e),
        opts(OptsHandler_get_instance(e)),
        logger(MarvoEnv_get_logger(e)),
        fsm(k),
        enc(BddFsm_get_bdd_encoding(k)),
        dd(BddEnc_get_dd_manager(BddFsm_get_bdd_encoding(k))),
        symbols(s),
        fwd_layers(dd),
        bwd_layers(dd) {}
  bool talk() const { return opt_verbose_level_gt(opts, 1); }
};

// Stores the forward layers as the machine's reachability cache when they
// go beyond what was cached.
void cache_forward_layers(FbState& s, bool complete) {
  // Nothing new without a forward step beyond the cached layers.
  if (s.fwd_diameter == 0 || s.fwd_diameter < s.cached) return;
  BddFsm_update_cached_reachable_states(s.fsm, s.fwd_layers.to_cache_list(MarvoEnv_get_node_mgr(s.env)),
                                        static_cast<int>(s.fwd_layers.size()), complete);
}

// The SAT phase of bdd-bmc over the gap between Ff and Fb; the status goes
// to prop. Returns 0 false, 1 true, 2 unknown.
int bmc_phase(FbState& s, Prop_ptr rewritten, bdd_handle ff, bdd_handle fb, Trace_ptr* trace_out) {
  MarvoEnv_ptr env = s.env;
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // Only the een-sorensson algorithm receives this length; the classic induction is called without
  // it.
  const int k = get_bmc_pb_length(s.opts);
  BeFsm_ptr be_fsm = Prop_get_be_fsm(rewritten);
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  // The states seen before the newest layers are left out: a path from
  // the forward frontier to the backward one need not cross them.
  Held prev_f(s.dd, s.fwd_diameter < 2 ? bdd_false(s.dd) : bdd_dup(s.fwd_layers[s.fwd_layers.size() - 2]));
  Held prev_b(s.dd, s.bwd_diameter < 2 ? bdd_false(s.dd) : bdd_dup(s.bwd_layers[s.bwd_layers.size() - 2]));
  // Removing these states cannot remove the end points. Each frontier is its newest layer minus
  // the one before, and the loop only gets here while the forward and backward sets are disjoint.
  Held outside(s.dd, bdd_or(s.dd, prev_f.get(), prev_b.get()));
  Held inside(s.dd, bdd_not(s.dd, outside.get()));
  be_ptr as_be = bdd_as_be(s.enc, be_enc, inside.get());
  be_ptr invar = Be_And(be, as_be, BeFsm_get_invar(be_fsm));
  // The gap machine starts in the forward frontier and may only visit states inside the gap.
  // Transitions and fairness are those of the rewritten property's machine.
  be_ptr init = Be_And(be, invar, bdd_as_be(s.enc, be_enc, ff));
  BeFsm_ptr gap = BeFsm_create(be_enc, init, invar, BeFsm_get_trans(be_fsm), BeFsm_get_fairness_list(be_fsm));
  // The gap machine is built for this call alone and is destroyed when the function returns.
  teld::Owned<BeFsm_destroy> gap_guard(gap);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  // The property to prove is that the backward frontier is never entered. Its violation is a path
  // from the forward frontier to the backward one, which joins the two searches.
  node_ptr wff = Wff2Nnf(env, Compile_detexpr2bexpr(s.enc, ExprMgr_not(exprs, BddEnc_bdd_to_expr(s.enc, fb))));
  const char* alg = get_bmc_invar_alg(s.opts);
  Trace_ptr bmc_trace = nullptr;
  int result;
  bool classic = false;
  if (std::string(alg) == "classic") {
    classic = true;
    result = Bmc_induction_algorithm(env, gap, wff, &bmc_trace, s.symbols);
  } else if (std::string(alg) == "een-sorensson") {
    // A property without a boolean machine of its own uses the one of the environment.
    BoolSexpFsm_ptr bool_fsm = Prop_get_bool_sexp_fsm(rewritten);
    if (bool_fsm == nullptr) bool_fsm = MarvoEnv_get_bool_fsm(env);
    result = Bmc_een_sorensson_algorithm_without_dump(env, gap, bool_fsm, wff, k, false, &bmc_trace);
  } else {
    StreamMgr_print_error(streams, "'%s' is an invalid algorithm for BDD-BMC approach.\n", alg);
    StreamMgr_print_error(streams, "Valid names are '%s' and '%s'.\n", "classic", "een-sorensson");
    ErrorMgr_rpterr(errors, "Error in BMC check!");
  }
  // The classic induction answers 1 only when there is no SAT solver (it
  // said so on the error stream): that is no verdict, not a violation.
  if (classic && result == 1) result = 2;
  // The algorithms' codes are not the codes returned here: their 0 means proved and becomes 1,
  // their 1 means violated and becomes 0, and 2 stays unknown.
  switch (result) {
    case 0:
      Prop_set_status(rewritten, Prop_True);
      return 1;
    case 1:
      Prop_set_status(rewritten, Prop_False);
      if (opt_counter_examples(s.opts) && bmc_trace != nullptr) {
        // The first state of the SAT trace lies in the forward frontier and the last in the
        // backward one, so they serve as the points from which the layers complete the path at
        // both ends.
        Held a(s.dd, TraceUtils_fetch_as_bdd(bmc_trace, Trace_first_iter(bmc_trace), SECTS_FROZEN_STATE, s.enc));
        Held b(s.dd, TraceUtils_fetch_as_bdd(bmc_trace, Trace_last_iter(bmc_trace), SECTS_FROZEN_STATE, s.enc));
        *trace_out = compute_and_complete_path(s.fsm, a.get(), b.get(), s.fwd_layers.data(),
                                               static_cast<int>(s.fwd_layers.size()), s.bwd_layers.data(),
                                               static_cast<int>(s.bwd_layers.size()), s.symbols, bmc_trace);
      } else if (bmc_trace != nullptr) {
        Trace_destroy(bmc_trace);
      }
      return 0;
    case 2:
      // An unknown result can still carry a trace. It is passed on uncompleted, and print_result
      // uses its presence to report that the induction fails.
      Prop_set_status(rewritten, Prop_Unchecked);
      if (opt_counter_examples(s.opts) && bmc_trace != nullptr) {
        *trace_out = bmc_trace;
      } else if (bmc_trace != nullptr) {
        Trace_destroy(bmc_trace);
      }
      return 2;
    case 3:
      ErrorMgr_rpterr(errors, "Error in BMC check!");
    default:
      ErrorMgr_rpterr(errors, "Unexpected result in BMC check!");
  }
}

}  // namespace

int check_invariant_forward_backward_with_break(MarvoEnv_ptr env, BddFsm_ptr fsm, Prop_ptr prop,
                                                McInvarHeuristic direction, McInvarHeuristic stopping,
                                                NodeList_ptr symbols, Trace_ptr* trace_out) {
  // The SAT phase is recognised by the address of the heuristic. Another stopping function that
  // can return false would have to be recognised here too, or the BE machine that bmc_phase reads
  // would not be requested.
  const bool with_bmc = stopping == &stopping_heuristic;
  if (with_bmc && Prop_compute_ground_be_fsm(env, prop) == nullptr) {
    // The SAT phase needs the BE machine, which only the BMC set-up builds.
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Bmc must be setup before. Use the command \"bmc_setup\".\n");
  }
  BddEnc_ptr enc0 = BddFsm_get_bdd_encoding(fsm);
  // The search runs on a rewritten property, and the rewriter is asked for a BE machine only when
  // the SAT phase may need one. Verdicts are set on the rewritten property and carried back at the
  // end.
  Prop_Rewriter_ptr rewriter =
      Prop_Rewriter_create(env, prop, static_cast<WffRewriteMethod>(1), static_cast<WffRewriterExpectedProperty>(0),
                           PROP_REWRITER_BDD_FSM | (with_bmc ? PROP_REWRITER_BE_FSM : 0), BOOL_ENC_CLIENT(enc0));
  Prop_RewriterGuard rewriter_guard(rewriter);
  Prop_ptr rewritten = Prop_Rewriter_rewrite(rewriter);
  // The rewritten property may bring its own machine. From here on k_fsm must be used for images,
  // constraints and cache, since fsm may be a different machine.
  BddFsm_ptr k_fsm = Prop_get_bdd_fsm(rewritten) != nullptr ? Prop_get_bdd_fsm(rewritten) : fsm;
  FbState s(env, k_fsm, symbols);
  DDMgr_ptr dd = s.dd;
  Logger_ptr log = s.logger;
  const bool ce = opt_counter_examples(s.opts);
  int result = 2;

  Held invar(dd, BddFsm_get_state_constraints(k_fsm));
  Held init(dd, BddFsm_get_init(k_fsm));
  // Initial states that break the state constraints are not states of the machine, so they are
  // removed before the search starts.
  bdd_and_accumulate(dd, init.ptr(), invar.get());
  // The searches run on states: every layer, and so every state a
  // counterexample picks from it, is free of inputs.
  init.reset(states_of(s.enc, init.get()));

  bdd_handle* cached = nullptr;
  int n_cached = 0;
  // The handles in cached are only borrowed and the layers duplicate them. They are read below
  // only on paths that do not replace the cache first.
  const bool complete = BddFsm_get_cached_reachable_states(k_fsm, &cached, &n_cached);
  s.cached = n_cached;
  Held fwd(dd, nullptr);
  Held ff(dd, nullptr);
  if (n_cached <= 0) {
    s.fwd_layers.push(init.get());
    fwd.reset(bdd_dup(init.get()));
    ff.reset(bdd_dup(init.get()));
    if (s.talk()) {
      Logger_log(log, "No cached information found.\n");
      Logger_log(log, "Size of initial forward frontier states: %d bdd nodes\n", bdd_size(dd, ff.get()));
    }
  } else {
    // Resumes from the cache: all its layers are taken over and the search goes on from the
    // newest. With 4 cached layers the forward diameter starts at 3.
    for (int i = 0; i < n_cached; ++i) s.fwd_layers.push(cached[i]);
    s.fwd_diameter = n_cached - 1;
    fwd.reset(bdd_dup(cached[n_cached - 1]));
    if (n_cached > 1) {
      // The frontier is what the last cached step added, newest minus second newest. Only these
      // states can have successors that are not yet known.
      Held older(dd, bdd_not(dd, cached[n_cached - 2]));
      ff.reset(bdd_and(dd, fwd.get(), older.get()));
    } else {
      ff.reset(bdd_dup(fwd.get()));
    }
    if (s.talk()) {
      Logger_log(log, "Cached information found\n");
      Logger_log(log, "Size of current forward frontier states: %d bdd nodes\n", bdd_size(dd, ff.get()));
      Logger_log(log, "Cached diameter: %d\n", n_cached);
    }
  }

  Held good(dd, eval_ctl_spec(k_fsm, s.enc, Prop_get_expr_core(rewritten), Nil));
  // The complement of the good states also holds assignments that break the state constraints, so
  // the constraints are applied before the set becomes backward layer 0.
  Held bad(dd, bdd_not(dd, good.get()));
  bdd_and_accumulate(dd, bad.ptr(), invar.get());
  bad.reset(states_of(s.enc, bad.get()));
  s.bwd_layers.push(bad.get());
  Held bwd(dd, bdd_dup(bad.get()));
  Held fb(dd, bdd_dup(bad.get()));
  if (s.talk()) Logger_log(log, "Size of bad states: %d bdd nodes\n", bdd_size(dd, bad.get()));
  // This is tested against the whole forward set and not just its frontier, because a cached layer
  // may already contain a bad state.
  Held meet(dd, bdd_and(dd, bad.get(), fwd.get()));

  if (bdd_isnot_false(dd, meet.get())) {
    if (s.talk()) Logger_log(log, "Bug found in initial state or in cached states\n");
    // A bad state that is initial gives a trace of one state, so this case is told apart from a
    // bug deeper in the cached layers.
    Held initial_bug(dd, bdd_and(dd, init.get(), bad.get()));
    if (bdd_isnot_false(dd, initial_bug.get())) {
      if (s.talk()) Logger_log(log, "Bug found in initial state, terminating analysis.\n");
      Layers first(dd);
      first.push(init.get());
      if (ce) {
        Held state(dd, BddEnc_pick_one_state(s.enc, initial_bug.get()));
        *trace_out = compute_and_complete_path(k_fsm, state.get(), state.get(), first.data(), 1, s.bwd_layers.data(), 1,
                                               symbols, nullptr);
      }
      // Nothing was cached, so the initial layer is stored as an incomplete result. An existing
      // cache is longer or equal and is left alone.
      if (n_cached <= 0) {
        BddFsm_update_cached_reachable_states(k_fsm, first.to_cache_list(MarvoEnv_get_node_mgr(env)), 1, false);
      }
    } else {
      if (s.talk()) Logger_log(log, "The bug is not in the initial state.\n");
      if (ce) {
        if (s.talk()) Logger_log(log, "Starting the binary search to fin the shortest counterexample.\n");
        // Layers are cumulative: the first one meeting Bad gives the
        // shortest counterexample.
        int low = 0;
        int high = n_cached - 1;
        // The newest cached layer is known to meet the bad states, so high always points at a
        // layer that does. With 5 layers and the first hit in layer 3: mid 2 misses and low
        // becomes 3, then mid 3 hits and high becomes 3, which ends the search.
        while (low < high) {
          const int mid = (low + high) / 2;
          Held m(dd, bdd_and(dd, cached[mid], bad.get()));
          if (bdd_isnot_false(dd, m.get())) {
            high = mid;
          } else {
            low = mid + 1;
          }
        }
        if (s.talk()) Logger_log(log, "Found that state %d is safe and state %d is buggy.\n", high - 1, high);
        // The path walk expects its start in the newest layer, so the layers above the first buggy
        // one are dropped and layers 0 to high remain.
        s.fwd_layers.truncate(static_cast<size_t>(high) + 1);
        Held buggy(dd, bdd_and(dd, cached[high], bad.get()));
        Held state(dd, BddEnc_pick_one_state(s.enc, buggy.get()));
        *trace_out =
            compute_and_complete_path(k_fsm, state.get(), state.get(), s.fwd_layers.data(),
                                      static_cast<int>(s.fwd_layers.size()), s.bwd_layers.data(), 1, symbols, nullptr);
      }
    }
    Prop_set_status(rewritten, Prop_False);
    result = 0;
  } else if (complete && n_cached > 0) {
    if (s.talk()) {
      Logger_log(log, "Cached analysis is complete, and there is no intersection with buggy states.\n");
    }
    // The cached layers hold every reachable state and none of them is bad, so the invariant holds
    // without a single step.
    Prop_set_status(rewritten, Prop_True);
    result = 1;
  } else {
    if (s.talk()) Logger_log(log, "Starting forward-backward reachability analysis.\n");
    bool switched = false;
    // Three things end the loop: an empty frontier on either side means that side has nothing more
    // to add, and a non-empty meet means an initial state reaches a bad one. If there are no bad
    // states at all, the loop is not entered and the invariant is true.
    for (int turn = 0; bdd_isnot_false(dd, fb.get()) && bdd_isnot_false(dd, ff.get()) && bdd_is_false(dd, meet.get());
         ++turn) {
      if (s.talk()) Logger_log(log, "Begin of turn %d.\n", turn);
      // The heuristic is asked before each step, so the SAT phase always starts with disjoint sets
      // and two non-empty frontiers.
      if (!stopping(dd, fb.get(), ff.get(), fwd.get(), bwd.get(), turn)) {
        result = bmc_phase(s, rewritten, ff.get(), fb.get(), trace_out);
        switched = true;
        break;
      }
      if (direction(dd, fb.get(), ff.get(), fwd.get(), bwd.get(), turn)) {
        Held image(dd, BddFsm_get_backward_image(k_fsm, fb.get()));
        Held grown(dd, bdd_or(dd, bwd.get(), image.get()));
        // The old set must be complemented before bwd is replaced, because the new frontier is the
        // grown set minus the old one. If bwd was {5} and its predecessors are {4,5}, bwd becomes
        // {4,5} and fb becomes {4}.
        Held not_old(dd, bdd_not(dd, bwd.get()));
        fb.reset(bdd_and(dd, grown.get(), not_old.get()));
        bwd.reset(grown.release());
        s.bwd_layers.push(bwd.get());
        meet.reset(bdd_and(dd, bwd.get(), fwd.get()));
        ++s.bwd_diameter;
        if (s.talk()) {
          Logger_log(log, "Performed backward step.\n");
          Logger_log(log, "New bug diameter: %d.\n", s.bwd_diameter);
          Logger_log(log, "New bug frontier size: %d.\n", bdd_size(dd, fb.get()));
        }
      } else {
        Held image(dd, BddFsm_get_forward_image(k_fsm, ff.get()));
        Held grown(dd, bdd_or(dd, fwd.get(), image.get()));
        Held not_old(dd, bdd_not(dd, fwd.get()));
        ff.reset(bdd_and(dd, grown.get(), not_old.get()));
        fwd.reset(grown.release());
        s.fwd_layers.push(fwd.get());
        // The new frontier is enough here: the older forward states were already disjoint from
        // bwd, or the loop would have ended before this turn.
        meet.reset(bdd_and(dd, bwd.get(), ff.get()));
        ++s.fwd_diameter;
        if (s.talk()) {
          Logger_log(log, "Performed forward step.\n");
          Logger_log(log, "New diameter: %d.\n", s.fwd_diameter);
          Logger_log(log, "New frontier size: %d.\n", bdd_size(dd, ff.get()));
        }
      }
    }
    if (!switched) {
      if (bdd_isnot_false(dd, meet.get())) {
        Prop_set_status(rewritten, Prop_False);
        result = 0;
        if (ce) {
          // The chosen state lies in the newest layer of both sides, so it serves as the end of
          // the prefix and the start of the suffix.
          Held state(dd, BddEnc_pick_one_state(s.enc, meet.get()));
          *trace_out = compute_and_complete_path(k_fsm, state.get(), state.get(), s.fwd_layers.data(),
                                                 static_cast<int>(s.fwd_layers.size()), s.bwd_layers.data(),
                                                 static_cast<int>(s.bwd_layers.size()), symbols, nullptr);
        }
      } else {
        // One frontier ran empty without a meeting: either all reachable states are known and none
        // is bad, or all states leading to a bad one are known and none is initial.
        Prop_set_status(rewritten, Prop_True);
        result = 1;
      }
    }
    // Only a forward frontier that ran empty makes the layers complete.
    cache_forward_layers(s, !switched && bdd_is_false(dd, ff.get()));
  }
  // Until this call the verdict exists only on the rewritten property, whereas callers read the
  // status of the original one.
  Prop_Rewriter_update_original_property(rewriter);
  return result;
}

// ---- Checks of properties ----------------------------------------------------------

void print_result(MarvoEnv_ptr env, Prop_ptr prop) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  OStream_ptr out = StreamMgr_get_output_ostream(streams);
  auto mgr = MarvoEnv_get_trace_mgr(env);
  const int method = get_prop_print_method(opts);
  // The property stores the trace index plus one, so 0 or less means no trace, and showing a trace
  // subtracts the one again.
  const int trace = Prop_get_trace(prop);
  auto show_trace = [&]() {
    StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
    TraceMgr_execute_plugin(mgr, nullptr, -1, trace - 1);
  };
  switch (Prop_get_status(prop)) {
    case Prop_False:
      OStream_printf(out, "-- ");
      print_invar(out, prop, method);
      OStream_printf(out, " is false\n");
      if (!opt_counter_examples(opts)) break;
      // A false verdict can lack a trace, for instance when it was taken from a reachable set
      // given without layers.
      if (trace <= 0) {
        OStream_printf(out, "-- Cannot build counter-example. Layers informations are not available\n");
      } else {
        show_trace();
      }
      break;
    case Prop_True:
      OStream_printf(out, "-- ");
      print_invar(out, prop, method);
      OStream_printf(out, " is true\n");
      break;
    case Prop_Unchecked:
      OStream_printf(out, "-- cannot prove the ");
      print_invar(out, prop, method);
      if (trace > 0) {
        OStream_printf(out, " is true or false : the induction fails\n");
        if (opt_counter_examples(opts)) show_trace();
      } else {
        // No verdict and nothing to show: the SAT phase found neither a
        // proof nor a counterexample (or could not run).
        OStream_printf(out, " is true or false.\n");
      }
      break;
    default:
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Unknown property state!");
  }
}

int Mc_CheckInvar_With_Strategy_And_Symbols(MarvoEnv_ptr env, Prop_ptr prop, int strategy, Trace_ptr* trace_out,
                                            bool silent, NodeList_ptr symbols) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (opt_verbose_level_gt(opts, 0)) {
    Logger_ptr log = MarvoEnv_get_logger(env);
    Logger_log(log, "evaluating ");
    print_invar(Logger_get_ostream(log), prop, get_prop_print_method(opts));
    Logger_log(log, "\n");
  }
  // Fetches the property's BDD machine and is the point where a model that has not been built is
  // reported.
  BddFsm_ptr fsm = Prop_compute_ground_bdd_fsm(env, prop);
  if (fsm == nullptr) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "A model must be built before. Use the \"build_model\" command.\n");
  }
  DDMgr_ptr dd = mc::dd_of(fsm);
  auto st = MarvoEnv_get_symb_table(env);
  if (BddFsm_has_cached_reachable_states(fsm) && !BddFsm_reachable_states_computed(fsm)) {
    // Reachable states given as a whole, without layers: the verdict comes
    // from them directly, with no counterexample.
    BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
    Held reach(dd, BddFsm_get_reachable_states(fsm));
    bool holds = false;
    if (Prop_needs_rewriting(st, prop)) {
      // Over inputs or next values: no reachable state has a transition
      // on which the formula fails.
      Held good(dd, BddEnc_expr_to_bdd(enc, Prop_get_expr_core(prop), Nil));
      Held bad(dd, bdd_not(dd, good.get()));
      // Yields the states with at least one transition on which the formula fails. Intersecting
      // them with the reachable states leaves the real violations, so an empty result means the
      // invariant holds.
      Held pre(dd, BddTrans_get_backward_image_state(BddFsm_get_trans(fsm), bad.get()));
      bdd_and_accumulate(dd, pre.ptr(), reach.get());
      holds = bdd_is_false(dd, pre.get());
    } else {
      Held good(dd, eval_ctl_spec(fsm, enc, Prop_get_expr_core(prop), Nil));
      holds = bdd_entailed(dd, reach.get(), good.get());
    }
    Prop_set_status(prop, holds ? Prop_True : Prop_False);
  } else {
    // The strategy is turned into a pair of functions, and forward search is the default pair.
    // Only bdd-bmc replaces the stopping function, which is also what switches the SAT phase on.
    McInvarHeuristic direction = &forward_heuristic;
    McInvarHeuristic stopping = &never_stopping_heuristic;
    switch (strategy) {
      case MC_INVAR_FORWARD:
        break;
      case MC_INVAR_BACKWARD:
        direction = &backward_heuristic;
        break;
      case MC_INVAR_FORWARD_BACKWARD:
        direction = &forward_backward_heuristic;
        break;
      case MC_INVAR_BDD_BMC:
        direction = &forward_backward_heuristic;
        stopping = &stopping_heuristic;
        break;
      default:
        error_unreachable_code();
    }
    Trace_ptr trace = nullptr;
    // The returned code is not needed, as the verdict reaches prop through its status. Only the
    // trace has to be dealt with here.
    check_invariant_forward_backward_with_break(env, fsm, prop, direction, stopping, symbols, &trace);
    if (trace != nullptr) {
      // The trace gets exactly one owner: it is destroyed when counterexamples are off, handed to
      // a caller who asked for it, or registered with the trace manager.
      if (!opt_counter_examples(opts)) {
        Trace_destroy(trace);
      } else if (trace_out != nullptr) {
        *trace_out = trace;
      } else {
        auto mgr = MarvoEnv_get_trace_mgr(env);
        // The index is stored plus one so that the first registered trace, index 0, differs from
        // having no trace.
        Prop_set_trace(prop, TraceMgr_register_trace(mgr, trace) + 1);
      }
    }
  }
  if (!silent) print_result(env, prop);
  return 0;
}

void Mc_CheckInvar_With_Strategy(MarvoEnv_ptr env, Prop_ptr prop, int strategy, Trace_ptr* trace_out, bool silent) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // The reduction to the cone of influence comes before any machine is fetched, so that the BDD
  // machine and the symbols below are those of the reduced property.
  if (opt_cone_of_influence(opts)) Prop_apply_coi_for_scalar(env, prop);
  // The BDD machine first: fetching it for a property that has none puts
  // the environment's machines in it, destroying the scalar machine whose
  // symbols the trace would read.
  Prop_compute_ground_bdd_fsm(env, prop);
  SexpFsm_ptr sexp = Prop_get_scalar_sexp_fsm(prop);
  if (sexp == nullptr) sexp = MarvoEnv_get_sexp_fsm(env);
  // Without any scalar machine the symbols are passed on as null.
  Mc_CheckInvar_With_Strategy_And_Symbols(env, prop, strategy, trace_out, silent,
                                          sexp != nullptr ? SexpFsm_get_symbols_list(sexp) : nullptr);
}

void Mc_CheckInvar(MarvoEnv_ptr env, Prop_ptr prop) {
  Mc_CheckInvar_With_Strategy(env, prop, opt_check_invar_strategy(OptsHandler_get_instance(env)), nullptr, false);
}

void Mc_CheckInvarSilently(MarvoEnv_ptr env, Prop_ptr prop, Trace_ptr* trace_out) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // A caller who wants the trace keeps the counterexample option as it is. Otherwise the option is
  // switched off for the run, which spares the work of building a trace nobody would receive.
  if (trace_out != nullptr) {
    Mc_CheckInvar_With_Strategy(env, prop, opt_check_invar_strategy(opts), trace_out, true);
    return;
  }
  CounterExamplesGuard keep(opts);
  unset_counter_examples(opts);
  Mc_CheckInvar_With_Strategy(env, prop, opt_check_invar_strategy(opts), nullptr, true);
}

int Mc_check_invar(MarvoEnv_ptr env, Prop_ptr prop, const McCheckInvarOpts* options) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  McCheckInvarOpts saved;
  McCheckInvarOpts_init(&saved, env);
  // Writes the five settings in one place, so that applying the requested options and restoring
  // the saved ones cannot drift apart.
  auto apply = [opts](const McCheckInvarOpts& o) {
    set_check_invar_strategy(opts, o.strategy);
    set_check_invar_fb_heuristic(opts, o.fb_heuristic);
    set_check_invar_bddbmc_heuristic(opts, o.bddbmc_heuristic);
    set_check_invar_bddbmc_heuristic_threshold(opts, o.threshold);
    set_bmc_pb_length(opts, o.bmc_length);
  };
  // The saved settings come back on every exit, an error's included.
  struct Restore {
    std::function<void()> undo;
    // Declared after saved and apply, this object is destroyed before them, so the references its
    // function holds are still valid when it runs.
    ~Restore() { undo(); }
  } restore{[&] { apply(saved); }};
  // The options go into the environment because the verification below takes only the property,
  // and the heuristics read their thresholds from there on each turn.
  apply(*options);
  const bool ended = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    // A null property means every invariant in the property database is verified, one after the
    // other under the same settings. An error stops the run, and the remaining ones are not tried.
    if (prop != nullptr) {
      Prop_verify(prop);
      return;
    }
    auto db = MarvoEnv_get_prop_db(env);
    NodeList_ptr list = PropDbAccessor_prepare_prop_list(db, Prop_Invar);
    teld::Owned<NodeList_destroy> list_guard(list);
    ListIter it;
    NODE_LIST_FOREACH(list, it) Prop_verify(static_cast<Prop_ptr>(NodeList_get_elem_at(list, it)));
  });
  // Reports whether the run completed, not the verdict: 0 is returned for a false invariant too,
  // and 1 only when an error broke the run off.
  return ended ? 0 : 1;
}
