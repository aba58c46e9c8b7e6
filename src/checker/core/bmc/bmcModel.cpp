// The unrolling of BE machines.
#include "checker/core/bmc/bmcModel.h"

#include <vector>

#include "checker/core/bmc/bmcUtils.h"

namespace {

// Puts the untimed formulas of a BE machine at concrete times and conjoins them into whole paths,
// fairness conditions and the fragments of a growing path. Each formula is read from the machine,
// shifted by at_time through the machine's own encoding and joined with the manager of that same
// encoding. Nothing is kept here between calls, so the functions need no order among themselves.
Be_Manager_ptr be_mgr(const BeFsm_ptr fsm) { return BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm)); }

be_ptr at_time(const BeFsm_ptr fsm, be_ptr e, int time) {
  return BeEnc_untimed_expr_to_timed(BeFsm_get_be_encoding(fsm), e, time);
}

// trans AND invar AND invar' (untimed).
be_ptr step_constraint(const BeFsm_ptr fsm) {
  Be_Manager_ptr be = be_mgr(fsm);
  be_ptr invar = BeFsm_get_invar(fsm);
  be_ptr next_invar = BeEnc_shift_curr_to_next(BeFsm_get_be_encoding(fsm), invar);
  be_ptr fsm_trans = BeFsm_get_trans(fsm);
  return Be_And(be, fsm_trans, Be_And(be, invar, next_invar));
}

}  // namespace

be_ptr Bmc_Model_GetInit0(const BeFsm_ptr fsm) { return Bmc_Model_GetInitI(fsm, 0); }

be_ptr Bmc_Model_GetInitI(const BeFsm_ptr fsm, int i) {
  be_ptr fsm_init = BeFsm_get_init(fsm);
  be_ptr init = Be_And(be_mgr(fsm), fsm_init, BeFsm_get_invar(fsm));
  return at_time(fsm, init, i);
}

be_ptr Bmc_Model_GetInvarAtTime(const BeFsm_ptr fsm, int time) { return at_time(fsm, BeFsm_get_invar(fsm), time); }

be_ptr Bmc_Model_GetTransAtTime(const BeFsm_ptr fsm, int time) { return at_time(fsm, BeFsm_get_trans(fsm), time); }

be_ptr Bmc_Model_GetUnrolling(const BeFsm_ptr fsm, int j, int k) {
  Be_Manager_ptr be = be_mgr(fsm);
  be_ptr result = Be_Truth(be);
  if (k <= j) return result;
  // The untimed step is built once and shifted to each time by the
  // encoding's memoised shift.
  be_ptr step = step_constraint(fsm);
  // For j = 0 and k = 2 this joins the steps at 0 and 1, which span the variables of times 0, 1
  // and 2. invar at 1 enters twice, as invar' of the first step and as invar of the second.
  for (int t = j; t < k; ++t) result = Be_And(be, result, at_time(fsm, step, t));
  return result;
}

be_ptr Bmc_Model_GetPathNoInit(const BeFsm_ptr fsm, int k) { return Bmc_Model_GetUnrolling(fsm, 0, k); }

be_ptr Bmc_Model_GetPathWithInit(const BeFsm_ptr fsm, int k) {
  be_ptr path_no_init = Bmc_Model_GetPathNoInit(fsm, k);
  // With k = 0 the path is just TRUE, and invar at 0 comes in through the initial states.
  return Be_And(be_mgr(fsm), path_no_init, Bmc_Model_GetInit0(fsm));
}

be_ptr Bmc_Model_Invar_Dual_forward_unrolling(const BeFsm_ptr fsm, be_ptr p, int k) {
  // p plays no part at 0: it is put on the state before the newest one, and there is none yet.
  if (k == 0) return Bmc_Model_GetInvarAtTime(fsm, 0);
  Be_Manager_ptr be = be_mgr(fsm);
  be_ptr trans_at = Bmc_Model_GetTransAtTime(fsm, k - 1);
  be_ptr invar_at = Bmc_Model_GetInvarAtTime(fsm, k);
  return Be_And(be, trans_at, Be_And(be, invar_at, at_time(fsm, p, k - 1)));
}

be_ptr Bmc_Model_GetFairness(const BeFsm_ptr fsm, int k, int l) {
  Be_Manager_ptr be = be_mgr(fsm);
  node_ptr list = BeFsm_get_fairness_list(fsm);
  if (list == Nil) return Be_Truth(be);
  if (Bmc_Utils_IsNoLoopback(l)) return Be_Falsity(be);
  // Built from the last constraint back, so that the conjunction nests to
  // the right: f1 AND (f2 AND (...)).
  std::vector<be_ptr> somewhere;
  for (node_ptr f = list; f != Nil; f = cdr(f)) {
    somewhere.push_back(
        BeEnc_untimed_to_timed_or_interval(BeFsm_get_be_encoding(fsm), reinterpret_cast<be_ptr>(car(f)), l, k - 1));
  }
  // The list was not Nil, so there is a last element to start from.
  be_ptr result = somewhere.back();
  for (auto f = somewhere.rbegin() + 1; f != somewhere.rend(); ++f) result = Be_And(be, *f, result);
  return result;
}

// Fragments 0 to k joined give the initialised path of bound k; invar at i - 1 then merely repeats
// what the previous fragment holds.
be_ptr Bmc_Gen_UnrollingFragment(const BeFsm_ptr fsm, int i) {
  if (i == 0) return Bmc_Model_GetInit0(fsm);
  Be_Manager_ptr be = be_mgr(fsm);
  be_ptr invar_at = Bmc_Model_GetInvarAtTime(fsm, i - 1);
  be_ptr trans_at = Bmc_Model_GetTransAtTime(fsm, i - 1);
  return Be_And(be, invar_at, Be_And(be, trans_at, Bmc_Model_GetInvarAtTime(fsm, i)));
}
