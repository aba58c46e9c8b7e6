// A twin plant of a small model (the instances twin_L and twin_R of one
// module) read and flattened in an environment where the safety layer is
// started, with helpers for dotted names and printed nodes.
#ifndef TELD_TESTS_SAFETY_CORE_DIAG_DIAG_FIXTURE_H
#define TELD_TESTS_SAFETY_CORE_DIAG_DIAG_FIXTURE_H

#include <string>

#include "checker/core/compile/compileUtil.h"
#include "safety/core/diag/diagUtils.h"
#include "safety/core/sa/sa_model_fixture.h"

// Sensors and a valve in submodules, a frozen variable, an input and two
// defines, one of them on the input.
inline const char* kDiagTwinModel = R"(MODULE sensor_block
VAR pressure_hi : boolean;
MODULE valve_block
VAR open : boolean;
MODULE plant
VAR
  x : boolean;
  fault : boolean;
  s : 0..3;
  sensors : sensor_block;
  valve : valve_block;
FROZENVAR p : boolean;
IVAR i : boolean;
DEFINE
  d := x & fault;
  di := i & x;
ASSIGN
  init(fault) := FALSE;
MODULE main
VAR
  twin_L : plant;
  twin_R : plant;
)";

class DiagTest : public SaModelTest {
 protected:
  // Flattens the twin model; false with the errors in problems.
  bool flatten_twin(const char* model = kDiagTwinModel) {
    int status = -1;
    if (!ErrorMgr_protect(errmgr, [&] { status = flatten(model); })) status = -1;
    problems = err_text();
    return status == 0;
  }
  // What the streams received since the last call.
  std::string output() { return out_text(); }
  std::string errors() { return err_text(); }
  node_ptr atom(const char* text) { return sym_intern(env, text); }
  // The printed name, "<none>" for Nil.
  std::string show(node_ptr n) { return n == Nil ? "<none>" : text_of(n); }
};

#endif
