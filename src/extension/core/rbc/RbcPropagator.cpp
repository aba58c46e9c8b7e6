// Refutation of a conjunction of circuits by propagation: the conjuncts
// that come out as a literal fix a variable, those that equate two
// literals join them, and conjunctions are split; every circuit is read
// under what is known so far, never rebuilt. A conjunct is read again only
// when a variable it holds has joined another class, so that a question
// added on top of a large conjunction costs what it touches.
#include "extension/core/rbc/RbcPropagator.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "extension/core/rbc/rbcInt.h"
#include "kit/Assert.h"

namespace {

// The depth of one recursive walk; deeper circuits are read in several.
constexpr int kMaxDepth = 1024;

// What a circuit comes out as: a literal (a node of the union-find, 0 the
// constant true, v + 1 the variable of index v, times two plus a negation
// bit), or an edge of the circuit that it equals and that is not known
// any better.
struct Val {
  int lit;  // -1: none, see edge
  RbcEdge edge;
};

constexpr int kTrue = 0;
constexpr int kFalse = 1;

Val lit_val(int lit) { return Val{lit, nullptr}; }
Val edge_val(RbcEdge e) { return Val{-1, e}; }
bool is_lit(const Val& v) { return v.lit >= 0; }
bool is_const(const Val& v) { return v.lit == kTrue || v.lit == kFalse; }
Val negate(const Val& v, int sign) { return is_lit(v) ? lit_val(v.lit ^ sign) : edge_val(rbc_xor(v.edge, sign)); }
bool same(const Val& a, const Val& b) { return is_lit(a) ? a.lit == b.lit : (!is_lit(b) && a.edge == b.edge); }
bool opposite(const Val& a, const Val& b) {
  return is_lit(a) ? is_lit(b) && a.lit == (b.lit ^ 1) : (!is_lit(b) && a.edge == rbc_not(b.edge));
}

}  // namespace

struct RbcPropagator_TAG {
  RbcManager_ptr m;
  std::vector<RbcEdge> conj;
  std::vector<char> done;
  std::vector<char> queued;
  std::vector<char> filed;
  std::vector<std::uint32_t> queue;
  size_t head = 0;
  // Union-find over literals: parent[n] is a literal, a root n has 2n;
  // next[n] links the nodes of a class in a ring; size[n] counts a root's.
  std::vector<int> parent;
  std::vector<int> next;
  std::vector<int> size;
  // The conjuncts that hold each node's variable.
  std::vector<std::vector<std::uint32_t>> occ;
  // Values read since the last join, by vertex id; and the marks of the
  // walk that collects a conjunct's variables.
  std::vector<unsigned> stamp;
  std::vector<Val> memo;
  std::vector<unsigned> seen;
  unsigned version = 1;
  unsigned walk = 0;
  std::vector<Rbc_t> stack;
  std::vector<RbcEdge> parts;
  // Vertices at the depth bound, and those still to be read on their own.
  std::vector<Rbc_t> cut;
  std::vector<Rbc_t> pending;
  unsigned cuts = 0;
  bool refuted = false;

  bool saved = false;
  size_t saved_conj = 0;
  std::vector<int> saved_parent;
  std::vector<int> saved_next;
  std::vector<int> saved_size;
  std::vector<size_t> done_since_save;
  std::vector<std::uint32_t> filed_since_save;
  std::vector<std::uint32_t> saved_queue;
  std::vector<int> occ_since_save;
  bool saved_refuted = false;

  void grow(int n) {
    if (n < static_cast<int>(parent.size())) return;
    grow_to(n);
  }
  void grow_to(int n) {
    const size_t old = parent.size();
    const size_t want = static_cast<size_t>(n) + 1;
    parent.resize(want);
    next.resize(want);
    size.resize(want, 1);
    occ.resize(want);
    for (size_t i = old; i < want; ++i) {
      parent[i] = static_cast<int>(2 * i);
      next[i] = static_cast<int>(i);
    }
  }

  int find(int lit) {
    const int n = lit >> 1;
    const int p = parent[n];
    if (p == 2 * n) return lit;
    const int root = find(p);
    parent[n] = root;  // the parity travels with it: n == root
    return root ^ (lit & 1);
  }

  void wake(std::uint32_t i) {
    if (done[i] || queued[i]) return;
    queued[i] = 1;
    queue.push_back(i);
  }

  // a == b; false when they are known opposite.
  bool unite(int a, int b) {
    grow(std::max(a, b) >> 1);
    a = find(a);
    b = find(b);
    if (a == b) return true;
    if (a == (b ^ 1)) return false;
    // The constant stays a root; otherwise the smaller class goes under.
    if ((a >> 1) == 0 || ((b >> 1) != 0 && size[a >> 1] > size[b >> 1])) std::swap(a, b);
    const int n = a >> 1;
    const int r = b >> 1;
    // n ^ (a & 1) == b, so n == b ^ (a & 1).
    parent[n] = b ^ (a & 1);
    if (r != 0) size[r] += size[n];
    int x = n;
    do {
      for (std::uint32_t i : occ[static_cast<size_t>(x)]) wake(i);
      x = next[static_cast<size_t>(x)];
    } while (x != n);
    std::swap(next[static_cast<size_t>(n)], next[static_cast<size_t>(r)]);
    ++version;
    return true;
  }

