// Solvers in an environment whose logger writes to a file the tests read,
// and CNF problems written by hand.
#ifndef TELD_TESTS_CHECKER_CORE_SAT_SAT_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_SAT_SAT_FIXTURE_H

#include <climits>

#include "bdd/util.h"
#include "checker/core/be/be.h"
#include "checker/core/sat/SatSolver_private.h"
#include "checker/core/sat/sat.h"
#include "checker/core/sat/solvers/SatTinsat.h"
#include "extension/core/rbc/rbc_fixture.h"
#include "sat/TinSat.h"

namespace sattest2 {

inline void* cell(int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i)); }
inline int num(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

// A CNF problem of the given clauses and formula literal.
inline Be_Cnf_ptr make_cnf(const std::vector<std::vector<int>>& clauses, int literal) {
  Be_Cnf_ptr cnf = Be_Cnf_Create(nullptr);
  for (auto c = clauses.rbegin(); c != clauses.rend(); ++c) {
    int* arr = static_cast<int*>(MMalloc(sizeof(int) * (c->size() + 1)));
    for (size_t i = 0; i < c->size(); i++) arr[i] = (*c)[i];
    arr[c->size()] = 0;
    Slist_push(Be_Cnf_GetClausesList(cnf), arr);
  }
  Be_Cnf_SetFormulaLiteral(cnf, literal);
  return cnf;
}

inline std::vector<int> to_vector(Slist_ptr list) {
  std::vector<int> out;
  Siter it;
  SLIST_FOREACH(list, it) out.push_back(num(Siter_element(it)));
  return out;
}

class SatTest : public rbctest::EnvTest {
 protected:
  void SetUp() override {
    EnvTest::SetUp();
    Logger_quit(env);
    MarvoEnv_set_value(env, ENV_LOGGER, Logger_create(log.give()));  // closes the file
  }

  std::string log_text() { return log.text(); }

  // Adds the clauses to group (the permanent group by default).
  void add(SatSolver_ptr s, const std::vector<std::vector<int>>& clauses, SatGroup group = -1) {
    Be_Cnf_ptr cnf = make_cnf(clauses, 0);
    SatSolver_add(s, cnf, group);
    Be_Cnf_Delete(cnf);
  }

  TeldCapture log;
};

}  // namespace sattest2

#endif
