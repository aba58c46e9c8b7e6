// A model read from text and flattened, whose hierarchy is handed to a
// requirements-analysis proxy while the environment holds a table and
// hierarchy of its own in its place; requirements parsed from text; the
// environment's entries to compare before and after a check; witnesses
// replayed by the BDD complete trace executor and LTL formulas evaluated
// on a trace's lasso.
#ifndef TELD_TESTS_HYBRID_CORE_REQAN_REQAN_FIXTURE_H
#define TELD_TESTS_HYBRID_CORE_REQAN_REQAN_FIXTURE_H

#include <map>
#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/flat_model_fixture.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BDDTraceExecutor.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/bmc/bmc.h"
#include "extension/core/reqan/reqan.h"
#include "hybrid/core/reqan/ReqanProxy.h"

class ReqanTest : public FlatModelTest {
 protected:
  void SetUp() override {
    FlatModelTest::SetUp();
    set_keep_single_value_vars(opts);
  }
  void TearDown() override {
    for (Prop_ptr p : made) Prop_destroy(p);
    made.clear();
    if (proxy != nullptr) ReqanProxy_destroy(proxy);
    proxy = nullptr;
    for (Set_t s : sets) Set_ReleaseSet(s);
    sets.clear();
    // The model's table goes back to the environment, which destroys it
    // at its end, after the traces that name it.
    if (model_st != nullptr) {
      FlatHierarchy_destroy(static_cast<FlatHierarchy_ptr>(MarvoEnv_remove_value(env, ENV_FLAT_HIERARCHY)));
      SymbTable_destroy(static_cast<SymbTable_ptr>(MarvoEnv_remove_value(env, ENV_SYMB_TABLE)));
      MarvoEnv_set_value(env, ENV_SYMB_TABLE, model_st);
      model_st = nullptr;
    }
    FlatModelTest::TearDown();
  }

