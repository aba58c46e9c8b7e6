// The incremental SBMC encoding: the check's layer, the LTL information of
// the formula, state vectors, InLoop expressions and simple paths, and the
// walk and checked accessors shared with the unrolling.
#include "checker/core/bmc/sbmc/sbmcTableauInc.h"

#include "checker/core/bmc/sbmc/sbmcTableauCore.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/bmc/sbmc/sbmcBmc.h"
#include "checker/core/bmc/sbmc/sbmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

const char* const kTabIncFile = "core/bmc/sbmc/sbmcTableauInc";

bool tabinc_verbose(MarvoEnv_ptr env, int level) { return opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), level); }

// The record's translation variable of depth d.
node_ptr tabinc_trans_var(MarvoEnv_ptr env, SbmcNodeInfo info, int d) {
  // The depth is checked against the array's length before the fetch: a record with two variables
  // accepts d = 0 and d = 1, while d = 2, a negative d or a missing array ends in the internal
  // error.
  array_t* vars = sbmc_node_info_get_trans_vars(info);
  if (vars == nullptr || d < 0 || d >= array_n(vars)) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Should not happen", kTabIncFile, __LINE__);
  }
  return array_fetch(node_ptr, vars, d);
}

// The conjunction of v_i <=> v_j over every variable of the lists.
be_ptr tabinc_equal(BeEnc_ptr be_enc, lsList vars, int i, int j) {
  // i and j are model state numbers. sbmc_real_k moves them past the two indices kept for L and E,
  // so states 0 and 3 are compared at indices 2 and 5.
  return sbmc_equal_vectors_formula(be_enc, vars, sbmc_real_k(i), sbmc_real_k(j));
}

}  // namespace

// ---- Shared by the unrolling ------------------------------------------------------------

bool sbmc_inc_is_binary_kind(int kind) {
  // The walk descends into car and cdr for exactly these kinds. A connective left out of both this
  // list and the unary one would be taken for a leaf, and its operands would never be treated.
  switch (kind) {
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case SINCE:
    case UNTIL:
    case TRIGGERED:
    case RELEASES:
      return true;
    default:
      return false;
  }
}

bool sbmc_inc_is_unary_kind(int kind) {
  switch (kind) {
    case NOT:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      return true;
    default:
      return false;
  }
}

// DOT, BIT and ARRAY nodes have parts of their own, but each stands for one variable as a whole,
// so the walk stops at them.
bool sbmc_inc_is_var_kind(int kind) { return kind == ATOM || kind == DOT || kind == BIT || kind == ARRAY; }

namespace {

// The nodes a walk has treated. Walks run for every state of every bound
// over a formula of tens to thousands of nodes; open addressing over one
// array keeps each test and insertion free of allocation.
class WalkVisited {
 public:
  // Before the first insertion the table has no slots and mask() would wrap round, hence the early
  // return. The probe ends because insert keeps at least half of the slots empty. A null n must
  // not be asked for: it equals an empty slot and would be reported as present.
  bool contains(node_ptr n) const {
    if (count_ == 0) return false;
    for (std::size_t i = slot(n);; i = (i + 1) & mask()) {
      if (slots_[i] == n) return true;
      if (slots_[i] == nullptr) return false;
    }
  }
  void insert(node_ptr n) {
    // The table doubles before it would be more than half full: with 64 slots the 33rd node gives
    // 2 * 33 = 66 > 64 and the size becomes 128. The first insertion takes the same path from size
    // 0.
    if (2 * (count_ + 1) > slots_.size()) grow();
    std::size_t i = slot(n);
    while (slots_[i] != nullptr && slots_[i] != n) i = (i + 1) & mask();
    // Only a slot that was empty raises the count, so inserting a node twice changes nothing.
    if (slots_[i] == nullptr) ++count_;
    slots_[i] = n;
  }

 private:
  // Works as a modulus only because the size is a power of two: it starts at 64 and is only ever
  // doubled.
  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t slot(node_ptr n) const {
    // The four lowest address bits are dropped first, since alignment makes them carry little
    // information; the product is then cut down to a valid slot number.
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(n) >> 4) * 0x9E3779B97F4A7C15ULL) & mask();
  }
  void grow() {
    // After the swap slots_ is the larger empty table and old holds the former entries. Each is
    // inserted afresh because its slot depends on the size; insert counts them again, so count_
    // restarts at 0. At most 32 nodes go into 128 slots, so this cannot trigger another growth.
    std::vector<node_ptr> old(slots_.empty() ? 64 : 2 * slots_.size(), nullptr);
    old.swap(slots_);
    count_ = 0;
    for (node_ptr n : old) {
      if (n != nullptr) insert(n);
    }
  }
  std::vector<node_ptr> slots_;
  std::size_t count_ = 0;
};

}  // namespace

