// A core environment with a model read and flattened and the parameter
// package started, with the logger's output, the wff and s-expression
// texts of nodes and problems at hand.
#ifndef TELD_TESTS_EXTENSION_CORE_PSYNTH_PSYNTH_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_PSYNTH_PSYNTH_FIXTURE_H

#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/flat_model_fixture.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "extension/core/psynth/PSynthProblem.h"
#include "extension/core/psynth/param.h"
#include "teld_test_logged.h"

class PSynthTest : public FlatModelTest {
 protected:
  void SetUp() override {
    FlatModelTest::SetUp();
    Param_init(env);
  }
  void TearDown() override {
    Param_quit(env);
    FlatModelTest::TearDown();
  }

  // What the logger wrote while body ran.
  template <typename Body>
  std::string logged(Body&& body) {
    return teld_logged(env, std::forward<Body>(body));
  }

  std::string sexp_of(node_ptr n) {
    char* s = sprint_node(MarvoEnv_get_sexp_printer(env), n);
    std::string text = s != nullptr ? s : "";
    MMfree(s);
    return text;
  }

  // The problem's print form.
  std::string problem_text(PSynthProblem_ptr problem) {
    return teld_ostream_text([&](OStream_ptr stream) { Problem_print(PROBLEM(problem), stream); });
  }

  // The bodies of the model's SYNTH declarations with their contexts.
  node_ptr first_synth_declaration() {
    node_ptr list = FlatHierarchy_get_psynth_problems(flat());
    return list == Nil ? Nil : car(car(list));
  }

  // The names, as atoms, of the list of dotted texts.
  Olist_ptr names(std::initializer_list<const char*> dotted) {
    Olist_ptr list = Olist_create();
    for (const char* d : dotted) Olist_append(list, qualified(d));
    return list;
  }
};

#endif
