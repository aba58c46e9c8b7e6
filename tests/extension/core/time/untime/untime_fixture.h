// The timed-model fixture with clocks and timed operators switched on.
#ifndef TELD_TESTS_EXTENSION_CORE_TIME_UNTIME_UNTIME_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_TIME_UNTIME_UNTIME_FIXTURE_H

#include "../walker/time_fixture.h"
#include "checker/core/opt/OptsHandler.h"

// Registers timed_enabled if the base setup has not done so, then sets it to true for each test.
class TimedModelTest : public TimeTest {
 protected:
  void SetUp() override {
    TimeTest::SetUp();
    if (!OptsHandler_is_option_registered(opts, "timed_enabled")) {
      OptsHandler_register_bool_option(opts, "timed_enabled", true, true);
    }
    // A registered option may still be false, hence the set.
    OptsHandler_set_bool_option_value(opts, "timed_enabled", true);
  }
};

#endif
