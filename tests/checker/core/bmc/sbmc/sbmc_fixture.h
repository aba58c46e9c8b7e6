// A loaded model with the BMC set-up and the "bdd" and "sat" executors
// (the trace executors' fixture), plus what SBMC tests look at: the layers
// of the symbol table and of the three encodings, and the equivalence of
// two BEs decided by the SAT solver.
#ifndef TELD_TESTS_CHECKER_CORE_BMC_SBMC_SBMC_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_BMC_SBMC_SBMC_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/sbmc/sbmcBmc.h"
#include "checker/core/bmc/sbmc/sbmcTableau.h"
#include "checker/core/bmc/sbmc/sbmcUtils.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/trace/exec_fixture.h"

namespace sbmctest {

// Every layer of the symbol table and the layers committed to the boolean,
// BDD and BE encodings, as one text.
inline std::string layers_of(MarvoEnv_ptr env) {
  std::string out;
  auto st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
  NodeList_ptr layers = SymbTable_get_layers(st);
  for (ListIter it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    out.append(SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it)))).append(";");
  }
  for (const char* key : {ENV_BOOL_ENCODER, ENV_BDD_ENCODER, ENV_BE_ENCODER}) {
    out.append("|");
    if (!MarvoEnv_has_value(env, key)) continue;
    const std::vector<std::string>* names = BaseEnc_get_committed_layer_names(BASE_ENC(MarvoEnv_get_value(env, key)));
    if (names == nullptr) continue;
    for (const std::string& n : *names) out.append(n).append(";");
  }
  return out;
}

// Whether a and b are equivalent: NOT (a IFF b) has no model.
inline bool equivalent(MarvoEnv_ptr env, BeEnc_ptr enc, be_ptr a, be_ptr b) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  auto opts = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
  SatSolver_ptr solver = Sat_CreateNonIncSolver(env, get_sat_solver(opts));
  Bmc_Utils_add_be_into_non_inc_solver_positively(solver, Be_Not(be, Be_Iff(be, a, b)), enc,
                                                  get_rbc2cnf_algorithm(opts));
  const bool unsat = SatSolver_solve_all_groups(solver) == SAT_RESULT_UNSAT;
  SatSolver_destroy(solver);
  return unsat;
}

}  // namespace sbmctest

#endif
