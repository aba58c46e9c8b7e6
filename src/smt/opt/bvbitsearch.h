#ifndef ZOLT_OPT_BVBITSEARCH_H
#define ZOLT_OPT_BVBITSEARCH_H

// The engines that optimise a bit-vector objective bit by bit instead of by
// linear and binary steps: OBVBSEngine decides the bits of the cost term from
// the most significant down, each under assumptions fixing those above it;
// OBVWAEngine hands the search to the CDCL engine with the bits' preferred
// values as weak assumptions.

#include "smt/opt/bitsearch.h"

#include <vector>

namespace zolt::opt {

class OBVBSEngine : public BitSearchEngine {
 public:
  explicit OBVBSEngine(OptEnvironment* env) : BitSearchEngine(env) {}

  bool should_handle(OptSearchIterator it) override;

  // One Boolean constant per bit of the cost term, most significant first,
  // each defined as its bit, and the preferred value of each.
  std::size_t do_init_search(const BvObjective* objective, std::vector<const Term_*>& terms, std::vector<bool>& values);
  void do_set_polarity_and_branching(const std::vector<const Term_*>& terms, const std::vector<bool>& values,
                                     std::size_t from);
  int do_obvbs_search(OptSearchIterator it);

 protected:
  int do_search(OptSearchIterator it) override { return do_obvbs_search(it); }
};

class OBVWAEngine : public Engine {
 public:
  explicit OBVWAEngine(OptEnvironment* env) : Engine(env) {}

  void reset() override {}
  bool should_handle(OptSearchIterator it) override;
  int check(OptSearchIterator first, OptSearchIterator last) override;
  using Engine::check;
  int do_obvwa_search(OptSearchIterator it);
};

}  // namespace zolt::opt

#endif
