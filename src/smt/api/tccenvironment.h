// The literal-consistency checker: a private solver instance over a shared
// term manager that answers, many times over and cheaply, whether a trail of
// assumed theory literals is consistent with some permanent formulas, and
// names a culprit literal when it is not.
#ifndef ZOLT_API_TCCENVIRONMENT_H
#define ZOLT_API_TCCENVIRONMENT_H

#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/utils/hashtable.h"

#include <vector>

namespace zolt {

class TCCEnvironment {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  explicit TCCEnvironment(Environment* env);
  ~TCCEnvironment();
  TCCEnvironment(const TCCEnvironment&) = delete;
  TCCEnvironment& operator=(const TCCEnvironment&) = delete;

  void add_constraint(const Term_* lit);
  void assert_formula(const Term_* f);
  void assume(const Term_* lit, bool value);
  void undo(const Term_* lit);
  void undo_all();
  int check(const Term_** culprit);
  int solve(const Term_** culprit);
  lbool get_value(const Term_* lit);

 private:
  void enable_dpll_branching(bool on);
  const Term_* atom_of(const Term_* lit, bool* odd) const;
  const Term_* culprit_of(int entry) const;
  int constant_conflict() const;
  bool has_false_arithmetic_equality() const;

  Configuration config;
  Environment* env = nullptr;
  std::vector<int> trail;
  hsh::HashMap<const Term_*, const Term_*> atom_terms;
  unsigned consistent_prefix = 0;
  bool asserted_unsat = false;  // the asserted formulas have no model
};

}  // namespace zolt

#endif
