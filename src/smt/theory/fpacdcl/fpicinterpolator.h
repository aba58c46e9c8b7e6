#ifndef ZOLT_FPACDCL_FPICINTERPOLATOR_H
#define ZOLT_FPACDCL_FPICINTERPOLATOR_H

// Interpolants of the conflicts of the interval search: the proof's
// hypotheses, lemmas and bounds are coloured by the A/B classification of
// the query and interpolated by a labelled system (McMillan, symmetric or
// McMillan-prime), optionally after an attempt by equality substitution;
// the rounding-mode proofs have rules of their own. Also two debug dumps
// that write an interpolation problem as SMT-LIB 2 files.

#include "smt/dpll/theorysolver.h"
#include "smt/itp/interpolator.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/fpacdcl/fpicproofmanager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zolt {
class TermManager;
namespace itp {
class TheoryAtomClassifier;
}
}  // namespace zolt

namespace zolt::fp {

class FpIntervalHyp;
class FpIntervalLemma;
class FpIntervalRes;

class FpIntervalInterpolator {
 public:
  enum Color { A = 0, B = 1, AB = 2 };

  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
    ~error() override;
  };

  FpIntervalInterpolator(TermManager* mgr, bool eq_substitution_first, itp::Interpolator::Algorithm algorithm);
  ~FpIntervalInterpolator();
  FpIntervalInterpolator(const FpIntervalInterpolator&) = delete;
  FpIntervalInterpolator& operator=(const FpIntervalInterpolator&) = delete;

  const Term_* get_interpolant(itp::TheoryAtomClassifier* classifier, FpIntervalProof* proof);

  // Writes "a_impl_itp_<n>.smt2" (the A hypotheses and not itp) and
  // "b_and__itp_<n>.smt2" (the B hypotheses and itp) into dir as new files,
  // n counting the dumps of the process from 1; both are unsatisfiable
  // exactly when itp interpolates. Reads the proof colours of the last
  // get_interpolant of the same proof. Throws when a file cannot be made.
  void debug_dump_interpolation_check(FpIntervalProof* proof, const Term_* itp, const std::string& dir);
  // Writes the query of the proof's hypotheses (A's in interpolation group
  // 1, B's in group 2) as a new script file at path.
  void debug_dump_interpolation_query(FpIntervalProof* proof, const std::string& path);

  const Term_* do_get_interpolant(FpIntervalProof* p);
  const Term_* get_eq_interpolant(FpIntervalProof* p);
  void assign_colors(FpIntervalProof* root);
  void handle_hyp(FpIntervalHyp* h);
  void handle_lemma(FpIntervalLemma* m);
  void handle_res(FpIntervalRes* r);
  Color color(TheoryLit l) const;
  Color color(FpBoundLit b) const;
  Color color(const FpIntervalProof* p) const;
  const Term_* find_in_cache(const FpIntervalProof* p) const;
  void store_in_cache(const FpIntervalProof* p, const Term_* itp);

  // The six disequality atoms of the rounding-mode constants, once made.
  const std::vector<const Term_*>& rounding_equalities() const { return rounding_eqs_; }
  bool eq_substitution_first() const { return eq_first_; }
  itp::Interpolator::Algorithm algorithm() const { return algorithm_; }

 private:
  struct BoundKeyHash {
    uint64_t operator()(const FpBoundLit& b) const { return b.var ? (uint64_t(b.var->get_id()) << 32) + b.lit : b.lit; }
  };
  struct BoundKeyEq {
    bool operator()(const FpBoundLit& a, const FpBoundLit& b) const { return a == b; }
  };
  static FpBoundLit bound_key(FpBoundLit b) { return FpBoundLit{b.var, b.lit & ~uintptr_t(1)}; }
  Color mapped(Color c, Color ab_as) const;
  const Term_* lit_term(TheoryLit l) const;
  const Term_* symbolic_rounding_interpolant(FpIntervalProof* inner, const std::vector<const Term_*>& atoms);
  const Term_* rounding_eq_interpolant(FpIntervalProof* p);
  // The hypotheses below root (cache as visited set, as every walk).
  void collect_hyps(FpIntervalProof* root, std::vector<FpIntervalHyp*>& out);
  void reset_tables();

  TermManager* mgr_;
  bool eq_first_;
  itp::Interpolator::Algorithm algorithm_;
  itp::TheoryAtomClassifier* classifier_ = nullptr;
  hsh::HashMap<const FpIntervalProof*, const Term_*> cache_;
  std::vector<FpIntervalProof*> stack_;
  hsh::HashMap<const Term_*, Color> atom_colors_;
  hsh::HashMap<FpBoundLit, Color, BoundKeyHash, BoundKeyEq> bound_colors_;
  hsh::HashMap<const FpIntervalProof*, Color> proof_colors_;
  std::vector<const Term_*> rounding_eqs_;

  static int check_dumps_;
};

}  // namespace zolt::fp

#endif
