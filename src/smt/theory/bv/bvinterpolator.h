#ifndef ZOLT_BV_BVINTERPOLATOR_H
#define ZOLT_BV_BVINTERPOLATOR_H

// Interpolants of the lazy bit-vector solver's conflicts: the front that
// tries the techniques in the order its mode gives, equality substitution,
// and the bit-level technique that always answers (the conflict's A and B
// literals bit-blasted into a private engine that shares only the leaves'
// bits between them, and a McMillan interpolant over its refutation). The
// front also splits AB-mixed equalities for theory combination.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllproof.h"
#include "smt/itp/classifier.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/theory/bv/bvlazyinterface.h"
#include "smt/theory/bv/bvliaitp.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolt::bv::lazy {

// "Bad classification for lit " with the literal and its status, for a
// literal whose atom is on neither side; literals of both sides go to B.
void partition_conflict(itp::TheoryAtomClassifier* c, const std::vector<TheoryLit>& lits, std::vector<TheoryLit>& a,
                        std::vector<TheoryLit>& b, Logger* logger);

class BitInterpolator {
 public:
  BitInterpolator(TermManager* tm, bool proof_simplification, Configuration::Theory::Bv* bv_config);

  void set_logger(Logger* l) { logger_ = l; }
  // A Boolean term over the conflict's leaf terms; never null.
  const Term_* get_interpolant(itp::TheoryAtomClassifier* classifier, BvProof* proof);
  // The simplified top-level conjuncts of a one-bit term, appended to out.
  void extract_toplevel_conjuncts(const Term_* t, std::vector<const Term_*>& out);

 private:
  const Term_* get_bit_interpolant(proof::Proof* root);
  const Term_* make_global(const dpll::proof::ClauseHyp* hyp);
  bool occurs_in_B(int var) const { return classifier_->atom_is_of_B(var); }
  bool occurs_in_A(int var) const { return classifier_->atom_is_of_A(var); }

  struct Bit {
    const Term_* leaf;
    std::size_t index;
    bool negated;  // the variable is true when the bit is 0
  };

  TermManager* tm_;
  itp::AtomClassifier* classifier_ = nullptr;
  bool proof_simplification_;
  Configuration::Theory::Bv* bv_config_;
  hsh::HashMap<int32_t, Bit> bits_;
  hsh::HashMap<const proof::Proof*, const Term_*> cache_;
  Logger* logger_ = nullptr;
};

class Interpolator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // The techniques in the order tried: equality substitution (E), the
  // LA(Z) encoding (L) and bit-level (B).
  enum Mode { MODE_E_L_B = 0, MODE_L_E_B = 1, MODE_E_B = 2, MODE_L_B = 3, MODE_B = 4 };
  // The mode of a theory.bv.interpolation_mode value.
  static Mode mode_of_key(int key);

  Interpolator(TermManager* tm, Mode mode, bool proof_simplification, Configuration::Theory::Bv* bv_config);

  void set_logger(Logger* l);
  const Term_* get_interpolant(itp::TheoryAtomClassifier* classifier, BvProof* proof);
  // A new proof (one reference for the caller) with every positive mixed
  // equality replaced by its two halves.
  BvProof* split_mixed_proof(itp::TheoryAtomClassifier* classifier, BvProof* proof, itp::EqItpMap& eqs);

  // Debugging aids: the problem as an SMT-LIB 2 script with its two
  // interpolation groups ("itp_query.N.smt"), and the two checks of an
  // interpolant ("a_implies_itp.N.smt", "b_and_itp.N.smt"), written into
  // dir as new files (never over an existing file or through a link).
  // False when a file could not be made.
  bool dump_interpolation_problem(itp::TheoryAtomClassifier* classifier, BvProof* proof, const std::string& dir);
  bool dump_interpolation_check(itp::TheoryAtomClassifier* classifier, BvProof* proof, const Term_* itp,
                                const std::string& dir);

  Mode get_mode() const { return mode_; }
  bool has_eq_subst() const { return eq_subst_; }
  // The techniques the last get_interpolant tried, in order ("eq-subst",
  // "laz", "bit-level").
  const std::vector<std::string>& last_tried() const { return tried_; }
  // The LA(Z) technique's counts; null in the modes without it.
  const LiaInterpolator::Stats* laz_stats() const { return lia_ ? &lia_->stats() : nullptr; }

 private:
  TermManager* tm_;
  std::unique_ptr<BitInterpolator> bit_;
  // Whether the mode tries equality substitution.
  bool eq_subst_;
  std::unique_ptr<LiaInterpolator> lia_;
  Logger own_logger_;
  Logger* logger_;
  Mode mode_;
  std::vector<std::string> tried_;
};

}  // namespace zolt::bv::lazy

#endif
