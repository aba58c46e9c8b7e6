// An encoding environment with the decision-diagram package, a model layer
// "model" committed to a boolean encoding, and a BDD encoding over it made
// on request; helpers that evaluate diagrams under an assignment of the BDD
// variables. Every test ends with no diagram still referenced.
#ifndef TELD_TESTS_CHECKER_CORE_ENC_BDD_BDD_ENC_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_ENC_BDD_BDD_ENC_FIXTURE_H

#include <map>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc_private.h"
#include "checker/core/enc/enc.h"
#include "checker/core/enc/enc_fixture.h"
#include "teld_test_files.h"

class BddEncTest : public EncTest {
 protected:
  void SetUp() override {
    EncTest::SetUp();
    Dd_init(env);
    dd = DD_MGR(MarvoEnv_get_value(env, ENV_DD_MGR));
    handler = VARS_HANDLER(MarvoEnv_get_value(env, ENV_DD_VARS_HANDLER));
    Bdx_SetStderr(DDMgr_get_dd_manager(dd), err.file());
    Logger_quit(env);
    MarvoEnv_set_value(env, ENV_LOGGER, Logger_create(logged.give()));  // closes the file
    model = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    saved_line = marvo_yylineno;
  }

  void TearDown() override {
    marvo_yylineno = saved_line;
    if (enc != nullptr) BddEnc_destroy(enc);
    if (bool_enc != nullptr) BoolEnc_destroy(bool_enc);
    EXPECT_EQ(dd_checkzeroref(dd), 0) << "diagrams left referenced";
    Dd_quit(env);
    EncTest::TearDown();
  }

  // Commits the layer to the boolean encoding, then to the BDD encoding
  // (both made on the first call).
  void commit(const char* layer = "model", OrdGroups_ptr groups = nullptr) {
    if (bool_enc == nullptr) bool_enc = BoolEnc_create(st);
    if (enc == nullptr) enc = BddEnc_create(st, bool_enc, handler, groups);
    if (!BaseEnc_layer_occurs(BASE_ENC(bool_enc), layer)) BaseEnc_commit_layer(BASE_ENC(bool_enc), layer);
    BaseEnc_commit_layer(BASE_ENC(enc), layer);
  }
  // Removes the layer from both encodings and from the table.
  void remove(const char* layer) {
    BaseEnc_remove_layer(BASE_ENC(enc), layer);
    BaseEnc_remove_layer(BASE_ENC(bool_enc), layer);
    SymbTable_remove_layer(st, SymbTable_get_layer(st, layer));
  }

  // Everything logged since the last call.
  std::string log() { return logged.take(); }

  int index_of(node_ptr name) { return BddEnc_get_var_index_from_name(enc, name); }
  int level_of(node_ptr name) { return dd_get_level_at_index(dd, index_of(name)); }
  node_ptr next(node_ptr v) { return op(NEXT, v); }
  node_ptr T() { return ExprMgr_true(em); }
  node_ptr F() { return ExprMgr_false(em); }
  node_ptr uword(unsigned long long value, int width) {
    return op(NUMBER_UNSIGNED_WORD,
              reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, value, width)));
  }

  // The leaf an ADD reaches under an assignment of values to indices
  // (missing indices read as 0).
  node_ptr leaf_under(add_handle a, const std::map<int, bool>& values) {
    while (!add_isleaf(a)) {
      auto it = values.find(add_index(dd, a));
      a = it != values.end() && it->second ? add_then(dd, a) : add_else(dd, a);
    }
    return add_get_leaf(dd, a);
  }

  // The leaf of element 0 of expr's evaluation; the array is released.
  node_ptr leaf_of(node_ptr expr) {
    AddArray_ptr value = BddEnc_expr_to_addarray(enc, expr, Nil);
    add_handle a = AddArray_get_n(value, 0);
    node_ptr leaf = add_isleaf(a) ? add_get_leaf(dd, a) : nullptr;
    AddArray_destroy(dd, value);
    return leaf;
  }

  DDMgr_ptr dd = nullptr;
  VarsHandler_ptr handler = nullptr;
  SymbLayer_ptr model = nullptr;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr enc = nullptr;
  int saved_line = 0;
  TeldCapture logged;
};

#endif
