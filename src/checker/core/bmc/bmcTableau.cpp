// Tableaux of LTL bounded model checking: the encoding of a formula over
// paths without loop, with one loop or with any loop, with the loop
// conditions and fairness, in the pure-future or the past-time form.
#include <string_view>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "checker/core/wff/wff.h"

namespace {

// A formula with a past operator must take the past form, since the pure-future encoder has no
// case for those kinds and stops on them. The option is consulted only for pure-future formulas,
// which either form can encode.
bool tableau_past_form(BeFsm_ptr fsm, node_ptr wff) {
  return !isPureFuture(wff) ||
         opt_bmc_force_pltl_tableau(MarvoEnv_get_opts_handler(ENV_OBJ_GET_ENV(BeFsm_get_be_encoding(fsm))));
}

// The caller passes past in, so a loop over many l walks the formula once to decide it.
be_ptr tableau_at0(BeEnc_ptr enc, node_ptr wff, int k, int l, bool past) {
  return past ? Bmc_TableauPLTL_GetTableau(enc, wff, k, l) : BmcInt_Tableau_GetAtTime(enc, wff, 0, k, l);
}

// LC(k, l): every current-state variable but the delayed monitors of
// inputs equal at l and at k.
be_ptr tableau_loop_condition(BeEnc_ptr enc, int k, int l) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr r = Be_Truth(be);
  for (int i = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); BeEnc_is_var_index_valid(enc, i);
       i = BeEnc_get_next_var_index(enc, i, BE_VAR_TYPE_CURR)) {
    // Equating monitors would rule out genuine lassos. With k = 3 and l = 1, m at 3 is s at 2 and
    // m at 1 is s at 0, so the equality would demand that s agree at 0 and 2.
    if (Bmc_Tableau_IsInputMonitor(BeEnc_index_to_name(enc, i))) continue;
    be_ptr timed_i = BeEnc_index_to_timed(enc, i, l);
    r = Be_And(be, r, Be_Iff(be, timed_i, BeEnc_index_to_timed(enc, i, k)));
  }
  return r;
}

}  // namespace

// Nil and names of any other shape give false. Callers strip a NOT first, as only the bare
// variable matches.
bool Bmc_Tableau_IsInputMonitor(node_ptr v) {
  // A name of the rewriter's: DOT(Nil, ATOM) with the monitors' prefix.
  if (v == Nil || node_get_type(v) != DOT || car(v) != Nil) return false;
  node_ptr atom = cdr(v);
  if (atom == Nil || node_get_type(atom) != ATOM) return false;
  // The cast to a string holds only for an ATOM, so the kind tests above must come first.
  const std::string_view text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(atom)));
  return text.starts_with(WFF_MONITOR_PREFIX);
}

bool isPureFuture_aux(node_ptr wff, hash_ptr visited) {
  // Each visited node is marked 1 (pure) or 2 (not pure), so a shared
  // subformula is judged once.
  void* seen = find_assoc(visited, wff);
  // Both verdicts are non-null marks, which keeps "not pure" distinct from "not visited yet".
  if (seen != nullptr) return seen == NODE_FROM_INT(1);
  bool pure;
  switch (node_get_type(wff)) {
    case TRUE:
    case FALSE:
    case DOT:
    case BIT:
      pure = true;
      break;
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_ONCE:
    case OP_HISTORICAL:
    case SINCE:
    case TRIGGERED:
      pure = false;
      break;
    case AND:
    case OR:
    case IFF:
    case UNTIL:
    case RELEASES:
      pure = isPureFuture_aux(car(wff), visited) && isPureFuture_aux(cdr(wff), visited);
      break;
    default:
      // Only the left operand is judged here. A binary kind must be listed in the case above, or a
      // past operator on its right would go unnoticed.
      pure = car(wff) == Nil || isPureFuture_aux(car(wff), visited);
      break;
  }
  insert_assoc(visited, wff, NODE_FROM_INT(pure ? 1 : 2));
  return pure;
}

