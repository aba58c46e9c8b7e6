#ifndef ZOLT_PREPROCESSING_TERMITEENCODER_H
#define ZOLT_PREPROCESSING_TERMITEENCODER_H

// The term if-then-else encoder: simplifies the if-then-else structure of a
// formula before it is encoded (an optional aggressive minimisation under
// assumed conditions, then a bottom-up pass that removes redundant nesting
// and turns comparisons of if-then-else trees over values into Boolean
// structure), and defines each remaining term if-then-else by two clauses,
// one over numbers only also by the bounds of its leaves.

#include "smt/preprocessing/constraintencoder.h"
#include "smt/terms/termvisitor.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zolt {

class TermIteEncoder : public ConstraintEncoder::enc_fun {
 public:
  TermIteEncoder(TermManager* mgr, bool aggressive, int max_calls, bool basic);
  ~TermIteEncoder() override;
  TermIteEncoder(const TermIteEncoder&) = delete;
  TermIteEncoder& operator=(const TermIteEncoder&) = delete;

  SymbolTag::tag get_tag() const override { return SymbolTag::ITE; }
  // For t = ite(c, a, b): (not c) or (t = a), then c or (t = b); then, when
  // every leaf below t is a number, lo <= t and t <= hi over the least and
  // greatest.
  bool operator()(TermManager* mgr, const Term_* t, const Term_*& out, std::vector<const Term_*>& side,
                  hsh::HashSet<const Term_*>& added) override;

  void set_termination_test(const TerminationTest* t) { termination_ = t; }
  const Term_* simplify(const Term_* t);

  const Term_* aggressively_simplify(const Term_* t, int& reductions, bool& changed);
  const Term_* do_basic_simplifications(const Term_* t);
  const Term_* do_trivial_ite_simplifications(const Term_* t);
  const Term_* do_simplify_special_case(const Term_* t);
  bool can_use_simple_conversion(const Term_* t);
  const Term_* do_simple_conversion(const Term_* t);
  const Term_* do_simple_conversion(const Term_* t, const Term_* x, const Term_* y);
  const Term_* make_bool_ite(const Term_* c, const Term_* a, const Term_* b);
  int visit(const Term_* t, bool pre);
  int visit_simpl_1(const Term_* t, bool pre);
  int visit_simpl_2(const Term_* t, bool pre);

 private:
  using ConvKey = std::tuple<const Symbol*, const Term_*, const Term_*>;
  struct ConvKeyHash {
    std::size_t operator()(const ConvKey& k) const {
      return (std::get<1>(k)->get_id() << 32) + std::get<2>(k)->get_id() + std::get<0>(k)->get_id();
    }
  };

  bool is_ite(const Term_* t) const { return mgr_->is_term_ite(t->get_symbol()); }
  // Whether t is a number or an if-then-else whose leaves are all numbers,
  // with the least and the greatest of them.
  bool numeric_range(const Term_* t, QNumber* lo, QNumber* hi);
  // The same for a number or an if-then-else numeric_range has met.
  bool leaf_range(const Term_* t, QNumber* lo, QNumber* hi) const;
  // A Boolean term built by the connectives themselves, which the
  // conversion leaves to the simplifier.
  bool is_connective(const Term_* t) const;
  void poll() const {
    if (termination_) {
      (*termination_)();
    }
  }

  TermManager* mgr_;
  const TerminationTest* termination_ = nullptr;
  bool aggressive_;
  int64_t max_calls_;
  int64_t calls_ = 0;
  hsh::HashMap<const Term_*, const Term_*> basic_cache_;
  hsh::HashMap<const Term_*, const Term_*> conv_cache_;
  hsh::HashSet<const Term_*> assumed_;
  hsh::HashSet<const Term_*> done_;
  std::unordered_map<ConvKey, const Term_*, ConvKeyHash> conv_memo_;
  bool basic_;
  int mode_ = 0;
  std::vector<const Term_*> args_;
  std::vector<bool> marks_;
  // Per if-then-else met by numeric_range whose leaves are all numbers: the
  // least and the greatest of them.
  // (Standard containers: they allocate nothing until a first insertion,
  // and most encoders meet no if-then-else over numbers.)
  std::unordered_map<const Term_*, std::pair<QNumber, QNumber>> ranges_;
  // The if-then-else met by numeric_range with a leaf that is no number.
  std::unordered_set<const Term_*> unranged_;
};

}  // namespace zolt

#endif
