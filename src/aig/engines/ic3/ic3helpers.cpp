// Subsumption of blocked cubes and the length of obligation chains.
#include "aig/engines/ic3/ic3helpers.h"

#include <algorithm>

namespace brenlox {

bool subsumes(const AigList& a, const AigList& b) {
  if (a.size() > b.size()) return false;
  for (const Aig l : a) {
    if (std::find(b.begin(), b.end(), l) == b.end()) return false;
  }
  return true;
}

// The signature is a snapshot of the cube, so code that changes `cube` afterwards must call this
// again before relying on `subsumes`.
void FrameCube::calc_abstraction() {
  abstraction = 0;
  for (const Aig l : cube) abstraction |= uint32_t(1) << (AigManager::get_id(l) % 32);
}

bool FrameCube::subsumes(const FrameCube& other) const {
  if (cube.size() > other.cube.size()) return false;
  // A bit set here but not in the other signature proves that a literal is missing there. The
  // converse fails: ids 3 and 35 share bit 3, so a pass still needs the literal search.
  if ((abstraction & ~other.abstraction) != 0) return false;
  return brenlox::subsumes(cube, other.cube);
}

int ProofObligation::length() const {
  int n = 0;
  for (const ProofObligation* p = this; p != nullptr; p = p->next) ++n;
  return n;
}

void COIManager::init(Aig /*prop*/) {
  cache.clear();
  constraint_cone.clear();
  if (model->constraint() != model->aigmgr()->aig_true()) {
    stack.assign(1, AigManager::positive(model->constraint()));
    do_compute(constraint_cone);
  }
  ready = true;
}

// Consumes the roots the caller put on `stack`. `visited` starts empty on each call, so a cone is
// complete even where it overlaps one computed earlier.
void COIManager::do_compute(std::unordered_set<Aig>& result) {
  visited.clear();
  while (!stack.empty()) {
    const Aig n = stack.back();
    stack.pop_back();
    if (!visited.insert(n).second) continue;
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (node->right != 0) {
      stack.push_back(AigManager::positive(node->right));
      stack.push_back(AigManager::positive(node->left));
    } else if (model->is_statevar(n)) {
      result.insert(n);
    }
  }
}

void COIManager::filter(AigList& cube, const AigList* next) {
  if (!ready || next == nullptr) return;
  AigList kept;
  for (const Aig x : cube) {
    const Aig xn = AigManager::positive(x);
    bool keep = false;
    for (const Aig y : *next) {
      const Aig yn = AigManager::positive(y);
      // Cones are computed on first use and keyed by the positive literal, so both polarities of a
      // next-state function share one entry.
      auto it = cache.find(yn);
      if (it == cache.end()) {
        stack.assign(1, yn);
        it = cache.emplace(yn, std::unordered_set<Aig>()).first;
        do_compute(it->second);
      }
      if (it->second.count(xn) != 0) {
        keep = true;
        break;
      }
    }
    if (keep || constraint_cone.count(xn) != 0) kept.push_back(x);
  }
  cube.swap(kept);
}

Aig KLivenessCounter::increment(Model* model) {
  ++count;
  AigManager& m = *model->aigmgr();
  const Aig c = m.aig_var(model->new_var());
  latches.push_back(c);
  // The latch must take the old `lit` as its next-state input, hence before the update below.
  model->add_aiger_latch(c, m.aig_true(), m.aig_and(lit, c));
  // This is `lit` or `c`: with the old `lit` false at steps 2 and 5, `c` falls at step 3 and the
  // new `lit` is first false at step 5.
  lit = AigManager::aig_not(m.aig_and(AigManager::aig_not(lit), AigManager::aig_not(c)));
  return c;
}

AigManager::AigMap KLivenessCounter::getsubst(Model* model, unsigned k) const {
  AigManager::AigMap subst;
  AigManager& m = *model->aigmgr();
  // Latches fall in the order they were added, so two events with three latches give false, false,
  // true.
  for (std::size_t i = 0; i < latches.size(); ++i) subst[latches[i]] = i < k ? m.aig_false() : m.aig_true();
  return subst;
}

}  // namespace brenlox
