#ifndef ZOLT_PREPROCESSING_PREPPBITESUM_H
#define ZOLT_PREPROCESSING_PREPPBITESUM_H

// Pseudo-Boolean sums: a bound on a sum of 0/1 if-then-else terms becomes a
// cardinality formula over their conditions, built from an odd-even sorting
// network of or and and terms (no fresh variables).

#include "smt/rewriting/termnormalizer.h"

#include <vector>

namespace zolt {

// At most k of lits hold (each negated when negate is set).
struct CardManager {
  TermManager* tm;
  const std::vector<const Term_*>* lits;
  bool negate;

  const Term_* make_atmost(unsigned int k);
  // out := the sorted sequence of in (true outputs first): out[j] holds
  // exactly when more than j of the inputs hold. in is not empty.
  void make_sorting(TermManager* mgr, const std::vector<const Term_*>& in, std::vector<const Term_*>& out);
  // out := the sorted merge of the sorted sequences a and b.
  void make_merge(TermManager* mgr, const std::vector<const Term_*>* a, const std::vector<const Term_*>* b,
                  std::vector<const Term_*>* out);
};

namespace norm {

class RewriteRule_pb_ite_sum : public TermNormalizer::norm_fun {
 public:
  SymbolTag::tag get_applicant() override { return SymbolTag::LEQ; }
  bool operator()(TermManager* mgr, const Term_* term, const Term_** out) const override;
  std::string get_signature() override { return "(<= (+ (ite t1 1 0) ... (ite tn 1 0)) k) >> (at_most_k t1 ... tn)"; }

  // True when t is a sum of (ite c 1 0) terms; their conditions, right to
  // left, in conds.
  bool is_pb_true_count(TermManager* mgr, const Term_* t, std::vector<const Term_*>& conds) const;
};

}  // namespace norm
}  // namespace zolt

#endif
