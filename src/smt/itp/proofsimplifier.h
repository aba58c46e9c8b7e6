#ifndef ZOLT_ITP_PROOFSIMPLIFIER_H
#define ZOLT_ITP_PROOFSIMPLIFIER_H

// The compaction of resolution proofs by pivot recycling: the chains are
// split into binary resolutions, a resolution whose pivot is resolved again
// nearer the root on every path loses the premise that brings the pivot in,
// and the proof is rebuilt from one-step chains over the original leaves.

#include "smt/dpll/dpllclause.h"
#include "smt/itp/proof.h"
#include "smt/itp/prooflitset.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>
#include <vector>

namespace zolt::proof {

class ProofSimplifier {
 public:
  // A binary resolution; it lives only inside the simplifier, which
  // returns the references it holds on its premises itself.
  class BinRes : public Proof {
   public:
    BinRes(Proof* neg, dpll::Lit pivot, Proof* pos) : pivot(pivot), neg_premise(neg), pos_premise(pos) {}
    // The positive literal of the resolved variable.
    dpll::Lit pivot;
    // The premise whose clause holds the pivot's negation; null once cut.
    Proof* neg_premise;
    // The premise whose clause holds the pivot; null once cut.
    Proof* pos_premise;
    // The binary resolutions that still have this node as a premise.
    uint32_t num_parents = 0;
  };

  enum SimplStatus { CHECK_POSITIVE = 0, CHECK_NEGATIVE = 1, PROPAGATE = 2, DISCARD = 3 };

  ProofSimplifier() = default;
  ~ProofSimplifier() { reset(); }
  ProofSimplifier(const ProofSimplifier&) = delete;
  ProofSimplifier& operator=(const ProofSimplifier&) = delete;

  // The simplified proof with one reference for the caller (the input
  // itself when nothing is cut); the input is left as it was.
  Proof* simplify(Proof* proof);
  void reset();
  // Writes a proof to standard output, one premise per line.
  static void debug_dump(Proof* proof);

 private:
  Proof* make_bin(Proof* proof);
  BinRes* new_binres(Proof* neg, dpll::Lit pivot, Proof* pos);
  bool do_simplify(Proof* root);
  void do_step(std::size_t top);
  void update_recycled(Proof* node, const ProofLitSet& set, dpll::Lit lit, bool visited);
  Proof* rebuild_proof(Proof* root);
  void init_lit_set(Proof* leaf);
  void update_lit_set(BinRes* node, int mode);
  void clear_lit_sets() { lit_sets_.clear(); }
  // Drops one reference on p, and on the premises of each binary node it
  // frees, down to the leaves.
  static void release_bin(Proof* p);
  void release_created();

  hsh::HashMap<const Proof*, uint32_t> counts_;
  // The binary nodes the cut phase has scheduled for processing.
  hsh::HashSet<const Proof*> processed_;
  std::vector<Proof*> node_stack_;
  std::vector<Proof*> created_;
  hsh::HashMap<const Proof*, ProofLitSet> lit_sets_;
  hsh::HashMap<const Proof*, Proof*> bin_map_;
  hsh::HashMap<const Proof*, Proof*> rebuild_map_;
  std::vector<SimplStatus> status_stack_;
  bool changed_ = false;
};

}  // namespace zolt::proof

#endif
