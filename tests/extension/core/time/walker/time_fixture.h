// A model loaded into an environment with the extension layer started, so
// that the timed kinds are typed, flattened and rewritten.
#ifndef TELD_TESTS_EXTENSION_CORE_TIME_WALKER_TIME_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_TIME_WALKER_TIME_FIXTURE_H

#include <string>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/parser/parser.h"
#include "extension/core/zoltrix/tavox.h"

class TimeTest : public McTest {
 protected:
  void SetUp() override {
    McTest::SetUp();
    Tavox_Init(env);
  }
  void TearDown() override {
    release_machine();
    Tavox_Quit(env);
    McTest::TearDown();
  }
  // The flattened expression of the text, over the model's symbols.
  node_ptr expr(const std::string& text) {
    node_ptr parsed = Nil;
    node_ptr result = Nil;
    if (!ErrorMgr_protect(errmgr, [&] {
          if (Parser_ReadSimpExprFromString(env, text.c_str(), &parsed) != 0 || parsed == Nil) {
            ErrorMgr_rpterr(errmgr, "cannot parse");
          }
          result = Compile_FlattenSexp(st, car(parsed), Nil);
        })) {
      ADD_FAILURE() << "expression " << text << ": " << err_text();
    }
    return result;
  }
  // Runs body in a protected region: the report's text, or "" when it ended
  // normally.
  template <typename Body>
  std::string report_of(Body&& body) {
    err_text();
    if (ErrorMgr_protect(errmgr, body)) return "";
    const std::string text = err_text();
    return text.empty() ? "<report without text>" : text;
  }
};

#endif
