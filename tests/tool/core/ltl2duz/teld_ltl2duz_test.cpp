// Tableaux of LTL formulas over a component's symbols: the written
// tableau model is read back in a plain environment and checked with the
// BDD LTL checker against the formula itself, on small random formulas
// with future and past operators.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/parser/parser_int.h"
#include "tool/core/ltl2duz/TeldLtl2Duz.h"
#include "teld_test_capture.h"
#include "tool/core/teld_spec_fixture.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

// A formula as a tree, built into the nodes of either environment.
struct L2dFormula {
  int kind;  // node kind; 0 for a variable
  int var;   // 0 a, 1 b
  std::shared_ptr<L2dFormula> left, right;
};
typedef std::shared_ptr<L2dFormula> L2dPtr;

L2dPtr l2d_random(std::mt19937& rng, int depth) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto f = std::make_shared<L2dFormula>();
  if (depth == 0 || pick(4) == 0) {
    f->kind = 0;
    f->var = pick(2);
    return f;
  }
  static const int kUnary[] = {NOT, OP_NEXT, OP_GLOBAL, OP_FUTURE, OP_PREC, OP_ONCE, OP_HISTORICAL};
  static const int kBinary[] = {AND, OR, UNTIL, SINCE, IFF};
  if (pick(2) == 0) {
    f->kind = kUnary[pick(7)];
    f->left = l2d_random(rng, depth - 1);
  } else {
    f->kind = kBinary[pick(5)];
    f->left = l2d_random(rng, depth - 1);
    f->right = l2d_random(rng, depth - 1);
  }
  return f;
}

template <typename Make>
node_ptr l2d_build(const L2dPtr& f, Make make, node_ptr a, node_ptr b) {
  if (f->kind == 0) return f->var == 0 ? a : b;
  node_ptr l = l2d_build(f->left, make, a, b);
  node_ptr r = f->right ? l2d_build(f->right, make, a, b) : Nil;
  return make(f->kind, l, r);
}

class TeldLtl2DuzTest : public McTest {
 protected:
  // The tableau of the formula over boolean a and b, written as a model.
  std::string tableau_model(const L2dPtr& f) {
    std::string text;
    cmp_struct_ptr held = cmps;
    parsed_tree = Nil;
    {
      TeldWorld w;
      w.set_option("teld_discrete_time", true);
      SymbTable_ptr st = TeldSymbTable_create(w.env);
      SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
      node_ptr a = w.top("a");
      node_ptr b = w.top("b");
      SymbLayer_declare_state_var(layer, a, SymbType_create(w.env, TAG_BOOLEAN, Nil));
      SymbLayer_declare_state_var(layer, b, SymbType_create(w.env, TAG_BOOLEAN, Nil));
      node_ptr formula = l2d_build(
          f, [&](int k, node_ptr l, node_ptr r) { return w.op(k, l, r); }, a, b);
      FlatHierarchy_ptr fh = nullptr;
      if (w.guarded([&] { fh = TeldLtl2Duz_ltl2duz(w.env, st, "tableau", formula, Nil); })) {
        const char* layers[] = {"model", "tableau", nullptr};
        text = teld_written_text(
            [&](std::FILE* file) { Compile_WriteFlattenModel(w.env, file, st, layers, "MODULE main", fh, false); });
        FlatHierarchy_destroy(fh);
      } else {
        ADD_FAILURE() << w.errors();
      }
      TeldSymbTable_destroy(st);
    }
    cmps = held;
    return text;
  }

  node_ptr formula(const L2dPtr& f) {
    return l2d_build(
        f, [&](int k, node_ptr l, node_ptr r) { return op(k, l, r); }, qualified("a"), qualified("b"));
  }

  bool holds(node_ptr formula) {
    McSpec verdict = spec(formula, "LTL");
    guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &verdict); });
    out_text();
    return verdict.checked && verdict.status == 2;
  }
  void reload(const std::string& model) {
    release_machine();
    restart();
    ASSERT_TRUE(load(model)) << problems << model;
  }
};

const char* const kL2dFree = "MODULE main\nVAR a : boolean; b : boolean;\n";

// On random formulas: every fair run of the tableau satisfies the formula,
// and for a probe formula p the tableau has a fair run satisfying p exactly
// when the formula and p hold together on some run of the free model.
TEST_F(TeldLtl2DuzTest, TheTableauHasExactlyTheRunsOfItsFormula) {
  std::mt19937 rng(20261217);
  int with_tableau = 0;
  for (int round = 0; round < 40; ++round) {
    const L2dPtr f = l2d_random(rng, 3);
    std::vector<L2dPtr> probes;
    for (int k = 0; k < 3; ++k) probes.push_back(l2d_random(rng, 2));
    const std::string model = tableau_model(f);
    if (model.find("VAR\n__TELD_") != std::string::npos) ++with_tableau;

    reload(kL2dFree);
    const node_ptr phi = formula(f);
    SCOPED_TRACE(text_of(phi));
    std::vector<bool> together;
    for (const L2dPtr& p : probes) together.push_back(!holds(op(NOT, op(AND, phi, formula(p)))));
    const bool satisfiable = !holds(op(NOT, phi));

    reload(model);
    EXPECT_TRUE(holds(formula(f))) << model;
    EXPECT_EQ(!holds(ExprMgr_false(static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER)))), satisfiable)
        << model;
    for (size_t k = 0; k < probes.size(); ++k) {
      const node_ptr p = formula(probes[k]);
      EXPECT_EQ(!holds(op(NOT, p)), together[k]) << text_of(p) << "\n" << model;
    }
  }
  // Most formulas are temporal: their tableaux declare "__TELD_" variables.
  EXPECT_GT(with_tableau, 20);
}

// While the tableau is built, its table is the environment's; the previous
// one is back afterwards, also when the formula names an unknown symbol.
TEST_F(TeldLtl2DuzTest, TheEnvironmentsSymbolTableIsPutBack) {
  cmp_struct_ptr held = cmps;
  parsed_tree = Nil;
  {
    TeldWorld w;
    w.set_option("teld_discrete_time", true);
    void* before = MarvoEnv_get_value(w.env, ENV_SYMB_TABLE);
    SymbTable_ptr st = TeldSymbTable_create(w.env);
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    SymbLayer_declare_state_var(layer, w.top("a"), SymbType_create(w.env, TAG_BOOLEAN, Nil));
    FlatHierarchy_ptr fh = nullptr;
    EXPECT_TRUE(w.guarded([&] { fh = TeldLtl2Duz_ltl2duz(w.env, st, "tableau", w.op(OP_FUTURE, w.top("a")), Nil); }));
    EXPECT_EQ(MarvoEnv_get_value(w.env, ENV_SYMB_TABLE), before);
    EXPECT_TRUE(SymbTable_is_layer_in_class(st, "tableau", "Artifacts Class"));
    if (fh != nullptr) FlatHierarchy_destroy(fh);
    EXPECT_FALSE(w.guarded([&] { fh = TeldLtl2Duz_ltl2duz(w.env, st, "tableau", w.op(OP_FUTURE, w.top("zz")), Nil); }));
    EXPECT_NE(w.errors(), "");
    EXPECT_EQ(MarvoEnv_get_value(w.env, ENV_SYMB_TABLE), before);
    TeldSymbTable_destroy(st);
  }
  cmps = held;
}

}  // namespace
