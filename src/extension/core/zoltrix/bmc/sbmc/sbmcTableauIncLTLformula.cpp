// The constraints of incremental SMT SBMC over the state vectors: the
// k-invariant unrolling (future part, past part and the propositional
// variant, step by step), the base constraints at the E and L states and
// the k-dependent constraints of one bound.
#include "extension/core/zoltrix/bmc/sbmc/sbmcTableauIncLTLformula.h"

#include <algorithm>
#include <string>

#include "checker/core/bmc/sbmc/sbmcTableauCore.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcTableauInc.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcUtils.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "kit/Owned.h"

namespace {

// Runs the shared SBMC constraint generators over the SMT encoder. A pass over the formula makes
// an Unroll for one step and hands it to a generator with two callbacks: one checks the kind of a
// subformula, the other collects the constraints made. The Unroll then releases its list to the
// caller. zolt_sbmc_unroll_invariant joins the future and past lists of the new steps, and
// zolt_sbmc_dependent puts the forced constraints of a bound before those of the formula. The
// passes share info_map, through which the translation variables of one step are found again at
// the next.
const char* const kUnrollFile = "core/zoltrix/bmc/sbmc/sbmcTableauIncLTLformula";

// check_kind lets through the kinds named here and in unroll_is_future, so a kind added to either
// list must also be one the generators can translate.
bool unroll_is_past(int kind) {
  return kind == SINCE || kind == TRIGGERED || kind == OP_PREC || kind == OP_NOTPRECNOT || kind == OP_HISTORICAL ||
         kind == OP_ONCE;
}

bool unroll_is_future(int kind) {
  return kind == OP_NEXT || kind == UNTIL || kind == RELEASES || kind == OP_GLOBAL || kind == OP_FUTURE;
}

// What every constraint of one pass at step i reads, and the list it
// builds.
struct Unroll : SbmcInfoReader<SbmcTermOps, Unroll> {
  ZoltEnc_ptr enc;
  int i;  // the step
  // Used wherever a formula is timed, while i names the step itself: step 3 has time index 5,
  // because indices 0 and 1 belong to the L and E states.
  int t;  // its time index
  // Owned by this object until release() hands it over, so a pass that is left early does not leak
  // the constraints made so far.
  teld::Owned<NodeList_destroy> out{NodeList_create()};

  // The base class is built before the members, so its arguments are taken from the parameter e;
  // the member enc is not set yet at that point.
  Unroll(ZoltEnc_ptr e, hash_ptr m, int step)
      : SbmcInfoReader({MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(e)), BaseEnc_get_symb_table(BASE_ENC(e))},
                       ENV_OBJ_GET_ENV(e), m, kUnrollFile),
        enc(e),
        i(step),
        t(zolt_sbmc_real_k(step)) {}

  template <typename... Args>
  void log(int level, const char* fmt, Args... args) const {
    zolt_sbmc_inc_log(env, level, fmt, args...);
  }
  // The message, then c, at verbose level 6 (sbmcTableauCore.h).
  void log_node(const char* fmt, node_ptr n) const { log(6, fmt, n); }
  void log_step(const char* fmt, node_ptr n, unsigned step) const { log(6, fmt, n, step); }
  template <typename... Args>
  void log_constraint(node_ptr c, const char* fmt, Args... args) const {
    log(6, fmt, args...);
    log(6, "%N\n", c);
  }
  // Constraints are prepended as they are made; their order carries no
  // meaning.
  void add(node_ptr c) { NodeList_prepend(out.get(), c); }
  // Keeps the order in which constraints are made, unlike add. The k-dependent passes use it, so
  // their lists read in generation order.
  void append(node_ptr c) { NodeList_append(out.get(), c); }
  NodeList_ptr release() { return out.release(); }

  // The argument time is a time index, not a step. A caller that starts from a step must convert
  // it with zolt_sbmc_real_k first, or the formula lands two states too early.
  node_ptr at(node_ptr e, int time) const { return ZoltBmc_untimed_expr_to_time(em, e, time); }
  // The caller passes its own __LINE__, so the report points at the place that was reached and not
  // at this helper.
  [[noreturn]] void should_not_happen(int line) const {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Should not happen", kUnrollFile, line);
  }
  // The kind test comes first so that the symbol table is asked about atoms only, never about a
  // connective or a temporal operator.
  bool is_input(node_ptr n) const {
    return zolt_sbmc_inc_is_atom_kind(node_get_type(n)) && SymbTable_is_symbol_input_var(st, n);
  }

