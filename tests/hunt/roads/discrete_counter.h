// The growing-counter shapes of road "discrete": a sub-component whose
// integer t starts at a constant and moves by a step constraint over
// next(t) (next(t) > t, next(t) = t + d, next(t) <= t - d, ...), passed
// on as the system's port now, under a safety or liveness guarantee of the
// system (now past, meeting, or staying past a constant, at times far from
// the start); every engine, K-Zeno with now as its time port included. The
// oracle is a search of the counter's values step by step, worked out
// apart from teld.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "contracts.h"
#include "hunt.h"

namespace hunt::counter {

// One case: the counter's start, step constraint and its shift, the
// system's guarantee and its constant, the engine and the bound.
struct Shape {
  int start = 0;
  int step = 0;   // index into the step constraints
  int shift = 0;  // d of the constraints that have one
  int guarantee = 0;
  int constant = 0;
  std::string qct() const;
  bool liveness() const;
};

Shape make(unsigned long long seed);

// What the oracle knows of one obligation: whether a run that the engine
// counts violates it, and the fewest steps a violation shows in.
struct Known {
  bool violated = false;
  int steps = -1;
};

// The implementation of c, then the environment of s.g, as the road's
// engine counts runs (K-Zeno only those along which now diverges).
std::vector<Known> oracle(const Shape& s, bool kzeno);

// Whether a printed counterexample is a run of the counter that violates
// the guarantee (the loop's way back included, with now moved on over it
// when diverging: K-Zeno's lassos); why says what is not.
bool replays(const Shape& s, const contracts::Trace& t, bool diverging, std::string& why);

}  // namespace hunt::counter
