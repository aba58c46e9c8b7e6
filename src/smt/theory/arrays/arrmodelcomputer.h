// Array models: the hook to the other theories' model, and the builder that
// turns an array term into a base value with writes on top.
#ifndef ZOLT_THEORY_ARRAYS_ARRMODELCOMPUTER_H
#define ZOLT_THEORY_ARRAYS_ARRMODELCOMPUTER_H

#include "smt/theory/euf/eufsolver.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"

#include <vector>

namespace zolt::arr {

// Installed by the theory manager: values of index and element terms.
class ModelComputer {
 public:
  virtual ~ModelComputer() {}
  virtual bool compute() = 0;
  virtual const Term_* operator()(const Term_* t) = 0;
  virtual void notify(const Term_* t) = 0;
  virtual int get_hint(const Term_* t) = 0;
  virtual const Term_* get_base_array_value(const Type* sort) = 0;
};

class ModelBuilder {
 public:
  ModelBuilder(TermManager* mgr, ModelComputer* computer, euf::Solver* euf);

  void add_read(const Term_* read, const Term_* array);
  void add_base_value(const Term_* base, const Term_* array);
  void build_model();
  const Term_* get_value(const Term_* t);

 private:
  const Term_* get_base_value(const std::vector<const Term_*>& members);
  void add_class(std::vector<const Term_*> members);

  TermManager* mgr;
  ModelComputer* computer;
  euf::Solver* euf;
  hsh::HashMap<const Term_*, std::size_t> class_index;
  std::vector<std::vector<const Term_*>> classes;
  std::vector<const Term_*> base_values;
  hsh::HashMap<const Term_*, std::vector<const Term_*>> reads_of;
  hsh::HashMap<const Term_*, const Term_*> base_of;
};

// The term-visitor callback that rewrites a term bottom-up into its value in
// the current model, caching every subterm's value in the caller's map.
class ModelEvaluator {
 public:
  ModelEvaluator(TermManager* mgr, hsh::HashMap<const Term_*, const Term_*>& cache, ModelComputer& computer);
  int visit(const Term_* t, bool pre);

 private:
  TermManager* mgr;
  hsh::HashMap<const Term_*, const Term_*>& cache;
  ModelComputer& computer;
  std::vector<const Term_*> args;
};

// True when t's sort is an array sort.
bool is_array_sort(TermManager* mgr, const Type* t);
const Type* sort_of(const Term_* t);

}  // namespace zolt::arr

#endif