bool isPureFuture(node_ptr wff) {
  hash_ptr visited = new_assoc();
  const bool pure = isPureFuture_aux(wff, visited);
  free_assoc(visited);
  return pure;
}

// For k = 3 this joins the conditions of the loops 3 to 0, 3 to 1 and 3 to 2.
be_ptr Bmc_Tableau_GetAllLoopsDisjunction(BeEnc_ptr enc, int k) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr r = Be_Falsity(be);
  for (int i = 0; i < k; ++i) r = Be_Or(be, r, tableau_loop_condition(enc, k, i));
  return r;
}

be_ptr Bmc_Tableau_GetNoLoop(BeFsm_ptr fsm, node_ptr wff, int k) {
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  const int nl = Bmc_Utils_GetNoLoopback();
  be_ptr fair = Bmc_Model_GetFairness(fsm, k, nl);
  // With fairness constantly false no path can qualify, so the formula is not encoded at all.
  if (Be_IsFalse(be, fair)) return fair;
  if (tableau_past_form(fsm, wff)) return Bmc_TableauPLTL_GetTableau(enc, wff, k, nl);
  return Be_And(be, fair, BmcInt_Tableau_GetAtTime(enc, wff, 0, k, nl));
}

// l must be below k: the past form folds times modulo k - l, which would be zero for l = k.
be_ptr Bmc_Tableau_GetSingleLoop(BeFsm_ptr fsm, node_ptr wff, int k, int l) {
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr loop_condition = tableau_loop_condition(enc, k, l);
  be_ptr fair_kl = Bmc_Model_GetFairness(fsm, k, l);
  return Be_And(be, loop_condition, Be_And(be, fair_kl, tableau_at0(enc, wff, k, l, tableau_past_form(fsm, wff))));
}

// An empty range, l0 >= k, gives FALSE.
be_ptr Bmc_Tableau_GetAllLoops(BeFsm_ptr fsm, node_ptr wff, int k, int l0) {
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  const bool past = tableau_past_form(fsm, wff);
  be_ptr r = Be_Falsity(be);
  for (int l = l0; l < k; ++l) {
    be_ptr loop_condition = tableau_loop_condition(enc, k, l);
    be_ptr fair_kl = Bmc_Model_GetFairness(fsm, k, l);
    be_ptr d = Be_And(be, loop_condition, Be_And(be, fair_kl, tableau_at0(enc, wff, k, l, past)));
    // Neither shortcut changes the result: a FALSE disjunct adds nothing, and once r is TRUE
    // further loops cannot alter it.
    if (past && Be_IsFalse(be, d)) continue;
    r = Be_Or(be, r, d);
    if (!past && Be_IsTrue(be, r)) break;
  }
  return r;
}