void sbmc_inc_walk(MarvoEnv_ptr env, node_ptr formula, const char* file, const std::function<void(node_ptr)>& treat) {
  WalkVisited visited;
  std::vector<node_ptr> stack{formula};
  while (!stack.empty()) {
    // A node stays on the stack until its operands are done and is then looked at a second time.
    // For a AND b the stack goes from [AND] to [AND, a, b]; b is treated, then a, then AND.
    node_ptr n = stack.back();
    if (n == Nil) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Should not happen", file, __LINE__);
    // A shared operand can be stacked more than once before it is treated. In p AND p both copies
    // are pushed, the first is treated and the second is dropped here.
    if (visited.contains(n)) {
      stack.pop_back();
      continue;
    }
    const int kind = node_get_type(n);
    if (sbmc_inc_is_binary_kind(kind)) {
      // The Nil tests come first because contains would match a null operand with an empty slot
      // and call it visited. Counted as not done, it is pushed and reported on the next turn.
      const bool left_done = car(n) != Nil && visited.contains(car(n));
      const bool right_done = cdr(n) != Nil && visited.contains(cdr(n));
      // The left operand goes first, so the right one on top is treated
      // first: variable numbers and list orders follow from it.
      if (!left_done || !right_done) {
        if (!left_done) stack.push_back(car(n));
        if (!right_done) stack.push_back(cdr(n));
        continue;
      }
    } else if (sbmc_inc_is_unary_kind(kind)) {
      if (car(n) == Nil || !visited.contains(car(n))) {
        stack.push_back(car(n));
        continue;
      }
    }
    treat(n);
    visited.insert(n);
    stack.pop_back();
  }
}

SbmcNodeInfo sbmc_inc_info(MarvoEnv_ptr env, SbmcNodeInfoMap map, node_ptr n, const char* file) {
  // A null node is not looked up; it is reported in the same way as a node without a record.
  SbmcNodeInfo info = n != Nil ? sbmc_node_info_assoc_find(map, n) : nullptr;
  if (info == nullptr) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Should not happen", file, __LINE__);
  return info;
}

void sbmc_inc_log_be(BeEnc_ptr be_enc, int level, be_ptr be, const char* fmt, ...) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(be_enc);
  if (!tabinc_verbose(env, level)) return;
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The first vsnprintf only measures the text and uses up args, so the second one needs its own
  // copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0U, '\0');
  // The size passed includes the terminating zero, which lands on the string's own terminator: a
  // text of 2 characters passes 3. An empty text or a formatting error skips this and leaves the
  // string empty.
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, fmt, again);
  va_end(again);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  // The finished text goes through "%s" so that a percent sign in it is not read as a conversion.
  Logger_log(logger, "%s", text.c_str());
  std::FILE* err = StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env));
  // The message and the dump may use different streams. Flushing each before the other is written
  // keeps message, dump and line end in order when both reach the same terminal.
  std::fflush(Logger_get_stream(logger));
  Be_DumpSexpr(BeEnc_get_be_manager(be_enc), be, err);
  std::fflush(err);
  Logger_log(logger, "\n");
}

// ---- Layer set-up ---------------------------------------------------------------------------

SbmcNodeInfoMap sbmc_bmc_inc_setup_layer(MarvoEnv_ptr env, BeFsm_ptr be_fsm, BddEnc_ptr bdd_enc,
                                         SbmcStateVars state_vars, node_ptr formula, int use_past_depth,
                                         node_ptr* simple_path_var) {
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  SbmcNodeInfoMap map = nullptr;
  // The map goes if a commit fails: the caller has nothing to free it by.
  struct FreeOnError {
    SbmcNodeInfoMap* map;
    // The guard holds the address of map, not its value, so it sees the map stored during the
    // set-up below.
    ~FreeOnError() {
      if (*map != nullptr) sbmc_node_info_assoc_free(map);
    }
  } free_on_error{&map};
  // Passed as a callback because the layer does not exist yet at this point. The names of the new
  // variables go straight into the three lists of state_vars.
  auto ltl_info = [&](SymbLayer_ptr layer) {
    return sbmc_init_LTL_info(env, layer, formula, state_vars->translation_vars_pd0, state_vars->translation_vars_pdx,
                              state_vars->translation_vars_aux, 0, use_past_depth);
  };
  sbmc_core_setup_check_layer(*state_vars, kSbmcKeys, BaseEnc_get_symb_table(BASE_ENC(be_enc)), SBMC_INC_LAYER_NAME,
                              SBMC_INC_ARTIFACTS_CLASS, true, ltl_info, simple_path_var, &map,
                              {BASE_ENC(bool_enc), BASE_ENC(be_enc), BASE_ENC(bdd_enc)});
  SbmcNodeInfoMap done = map;
  // Clearing map makes the guard's destructor do nothing, so the caller becomes the only owner.
  map = nullptr;
  return done;
}

