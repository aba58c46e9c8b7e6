// A whole core environment with the hybrid walkers registered (as the
// hybrid compile package does) beside the extension's dependency walker
// of the transcendental functions, one model layer, and builders of names,
// declarations and hybrid constraints.
#ifndef TELD_TESTS_HYBRID_CORE_COMPILE_COMPILE_FIXTURE_H
#define TELD_TESTS_HYBRID_CORE_COMPILE_COMPILE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/whole_env_fixture.h"
#include "hybrid/core/hybrid_names.h"
#include "extension/core/walkers/Transcendental.h"
#include "hybrid/core/compile/BrelanCompileWalkers.h"
#include "hybrid/core/utils/brelan_expr.h"

class BrelanCompileTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    st = MarvoEnv_get_symb_table(env);
    MasterNodeWalker_install(master(ENV_FLATTENER), NODE_WALKER(FlattenerBrelan_create(env)));
    MasterNodeWalker_install(master(ENV_DEPENDENCY), NODE_WALKER(DependencyBrelan_create(env)));
    MasterNodeWalker_install(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)),
                             NODE_WALKER(CheckerBrelan_create(env)));
    // As in the tool, sin(x) depends on x.
    TranscendentalDependencyPkg_init(env);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  }
  void TearDown() override {
    TranscendentalDependencyPkg_quit(env);
    MasterNodeWalker_uninstall(master(ENV_FLATTENER), BRELAN_FLATTENER_NAME);
    MasterNodeWalker_uninstall(master(ENV_DEPENDENCY), BRELAN_DEPENDENCY_NAME);
    MasterNodeWalker_uninstall(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)), BRELAN_CHECKER_NAME);
    WholeEnvTest::TearDown();
  }

  MasterNodeWalker_ptr master(const char* key) { return MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)); }

  // The full name a.b.c of a dotted path "a.b.c".
  node_ptr name(const std::string& path) { return hybrid_test_full_name(nodes, strings, path); }

  node_ptr var(const std::string& path, SymbType_ptr type) {
    SymbLayer_declare_state_var(layer, name(path), type);
    return name(path);
  }
  // An enumeration of symbolic constants, each declared as a constant.
  SymbType_ptr symbols(std::initializer_list<const char*> values) {
    node_ptr list = Nil;
    for (auto it = std::rbegin(values); it != std::rend(values); ++it) {
      if (!SymbTable_is_symbol_constant(st, atom(*it))) SymbLayer_declare_constant(layer, atom(*it));
      list = NodeMgr_cons(nodes, atom(*it), list);
    }
    return SymbType_create(env, TAG_ENUM, list);
  }
  SymbType_ptr real() { return SymbTablePkg_real_type(env); }
  SymbType_ptr integer() { return SymbTablePkg_integer_type(env); }
  SymbType_ptr boolean() { return SymbTablePkg_boolean_type(env); }
  SymbType_ptr continuous() { return SymbTablePkg_continuous_type(env); }

  node_ptr der(node_ptr e) { return op(BRELAN_DERIVATIVE, e); }

  template <typename Body>
  bool guarded(Body body) {
    return ErrorMgr_protect(errmgr, body);
  }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
};

#endif