  // An input's constraint and the link of an auxiliary variable to E are
  // not logged; the auxiliary translations are announced on the logger.
  void log_input(node_ptr) const {}
  void log_aux(const char* fmt, node_ptr n) const { log(6, fmt, n); }
  void log_aux_link(node_ptr) const {}
  // The propositional base constraints log their head alone; the " f:"
  // line of the L constraints comes at every depth.
  template <typename... Args>
  void log_bare(node_ptr, const char* fmt, Args... args) const {
    log(6, fmt, args...);
    log(6, "\n");
  }
  static constexpr bool kFalseLHeadEachDepth = true;
  // check_kind refuses these before any pass reaches them.
  [[noreturn]] void not_nnf() const { should_not_happen(__LINE__); }
  [[noreturn]] void unknown(node_ptr, const char*) const { should_not_happen(__LINE__); }

  // Refuses what no pass translates: connectives outside negation normal
  // form, MOD by anything but 2 and unknown kinds (reported with unknown,
  // "%s:%d" its file and line). True for an atom.
  bool check_kind(node_ptr n, const char* operation,
                  const char* unknown = "%s:%d: Something not yet implemented\n") const {
    // The tests run from refusal to acceptance. For G p, the node p returns true as an atom, while
    // the G node falls through to the known kinds and returns false, which tells a generator to
    // translate it through its operand.
    const int kind = node_get_type(n);
    if (zolt_sbmc_inc_is_non_nnf_kind(kind)) {
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Formula not in NNF\n", kUnrollFile, __LINE__);
    }
    if (zolt_sbmc_inc_is_atom_kind(kind) || zolt_sbmc_inc_is_boolean_mod(env, n, kUnrollFile, operation)) return true;
    // The constants TRUE and FALSE count as known but not as atoms, so they return false like the
    // connectives.
    const bool known = kind == TRUE || kind == FALSE || kind == NOT || kind == OR || kind == AND ||
                       unroll_is_future(kind) || unroll_is_past(kind);
    if (!known) {
      // The node is printed before the error is raised because ErrorMgr_internal_error does not
      // return. In this function unknown is the format parameter, which hides the member function
      // of that name; it must take a string and then an int.
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "%N", n);
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), unknown, kUnrollFile, __LINE__);
    }
    return false;
  }
};

}  // namespace

// With prev = 2 and k = 4 the steps 3 and 4 are unrolled; with prev = 4 and k = 4 the result is an
// empty list. Passing the last bound already unrolled as prev keeps a step from being asserted
// twice.
NodeList_ptr zolt_sbmc_unroll_invariant(ZoltEnc_ptr enc, node_ptr formula, int prev, int k, zolt_sbmc_state_vars vars,
                                        array_t* InLoop, hash_ptr info_map, node_ptr LoopExists, bool strengthen) {
  // Gives sbmc_unroll_invariant_steps what it needs for each step: the timed loop variables, the
  // two passes and a place to join their lists. The generator decides which steps to visit.
  struct Steps {
    ZoltEnc_ptr enc;
    MarvoEnv_ptr env;
    ExprMgr_ptr em;
    node_ptr formula;
    zolt_sbmc_state_vars vars;
    array_t* InLoop;
    hash_ptr map;
    node_ptr LoopExists;
    bool strengthen;
    teld::Owned<NodeList_destroy> result{NodeList_create()};
    node_ptr inloop(int i) const { return zolt_sbmc_inc_inloop(env, InLoop, i, kUnrollFile); }
    // The state variable is untimed in vars and gets its time here: for step 0 it is read at index
    // 2, for step 3 at index 5.
    node_ptr l_at(int i) const {
      return ZoltBmc_untimed_expr_to_time(em, zolt_sbmc_state_vars_get_l_var(vars), zolt_sbmc_real_k(i));
    }
    node_ptr last_at(int i) const {
      return ZoltBmc_untimed_expr_to_time(em, zolt_sbmc_state_vars_get_LastState_var(vars), zolt_sbmc_real_k(i));
    }
    NodeList_ptr future(int i, node_ptr in_loop, node_ptr l_i, node_ptr last) const {
      return zolt_sbmc_unroll_invariant_f(enc, formula, i, map, in_loop, l_i, last, LoopExists, strengthen);
    }
    NodeList_ptr past(int i, node_ptr in_loop, node_ptr l_i) const {
      // The past pass takes l_i before InLoop_i, the reverse of the future pass. Both are
      // node_ptr, so swapping them would still compile.
      return zolt_sbmc_unroll_invariant_p(enc, formula, i, map, l_i, in_loop, strengthen);
    }
    // Takes ownership of l: its elements go to the end of result, then the list itself is
    // destroyed on return. The caller must not use l afterwards.
    void join(NodeList_ptr l) const {
      teld::Owned<NodeList_destroy> owned(l);
      NodeList_concat(result.get(), l);
    }
  };
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  // Aggregate initialisation follows the order of the fields, so a new field has to be added at
  // the same position here; result is left to its own initialiser.
  Steps steps{enc, env, MarvoEnv_get_expr_mgr(env), formula, vars, InLoop, info_map, LoopExists, strengthen};
  sbmc_unroll_invariant_steps(steps, prev, k);
  return steps.result.release();
}