// ---- LTL information ------------------------------------------------------------------------

SbmcNodeInfoMap sbmc_init_LTL_info(MarvoEnv_ptr env, SymbLayer_ptr layer, node_ptr formula, lsList pd0_vars,
                                   lsList pdx_vars, lsList aux_vars, int vars_for_all_nodes, int use_past_depth) {
  auto leaf = [](node_ptr n) {
    const int kind = node_get_type(n);
    return sbmc_inc_is_var_kind(kind) || kind == TRUE || kind == FALSE;
  };
  SbmcLayerSide<lsList, decltype(leaf)> side{env, kSbmcKeys, layer, pd0_vars, pdx_vars, aux_vars, kTabIncFile, leaf};
  return sbmc_ltl_info(env, side, formula, vars_for_all_nodes != 0, use_past_depth != 0);
}

// ---- State vectors --------------------------------------------------------------------------

namespace {

// The BE side of a state vector: values are BEs, logs dump them on the
// error stream.
struct BeVectorSide : SbmcBeOps {
  // sbmc_init_state_vector fills these fields by position, so their order must match its
  // initializer list; file keeps its default.
  MarvoEnv_ptr env;
  BeEnc_ptr be_enc;
  SymbTable_ptr st;
  node_ptr LastState_var;
  be_ptr LoopExists;
  int j;
  bool log6;
  SbmcInfoMemo info;
  const char* file = kTabIncFile;
  bool is_atom(node_ptr n) const { return sbmc_inc_is_var_kind(node_get_type(n)); }
  bool is_input(node_ptr n) const {
    // Without a LastState variable no node counts as an input, as guard could not name the
    // variable it needs.
    return LastState_var != Nil && sbmc_inc_is_var_kind(node_get_type(n)) && SymbTable_is_symbol_input_var(st, n);
  }
  be_ptr at(node_ptr n, int t) const { return BeEnc_name_to_timed(be_enc, n, t); }
  node_ptr trans_var(SbmcNodeInfo i, unsigned d) const { return tabinc_trans_var(env, i, static_cast<int>(d)); }
  // v AND (NOT LastState_j OR LoopExists): at the last state of a path without loop the value is
  // false, in the other cases it is v itself.
  be_ptr guard(be_ptr v) const { return conj(v, disj(neg(BeEnc_name_to_timed(be_enc, LastState_var, j)), LoopExists)); }
  void log_node(const char* fmt, node_ptr n) const {
    if (log6) Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), fmt, n);
  }
  template <typename... Args>
  void log_entry(be_ptr v, const char* fmt, Args... args) const {
    if (log6) sbmc_inc_log_be(be_enc, 6, v, fmt, args...);
  }
  template <typename... Args>
  void log_guarded_not(be_ptr v, const char* fmt, Args... args) const {
    log_entry(v, fmt, args...);
  }
  [[noreturn]] void temporal(node_ptr n) const { unknown(n); }
  // Prints the offending node before the error. The [[noreturn]] promise holds only as long as
  // ErrorMgr_internal_error does not come back.
  [[noreturn]] void unknown(node_ptr n) const {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "%N", n);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Something not implemented", kTabIncFile, __LINE__);
  }
};

}  // namespace

void sbmc_init_state_vector(BeEnc_ptr be_enc, node_ptr formula, SbmcNodeInfoMap map, int state_index,
                            node_ptr LastState_var, be_ptr LoopExists) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(be_enc);
  const int j = state_index;
  char* text = sbmc_real_k_string(j);
  // The text is copied so that the allocated buffer can be freed at once, before an error further
  // down could leave the function.
  const std::string at(text);
  MMfree(text);
  if (tabinc_verbose(env, 2)) {
    Logger_log(MarvoEnv_get_logger(env), "Initializing state vector at time %s\n", at.c_str());
    StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(env));
  }
  if (j < 0) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Should not happen", kTabIncFile, __LINE__);
  // Asked for at every node and depth of every new state: the verbosity
  // and the records are read once per vector.
  BeVectorSide side{{BeEnc_get_be_manager(be_enc)},
                    env,
                    be_enc,
                    BaseEnc_get_symb_table(BASE_ENC(be_enc)),
                    LastState_var,
                    LoopExists,
                    j,
                    tabinc_verbose(env, 6),
                    SbmcInfoMemo(env, map, kTabIncFile)};
  sbmc_state_vector(side, formula, j, at.c_str());
}

