// A BDD encoding over boolean state variables s0.. and input variables i0..
// of a hand-made layer, with their current, next and input BDD variables,
// the three cubes, minterms and sets built from explicit bit sets, and a
// pool that releases every diagram a test keeps.
#ifndef TELD_TESTS_CHECKER_CORE_TRANS_BDD_TRANS_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_TRANS_BDD_TRANS_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/enc/bdd/bdd_enc_fixture.h"
#include "checker/core/trans/bdd/BddTrans.h"

class MachineTest : public BddEncTest {
 protected:
  void TearDown() override {
    for (bdd_handle b : pool) bdd_free(dd, b);
    pool.clear();
    BddEncTest::TearDown();
  }

  // Declares n_state state and n_input input booleans and commits them.
  void declare(int n_state, int n_input) {
    for (int k = 0; k < n_state; ++k) {
      SymbLayer_declare_state_var(model, var(("s" + std::to_string(k)).c_str()), boolean());
    }
    for (int k = 0; k < n_input; ++k) {
      SymbLayer_declare_input_var(model, var(("i" + std::to_string(k)).c_str()), boolean());
    }
    commit();
    for (int k = 0; k < n_state; ++k) {
      node_ptr v = var(("s" + std::to_string(k)).c_str());
      cur.push_back(keep(BddEnc_expr_to_bdd(enc, v, Nil)));
      nxt.push_back(keep(BddEnc_expr_to_bdd(enc, next(v), Nil)));
    }
    for (int k = 0; k < n_input; ++k) {
      in.push_back(keep(BddEnc_expr_to_bdd(enc, var(("i" + std::to_string(k)).c_str()), Nil)));
    }
    S = keep(BddEnc_get_state_vars_cube(enc));
    I = keep(BddEnc_get_input_vars_cube(enc));
    N = keep(BddEnc_get_next_state_vars_cube(enc));
  }

  bdd_handle keep(bdd_handle b) {
    pool.push_back(b);
    return b;
  }
  bdd_handle tt() { return keep(bdd_true(dd)); }
  bdd_handle ff() { return keep(bdd_false(dd)); }
  bdd_handle AND(bdd_handle a, bdd_handle b) { return keep(bdd_and(dd, a, b)); }
  bdd_handle OR(bdd_handle a, bdd_handle b) { return keep(bdd_or(dd, a, b)); }
  bdd_handle NOT(bdd_handle a) { return keep(bdd_not(dd, a)); }
  bdd_handle IFF(bdd_handle a, bdd_handle b) { return keep(bdd_iff(dd, a, b)); }

  // The minterm over vars whose k-th variable is bit k of value.
  bdd_handle minterm(const std::vector<bdd_handle>& vars, unsigned value) {
    bdd_handle m = bdd_true(dd);
    for (size_t k = 0; k < vars.size(); ++k) {
      bdd_handle lit = (value >> k) & 1U ? bdd_dup(vars[k]) : bdd_not(dd, vars[k]);
      bdd_and_accumulate(dd, &m, lit);
      bdd_free(dd, lit);
    }
    return keep(m);
  }
  // The set over vars of the values whose entry is true.
  bdd_handle set_of(const std::vector<bdd_handle>& vars, const std::vector<bool>& members) {
    bdd_handle s = bdd_false(dd);
    for (unsigned v = 0; v < members.size(); ++v) {
      if (members[v]) bdd_or_accumulate(dd, &s, minterm(vars, v));
    }
    return keep(s);
  }
  static std::vector<bdd_handle> concat(std::vector<bdd_handle> a, const std::vector<bdd_handle>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // A list of clusters with the given relations (copies taken).
  ClusterList_ptr list_of(const std::vector<bdd_handle>& relations) {
    ClusterList_ptr l = ClusterList_create(dd);
    for (bdd_handle r : relations) {
      Cluster_ptr c = Cluster_create(dd);
      Cluster_set_trans(c, dd, r);
      ClusterList_append_cluster(l, c);
    }
    return l;
  }
  // The relations of a list, in order (kept).
  std::vector<bdd_handle> relations(ClusterList_ptr l) {
    std::vector<bdd_handle> out;
    ClusterListIterator_ptr it;
    CLUSTER_LIST_FOREACH(l, it) out.push_back(keep(Cluster_get_trans(ClusterList_get_cluster(l, it))));
    return out;
  }

  std::vector<bdd_handle> pool;
  std::vector<bdd_handle> cur, nxt, in;
  bdd_handle S = nullptr, I = nullptr, N = nullptr;
};

#endif