NodeList_ptr zolt_sbmc_unroll_invariant_f(ZoltEnc_ptr enc, node_ptr formula, int i, hash_ptr info_map,
                                          node_ptr InLoop_i, node_ptr l_i, node_ptr LastState_i, node_ptr LoopExists,
                                          bool strengthen) {
  Unroll u(enc, info_map, i);
  u.log(2, "Unrolling k-invariant future stuff at time %u\n", i);
  // An input has no value at the last step of a path without loop.
  node_ptr guard = u.disj(u.neg(LastState_i), LoopExists);
  // The guard is false only when LastState_i holds and LoopExists does not. The first literal true
  // asks for the temporal operators as well as the connectives, and the value returned by
  // check_kind tells the generator which nodes are atoms.
  sbmc_unroll_future_constraints(
      u, kUnrollFile, formula, i, u.t, zolt_sbmc_E_state(), zolt_sbmc_L_state(), InLoop_i, l_i, guard, true, strengthen,
      [&](node_ptr n) { return u.check_kind(n, "zolt_sbmc_unroll_invariant_f"); }, [&](node_ptr c) { u.add(c); });
  return u.release();
}

NodeList_ptr zolt_sbmc_unroll_invariant_p(ZoltEnc_ptr enc, node_ptr formula, int i, hash_ptr info_map, node_ptr l_i,
                                          node_ptr InLoop_i, bool strengthen) {
  Unroll u(enc, info_map, i);
  u.log(2, "Unrolling k-invariant past stuff at time %u\n", i);
  // Pushes the progress line out before the pass starts, so that it is visible while a large
  // formula is being unrolled.
  std::fflush(Logger_get_stream(MarvoEnv_get_logger(u.env)));
  // The result of check_kind is dropped: this pass wants only its refusal of untranslatable nodes.
  // Neither the last state nor LoopExists is needed for the past operators.
  sbmc_unroll_past_constraints(
      u, kUnrollFile, formula, i, u.t, zolt_sbmc_E_state(), l_i, InLoop_i, strengthen,
      [&](node_ptr n) { u.check_kind(n, "zolt_sbmc_unroll_invariant_p"); }, [&](node_ptr c) { u.add(c); });
  return u.release();
}

NodeList_ptr zolt_sbmc_unroll_invariant_propositional(ZoltEnc_ptr enc, node_ptr formula, int i, hash_ptr info_map,
                                                      node_ptr InLoop_i, node_ptr l_i, bool strengthen) {
  Unroll u(enc, info_map, i);
  // The message goes to the error stream and not through log, so the verbosity level has to be
  // tested here.
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(u.env), 2)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(u.env), "Unrolling k-invariant propositional stuff at time %u\n",
                          static_cast<unsigned>(i));
  }
  // Nil stands in the place of the input guard and false leaves the temporal operators out, which
  // is why this variant has no parameters for the last state or the existence of a loop.
  sbmc_unroll_future_constraints(
      u, kUnrollFile, formula, i, u.t, zolt_sbmc_E_state(), zolt_sbmc_L_state(), InLoop_i, l_i, Nil, false, strengthen,
      [&](node_ptr n) { return u.check_kind(n, "zolt_sbmc_unroll_invariant_propositional"); },
      [&](node_ptr c) { u.add(c); });
  return u.release();
}

