// Formula simplifiers of quantifier elimination: Boolean simplification by
// an and-inverter-graph round trip, and the search for arithmetic
// constraints that do not influence a formula's truth value.
#ifndef ZOLT_EXISTELIM_SIMPLIFIERS_H
#define ZOLT_EXISTELIM_SIMPLIFIERS_H

#include "smt/rewriting/termaig.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/logger.h"

#include <sstream>
#include <utility>
#include <vector>

namespace zolt {
class Environment;
}

namespace zolt::existelim {

// A formula simplifier over Boolean structure; the all-SAT hook applies it
// to the growing disjunction.
class BoolSimplifier {
 public:
  virtual ~BoolSimplifier() = default;
  virtual const Term_* operator()(const Term_* formula) = 0;
};

class AigBoolSimplifier : public BoolSimplifier {
 public:
  explicit AigBoolSimplifier(TermManager* mgr) : simplifier(mgr, nullptr) {}
  const Term_* operator()(const Term_* formula) override { return simplifier(formula); }

 private:
  TermAigSimplifier simplifier;
};

class FormulaSimplifier {
 public:
  using ConstraintPairs = std::vector<std::pair<const Term_*, const Term_*>>;

  FormulaSimplifier(TermManager* mgr, Logger* logger, BoolSimplifier* simplifier)
      : term_manager(mgr), logger(logger), bool_simplifier(simplifier) {}

  // f with its redundant constraints removed.
  const Term_* operator()(const Term_* f);

  // The redundancy search alone: the constraints of f (after the Boolean
  // simplification) and, per constraint, whether it was found redundant.
  const Term_* find_redundant(const Term_* f, ConstraintPairs& constraints, std::vector<bool>& removed);

  // Builds the copy of a formula over primed arithmetic constants and
  // collects the pairs (constraint, primed constraint).
  class Visitor {
   public:
    Visitor(TermManager* mgr, TermManager::TermMap& primed_vars, ConstraintPairs& constraints)
        : term_manager(mgr), primed_vars(primed_vars), constraints(constraints) {}
    int visit(const Term_* t, bool pre);
    const Term_* get_newvar(const Term_* x);
    const Term_* primed(const Term_* t) const { return primed_terms.find(t)->second; }

   private:
    TermManager* term_manager;
    TermManager::TermMap& primed_vars;
    ConstraintPairs& constraints;
    TermManager::TermMap primed_terms;
    TermManager::TermList args;
    std::ostringstream name;
  };

  // Adds the constraints that only the theory lemmas mention, each with
  // its copy over the primed constants known so far.
  class ExtraConstrVisitor {
   public:
    ExtraConstrVisitor(TermManager* mgr, hsh::HashSet<const Term_*>& known_atoms, TermManager::TermMap& primed_vars,
                       ConstraintPairs& constraints)
        : term_manager(mgr), known_atoms(known_atoms), primed_vars(primed_vars), constraints(constraints) {}
    int visit(const Term_* t, bool pre);

   private:
    const Term_* primed_copy(const Term_* t);

    TermManager* term_manager;
    hsh::HashSet<const Term_*>& known_atoms;
    TermManager::TermMap& primed_vars;
    ConstraintPairs& constraints;
    std::vector<const Term_*> stack;
    TermManager::TermMap memo;
    TermManager::TermList args;
  };

 private:
  const Term_* search(Environment& instance, const Term_* f0, TermManager::TermMap& primed_vars,
                      ConstraintPairs& constraints, std::vector<bool>& removed);

  TermManager* term_manager;
  Logger* logger;
  BoolSimplifier* bool_simplifier;
};

// Whether t is an equality, a less-or-equal or a congruence atom.
bool is_constraint(TermManager* mgr, const Term_* t);

}  // namespace zolt::existelim

#endif
