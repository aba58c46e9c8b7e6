// Literal-set properties of BDDs: essential variables, literal-set
// intersection, largest cubes, prime expansion and the decreasing test.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bdd/bdxInt.h"

namespace {

constexpr int kNoPath = 1000000;

bool isZeroLeaf(BdxManager* dd, DiagramNode* n) { return n == Bdx_Not(dd->trueLeaf) || n == dd->falseLeaf; }

// x AND g (x a projection or its complement) through the recursive AND.
DiagramNode* conjoinLiteral(BdxManager* dd, DiagramNode* lit, DiagramNode* g) { return bdxBddAndRecur(dd, lit, g); }

DiagramNode* literalSetRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  if (f == g) return f;
  if (Bdx_Regular(f) == Bdx_Regular(g)) return one;
  auto branches = [&](DiagramNode* h, DiagramNode** t, DiagramNode** e) {
    DiagramNode* H = Bdx_Regular(h);
    *t = Bdx_NotCond(H->T, H != h);
    *e = Bdx_NotCond(H->E, H != h);
  };
  auto level = [&](DiagramNode* h) { return bdxI(dd, Bdx_Regular(h)->index); };
  while (level(f) != level(g)) {
    DiagramNode *t, *e;
    if (level(f) < level(g)) {
      branches(f, &t, &e);
      f = t == zero ? e : t;
    } else {
      branches(g, &t, &e);
      g = t == zero ? e : t;
    }
  }
  if (f == one) return one;
  std::uintptr_t tag = bdxTag(&Bdx_bddLiteralSetIntersection);
  DiagramNode* r = bdxCacheLookup2(dd, tag, f, g);
  if (r != nullptr) return r;
  DiagramNode *ft, *fe, *gt, *ge;
  branches(f, &ft, &fe);
  branches(g, &gt, &ge);
  bool phf = ft != zero, phg = gt != zero;
  DiagramNode* tmp = literalSetRecur(dd, phf ? ft : fe, phg ? gt : ge);
  if (tmp == nullptr) return nullptr;
  if (phf != phg) {
    r = tmp;
  } else {
    bdxRef(tmp);
    DiagramNode* x = dd->vars[Bdx_Regular(f)->index];
    r = conjoinLiteral(dd, phf ? x : Bdx_Not(x), tmp);
    if (r == nullptr) {
      Bdx_IterDerefBdd(dd, tmp);
      return nullptr;
    }
    bdxRef(r);
    Bdx_IterDerefBdd(dd, tmp);
    bdxDeref(r);
  }
  bdxCacheInsert2(dd, tag, f, g, r);
  return r;
}

