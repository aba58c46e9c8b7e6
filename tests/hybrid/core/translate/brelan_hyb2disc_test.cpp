// The hybrid-to-discrete translation: the properties under the two time
// semantics (the messages of the unsupported kinds, the clocks' agreement
// under local times, one destination per source property), the abstract
// destination, and the refusals that leave no environment behind.
#include "hybrid/core/translate/BrelanHyb2Disc.h"

#include <gtest/gtest.h>

#include <string>

#include "checker/core/prob/prop/Prop.h"
#include "hybrid/core/dynamics/dyn_fixture.h"

namespace {

// Gives each test an asynchronous hybrid network in the base fixture's environment, and keeps the
// properties made by prop() so that they outlive the translations that use them.
class BrelanHyb2DiscTest : public BrelanDynTest {
 protected:
  void SetUp() override {
    BrelanDynTest::SetUp();
    network = BrelanNetworkHybridAsync_create(env, atom("EVENT"));
  }
  // Properties and network go before the base fixture's teardown, because both were created in the
  // environment it provides.
  void TearDown() override {
    for (Prop_ptr p : props) Prop_destroy(p);
    BrelanNetworkHybridAsync_destroy(network);
    BrelanDynTest::TearDown();
  }
  // Builds a translation under global time (mode 1) or local times (mode 2), with no extra clock
  // and with merged time variables. The options are destroyed once the translation exists, so it
  // must not depend on the caller's object. The caller destroys the result.
  BrelanHyb2Disc_ptr translation(int mode, bool rel_abs = false) {
    BrelanHyb2DiscOpt_ptr opt = BrelanHyb2DiscOpt_create(mode, false, false, true, false, rel_abs, 0, 0, 0, true);
    BrelanHyb2Disc_ptr t = BrelanHyb2Disc_create(env, network, opt);
    BrelanHyb2DiscOpt_destroy(opt);
    return t;
  }
  Prop_ptr prop(node_ptr formula, PropType type) {
    Prop_ptr p = Prop_create_partial(env, formula, type);
    props.push_back(p);
    return p;
  }

  BrelanNetworkHybridAsync_ptr network = nullptr;
  std::vector<Prop_ptr> props;
};

TEST_F(BrelanHyb2DiscTest, PropertiesFollowTheTimeSemantics) {
  node_ptr safe = op(LE, x, num(3));
  struct Case {
    int mode;
    PropType type;
    const char* expected;  // the printed destination formula, or the message
  };
  const Case cases[] = {
      {1, Prop_Invar, "x <= 3"},
      {1, Prop_Ltl, "x <= 3"},
      {2, Prop_Invar, "(_sync_state_ -> x <= 3)"},
      {2, Prop_Ltl,
       "\nLTL properties are not supported when using the local-time semantic.\n"
       "The property that cannot be translated is:\n"},
      {1, Prop_Ctl, "\nThe following property is not currently supported by the discretization process: \n"},
  };
  // A leading newline in the expected text marks a refusal, anything else a printed formula. The
  // row {2, Prop_Ltl} must therefore raise an error, while {2, Prop_Invar} must yield the formula
  // guarded by _sync_state_.
  for (const Case& c : cases) {
    BrelanHyb2Disc_ptr t = translation(c.mode);
    BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(t);
    EXPECT_EQ(BrelanHyb2Disc_get_src_net(t), network);
    EXPECT_NE(BrelanHyb2Disc_get_menc(t), nullptr);
    EXPECT_FALSE(BrelanTranslateBase_is_dst_abstract(base));
    Prop_ptr source = prop(safe, c.type);
    errors();
    Prop_ptr translated = nullptr;
    const bool done = guarded([&] { translated = BrelanTranslateBase_trans_prop(base, source); });
    const std::string text = errors();
    if (c.expected[0] == '\n') {
      EXPECT_FALSE(done) << c.mode << " " << c.type;
      EXPECT_NE(text.find(c.expected), std::string::npos) << text;
      EXPECT_NE(text.find("Unhandled property type"), std::string::npos) << text;
    } else {
      ASSERT_TRUE(done) << text;
      EXPECT_EQ(print(Prop_get_expr(translated)), c.expected);
      EXPECT_EQ(Prop_get_type(translated), c.type);
      // Asking again must return the same pointer, not an equal second property.
      EXPECT_EQ(BrelanTranslateBase_trans_prop(base, source), translated);  // one destination per property
    }
    BrelanHyb2Disc_destroy(t);
  }
}

TEST_F(BrelanHyb2DiscTest, RelationalAbstractionIsRefusedBeforeTranslating) {
  BrelanHyb2Disc_ptr t = translation(1, true);
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(t);
  // The abstract destination follows from the option alone, so it is known before any translation
  // is tried.
  EXPECT_TRUE(BrelanTranslateBase_is_dst_abstract(base));
  errors();
  EXPECT_FALSE(guarded([&] { BrelanTranslateBase_translate(base); }));
  const std::string text = errors();
  EXPECT_NE(text.find("The relational abstraction needs an eigen-system solver"), std::string::npos) << text;
  // The message speaks of the solver the user lacks, without naming a library.
  EXPECT_EQ(text.find("LAPACK"), std::string::npos) << text;
  BrelanHyb2Disc_destroy(t);
}

}  // namespace
