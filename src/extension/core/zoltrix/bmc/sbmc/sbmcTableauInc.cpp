// The incremental SMT SBMC encoding: LTL information, state vectors,
// equal vectors, InLoop and simple paths, and the walk and accessors the
// unrolling shares with them.
#include "extension/core/zoltrix/bmc/sbmc/sbmcTableauInc.h"

#include "checker/core/bmc/sbmc/sbmcTableauCore.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcUtils.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "kit/Owned.h"

namespace {

const char* const kTableauFile = "core/zoltrix/bmc/sbmc/sbmcTableauInc";

// Marked noreturn, so a failed check needs no return value after it: the code that follows can
// rely on the condition it tested.
[[noreturn]] void tableau_should_not_happen(MarvoEnv_ptr env, const char* file, int line) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Should not happen", file, line);
}

// The text of a time index in messages, "L", "E" or the step.
std::string tableau_time_text(int t) {
  // The text is a heap string that belongs to this function, so it is copied before being freed.
  // The cast needs t to be non-negative.
  char* text = zolt_sbmc_real_k_string(static_cast<unsigned>(t));
  std::string out(text);
  MMfree(text);
  return out;
}

// Here t is a time index, not a step of the path. Code that counts in steps maps them with
// zolt_sbmc_real_k first, as the loop side below does.
node_ptr tableau_at(ZoltEnc_ptr enc, node_ptr e, int t) {
  return ZoltBmc_untimed_expr_to_time(MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc)), e, t);
}

}  // namespace

// ---- Shared with the unrolling ------------------------------------------------------------

bool zolt_sbmc_inc_is_atom_kind(int kind) {
  // MOD is missing from the list because its kind alone does not decide: the divisor matters too,
  // so callers test it separately. Connectives, temporal operators and the constants TRUE and
  // FALSE give false.
  switch (kind) {
    case ARRAY:
    case EQDEF:
    case ATOM:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case DOT:
    case BIT:
    case CAST_BOOL:
    case NFUNCTION:
      return true;
    default:
      return false;
  }
}

bool zolt_sbmc_inc_is_non_nnf_kind(int kind) { return kind == IMPLIES || kind == IFF || kind == XOR || kind == XNOR; }

bool zolt_sbmc_inc_is_boolean_mod(MarvoEnv_ptr env, node_ptr n, const char* file, const char* operation) {
  // Other kinds give false without an error, so the test can follow the atom-kind test in an "or".
  // For example, x mod 2 gives true, x + 2 gives false, and x mod 3 ends in the internal error.
  if (node_get_type(n) != MOD) return false;
  node_ptr divisor = cdr(n);
  // The divisor is read as an integer only once it is known to exist and to be a NUMBER.
  if (divisor == Nil || node_get_type(divisor) != NUMBER || node_get_int(divisor) != 2) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d:%s: unexpected non-boolean mod\n", file, __LINE__,
                            operation);
  }
  return true;
}

// ---- LTL information ------------------------------------------------------------------------

hash_ptr zolt_sbmc_init_LTL_info(MarvoEnv_ptr env, SymbLayer_ptr layer, node_ptr formula, NodeList_ptr pd0,
                                 NodeList_ptr pdx, NodeList_ptr aux, bool all_trans_vars, bool use_past_depth) {
  // Atoms of the SMT encoding include comparisons and MOD 2.
  auto leaf = [env](node_ptr n) {
    // The constants count as leaves here, unlike in TermVectorSide::is_atom. The MOD test comes
    // last since it can raise an error.
    const int kind = node_get_type(n);
    return zolt_sbmc_inc_is_atom_kind(kind) || kind == TRUE || kind == FALSE ||
           zolt_sbmc_inc_is_boolean_mod(env, n, kTableauFile, "zolt_sbmc_init_LTL_info");
  };
  SbmcLayerSide<NodeList_ptr, decltype(leaf)> side{env, kZoltSbmcKeys, layer, pd0, pdx, aux, kTableauFile, leaf};
  return sbmc_ltl_info(env, side, formula, all_trans_vars, use_past_depth);
}

// ---- State vectors --------------------------------------------------------------------------

