// The base, k-invariant (future and past) and k-dependent constraints of
// incremental SBMC over the state vectors of the encoding.
#include "checker/core/bmc/sbmc/sbmcTableauIncLTLformula.h"

#include <array>
#include <cstdint>

#include "checker/core/bmc/sbmc/sbmcBmc.h"
#include "checker/core/bmc/sbmc/sbmcTableauCore.h"
#include "checker/core/bmc/sbmc/sbmcTableauInc.h"
#include "checker/core/bmc/sbmc/sbmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

const char* const kUnrollFile = "core/bmc/sbmc/sbmcTableauIncLTLformula";

// What every constraint builder of one call reads.
struct Unroll : SbmcInfoReader<SbmcBeOps, Unroll> {
  BeEnc_ptr enc;
  SymbTable_ptr st;
  // Owned by this object until release; the builders add to it through front and back.
  lsList out;
  // The verbosity, read once per call: the constraint builders ask for it
  // at every node and depth.
  int verbosity;

  // env is inherited, and the base is initialised before the members, so the verbosity can already
  // be read through it.
  Unroll(BeEnc_ptr e, SbmcNodeInfoMap m)
      : SbmcInfoReader({BeEnc_get_be_manager(e)}, ENV_OBJ_GET_ENV(e), m, kUnrollFile),
        enc(e),
        st(BaseEnc_get_symb_table(BASE_ENC(e))),
        out(lsCreate()),
        verbosity(get_verbose_level(MarvoEnv_get_opts_handler(env))) {}
  // The list goes with the object unless it is handed over.
  ~Unroll() {
    if (out != nullptr) lsDestroy(out, nullptr);
  }
  // A copy would hold the same list, and both destructors would destroy it.
  Unroll(const Unroll&) = delete;
  Unroll& operator=(const Unroll&) = delete;
  // Hands the list to the caller and leaves null behind, so the destructor does nothing. No
  // constraint may be added after this.
  lsList release() {
    lsList r = out;
    out = nullptr;
    return r;
  }

  ErrorMgr_ptr errors() const { return MarvoEnv_get_error_mgr(env); }
  bool verbose(int level) const { return verbosity >= level; }
  // The constraint c logged at verbose level 6 or more.
  template <typename... Args>
  void log_be(be_ptr c, const char* fmt, Args... args) const {
    if (!verbose(6)) return;
    // Without arguments the message is plain text and goes through "%s"; with arguments it is a
    // format and is passed on as one.
    if constexpr (sizeof...(Args) == 0) {
      sbmc_inc_log_be(enc, 6, c, "%s", fmt);
    } else {
      sbmc_inc_log_be(enc, 6, c, fmt, args...);
    }
  }
  // The message, then c, at verbose level 6 (sbmcTableauCore.h).
  template <typename... Args>
  void log_constraint(be_ptr c, const char* fmt, Args... args) const {
    log_be(c, fmt, args...);
  }
  Logger_ptr logger() const { return MarvoEnv_get_logger(env); }
  MasterPrinter_ptr printer() const { return MarvoEnv_get_wff_printer(env); }
  void log_node(const char* fmt, node_ptr n) const {
    if (verbose(6)) Logger_nlog(logger(), printer(), fmt, n);
  }
  void log_step(const char* fmt, node_ptr n, unsigned i) const {
    if (verbose(6)) Logger_nlog(logger(), printer(), fmt, n, i);
  }

  // Unlike the state vector's test this one does not depend on a LastState variable: each symbol
  // the table lists as an input counts.
  bool is_input(node_ptr n) const {
    return sbmc_inc_is_var_kind(node_get_type(n)) && SymbTable_is_symbol_input_var(st, n);
  }

  be_ptr at(node_ptr n, int t) const { return BeEnc_name_to_timed(enc, n, t); }
  // An input's constraint is dumped without a head; the auxiliary
  // translations are announced on the error stream.
  void log_input(be_ptr c) const { log_be(c, "%s", ""); }
  void log_aux(const char* fmt, node_ptr n) const {
    if (verbose(6)) StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), printer(), fmt, n);
  }
  void log_aux_link(be_ptr c) const { log_be(c, "%s", ""); }
  // Every base constraint is dumped after its head; the " f:" line of the
  // L constraints comes once per node.
  template <typename... Args>
  void log_bare(be_ptr c, const char* fmt, Args... args) const {
    log_be(c, fmt, args...);
  }
  static constexpr bool kFalseLHeadEachDepth = false;

  // Adding at the front reverses the order of creation: c1 followed by c2 gives the list c2, c1.
  void front(be_ptr c) const { lsNewBegin(out, c, nullptr); }
  // Used just for the forced k-dependent constraints, which thereby keep the order in which they
  // are created.
  void back(be_ptr c) const { lsNewEnd(out, c, nullptr); }

  [[noreturn]] void not_nnf() const {
    ErrorMgr_internal_error(errors(), "%s:%d: Formula not in NNF\n", kUnrollFile, __LINE__);
  }
  // message is a format and must take a string and an int, in that order, for the file and the
  // line.
  [[noreturn]] void unknown(node_ptr n, const char* message) const {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), printer(), "%N", n);
    ErrorMgr_internal_error(errors(), message, kUnrollFile, __LINE__);
  }
  // Refuses connectives outside negation normal form, then kinds no pass
  // translates (reported with message).
  void check_kind(node_ptr n, const char* message) const {
    const int kind = node_get_type(n);
    // This test has to come first: the four connectives also belong to the binary kinds, so the
    // test below would accept them as known. NOT is let through whatever its operand is.
    if (kind == IMPLIES || kind == IFF || kind == XOR || kind == XNOR) not_nnf();
    const bool known = sbmc_inc_is_var_kind(kind) || kind == TRUE || kind == FALSE || sbmc_inc_is_binary_kind(kind) ||
                       sbmc_inc_is_unary_kind(kind);
    if (!known) unknown(n, message);
  }
};

