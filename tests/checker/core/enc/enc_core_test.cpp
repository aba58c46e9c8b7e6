// The global encodings under the core's start-up and shutdown: a reset and
// the final shutdown destroy them (before the symbol table and the
// decision-diagram manager they use), with layers still committed.
#include <gtest/gtest.h>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ustring.h"

namespace {

// Builds a small model in the environment's symbol table, creates the boolean, BDD and BE
// encodings over it and commits the same layer to each; the test does this once before a core
// reset and once before the final shutdown. The managers are looked up in the environment on every
// call, so no pointer from before the reset is used after it. The encoders are likewise reached
// through their environment keys.
void make_global_encodings(MarvoEnv_ptr env) {
  auto st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
  auto nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
  auto strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
  auto name = [&](const char* n) {
    return NodeMgr_find_node(nodes, DOT, Nil,
                             NodeMgr_find_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, n), Nil));
  };
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(layer, name("x"), SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbLayer_declare_input_var(
      layer, name("i"),
      SymbType_create(env, TAG_UNSIGNED_WORD, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(3), Nil)));
  set_bdd_static_order_heuristics(OptsHandler_get_instance(env), BDD_STATIC_ORDER_HEURISTICS_NONE);
  Enc_init_bool_encoding(env);
  Enc_init_bdd_encoding(env, nullptr);
  Enc_init_be_encoding(env);
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER)), "model");
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BDD_ENCODER)), "model");
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER)), "model");
  // The boolean x takes one variable and the 3-bit word i takes three, hence 4. A failed ASSERT
  // only returns from this helper; the calling test would still go on.
  ASSERT_EQ(BeEnc_get_vars_num(BE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER))), 4);
}

TEST(EncCore, ResetAndShutdownDestroyTheGlobalEncodings) {
  MarvoEnv_ptr env = MarvoEnv_create();
  MarvoCore_init(env, nullptr, 0);
  make_global_encodings(env);
  MarvoCore_reset(env);
  for (const char* key : {ENV_BOOL_ENCODER, ENV_BDD_ENCODER, ENV_BE_ENCODER}) {
    EXPECT_FALSE(MarvoEnv_has_value(env, key)) << key;
  }
  // Creating the "model" layer and all three encodings again shows that the environment is usable
  // after a reset, and leaves live encodings for the shutdown to destroy.
  make_global_encodings(env);
  MarvoCore_quit_extended(env, true);
  MarvoEnv_destroy(env);
}

}  // namespace
