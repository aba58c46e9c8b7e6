// The checks the simplification tests compare models with: LTL verdicts
// with counterexamples, and invariants by BDD reachability.
#ifndef TELD_TESTS_EXTENSION_CORE_SIMP_SIMP_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_SIMP_SIMP_FIXTURE_H

#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropDb.h"
#include "extension/core/simp/simp.h"

class SimpTest : public McTest {
 protected:
  void SetUp() override {
    McTest::SetUp();
    OptsHandler_set_bool_option_value(MarvoEnv_get_opts_handler(env), "counter_examples", true);
    // Written models keep their expressions whole.
    OptsHandler_set_bool_option_value(MarvoEnv_get_opts_handler(env), "daggifier_enabled", false);
  }

  // The verdict of an LTL formula (flattened) on a machine; 1 true, 0
  // false, -1 no verdict; *trace gets the counterexample's number.
  int ltl_verdict(BddFsm_ptr m, SexpFsm_ptr s, node_ptr formula, int* trace = nullptr) {
    McSpec spec = this->spec(formula, "LTL");
    if (!guarded([&] { Ltl_check_ltl_spec_on(env, m, s, &spec); })) return -1;
    if (trace != nullptr) *trace = spec.trace;
    if (!spec.checked) return -1;
    return spec.status == 2 ? 1 : 0;
  }
  // Whether AG formula holds in the initial states of m.
  bool invariant_holds(BddFsm_ptr m, BddEnc_ptr e, node_ptr formula) {
    bdd_handle s = nullptr;
    if (!guarded([&] { s = eval_ctl_spec(m, e, op(AG, formula), Nil); })) return false;
    bdd_handle init = BddFsm_get_init(m);
    const bool ok = bdd_entailed(dd, init, s);
    bdd_free(dd, s);
    bdd_free(dd, init);
    return ok;
  }
  // The statuses of the model's LTL properties after the check pipeline
  // with the steps (codes, in order); empty after a failure.
  std::vector<Prop_Status> pipeline_statuses(const std::string& model, const std::vector<int>& codes) {
    restart();
    if (!load(model)) {
      ADD_FAILURE() << problems;
      return {};
    }
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
    // Flattening fills the database already; a model read otherwise is
    // filled here.
    if (PropDbAccessor_get_prop_at_index(db, 0) == nullptr &&
        !guarded([&] { PropDbAccessor_fill(db, st, Nil, Nil, FlatHierarchy_get_ltlspec(flat()), Nil, Nil); })) {
      return {};
    }
    node_ptr steps = Nil;
    for (size_t i = codes.size(); i-- > 0;) steps = NodeMgr_cons(nodes, NODE_FROM_INT(codes[i]), steps);
    if (!guarded([&] { Simp_check_ltlspec(env, nullptr, steps); })) return {};
    // The environment's own machine is left in place.
    EXPECT_EQ(MarvoEnv_get_value(env, ENV_SEXP_FSM), sexp);
    std::vector<Prop_Status> out;
    for (int i = 0; PropDbAccessor_get_prop_at_index(db, i) != nullptr; ++i) {
      out.push_back(Prop_get_status(PropDbAccessor_get_prop_at_index(db, i)));
    }
    return out;
  }

  // The valuations of the named variables (booleans b*, others 0..3) met
  // in the reachable states of the loaded model.
  std::set<std::string> reachable_on(const std::vector<std::string>& names) {
    std::set<std::string> out;
    bdd_handle reach = BddFsm_get_reachable_states(fsm);
    std::vector<int> at(names.size(), 0);
    while (true) {
      node_ptr cube = T();
      std::string key;
      for (size_t i = 0; i < names.size(); ++i) {
        node_ptr value = names[i][0] == 'b' ? (at[i] != 0 ? T() : F()) : num(at[i]);
        cube = op(AND, cube, op(EQUAL, qualified(names[i]), value));
        key += names[i] + "=" + std::to_string(at[i]) + " ";
      }
      bdd_handle here = BddEnc_expr_to_bdd(enc, cube, Nil);
      bdd_handle both = bdd_and(dd, reach, here);
      if (!bdd_is_false(dd, both)) out.insert(key);
      bdd_free(dd, both);
      bdd_free(dd, here);
      size_t i = 0;
      while (i < names.size() && ++at[i] == (names[i][0] == 'b' ? 2 : 4)) at[i++] = 0;
      if (i == names.size()) break;
    }
    bdd_free(dd, reach);
    return out;
  }
};

#endif
