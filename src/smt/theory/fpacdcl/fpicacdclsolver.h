#ifndef ZOLT_FPACDCL_FPICACDCLSOLVER_H
#define ZOLT_FPACDCL_FPICACDCLSOLVER_H

// The floating-point theory solver by interval search: each complete check
// rebuilds an interval search over the literals assumed at that moment
// (propagation, decisions, conflict analysis by abduction, learnt bounds
// constraints, restarts) and keeps its answer until the assumptions change.
// Symbolic rounding modes get an exhaustiveness lemma and a congruence
// closure over the rounding-mode equalities.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/euf/eufsolver.h"
#include "smt/theory/fp/fpbvcombination.h"
#include "smt/theory/fp/fpsolverhelpers.h"
#include "smt/terms/utils/ieeefloat.h"
#include "smt/theory/fpacdcl/acdcl.h"
#include "smt/theory/fpacdcl/fpdecdepmanager.h"
#include "smt/theory/fpacdcl/fpicabduction.h"
#include "smt/theory/fpacdcl/fpicp.h"
#include "smt/theory/fpacdcl/fpicproofmanager.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zolt::fp {

// The exhaustiveness lemma of one rounding term.
class FpRoundingLemma : public FpIntervalProof {
 public:
  explicit FpRoundingLemma(const Term_* t) : term(t) {}
  const Term_* term;
};

// A conflict among rounding-mode equalities, proved by the rounding solver.
class FpRoundingEqProof : public FpIntervalProof {
 public:
  // Takes over the reference to p.
  FpRoundingEqProof(euf::Solver* s, euf::EqProof* p) : solver(s), proof(p) {}
  ~FpRoundingEqProof() override { proof::release(proof); }
  euf::Solver* solver;
  euf::EqProof* proof;
};

// An interval proof that also rests on the rounding-mode equalities that
// fixed the modes it used (their atoms).
class FpIntervalSymbolicRounding : public FpIntervalProof {
 public:
  // Takes over the reference to p.
  FpIntervalSymbolicRounding(FpIntervalProof* p, std::vector<const Term_*> a) : inner(p), atoms(std::move(a)) {}
  ~FpIntervalSymbolicRounding() override { proof::release(inner); }
  FpIntervalProof* inner;
  std::vector<const Term_*> atoms;
};

class FpIntervalInterpolator;

class FpAcdclSolver : public TheorySolver, public FpBvCombListener {
 public:
  struct Counts {
    acdcl::Acdcl::Counters acdcl;
    FpIcp::stats icp;
    FpIntervalAbductionManager::stats abduction;
  };

  FpAcdclSolver(Configuration::Theory::Fp* config, TermManager* mgr);
  ~FpAcdclSolver() override;

  const char* get_name() const override { return "fp"; }
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq*) override { return true; }
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  proof::Proof* get_conflict_proof() override;
  bool has_lemmas() override { return !pending_lemmas.empty(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* lemma) override;
  void retract_lemma(void*) override {}
  void build_model() override {}
  void build_abstract_model() override {}
  const Term_* get_model_value(const Term_* t) override;
  lbool equal_in_model(const Term_* a, const Term_* b) override;
  bool is_alien(const Term_* t) override { return fp::is_alien(mgr_, t); }
  void notify_interface_term(const Term_* t) override;
  void retract_interface_term(const Term_* t) override;
  Stats get_stats() const override;
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                            itp::EqItpMap& eqs) override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;
  bool optimization_set(const SearchObjective*) override { return true; }
  bool optimization_unset() override { return true; }

  void set_fp_bv_combination(FpBvCombination*) override {}
  void fp_bv_comb_notify_tell(const Term_* t) override;
  void fp_bv_comb_notify_retract(const Term_* t) override;
  void fp_bv_comb_get_bits(const Term_* t, std::vector<bv::BvLit>& bits) override;

  Logger& log(int level);
  [[noreturn]] static void unimplemented();

  // The mode of a rounding-mode constant, 4 for any other term.
  static int to_concrete_rounding(TermManager* mgr, const Term_* t);
  // An equality of rounding modes; term and mode name its symbolic side
  // and the concrete mode of the other (null and 4 unless one side is each).
  bool is_rounding_eq(TheoryLit lit, const Term_*& term, int& mode) const;
  // The restart limit after lim.
  static unsigned next_restart_limit(unsigned lim) { return static_cast<unsigned>(lim * 1.5); }
  // The trail elements propagated in a row before the search decides.
  static constexpr std::size_t propagation_burst = 256;

  Configuration::Theory::Fp* const config;
  std::vector<TheoryLit> assumptions;
  unsigned levels;
  lbool status;
  std::vector<TheoryLit> conflict;
  FpModel model;
  FpIntervalProof* conflict_proof;
  Counts stats;
  FpDecDepManager dec_deps;
  // The symbolic rounding terms each atom recorded when told.
  hsh::HashMap<const Term_*, std::vector<const Term_*>> rounding_map;
  // Each registered rounding term with the number of told atoms recording
  // it: its lemma is queued when the count leaves 0 and withdrawn (if not
  // handed out yet) when it comes back to 0.
  hsh::HashMap<const Term_*, unsigned> registered;
  std::vector<const Term_*> pending_lemmas;
  hsh::HashMap<const Term_*, TheoryLit> fixed_rounding;
  std::vector<TheoryLit> conflict_rounding;
  // Whether every assumed literal holds under the model (false when one
  // cannot be evaluated); a false one is an internal error.
  bool model_satisfies_assumptions();

  // A set of literals that orders some value strictly below itself
  // (x = y with x < y, or x < y with y <= x): its literals, or empty.
  std::vector<TheoryLit> order_cycle() const;

  // The restart limits of the last check, in the order they were set.
  std::vector<unsigned> restart_limits;

 private:
  bool proof_generation() const;
  void collect_rounding_terms(const Term_* atom, std::vector<const Term_*>& out);
  void add_rounding_eq(TheoryLit lit);
  void init_rounding_solver_if_needed();
  bool check_rounding_eqs();
  bool do_check();
  bool sat_answer(FpBoundsTrail& trail);
  void unsat_answer(acdcl::Acdcl& engine, acdcl::Acdcl::InternalProof* proof, FpIntervalProofManager& pm);
  const Term_* evaluate(const Term_* t);

  std::unique_ptr<euf::Solver> rounding_solver_;
  // Made at the first interpolation request, from the interpolation mode.
  std::unique_ptr<FpIntervalInterpolator> interpolator_;
  hsh::HashSet<const Term_*> rounding_told_;
};

}  // namespace zolt::fp

#endif