  // kTrack: whether the walk minds the vertices at the depth bound (see
  // read); the common walk never reaches it and pays nothing for it.
  template <bool kTrack>
  Val eval(RbcEdge e, int depth) {
    return negate(eval_vertex<kTrack>(rbc_vertex(e), depth), rbc_sign(e));
  }

  // The value of e, however deep: where a walk reaches the depth bound,
  // the vertex there is read first on its own, its value kept, and the
  // walk above made again, so that the stack stays bounded and the value
  // is the same as an unbounded walk's.
  Val read(RbcEdge e) {
    const unsigned cuts_before = cuts;
    const Val r = eval<false>(e, 0);
    if (cuts == cuts_before) return r;
    // That walk kept values read over a cut, weaker than they should be.
    ++version;
    pending.assign(1, rbc_vertex(e));
    while (!pending.empty()) {
      Rbc_t t = pending.back();
      const unsigned before = cuts;
      eval_vertex<true>(t, 0);
      if (cuts == before) {
        pending.pop_back();
      } else {
        pending.insert(pending.end(), cut.begin(), cut.end());
      }
      cut.clear();
    }
    return eval<true>(e, 0);
  }

  template <bool kTrack>
  Val eval_vertex(Rbc_t v, int depth) {
    switch (v->kind) {
      case RBCTOP:
        return lit_val(kTrue);
      case RBCVAR: {
        const int n = rbc_var_index(v) + 1;
        return lit_val(n < static_cast<int>(parent.size()) ? find(2 * n) : 2 * n);
      }
      default:
        break;
    }
    const unsigned id = rbc_rec(v)->id;
    if (id < stamp.size() && stamp[id] == version) return memo[id];
    if (depth > kMaxDepth) {
      ++cuts;
      if (kTrack) cut.push_back(v);
      return edge_val(v);
    }
    const unsigned cuts_before = kTrack ? cuts : 0;
    const Val r = compute<kTrack>(v, depth + 1);
    // A value read over a cut is weaker than the vertex's: not kept.
    if (kTrack && cuts != cuts_before) return r;
    if (id >= stamp.size()) {
      stamp.resize(id + 1 + id / 2, 0);
      memo.resize(stamp.size());
    }
    stamp[id] = version;
    memo[id] = r;
    return r;
  }

  template <bool kTrack>
  Val compute(Rbc_t v, int depth) {
    if (v->kind == RBCAND) {
      const Val a = eval<kTrack>(v->left, depth);
      if (a.lit == kFalse) return a;
      const Val b = eval<kTrack>(v->right, depth);
      if (b.lit == kFalse) return b;
      if (a.lit == kTrue) return b;
      if (b.lit == kTrue) return a;
      if (same(a, b)) return a;
      if (opposite(a, b)) return lit_val(kFalse);
      return edge_val(v);
    }
    if (v->kind == RBCIFF) {
      const Val a = eval<kTrack>(v->left, depth);
      const Val b = eval<kTrack>(v->right, depth);
      if (same(a, b)) return lit_val(kTrue);
      if (opposite(a, b)) return lit_val(kFalse);
      if (is_const(a)) return negate(b, a.lit);
      if (is_const(b)) return negate(a, b.lit);
      return edge_val(v);
    }
    if (v->kind == RBCITE) {
      const Val c = eval<kTrack>(rbc_child(v, 0), depth);
      if (c.lit == kTrue) return eval<kTrack>(rbc_child(v, 1), depth);
      if (c.lit == kFalse) return eval<kTrack>(rbc_child(v, 2), depth);
      const Val t = eval<kTrack>(rbc_child(v, 1), depth);
      const Val e = eval<kTrack>(rbc_child(v, 2), depth);
      if (same(t, e)) return t;
      if (t.lit == kTrue && e.lit == kFalse) return c;
      if (t.lit == kFalse && e.lit == kTrue) return negate(c, 1);
      return edge_val(v);
    }
    return edge_val(v);
  }

  // A new conjunct: conjunctions are split at once; each part is read at
  // the next propagation.
  void add(RbcEdge f) {
    parts.clear();
    parts.push_back(f);
    while (!parts.empty()) {
      RbcEdge e = parts.back();
      parts.pop_back();
      Rbc_t v = rbc_vertex(e);
      if (v->kind == RBCAND && rbc_sign(e) == 0) {
        parts.push_back(v->right);
        parts.push_back(v->left);
        continue;
      }
      const auto i = static_cast<std::uint32_t>(conj.size());
      conj.push_back(e);
      done.push_back(0);
      queued.push_back(0);
      filed.push_back(0);
      wake(i);
    }
  }