// One loop start suffices because, from time 0, an operator over plain operands visits positions
// 0..k-1 whatever l is. For k = 3, both l = 0 and l = 2 visit 0, 1 and 2.
be_ptr Bmc_Tableau_GetAllLoopsDepth1(BeFsm_ptr fsm, node_ptr wff, int k) {
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  const int kind = node_get_type(wff);
  if (tableau_past_form(fsm, wff)) {
    switch (kind) {
      case UNTIL:
      case OP_FUTURE:
        // The no-loop part looks at 0..k, a superset of the positions 0..k-1 a loop offers, so it
        // already finds any witness.
        return Be_Falsity(be);
      case OP_NEXT: {
        // For k > 1, state 1 comes before the last state and the no-loop part reads it in full. At
        // k = 1 that part takes inputs in state 1 as FALSE, while the loop to 0 folds position 1
        // back to state 0, where they have values.
        if (k > 1) return Be_Falsity(be);
        be_ptr loop = tableau_loop_condition(enc, k, 0);
        be_ptr fair = Bmc_Model_GetFairness(fsm, k, 0);
        return Be_And(be, loop, Be_And(be, fair, Bmc_TableauPLTL_GetTableau(enc, wff, k, 0)));
      }
      case RELEASES: {
        // A release discharged by its left operand is found by the no-loop part. What remains is
        // the right operand holding forever, hence only cdr(wff) is encoded, at every position.
        be_ptr loops = Bmc_Tableau_GetAllLoopsDisjunction(enc, k);
        return Be_And(be, loops, Bmc_TableauPLTL_GetAllTimeTableau(enc, cdr(wff), k));
      }
      default: {
        be_ptr loops = Bmc_Tableau_GetAllLoopsDisjunction(enc, k);
        return Be_And(be, loops, Bmc_TableauPLTL_GetTableau(enc, wff, k, 0));
      }
    }
  }
  switch (kind) {
    case TRUE:
    case FALSE:
    case DOT:
    case BIT:
    case ARRAY:
    case NOT:
      // Depth zero is answered by Bmc_Tableau_GetLtlTableau itself, so these kinds do not arrive
      // from there.
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(enc)),
                              "Unexpected formula with depth zero had been found.\n");
    case RELEASES: {
      be_ptr loops = Bmc_Tableau_GetAllLoopsDisjunction(enc, k);
      // As in the past form, only the undischarged release is left: the right operand at 0..k-1.
      return Be_And(be, loops, bmc_tableauGetGloballyAtTime(enc, cdr(wff), 0, k, 0));
    }
    case OP_NEXT: {
      if (k > 0) return Be_Falsity(be);
      be_ptr loop = tableau_loop_condition(enc, 0, 0);
      be_ptr next = BmcInt_Tableau_GetAtTime(enc, car(wff), 0, 0, 0);
      return Be_And(be, loop, Be_And(be, next, Bmc_Model_GetFairness(fsm, 0, 0)));
    }
    // A witness of a depth-one until or eventually lies within the no-loop part.
    case UNTIL:
    case OP_FUTURE:
      return Be_Falsity(be);
    default: {
      be_ptr loops = Bmc_Tableau_GetAllLoopsDisjunction(enc, k);
      return Be_And(be, loops, BmcInt_Tableau_GetAtTime(enc, wff, 0, k, 0));
    }
  }
}

// A specific l or the no-loop value goes straight to its own tableau; the all-loops value joins
// the no-loop tableau with those of the loops.
be_ptr Bmc_Tableau_GetLtlTableau(BeFsm_ptr fsm, node_ptr wff, int k, int l) {
  if (!Bmc_Utils_IsAllLoopbacks(l)) {
    return Bmc_Utils_IsNoLoopback(l) ? Bmc_Tableau_GetNoLoop(fsm, wff, k) : Bmc_Tableau_GetSingleLoop(fsm, wff, k, l);
  }
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr no_loop = Bmc_Tableau_GetNoLoop(fsm, wff, k);
  be_ptr loops;
  // Bound 0 has no earlier state to loop back to.
  if (k == 0) {
    loops = Be_Falsity(be);
  } else if (opt_bmc_optimized_tableau(MarvoEnv_get_opts_handler(ENV_OBJ_GET_ENV(BeFsm_get_be_encoding(fsm)))) &&
             BeFsm_get_fairness_list(fsm) == Nil) {
    // Depth zero: the formula reads state 0 only, which the no-loop part covers.
    const int depth = Wff_get_depth(ENV_OBJ_GET_ENV(enc), wff);
    // The depth-one form no longer knows which l closes the loop, whereas fairness is stated per
    // loop. It is therefore used only when the fairness list is empty.
    loops = depth == 0   ? Be_Falsity(be)
            : depth == 1 ? Bmc_Tableau_GetAllLoopsDepth1(fsm, wff, k)
                         : Bmc_Tableau_GetAllLoops(fsm, wff, k, 0);
  } else {
    loops = Bmc_Tableau_GetAllLoops(fsm, wff, k, 0);
  }
  return Be_Or(be, no_loop, loops);
}
