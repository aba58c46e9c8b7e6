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
