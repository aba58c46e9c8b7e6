// The hybrid compile fixture with continuous variables x, y and z, a real
// parameter r, the independent variable t, an SMT encoder for the
// comparisons with zero, and exact evaluation with the derivative in t.
#ifndef TELD_TESTS_HYBRID_CORE_DYNAMICS_DYN_FIXTURE_H
#define TELD_TESTS_HYBRID_CORE_DYNAMICS_DYN_FIXTURE_H

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/node/MasterPrinter.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/compile/compile_fixture.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "teld_test_exact.h"

// Prepares a hybrid environment for the dynamics tests and evaluates expressions exactly, together
// with their slope in t. SetUp starts the extension layer, declares the variables and then creates
// the encoder on top of the BDD encoding; TearDown takes these down in the opposite order. Tests
// build expressions from the shared variable nodes and pass points as maps from names to
// rationals. with_derivative then lets them compare a solution with its ODE without symbolic
// differentiation.
class BrelanDynTest : public BrelanCompileTest {
 protected:
  // Registration receives the address of this pair, so it has static storage and outlives the
  // individual tests.
  static constexpr MarvoPkgPair kHybridLayer{Brelan_init, Brelan_quit};
  using Values = std::map<std::string, mpq_class>;
  void SetUp() override {
    BrelanCompileTest::SetUp();
    // The extension layer (it types rational constants) brings its own
    // dependency walker of the transcendental functions.
    TranscendentalDependencyPkg_quit(env);
    Tavox_Init(env);
    // The translations' environments start the whole hybrid layer.
    brelan_env_utils_register_layer(env, &kHybridLayer);
    mgr = MarvoEnv_get_expr_mgr(env);
    x = var("x", continuous());
    y = var("y", continuous());
    z = var("z", continuous());
    r = var("r", real());
    t = var("t", real());
    // Tests reach these booleans through name() and need no members for them. They must be
    // declared before the model layer is committed to the encoder below.
    for (const char* b : {"c", "d", "e"}) var(b, boolean());
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    // The encoder is built from the BDD encoder held by the environment, so both encodings have to
    // be initialised first.
    zenc = ZoltEnc_create(BDD_ENC(MarvoEnv_get_value(env, ENV_BDD_ENCODER)), true);
    // The encoder knows the model's variables, as in a translation.
    BaseEnc_commit_layer(BASE_ENC(zenc), "model");
  }
  void TearDown() override {
    // zenc was created over the BDD encoder and must go before the encodings are shut down.
    ZoltEnc_destroy(zenc);
    Enc_quit_encodings(env);
    brelan_env_utils_unregister_layer(env);
    Tavox_Quit(env);
    // Brings back the package that SetUp shut down, so that the base fixture finds its own setting
    // again.
    TranscendentalDependencyPkg_init(env);
    BrelanCompileTest::TearDown();
  }
  node_ptr frac(const char* text) {
    return NodeMgr_find_node(nodes, NUMBER_FRAC, (node_ptr)UStringMgr_find_string(strings, text), Nil);
  }
  node_ptr rational(const mpq_class& q) {
    // The literal holds the absolute value and the sign goes outside: -3/4 becomes UMINUS over
    // f'3/4, and 0 becomes f'0/1.
    const std::string text = "f'" + mpz_class(abs(q.get_num())).get_str() + "/" + q.get_den().get_str();
    node_ptr f = frac(text.c_str());
    return q < 0 ? op(UMINUS, f) : f;
  }
  static mpq_class random_rational(std::mt19937& rng) {
    mpq_class q(std::uniform_int_distribution<int>(-30, 30)(rng), std::uniform_int_distribution<int>(1, 7)(rng));
    // GMP arithmetic and comparison expect reduced fractions, so 6/4 has to become 3/2. The result
    // can be 0, which callers must handle before dividing by it.
    q.canonicalize();
    return q;
  }
  std::string print(node_ptr e) {
    char* text = sprint_node(MarvoEnv_get_wff_printer(env), e);
    std::string out = text;
    std::free(text);
    return out;
  }
  // (value, d/dt) of an arithmetic expression.
  std::pair<mpq_class, mpq_class> with_derivative(node_ptr e, const Values& at) {
    switch (node_get_type(e)) {
      case ATOM:
      case DOT: {
        const std::string n = exact_test::name_text(e);
        // Only t varies, so other names have slope 0. A name missing from the point makes at()
        // throw instead of counting as 0.
        return {at.at(n), n == "t" ? 1 : 0};
      }
      case PLUS:
      case MINUS: {
        auto l = with_derivative(car(e), at), q = with_derivative(cdr(e), at);
        const int sign = node_get_type(e) == PLUS ? 1 : -1;
        return {l.first + sign * q.first, l.second + sign * q.second};
      }
      case TIMES:
      case BRELAN_COEF_TIMES: {
        auto l = with_derivative(car(e), at), q = with_derivative(cdr(e), at);
        return {l.first * q.first, l.first * q.second + l.second * q.first};
      }
      case DIVIDE: {
        auto l = with_derivative(car(e), at), q = with_derivative(cdr(e), at);
        // The quotient rule: t / 2 at t = 3 gives the value 3/2 and the slope (1 * 2 - 3 * 0) / 4
        // = 1/2.
        return {l.first / q.first, (l.second * q.first - l.first * q.second) / (q.first * q.first)};
      }
      case UMINUS: {
        auto v = with_derivative(car(e), at);
        return {-v.first, -v.second};
      }
      case BRELAN_POWER: {
        auto base = with_derivative(car(e), at);
        // The exponent is read from the numerator alone and is treated as constant in t, so it
        // should be a whole number.
        const int k = static_cast<int>(exact_test::eval(cdr(e), at).get_num().get_si());
        mpq_class power = 1;
        // The loop stops one factor short because the slope needs base^(k-1). For t^3 at t = 2,
        // power is 4, the value 4 * 2 = 8 and the slope 3 * 4 * 1 = 12.
        for (int i = 0; i < k - 1; ++i) power *= base.first;
        return {k == 0 ? mpq_class(1) : power * base.first, k == 0 ? mpq_class(0) : k * power * base.second};
      }
      default:
        // The slope is taken as 0, which holds only for nodes that do not depend on t, such as
        // number literals.
        return {exact_test::eval(e, at), 0};
    }
  }

  ExprMgr_ptr mgr = nullptr;
  ZoltEnc_ptr zenc = nullptr;
  node_ptr x = Nil, y = Nil, z = Nil, r = Nil, t = Nil;
};

#endif
