// Roads that call teld's libraries rather than its commands: each case runs
// in a forked child, so that a crash or a hang of the code under test ends
// the child and not the driver, and every environment starts fresh.
#pragma once

#include <functional>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "child.h"
#include "hunt.h"

namespace hunt {

// Runs `body` in a forked child (in_child, with its time limit and memory
// cap) whose standard output and error go to `log` in the workspace; the
// child hands back the text the body returns.
ChildRun run_in_child(Workspace& ws, const std::function<std::string()>& body, double seconds = 60.0,
                      const std::string& log = "teld.log");

// In the child: a fresh environment with the core and the safety layer
// started, batch mode off. Never released: the child ends instead.
MarvoEnv_ptr child_environment();

// In the child, after the model is flattened into the environment: the
// boolean and BDD encodings committed for layer "model", and the scalar
// and BDD machines of the flat hierarchy, which become the environment's.
void build_machines(MarvoEnv_ptr env);

// In the child, after build_machines: the boolean machine, the BDD trace
// executors and the SAT-based engines' set-up.
void setup_sat(MarvoEnv_ptr env);

// In the child: runs body inside a protected region; false when a fatal
// report ended it.
bool protect(MarvoEnv_ptr env, const std::function<void()>& body);

}  // namespace hunt
