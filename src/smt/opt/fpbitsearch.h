#ifndef ZOLT_OPT_FPBITSEARCH_H
#define ZOLT_OPT_FPBITSEARCH_H

// The engines that optimise a floating-point objective bit by bit, from the
// sign through the exponent to the significand: OFPBSEngine fixes bit
// constants under assumptions while an attractor (the extreme value aimed
// at) moves as bits refuse; OFPBLSEngine asks, per bit, whether the
// objective can be no worse than a pivot constant splitting what is left.
// Both exclude NaN from the optimum after the first model.

#include "smt/opt/optengine.h"
#include "smt/preprocessing/modelstore.h"
#include "smt/terms/utils/numbers.h"

#include <vector>

namespace zolt::opt {

class FpObjective;

// What the two engines share: the check wrapper, the model kept between
// checks and the reading of solutions.
class FpBitSearchEngine : public Engine {
 public:
  explicit FpBitSearchEngine(OptEnvironment* env) : Engine(env) {}
  ~FpBitSearchEngine() override;

  void reset() override;
  int check(OptSearchIterator first, OptSearchIterator last) override;
  using Engine::check;

  // Whether the current model makes the Boolean term t true; a value that
  // is neither true nor false is an error.
  bool get_model_value(const Term_* t);
  bool do_store_solution(OptSearch* search, const Term_* t);
  // Keeps the model of the search's last accepted value.
  void save_model(OptSearch* search);
  void restore_model();
  void reset_model();

 protected:
  virtual int do_search(OptSearchIterator it) = 0;
  // Whether the objective of the search at it has a floating-point sort.
  bool fp_objective_of(OptSearchIterator it) const;
  // The first check, and a second one with NaN excluded when the first
  // model's objective is NaN. Answers -1, 0 or 1 when the search ends
  // there, 2 to go on.
  int start_search(OptSearch* search, const FpObjective* objective, std::size_t e, std::size_t m);

 private:
  ModelStore* saved_model = nullptr;
};

class OFPBSEngine : public FpBitSearchEngine {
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

  explicit OFPBSEngine(OptEnvironment* env) : FpBitSearchEngine(env) {}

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

class OFPBLSEngine : public FpBitSearchEngine {
 public:
  explicit OFPBLSEngine(OptEnvironment* env) : FpBitSearchEngine(env) {}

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
