// A flat model with the extension layer up (it types real constants) and
// the environment's encodings, for the tests of the hybrid utilities; an
// SMT encoder over them on request, and the text of a report that ends a
// protected region.
#ifndef TELD_TESTS_HYBRID_CORE_UTILS_BRELAN_UTILS_FIXTURE_H
#define TELD_TESTS_HYBRID_CORE_UTILS_BRELAN_UTILS_FIXTURE_H

#include <string>

#include "extension/core/zoltrix/tavox.h"
#include "extension/core/zoltrix/zolt_enc_fixture.h"

class BrelanUtilsFixture : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    Tavox_Init(env);
  }
  void TearDown() override {
    if (zenc != nullptr) ZoltEnc_destroy(zenc);
    zenc = nullptr;
    Tavox_Quit(env);
    ZoltEncTest::TearDown();
  }
  // Runs body in a protected region; the error text when a report ended it.
  template <typename Body>
  std::string report_of(Body body) {
    err_text();
    const bool ok = ErrorMgr_protect(errmgr, body);
    const std::string text = err_text();
    return ok ? "<no report>" : text;
  }
};

#endif
