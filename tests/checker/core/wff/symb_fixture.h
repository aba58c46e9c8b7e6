// A formula environment with the symbol-table package and a table holding
// a small model: boolean state variables s, t, boolean inputs i, j, a
// frozen boolean f, integer state variables x, y, z, the constant c and the
// define d := i & s.
#ifndef TELD_TESTS_CHECKER_CORE_WFF_SYMB_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_WFF_SYMB_FIXTURE_H

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "wff_fixture.h"

class SymbEnvTest : public WffEnvTest {
 protected:
  void SetUp() override {
    WffEnvTest::SetUp();
    static const ExprSymbolQueries none{};
    ExprMgr_set_symbol_queries(em, &none);
    SymbTablePkg_init(env);
    st = SymbTable_create(env);
    model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    for (const char* n : {"s", "t"}) SymbLayer_declare_state_var(model, var(n), boolean());
    for (const char* n : {"i", "j"}) SymbLayer_declare_input_var(model, var(n), boolean());
    SymbLayer_declare_frozen_var(model, var("f"), boolean());
    for (const char* n : {"x", "y", "z"}) {
      SymbLayer_declare_state_var(model, var(n), SymbType_create(env, TAG_INTEGER, Nil));
    }
    SymbLayer_declare_constant(model, atom("c"));
    SymbLayer_declare_define(model, var("d"), Nil, op(AND, atom("i"), atom("s")));
  }
  void TearDown() override {
    SymbTable_destroy(st);
    SymbTablePkg_quit(env);
    WffEnvTest::TearDown();
  }
  SymbType_ptr boolean() { return SymbType_create(env, TAG_BOOLEAN, Nil); }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr model = nullptr;
};

#endif
