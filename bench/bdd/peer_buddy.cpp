// The peer's side of the benchmark: the same workloads through BuDDy,
// set up as its users commonly do (a node table of a million nodes and a
// cache of 100,000 entries, both left to grow as BuDDy grows them), with its
// garbage-collection messages silenced.
#include "peer_workloads.h"

extern "C" {
void peer_buddy_init(int nodes, int cache, int vars);
void peer_buddy_done(void);
int peer_buddy_true(void);
int peer_buddy_false(void);
int peer_buddy_var(int i);
int peer_buddy_nvar(int i);
int peer_buddy_and(int f, int g);
int peer_buddy_or(int f, int g);
int peer_buddy_xor(int f, int g);
void peer_buddy_release(int f);
double peer_buddy_satcount(int f);
long peer_buddy_nodes(int f);
long peer_buddy_shared(int* fs, int n);
}

namespace {

struct BuddyOps {
  using F = int;
  F one() { return peer_buddy_true(); }
  F zero() { return peer_buddy_false(); }
  F var(int i) { return peer_buddy_var(i); }
  F nvar(int i) { return peer_buddy_nvar(i); }
  F conj(F f, F g) { return peer_buddy_and(f, g); }
  F disj(F f, F g) { return peer_buddy_or(f, g); }
  F exor(F f, F g) { return peer_buddy_xor(f, g); }
  void release(F f) { peer_buddy_release(f); }
  double minterms(F f, int) { return peer_buddy_satcount(f); }
  long nodes(F f) { return peer_buddy_nodes(f); }
  long shared(std::vector<F> fs) { return peer_buddy_shared(fs.data(), static_cast<int>(fs.size())); }
};

}  // namespace

std::string peerRunBuddy(PeerKind kind, int n, const std::function<void()>& built) {
  peer_buddy_init(1000000, 100000, kind == PeerKind::Queens ? n * n : 2 * n);
  BuddyOps ops;
  std::string answer = peerRun(ops, kind, n, built);
  peer_buddy_done();
  return answer;
}