// ---- InLoop and simple paths ----------------------------------------------------------------

namespace {

// The BE side of the InLoop and simple-path constraints. Heads are logged
// on the error stream at verbosity 2, the BE dumped after them at 6.
struct BeLoopSide : SbmcBeOps {
  MarvoEnv_ptr env;
  BeEnc_ptr be_enc;
  SbmcStateVars state_vars;
  const char* file = kTabIncFile;
  const be_ptr none = nullptr;
  be_ptr l_at(int i) const {
    return BeEnc_name_to_timed(be_enc, sbmc_state_vars_get_l_var(state_vars), sbmc_real_k(i));
  }
  // True when at least one of the variables has different values in states j and k: p=1, q=0 and
  // p=1, q=1 differ through q.
  be_ptr differ(lsList vars, int j, int k) const { return neg(tabinc_equal(be_enc, vars, j, k)); }
  void log(be_ptr v, const std::string& head) const {
    if (!tabinc_verbose(env, 2)) return;
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    StreamMgr_print_error(streams, "%s", head.c_str());
    if (tabinc_verbose(env, 6)) {
      StreamMgr_print_error(streams, ": ");
      // The dump writes to the underlying stream directly, so the head has to be flushed before
      // it.
      StreamMgr_flush_streams(streams);
      Be_DumpSexpr(be, v, StreamMgr_get_error_stream(streams));
    }
    StreamMgr_print_error(streams, "\n");
  }
  void log_path(be_ptr c, int j, int k) const {
    if (!tabinc_verbose(env, 2)) return;
    Logger_log(MarvoEnv_get_logger(env), "Created SimplePath_{%d,%d}", j, k);
    // sbmc_inc_log_be ends the line itself; below level 6 there is no dump and the line end is
    // written here.
    if (tabinc_verbose(env, 6))
      sbmc_inc_log_be(be_enc, 6, c, ": ");
    else
      Logger_log(MarvoEnv_get_logger(env), "\n");
  }
};

BeLoopSide be_loop_side(BeEnc_ptr be_enc, SbmcStateVars state_vars) {
  return BeLoopSide{{BeEnc_get_be_manager(be_enc)}, ENV_OBJ_GET_ENV(be_enc), be_enc, state_vars};
}

}  // namespace

be_ptr sbmc_build_InLoop_i(BeEnc_ptr be_enc, SbmcStateVars state_vars, array_t* InLoop_array, int i) {
  // The constraint for i refers to InLoop_(i-1), so states are built in rising order: i = 3 needs
  // entry 2 in the array.
  BeLoopSide side = be_loop_side(be_enc, state_vars);
  return sbmc_inloop_step(side, InLoop_array, i);
}

lsList sbmc_SimplePaths(BeEnc_ptr be_enc, SbmcStateVars state_vars, array_t* InLoop_array, int k) {
  BeLoopSide side = be_loop_side(be_enc, state_vars);
  lsList result = lsCreate();
  struct FreeOnError {
    lsList list;
    ~FreeOnError() {
      // The null second argument frees the list alone and leaves the BEs in it untouched.
      if (list != nullptr) lsDestroy(list, nullptr);
    }
  } free_on_error{result};
  // Each constraint is appended at the end, which keeps the order of states 0 to k-1 that the
  // caller is given.
  sbmc_simple_paths(
      side, InLoop_array, k, sbmc_state_vars_get_simple_path_system_vars(state_vars),
      sbmc_state_vars_get_translation_vars_pd0(state_vars), sbmc_state_vars_get_translation_vars_pdx(state_vars),
      sbmc_state_vars_get_translation_vars_aux(state_vars), [&](be_ptr c) { lsNewEnd(result, c, nullptr); });
  free_on_error.list = nullptr;
  return result;
}

// ---- Printing -------------------------------------------------------------------------------

void sbmc_state_vars_print(SbmcStateVars state_vars, std::FILE* out) { sbmc_core_state_vars_print(*state_vars, out); }
