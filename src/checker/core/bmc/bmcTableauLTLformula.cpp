// The pure-future encoding of a temporal formula at a time of a bounded
// path, and the memo of tableau encodings kept in the symbol table.
#include <algorithm>
#include <string_view>

#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"

namespace {

// The stop of a kind this encoding cannot read: past operators belong to
// the past-time encoding.
[[noreturn]] void ltl_unreachable(const char* func) {
  fatal_unreachable_code("core/bmc/bmcTableauLTLformula", __LINE__, func);
}

hash_ptr ltl_memo(BeEnc_ptr enc) { return Bmc_Tableau_get_handled_hash(BaseEnc_get_symb_table(BASE_ENC(enc)), "btlh"); }

// An array element must be a declared boolean variable.
void ltl_check_array(BeEnc_ptr enc, node_ptr v) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  if (!SymbTable_is_symbol_declared(st, v))
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(enc)), "Unexpected array node\n");
  if (!SymbTable_is_symbol_bool_var(st, v)) {
    MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
    auto streams = MarvoEnv_get_stream_mgr(env);
    auto printer = MarvoEnv_get_wff_printer(env);
    StreamMgr_print_error(streams, "Detected scalar array variable '");
    StreamMgr_nprint_error(streams, printer, "%N", v);
    StreamMgr_print_error(streams, "'");
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(enc)),
                            "Scalar array variable has been found where a boolean variable had to be used "
                            "instead.\nThis might be due to a bug on your model.");
  }
}

// A literal of v at time; an input has no value in the last state of a
// path, so its literals there are FALSE.
be_ptr ltl_literal(BeEnc_ptr enc, node_ptr v, bool negated, int time, int k) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  if (time == k && BeEnc_is_index_input_var(enc, BeEnc_name_to_index(enc, v))) return Be_Falsity(be);
  be_ptr x = BeEnc_name_to_timed(enc, v, time);
  return negated ? Be_Not(be, x) : x;
}

// The bound in the memo's key of a formula without temporal operators at
// a time before the last state: no bound is negative.
constexpr int kAnyBound = -1;

// Whether wff has no temporal operator (in negation normal form, a NOT
// stands on a variable). Kept per formula in the symbol table beside the
// memo of the encodings.
bool ltl_propositional(BeEnc_ptr enc, node_ptr wff) {
  switch (node_get_type(wff)) {
    case TRUE:
    case FALSE:
    case ARRAY:
    case DOT:
    case BIT:
    case NOT:
      return true;
    case AND:
    case OR:
    case IFF:
      break;
    default:
      return false;
  }
  hash_ptr known =
      SymbTable_get_handled_hash_ptr(BaseEnc_get_symb_table(BASE_ENC(enc)), "btlq", nullptr, nullptr, nullptr, nullptr,
                                     SymbTable_clear_handled_remove_action_hash, nullptr);
  node_ptr seen = static_cast<node_ptr>(find_assoc(known, wff));
  if (seen != Nil) return seen == NODE_FROM_INT(1);
  const bool propositional = ltl_propositional(enc, car(wff)) && ltl_propositional(enc, cdr(wff));
  insert_assoc(known, wff, NODE_FROM_INT(propositional ? 1 : 2));
  return propositional;
}

}  // namespace

