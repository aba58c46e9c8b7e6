#ifndef ZOLT_IC3_SMTPREIMAGE_H
#define ZOLT_IC3_SMTPREIMAGE_H

// The pre-image of one concrete predecessor of the SMT IC3 prover: the
// conjunction of the cubes read off a model, with the inputs and the
// next-state variables eliminated by model-based virtual term substitution
// or by a bounded Fourier-Motzkin projection of one model, or else the
// model's assignment of the state variables.

#include "ic3/core/ic3types.h"
#include "smt/terms/utils/configuration.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zolt {
class Environment;
}

namespace zolt::ic3 {

class ModelManager;
class OptionsManager;

class SmtPreimage {
 public:
  SmtPreimage(ModelManager* model, OptionsManager* options);
  ~SmtPreimage();
  SmtPreimage(const SmtPreimage&) = delete;
  SmtPreimage& operator=(const SmtPreimage&) = delete;

  // A cube over state atoms whose states all reach the states of c through
  // inputs of b: a, b and c must hold together in one assignment (a model
  // of the IC3 solver), or the call fails.
  void operator()(const Cube& a, const Cube& b, const Cube& c, Cube* out);

  // The conjunction of a cube; with split a negated equality becomes the
  // disjunction of its two strict orders.
  const Term_* cube2term(const Cube& cube, bool split);
  // Appends the literals of a conjunction of literals; false (with what was
  // appended so far) when the term is not one.
  bool conj2cube(const Term_* t, Cube* out);
  // The input and next-state variables in disequalities of the cube that
  // also mention a state variable, once per disequality.
  void collect_vars_in_disequalities(const Cube& cube, std::vector<const Term_*>& out);
  uint64_t get_fmelim_pivot_limit() const;

  const std::vector<const Term_*>& vars_to_eliminate() const { return to_elim_; }
  zolt::Environment* environment() const { return env_.get(); }

 private:
  void initialize();
  void get_model_map(hsh::HashMap<const Term_*, const Term_*>& map, bool with_statevars);
  void compute_vts(const Cube& a, const Cube& b, const Cube& c, Cube* out);
  void compute_fm(const Cube& a, const Cube& b, const Cube& c, Cube* out);
  // The state variables' values in the model of the asserted formula.
  void state_assignment(Cube* out);
  // The environment's answer on what is asserted; anything but
  // satisfiable means the cubes do not hold together.
  void check_consistent();

  Configuration config_;
  ModelManager* model_;
  OptionsManager* options_;
  std::unique_ptr<zolt::Environment> env_;
  bool integer_model_;
  std::vector<const Term_*> to_elim_;
};

}  // namespace zolt::ic3

#endif
