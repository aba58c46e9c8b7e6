// A whole core environment that reads and flattens models (layer "model"),
// with the problem and property databases of the environment, builders of
// properties from text and of the global machines, and capture of what
// printing functions write on an OStream.
#ifndef TELD_TESTS_CHECKER_CORE_PROB_PROB_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_PROB_PROB_FIXTURE_H

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "checker/core/compile/flat_model_fixture.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/prob/prop/Prop_private.h"
#include "teld_test_logged.h"

class ProbTest : public FlatModelTest {
 protected:
  void SetUp() override {
    FlatModelTest::SetUp();
    db = PROBLEM_DB(MarvoEnv_get_value(env, ENV_PROBLEM_DB));
    props = PROP_DB_ACCESSOR(MarvoEnv_get_value(env, ENV_PROP_DB));
  }
  void TearDown() override {
    for (Prop_ptr p : loose) Prop_destroy(p);
    for (Set_t s : cones) Set_ReleaseSet(s);
    FlatModelTest::TearDown();
  }

  // A property of the type from text, in no database (destroyed at the end).
  Prop_ptr parsed(const char* text, PropType type) {
    Prop_ptr p = Prop_create_from_string(env, text, type);
    if (p != nullptr) loose.push_back(p);
    return p;
  }
  // A partial property over the formula in the top-level context.
  Prop_ptr partial(node_ptr formula, PropType type) {
    Prop_ptr p = Prop_create_partial(env, NodeMgr_find_node(nodes, CONTEXT, Nil, formula), type);
    loose.push_back(p);
    return p;
  }
  node_ptr id(const char* name) { return atom_named(name); }

  // Flattens the model and builds the global scalar and BDD machines.
  void build_model(const std::string& text) {
    ASSERT_EQ(flatten(text), 0) << err_text();
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    auto bool_enc = BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER));
    auto bdd_enc = BASE_ENC(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(bool_enc, "model");
    BaseEnc_commit_layer(bdd_enc, "model");
    auto builder = FSM_BUILDER(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
    SexpFsm_ptr sexp = FsmBuilder_create_scalar_sexp_fsm(builder, flat(), FlatHierarchy_get_vars(flat()));
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    BddFsm_ptr bdd = FsmBuilder_create_bdd_fsm(builder, BDD_ENC(bdd_enc), sexp, TRANS_TYPE_MONOLITHIC);
    MarvoEnv_set_value(env, ENV_BDD_FSM, bdd);
  }
  // The global BE encoding over layer "model" (after build_model).
  BeEnc_ptr encode_be() {
    Enc_init_be_encoding(env);
    auto be_enc = BE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER));
    BaseEnc_commit_layer(BASE_ENC(be_enc), "model");
    return be_enc;
  }

  // The names of a set of variables, in set order.
  std::vector<std::string> names(Set_t set) {
    std::vector<std::string> out;
    Set_Iterator_t it;
    SET_FOREACH(set, it) out.push_back(text_of(static_cast<node_ptr>(Set_GetMember(set, it))));
    return out;
  }

  std::vector<std::string> sorted_names(Set_t set) {
    std::vector<std::string> out = names(set);
    std::sort(out.begin(), out.end());
    return out;
  }

  ProblemDb_ptr db = nullptr;
  PropDbAccessor_ptr props = nullptr;
  std::vector<Prop_ptr> loose;
  std::vector<Set_t> cones;
};

#endif