DiagramNode* essentialRecur(BdxManager* dd, DiagramNode* f) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* F = Bdx_Regular(f);
  if (bdxIsConstant(F)) return one;
  std::uintptr_t tag = bdxTag(&Bdx_FindEssential);
  DiagramNode* r = bdxCacheLookup1(dd, tag, f);
  if (r != nullptr) return r;
  DiagramNode* T = Bdx_NotCond(F->T, F != f);
  DiagramNode* E = Bdx_NotCond(F->E, F != f);
  DiagramNode* x = dd->vars[F->index];
  bool tLeaf = bdxIsConstant(Bdx_Regular(T)), eLeaf = bdxIsConstant(Bdx_Regular(E));
  if (tLeaf && !isZeroLeaf(dd, T)) {
    r = isZeroLeaf(dd, E) ? x : one;
  } else if (isZeroLeaf(dd, T)) {
    if (eLeaf) {
      r = Bdx_Not(x);
    } else {
      DiagramNode* ess = essentialRecur(dd, E);
      if (ess == nullptr) return nullptr;
      bdxRef(ess);
      bdxRef(one);
      DiagramNode* n = bdxBddMakeNode(dd, static_cast<int>(F->index), one, Bdx_Not(ess));
      if (n == nullptr) {
        Bdx_IterDerefBdd(dd, ess);
        Bdx_IterDerefBdd(dd, one);
        return nullptr;
      }
      bdxDeref(ess);
      bdxDeref(one);
      r = Bdx_Not(n);
    }
  } else if (isZeroLeaf(dd, E)) {
    DiagramNode* ess = essentialRecur(dd, T);
    if (ess == nullptr) return nullptr;
    bdxRef(ess);
    r = bdxBddAndRecur(dd, x, ess);
    if (r == nullptr) {
      Bdx_IterDerefBdd(dd, ess);
      return nullptr;
    }
    bdxRef(r);
    Bdx_IterDerefBdd(dd, ess);
    bdxDeref(r);
  } else if (!eLeaf) {
    DiagramNode* essT = essentialRecur(dd, T);
    if (essT == nullptr) return nullptr;
    if (essT == one) {
      r = one;
    } else {
      bdxRef(essT);
      DiagramNode* essE = essentialRecur(dd, E);
      if (essE == nullptr) {
        Bdx_IterDerefBdd(dd, essT);
        return nullptr;
      }
      bdxRef(essE);
      r = literalSetRecur(dd, essT, essE);
      if (r == nullptr) {
        Bdx_IterDerefBdd(dd, essT);
        Bdx_IterDerefBdd(dd, essE);
        return nullptr;
      }
      bdxRef(r);
      Bdx_IterDerefBdd(dd, essT);
      Bdx_IterDerefBdd(dd, essE);
      bdxDeref(r);
    }
  } else {
    r = one;
  }
  bdxCacheInsert1(dd, tag, f, r);
  return r;
}

struct PathPair {
  int pos;
  int neg;
};

PathPair pairOf(BdxManager* dd, DiagramNode* N, std::unordered_map<DiagramNode*, PathPair>& table) {
  if (bdxIsConstant(N)) return N == dd->falseLeaf ? PathPair{kNoPath, 0} : PathPair{0, kNoPath};
  auto it = table.find(N);
  if (it != table.end()) return it->second;
  PathPair t = pairOf(dd, N->T, table);
  DiagramNode* E = Bdx_Regular(N->E);
  PathPair e = pairOf(dd, E, table);
  if (E != N->E) std::swap(e.pos, e.neg);
  PathPair p{std::min(t.pos, e.pos) + 1, std::min(t.neg, e.neg) + 1};
  if (p.pos > kNoPath) p.pos = kNoPath;
  if (p.neg > kNoPath) p.neg = kNoPath;
  table.emplace(N, p);
  return p;
}

int costOf(BdxManager* dd, DiagramNode* n, std::unordered_map<DiagramNode*, PathPair>& table) {
  PathPair p = pairOf(dd, Bdx_Regular(n), table);
  return Bdx_IsComplement(n) ? p.neg : p.pos;
}

// A cube made of literals given top-down (variable index, phase): it is
// built from the deepest literal up, so that each conjunction adds one
// node above the cube made so far; from the top down each one would walk
// the whole cube again, quadratic in its length (a largest cube of the
// rest of a function whose primes are being listed runs through every
// variable whose primes were taken out).
DiagramNode* cubeOfLiterals(BdxManager* dd, const std::vector<std::pair<unsigned int, bool>>& lits) {
  DiagramNode* cube = dd->trueLeaf;
  bdxRef(cube);
  for (auto it = lits.rbegin(); it != lits.rend(); ++it) {
    DiagramNode* x = dd->vars[it->first];
    DiagramNode* tmp = bdxBddAndRecur(dd, it->second ? x : Bdx_Not(x), cube);
    if (tmp == nullptr) {
      Bdx_IterDerefBdd(dd, cube);
      return nullptr;
    }
    bdxRef(tmp);
    Bdx_IterDerefBdd(dd, cube);
    cube = tmp;
  }
  bdxDeref(cube);
  return cube;
}

