// Model-based virtual term substitution: each variable is replaced by one
// pivot chosen from a model among its bounds (exact, just above or below a
// bound, or beyond all of them; integers with a divisibility side
// condition), and the full projection is the disjunction over enough models.
#ifndef ZOLT_EXISTELIM_VTSELIM_H
#define ZOLT_EXISTELIM_VTSELIM_H

#include "smt/dpll/theorysolver.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/theory/la/linearterm.h"
#include "smt/theory/la/termmapper.h"

#include <vector>

namespace zolt {
class Environment;
}

namespace zolt::existelim {

class BoolSimplifier;

class VtsExistElim {
 public:
  using Model = hsh::HashMap<const Term_*, const Term_*>;

  enum Kind { exact = 0, plus_inf, minus_inf, plus_eps, minus_eps, int_plus_inf, int_minus_inf };

  struct Value {
    int kind = exact;
    const Term_* term = nullptr;
  };

  struct Bounds {
    std::vector<la::LinearTerm> equalities;
    std::vector<la::LinearTerm> upper;
    std::vector<la::LinearTerm> lower;
    QNumber coeff_lcm{1L};
    QNumber modulus_lcm{1L};
  };

  class BoundsVisitor {
   public:
    BoundsVisitor(TermManager* m, const Term_* v, la::LinearTermMapper& mapper, Bounds& b);
    int visit(const Term_* t, bool pre);
    void do_map_bounds(const Term_* atom, bool negated);
    void do_map_bounds_linear(const Term_* atom, bool negated);
    void do_map_bounds_mod_congr(const Term_* atom);

    bool found = false;

   private:
    TermManager* manager;
    const Term_* var;
    bool is_int;
    la::LinearTermMapper& mapper;
    Bounds& bounds;
  };

  class SubstVisitor {
   public:
    SubstVisitor(TermManager* m, la::LinearTermMapper& mapper, const Term_* v, Value& val, const QNumber& L);
    int visit(const Term_* t, bool pre);
    const Term_* get(const Term_* t);
    const Term_* apply_subst(const Term_* atom);
    const Term_* apply_subst_linear(const Term_* atom);
    const Term_* apply_subst_mod_congr(const Term_* atom);

   private:
    TermManager* manager;
    la::LinearTermMapper& mapper;
    const Term_* var;
    Value& value;
    hsh::HashMap<const Term_*, const Term_*> cache;
    QNumber coeff_lcm;
  };

  VtsExistElim(Environment* env, Logger* logger, const Term_* formula, const std::vector<const Term_*>& vars,
               BoolSimplifier* simplifier);

  // The projection of formula onto the variables outside vars.
  const Term_* operator()();
  // A projection that holds in model; model gives every variable a value.
  const Term_* operator()(const Model& model);

  const Term_* mb_elim(std::vector<const Term_*>& vars, const Term_* f, Model& model);
  const Term_* mb_elim_conj(std::vector<const Term_*>& vars, std::vector<TheoryLit>& lits, Model& model);
  const Term_* apply_subst(const Term_* f, const Term_* v, Value val, const QNumber& L);
  bool collect_bounds(const Term_* v, const Term_* f, Bounds& b);
  Value eval_pivots(bool lower_side, const Term_* v, const Term_* value, Bounds& b, Model& model);
  Value integral_pivot(const Term_* v, const Term_* value, const Value& pivot, const QNumber& L);
  const Term_* make_term(const la::LinearTerm& lt, int index);
  const Term_* make_congr(const QNumber& L, const Value& val);
  const Term_* eval_bool(const Term_* f, const Term_* v, const Term_* value);
  const Term_* to_nnf(const Term_* f);

 private:
  const Term_* eval(const Term_* t, Model& model);

  Environment* env;
  TermManager* manager;
  Logger* logger;
  BoolSimplifier* simplifier;
  const Term_* formula;
  hsh::HashSet<const Term_*> vars;
  la::LinearTermMapper mapper;
  // Whether the projection is of one model, which may under-approximate.
  bool one_model = false;
};

}  // namespace zolt::existelim

#endif