// ---- Base constraints -------------------------------------------------------------------------

NodeList_ptr zolt_sbmc_unroll_base(ZoltEnc_ptr enc, node_ptr formula, hash_ptr info_map, node_ptr LoopExists,
                                   bool strengthen) {
  // Step 0 only completes the Unroll; the states these constraints speak about are passed below as
  // the E and L indices.
  Unroll u(enc, info_map, 0);
  u.log(2, "Creating the base constraints\n");
  std::fflush(Logger_get_stream(MarvoEnv_get_logger(u.env)));
  // MOD by 2 is an atom here as in every other pass.
  sbmc_unroll_base_constraints(
      u, kUnrollFile, formula, zolt_sbmc_E_state(), zolt_sbmc_L_state(), LoopExists, strengthen,
      [&](node_ptr n) { return u.check_kind(n, "zolt_sbmc_unroll_base"); }, [&](node_ptr c) { u.add(c); });
  return u.release();
}

// ---- k-dependent constraints ------------------------------------------------------------------

NodeList_ptr zolt_sbmc_dependent(ZoltEnc_ptr enc, node_ptr formula, int k, zolt_sbmc_state_vars vars, array_t* InLoop,
                                 node_ptr LoopExists, hash_ptr info_map) {
  Unroll u(enc, info_map, k);
  // Supplies the timed terms for the constraints that depend on the bound but not on the formula.
  // It holds a reference to u, so it must not outlive this call.
  struct Forced : SbmcTermOps {
    Unroll& u;
    zolt_sbmc_state_vars vars;
    array_t* InLoop;
    node_ptr l_at(int i) const { return u.at(zolt_sbmc_state_vars_get_l_var(vars), zolt_sbmc_real_k(i)); }
    // Equates the E state with step i over the simple-path system variables, not over every
    // variable of the model: for i = 3 it compares time indices 1 and 5.
    node_ptr copy_of_E(int i) const {
      return zolt_sbmc_equal_vectors_formula(u.enc, zolt_sbmc_state_vars_get_simple_path_system_vars(vars),
                                             zolt_sbmc_E_state(), zolt_sbmc_real_k(i));
    }
    node_ptr inloop(int i) const { return zolt_sbmc_inc_inloop(u.env, InLoop, i, kUnrollFile); }
    void log(node_ptr c, const std::string& head) const {
      // The three calls build one line. At level 2 it shows the head alone, at level 6 the
      // constraint follows after a colon. The head goes through "%s" so that a percent sign in it
      // is not read as a format.
      u.log(2, "%s", head.c_str());
      u.log(6, ": %N", c);
      u.log(2, "\n");
    }
  } forced{{u.em, u.st}, u, vars, InLoop};
  sbmc_forced_dependent_constraints(forced, k, LoopExists, [&](node_ptr c) { u.append(c); });
  // The formula part is built by its own Unroll for the same k. Its elements are added after the
  // forced constraints, and rest then frees the emptied-out role of that list.
  teld::Owned<NodeList_destroy> rest(zolt_sbmc_formula_dependent(enc, formula, k, info_map));
  NodeList_concat(u.out.get(), rest.get());
  return u.release();
}

NodeList_ptr zolt_sbmc_formula_dependent(ZoltEnc_ptr enc, node_ptr formula, int k, hash_ptr info_map) {
  Unroll u(enc, info_map, k);
  u.log(2, "Creating the formula specific k-dependent constraints for k=%d\n", k);
  std::fflush(Logger_get_stream(MarvoEnv_get_logger(u.env)));
  // Only the refusal matters here, so the result is dropped. This pass also replaces the default
  // message for an unknown kind with its own.
  auto check = [&](node_ptr n) { u.check_kind(n, "zolt_sbmc_formula_dependent", "%s:%d: Something not implemented"); };
  sbmc_formula_dependent_constraints(u, kUnrollFile, formula, k, u.t, zolt_sbmc_E_state(), zolt_sbmc_L_state(), check,
                                     [&](node_ptr c) { u.append(c); });
  return u.release();
}
