// The fixture of the instantiation sweeps: one environment with the
// command state up, in which a text is compiled (or instantiated with an
// assignment text) and printed, or checked for refinement with one engine
// while the verdicts are recorded.
#ifndef TELD_TESTS_TOOL_CORE_PARAM_PARAM_SWEEP_FIXTURE_H
#define TELD_TESTS_TOOL_CORE_PARAM_PARAM_SWEEP_FIXTURE_H

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "teld_test_capture.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/param/TeldInstantiator.h"
#include "tool/core/param/TeldParamFileHandler.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teld_shell_fixture.h"
#include "teld_test_tmpdir.h"

inline std::string sweep_printed(TeldSpec_ptr spec) {
  return teld_written_text([&](std::FILE* file) { TeldSpec_print(spec, file); });
}

inline void sweep_record_verdict(MarvoEnv_ptr, ReqanProxy_ptr, Set_t, Prop_ptr, CrrVerdict verdict, void* arg) {
  static_cast<std::vector<int>*>(arg)->push_back(verdict);
}

class ParamSweepTest : public TeldShellTest {
 protected:
  std::filesystem::path dir;
  TeldTempDir tmp_dir_{"teld_paramsweep"};

  void SetUp() override {
    TeldShellTest::SetUp();
    w.set_option(TELD_OPT_DISCRETE_TIME, true);
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
  }
  void TearDown() override {
    TeldSat_set_check_hook(w.env, nullptr);
    TeldShellTest::TearDown();
  }

  // The printed specification a text compiles into; "" with the report
  // as a failure when it does not compile.
  std::string compiled(const std::string& text) {
    TeldSpec_ptr spec = w.compile(text);
    if (spec == nullptr) {
      ADD_FAILURE() << "not compiled:\n" << w.errors();
      return "";
    }
    w.errors();
    std::string printed = sweep_printed(spec);
    TeldSpec_destroy(spec);
    return printed;
  }

  // The parsed assignments of a text (none when empty), in text order, as
  // a handler takes them.
  Olist_ptr assignment_list(const std::string& assignments) {
    Olist_ptr list = Olist_create();
    if (assignments.empty()) return list;
    int status = -1;
    EXPECT_TRUE(w.guarded([&] { status = TeldParser_ReadParamAssignmentsFromString(w.env, assignments.c_str()); }));
    EXPECT_EQ(status, 0) << assignments << w.errors();
    for (node_ptr l = w.normal(teld_parsed); status == 0 && l != Nil; l = cdr(l)) Olist_append(list, car(l));
    return list;
  }

  // The printed specification a text is instantiated into with the
  // values of an assignment text (none when empty), as the commands
  // instantiate: compiled up to the instantiation, instantiated, checked
  // for parameters without value, normalised.
  std::string instantiated(const std::string& text, const std::string& assignments) {
    TeldSpec_ptr spec = w.compile(text, true);
    if (spec == nullptr) {
      ADD_FAILURE() << "not compiled:\n" << w.errors();
      return "";
    }
    Olist_ptr list = assignment_list(assignments);
    TeldInstantiator_ptr inst = nullptr;
    std::string printed;
    const bool ok = w.guarded([&] {
      inst = Teld_Instantiate(spec, TeldParamFileHandler_create(w.env, list));
      TeldSyntacticCheck_check_param_instantiations(inst);
      TeldSpec_normalize(spec);
      printed = sweep_printed(spec);
    });
    if (inst != nullptr) {
      TeldInstantiator_set_teld_spec(inst, nullptr);
      TeldInstantiator_destroy(inst);
    }
    TeldSpec_destroy(spec);
    if (!ok) ADD_FAILURE() << "not instantiated:\n" << w.errors();
    w.errors();
    return printed;
  }

  // The verdicts of the refinement check of a file, in the order the
  // obligations are decided.
  std::vector<int> verdicts(const std::string& file, std::initializer_list<const char*> engine) {
    std::vector<int> out;
    TeldPkg_state_env_reset(w.env);
    TeldSatCheckHook hook{sweep_record_verdict, &out};
    TeldSat_set_check_hook(w.env, &hook);
    const std::string report = (dir / "report.xml").string();
    std::vector<const char*> words{"teld_check_refinement", "-i", file.c_str(),  "-f",
                                   "xml_no_text",           "-o", report.c_str()};
    words.insert(words.end(), engine);
    int status = -1;
    EXPECT_TRUE(w.guarded(
        [&] { status = Teld_Cmd_teld_check_refinement(w.env, static_cast<int>(words.size()), words.data()); }));
    TeldSat_set_check_hook(w.env, nullptr);
    EXPECT_EQ(status, 0) << w.errors();
    output();
    w.errors();
    return out;
  }
};

#endif