// Model states start after these two, at index 2, which is why a model state goes through
// sbmc_real_k while kL and kE are used directly.
const int kL = 0;  // the loop state's index
const int kE = 1;  // the end state's index

}  // namespace

// ---- Base constraints -------------------------------------------------------------------------

lsList sbmc_unroll_base(BeEnc_ptr be_enc, node_ptr formula, SbmcNodeInfoMap map, be_ptr LoopExists,
                        int full_constraints) {
  Unroll u(be_enc, map);
  if (u.verbose(2)) Logger_log(u.logger(), "Creating the base constraints\n");
  // Kinds nothing translates are refused as the walk meets them.
  auto check = [](node_ptr n) { return sbmc_inc_is_var_kind(node_get_type(n)); };
  // Just the end and loop indices are passed and no bound, so the result does not depend on k. The
  // check lambda merely answers whether a node is a variable, unlike the one of the past pass,
  // which returns nothing and raises the error itself.
  sbmc_unroll_base_constraints(u, kUnrollFile, formula, kE, kL, LoopExists, full_constraints != 0, check,
                               [&](be_ptr c) { u.front(c); });
  return u.release();
}

// ---- k-invariant constraints --------------------------------------------------------------------

lsList sbmc_unroll_invariant(BeEnc_ptr be_enc, node_ptr formula, int prev, int k, SbmcStateVars state_vars,
                             array_t* InLoop_array, SbmcNodeInfoMap map, be_ptr LoopExists, int full_constraints) {
  struct Steps {
    BeEnc_ptr enc;
    MarvoEnv_ptr env;
    node_ptr formula;
    SbmcStateVars vars;
    array_t* InLoop;
    SbmcNodeInfoMap map;
    be_ptr LoopExists;
    int full;
    // Kept last with its own initializer, because the brace list below fills the fields by
    // position and stops at full.
    lsList result = lsCreate();
    // The list goes if a pass reports.
    ~Steps() {
      if (result != nullptr) lsDestroy(result, nullptr);
    }
    // The InLoop array is indexed by the model state itself, whereas the variables are read at the
    // shifted index: for i = 3 this takes entry 3, while l_at and last_at read at index 5.
    be_ptr inloop(int i) const { return sbmc_inc_inloop(env, InLoop, i, kUnrollFile); }
    be_ptr l_at(int i) const { return BeEnc_name_to_timed(enc, sbmc_state_vars_get_l_var(vars), sbmc_real_k(i)); }
    be_ptr last_at(int i) const {
      return BeEnc_name_to_timed(enc, sbmc_state_vars_get_LastState_var(vars), sbmc_real_k(i));
    }
    lsList future(int i, be_ptr in_loop, be_ptr l_i, be_ptr last) const {
      return sbmc_unroll_invariant_f(enc, formula, static_cast<unsigned>(i), map, in_loop, l_i, last, LoopExists, full);
    }
    // Takes no LastState value: only the future pass guards inputs with it.
    lsList past(int i, be_ptr in_loop, be_ptr l_i) const {
      return sbmc_unroll_invariant_p(enc, formula, static_cast<unsigned>(i), map, in_loop, l_i, full);
    }
    // Consumes l: its constraints are added to result, then the list is destroyed while the BEs
    // stay alive for result.
    void join(lsList l) const {
      lsJoin(result, l, nullptr);
      lsDestroy(l, nullptr);
    }
  } steps{be_enc, ENV_OBJ_GET_ENV(be_enc), formula, state_vars, InLoop_array, map, LoopExists, full_constraints};
  sbmc_unroll_invariant_steps(steps, prev, k);
  lsList result = steps.result;
  // Detached before steps goes out of scope; otherwise its destructor would destroy the list being
  // returned.
  steps.result = nullptr;
  return result;
}

