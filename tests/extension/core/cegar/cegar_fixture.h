// A concrete model installed in the environment (scalar machine, BDD
// machine when finite, properties in the database) with the extension
// layer started, and helpers that run the CEGAR loop and the independent
// checks its verdicts are compared with.
#ifndef TELD_TESTS_EXTENSION_CORE_CEGAR_CEGAR_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_CEGAR_CEGAR_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/abstraction/abstraction_fixture.h"
#include "extension/core/cegar/cegar.h"

class CegarTest : public AbstractionTest {
 protected:
  void TearDown() override {
    for (Prop_ptr p : props_made) Prop_destroy(p);
    props_made.clear();
    if (MarvoEnv_has_value(env, ENV_BDD_FSM) && MarvoEnv_get_value(env, ENV_BDD_FSM) == bdd) {
      MarvoEnv_remove_value(env, ENV_BDD_FSM);
    }
    if (MarvoEnv_has_value(env, ENV_SEXP_FSM) && MarvoEnv_get_value(env, ENV_SEXP_FSM) == sexp) {
      MarvoEnv_remove_value(env, ENV_SEXP_FSM);
    }
    if (bdd != nullptr) BddFsm_destroy(bdd);
    bdd = nullptr;
    AbstractionTest::TearDown();
  }

  // The model with its machines the environment's; the
  // BDD machine only for a finite model.
  void load(const std::string& text, bool finite) {
    model(text);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    if (finite) {
      bdd = FsmBuilder_create_bdd_fsm(MarvoEnv_get_fsm_builder(env), enc, sexp, TRANS_TYPE_MONOLITHIC);
      MarvoEnv_set_value(env, ENV_BDD_FSM, bdd);
    }
    set_counter_examples(opts);
  }

  AbstractionMgr_ptr mgr() { return static_cast<AbstractionMgr_ptr>(MarvoEnv_get_value(env, ABSTRACTION_MGR)); }
  Prop_ptr prop(int index) { return PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(env), index); }
  TraceMgr_ptr traces() { return MarvoEnv_get_trace_mgr(env); }

  // What one loop gave.
  struct Run {
    int result = -7;
    bool finished = false;  // no report unwound to the test
    Prop_Status status = Prop_NoStatus;
    std::string err;
    Trace_ptr trace = nullptr;  // the property's concrete counterexample
  };
  Run cegar(int index, unsigned max_iterations, unsigned method) {
    CegarOpts o = Cegar_get_default();
    o.refinement = method;
    Run r;
    r.finished = ErrorMgr_protect(errmgr, [&] { r.result = Cegar_loop(mgr(), index, max_iterations, o); });
    r.err = err_text();
    out_text();
    if (prop(index) == nullptr) return r;
    r.status = Prop_get_status(prop(index));
    if (r.status == Prop_False && Prop_get_trace(prop(index)) > 0) {
      r.trace = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(prop(index)) - 1);
    }
    return r;
  }

  // The verdict of BDD model checking of a copy of the property on the
  // concrete machine.
  Prop_Status bdd_verdict(int index) {
    Prop_ptr p = Prop_create_partial(env, Prop_get_expr(prop(index)), Prop_get_type(prop(index)));
    props_made.push_back(p);
    Prop_set_scalar_sexp_fsm(p, sexp);
    Prop_set_bdd_fsm(p, bdd);
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { Prop_verify(p); })) << err_text();
    out_text();
    return Prop_get_status(p);
  }

  // The printed predicates and mirrors of the manager, in order.
  std::vector<std::string> printed_list(NodeList_ptr l) {
    std::vector<std::string> out;
    for (ListIter it = NodeList_get_first_iter(l); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      out.push_back(text_of(static_cast<node_ptr>(NodeList_get_elem_at(l, it))));
    }
    return out;
  }
  std::vector<std::string> predicates() { return printed_list(abstractionmgr_get_predicates(mgr())); }
  std::vector<std::string> mirrors() { return printed_list(abstractionmgr_get_mirrors(mgr())); }
  static bool contains(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& e : v) {
      if (e == s) return true;
    }
    return false;
  }

  BddFsm_ptr bdd = nullptr;
  std::vector<Prop_ptr> props_made;
};

#endif