  // Files conjunct i under the variables it holds, to be read again when
  // one of them changes. Only conjuncts that stay open after their first
  // reading need it: most are done at once.
  void file(std::uint32_t i) {
    filed[i] = 1;
    if (saved && i < saved_conj) filed_since_save.push_back(i);
    ++walk;
    stack.clear();
    stack.push_back(rbc_vertex(conj[i]));
    while (!stack.empty()) {
      Rbc_t v = stack.back();
      stack.pop_back();
      const unsigned id = rbc_rec(v)->id;
      if (id >= seen.size()) seen.resize(id + 1 + id / 2, 0);
      if (seen[id] == walk) continue;
      seen[id] = walk;
      if (v->kind == RBCVAR) {
        const int n = rbc_var_index(v) + 1;
        grow(n);
        occ[static_cast<size_t>(n)].push_back(i);
        if (saved) occ_since_save.push_back(n);
        continue;
      }
      const int children = rbc_num_children(v);
      for (int c = 0; c < children; ++c) stack.push_back(rbc_vertex(rbc_child(v, c)));
    }
  }

  // Reads conjunct i under what is known; done when all it says is taken in.
  void take(size_t i) {
    const Val r = read(conj[i]);
    if (is_lit(r)) {
      mark_done(i);
      if (!unite(r.lit, kTrue)) refuted = true;
      return;
    }
    Rbc_t v = rbc_vertex(r.edge);
    const int sign = rbc_sign(r.edge);
    if (v->kind == RBCAND && sign == 0) {
      mark_done(i);
      add(r.edge);
      return;
    }
    if (v->kind == RBCIFF) {
      const Val a = read(v->left);
      const Val b = read(v->right);
      if (is_lit(a) && is_lit(b)) {
        mark_done(i);
        if (!unite(a.lit, b.lit ^ sign)) refuted = true;
        return;
      }
    }
    if (!filed[i]) file(static_cast<std::uint32_t>(i));
  }

  void mark_done(size_t i) {
    done[i] = 1;
    if (saved && i < saved_conj) done_since_save.push_back(i);
  }

  void clear_queue() {
    for (size_t q = head; q < queue.size(); ++q) queued[queue[q]] = 0;
    queue.clear();
    head = 0;
  }
};

RbcPropagator_ptr RbcPropagator_create(RbcManager_ptr m) {
  auto p = new RbcPropagator_TAG;
  p->m = m;
  p->grow(0);
  return p;
}

void RbcPropagator_destroy(RbcPropagator_ptr p) { delete p; }

void RbcPropagator_add(RbcPropagator_ptr p, RbcEdge f) { p->add(f); }

bool RbcPropagator_propagate(RbcPropagator_ptr p) {
  while (!p->refuted && p->head < p->queue.size()) {
    const std::uint32_t i = p->queue[p->head++];
    p->queued[i] = 0;
    if (!p->done[i]) p->take(i);
  }
  if (p->refuted) p->clear_queue();
  if (p->head == p->queue.size()) {
    p->queue.clear();
    p->head = 0;
  }
  return !p->refuted;
}

void RbcPropagator_save(RbcPropagator_ptr p) {
  p->saved = true;
  p->saved_conj = p->conj.size();
  p->saved_parent = p->parent;
  p->saved_next = p->next;
  p->saved_size = p->size;
  p->done_since_save.clear();
  p->filed_since_save.clear();
  p->occ_since_save.clear();
  p->saved_queue.assign(p->queue.begin() + static_cast<long>(p->head), p->queue.end());
  p->saved_refuted = p->refuted;
}

void RbcPropagator_restore(RbcPropagator_ptr p) {
  TELD_ASSERT(p->saved);
  p->clear_queue();
  p->conj.resize(p->saved_conj);
  p->done.resize(p->saved_conj);
  p->queued.resize(p->saved_conj);
  p->filed.resize(p->saved_conj);
  for (size_t i : p->done_since_save) p->done[i] = 0;
  p->done_since_save.clear();
  for (std::uint32_t i : p->filed_since_save) p->filed[i] = 0;
  p->filed_since_save.clear();
  for (auto it = p->occ_since_save.rbegin(); it != p->occ_since_save.rend(); ++it) {
    p->occ[static_cast<size_t>(*it)].pop_back();
  }
  p->occ_since_save.clear();
  // Nodes first seen since the save are singletons again.
  const size_t n = p->saved_parent.size();
  p->parent = p->saved_parent;
  p->next = p->saved_next;
  p->size = p->saved_size;
  p->parent.resize(p->occ.size());
  p->next.resize(p->occ.size());
  p->size.resize(p->occ.size(), 1);
  for (size_t i = n; i < p->occ.size(); ++i) {
    p->parent[i] = static_cast<int>(2 * i);
    p->next[i] = static_cast<int>(i);
    p->size[i] = 1;
  }
  p->refuted = p->saved_refuted;
  // What waited to be read at the save waits again.
  for (std::uint32_t i : p->saved_queue) p->wake(i);
  // Values read under the consequences taken back are stale.
  ++p->version;
}