  // Reads and flattens the model and makes a proxy of its hierarchy; the
  // environment gets a fresh table and an empty hierarchy of its own in
  // place of the model's.
  bool make_proxy(const std::string& model, bool empty = false) {
    int status = -1;
    if (!ErrorMgr_protect(errmgr, [&] { status = flatten(model); }) || status != 0) {
      ADD_FAILURE() << "model refused: " << err_text();
      return false;
    }
    FlatHierarchy_ptr fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_remove_value(env, ENV_FLAT_HIERARCHY));
    model_st = static_cast<SymbTable_ptr>(MarvoEnv_remove_value(env, ENV_SYMB_TABLE));
    SymbTable_ptr outer = SymbTable_create(env);
    MarvoEnv_set_value(env, ENV_SYMB_TABLE, outer);
    MarvoEnv_set_value(env, ENV_FLAT_HIERARCHY, FlatHierarchy_create(outer));
    proxy = ReqanProxy_create(env, fh, REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_LTL, empty, false);
    return true;
  }

  // A requirement of the kind over the model's names.
  Prop_ptr req(const char* text, PropType type = Prop_Ltl) {
    Prop_ptr parsed = Prop_create_from_string(env, text, type);
    if (parsed == nullptr) {
      ADD_FAILURE() << "does not parse: " << text << " " << err_text();
      return nullptr;
    }
    node_ptr flat = Nil;
    if (!ErrorMgr_protect(errmgr, [&] { flat = Compile_FlattenSexp(model_st, Prop_get_expr(parsed), Nil); })) {
      ADD_FAILURE() << "does not flatten: " << text << " " << err_text();
    }
    Prop_destroy(parsed);
    Prop_ptr p = Prop_create_partial(env, flat, type);
    made.push_back(p);
    return p;
  }
  Set_t set_of(std::initializer_list<Prop_ptr> props) {
    Set_t s = Set_MakeEmpty();
    for (Prop_ptr p : props) s = Set_AddMember(s, p);
    sets.push_back(s);
    return s;
  }
  Set_t reqs(std::initializer_list<const char*> texts) {
    Set_t s = Set_MakeEmpty();
    for (const char* t : texts) s = Set_AddMember(s, req(t));
    sets.push_back(s);
    return s;
  }
  // A result property, destroyed with the test.
  Prop_ptr keep(Prop_ptr p) {
    if (p != nullptr) made.push_back(p);
    return p;
  }

  // The entries a proxy takes over, in one snapshot.
  std::vector<void*> slots() {
    std::vector<void*> out;
    for (const char* key :
         {ENV_SYMB_TABLE, ENV_FLAT_HIERARCHY, ENV_SEXP_FSM, ENV_BOOL_FSM, ENV_BDD_FSM, ENV_BE_FSM, ENV_BOOL_ENCODER,
          ENV_BDD_ENCODER, ENV_BE_ENCODER, ENV_ZOLT_ENCODER, ENV_DD_MGR, ENV_DD_VARS_HANDLER}) {
      out.push_back(MarvoEnv_get_value(env, key));
    }
    return out;
  }

  TraceMgr_ptr traces() { return static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR)); }
  Trace_ptr trace_of(Prop_ptr p) {
    const int n = Prop_get_trace(p);
    return n > 0 ? TraceMgr_get_trace_at_index(traces(), n - 1) : nullptr;
  }

  // Whether the trace is an execution of the model installed by the
  // proxy, replayed by the BDD complete executor over a BDD machine built
  // here from the proxy's scalar machine (or an unconstrained one).
  bool replays(Trace_ptr t, bool unconstrained = false) {
    BddEnc_ptr enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    FsmBuilder_ptr builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
    FlatHierarchy_ptr fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(env, ENV_FLAT_HIERARCHY));
    FlatHierarchy_ptr none = FlatHierarchy_create(model_st);
    SexpFsm_ptr sexp =
        FsmBuilder_create_scalar_sexp_fsm(builder, unconstrained ? none : fh, FlatHierarchy_get_vars(fh));
    BddFsm_ptr fsm = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_MONOLITHIC);
    BDDCompleteTraceExecutor_ptr exec = BDDCompleteTraceExecutor_create(fsm, enc);
    BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(exec), out->file());
    int steps = 0;
    const bool ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), t, &steps);
    BDDCompleteTraceExecutor_destroy(exec);
    BddFsm_destroy(fsm);
    SexpFsm_destroy(sexp);
    FlatHierarchy_destroy(none);
    return ok;
  }

  // ---- LTL on a lasso ------------------------------------------------------------------
  // The states of the trace as values of boolean variables; the loop start
  // (the first loopback step), -1 without one.
  struct Lasso {
    std::vector<std::map<node_ptr, bool>> states;  // the last equals states[loop]
    int loop = -1;
  };
  Lasso lasso_of(Trace_ptr t, const std::vector<const char*>& vars) {
    Lasso l;
    int k = 0;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++k) {
      std::map<node_ptr, bool> values;
      for (const char* v : vars) {
        node_ptr name = qualified(v);
        values[name] = Trace_step_get_value(t, s, name) == T();
      }
      l.states.push_back(values);
      if (l.loop < 0 && Trace_step_is_loopback(t, s)) l.loop = k;
    }
    // A single state looping on itself is not repeated in the trace.
    if (l.states.size() == 1 && l.loop == 0) l.states.push_back(l.states[0]);
    return l;
  }
  // The positions met from i, each once (the last state stands for the
  // loop start).
  static std::vector<int> path_from(const Lasso& l, int i) {
    std::vector<int> out;
    const int n = static_cast<int>(l.states.size()) - 1;
    std::vector<bool> seen(n, false);
    for (int p = i; !seen[p]; p = p + 1 < n ? p + 1 : l.loop) {
      seen[p] = true;
      out.push_back(p);
    }
    return out;
  }
  bool ltl_at(const Lasso& l, node_ptr f, int i) {
    const int n = static_cast<int>(l.states.size()) - 1;
    switch (node_get_type(f)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case DOT:
        return l.states[i].at(f);
      case CONTEXT:
        return ltl_at(l, cdr(f), i);
      case NOT:
        return !ltl_at(l, car(f), i);
      case AND:
        return ltl_at(l, car(f), i) && ltl_at(l, cdr(f), i);
      case OR:
        return ltl_at(l, car(f), i) || ltl_at(l, cdr(f), i);
      case IMPLIES:
        return !ltl_at(l, car(f), i) || ltl_at(l, cdr(f), i);
      case IFF:
        return ltl_at(l, car(f), i) == ltl_at(l, cdr(f), i);
      case OP_NEXT:
        return ltl_at(l, car(f), i + 1 < n ? i + 1 : l.loop);
      case OP_GLOBAL:
        for (int p : path_from(l, i)) {
          if (!ltl_at(l, car(f), p)) return false;
        }
        return true;
      case OP_FUTURE:
        for (int p : path_from(l, i)) {
          if (ltl_at(l, car(f), p)) return true;
        }
        return false;
      case UNTIL:
        for (int p : path_from(l, i)) {
          if (ltl_at(l, cdr(f), p)) return true;
          if (!ltl_at(l, car(f), p)) return false;
        }
        return false;
      default:
        ADD_FAILURE() << "kind " << node_get_type(f);
        return false;
    }
  }
  // Whether f holds on the trace's lasso; a trace without one fails.
  testing::AssertionResult holds_on_lasso(Trace_ptr t, node_ptr f, const std::vector<const char*>& vars) {
    Lasso l = lasso_of(t, vars);
    if (l.loop < 0 || l.states.size() < 2) return testing::AssertionFailure() << "no lasso";
    if (l.states.back() != l.states[l.loop])
      return testing::AssertionFailure() << "the last state is not the loop start";
    if (!ltl_at(l, f, 0)) return testing::AssertionFailure() << "the formula fails on the lasso";
    return testing::AssertionSuccess();
  }

  node_ptr T() { return ExprMgr_true(static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER))); }

  ReqanProxy_ptr proxy = nullptr;
  SymbTable_ptr model_st = nullptr;
  std::vector<Prop_ptr> made;
  std::vector<Set_t> sets;
};

#endif
