#ifndef ZOLT_IC3_HORNMANAGER_H
#define ZOLT_IC3_HORNMANAGER_H

// Constrained Horn clauses to a transition system: the rewriter brings the
// clauses to one relation with at most one initial clause, one transition
// clause and one query; the relation's arguments become the state
// variables and the query the one invariant property.

#include "ic3/horn/hornclause.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"

#include <istream>
#include <utility>
#include <vector>

namespace zolt::ic3 {

class ModelManager;
class OptionsManager;
class Smt2HornParser;

class HornManager {
 public:
  // Current-state variables with their next-state copies, in the order
  // they were added.
  class StateVarMap {
   public:
    bool contains(const Term_* cur) const { return index_.count(cur) != 0; }
    void add(const Term_* cur, const Term_* next) {
      if (index_.insert(cur).second) {
        pairs_.emplace_back(cur, next);
      }
    }
    const std::vector<std::pair<const Term_*, const Term_*>>& pairs() const { return pairs_; }
    std::size_t size() const { return pairs_.size(); }

   private:
    hsh::HashSet<const Term_*> index_;
    std::vector<std::pair<const Term_*, const Term_*>> pairs_;
  };

  HornManager(Logger* logger, ModelManager* model, OptionsManager* options)
      : logger(logger), model(model), options(options) {}

  // The clauses (terms of src) become the model's transition system.
  void init(TermManager* src, const std::vector<HornClause>& clauses,
            const hsh::HashMap<const Term_*, const Term_*>& variable_names);
  // Rewritten clauses of one relation, with at most one initial clause,
  // one transition clause and one query, become the transition system.
  void convert(TermManager* src, const std::vector<HornClause>& rewritten);
  // Reads a Horn-clause script and converts it.
  void parse(std::istream& in);

  void add_extra_init_vars(TermManager* tm, StateVarMap& statevars, const Term_** init, const Term_** trans,
                           const Term_** bad);
  void add_extra_prop_vars(TermManager* tm, StateVarMap& statevars, const Term_** init, const Term_** trans,
                           const Term_** bad);
  // The variables of the initial (or bad-state) formula that are no state
  // variables become state variables with fresh next-state copies.
  void add_extra_state_vars(TermManager* tm, StateVarMap& statevars, const Term_** init, const Term_** trans,
                            const Term_** bad, bool from_init);

  // Names the if-then-else terms of the three formulas (as the model's
  // if-then-else removal does) and conjoins the definitions to each.
  void encode_constraints(TermManager* tm, const Term_** init, const Term_** trans, const Term_** bad);

  Logger* logger;
  ModelManager* model;
  OptionsManager* options;
};

// Refuses clauses whose constraints apply a relation: its interpretation
// is what the clauses ask for, and a transition system would take it for
// an arbitrary function.
void check_horn_constraints(const Smt2HornParser& parser);

}  // namespace zolt::ic3

#endif
