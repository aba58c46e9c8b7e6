#ifndef ZOLT_OPT_FPBITSEARCH_H
#define ZOLT_OPT_FPBITSEARCH_H

// The engines that optimise a floating-point objective bit by bit, from the
// sign through the exponent to the significand: OFPBSEngine fixes bit
// constants under assumptions while an attractor (the extreme value aimed
// at) moves as bits refuse; OFPBLSEngine asks, per bit, whether the
// objective can be no worse than a pivot constant splitting what is left.
// Both exclude NaN from the optimum after the first model.

#include "smt/opt/bitsearch.h"
#include "smt/terms/utils/numbers.h"

#include <vector>

namespace zolt::opt {

class FpObjective;

// What the two engines share beyond the bit-search check: the first
// checks, with NaN excluded after them.
class FpBitSearch : public BitSearchEngine {
 public:
  explicit FpBitSearch(OptEnvironment* env) : BitSearchEngine(env) {}

 protected:
  // Whether the objective of the search at it has a floating-point sort.
  bool fp_objective_of(OptSearchIterator it) const;
  // The search's objective, with the widths of its term's sort in e and m
  // (0 and 0 for another sort).
  const FpObjective* objective_of(OptSearch* search, std::size_t& e, std::size_t& m) const;
  // The first check, and a second one with NaN excluded when the first
  // model's objective is NaN. Answers -1, 0 or 1 when the search ends
  // there, 2 to go on.
  int start_search(OptSearch* search, const FpObjective* objective, std::size_t e, std::size_t m);
  // One check: -1 when unknown; when unsat the search ends (answer
  // unsat_answer); when sat the solution is stored and the model kept
  // (answer 1 when the search should stop, else 2).
  int check_and_store(OptSearch* search, const Term_* term, int unsat_answer);
};

class OFPBSEngine : public FpBitSearch {
 public:
  enum attractor {
    ATTR_MINUS_INF = 0,
    ATTR_MINUS_MAX = 1,
    ATTR_MINUS_ZERO = 2,
    ATTR_PLUS_ZERO = 3,
    ATTR_PLUS_MAX = 4,
    ATTR_PLUS_INF = 5,
    ATTR_NAN = 6
  };

  explicit OFPBSEngine(OptEnvironment* env) : FpBitSearch(env) {}

  bool should_handle(OptSearchIterator it) override;

  // One Boolean constant per bit of the IEEE pattern of the cost term,
  // sign first, each defined as its bit; answers their number.
  std::size_t do_init_search(const FpObjective* objective, std::vector<const Term_*>& terms);
  static attractor init_expected_values(std::vector<bool>& values, int goal, std::size_t e, std::size_t m);
  static void update_expected_values(std::vector<bool>& values, attractor& a, bool found, std::size_t i, std::size_t e,
                                     std::size_t m);
  void do_set_polarity_and_branching(const std::vector<const Term_*>& terms, const std::vector<bool>& values,
                                     std::size_t from, std::size_t e, std::size_t m, attractor a);
  int do_ofpbs_search(OptSearchIterator it);

 protected:
  int do_search(OptSearchIterator it) override { return do_ofpbs_search(it); }
};

class OFPBLSEngine : public FpBitSearch {
 public:
  explicit OFPBLSEngine(OptEnvironment* env) : FpBitSearch(env) {}

  bool should_handle(OptSearchIterator it) override;

  // The pivot of bit index i (0 the sign, then the exponent and the
  // significand from their most significant bits); flip undoes the
  // previous index's refused bit.
  static void update_fp_piv(const FpObjective* objective, QNumber& pivot, std::size_t e, std::size_t m, std::size_t i,
                            bool flip);
  int do_ofpbls_search(OptSearchIterator it);

 protected:
  int do_search(OptSearchIterator it) override { return do_ofpbls_search(it); }
};

}  // namespace zolt::opt

#endif
