// A specification compiled up to its instantiation, with an instantiator
// whose architecture parameters have been collected and recognised: the
// fixture of the tests of the instantiation's parts.
#ifndef TELD_TESTS_TOOL_CORE_PARAM_PARAM_INST_FIXTURE_H
#define TELD_TESTS_TOOL_CORE_PARAM_PARAM_INST_FIXTURE_H

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/param/TeldArchParamHandler.h"
#include "tool/core/param/TeldInstantiator.h"
#include "tool/core/param/TeldParamFileHandler.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/teld_spec_fixture.h"

inline assoc_retval param_inst_release_set(void*, void* value, void*) {
  Set_ReleaseSet(static_cast<Set_t>(value));
  return ASSOC_CONTINUE;
}

class ParamInstTest : public ::testing::Test {
 protected:
  void SetUp() override { w = std::make_unique<TeldWorld>(); }
  void TearDown() override {
    if (inst != nullptr) {
      // The sets of the table are the instantiator's; emptied here, the
      // table is safe for any way its destroy treats them.
      hash_ptr table = TeldArchParamHandler_get_arch_param_assoc(inst);
      assoc_foreach(table, param_inst_release_set, nullptr);
      clear_assoc(table);
      // The specification is the fixture's: detached, the instantiator
      // leaves it alone.
      TeldInstantiator_set_teld_spec(inst, nullptr);
      TeldInstantiator_destroy(inst);
    }
    TeldSpec_destroy(spec);
    w.reset();
  }

  // Compiles text up to the instantiation and runs the collector and the
  // recognition, as the instantiator's preprocessing does.
  void load(const std::string& text) {
    spec = w->compile(text, true);
    ASSERT_NE(spec, nullptr) << w->errors();
    inst = TeldInstantiator_create(spec, TeldParamFileHandler_create(w->env, Olist_create()));
    ASSERT_TRUE(w->guarded([&] {
      Set_t collected = ArchParameterCollector_collect(spec);
      TeldArchParamHandler_add_arch_parameters_from_collector(inst, collected);
      Set_ReleaseSet(collected);
      TeldArchParamHandler_recognize_arch_parameters(inst);
    })) << w->errors();
  }

  TeldComponent_ptr comp(const char* name) { return TeldSpec_get_component(spec, w->atom(name)); }

  // The architecture parameters of a component type, by name.
  std::set<std::string> params(const char* name) {
    return printed(TeldArchParamHandler_get_component_arch_parameters(inst, comp(name)));
  }

  // What the tool's logger writes at verbosity level while body runs.
  template <typename Body>
  std::string logged_at(int level, Body body) {
    std::FILE* log = std::tmpfile();
    EXPECT_NE(log, nullptr);
    if (log == nullptr) return "";
    void* held = MarvoEnv_remove_value(w->env, TELD_LOGGER_KEY);
    MarvoEnv_set_value(w->env, TELD_LOGGER_KEY, Logger_create(log));
    set_verbose_level(w->opts, level);
    body();
    set_verbose_level(w->opts, 0);
    std::fflush(log);
    std::rewind(log);
    std::string text;
    for (int c = std::fgetc(log); c != EOF; c = std::fgetc(log)) text += static_cast<char>(c);
    // The logger's stream closes the file.
    Logger_destroy(static_cast<Logger_ptr>(MarvoEnv_remove_value(w->env, TELD_LOGGER_KEY)));
    MarvoEnv_set_value(w->env, TELD_LOGGER_KEY, held);
    return text;
  }

  // The printed members of a set.
  std::set<std::string> printed(Set_t set) {
    std::set<std::string> names;
    for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      names.insert(w->show(static_cast<node_ptr>(Set_GetMember(set, it))));
    }
    return names;
  }

  std::unique_ptr<TeldWorld> w;
  TeldSpec_ptr spec = nullptr;
  TeldInstantiator_ptr inst = nullptr;
};

#endif