namespace {

// The SMT side of a state vector: values are timed expressions, printed
// by the logger.
struct TermVectorSide : SbmcTermOps {
  MarvoEnv_ptr env;
  ZoltEnc_ptr enc;
  SbmcInfoMemo info;
  node_ptr LastState_var;
  // An input has no value at the last step of a path without loop:
  // there it reads as false, and so does its negation.
  node_ptr input_guard;
  // The file name the shared templates use when they report an error.
  const char* file = kTableauFile;
  bool is_atom(node_ptr n) const {
    return zolt_sbmc_inc_is_atom_kind(node_get_type(n)) ||
           zolt_sbmc_inc_is_boolean_mod(env, n, kTableauFile, "zolt_sbmc_init_state_vector");
  }
  // Without a LastState variable nothing counts as an input, which matches the guard being TRUE in
  // that case. The symbol table is asked only about nodes of an atom kind.
  bool is_input(node_ptr n) const {
    return LastState_var != Nil && zolt_sbmc_inc_is_atom_kind(node_get_type(n)) && SymbTable_is_symbol_input_var(st, n);
  }
  node_ptr at(node_ptr n, int time) const { return tableau_at(enc, n, time); }
  // Entry d of the record's translation variables, one per past depth. With two entries, d may be
  // 0 or 1; d = 2 is an internal error instead of a read past the end of the array.
  node_ptr trans_var(SbmcNodeInfo i, unsigned d) const {
    array_t* vars = sbmc_node_info_get_trans_vars(i);
    if (static_cast<int>(d) >= array_n(vars)) tableau_should_not_happen(env, kTableauFile, __LINE__);
    return array_fetch(node_ptr, vars, static_cast<int>(d));
  }
  // The guard has to be conjoined after any negation. Where it is false, both x & guard and !x &
  // guard are false, whereas !(x & guard) would be true.
  node_ptr guard(node_ptr e) const { return conj(e, input_guard); }
  void log_node(const char* fmt, node_ptr n) const { zolt_sbmc_inc_log(env, 6, fmt, n); }
  template <typename... Args>
  void log_entry(node_ptr e, const char* fmt, Args... args) const {
    zolt_sbmc_inc_log(env, 6, fmt, args...);
    zolt_sbmc_inc_log(env, 6, "%N\n", e);
  }
  // The guarded negation of an input is not logged.
  template <typename... Args>
  void log_guarded_not(node_ptr, const char*, Args...) const {}
  // A temporal operator always has translation variables.
  [[noreturn]] void temporal(node_ptr) const { tableau_should_not_happen(env, kTableauFile, __LINE__); }
  // The node is printed first because the internal error does not return and its message does not
  // show the expression.
  [[noreturn]] void unknown(node_ptr n) const {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "%N", n);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d:%s Something not implemented", kTableauFile, __LINE__,
                            "zolt_sbmc_init_state_vector");
  }
};

}  // namespace

void zolt_sbmc_init_state_vector(ZoltEnc_ptr enc, node_ptr formula, hash_ptr info_map, int t, node_ptr LastState_var,
                                 node_ptr LoopExists) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  // This test must stay ahead of the time text, which casts t to unsigned.
  if (t < 0) tableau_should_not_happen(env, kTableauFile, __LINE__);
  const std::string time = tableau_time_text(t);
  zolt_sbmc_inc_log(env, 2, "Initializing state vector at time %s\n", time.c_str());
  // The guard is built once and shared by every input read at this time. LastState is put at time
  // t here, while LoopExists is used as given. For t = 5 the guard is !LastState(5) | LoopExists:
  // false when step 3 ends a path without loop, true when a loop exists. The inner braces fill the
  // SbmcTermOps base, and the rest follows the order of the members.
  TermVectorSide side{{em, BaseEnc_get_symb_table(BASE_ENC(enc))},
                      env,
                      enc,
                      SbmcInfoMemo(env, info_map, kTableauFile),
                      LastState_var,
                      LastState_var != Nil
                          ? ExprMgr_or(em, ExprMgr_not(em, tableau_at(enc, LastState_var, t)), LoopExists)
                          : ExprMgr_true(em)};
  // Nothing is returned: the entries go into the records held by info_map, so the map must already
  // cover the subformulas of formula.
  sbmc_state_vector(side, formula, t, time.c_str());
}

// ---- Equal vectors, InLoop and simple paths ---------------------------------------------------

