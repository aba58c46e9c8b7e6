// Our side of the peer benchmark: the workloads through the package's
// public operations, with the manager set up as the decision-diagram wrapper
// sets it up, or in one of the configurations compared with that.
#include <unordered_map>
#include <unordered_set>

#include "bdd/bdx.h"
#include "bdd/bdxInt.h"
#include "peer_workloads.h"

namespace {

struct TeldOps {
  using F = DiagramNode*;
  BdxManager* dd;
  F one() { return take(Bdx_ReadTrue(dd)); }
  F zero() { return take(Bdx_ReadLogicFalse(dd)); }
  F var(int i) { return Bdx_bddIthVar(dd, i); }
  F nvar(int i) { return Bdx_Not(Bdx_bddIthVar(dd, i)); }
  F conj(F f, F g) { return take(Bdx_bddAnd(dd, f, g)); }
  F disj(F f, F g) { return take(Bdx_bddOr(dd, f, g)); }
  F exor(F f, F g) { return take(Bdx_bddXor(dd, f, g)); }
  F take(F f) {
    Bdx_Ref(f);
    return f;
  }
  void release(F f) { Bdx_RecursiveDeref(dd, f); }

  // Minterms over variables 0..nvars-1 in the identity order.
  double count(F f, int nvars, std::unordered_map<F, double>& memo) {
    F r = Bdx_Regular(f);
    if (bdxIsConstant(r)) return Bdx_IsComplement(f) ? 0.0 : 1.0;
    if (auto it = memo.find(f); it != memo.end()) return it->second;
    double sum = 0;
    for (F c : {r->T, r->E}) {
      F child = Bdx_NotCond(c, Bdx_IsComplement(f));
      F cr = Bdx_Regular(child);
      int below = bdxIsConstant(cr) ? nvars : static_cast<int>(cr->index);
      sum += count(child, nvars, memo) * static_cast<double>(1ull << (below - r->index - 1));
    }
    memo[f] = sum;
    return sum;
  }
  double minterms(F f, int nvars) {
    std::unordered_map<F, double> memo;
    F r = Bdx_Regular(f);
    int top = bdxIsConstant(r) ? nvars : static_cast<int>(r->index);
    return count(f, nvars, memo) * static_cast<double>(1ull << top);
  }
  // Counts functions, not records: a node reached through edges of both
  // polarities stands for two nodes of a package without complement edges,
  // so the sizes compare with the peer's.
  void collect(F f, std::unordered_set<F>& seen) {
    F r = Bdx_Regular(f);
    if (bdxIsConstant(r) || !seen.insert(f).second) return;
    collect(Bdx_NotCond(r->T, Bdx_IsComplement(f)), seen);
    collect(Bdx_NotCond(r->E, Bdx_IsComplement(f)), seen);
  }
  long nodes(F f) { return shared({f}); }
  long shared(const std::vector<F>& fs) {
    std::unordered_set<F> seen;
    for (F f : fs) collect(f, seen);
    return static_cast<long>(seen.size());
  }
};

}  // namespace

std::string peerRunTeld(PeerKind kind, int n, int setting, const std::function<void()>& built) {
  std::uint64_t cap = setting == 2 ? std::uint64_t(1) << 30 : 0;
  BdxManager* dd = Bdx_Init(0, 0, 256, 262144, cap, 0, 1, 2, 3, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (setting == 1) {
    Bdx_AutodynEnable(dd, BDX_REORDER_NONE);
    Bdx_SetNextReordering(dd, 1000);
  }
  TeldOps ops{dd};
  std::string answer = peerRun(ops, kind, n, built);
  Bdx_Quit(dd);
  return answer;
}
