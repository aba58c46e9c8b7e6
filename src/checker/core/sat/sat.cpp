// The solver factory and the names of the available SAT solvers.
#include "checker/core/sat/sat.h"

#include <new>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/solvers/SatTinsat.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/utils.h"

namespace {

// Makes solvers by name and reports which names are available. The public constructors all go
// through one helper and differ in proof logging, log wording and returned type. The name
// functions read this table, but the helper compares against its own literals, so a new solver has
// to be added in both places.
const char* const kAvailable[] = {"TinSat"};

struct Talk {
  Logger_ptr log;
  bool on;
};

Talk talk(MarvoEnv_ptr env) {
  auto opts = MarvoEnv_get_opts_handler(env);
  // Without an options handler the factory stays silent; otherwise it logs at any verbose level
  // above 0.
  return {MarvoEnv_get_logger(env), opts != nullptr && opt_verbose_level_gt(opts, 0)};
}

// ZChaff is a known name that is never available.
SatTinsat_ptr create(MarvoEnv_ptr env, const char* name, bool inc, bool proof) {
  Talk t = talk(env);
  if (t.on) {
    Logger_log(
        t.log,
        inc ? "Creating an incremental SAT solver instance '%s'...\n" : "Creating a SAT solver instance '%s' ...\n",
        name);
  }
  SatTinsat_ptr solver = nullptr;
  // A null or unknown name falls through with a null solver. A match in any case, such as
  // "tinsat", creates a solver named "TinSat", not the caller's spelling.
  if (name != nullptr && Utils_strcasecmp(name, "ZChaff") != 0 && Utils_strcasecmp(name, "TinSat") == 0) {
    solver = SatTinsat_create(env, "TinSat", proof);
    // Only memory keeps the built-in solver from being made.
    if (solver == nullptr) throw std::bad_alloc();
  }
  if (t.on) {
    if (solver != nullptr) {
      Logger_log(t.log,
                 inc ? "Created an incremental SAT solver instance '%s'\n" : "Created an SAT solver instance '%s'\n",
                 name);
    } else {
      Logger_log(t.log, "Failed: '%s' is not available\n", name != nullptr ? name : "");
    }
  }
  return solver;
}

}  // namespace

// The cast holds because the TinSat record begins with the incremental record, which itself begins
// with the plain one; both kinds of constructor return the same sort of object.
SatSolver_ptr Sat_CreateNonIncSolver(MarvoEnv_ptr env, const char* name) {
  return SAT_SOLVER(create(env, name, false, false));
}
SatIncSolver_ptr Sat_CreateIncSolver(MarvoEnv_ptr env, const char* name) {
  return SAT_INC_SOLVER(create(env, name, true, false));
}
SatSolver_ptr Sat_CreateNonIncProofSolver(MarvoEnv_ptr env, const char* name) {
  return SAT_SOLVER(create(env, name, false, true));
}
SatIncSolver_ptr Sat_CreateIncProofSolver(MarvoEnv_ptr env, const char* name) {
  return SAT_INC_SOLVER(create(env, name, true, true));
}

const char* Sat_NormalizeSatSolverName(const char* name) {
  if (name == nullptr) return nullptr;
  for (const char* available : kAvailable) {
    // The result points into the static table, not at the caller's string, so it outlives the
    // argument and must not be freed.
    if (Utils_strcasecmp(name, available) == 0) return available;
  }
  return nullptr;
}

void Sat_PrintAvailableSolvers(std::FILE* file) {
  std::fprintf(file, "The available SAT solvers are: ");
  for (const char* available : kAvailable) std::fprintf(file, "%s ", available);
  std::fprintf(file, "\n");
}

char* Sat_GetAvailableSolversString() {
  std::string text;
  for (const char* available : kAvailable) {
    text += available;
    text += ' ';
  }
  // The text is copied because the local string dies on return; with the present table it is
  // "TinSat " with its trailing blank.
  return util_strsav(text.c_str());
}
