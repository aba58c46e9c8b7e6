// A model read, flattened and encoded (with its BDD machine) in an
// environment where the safety layer is started, and helpers to read a
// task file into it. No BDD may stay referenced after a test.
#ifndef TELD_TESTS_SAFETY_CORE_SA_SA_MODEL_FIXTURE_H
#define TELD_TESTS_SAFETY_CORE_SA_SA_MODEL_FIXTURE_H

#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/mc/mc_fixture.h"
#include "safety/core/sa/kesp.h"
#include "safety/core/sa/saOpt.h"
#include "safety/core/sa/vestrel/vestrel.h"

class SaModelTest : public McTest {
 protected:
  void SetUp() override {
    McTest::SetUp();
    KESP_init(env);
    strings = MarvoEnv_get_string_mgr(env);
  }
  void TearDown() override {
    KESP_quit(env);
    McTest::TearDown();
  }

  // Reads the task text as the environment's task file; the read's status.
  int read_task(const std::string& text) {
    const std::string path = write_file("task" + std::to_string(++tasks_read) + ".xml", text);
    set_sa_vestrel_task_file(opts, path.c_str());
    return VESTREL_read_task_file(env);
  }
  VestrelTask_ptr task() { return VESTREL_get_task_info(env); }
  string_ptr name(const char* text) { return UStringMgr_find_string(strings, text); }

  UStringMgr_ptr strings = nullptr;
  int tasks_read = 0;
};

#endif
