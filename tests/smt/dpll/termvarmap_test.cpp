// The engine's term-to-variable map against a reference map, under random
// insertions and removals, with its own hash and with hashes that make every
// probe run long or wrap around the end of the table.
#include "theory_test_util.h"

#include "smt/dpll/termvarmap.h"

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using theory_test::Terms;
using zolt::Term_;

// Three homes only, all in the top quarter of the table.
struct FewHomes {
  uint64_t operator()(const Term_* t) const { return (12 + t->get_id() % 3) << 60; }
};
// Every term in the last slot: each run wraps around to slot 0.
struct LastSlot {
  uint64_t operator()(const Term_*) const { return ~UINT64_C(0); }
};

template <class Map>
void check_against_reference(const std::vector<const Term_*>& terms, unsigned seed) {
  Map map;
  std::map<const Term_*, int> want;
  std::mt19937 rng(seed);
  for (int step = 0; step < 3000; ++step) {
    const Term_* t = terms[rng() % terms.size()];
    if (rng() % 3 != 0) {
      if (!want.count(t)) {
        map.insert(t, step);
        want[t] = step;
      }
    } else {
      map.erase(t);
      want.erase(t);
    }
    if (step % 97 == 0) {
      for (const Term_* u : terms) {
        const auto it = want.find(u);
        ASSERT_EQ(map.find(u), it == want.end() ? -1 : it->second) << "step " << step;
      }
      ASSERT_EQ(map.size(), want.size());
    }
  }
}

TEST(TermVarMap, AgreesWithAReferenceMapUnderInsertionsAndRemovals) {
  Terms t;
  std::vector<const Term_*> terms;
  for (int i = 0; i < 150; ++i) {
    terms.push_back(t.cnst(("k" + std::to_string(i)).c_str(), t.U));
  }
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    check_against_reference<zolt::dpll::TermVarMap>(terms, seed);
    check_against_reference<zolt::dpll::TermVarMapT<FewHomes>>(terms, seed);
    check_against_reference<zolt::dpll::TermVarMapT<LastSlot>>(terms, seed);
  }
}

}  // namespace