DiagramNode* extractCube(BdxManager* dd, DiagramNode* f, int cost, std::unordered_map<DiagramNode*, PathPair>& table) {
  std::vector<std::pair<unsigned int, bool>> lits;
  while (!bdxIsConstant(Bdx_Regular(f))) {
    DiagramNode* F = Bdx_Regular(f);
    DiagramNode* T = Bdx_NotCond(F->T, F != f);
    DiagramNode* E = Bdx_NotCond(F->E, F != f);
    if (costOf(dd, T, table) == cost - 1) {
      lits.emplace_back(F->index, true);
      f = T;
    } else if (costOf(dd, E, table) == cost - 1) {
      lits.emplace_back(F->index, false);
      f = E;
    } else {
      std::fprintf(dd->err, "We shouldn't be here!\n");
      dd->errorCode = BDX_INTERNAL_ERROR;
      return nullptr;
    }
    cost--;
  }
  return cubeOfLiterals(dd, lits);
}

// The answers of one walk of cubeImplies per node: an open-addressed table
// whose entries count only under the current generation, so that a new
// walk starts in constant time (one walk per literal of each prime).
class WalkMemo {
 public:
  WalkMemo() : slots_(64), mask_(63) {}
  // The answer recorded for n in this walk, or nullptr.
  const bool* find(DiagramNode* n) const {
    for (std::size_t i = slot(n);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.gen != gen_) return nullptr;
      if (s.key == n) return &s.value;
    }
  }
  void insert(DiagramNode* n, bool value) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    // At most half the slots are taken: every probe meets a free one.
    TELD_ASSERT(2 * (used_ + 1) <= slots_.size());
    put(n, value);
  }
  void next_walk() {
    used_ = 0;
    if (++gen_ == 0) {  // wrapped: old entries would count again
      std::fill(slots_.begin(), slots_.end(), Slot{});
      gen_ = 1;
    }
  }

 private:
  struct Slot {
    DiagramNode* key = nullptr;
    std::uint32_t gen = 0;  // the walk that wrote the entry
    bool value = false;
  };
  std::size_t slot(DiagramNode* n) const {
    return static_cast<std::size_t>((bdxWord(n) * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
  }
  void put(DiagramNode* n, bool value) {
    std::size_t i = slot(n);
    while (slots_[i].gen == gen_) i = (i + 1) & mask_;
    slots_[i] = Slot{n, gen_, value};
    ++used_;
  }
  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(2 * old.size(), Slot{});
    mask_ = slots_.size() - 1;
    used_ = 0;
    for (const Slot& s : old) {
      if (s.gen == gen_) put(s.key, s.value);
    }
  }
  std::vector<Slot> slots_;
  std::size_t mask_;
  std::size_t used_ = 0;
  std::uint32_t gen_ = 1;
};

// Whether the cube of the literals in value (per variable index: -1 free,
// else the phase) implies f: f cofactored by them is the constant one,
// which holds when every branch a free variable opens reaches it. The
// walk only reads f, so no reordering can move it.
bool cubeImplies(BdxManager* dd, DiagramNode* f, const std::vector<signed char>& value, WalkMemo& seen) {
  DiagramNode* F = Bdx_Regular(f);
  if (bdxIsConstant(F)) return f == dd->trueLeaf;
  signed char v = value[F->index];
  DiagramNode* T = Bdx_NotCond(F->T, F != f);
  DiagramNode* E = Bdx_NotCond(F->E, F != f);
  // A fixed variable has one way on and is walked without a record: a
  // node met again is walked down to the first free variable only, whose
  // answer is recorded, so each free node is expanded once per walk.
  if (v >= 0) return cubeImplies(dd, v != 0 ? T : E, value, seen);
  if (const bool* known = seen.find(f)) return *known;
  bool r = cubeImplies(dd, T, value, seen) && cubeImplies(dd, E, value, seen);
  seen.insert(f, r);
  return r;
}

