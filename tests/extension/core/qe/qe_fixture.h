// The model the engine tests share (reals x, y, z, an integer n, booleans
// b, c, d) with its encodings and the QE layer class, helpers that build
// formulas and projections, and no diagram left referenced at the end.
#ifndef TELD_TESTS_EXTENSION_CORE_QE_QE_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_QE_QE_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/dd/dd.h"
#include "checker/core/enc/enc.h"
#include "extension/core/qe/qe.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zolt_enc_fixture.h"

class QeEngineTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    Tavox_Init(env);
    build(model());
    SymbTable_layer_add_to_class(st, "model", QE_LAYER_CLASS);
    dd = BddEnc_get_dd_manager(enc);
    Qe_get_default(&opts, MarvoEnv_get_opts_handler(env));
    err_text();
  }
  // The encodings keep what they built; once they are gone nothing may
  // stay referenced.
  void TearDown() override {
    Tavox_Quit(env);
    Enc_quit_encodings(env);
    EXPECT_EQ(dd_checkzeroref(dd), 0) << "diagrams left referenced";
    ZoltEncTest::TearDown();
  }
  // The model's declarations; a test may add some of its own.
  virtual std::string model() const {
    return "MODULE main\nVAR x : real; y : real; z : real; n : integer; b : boolean; c : boolean; d : boolean;\n";
  }
  node_ptr var(const char* text) { return name(text); }
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }
  node_ptr num(int v) { return ExprMgr_number(em, v); }
  bdd_handle bdd_of(node_ptr e) { return BddEnc_expr_to_bdd(enc, e, Nil); }
  Set_t set_of(std::vector<node_ptr> vs) {
    Set_t s = Set_MakeEmpty();
    for (node_ptr v : vs) s = Set_AddMember(s, v);
    return s;
  }
  // The projection, or null after a report (its text in *report).
  bdd_handle project(QeHybridOpts o, Set_t kept, node_ptr f, std::string* report = nullptr) {
    bdd_handle r = nullptr;
    const bool ok = ErrorMgr_protect(errmgr, [&] { r = Qe_Hybrid_allsmt(o, env, kept, f); });
    const std::string text = err_text();
    if (report != nullptr) *report = ok ? "" : text;
    if (!ok && report == nullptr) ADD_FAILURE() << text;
    return ok ? r : nullptr;
  }
  static std::vector<QeHybridOpts> hybrid_variants() {
    std::vector<QeHybridOpts> all;
    for (int mask = 0; mask < 16; ++mask) {
      QeHybridOpts o = Qe_Hybrid_get_default();
      o.partitioning = (mask & 1) != 0;
      o.backjumping = (mask & 2) != 0;
      o.dagostino = (mask & 4) != 0;
      o.threshold = (mask & 8) != 0;
      o.threshold_value = 4;
      // Without partitioning the two last flags mean nothing: one each.
      if (!o.partitioning && mask > 1) continue;
      all.push_back(o);
    }
    return all;
  }
  static std::string header() {
    return "(set-logic ALL)\n(declare-const x Real)\n(declare-const y Real)\n(declare-const z Real)\n"
           "(declare-const n Int)\n(declare-const b Bool)\n(declare-const c Bool)\n(declare-const d Bool)\n";
  }
  DDMgr_ptr dd = nullptr;
  QeOpts opts{};
};

#endif
