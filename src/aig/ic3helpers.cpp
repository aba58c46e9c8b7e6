// Subsumption of blocked cubes and the length of obligation chains.
#include "aig/ic3helpers.h"

#include <algorithm>

namespace brenlox {

// True when each literal of `a` occurs in `b`, so an empty `a` subsumes any `b`.
bool subsumes(const AigList& a, const AigList& b) {
  if (a.size() > b.size()) return false;
  for (const Aig l : a) {
    if (std::find(b.begin(), b.end(), l) == b.end()) return false;
  }
  return true;
}

// Must run again after `cube` changes: `subsumes` trusts this mask. Ids 3 and 35 share bit 3.
void FrameCube::calc_abstraction() {
  abstraction = 0;
  for (const Aig l : cube) abstraction |= uint32_t(1) << (AigManager::get_id(l) % 32);
}

bool FrameCube::subsumes(const FrameCube& other) const {
  if (cube.size() > other.cube.size()) return false;
  // A bit missing from `other` proves a literal missing; passing proves nothing, hence the full
  // search.
  if ((abstraction & ~other.abstraction) != 0) return false;
  return brenlox::subsumes(cube, other.cube);
}

// Counts this obligation too, so the chain's last has length 1.
int ProofObligation::length() const {
  int n = 0;
  for (const ProofObligation* p = this; p != nullptr; p = p->next) ++n;
  return n;
}

}  // namespace brenlox
