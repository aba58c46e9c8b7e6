// A whole core environment with a layer "model" of the environment's symbol
// table, the global boolean and BDD encodings, the environment's FSM
// builder, and builders of variables, expressions and flat hierarchies in
// model form (variables DOT(Nil, ATOM name), integer enumerations 0..n-1).
#ifndef TELD_TESTS_CHECKER_CORE_FSM_SEXP_FSM_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_FSM_SEXP_FSM_FIXTURE_H

#include <set>
#include <string>
#include <vector>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/whole_env_fixture.h"
#include "checker/core/wff/ExprMgr.h"

class SexpFsmTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    em = EXPR_MGR(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
    dd = static_cast<DDMgr_ptr>(MarvoEnv_get_value(env, ENV_DD_MGR));
    builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    saved_line = marvo_yylineno;
  }
  void TearDown() override {
    for (FlatHierarchy_ptr fh : hierarchies) FlatHierarchy_destroy(fh);
    for (SexpFsm_ptr fsm : machines) SexpFsm_destroy(fsm);
    for (bdd_handle b : pool) bdd_free(dd, b);
    for (Set_t s : sets) Set_ReleaseSet(s);
    marvo_yylineno = saved_line;
    WholeEnvTest::TearDown();
  }

  // ---- Variables and expressions ----------------------------------------------------
  node_ptr var(const std::string& name) { return op(DOT, Nil, atom(name.c_str())); }
  SymbType_ptr boolean() { return SymbType_create(env, TAG_BOOLEAN, Nil); }
  // The integer enumeration 0 .. n-1.
  SymbType_ptr enumeration(int n) {
    node_ptr values = Nil;
    for (int k = n - 1; k >= 0; --k) values = op(CONS, num(k), values);
    return SymbType_create(env, TAG_ENUM, values);
  }
  node_ptr state_var(const std::string& name, SymbType_ptr type = nullptr) {
    node_ptr v = var(name);
    SymbLayer_declare_state_var(layer, v, type != nullptr ? type : boolean());
    return v;
  }
  node_ptr input_var(const std::string& name, SymbType_ptr type = nullptr) {
    node_ptr v = var(name);
    SymbLayer_declare_input_var(layer, v, type != nullptr ? type : boolean());
    return v;
  }
  node_ptr T() { return ExprMgr_true(em); }
  node_ptr F() { return ExprMgr_false(em); }
  node_ptr next(node_ptr e) { return op(NEXT, e); }
  node_ptr init_of(node_ptr v) { return op(SMALLINIT, v); }
  node_ptr eq(node_ptr a, node_ptr b) { return op(EQUAL, a, b); }
  // Unsimplified connectives, so that tests control the shape.
  node_ptr conj(node_ptr a, node_ptr b) { return op(AND, a, b); }
  node_ptr disj(node_ptr a, node_ptr b) { return op(OR, a, b); }
  node_ptr neg(node_ptr a) { return op(NOT, a); }
  node_ptr ite(node_ptr c, node_ptr a, node_ptr b) { return op(IFTHENELSE, op(COLON, c, a), b); }

  // The conjuncts of e, left to right (AND nodes split, TRUE dropped).
  std::vector<node_ptr> conjuncts(node_ptr e) {
    std::vector<node_ptr> out;
    std::vector<node_ptr> stack;
    if (e != Nil) stack.push_back(e);
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (node_get_type(n) == AND) {
        stack.push_back(cdr(n));
        stack.push_back(car(n));
      } else if (n != T()) {
        out.push_back(n);
      }
    }
    return out;
  }
  int occurrences(node_ptr e, node_ptr conjunct) {
    int n = 0;
    for (node_ptr c : conjuncts(e)) n += c == conjunct ? 1 : 0;
    return n;
  }
  std::string show(node_ptr n) {
    char* text = sprint_node(MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string s = text != nullptr ? text : "<null>";
    MMfree(text);
    return s;
  }

  // ---- Hierarchies, machines and encodings ------------------------------------------
  // A hierarchy over the table with the given variables (destroyed at the
  // end of the test).
  FlatHierarchy_ptr hierarchy(const std::vector<node_ptr>& vars) {
    FlatHierarchy_ptr fh = FlatHierarchy_create(st);
    for (node_ptr v : vars) FlatHierarchy_add_var(fh, v);
    hierarchies.push_back(fh);
    return fh;
  }
  Set_t set_of(const std::vector<node_ptr>& vars) {
    Set_t s = Set_MakeEmpty();
    for (node_ptr v : vars) s = Set_AddMember(s, v);
    sets.push_back(s);
    return s;
  }
  SexpFsm_ptr kept(SexpFsm_ptr fsm) {
    machines.push_back(fsm);
    return fsm;
  }
  // The global encodings with layer "model" committed to both (to the
  // boolean one only when bdd_too is false).
  BddEnc_ptr encode(bool bdd_too = true) {
    if (!MarvoEnv_has_value(env, ENV_BOOL_ENCODER)) Enc_init_bool_encoding(env);
    if (!MarvoEnv_has_value(env, ENV_BDD_ENCODER)) Enc_init_bdd_encoding(env, nullptr);
    bool_enc = static_cast<BoolEnc_ptr>(MarvoEnv_get_value(env, ENV_BOOL_ENCODER));
    enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    if (!BaseEnc_layer_occurs(BASE_ENC(bool_enc), "model")) BaseEnc_commit_layer(BASE_ENC(bool_enc), "model");
    if (bdd_too && !BaseEnc_layer_occurs(BASE_ENC(enc), "model")) BaseEnc_commit_layer(BASE_ENC(enc), "model");
    return enc;
  }
  bdd_handle keep(bdd_handle b) {
    pool.push_back(b);
    return b;
  }
  bdd_handle bdd_of(node_ptr e) { return keep(BddEnc_expr_to_bdd(enc, e, Nil)); }
  bdd_handle bdd_and_of(bdd_handle a, bdd_handle b) { return keep(bdd_and(dd, a, b)); }
  // The relations of a list, in order (kept).
  std::vector<bdd_handle> relations(ClusterList_ptr l) {
    std::vector<bdd_handle> out;
    ClusterListIterator_ptr it;
    CLUSTER_LIST_FOREACH(l, it) out.push_back(keep(Cluster_get_trans(ClusterList_get_cluster(l, it))));
    return out;
  }

  // Runs body in a protected region; true when a fatal report ended it.
  template <typename Body>
  bool reports(Body&& body) {
    return !ErrorMgr_protect(errmgr, body);
  }

  SymbTable_ptr st = nullptr;
  ExprMgr_ptr em = nullptr;
  DDMgr_ptr dd = nullptr;
  FsmBuilder_ptr builder = nullptr;
  SymbLayer_ptr layer = nullptr;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr enc = nullptr;
  int saved_line = 0;
  std::vector<FlatHierarchy_ptr> hierarchies;
  std::vector<SexpFsm_ptr> machines;
  std::vector<bdd_handle> pool;
  std::vector<Set_t> sets;
};

#endif
