// A concrete model with its scalar machine and encodings, the extension
// layer started, and helpers on abstraction managers: making in a
// protected region, and the BDD of an abstract cube.
#ifndef TELD_TESTS_EXTENSION_CORE_ABSTRACTION_ABSTRACTION_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_ABSTRACTION_ABSTRACTION_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/dd/dd.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "extension/core/abstraction/AbstractionMgr.h"
#include "extension/core/abstraction/abstraction.h"
#include "extension/core/abstraction/zolt/AbstractionZolt.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zolt_enc_fixture.h"

class AbstractionTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    Tavox_Init(env);
    err_text();
  }
  void TearDown() override {
    for (AbstractionMgr_ptr m : mgrs) AbstractionMgr_destroy(m);
    mgrs.clear();
    if (bdd != nullptr) BddFsm_destroy(bdd);
    bdd = nullptr;
    if (sexp != nullptr) SexpFsm_destroy(sexp);
    sexp = nullptr;
    Tavox_Quit(env);
    ZoltEncTest::TearDown();
  }
  // Builds the model and its scalar machine over the layer "model".
  void model(const std::string& text) {
    build(text);
    SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
    SymbLayerIter iter;
    SymbLayer_gen_iter(layer, &iter, STT_VAR);
    Set_t vars = SymbLayer_iter_to_set(layer, iter);
    sexp = SexpFsm_create(flat(), vars);
    Set_ReleaseSet(vars);
  }
  // The concrete BDD machine of the model, which the BDD engine starts from.
  void bdd_machine() {
    auto builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
    bdd = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_MONOLITHIC);
  }
  AbstractionMgr_ptr manager() {
    mgrs.push_back(AbstractionMgr_create(env));
    return mgrs.back();
  }
  // Runs f in a protected region; the report's text, or "" when none.
  template <typename F>
  std::string report_of(F f) {
    const bool ok = ErrorMgr_protect(errmgr, f);
    const std::string text = err_text();
    return ok ? "" : (text.empty() ? "<report>" : text);
  }
  bool make(AbstractionMgr_ptr m, AbstractionOpts o) {
    // The BDD engine starts from the BDD machine, the others from the
    // scalar one.
    AbstractionMgr_set_input_mask(m, o.engine == ABSTRACTION_ENGINE_BDD ? 1 : 2);
    const std::string r = report_of([&] { AbstractionMgr_make_from_fsm(m, sexp, bdd, o); });
    EXPECT_EQ(r, "");
    return r.empty();
  }
  static AbstractionOpts with_method(int method) {
    AbstractionOpts o = Abstraction_get_default();
    o.zolt.engine = method;
    return o;
  }
  static MarvoEnv_ptr abs_env(AbstractionMgr_ptr m) { return AbstractionMgr_get_abstract_environment(m); }
  static BddFsm_ptr abs_fsm(AbstractionMgr_ptr m) {
    return static_cast<BddFsm_ptr>(MarvoEnv_get_value(abs_env(m), ENV_BDD_FSM));
  }
  static DDMgr_ptr abs_dd(AbstractionMgr_ptr m) { return MarvoEnv_get_dd_mgr(abs_env(m)); }
  // The abstract literal v = value (next(v) when next).
  static bdd_handle literal(AbstractionMgr_ptr m, node_ptr v, bool value, bool next) {
    MarvoEnv_ptr a = abs_env(m);
    ExprMgr_ptr aem = MarvoEnv_get_expr_mgr(a);
    node_ptr e = next ? ExprMgr_next(aem, v, MarvoEnv_get_symb_table(a)) : v;
    if (!value) e = ExprMgr_not(aem, e);
    return BddEnc_expr_to_bdd(MarvoEnv_get_bdd_enc(a), e, Nil);
  }
  // The conjunction of the literals (abstract variable, value, next).
  struct Lit {
    node_ptr var;
    bool value;
    bool next;
  };
  static bdd_handle cube(AbstractionMgr_ptr m, const std::vector<Lit>& lits) {
    DDMgr_ptr dd = abs_dd(m);
    bdd_handle c = bdd_true(dd);
    for (const Lit& l : lits) {
      bdd_handle b = literal(m, l.var, l.value, l.next);
      bdd_and_accumulate(dd, &c, b);
      bdd_free(dd, b);
    }
    return c;
  }

  std::vector<AbstractionMgr_ptr> mgrs;
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr bdd = nullptr;
};

#endif