DiagramNode* decreasingRecur(BdxManager* dd, DiagramNode* f, int i) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  DiagramNode* F = Bdx_Regular(f);
  unsigned int topf = bdxI(dd, F->index);
  if (static_cast<unsigned int>(dd->perm[i]) < topf) return one;
  std::uintptr_t tag = bdxTag(&Bdx_Decreasing);
  DiagramNode* r = bdxCacheLookup2(dd, tag, f, dd->vars[i]);
  if (r != nullptr) return r;
  DiagramNode* fv = Bdx_NotCond(F->T, F != f);
  DiagramNode* fvn = Bdx_NotCond(F->E, F != f);
  if (F->index == static_cast<unsigned int>(i)) {
    if (!Bdx_IsComplement(fv) && Bdx_IsComplement(fvn)) return zero;
    r = Bdx_bddLeq(dd, fv, fvn) ? one : zero;
  } else {
    r = decreasingRecur(dd, fv, i);
    if (r == one) r = decreasingRecur(dd, fvn, i);
  }
  bdxCacheInsert2(dd, tag, f, dd->vars[i], r);
  return r;
}

}  // namespace

DiagramNode* Bdx_FindEssential(BdxManager* dd, DiagramNode* f) {
  return bdxRetry(dd, [&] { return essentialRecur(dd, f); });
}

int Bdx_bddIsVarEssential(BdxManager* dd, DiagramNode* f, int id, int phase) {
  DiagramNode* x = Bdx_bddIthVar(dd, id);
  if (x == nullptr) return 0;
  return Bdx_bddLeq(dd, f, phase != 0 ? x : Bdx_Not(x));
}

DiagramNode* Bdx_bddLiteralSetIntersection(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  return bdxRetry(dd, [&] { return literalSetRecur(dd, f, g); });
}

DiagramNode* Bdx_LargestCube(BdxManager* dd, DiagramNode* f, int* length) {
  DiagramNode* zero = Bdx_Not(dd->trueLeaf);
  if (f == zero || f == dd->falseLeaf) {
    *length = kNoPath;
    return zero;
  }
  int cost = 0;
  DiagramNode* res = bdxRetry(dd, [&] {
    std::unordered_map<DiagramNode*, PathPair> table;
    cost = costOf(dd, f, table);
    return extractCube(dd, f, cost, table);
  });
  *length = cost;
  return res;
}

DiagramNode* Bdx_bddMakePrime(BdxManager* dd, DiagramNode* cube, DiagramNode* f) {
  if (!Bdx_bddLeq(dd, cube, f)) return nullptr;
  DiagramNode* zero = Bdx_Not(dd->trueLeaf);
  BdxInterruptible interruptible(dd);
  // The literals of the cube, top-down; anything but a cube has none.
  std::vector<std::pair<unsigned int, bool>> lits;
  DiagramNode* scan = cube;
  while (!bdxIsConstant(Bdx_Regular(scan))) {
    DiagramNode* S = Bdx_Regular(scan);
    DiagramNode* t = Bdx_NotCond(S->T, S != scan);
    DiagramNode* e = Bdx_NotCond(S->E, S != scan);
    if (t == zero) {
      lits.emplace_back(S->index, false);
      scan = e;
    } else if (e == zero) {
      lits.emplace_back(S->index, true);
      scan = t;
    } else {
      return nullptr;
    }
  }
  if (scan != dd->trueLeaf) return nullptr;
  // Each literal in turn, from the top, is dropped when the cube without
  // it still implies f: the expansion the cube's own quantifications would
  // make, tested by a walk of f instead of a new cube and an inclusion per
  // literal (both as long as the cube, so quadratic in it).
  std::vector<signed char> value(static_cast<std::size_t>(dd->size), -1);
  for (const auto& [index, phase] : lits) value[index] = phase ? 1 : 0;
  WalkMemo seen;
  std::vector<std::pair<unsigned int, bool>> kept;
  for (const auto& [index, phase] : lits) {
    if (bdxInterrupted(dd)) return nullptr;
    value[index] = -1;
    seen.next_walk();
    if (!cubeImplies(dd, f, value, seen)) {
      value[index] = phase ? 1 : 0;
      kept.emplace_back(index, phase);
    }
  }
  return bdxRetry(dd, [&] { return cubeOfLiterals(dd, kept); });
}

DiagramNode* Bdx_Decreasing(BdxManager* dd, DiagramNode* f, int i) { return decreasingRecur(dd, f, i); }
