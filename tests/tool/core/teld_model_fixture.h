// An environment with the HRELTL and contract packages started, formulas
// read by the QCT reader and normalised, and nodes printed to text: the
// fixture of the contract model's tests.
#ifndef TELD_TESTS_TOOL_CORE_TELD_MODEL_FIXTURE_H
#define TELD_TESTS_TOOL_CORE_TELD_MODEL_FIXTURE_H

#include <string>

#include "bdd/util.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "tool/core/parser/qct_fixture.h"
#include "tool/core/TeldPkg.h"

class TeldModelTest : public QctTest {
 protected:
  void SetUp() override {
    QctTest::SetUp();
    Tavox_Init(env);
    Hreltl_Init(env);
    TeldPkg_Init(env);
    wff = MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
  }
  void TearDown() override {
    TeldPkg_Quit(env);
    Hreltl_Quit(env);
    Tavox_Quit(env);
    QctTest::TearDown();
  }
  node_ptr normal(node_ptr n) {
    return MasterNormalizer_normalize_node(MASTER_NORMALIZER(MarvoEnv_get_value(env, ENV_NORMALIZER)), n);
  }
  // The normalised formula of a QCT text.
  node_ptr f(const std::string& text) {
    EXPECT_EQ(read_formula(text), 0) << text << err_text();
    return normal(teld_parsed);
  }
  // The printed text, or "<error>" and the report.
  std::string print(node_ptr n) {
    std::string text;
    if (!ErrorMgr_protect(errmgr, [&] {
          char* s = sprint_node(wff, n);
          text = s;
          MMfree(s);
        })) {
      return "<error>" + err_text();
    }
    return text;
  }
  node_ptr atom(const char* name) {
    auto* strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name)), Nil);
  }

  MasterPrinter_ptr wff = nullptr;
};

#endif
