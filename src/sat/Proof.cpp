/*
 * Records how clauses were derived by resolution and assembles, prints and checks a refutation. A
 * clause reference maps to a node, which is either a leaf for a clause taken as given or a chain
 * that resolves its antecedents one after another. Chains are reference counted, the map and each
 * parent holding one count, while leaves are uncounted and live until the manager is destroyed.
 * When the solver relocates clauses, beginUpdate, one update per clause and endUpdate must run in
 * that order to rebuild the map. After a final conflict buildRefutation makes the root chain that
 * toTrace writes out.
 */
#include "sat/Proof.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "sat/Solver.h"

namespace Tinsat {

// Node records: a 32-bit count (chains) or clause reference (leaves), a
// 32-bit number of antecedents (0 for a leaf), then for chains antecedent 0
// and one (pivot, antecedent) pair per further antecedent, packed.
namespace {
// A chain with 3 antecedents takes 8 + 8 + 2 * 12 = 40 bytes: antecedent 0 at offset 8, pivots at
// 16 and 28, antecedents 1 and 2 at 20 and 32.
const size_t kHeader = 8;
const size_t kAnte0 = 8;
const size_t kPair = 12;

inline unsigned char* bytes(ProofNodeRef node) { return reinterpret_cast<unsigned char*>(node); }

inline uint32_t readU32(ProofNodeRef node, size_t off) {
  uint32_t v;
  // Packing puts 8-byte references at offsets such as 20, so fields are accessed through memcpy
  // rather than a cast pointer, which would be misaligned.
  std::memcpy(&v, bytes(node) + off, sizeof v);
  return v;
}
inline void writeU32(ProofNodeRef node, size_t off, uint32_t v) { std::memcpy(bytes(node) + off, &v, sizeof v); }
inline ProofNodeRef readRef(ProofNodeRef node, size_t off) {
  uint64_t v;
  std::memcpy(&v, bytes(node) + off, sizeof v);
  return (ProofNodeRef)v;
}
inline void writeRef(ProofNodeRef node, size_t off, ProofNodeRef r) {
  uint64_t v = r;
  std::memcpy(bytes(node) + off, &v, sizeof v);
}

ProofNodeRef allocNode(size_t size) {
  void* mem = xrealloc(nullptr, size);
  return (ProofNodeRef)mem;
}
}  // namespace

ProofManager::ProofManager(Solver* s)
    : refutation(0), solver(s), clause_map(new Map<uint32_t, ProofNodeRef>()), update_map(nullptr) {}

ProofManager::~ProofManager() {
  reset();
  // Chains are released through their counts, so that chains reachable only
  // as antecedents of others are freed as well; leaves are uncounted and go
  // last.
  vec<ProofNodeRef> leaves;
  clause_map->forEach([&](const Map<uint32_t, ProofNodeRef>::Pair& p) {
    if (leaf(p.data))
      leaves.push(p.data);
    else
      unref(p.data);
  });
  for (int i = 0; i < leaves.size(); i++) std::free(reinterpret_cast<void*>(leaves[i]));
  delete clause_map;
  delete update_map;
}

// A zero antecedent count is the leaf mark, so a chain must have at least one antecedent.
bool ProofManager::leaf(ProofNodeRef node) { return readU32(node, 4) == 0; }
int ProofManager::size(ProofNodeRef node) { return (int)readU32(node, 4); }
uint32_t ProofManager::count(ProofNodeRef node) { return readU32(node, 0); }
CRef ProofManager::clauseRef(ProofNodeRef node) { return readU32(node, 0); }

// The pointer leads into the solver's clause storage, so it must not be kept across a relocation
// of clauses.
const Clause* ProofManager::cls(ProofNodeRef node) const {
  if (!leaf(node)) return nullptr;
  return &solver->ca[readU32(node, 0)];
}

// Pivot i resolves the result so far with antecedent i + 1, so i runs from 0 to size - 2.
int ProofManager::pivot(ProofNodeRef node, int i) {
  if (leaf(node)) return -1;
  return (int)readU32(node, kHeader + kAnte0 + kPair * (size_t)i);
}

ProofNodeRef ProofManager::ante(ProofNodeRef node, int i) {
  if (leaf(node)) return 0;
  if (i == 0) return readRef(node, kHeader);
  return readRef(node, kHeader + kAnte0 + kPair * (size_t)(i - 1) + 4);
}

ProofNodeRef ProofManager::mkLeaf(CRef cr) {
  ProofNodeRef node = allocNode(kHeader);
  writeU32(node, 0, cr);
  writeU32(node, 4, 0);
  return node;
}

// Needs at least one antecedent and one pivot fewer than antecedents. The references in `antes`
// are taken over without raising counts, so the caller calls ref first; the new node starts with
// one count, owned by the caller.
ProofNodeRef ProofManager::mkRes(const vec<int>& pivots, const vec<ProofNodeRef>& antes) {
  int n = antes.size();
  ProofNodeRef node = allocNode(kHeader + kAnte0 + kPair * (size_t)(n - 1));
  writeU32(node, 0, 1);
  writeU32(node, 4, (uint32_t)n);
  writeRef(node, kHeader, antes[0]);
  for (int i = 1; i < n; i++) {
    size_t off = kHeader + kAnte0 + kPair * (size_t)(i - 1);
    writeU32(node, off, (uint32_t)pivots[i - 1]);
    writeRef(node, off + 4, antes[i]);
  }
  return node;
}

ProofNodeRef ProofManager::ref(ProofNodeRef node) {
  // A leaf holds its clause reference in the word where a chain has its count, so incrementing it
  // would corrupt the leaf.
  if (!leaf(node)) writeU32(node, 0, count(node) + 1);
  return node;
}

void ProofManager::unref(ProofNodeRef node) {
  if (leaf(node)) return;
  if (count(node) > 1) {
    writeU32(node, 0, count(node) - 1);
    return;
  }
  // Releases with an explicit stack, since chains can nest too deeply for recursion. Each entry
  // stands for one count to drop, so a node used twice by a parent is pushed twice and freed at
  // its last entry.
  stack_tmp.clear();
  stack_tmp.push(node);
  while (stack_tmp.size() > 0) {
    ProofNodeRef n = stack_tmp.last();
    stack_tmp.pop();
    if (leaf(n)) continue;
    uint32_t c = count(n) - 1;
    writeU32(n, 0, c);
    if (c == 0) {
      // The antecedents must be read out before the node is freed.
      for (int i = 0; i < size(n); i++) stack_tmp.push(ante(n, i));
      std::free(reinterpret_cast<void*>(n));
    }
  }
}

void ProofManager::reset() {
  if (refutation != 0) unref(refutation);
  refutation = 0;
}

// The map takes over the caller's count; nothing is raised here.
void ProofManager::store(CRef cr, ProofNodeRef node) { clause_map->insert(cr, node); }

bool ProofManager::shared(CRef cr) const {
  if (clause_map->size() == 0 || !clause_map->has(cr)) return false;
  ProofNodeRef node = (*clause_map)[cr];
  // The map itself holds one count, so a chain is shared only from two up.
  return leaf(node) || count(node) > 1;
}

// The clause must be in the map. A leaf stays there and gives false; a chain loses the map's
// count, yet survives while other chains use it.
bool ProofManager::remove(CRef cr) {
  ProofNodeRef node = (*clause_map)[cr];
  if (leaf(node)) return false;
  clause_map->remove(cr);
  unref(node);
  return true;
}

void ProofManager::beginUpdate() {
  delete update_map;
  update_map = new Map<uint32_t, ProofNodeRef>();
}

// Moves the map's count along with the entry. The node keeps its address, so chains pointing to it
// stay valid. A second map is needed because a new reference may equal the old one of a clause not
// moved yet.
void ProofManager::update(CRef new_cr, CRef old_cr) {
  ProofNodeRef node = (*clause_map)[old_cr];
  // Only a leaf stores a clause reference; in a chain this word is the count.
  if (leaf(node)) writeU32(node, 0, new_cr);
  update_map->insert(new_cr, node);
  clause_map->remove(old_cr);
}

// Requires a preceding beginUpdate. Entries not moved by now are dropped along with the old map.
void ProofManager::endUpdate() {
  delete clause_map;
  clause_map = update_map;
  update_map = nullptr;
}

// During an update these are the clauses not moved yet. Copying the keys lets the caller remove
// entries while going through them.
void ProofManager::collectPending(vec<CRef>& out) const {
  out.clear();
  clause_map->forEach([&out](const Map<uint32_t, ProofNodeRef>::Pair& p) { out.push(p.key); });
}

void ProofManager::buildRefutation(CRef confl) {
  reset();
  const Solver& s = *solver;
  marks.clear();
  marks.growTo(s.nVars(), 0);
  pivots_tmp.clear();
  antes_tmp.clear();

  antes_tmp.push(ref((*clause_map)[confl]));
  const Clause& c = s.ca[confl];
  for (int i = 0; i < c.size(); i++) marks[var(c[i])] = 1;

  // Walks the trail backwards because a reason's other literals were assigned earlier, so they are
  // marked before being reached. With trail a, b, conflict (-a -b) and reasons (b -a) and (a), the
  // pivots are b then a, and the clause shrinks to (-a), then to the empty one.
  for (int i = s.trail.size() - 1; i >= 0; i--) {
    Var v = var(s.trail[i]);
    if (!marks[v]) continue;
    marks[v] = 0;
    CRef r = s.reason(v);
    if (r == CRef_Undef) continue;
    pivots_tmp.push(v);
    antes_tmp.push(ref((*clause_map)[r]));
    const Clause& rc = s.ca[r];
    // Literal 0 of a reason is the one it implied, which is the pivot, so marking starts at 1.
    for (int k = 1; k < rc.size(); k++) marks[var(rc[k])] = 1;
  }
  refutation = mkRes(pivots_tmp, antes_tmp);
}

// Writes nodes in post-order with an explicit stack, so antecedents are numbered before the chains
// using them. For a root over (x0) and (-x0), the antecedent pushed last comes first: "1 -1 0 0",
// "2 1 0 0", "3 * 2 1 0".
bool ProofManager::toTrace(FILE* out) const {
  if (refutation == 0) return false;
  std::unordered_map<ProofNodeRef, int> numbers;
  std::vector<ProofNodeRef> stack;
  stack.push_back(refutation);
  int next = 1;
  while (!stack.empty()) {
    ProofNodeRef node = stack.back();
    // A node can be pushed by several parents before it is numbered; later copies are discarded
    // here.
    if (numbers.count(node)) {
      stack.pop_back();
      continue;
    }
    if (leaf(node)) {
      numbers[node] = next;
      std::fprintf(out, "%d", next++);
      const Clause& c = *cls(node);
      // Variables count from 0 inside the solver but from 1 in the trace, where 0 is the
      // terminator.
      for (int i = 0; i < c.size(); i++) std::fprintf(out, " %d", sign(c[i]) ? -(var(c[i]) + 1) : var(c[i]) + 1);
      std::fprintf(out, " 0 0\n");
      stack.pop_back();
      continue;
    }
    bool pushed = false;
    for (int i = 0; i < size(node); i++) {
      ProofNodeRef a = ante(node, i);
      if (!numbers.count(a)) {
        stack.push_back(a);
        pushed = true;
      }
    }
    if (!pushed) {
      numbers[node] = next;
      std::fprintf(out, "%d *", next++);
      for (int i = 0; i < size(node); i++) std::fprintf(out, " %d", numbers[ante(node, i)]);
      std::fprintf(out, " 0\n");
      stack.pop_back();
    }
  }
  return true;
}

namespace {
// Sorting and dropping duplicates lets clauses be compared as sets and makes each literal count
// once.
std::vector<int> normalise(std::vector<int> lits) {
  std::sort(lits.begin(), lits.end());
  lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
  return lits;
}
}  // namespace

// Recomputes each node's clause bottom-up, once per node through `memo`, and compares the root's
// with `clause`.
bool ProofManager::debugCheckProof(ProofNodeRef node, const vec<Lit>& clause) const {
  std::vector<int> expected;
  for (int i = 0; i < clause.size(); i++) expected.push_back(toInt(clause[i]));
  expected = normalise(expected);

  std::unordered_map<ProofNodeRef, std::vector<int>> memo;
  std::vector<ProofNodeRef> stack;
  stack.push_back(node);
  while (!stack.empty()) {
    ProofNodeRef n = stack.back();
    if (memo.count(n)) {
      stack.pop_back();
      continue;
    }
    if (leaf(n)) {
      const Clause& c = *cls(n);
      std::vector<int> lits;
      for (int i = 0; i < c.size(); i++) lits.push_back(toInt(c[i]));
      memo[n] = normalise(lits);
      stack.pop_back();
      continue;
    }
    bool pending = false;
    for (int i = 0; i < size(n); i++)
      if (!memo.count(ante(n, i))) {
        stack.push_back(ante(n, i));
        pending = true;
      }
    if (pending) continue;
    std::vector<int> cur = memo[ante(n, 0)];
    for (int i = 1; i < size(n); i++) {
      const std::vector<int>& other = memo[ante(n, i)];
      int pv = pivot(n, i - 1);
      int pos = 0, neg = 0;
      std::vector<int> res;
      for (int x : cur) {
        if (x >> 1 == pv)
          (x & 1 ? neg : pos)++;
        else
          res.push_back(x);
      }
      for (int x : other) {
        if (x >> 1 == pv)
          (x & 1 ? neg : pos)++;
        else
          res.push_back(x);
      }
      // Exactly one literal of each sign must be resolved away. With pivot 2, {4, 7} and {5} give
      // pos = 1, neg = 1 and leave {7}; a clause lacking the pivot fails.
      if (pos != 1 || neg != 1) return false;
      cur = normalise(res);
    }
    memo[n] = cur;
    stack.pop_back();
  }
  return memo[node] == expected;
}

// buildRefutation passes over variables without a reason, leaving their literals unresolved. This
// tests the whole trail, not just the variables a conflict needs.
bool ProofManager::debugCheckReasons() const {
  const Solver& s = *solver;
  for (int i = 0; i < s.trail.size(); i++)
    if (s.reason(var(s.trail[i])) == CRef_Undef) return false;
  return true;
}

}  // namespace Tinsat
