// The data IC3 works on: blocked cubes of a frame with their signatures,
// proof obligations and the queue that orders them, and the counter of
// k-liveness.
#ifndef BRENLOX_AIG_IC3HELPERS_H
#define BRENLOX_AIG_IC3HELPERS_H

#include <cstdint>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "aig/model/model.h"

namespace brenlox {

// Whether every literal of `a` occurs in `b` (no order assumed).
bool subsumes(const AigList& a, const AigList& b);

// A blocked cube of a frame; its negation is a clause of the frame.
class FrameCube {
 public:
  FrameCube() = default;
  explicit FrameCube(const AigList& c) : cube(c) { calc_abstraction(); }

  // Bit (node id mod 32) for every literal: a cheap filter before the
  // literal search of `subsumes`.
  void calc_abstraction();
  // Blocking this cube also blocks `other`.
  bool subsumes(const FrameCube& other) const;

  AigList cube;
  uint32_t abstraction = 0;
  bool active = true;
  // The engine's count of frame additions when pushing this cube one frame
  // up last failed (0: never failed): until a frame at or above the cube's
  // gains a cube, the same query fails again.
  uint64_t push_failed_at = 0;
};

// A cube that must be shown unreachable within a frame. The cube is not
// owned: the blocking run that made the obligation owns both.
struct ProofObligation {
  ProofObligation(const AigList* c, int f, int i) : cube(c), frame(f), id(i) {}
  // Obligations on the chain from this one along `next`, itself included.
  int length() const;

  const AigList* cube;
  // Input values leading from this cube's states to those of `next`.
  AigList inputs;
  int frame;
  int id;
  ProofObligation* next = nullptr;
};

// The lowest frame first and, among equal frames, the obligation made last.
class ProofObligationQueue {
 public:
  struct ProofObligation_lt {
    bool operator()(const ProofObligation* a, const ProofObligation* b) const {
      return a->frame > b->frame || (a->frame == b->frame && a->id < b->id);
    }
  };

  void push(ProofObligation* p) { heap.push(p); }
  ProofObligation* top() const { return heap.top(); }
  void pop() { heap.pop(); }
  bool empty() const { return heap.empty(); }
  std::size_t size() const { return heap.size(); }

 private:
  std::priority_queue<ProofObligation*, std::vector<ProofObligation*>, ProofObligation_lt> heap;
};

// The counter that turns a liveness property into the safety property "at
// most `count` events": `lit` is false where one more event happens.
// The k-liveness counter: `lit` is false exactly in a state where the
// (count + 1)-th event of a path happens (an event: a step where the
// property's formula is false), so proving it invariant proves that no path
// has more than `count` events.
struct KLivenessCounter {
  void init(Model* /*model*/, Aig l) {
    count = 0;
    lit = l;
  }
  // One more absorbing latch: true until the first step at which `lit` is
  // false, false from the next step on. Returns it.
  Aig increment(Model* model);
  // The counter state after exactly k events: the first min(k, latches)
  // counter latches false, the others true.
  AigManager::AigMap getsubst(Model* model, unsigned k) const;

  unsigned count = 0;
  Aig lit = 0;
  AigList latches;
};

// The structural filter of predecessor cubes when cube generalisation is
// off: a latch stays when it lies in the cone of a next-state function of
// the target or in the cone of the constraint. Latches are leaves: cones do
// not follow next-state functions.
class COIManager {
 public:
  explicit COIManager(Model* m) : model(m) {}

  void init(Aig prop);
  // Keeps, in order, the literals of `cube` in a cone of `next` or of the
  // constraint; nothing happens before `init` or without `next`.
  void filter(AigList& cube, const AigList* next);

 private:
  // The latches of the cone of the nodes on `stack`.
  void do_compute(std::unordered_set<Aig>& result);

  Model* model;
  bool ready = false;
  std::unordered_map<Aig, std::unordered_set<Aig>> cache;
  std::unordered_set<Aig> constraint_cone;
  std::vector<Aig> stack;
  std::unordered_set<Aig> visited;
};

}  // namespace brenlox

#endif
