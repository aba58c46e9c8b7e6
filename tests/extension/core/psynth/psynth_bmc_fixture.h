// A model with three frozen parameters read into the BDD machines and the
// BE encoding, with the brute-force answer of a region: for every
// valuation the BDD LTL checker decides whether the property holds on
// every path that starts with it.
#ifndef TELD_TESTS_EXTENSION_CORE_PSYNTH_PSYNTH_BMC_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_PSYNTH_PSYNTH_BMC_FIXTURE_H

#include <map>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc_fixture.h"
#include "extension/core/aig/aig.h"
#include "extension/core/psynth/PSynthProblem.h"
#include "extension/core/psynth/ParamBmc.h"
#include "extension/core/psynth/PSynthResolver.h"
#include "extension/core/psynth/param.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// x follows p, y follows q; r only slows y down.
inline const char* kParamModel =
    "MODULE main\n"
    "FROZENVAR p : boolean; q : boolean; r : boolean;\n"
    "VAR x : boolean; y : boolean; z : boolean;\n"
    "ASSIGN\n"
    "  init(x) := FALSE; next(x) := x | p;\n"
    "  init(y) := FALSE; next(y) := (q & (x | !r)) | y;\n"
    "  init(z) := FALSE; next(z) := p ? !z : z;\n";

class ParamBmcTest : public McTest {
 protected:
  void TearDown() override {
    for (Olist_ptr l : lists) Olist_destroy(l);
    lists.clear();
    for (Prop_ptr p : props_made) Prop_destroy(p);
    props_made.clear();
    if (bool_fsm != nullptr) {
      MarvoEnv_remove_value(env, ENV_BOOL_FSM);
      BoolSexpFsm_destroy(bool_fsm);
      bool_fsm = nullptr;
    }
    if (zenc != nullptr) {
      MarvoEnv_remove_value(env, ENV_ZOLT_ENCODER);
      ZoltEnc_destroy(zenc);
      zenc = nullptr;
    }
    if (aig_started) Aig_quit(env);
    aig_started = false;
    McTest::TearDown();
  }
  // The model with every encoding the engines read: BE for SAT BMC,
  // boolean and BDD for the AIG translation, SMT for the SMT IC3 engine.
  bool load_be(const std::string& model) {
    if (!load(model)) return false;
    Enc_init_be_encoding(env);
    BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER)), "model");
    Aig_init(env);
    aig_started = true;
    bool_fsm = BoolSexpFsm_create_from_scalar_fsm(sexp, enc, SymbTable_get_layer(st, "model"));
    MarvoEnv_set_value(env, ENV_BOOL_FSM, bool_fsm);
    zenc = ZoltEnc_create(enc, true);
    BaseEnc_commit_layer(BASE_ENC(zenc), "model");
    MarvoEnv_set_value(env, ENV_ZOLT_ENCODER, zenc);
    return true;
  }
  node_ptr v(const char* name) { return qualified(name); }
  // LTL properties of kParamModel, each with a region of its own.
  std::vector<node_ptr> param_formulas() {
    node_ptr x = v("x"), y = v("y"), z = v("z");
    return {
        op(OP_GLOBAL, op(NOT, op(AND, x, y))),
        op(OP_FUTURE, y),
        op(OP_GLOBAL, op(IMPLIES, x, op(OP_FUTURE, y))),
        op(OP_GLOBAL, op(OP_FUTURE, z)),
        op(OP_GLOBAL, op(NOT, z)),
        op(OR, v("p"), op(OP_GLOBAL, op(NOT, y))),
        op(OP_FUTURE, op(OP_GLOBAL, op(NOT, z))),
    };
  }
  Olist_ptr list(const std::vector<node_ptr>& xs) {
    Olist_ptr l = Olist_create();
    for (node_ptr x : xs) Olist_append(l, x);
    lists.push_back(l);
    return l;
  }
  node_ptr cube_of(const std::vector<node_ptr>& params, unsigned bits) {
    node_ptr cube = T();
    for (size_t i = 0; i < params.size(); ++i) {
      node_ptr lit = (bits >> i) & 1U ? params[i] : op(NOT, params[i]);
      cube = op(AND, cube, lit);
    }
    return cube;
  }
  // The value of a formula over the parameters under a valuation.
  bool eval(node_ptr f, const std::vector<node_ptr>& params, unsigned bits) {
    switch (node_get_type(f)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case NOT:
        return !eval(car(f), params, bits);
      case AND:
        return eval(car(f), params, bits) && eval(cdr(f), params, bits);
      case OR:
        return eval(car(f), params, bits) || eval(cdr(f), params, bits);
      default:
        for (size_t i = 0; i < params.size(); ++i) {
          if (params[i] == f) return ((bits >> i) & 1U) != 0;
        }
        ADD_FAILURE() << "not a parameter: " << text_of(f);
        return false;
    }
  }
  // Whether the property holds on every path starting with the valuation,
  // by the BDD LTL checker.
  bool holds_under(node_ptr formula, const std::vector<node_ptr>& params, unsigned bits) {
    McSpec s = spec(op(IMPLIES, cube_of(params, bits), formula), "LTL");
    if (!guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &s); })) return false;
    out_text();
    return s.status == 2;
  }
  // The region of the search, null when there was none.
  node_ptr region(Prop_ptr prop, const std::vector<node_ptr>& params, ParamConfig config, bool* complete = nullptr) {
    node_ptr r = Nil;
    if (!guarded([&] { r = Param_compute_region_marked(env, prop, list(params), config, complete); })) return Nil;
    return r;
  }
  ParamConfig bmc_config(int monotonicity, bool layering) {
    ParamConfig c;
    Param_init_config(&c);
    c.engine = PSYNTH_ENGINE_BMC;
    c.complete = true;
    c.monotonicity = monotonicity;
    c.layering = layering;
    return c;
  }

  std::vector<Olist_ptr> lists;
  ZoltEnc_ptr zenc = nullptr;
  BoolSexpFsm_ptr bool_fsm = nullptr;
  bool aig_started = false;
};

#endif