be_ptr BmcInt_Tableau_GetAtTime(BeEnc_ptr enc, node_ptr wff, int time, int k, int l) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  switch (node_get_type(wff)) {
    case TRUE:
      return Be_Truth(be);
    case FALSE:
      return Be_Falsity(be);
    case ARRAY:
      ltl_check_array(enc, wff);
      return ltl_literal(enc, wff, false, time, k);
    case DOT:
    case BIT:
      return ltl_literal(enc, wff, false, time, k);
    default:
      break;
  }
  hash_ptr memo = ltl_memo(enc);
  // A formula without temporal operators reads the states at time only:
  // its encoding is the same for every loop, and the tableau of a bound,
  // which asks for it once per loop, builds it once. Before the last state
  // (where inputs have no value) it is the same for every bound too: the
  // tableaux of the bounds share it.
  const bool propositional = ltl_propositional(enc, wff);
  const int loop = propositional ? Bmc_Utils_GetNoLoopback() : l;
  const int bound = propositional && time < k ? kAnyBound : k;
  node_ptr key = bmc_tableau_memoization_get_key(MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(enc)), wff, time, bound, loop);
  be_ptr hit = bmc_tableau_memoization_lookup(memo, key);
  if (hit != nullptr) return hit;

  be_ptr r = nullptr;
  switch (node_get_type(wff)) {
    case NOT: {
      node_ptr v = car(wff);
      if (node_get_type(v) == ARRAY) {
        ltl_check_array(enc, v);
      } else if (!SymbTable_is_symbol_declared(BaseEnc_get_symb_table(BASE_ENC(enc)), v)) {
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(enc)), "Unexpected scalar or undefined node\n");
      }
      r = ltl_literal(enc, v, true, time, k);
      break;
    }
    case AND: {
      be_ptr left = BmcInt_Tableau_GetAtTime(enc, car(wff), time, k, l);
      r = Be_And(be, left, BmcInt_Tableau_GetAtTime(enc, cdr(wff), time, k, l));
      break;
    }
    case OR: {
      be_ptr left = BmcInt_Tableau_GetAtTime(enc, car(wff), time, k, l);
      r = Be_Or(be, left, BmcInt_Tableau_GetAtTime(enc, cdr(wff), time, k, l));
      break;
    }
    case IFF: {
      be_ptr left = BmcInt_Tableau_GetAtTime(enc, car(wff), time, k, l);
      r = Be_Iff(be, left, BmcInt_Tableau_GetAtTime(enc, cdr(wff), time, k, l));
      break;
    }
    case OP_NEXT:
      r = bmc_tableauGetNextAtTime(enc, car(wff), time, k, l);
      break;
    case OP_FUTURE:
      r = bmc_tableauGetEventuallyAtTime(enc, car(wff), time, k, l);
      break;
    case OP_GLOBAL:
      r = bmc_tableauGetGloballyAtTime(enc, car(wff), time, k, l);
      break;
    case UNTIL:
      r = bmc_tableauGetUntilAtTime(enc, car(wff), cdr(wff), time, k, l);
      break;
    case RELEASES:
      r = bmc_tableauGetReleasesAtTime(enc, car(wff), cdr(wff), time, k, l);
      break;
    case IMPLIES:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(enc)), "'Implies' should had been nnf-ed away!\n");
    default: {
      const int kind = node_get_type(wff);
      if (kind == ATOM || (kind >= EX && kind <= AG) || (kind >= EBF && kind <= EBF + 3)) {
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(enc)), "Unexpected CTL operator, node type %d\n",
                                kind);
      }
      ltl_unreachable(__func__);
    }
  }
  bmc_tableau_memoization_insert(memo, key, r);
  return r;
}

be_ptr bmc_tableauGetNextAtTime(BeEnc_ptr enc, node_ptr wff, int time, int k, int l) {
  // X m of a delayed monitor at k-1 is s at k-1, m at k: the loop leaves
  // m at l free (it is s at l-1).
  const node_ptr v = node_get_type(wff) == NOT ? car(wff) : wff;
  if (time == k - 1 && !Bmc_Utils_IsNoLoopback(l) && Bmc_Tableau_IsInputMonitor(v)) {
    return BmcInt_Tableau_GetAtTime(enc, wff, k, k, l);
  }
  const int succ = Bmc_Utils_GetSuccTime(time, k, l);
  if (Bmc_Utils_IsNoLoopback(succ)) return Be_Falsity(BeEnc_get_be_manager(enc));
  return BmcInt_Tableau_GetAtTime(enc, wff, succ, k, l);
}

be_ptr bmc_tableauGetEventuallyAtTime(BeEnc_ptr enc, node_ptr wff, int time, int k, int l) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  const bool loop = !Bmc_Utils_IsNoLoopback(l);
  const int hi = loop ? k - 1 : k;
  const int lo = loop ? std::min(time, l) : time;
  be_ptr r = Be_Falsity(be);
  for (int i = hi; i >= lo; --i) {
    be_ptr d = BmcInt_Tableau_GetAtTime(enc, wff, i, k, l);
    if (Be_IsTrue(be, d)) return d;
    r = Be_Or(be, d, r);
  }
  return r;
}

be_ptr bmc_tableauGetGloballyAtTime(BeEnc_ptr enc, node_ptr wff, int time, int k, int l) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  // Without a loop no finite prefix witnesses an invariant.
  if (Bmc_Utils_IsNoLoopback(l)) return Be_Falsity(be);
  be_ptr r = Be_Truth(be);
  for (int i = k - 1; i >= std::min(time, l); --i) {
    be_ptr c = BmcInt_Tableau_GetAtTime(enc, wff, i, k, l);
    if (Be_IsFalse(be, c)) return c;
    r = Be_And(be, c, r);
  }
  return r;
}

namespace {

// The number of positions an until or release looks at from time.
int ltl_positions(int time, int k, int l) { return Bmc_Utils_IsNoLoopback(l) ? k - time + 1 : k - std::min(time, l); }

}  // namespace

