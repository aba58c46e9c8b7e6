#ifndef ZOLT_PREPROCESSING_PREPNORMALIZATIONS_H
#define ZOLT_PREPROCESSING_PREPNORMALIZATIONS_H

// The preprocessing rule set: the rules a solver's own normaliser applies to
// every asserted formula, chosen by the simplification mask of the
// configuration, and the rules of that set that belong to no family: the
// two global conjunction rules and distributivity of products over sums.

#include "smt/terms/utils/configuration.h"
#include "smt/rewriting/rewritestack.h"
#include "smt/rewriting/generatedrules.h"
#include "smt/rewriting/termnormalizer.h"

#include <cstddef>
#include <functional>
#include <string>

namespace zolt {

// The bit-vector rules of the preprocessing set, generated from
// prepnormrules.txt. The rules that settle a division by zero read bv at
// every call, so it must outlive them.
extern const GeneratedRuleInfo preprocessing_generated_rules[];
extern const std::size_t preprocessing_generated_rule_count;
TermNormalizer::norm_fun* make_preprocessing_generated_rule(std::size_t number, const Configuration::Theory::Bv* bv);
void register_preprocessing_generated_rules(const std::function<void(TermNormalizer::norm_fun*)>& take,
                                            const Configuration::Theory::Bv* bv);

// Fills norm with the groups selected by config's simplification mask, in
// the order that decides which rule of a tag wins. stack goes to the
// array-read rule only (null: its rewrites are not recorded).
void register_preprocessing_normalizations(Configuration* config, TermNormalizer* norm, RewriteStack* stack);

namespace norm {

// (and ... t ... (not t)) >> false, on the root conjunction.
class GlobalRewriteRule_contradiction_and : public TermNormalizer::global_norm_fun {
 public:
  SymbolTag::tag get_applicant() override { return SymbolTag::AND; }
  bool operator()(TermManager* mgr, const Term_* term, const Term_** out) const override;
  std::string get_signature() override { return "(and ... t ... (not t)) >> false"; }
};

// (and (>= t) (<= t)) >> (= t): paired non-strict inequalities of the root
// conjunction become equalities.
class GlobalRewriteRule_leq_geq_eq : public TermNormalizer::global_norm_fun {
 public:
  SymbolTag::tag get_applicant() override { return SymbolTag::AND; }
  bool operator()(TermManager* mgr, const Term_* term, const Term_** out) const override;
  std::string get_signature() override { return "(and (>= t) (<= t)) >> (= t)"; }
};

class RewriteRule_mult_distributivity : public TermNormalizer::norm_fun {
 public:
  SymbolTag::tag get_applicant() override { return SymbolTag::TIMES; }
  bool operator()(TermManager* mgr, const Term_* term, const Term_** out) const override;
  std::string get_signature() override { return "(* (+ a b) (+ c d)) >> (+ (* a c) (* b c) (* a d) (* b d))"; }
};

}  // namespace norm
}  // namespace zolt

#endif
