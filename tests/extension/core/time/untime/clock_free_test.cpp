// The clock-free first pass of timed LTL checks: what it shows to hold on
// small timed models, and the problems it must leave to the engines because
// they read a clock or a bound.
#include <string>

#include "checker/core/enc/BaseEnc.h"
#include "checker/core/prob/prop/Prop.h"
#include "extension/core/time/ClockFree.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/time/untime/TranslateUntime.h"
#include "untime_fixture.h"

namespace {

struct ClockFreeCase {
  const char* what;
  const char* model;  // one LTLSPEC
  bool holds;         // what the pass answers
};

class ClockFreePass : public TimedModelTest, public testing::WithParamInterface<ClockFreeCase> {
 protected:
  // The pass on the model's LTLSPEC, untimed as the timed checks untime it
  // (its monitors in a layer of their own, known to the encodings).
  bool first_pass(const std::string& model) {
    int status = -1;
    if (!guarded([&] { status = flatten(model); }) || status != 0) {
      ADD_FAILURE() << "model refused: " << err_text() << model;
      return false;
    }
    EXPECT_EQ(TimePkg_setup_time(env), 0) << err_text();
    auto* translation = static_cast<TranslateUntime_ptr>(MarvoEnv_get_value(env, ENV_TRANSLATE_UNTIME));
    MarvoEnv_ptr disc = translate_untime_get_disc_env(translation);
    SymbTable_ptr dst = MarvoEnv_get_symb_table(disc);
    SymbLayer_ptr layer = SymbTable_create_layer(dst, "clock_free_test_monitors", SYMB_LAYER_POS_BOTTOM);
    Prop_ptr property = Prop_create_partial(env, ltl_props().front(), Prop_Ltl);
    props_made.push_back(property);
    std::vector<BaseEnc_ptr> committed;
    Prop_ptr untimed = nullptr;
    bool holds = false;
    EXPECT_TRUE(guarded([&] {
      untimed = tavox_translate_untime_property(translation, property, layer);
      for (BaseEnc_ptr enc : {BASE_ENC(MarvoEnv_get_bool_enc(disc)), BASE_ENC(MarvoEnv_get_bdd_enc(disc))}) {
        BaseEnc_commit_layer(enc, SymbLayer_get_name(layer));
        committed.push_back(enc);
      }
      holds = TimedClockFree_holds(translation, untimed, false);
    })) << err_text();
    for (auto it = committed.rbegin(); it != committed.rend(); ++it)
      BaseEnc_remove_layer(*it, SymbLayer_get_name(layer));
    if (untimed != nullptr) Prop_destroy(untimed);
    SymbTable_remove_layer(dst, layer);
    return holds;
  }
};

TEST_P(ClockFreePass, AnswersOnlyWhatHoldsWhereTimeDiverges) {
  const ClockFreeCase& c = GetParam();
  EXPECT_EQ(first_pass(std::string("@TIME_DOMAIN continuous\nMODULE main\n") + c.model), c.holds) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Models, ClockFreePass,
    testing::Values(
        // The model's fairness and its transitions are kept.
        ClockFreeCase{"fairness", "VAR b : boolean;\nJUSTICE b\nLTLSPEC G F b\n", true},
        ClockFreeCase{"transitions",
                      "VAR l : 0..2;\nINIT l = 0\nTRANS next(l) = (l = 2 ? 2 : l + 1)\nLTLSPEC G (l = 1 -> G l != 0)\n",
                      true},
        // X asks for a discrete step: every run along which time diverges
        // takes infinitely many elapses, only those where it stops do not.
        ClockFreeCase{"violated where time stops alone", "VAR b : boolean;\nLTLSPEC G F !(X TRUE)\n", true},
        ClockFreeCase{"violated where time diverges", "VAR b : boolean;\nLTLSPEC F G (X TRUE)\n", false},
        // Each of these is violated; read as clock-free (the bound or the
        // guard dropped), each would hold.
        ClockFreeCase{"a bounded operator", "VAR b : boolean;\nJUSTICE b\nLTLSPEC G F [0, 1] b\n", false},
        ClockFreeCase{"a clock of the model",
                      "VAR x : clock; b : boolean;\nINIT x = 0 & !b\nTRANS x <= 3 -> next(b) = b\n"
                      "TRANS next(x) = x\nLTLSPEC G !b\n",
                      false}));

}  // namespace
