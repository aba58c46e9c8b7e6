// A whole core environment with the layer "model" committed to the global
// boolean, BDD and BE encodings, the logger on a file the tests read, BE
// machines made from boolean machines, and an evaluator of booleanised
// expressions and of the temporal formulas read back from BEs over timed
// boolean values.
#ifndef TELD_TESTS_CHECKER_CORE_BMC_BMC_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_BMC_BMC_FIXTURE_H

#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/bmc/bmcCheck.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp_fsm_fixture.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/rbc/rbc_fixture.h"
#include "teld_test_capture.h"

class BmcTest : public SexpFsmTest {
 protected:
  void SetUp() override {
    SexpFsmTest::SetUp();
    Logger_quit(env);
    MarvoEnv_set_value(env, ENV_LOGGER, Logger_create(log.give()));  // closes the file
  }
  void TearDown() override {
    for (BeFsm_ptr fsm : be_machines) BeFsm_destroy(fsm);
    SexpFsmTest::TearDown();
  }

  node_ptr frozen_var(const std::string& name, SymbType_ptr type = nullptr) {
    node_ptr v = var(name);
    SymbLayer_declare_frozen_var(layer, v, type != nullptr ? type : boolean());
    return v;
  }

  // The boolean and BDD encodings, then the BE encoding, with "model"
  // committed to each: declare every variable first.
  BeEnc_ptr be_encode() {
    encode();
    if (!MarvoEnv_has_value(env, ENV_BE_ENCODER)) Enc_init_be_encoding(env);
    be_enc = BE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER));
    if (!BaseEnc_layer_occurs(BASE_ENC(be_enc), "model")) BaseEnc_commit_layer(BASE_ENC(be_enc), "model");
    be = BeEnc_get_be_manager(be_enc);
    return be_enc;
  }

  be_ptr conv(node_ptr e) { return Bmc_Conv_Bexp2Be(be_enc, e); }
  be_ptr untimed(node_ptr name) { return BeEnc_name_to_untimed(be_enc, name); }
  be_ptr timed(node_ptr name, int t) { return BeEnc_name_to_timed(be_enc, name, t); }
  be_ptr at(be_ptr e, int t) { return BeEnc_untimed_expr_to_timed(be_enc, e, t); }
  be_ptr be_and(be_ptr a, be_ptr b) { return Be_And(be, a, b); }

  // The BE machine of the boolean machine of a hierarchy (destroyed at the
  // end of the test); null when a report ended the construction.
  BeFsm_ptr be_machine(FlatHierarchy_ptr fh, const std::vector<node_ptr>& vars) {
    BeFsm_ptr fsm = nullptr;
    if (reports([&] {
          BoolSexpFsm_ptr bfsm = FsmBuilder_create_boolean_sexp_fsm(builder, fh, set_of(vars), enc, nullptr);
          kept(SEXP_FSM(bfsm));
          fsm = BeFsm_create_from_sexp_fsm(be_enc, bfsm);
        })) {
      return nullptr;
    }
    be_machines.push_back(fsm);
    return fsm;
  }

  // What the logger wrote since the last call.
  std::string take_log() { return log.take(); }

  // Number of entries of the conversion cache.
  int cache_size() {
    if (be_enc == nullptr) return 0;
    hash_ptr h = SymbTable_get_handled_hash_ptr(st, BeEnc_get_conversion_cache_name(be_enc), nullptr, nullptr, nullptr,
                                                nullptr, SymbTable_clear_handled_remove_action_hash, nullptr);
    int n = 0;
    assoc_foreach(
        h,
        [](void*, void*, void* arg) -> st_retval {
          ++*static_cast<int*>(arg);
          return ST_CONTINUE;
        },
        &n);
    return n;
  }

  // ---- Evaluation over timed values ---------------------------------------------------
  // Values of variables at times: value(name, time). Frozen variables are
  // asked at time 0.
  using Values = std::function<bool(node_ptr, int)>;

  // A booleanised expression over boolean variables, its current-state,
  // frozen and input variables at time t and next-state variables at t+1;
  // a FAILURE reads as TRUE, as in the conversion.
  bool eval_bexp(node_ptr e, int t, const Values& v) {
    if (e == Nil) return true;
    switch (node_get_type(e)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case NUMBER:
        return node_get_int(e) != 0;
      case FAILURE:
        return true;
      case DOT:
      case BIT:
      case ARRAY:
        return v(e, SymbTable_is_symbol_frozen_var(st, e) ? 0 : t);
      case NEXT:
        return v(car(e), SymbTable_is_symbol_frozen_var(st, car(e)) ? 0 : t + 1);
      case ATTIME:
        return eval_bexp(car(e), ExprMgr_attime_get_time(em, e), v);
      case NOT:
        return !eval_bexp(car(e), t, v);
      case AND:
      case CONS:
        return eval_bexp(car(e), t, v) && eval_bexp(cdr(e), t, v);
      case OR:
        return eval_bexp(car(e), t, v) || eval_bexp(cdr(e), t, v);
      case IMPLIES:
        return !eval_bexp(car(e), t, v) || eval_bexp(cdr(e), t, v);
      case IFF:
      case EQUAL:
      case ASSIGN:
      case XNOR:
        return eval_bexp(car(e), t, v) == eval_bexp(cdr(e), t, v);
      case XOR:
        return eval_bexp(car(e), t, v) != eval_bexp(cdr(e), t, v);
      case CASE:
      case IFTHENELSE:
        return eval_bexp(car(car(e)), t, v) ? eval_bexp(cdr(car(e)), t, v) : eval_bexp(cdr(e), t, v);
      default:
        ADD_FAILURE() << "kind " << node_get_type(e);
        return false;
    }
  }

  // A formula read back from a BE: X^t var is var at time t.
  bool eval_ltl(node_ptr e, const Values& v, int t = 0) {
    switch (node_get_type(e)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case OP_NEXT:
        return eval_ltl(car(e), v, t + 1);
      case DOT:
      case BIT:
      case ARRAY:
        return v(e, t);
      case NOT:
        return !eval_ltl(car(e), v, t);
      case AND:
        return eval_ltl(car(e), v, t) && eval_ltl(cdr(e), v, t);
      case OR:
        return eval_ltl(car(e), v, t) || eval_ltl(cdr(e), v, t);
      case IFF:
        return eval_ltl(car(e), v, t) == eval_ltl(cdr(e), v, t);
      default:
        ADD_FAILURE() << "kind " << node_get_type(e);
        return false;
    }
  }

  // A BE under values of its timed variables (an untimed one counts as time
  // 0, frozen ones at time 0 always).
  bool eval_be(be_ptr f, const Values& v) {
    return rbctest::eval_rbc(static_cast<RbcEdge>(Be_Manager_Be2Spec(be, f)), [&](int index) {
      node_ptr name = BeEnc_index_to_name(be_enc, BeEnc_index_to_untimed_index(be_enc, index));
      const int t = BeEnc_index_to_time(be_enc, index);
      return v(name, t < 0 ? 0 : t);
    });
  }

  BeEnc_ptr be_enc = nullptr;
  Be_Manager_ptr be = nullptr;
  TeldCapture log;
  std::vector<BeFsm_ptr> be_machines;
};

#endif
