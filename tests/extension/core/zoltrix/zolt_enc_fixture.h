// A flattened model with the environment's boolean and BDD encodings and an
// SMT encoder over them made on request; helpers that translate, assert and
// solve inside protected regions and read the error stream.
#ifndef TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_ENC_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_ENC_FIXTURE_H

#include <string>

#include "checker/core/compile/beval_fixture.h"
#include "smt/solver_process.h"
#include "extension/core/zoltrix/enc/ZoltEnc_private.h"
#include "extension/core/zoltrix/zoltrixCompat.h"

class ZoltEncTest : public BEvalTest {
 protected:
  void TearDown() override {
    if (zenc != nullptr) ZoltEnc_destroy(zenc);
    zenc = nullptr;
    BEvalTest::TearDown();
  }

  // Builds the model and an encoder with layer "model" committed.
  void setup(const std::string& model, bool frozen = true, bool native_words = true) {
    build(model);
    zenc = zenc_options != nullptr ? ZoltEnc_create_ext(enc, false, frozen, zenc_options) : ZoltEnc_create(enc, frozen);
    ZoltEnc_set_native_word_support(zenc, native_words);
    BaseEnc_commit_layer(BASE_ENC(zenc), "model");
  }
  zolt_env zenv() { return ZoltEnc_get_environment(zenc); }

  // The term of expr, or a null term when a report ended the translation
  // (its text in *report).
  zolt_term term(node_ptr e, std::string* report = nullptr, int time = ZOLTRIX_UNTIMED_CURRENT) {
    zolt_term t = zolt_error_term;
    const bool ok = ErrorMgr_protect(errmgr, [&] {
      t = time == ZOLTRIX_UNTIMED_CURRENT ? ZoltEnc_expr_to_term(zenc, e)
                                          : zolt_enc_expr_to_term_recur(zenc, e, time, false);
    });
    const std::string text = err_text();
    if (report != nullptr) *report = ok ? "" : text;
    if (!ok && report == nullptr) ADD_FAILURE() << "report: " << text;
    return ok ? t : zolt_error_term;
  }
  std::string report_of(node_ptr e, int time = ZOLTRIX_UNTIMED_CURRENT) {
    std::string report;
    EXPECT_TRUE(ZOLT_ERROR_TERM(term(e, &report, time)));
    return report;
  }
  std::string smt(zolt_term t) {
    char* s = zolt_to_smtlib2_term(zenv(), t);
    std::string text = s != nullptr ? s : "<null>";
    zolt_free(s);
    return text;
  }
  // The answer of z3 ("sat", "unsat", ...) on the assertion of f.
  std::string z3_on(zolt_term f) {
    char* text = zolt_to_smtlib2(zenv(), f);
    if (text == nullptr) return "<no SMT-LIB text>";
    std::string script = std::string(text) + "\n(check-sat)\n";
    zolt_free(text);
    // The installed z3 knows the unsigned conversion by its older name.
    for (std::size_t at = script.find("(ubv_to_int "); at != std::string::npos; at = script.find("(ubv_to_int ", at)) {
      script.replace(at, 12, "(bv2nat ");
    }
    const std::string answer = smt_test::run_solver_text("z3", script);
    return answer.substr(0, answer.find('\n'));
  }
  // Whether the solver proves the two terms equal; z3 decides what the
  // solver leaves undecided (bit-vectors until its word theory stands).
  bool same(zolt_term a, zolt_term b) {
    if (ZOLT_ERROR_TERM(a) || ZOLT_ERROR_TERM(b)) return false;
    zolt_env e = zenv();
    zolt_push_backtrack_point(e);
    zolt_term differ = zolt_is_bool_type(e, zolt_term_get_type(a)) ? zolt_make_not(e, zolt_make_iff(e, a, b))
                                                                   : zolt_make_not(e, zolt_make_equal(e, a, b));
    zolt_assert_formula(e, differ);
    const zolt_result r = zolt_solve(e);
    zolt_pop_backtrack_point(e);
    if (r == ZOLT_UNKNOWN) return z3_on(differ) == "unsat";
    return r == ZOLT_UNSAT;
  }

  ZoltEnc_ptr zenc = nullptr;
  // Solver options of the next encoder setup makes (key, value, ..., null,
  // null); null for the default encoder.
  const char* const* zenc_options = nullptr;
};

#endif