lsList sbmc_unroll_invariant_f(BeEnc_ptr be_enc, node_ptr formula, unsigned i, SbmcNodeInfoMap map, be_ptr InLoop_i,
                               be_ptr l_i, be_ptr LastState_i, be_ptr LoopExists, int full_constraints) {
  // i is a model state number. If the pass reports an error, u takes the partly filled list with
  // it.
  Unroll u(be_enc, map);
  if (u.verbose(2)) {
    Logger_log(u.logger(), "Unrolling k-invariant future stuff at time %u\n", i);
    StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(u.env));
  }
  // An input has no value at the last state of a path without loop.
  be_ptr input_guard = u.disj(u.neg(LastState_i), LoopExists);
  // Kinds nothing translates are refused as the walk meets them.
  auto check = [](node_ptr n) { return sbmc_inc_is_var_kind(node_get_type(n)); };
  // The pass gets the state both as a model state and as an index, 0 and 2 for the first one. The
  // input guard is the condition that BeVectorSide::guard puts on the vectors, here built once and
  // shared by the inputs of this state.
  sbmc_unroll_future_constraints(u, kUnrollFile, formula, static_cast<int>(i), sbmc_real_k(static_cast<int>(i)), kE, kL,
                                 InLoop_i, l_i, input_guard, true, full_constraints != 0, check,
                                 [&](be_ptr c) { u.front(c); });
  return u.release();
}

lsList sbmc_unroll_invariant_p(BeEnc_ptr be_enc, node_ptr formula, unsigned i, SbmcNodeInfoMap map, be_ptr InLoop_i,
                               be_ptr l_i, int full_constraints) {
  Unroll u(be_enc, map);
  if (u.verbose(2)) {
    Logger_log(u.logger(), "Unrolling k-invariant past stuff at time %u\n", i);
    StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(u.env));
  }
  auto check = [&](node_ptr n) { u.check_kind(n, "%s:%d: Something not yet implemented\n"); };
  // l_i comes before InLoop_i here, the reverse of this function's own parameters and of the
  // future pass. Both are be_ptr, so the compiler would not notice a swap.
  sbmc_unroll_past_constraints(u, kUnrollFile, formula, static_cast<int>(i), sbmc_real_k(static_cast<int>(i)), kE, l_i,
                               InLoop_i, full_constraints != 0, check, [&](be_ptr c) { u.front(c); });
  return u.release();
}

// ---- k-dependent constraints ------------------------------------------------------------------

lsList sbmc_dependent(BeEnc_ptr be_enc, node_ptr formula, int k, SbmcStateVars state_vars, array_t* InLoop_array,
                      be_ptr LoopExists, SbmcNodeInfoMap map) {
  Unroll u(be_enc, map);
  struct Forced : SbmcBeOps {
    // A reference, so that the forced constraints are logged and collected through the same
    // object, which has to outlive this one.
    Unroll& u;
    SbmcStateVars vars;
    array_t* InLoop;
    be_ptr l_at(int i) const { return BeEnc_name_to_timed(u.enc, sbmc_state_vars_get_l_var(vars), sbmc_real_k(i)); }
    // States that E equals model state i in the system variables of the simple path; the
    // translation variables are not compared here.
    be_ptr copy_of_E(int i) const {
      return sbmc_equal_vectors_formula(u.enc, sbmc_state_vars_get_simple_path_system_vars(vars), sbmc_E_state(),
                                        sbmc_real_k(i));
    }
    be_ptr inloop(int i) const { return sbmc_inc_inloop(u.env, InLoop, i, kUnrollFile); }
    void log(be_ptr c, const std::string& head) const {
      if (!u.verbose(2)) return;
      Logger_log(u.logger(), "%s", head.c_str());
      if (u.verbose(6))
        u.log_be(c, ": ");
      else
        Logger_log(u.logger(), "\n");
    }
  } forced{{u.be}, u, state_vars, InLoop_array};
  // These constraints speak of one k, so another bound needs its own call. They enter the list
  // before the formula's own are joined below and therefore come first in the result.
  sbmc_forced_dependent_constraints(forced, k, LoopExists, [&](be_ptr c) { u.back(c); });
  // Built by a separate Unroll with its own list. If that raises an error, u still destroys the
  // forced constraints gathered so far.
  lsList rest = sbmc_formula_dependent(be_enc, formula, k, map);
  lsJoin(u.out, rest, nullptr);
  // Only the list goes; its constraints are now held by u.out.
  lsDestroy(rest, nullptr);
  return u.release();
}

lsList sbmc_formula_dependent(BeEnc_ptr be_enc, node_ptr formula, int k, SbmcNodeInfoMap map) {
  Unroll u(be_enc, map);
  if (u.verbose(2)) {
    Logger_log(u.logger(), "Creating the formula specific k-dependent constraints for k=%d\n", k);
    StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(u.env));
  }
  // Captures u by reference and reports through it: a connective outside negation normal form or
  // an unknown kind stops the pass with an error.
  auto check = [&](node_ptr n) { u.check_kind(n, "%s:%d: Something not implemented"); };
  // The constraints go to the front of the list, as every list here.
  sbmc_formula_dependent_constraints(u, kUnrollFile, formula, k, sbmc_real_k(k), kE, kL, check,
                                     [&](be_ptr c) { u.front(c); });
  return u.release();
}
