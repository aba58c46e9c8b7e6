#ifndef ZOLT_LAZ_LAITPMAPPER_H
#define ZOLT_LAZ_LAITPMAPPER_H

// The interpolator's view of the LA term mapper: constraint indices to
// literals, linear terms and terms and back, widened by the constraints of
// interface equalities, by the strictness marker and zero constraint (-1)
// and by fake variables and constraints numbered downward from -2.

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorysolver.h"
#include "smt/theory/la/termmapper.h"
#include "smt/terms/utils/hashtable.h"

namespace zolt::la {

class ItpLinearTermMapper {
 public:
  virtual ~ItpLinearTermMapper() = default;
  virtual LinearTerm linear_term(int c) = 0;
  virtual LinearTerm make_linear(TheoryLit l) = 0;
  virtual int to_constraint(TheoryLit l) = 0;
  virtual TheoryLit to_lit(int c) = 0;
  virtual const Term_* to_term(int v) = 0;
  virtual int to_variable(const Term_* t, bool allow_fake) = 0;
  virtual int new_fake_constraint(TheoryLit l) = 0;
  virtual int get_fake_variable(const Term_* t) = 0;
  virtual int get_epsilon_var() const = 0;
  virtual int get_zero_constraint() const = 0;
};

class LaItpMapper : public ItpLinearTermMapper {
 public:
  LaItpMapper(TermManager* mgr, LinearTermMapper* mapper, hsh::HashMap<int, TheoryEq*>& eq_constraints);

  LinearTerm linear_term(int c) override;
  LinearTerm make_linear(TheoryLit l) override;
  int to_constraint(TheoryLit l) override;
  TheoryLit to_lit(int c) override;
  const Term_* to_term(int v) override;
  int to_variable(const Term_* t, bool allow_fake) override;
  int new_fake_constraint(TheoryLit l) override;
  int get_fake_variable(const Term_* t) override;
  int get_epsilon_var() const override { return -1; }
  int get_zero_constraint() const override { return -1; }

 private:
  TermManager* mgr;
  LinearTermMapper* mapper;
  hsh::HashMap<int, TheoryEq*>& eq_constraints;
  int32_t next_fake_constraint = -2;
  int32_t next_fake_var = -2;
  hsh::HashMap<int, const Term_*> fake_var_terms;
  hsh::HashMap<const Term_*, int> term_fake_vars;
  hsh::HashMap<int, TheoryLit> fake_constraint_lits;
  hsh::HashMap<TheoryLit, int> lit_fake_constraints;
};

}  // namespace zolt::la

#endif
