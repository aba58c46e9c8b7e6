// The input leaves of road "discrete": a leaf whose implementation has
// inputs of its own (IVAR c and dd), a state r that follows them and an
// event port e defined from them, checked by teld_check_implementation
// against a contract over its ports i, e and o. The oracle writes the
// implementation as an LTL formula over the leaf's variables, its inputs
// among them, so that the tableau's witness is a lasso over states and
// inputs alike: a violation of that many steps, which bmc finds within a
// bound of its length.
#pragma once

#include <map>
#include <string>

#include "contracts.h"
#include "hunt.h"
#include "ltl.h"

namespace hunt::leaf {

// The leaf's variables in the oracle's formulas.
enum Var { I, C, DD, R, E, O, kVars };

// One case, made again from its seed: the formulas live in pool.
struct Shape {
  ltl::Pool pool;
  bool init_r = false;
  int next_r = -1;     // next(r), over i, c, dd and r
  int event = -1;      // e, over i, c, dd and r, reading c or dd
  int assume = -1;     // over i
  int guarantee = -1;  // over i, e and o
  std::string qct() const;
  std::string duz() const;
  // The implementation's runs that meet the assumption and break the
  // guarantee: satisfiable exactly when the check is NOT OK.
  int violation();
};

Shape make(unsigned long long seed);

// The fewest steps of a lasso of the leaf that violates the contract, by
// trying every lasso of up to `most` steps (i, c and dd drawn at each, r,
// e and o following); -1 when none is that short.
int shortest_lasso(Shape& s, int most);

// Whether the trace, shown with every value (each step prints i and r),
// read as a run of the leaf (inputs from the blocks of the transitions out
// of each step, e and o from their definitions), is one of the
// violation's; why says what failed.
contracts::Shown replays(Shape& s, const contracts::Trace& t, std::string& why);

}  // namespace hunt::leaf
