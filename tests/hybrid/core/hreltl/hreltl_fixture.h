// A core environment with the HRELTL package up, the error stream
// captured, and builders of expression nodes.
#ifndef TELD_TESTS_HYBRID_CORE_HRELTL_HRELTL_FIXTURE_H
#define TELD_TESTS_HYBRID_CORE_HRELTL_HRELTL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bdd/util.h"
#include "checker/core/whole_env_fixture.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/hreltl/walkers/HreltlWalkers.h"

// Brings the HRELTL package up on top of a whole environment for each test and takes it down
// before that environment goes. The wff printer is fetched from the environment during set-up and
// is the default of the text helper, which takes another printer on request.
class HreltlTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    printer = MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
    Hreltl_Init(env);
  }
  void TearDown() override {
    Hreltl_Quit(env);
    WholeEnvTest::TearDown();
  }

  node_ptr type(int kind) { return op(kind, Nil); }
  node_ptr cons(node_ptr a, node_ptr b) { return NodeMgr_cons(nodes, a, b); }

  // A null text becomes the string <null>, because a std::string can't be built from a null
  // pointer; the comparison in the test then fails visibly.
  std::string show(node_ptr n, MasterPrinter_ptr with = nullptr) {
    char* text = sprint_node(with != nullptr ? with : printer, n);
    // Copied first, since MMfree releases the printer's buffer on the next line.
    std::string result = text != nullptr ? text : "<null>";
    MMfree(text);
    return result;
  }

  // Runs body in a protected region; false when a report ended it.
  template <typename Body>
  bool guarded(Body body) {
    return ErrorMgr_protect(errmgr, body);
  }

  MasterPrinter_ptr printer = nullptr;
};

#endif