// U(j, m): unrolled two levels per call to halve the recursion depth.
be_ptr bmc_tableauGetUntilAtTime_aux(BeEnc_ptr enc, node_ptr p, node_ptr q, int time, int k, int l, int steps) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr q0 = BmcInt_Tableau_GetAtTime(enc, q, time, k, l);
  if (steps <= 1) return q0;
  const int t1 = Bmc_Utils_GetSuccTime(time, k, l);
  be_ptr q1 = BmcInt_Tableau_GetAtTime(enc, q, t1, k, l);
  be_ptr rest = q1;
  if (steps - 1 > 1) {
    be_ptr p1 = BmcInt_Tableau_GetAtTime(enc, p, t1, k, l);
    rest = Be_Or(
        be, q1,
        Be_And(be, p1, bmc_tableauGetUntilAtTime_aux(enc, p, q, Bmc_Utils_GetSuccTime(t1, k, l), k, l, steps - 2)));
  }
  return Be_Or(be, q0, Be_And(be, BmcInt_Tableau_GetAtTime(enc, p, time, k, l), rest));
}

be_ptr bmc_tableauGetUntilAtTime(BeEnc_ptr enc, node_ptr p, node_ptr q, int time, int k, int l) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  const int n = ltl_positions(time, k, l);
  // Three levels here, then two per recursive call.
  be_ptr q0 = BmcInt_Tableau_GetAtTime(enc, q, time, k, l);
  if (n <= 1) return q0;
  const int t1 = Bmc_Utils_GetSuccTime(time, k, l);
  be_ptr q1 = BmcInt_Tableau_GetAtTime(enc, q, t1, k, l);
  be_ptr u1 = q1;
  if (n - 1 > 1) {
    const int t2 = Bmc_Utils_GetSuccTime(t1, k, l);
    be_ptr q2 = BmcInt_Tableau_GetAtTime(enc, q, t2, k, l);
    be_ptr u2 = q2;
    if (n - 2 > 1) {
      be_ptr p2 = BmcInt_Tableau_GetAtTime(enc, p, t2, k, l);
      u2 =
          Be_Or(be, q2,
                Be_And(be, p2, bmc_tableauGetUntilAtTime_aux(enc, p, q, Bmc_Utils_GetSuccTime(t2, k, l), k, l, n - 3)));
    }
    u1 = Be_Or(be, q1, Be_And(be, BmcInt_Tableau_GetAtTime(enc, p, t1, k, l), u2));
  }
  return Be_Or(be, q0, Be_And(be, BmcInt_Tableau_GetAtTime(enc, p, time, k, l), u1));
}

be_ptr bmc_tableauGetReleasesAtTime_aux(BeEnc_ptr enc, node_ptr p, node_ptr q, int time, int k, int l, int steps) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr qt = BmcInt_Tableau_GetAtTime(enc, q, time, k, l);
  if (steps <= 1) {
    // Without a loop the release must be discharged within the path.
    if (Bmc_Utils_IsNoLoopback(l)) return Be_And(be, BmcInt_Tableau_GetAtTime(enc, p, time, k, l), qt);
    return qt;
  }
  be_ptr p_at = BmcInt_Tableau_GetAtTime(enc, p, time, k, l);
  return Be_And(
      be, qt,
      Be_Or(be, p_at, bmc_tableauGetReleasesAtTime_aux(enc, p, q, Bmc_Utils_GetSuccTime(time, k, l), k, l, steps - 1)));
}

be_ptr bmc_tableauGetReleasesAtTime(BeEnc_ptr enc, node_ptr p, node_ptr q, int time, int k, int l) {
  return bmc_tableauGetReleasesAtTime_aux(enc, p, q, time, k, l, ltl_positions(time, k, l));
}

// ---- Memo -------------------------------------------------------------------------

hash_ptr Bmc_Tableau_get_handled_hash(SymbTable_ptr st, const char* key) {
  if (std::string_view(key) != "btlh") ltl_unreachable(__func__);
  return SymbTable_get_handled_hash_ptr(st, key, nullptr, nullptr, nullptr, nullptr,
                                        SymbTable_clear_handled_remove_action_hash, nullptr);
}

node_ptr bmc_tableau_memoization_get_key(NodeMgr_ptr nodes, node_ptr wff, int time, int k, int l) {
  node_ptr kl = NodeMgr_find_node(nodes, CONS, NODE_FROM_INT(k), NODE_FROM_INT(l));
  node_ptr tkl = NodeMgr_find_node(nodes, CONS, NODE_FROM_INT(time), kl);
  return NodeMgr_find_node(nodes, CONS, wff, tkl);
}

void bmc_tableau_memoization_insert(hash_ptr memo, node_ptr key, be_ptr be) { insert_assoc(memo, key, be); }

be_ptr bmc_tableau_memoization_lookup(hash_ptr memo, node_ptr key) {
  return static_cast<be_ptr>(find_assoc(memo, key));
}
