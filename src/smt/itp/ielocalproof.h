#ifndef ZOLT_ITP_IELOCALPROOF_H
#define ZOLT_ITP_IELOCALPROOF_H

// The rewriting of a refutation into ie-local form: every resolution on a
// mixed atom is moved towards the leaves until the mixed resolutions form
// subproofs of their own, which the interpolator handles apart.

#include "smt/dpll/dpllclause.h"
#include "smt/itp/proof.h"
#include "smt/itp/prooflitset.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace zolt::dpll::proof {
class BooleanResolutionChain;
}

namespace zolt::itp {

class AtomClassifier;

class IeLocalProofBuilder {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  explicit IeLocalProofBuilder(AtomClassifier* classifier);
  ~IeLocalProofBuilder();
  IeLocalProofBuilder(const IeLocalProofBuilder&) = delete;
  IeLocalProofBuilder& operator=(const IeLocalProofBuilder&) = delete;

  // The ie-local form of the refutation, with one reference for the
  // caller; the given proof is left as it was. A refutation that ends in a
  // single leaf is returned as that leaf. On an error every node made so
  // far is released.
  proof::Proof* make_ie_local(proof::Proof* root);
  void reset();
  // Writes the proof to standard output, shared nodes in full once.
  void log_proof(proof::Proof* p, int depth);
  void log_proof(proof::Proof* p, int depth, std::ostream& out);

 private:
  using Chain = dpll::proof::BooleanResolutionChain;

  void find_subproofs_to_rewrite(proof::Proof* root, std::vector<Chain*>& out);
  proof::Proof* make_binary(proof::Proof* p);
  void do_make_ie_local(Chain* p);
  proof::Proof* do_raise(proof::Proof* r);
  proof::Proof* stitch(proof::Proof* p1, dpll::Lit l, proof::Proof* p2, proof::Proof* orig);
  Chain* new_res(proof::Proof* p);
  proof::Proof* get_raised(proof::Proof* p) const;
  void set_raised(proof::Proof* p, proof::Proof* q);
  bool must_raise(dpll::Lit l) const;
  bool has_lit(proof::Proof* p, dpll::Lit l);
  bool lit_is_removed(proof::Proof* p, dpll::Lit l) { return !has_lit(p, l); }
  void update_lit_set(proof::Proof* from, proof::Proof* to);
  void update_lit_set(proof::Proof* p, const dpll::Clause& clause);
  void remove_pivot_from_lit_set(proof::Proof* p, dpll::Lit l);
  void build_lit_set(proof::Proof* p);
  bool lit_set_contained(proof::Proof* r, proof::Proof* p1, dpll::Lit l, proof::Proof* p2);
  proof::Proof* rebuild(proof::Proof* root);
  void do_log_proof(proof::Proof* p, int depth, hsh::HashMap<proof::Proof*, int>& ids, int& counter, std::ostream& out);
  void log_lit(dpll::Lit l, bool with_sign, std::ostream& out) const;

  AtomClassifier* classifier;
  hsh::HashMap<proof::Proof*, proof::ProofLitSet> lit_sets;
  hsh::HashMap<proof::Proof*, proof::Proof*> rewritten;
  hsh::HashMap<proof::Proof*, proof::Proof*> raised;
  hsh::HashMap<proof::Proof*, proof::Proof*> binary;
  // Each entry holds one reference: the creation of a node made here, or
  // the extra reference that a shortcut of stitch takes on an existing one.
  std::vector<proof::Proof*> created;
};

}  // namespace zolt::itp

#endif
