// The SMT property rewriter: properties that need no rewriting come back as
// copies, invariants over inputs get monitors in a layer committed to the
// SMT encoders and removed at destruction on every path, and the rewritten
// invariant keeps the original's verdict.
#include <algorithm>
#include <memory>

#include "checker/core/enc/BaseEnc.h"
#include "checker/core/prob/prop/PropRewriter_private.h"
#include "extension/core/zoltrix/enc/ZoltPropRewriter.h"
#include "zolt_bmc_fixture.h"

namespace {

const char* const kRewriterModel =
    "MODULE main\n"
    "VAR x : boolean; n : integer;\n"
    "IVAR i : boolean;\n"
    "INIT !x & n = 0\n"
    "TRANS next(x) = i & next(n) = n + 1\n";

class ZoltPropRewriterTest : public ZoltBmcTest {
 protected:
  void TearDown() override {
    if (prop != nullptr) Prop_destroy(prop);
    prop = nullptr;
    ZoltBmcTest::TearDown();
  }
  // A property of the model over the test's FSM.
  void property(const char* text, PropType type) {
    node_ptr e = type == Prop_Ctl ? node(OP_GLOBAL, expr(text)) : expr(text);
    prop = Prop_create_partial(env, e, type);
    Prop_set_scalar_sexp_fsm(prop, fsm);
  }
  int layer_count() { return NodeList_get_length(SymbTable_get_layers(st)); }
  static SymbLayer_ptr layer_of(ZoltPropRewriter_ptr r) { return PROP_REWRITER(r)->layer; }
  bool artifact(const char* layer) {
    const std::vector<std::string>* names = SymbTable_get_class_layer_names(st, "Artifacts Class");
    return names != nullptr && std::find(names->begin(), names->end(), layer) != names->end();
  }
  // Whether the invariant of p fails within k steps of p's FSM.
  bool violated_within(Prop_ptr p, int k) {
    SexpFsm_ptr m = Prop_get_scalar_sexp_fsm(p);
    node_ptr bad = F();
    for (int t = 0; t <= k; ++t) bad = ExprMgr_or(em, bad, at(ExprMgr_not(em, Prop_get_expr(p)), t));
    return sat(ExprMgr_and(em, ZoltBmc_Model_GetPathWithInit(zenc, m, k), bad));
  }

  Prop_ptr prop = nullptr;
};

TEST_F(ZoltPropRewriterTest, PropertiesThatNeedNoRewritingAreCopied) {
  model(kRewriterModel);
  for (const auto& [text, type] : {std::pair{"x", Prop_Ctl}, std::pair{"x | n >= 0", Prop_Invar}}) {
    SCOPED_TRACE(text);
    property(text, type);
    const int layers = layer_count();
    ZoltPropRewriter_ptr r = ZoltPropRewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, false, zenc, nullptr);
    // The drivers' entry to the rewrite.
    Prop_ptr out = zolt_bmc_rewrite_ltl_prop(env, PROP_REWRITER(r), false);
    EXPECT_NE(out, prop);
    EXPECT_EQ(Prop_get_index(out), -1);
    EXPECT_EQ(Prop_get_expr(out), Prop_get_expr(prop));
    EXPECT_EQ(layer_of(r), nullptr);
    EXPECT_EQ(layer_count(), layers);
    Prop_Rewriter_update_original_property(PROP_REWRITER(r));
    ZoltPropRewriter_destroy(r);
    EXPECT_EQ(layer_count(), layers);
    Prop_destroy(prop);
    prop = nullptr;
  }
}

TEST_F(ZoltPropRewriterTest, InputsMoveIntoALayerOfTheEncodersThatLeavesWithTheRewriter) {
  model(kRewriterModel);
  ZoltEnc_ptr second = ZoltEnc_create(enc, true);
  BaseEnc_commit_layer(BASE_ENC(second), "model");
  property("x | !i", Prop_Invar);
  const int layers = layer_count();
  ZoltPropRewriter_ptr r = ZoltPropRewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, false, zenc, second);
  Prop_ptr out = Prop_Rewriter_rewrite(PROP_REWRITER(r));
  ASSERT_NE(layer_of(r), nullptr);
  const std::string name = SymbLayer_get_name(layer_of(r));
  EXPECT_TRUE(artifact(name.c_str()));
  for (BaseEnc_ptr e : {BASE_ENC(bool_enc), BASE_ENC(enc), BASE_ENC(zenc), BASE_ENC(second)}) {
    EXPECT_TRUE(BaseEnc_layer_occurs(e, name.c_str()));
  }
  EXPECT_EQ(Prop_get_type(out), Prop_Invar);
  EXPECT_FALSE(zolt_bmc_expr_has_input_vars(zenc, Prop_get_expr(out)));
  ASSERT_NE(Prop_get_scalar_sexp_fsm(out), nullptr);
  // The invariant fails on the first input TRUE, and so does its rewriting.
  EXPECT_TRUE(violated_within(out, 2));
  Prop_Rewriter_update_original_property(PROP_REWRITER(r));
  ZoltPropRewriter_destroy(r);
  for (BaseEnc_ptr e : {BASE_ENC(bool_enc), BASE_ENC(enc), BASE_ENC(zenc), BASE_ENC(second)}) {
    EXPECT_FALSE(BaseEnc_layer_occurs(e, name.c_str()));
  }
  EXPECT_FALSE(SymbTable_has_layer(st, name.c_str()));
  EXPECT_EQ(layer_count(), layers);
  ZoltEnc_destroy(second);
}

TEST_F(ZoltPropRewriterTest, RewrittenInvariantsKeepTheirVerdicts) {
  model(kRewriterModel);
  // Holds: an input TRUE makes x TRUE one step later, never earlier.
  const struct {
    const char* text;
    bool fails;
  } cases[] = {{"x | !i", true}, {"n = 0 -> !x", false}, {"next(x) = i", false}, {"next(n) != 3", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    property(c.text, Prop_Invar);
    ZoltPropRewriterGuard guard(ZoltPropRewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, false, zenc, nullptr));
    Prop_ptr out = Prop_Rewriter_rewrite(PROP_REWRITER(guard.get()));
    // Deferred monitors see a value one step late: one step more covers it.
    EXPECT_EQ(violated_within(out, 4), c.fails);
    Prop_Rewriter_update_original_property(PROP_REWRITER(guard.get()));
    ZoltPropRewriter_destroy(guard.release());
    Prop_destroy(prop);
    prop = nullptr;
  }
}

TEST_F(ZoltPropRewriterTest, AnErrorBetweenRewriteAndDestructionStillRemovesTheLayer) {
  model(kRewriterModel);
  property("x | !i", Prop_Invar);
  const int layers = layer_count();
  std::string name;
  const bool finished = ErrorMgr_protect(errmgr, [&] {
    ZoltPropRewriterGuard guard(ZoltPropRewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, true, zenc, nullptr));
    Prop_Rewriter_rewrite(PROP_REWRITER(guard.get()));
    name = SymbLayer_get_name(layer_of(guard.get()));
    // The check fails before the original property is updated.
    ErrorMgr_marvo_exit(errmgr, 1);
  });
  EXPECT_FALSE(finished);
  ASSERT_FALSE(name.empty());
  EXPECT_FALSE(SymbTable_has_layer(st, name.c_str()));
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(zenc), name.c_str()));
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc), name.c_str()));
  EXPECT_EQ(layer_count(), layers);
}

}  // namespace
