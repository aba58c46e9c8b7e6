#ifndef ZOLT_ITP_PROOF_H
#define ZOLT_ITP_PROOF_H

// The base of every proof node of the solver: a reference count that the
// creator holds first, and a virtual destructor through which the last
// release deletes the node. Kinds are told apart by run-time type.

#include <cstdint>
#include <memory>

namespace zolt::proof {

class Proof {
 public:
  Proof() = default;
  Proof(const Proof&) = delete;
  Proof& operator=(const Proof&) = delete;
  virtual ~Proof() {}

  int32_t refcount = 1;
};

// Takes one more reference on p (null is ignored) and returns it.
inline Proof* incref(Proof* p) {
  if (p) {
    ++p->refcount;
  }
  return p;
}

// Drops one reference on p (null is ignored); the last one deletes it.
inline void release(Proof* p) {
  if (p && --p->refcount == 0) {
    delete p;
  }
}

struct Releaser {
  void operator()(Proof* p) const { release(p); }
};

// One reference to a proof node, dropped when the holder goes: reset(p)
// takes over a reference the caller held (a new node's first one),
// release() hands the reference on, get() reads the node.
template <typename T = Proof>
using Held = std::unique_ptr<T, Releaser>;

}  // namespace zolt::proof

#endif
