#ifndef ZOLT_OPT_BITSEARCH_H
#define ZOLT_OPT_BITSEARCH_H

// What the engines that decide an objective bit by bit share: the check
// around one search (its constraints inside a backtrack point of their
// own, the caller's preferred variables restored on every exit), the model
// of the last accepted value kept between the checks of bits, and the
// reading of truth values and solutions from the current model.

#include "smt/opt/optengine.h"
#include "smt/preprocessing/modelstore.h"

#include <cstdint>

namespace zolt {

// The atom's term with the negation in bit 0 (as in theorysolver.h).
typedef uintptr_t TheoryLit;

namespace opt {

class BitSearchEngine : public Engine {
 public:
  explicit BitSearchEngine(OptEnvironment* env) : Engine(env) {}
  ~BitSearchEngine() override;

  void reset() override;
  int check(OptSearchIterator first, OptSearchIterator last) override;
  using Engine::check;

  // Whether the current model makes the Boolean term t true; a value that
  // is neither true nor false is an error.
  bool get_model_value(const Term_* t);
  bool do_store_solution(OptSearch* search, const Term_* t);
  // Keeps the instance's current model.
  void save_model();
  // Keeps the model of the search's last accepted value.
  void save_model(OptSearch* search);
  void restore_model();
  void reset_model();

 protected:
  // The search of the objective at it, inside the check's backtrack point.
  virtual int do_search(OptSearchIterator it) = 0;
  // The assumption that fixes the Boolean term t to value.
  static TheoryLit fixing(const Term_* t, bool value) { return reinterpret_cast<TheoryLit>(t) | (value ? 0 : 1); }

 private:
  void keep(ModelStore* store);

  ModelStore* saved_model = nullptr;
};

}  // namespace opt
}  // namespace zolt

#endif
