// The array theory solver front: the theory-solver interface over the array
// solver chosen once by theory.arr.mode (lemmas on demand in mode 1, axiom
// instantiation otherwise), and the interpolants of its lemmas.
#ifndef ZOLT_THEORY_ARRAYS_ARRSOLVERINTERFACE_H
#define ZOLT_THEORY_ARRAYS_ARRSOLVERINTERFACE_H

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/theorysolver.h"
#include "smt/theory/arrays/arrsolver.h"
#include "smt/theory/arrays/arrsolverlod.h"

namespace zolt {

namespace arr {
// Puts whichever array solver was chosen behind the common theory-solver interface. Atoms come in
// through tell_atom and literals through assume; after a complete check the caller drains the
// lemmas with has_lemmas and get_lemma, asking for each proof before the next lemma. Code that
// needs one particular solver uses its getter, which gives null in the other mode.
class Interpolator;
}

class ArrSolverInterface : public TheorySolver {
 public:
  ArrSolverInterface(Configuration::Theory::Arr* settings, TermManager* mgr, TheorySolver* euf);
  ~ArrSolverInterface() override;

  const char* get_name() const override;
  bool is_euf_extension() const override;
  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;
  void set_polarity_checker(const PolarityChecker* p) override;
  // The first flag says whether the atom belongs to this theory, the second whether the solver has
  // taken note of it; in mode 1 the second is true for every atom.
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  bool has_lemmas() override;
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* key) override;
  void retract_lemma(void* key) override;
  void build_model() override;
  const Term_* get_model_value(const Term_* t) override;
  void build_abstract_model() override;
  lbool equal_in_model(const Term_* a, const Term_* b) override;
  bool is_alien(const Term_* t) override;
  Stats get_stats() const override;
  void set_classifier(itp::AtomClassifier* c) override;
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;

  void set_model_computer(arr::ModelComputer* mc);
  bool should_own(const Term_* atom) const;
  arr::Solver* get_arr_solver() const { return arr_solver; }
  arr::ArraySolverLOD* get_lod_solver() const { return lod_solver; }

 private:
  bool shown(int level) const;

  Configuration::Theory::Arr* settings;
  int mode;
  // Exactly one of these two is set. Both are owned, as is the interpolator, which stays null
  // until the first interpolant is requested.
  arr::Solver* arr_solver = nullptr;
  arr::ArraySolverLOD* lod_solver = nullptr;
  arr::Interpolator* interpolator = nullptr;
  // True from build_abstract_model until the next new_decision_level or cancel_until.
  bool abstract_model_built = false;
};

}  // namespace zolt

#endif
