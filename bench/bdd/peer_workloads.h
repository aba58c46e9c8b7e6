// The workloads that the peer benchmark runs through both decision-diagram
// packages: one construction, written once over a small adapter, so that
// both packages see the same operations in the same order and the same
// variable order.
#ifndef TELD_BENCH_BDD_PEER_WORKLOADS_H
#define TELD_BENCH_BDD_PEER_WORKLOADS_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// What a run reports: the answer, compared across packages, and the
// figures. The answer is text so that it can cross the pipe from the child.
struct PeerResult {
  double cpuSeconds = 0;
  long peakKb = 0;
  char answer[2048] = {};
};

// Workload kinds; `n` is the board size or the operand width.
enum class PeerKind { Queens, Multiplier };

// The adapter `Ops` gives: `F` (a handle), `one()`, `zero()`, `var(i)` and
// `nvar(i)` (borrowed handles), `conj`, `disj`, `exor` (each returning a
// referenced handle), `release(F)`, `minterms(F, nvars)`, `nodes(F)` (internal
// nodes) and `shared(vector<F>)` (internal nodes of all of them together).
template <class Ops>
typename Ops::F peerQueens(Ops& ops, int n) {
  using F = typename Ops::F;
  auto var = [&](int i, int j) { return ops.var(i * n + j); };
  auto nvar = [&](int i, int j) { return ops.nvar(i * n + j); };
  auto step = [&](F& acc, F r) {
    ops.release(acc);
    acc = r;
  };
  F result = ops.one();
  for (int i = 0; i < n; i++) {
    F row = ops.zero();
    for (int j = 0; j < n; j++) step(row, ops.disj(row, var(i, j)));
    step(result, ops.conj(result, row));
    ops.release(row);
  }
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < n; j++) {
      F cell = ops.one();
      for (int k = 0; k < n; k++) {
        for (int l = 0; l < n; l++) {
          if ((k == i && l == j) || !(k == i || l == j || k - l == i - j || k + l == i + j)) continue;
          step(cell, ops.conj(cell, nvar(k, l)));
        }
      }
      F implication = ops.disj(nvar(i, j), cell);
      ops.release(cell);
      step(result, ops.conj(result, implication));
      ops.release(implication);
    }
  }
  return result;
}

// An n×n array multiplier: operand bits a_i at variable 2i and b_i at 2i+1
// (interleaved), partial-product rows added with ripple-carry full adders.
// Returns the 2n product bits, least significant first.
template <class Ops>
std::vector<typename Ops::F> peerMultiplier(Ops& ops, int n) {
  using F = typename Ops::F;
  std::vector<F> acc(2 * n);
  for (F& f : acc) f = ops.zero();
  for (int j = 0; j < n; j++) {
    F carry = ops.zero();
    for (int k = 0; k < n; k++) {
      F pp = ops.conj(ops.var(2 * k), ops.var(2 * j + 1));
      F x = acc[j + k];
      F half = ops.exor(x, pp);
      F sum = ops.exor(half, carry);
      F both = ops.conj(x, pp);
      F through = ops.conj(carry, half);
      F out = ops.disj(both, through);
      for (F f : {pp, x, half, both, through, carry}) ops.release(f);
      acc[j + k] = sum;
      carry = out;
    }
    ops.release(acc[j + n]);
    acc[j + n] = carry;
  }
  return acc;
}

// Runs a workload and writes its answer: for n queens the solution count and
// the size of the constraint; for the multiplier every output bit's minterm
// count and size, and the size of all outputs together. `built` runs between
// the construction and the answer, which is not measured (the bench's own
// counting would weigh on our side only).
template <class Ops>
std::string peerRun(Ops& ops, PeerKind kind, int n, const std::function<void()>& built) {
  std::string answer;
  char buf[128];
  if (kind == PeerKind::Queens) {
    auto q = peerQueens(ops, n);
    built();
    std::snprintf(buf, sizeof buf, "solutions %.0f nodes %ld", ops.minterms(q, n * n), ops.nodes(q));
    answer = buf;
    ops.release(q);
  } else {
    auto bits = peerMultiplier(ops, n);
    built();
    for (auto f : bits) {
      std::snprintf(buf, sizeof buf, "%.0f/%ld ", ops.minterms(f, 2 * n), ops.nodes(f));
      answer += buf;
    }
    std::snprintf(buf, sizeof buf, "shared %ld", ops.shared(bits));
    answer += buf;
    for (auto f : bits) ops.release(f);
  }
  return answer;
}

// The two sides, each in a translation unit of its own (the peer's header
// stays out of ours). `setting` picks one of the configurations of our
// package that the benchmark compares with each other (0: the defaults).
std::string peerRunTeld(PeerKind kind, int n, int setting, const std::function<void()>& built);
std::string peerRunBuddy(PeerKind kind, int n, const std::function<void()>& built);

#endif
