// A model read from text, flattened and built into the environment's
// encodings and a BDD machine, with its CTL, LTL and COMPUTE properties in
// core form, verdict records for the verifiers, and the output stream
// captured. No BDD may stay referenced after a test.
#ifndef TELD_TESTS_CHECKER_CORE_MC_MC_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_MC_MC_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/compile/flat_model_fixture.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/wff/ExprMgr.h"

class McTest : public FlatModelTest {
 protected:
  void TearDown() override {
    release_machine();
    FlatModelTest::TearDown();
  }

  // Destroys the machines and the encodings; nothing may be left
  // referenced then.
  void release_machine() {
    for (Prop_ptr p : props_made) Prop_destroy(p);
    props_made.clear();
    if (MarvoEnv_get_value(env, ENV_BDD_FSM) == fsm) MarvoEnv_remove_value(env, ENV_BDD_FSM);
    if (MarvoEnv_get_value(env, ENV_SEXP_FSM) == sexp) MarvoEnv_remove_value(env, ENV_SEXP_FSM);
    if (fsm != nullptr) BddFsm_destroy(fsm);
    if (sexp != nullptr) SexpFsm_destroy(sexp);
    fsm = nullptr;
    sexp = nullptr;
    if (dd != nullptr) {
      Enc_quit_encodings(env);
      EXPECT_EQ(dd_checkzeroref(dd), 0) << "diagrams left referenced";
      dd = nullptr;
    }
  }

  // Reads, flattens and builds; false (with the errors in `problems`) when
  // the model is refused. Without bdd_machine only the scalar machine is
  // built (a model over infinite domains has no BDD machine).
  bool load(const std::string& model, bool bdd_machine = true) {
    int status = -1;
    if (!ErrorMgr_protect(errmgr, [&] { status = flatten(model); })) status = -1;
    problems = err_text();
    if (status != 0) return false;
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    BoolEnc_ptr bool_enc = static_cast<BoolEnc_ptr>(MarvoEnv_get_value(env, ENV_BOOL_ENCODER));
    enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(BASE_ENC(bool_enc), "model");
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    dd = BddEnc_get_dd_manager(enc);
    FsmBuilder_ptr builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
    sexp = FsmBuilder_create_scalar_sexp_fsm(builder, flat(), FlatHierarchy_get_vars(flat()));
    if (bdd_machine) fsm = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_MONOLITHIC);
    symbols = SexpFsm_get_symbols_list(sexp);
    return true;
  }

  // The properties of one section in core form, in source order.
  std::vector<node_ptr> props(node_ptr list) {
    std::vector<node_ptr> out;
    for (node_ptr l = list; l != Nil; l = cdr(l)) {
      node_ptr core = Nil;
      if (!ErrorMgr_protect(errmgr, [&] { core = Compile_FlattenSexp(st, car(car(l)), Nil); })) {
        ADD_FAILURE() << "flattening a property: " << err_text();
      }
      out.push_back(core);
    }
    return out;
  }
  std::vector<node_ptr> ctl_props() { return props(FlatHierarchy_get_spec(flat())); }
  std::vector<node_ptr> ltl_props() { return props(FlatHierarchy_get_ltlspec(flat())); }
  std::vector<node_ptr> compute_props() { return props(FlatHierarchy_get_compute(flat())); }

  static void print_formula(OStream_ptr out, void* arg) {
    McTest* self = static_cast<McTest*>(arg);
    OStream_printf(out, "%s", self->text_of(self->printing).c_str());
  }
  // A verdict record of formula whose text prints as the formula does.
  McSpec spec(node_ptr formula, const char* kind = "CTL") {
    printing = formula;
    McSpec s{};
    s.formula = formula;
    s.kind = kind;
    s.print = &McTest::print_formula;
    s.print_arg = this;
    return s;
  }

  // A property of the formula over the fixture's machines, which become
  // the environment's.
  Prop_ptr property(node_ptr formula, PropType type) {
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    Prop_ptr p = Prop_create_partial(env, formula, type);
    props_made.push_back(p);
    return p;
  }

  TraceMgr_ptr traces() { return static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR)); }
  Trace_ptr trace_of(const McSpec& s) {
    return s.trace > 0 ? TraceMgr_get_trace_at_index(traces(), s.trace - 1) : nullptr;
  }

  // Runs body in a protected region; a fatal report fails the test with
  // the error text.
  template <typename Body>
  bool guarded(Body&& body) {
    if (ErrorMgr_protect(errmgr, body)) return true;
    ADD_FAILURE() << "fatal report: " << err_text();
    return false;
  }

  // The set of a formula (referenced; FALSE after a fatal report).
  bdd_handle eval(node_ptr formula) {
    bdd_handle r = nullptr;
    if (!guarded([&] { r = eval_ctl_spec(fsm, enc, formula, Nil); })) r = bdd_false(dd);
    return r;
  }
  bool holds_initially(node_ptr formula) {
    bdd_handle s = eval(formula);
    bdd_handle init = BddFsm_get_init(fsm);
    const bool ok = bdd_entailed(dd, init, s);
    bdd_free(dd, s);
    bdd_free(dd, init);
    return ok;
  }

  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  node_ptr num(int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil); }
  node_ptr T() { return ExprMgr_true(static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER))); }
  node_ptr F() { return ExprMgr_false(static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER))); }

  std::string problems;
  BddEnc_ptr enc = nullptr;
  DDMgr_ptr dd = nullptr;
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr fsm = nullptr;
  NodeList_ptr symbols = nullptr;
  node_ptr printing = Nil;
  std::vector<Prop_ptr> props_made;
};

#endif