node_ptr zolt_sbmc_equal_vectors_formula(ZoltEnc_ptr enc, NodeList_ptr vars, int a, int b) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // TRUE is neutral for the conjunction, and it is what an empty list leaves.
  node_ptr result = ExprMgr_true(em);
  ListIter it;
  NODE_LIST_FOREACH(vars, it) {
    auto v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
    node_ptr va = tableau_at(enc, v, a);
    node_ptr vb = tableau_at(enc, v, b);
    // The type is looked up on the untimed variable, and it picks the operator. For a boolean p
    // and an integer n at times 2 and 4 the result is (p(2) <-> p(4)) & (n(2) = n(4)).
    const bool boolean = SymbType_is_boolean(SymbTable_get_var_type(st, v));
    result = ExprMgr_and(em, result, boolean ? ExprMgr_iff(em, va, vb) : ExprMgr_equal(em, va, vb, st));
  }
  return result;
}

namespace {

// The SMT side of the InLoop and simple-path constraints: every line goes
// through the logger, the head at verbosity 2 and the expression at 6.
struct TermLoopSide : SbmcTermOps {
  MarvoEnv_ptr env;
  ZoltEnc_ptr enc;
  zolt_sbmc_state_vars vars;
  const char* file = kTableauFile;
  const node_ptr none = Nil;
  // Takes a step and maps it to a time index: step 1 reads the selector at time 3.
  node_ptr l_at(int i) const { return tableau_at(enc, zolt_sbmc_state_vars_get_l_var(vars), zolt_sbmc_real_k(i)); }
  // True when at least one variable of the list has different values at the two steps. An empty
  // list gives the negation of TRUE, so it can never tell two steps apart.
  node_ptr differ(NodeList_ptr list, int j, int k) const {
    return neg(zolt_sbmc_equal_vectors_formula(enc, list, zolt_sbmc_real_k(j), zolt_sbmc_real_k(k)));
  }
  // The head goes through "%s" so that a percent sign in it is not read as a format. The newline
  // is logged at level 2, apart from the expression, so the line is also ended when the expression
  // is not shown.
  void log(node_ptr e, const std::string& head) const {
    zolt_sbmc_inc_log(env, 2, "%s", head.c_str());
    zolt_sbmc_inc_log(env, 6, ": %N", e);
    zolt_sbmc_inc_log(env, 2, "\n");
  }
  void log_path(node_ptr c, int j, int k) const {
    zolt_sbmc_inc_log(env, 2, "Created SimplePath_{%d,%d}", j, k);
    zolt_sbmc_inc_log(env, 6, ": %N", c);
    zolt_sbmc_inc_log(env, 2, "\n");
  }
};

// The base is initialized first, then env, enc and vars; file and none keep their defaults. The
// side borrows these pointers and releases none of them, so it must not outlive them.
TermLoopSide term_loop_side(ZoltEnc_ptr enc, zolt_sbmc_state_vars vars) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  return TermLoopSide{{MarvoEnv_get_expr_mgr(env), BaseEnc_get_symb_table(BASE_ENC(enc))}, env, enc, vars};
}

}  // namespace

node_ptr zolt_sbmc_build_InLoop_i(ZoltEnc_ptr enc, zolt_sbmc_state_vars vars, array_t* InLoop, int i) {
  TermLoopSide side = term_loop_side(enc, vars);
  // Steps are built in ascending order, as each one reads the entry before it. If l(1) holds,
  // InLoop(1) is true, and the constraint of step 2, InLoop(1) -> !l(2), rules out a second
  // selector.
  return sbmc_inloop_step(side, InLoop, i);
}

NodeList_ptr zolt_sbmc_SimplePaths(ZoltEnc_ptr enc, zolt_sbmc_state_vars vars, array_t* InLoop, int k) {
  TermLoopSide side = term_loop_side(enc, vars);
  // The owner frees the list if an error report unwinds while the constraints are being built;
  // release() then hands it to the caller on success.
  teld::Owned<NodeList_destroy> result(NodeList_create());
  // Each call pairs step k with the earlier steps: k = 3 gives (0,3), (1,3) and (2,3), and k = 0
  // gives an empty list. Covering all pairs up to a bound therefore takes one call for every k up
  // to it.
  sbmc_simple_paths(
      side, InLoop, k, zolt_sbmc_state_vars_get_simple_path_system_vars(vars),
      zolt_sbmc_state_vars_get_translation_vars_pd0(vars), zolt_sbmc_state_vars_get_translation_vars_pdx(vars),
      zolt_sbmc_state_vars_get_translation_vars_aux(vars), [&](node_ptr c) { NodeList_append(result.get(), c); });
  return result.release();
}
