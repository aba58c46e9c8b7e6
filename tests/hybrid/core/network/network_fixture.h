// A whole core environment with processes named p, q, r, ... whose event
// variables are declared in the symbol table, and builders of SYNC and
// WEAK constraints between them.
#ifndef TELD_TESTS_HYBRID_CORE_NETWORK_NETWORK_FIXTURE_H
#define TELD_TESTS_HYBRID_CORE_NETWORK_NETWORK_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/whole_env_fixture.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"

// Supplies network tests with a symbol table layer and with builders for names, constraints, lists
// and event equalities. SetUp must run first, because st, layer and em are taken from the fresh
// environment and the builders use them. A test calls events for a process before using
// constraints over it, then passes the nodes to the matrix or network under test.
class NetworkTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    st = MarvoEnv_get_symb_table(env);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    em = MarvoEnv_get_expr_mgr(env);
  }

  // The full name of a process (as the flattener writes it).
  node_ptr proc(const char* name) { return op(DOT, Nil, atom(name)); }
  node_ptr var_of(const char* process, const char* name) { return op(DOT, proc(process), atom(name)); }
  // Declares the process's event variable over the given events.
  void events(const char* process, const std::vector<std::string>& values) {
    node_ptr list = Nil;
    // Consing puts each value in front, so going backwards keeps the given order: for {a, b}, b
    // goes in first and a ends up at the head.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
      // Processes may share event names, and a constant is declared once per table, so a name that
      // is already known is skipped.
      if (!SymbTable_is_symbol_constant(st, atom(it->c_str()))) SymbLayer_declare_constant(layer, atom(it->c_str()));
      list = NodeMgr_cons(nodes, atom(it->c_str()), list);
    }
    SymbLayer_declare_input_var(layer, brelan_utils_get_event_var(env, proc(process)),
                                SymbType_create(env, TAG_ENUM, list));
  }
  node_ptr sync(const char* p1, const char* p2, const char* e1, const char* e2, node_ptr condition = Nil) {
    return brelan_expr_sync(env, proc(p1), proc(p2), atom(e1), atom(e2), condition);
  }
  node_ptr weak(const char* p1, const char* p2, const char* e1, const char* e2, node_ptr g1, node_ptr g2) {
    // The events and guards go into a nested can-do element, not directly into the weak
    // constraint.
    return brelan_expr_weak_sync(env, proc(p1), proc(p2), brelan_expr_can_do_elem(env, atom(e1), atom(e2), g1, g2),
                                 Nil);
  }
  Olist_ptr list_of(const std::vector<node_ptr>& nodes_) {
    // The caller owns the new list and has to destroy it.
    Olist_ptr l = Olist_create();
    for (node_ptr n : nodes_) Olist_append(l, n);
    return l;
  }
  node_ptr event_eq(const char* process, node_ptr event) {
    return ExprMgr_equal(em, brelan_utils_get_event_var(env, proc(process)), event, nullptr);
  }

  template <typename Body>
  bool guarded(Body body) {
    // True when the body ran to its end, false when an error report left it early.
    return ErrorMgr_protect(errmgr, body);
  }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  ExprMgr_ptr em = nullptr;
};

#endif
