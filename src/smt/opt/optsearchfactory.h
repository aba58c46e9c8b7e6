#ifndef ZOLT_OPT_OPTSEARCHFACTORY_H
#define ZOLT_OPT_OPTSEARCHFACTORY_H

// Builds objective searches from requests: it checks the request, makes
// the cost constant and the definition asserted with the objective, and
// picks the search by the type of the objective term. Minmax and maxmin
// requests become a minimisation or maximisation of a fresh constant
// bounded by every term.

#include "smt/opt/objective.h"
#include "smt/opt/optsearch.h"

#include <string>
#include <vector>

namespace zolt {

class Environment;
class TermManager;
class Term_;
class Type;

namespace opt {

class OptSearchFactory {
 public:
  explicit OptSearchFactory(Environment* env);

  // Each search returned is new and its one reference is the caller's.
  OptSearch* make_minimize(const Term_* term, const std::string& name, bool is_signed);
  OptSearch* make_maximize(const Term_* term, const std::string& name, bool is_signed);
  OptSearch* make_minmax(const std::vector<const Term_*>& terms, const std::string& name, bool is_signed);
  OptSearch* make_maxmin(const std::vector<const Term_*>& terms, const std::string& name, bool is_signed);

  OptSearch* do_make_optsearch(enum Objective::goal goal, const Term_* term, const std::string& name, bool is_signed,
                               const Term_* constraint);
  OptSearch* do_make_la_optsearch(enum Objective::goal goal, const Term_* term, const std::string& name,
                                  const Term_* constraint);
  OptSearch* do_make_fp_optsearch(enum Objective::goal goal, const Term_* term, const std::string& name,
                                  const Term_* constraint);
  OptSearch* do_make_bv_optsearch(enum Objective::goal goal, const Term_* term, const std::string& name, bool is_signed,
                                  const Term_* constraint);
  // The cost constant of an objective, under an internal name of its own
  // (made from the objective's name, or numbered when it has none).
  const Term_* make_cost_var(const Type* type, const std::string& name);
  bool have_compatible_type(const Type* type, const std::vector<const Term_*>& terms) const;

  void set_partial_model_handler(OptModelFoundHook* hook) { partial_model_handler = hook; }

 private:
  OptSearch* make_bounded(bool minmax, const std::vector<const Term_*>& terms, const std::string& name, bool is_signed);
  void protect(const Term_* t) const;

  Environment* env;
  TermManager* mgr;
  const Term_* true_term;
  OptModelFoundHook* partial_model_handler = nullptr;
};

}  // namespace opt
}  // namespace zolt

#endif
