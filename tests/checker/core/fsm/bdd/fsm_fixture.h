// BDD machines straight from BDDs: a relation given as a list of clusters
// over the variables of MachineTest, partitioned by a given kind.
#ifndef TELD_TESTS_CHECKER_CORE_FSM_BDD_FSM_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_FSM_BDD_FSM_FIXTURE_H

#include <vector>

#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/trans/bdd/trans_fixture.h"

class FsmTest : public MachineTest {
 protected:
  // options: null for the registry's.
  BddTrans_ptr trans_of(const std::vector<bdd_handle>& relations, TransType kind = TRANS_TYPE_MONOLITHIC,
                        ClusterOptions_ptr options = nullptr) {
    ClusterList_ptr l = list_of(relations);
    ClusterOptions_ptr o = options != nullptr ? options : ClusterOptions_create(opts);
    BddTrans_ptr t = BddTrans_create(dd, l, S, I, N, kind, o);
    if (options == nullptr) ClusterOptions_destroy(o);
    ClusterList_destroy(l);
    return t;
  }
  BddFsm_ptr machine(bdd_handle init, bdd_handle state_constraints, bdd_handle input_constraints,
                     const std::vector<bdd_handle>& relations, TransType kind = TRANS_TYPE_MONOLITHIC,
                     ClusterOptions_ptr options = nullptr) {
    return BddFsm_create(enc, init, state_constraints, input_constraints, trans_of(relations, kind, options),
                         JusticeList_create(dd), CompassionList_create(dd));
  }
  // The stored layers, oldest first.
  std::vector<bdd_handle> layers(BddFsm_ptr m, bool* complete = nullptr) {
    bdd_handle* array = nullptr;
    int n = 0;
    const bool done = BddFsm_get_cached_reachable_states(m, &array, &n);
    if (complete != nullptr) *complete = done;
    return std::vector<bdd_handle>(array, array + (n > 0 ? n : 0));
  }
  // next(s) = s + 1 over the state bits, wrapping.
  std::vector<bdd_handle> counter() {
    std::vector<bdd_handle> rs;
    bdd_handle carry = tt();
    for (size_t k = 0; k < cur.size(); ++k) {
      rs.push_back(IFF(nxt[k], keep(bdd_xor(dd, cur[k], carry))));
      carry = AND(carry, cur[k]);
    }
    return rs;
  }
  bdd_handle state(unsigned value) { return minterm(cur, value); }
};

#endif
