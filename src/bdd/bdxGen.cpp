// Walks over diagrams that build no new function: node and cube
// generators, node arrays and collections, node counts and supports, and
// the package's pseudo-random number generator.
#include <cstdlib>
#include <cstring>

#include "bdd/bdxInt.h"
#include "bdd/st.h"

namespace {

// Visited marks live in bit 0 of the chain link, otherwise always clear.
inline bool isMarked(const DiagramNode* n) { return (bdxWord(n->next) & 1) != 0; }
inline void setMark(DiagramNode* n) { n->next = bdxNode(bdxWord(n->next) | 1); }
inline void clearMark(DiagramNode* n) { n->next = bdxNode(bdxWord(n->next) & ~std::uintptr_t(1)); }

// Counts the unmarked nodes below n (leaves included), marking them.
int countAndMark(DiagramNode* n) {
  if (isMarked(n)) return 0;
  setMark(n);
  if (bdxIsConstant(n)) return 1;
  return 1 + countAndMark(n->T) + countAndMark(Bdx_Regular(n->E));
}

void clearMarks(DiagramNode* n) {
  if (!isMarked(n)) return;
  clearMark(n);
  if (bdxIsConstant(n)) return;
  clearMarks(n->T);
  clearMarks(Bdx_Regular(n->E));
}

// Postorder fill of the marked nodes, clearing the marks.
int fillArray(DiagramNode* n, DiagramNode** array, int i) {
  if (!isMarked(n)) return i;
  clearMark(n);
  if (bdxIsConstant(n)) {
    array[i] = n;
    return i + 1;
  }
  i = fillArray(n->T, array, i);
  i = fillArray(Bdx_Regular(n->E), array, i);
  array[i] = n;
  return i + 1;
}

// Marks the internal nodes below n and records their variables.
void markSupport(DiagramNode* n, int* support) {
  if (bdxIsConstant(n) || isMarked(n)) return;
  support[n->index] = 1;
  markSupport(n->T, support);
  markSupport(Bdx_Regular(n->E), support);
  setMark(n);
}

void clearSupport(DiagramNode* n) {
  if (!isMarked(n)) return;
  clearMark(n);
  clearSupport(n->T);
  clearSupport(Bdx_Regular(n->E));
}

int* newSupportArray(BdxManager* dd) {
  int size = dd->size > dd->zddSize ? dd->size : dd->zddSize;
  BdxQuietAlloc quiet;
  int* support = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(size > 0 ? size : 1)));
  if (support == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  std::memset(support, 0, sizeof(int) * static_cast<std::size_t>(size > 0 ? size : 1));
  return support;
}

// The positive cube of the marked variables, built from the deepest level up
// with the recursive conjunction (no retry driver of its own).
DiagramNode* supportCubeRecur(BdxManager* dd, const int* support) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* cube = one;
  bdxRef(cube);
  for (int j = dd->size - 1; j >= 0; j--) {
    int i = dd->invPerm[j];
    if (support[i] != 1) continue;
    DiagramNode* var = bdxUniqueInter(dd, i, one, Bdx_Not(one));
    if (var == nullptr) {
      Bdx_RecursiveDeref(dd, cube);
      return nullptr;
    }
    bdxRef(var);
    DiagramNode* tmp = bdxBddAndRecur(dd, cube, var);
    if (tmp == nullptr) {
      Bdx_RecursiveDeref(dd, cube);
      Bdx_RecursiveDeref(dd, var);
      return nullptr;
    }
    bdxRef(tmp);
    Bdx_RecursiveDeref(dd, cube);
    Bdx_RecursiveDeref(dd, var);
    cube = tmp;
  }
  return cube;
}

// The same with the public conjunction, which retries by itself.
DiagramNode* supportCube(BdxManager* dd, const int* support) {
  DiagramNode* cube = dd->trueLeaf;
  bdxRef(cube);
  for (int j = dd->size - 1; j >= 0; j--) {
    int i = dd->invPerm[j];
    if (support[i] != 1) continue;
    DiagramNode* tmp = Bdx_bddAnd(dd, cube, dd->vars[i]);
    if (tmp == nullptr) {
      Bdx_RecursiveDeref(dd, cube);
      return nullptr;
    }
    bdxRef(tmp);
    Bdx_RecursiveDeref(dd, cube);
    cube = tmp;
  }
  return cube;
}

// Moves a cube generator to its next path; false when none is left.
bool advanceCube(BdxGenerator* gen, bool backtrack) {
  BdxManager* dd = gen->manager;
  DiagramNode* zero = Bdx_Not(dd->trueLeaf);
  int* cube = gen->gen.cubes.cube;
  DiagramNode** stack = gen->stack;
  for (;;) {
    if (backtrack) {
      for (;;) {
        if (gen->stackSp <= 1) {
          gen->status = BDX_GEN_EMPTY;
          gen->stackSp = 0;
          return false;
        }
        DiagramNode* top = stack[gen->stackSp - 1];
        DiagramNode* prev = stack[gen->stackSp - 2];
        DiagramNode* preg = Bdx_Regular(prev);
        DiagramNode* nodeT = Bdx_NotCond(preg->T, prev != preg);
        if (top != nodeT) {
          cube[preg->index] = 1;
          stack[gen->stackSp - 1] = nodeT;
          break;
        }
        cube[preg->index] = 2;
        gen->stackSp--;
      }
    }
    DiagramNode* top = stack[gen->stackSp - 1];
    DiagramNode* treg = Bdx_Regular(top);
    while (!bdxIsConstant(treg)) {
      cube[treg->index] = 0;
      top = Bdx_NotCond(treg->E, top != treg);
      stack[gen->stackSp++] = top;
      treg = Bdx_Regular(top);
    }
    if (top == zero || top == dd->background) {
      backtrack = true;
      continue;
    }
    gen->status = BDX_GEN_NONEMPTY;
    gen->gen.cubes.value = treg->value;
    gen->node = top;
    return true;
  }
}

// Random generator state, shared by every manager of the process.
constexpr long kModulus1 = 2147483563;
constexpr long kLeqA1 = 40014;
constexpr long kLeqQ1 = 53668;
constexpr long kLeqR1 = 12211;
constexpr long kModulus2 = 2147483399;
constexpr long kLeqA2 = 40692;
constexpr long kLeqQ2 = 52774;
constexpr long kLeqR2 = 3791;
constexpr int kStabSize = 64;
constexpr long kStabDiv = 1 + (kModulus1 - 1) / kStabSize;

std::int64_t rand1 = 0;
std::int64_t rand2 = 0;
std::int64_t shuffleSelect = 0;
std::int64_t shuffleTable[kStabSize];

}  // namespace

BdxGenerator* Bdx_FirstNode(BdxManager* dd, DiagramNode* f, DiagramNode** node) {
  if (dd == nullptr || f == nullptr) return nullptr;
  BdxQuietAlloc quiet;
  BdxGenerator* gen = static_cast<BdxGenerator*>(MMalloc(sizeof(BdxGenerator)));
  if (gen == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  gen->manager = dd;
  gen->type = BDX_GEN_NODES;
  gen->status = BDX_GEN_EMPTY;
  gen->stackSp = 0;
  gen->node = nullptr;
  gen->stack = bdxNodeArray(Bdx_Regular(f), &gen->gen.nodes.size);
  if (gen->stack == nullptr) {
    MMfree(gen);
    dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  if (gen->gen.nodes.size > 0) {
    gen->status = BDX_GEN_NONEMPTY;
    gen->node = gen->stack[0];
    *node = gen->node;
  }
  return gen;
}

int Bdx_NextNode(BdxGenerator* gen, DiagramNode** node) {
  gen->stackSp++;
  if (gen->stackSp < gen->gen.nodes.size) {
    gen->node = gen->stack[gen->stackSp];
    *node = gen->node;
    return 1;
  }
  gen->status = BDX_GEN_EMPTY;
  return 0;
}

BdxGenerator* Bdx_FirstCube(BdxManager* dd, DiagramNode* f, int** cube, BdxValue* value) {
  if (dd == nullptr || f == nullptr) return nullptr;
  BdxQuietAlloc quiet;
  BdxGenerator* gen = static_cast<BdxGenerator*>(MMalloc(sizeof(BdxGenerator)));
  if (gen == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  std::size_t size = static_cast<std::size_t>(dd->size);
  gen->manager = dd;
  gen->type = BDX_GEN_CUBES;
  gen->status = BDX_GEN_EMPTY;
  gen->stackSp = 0;
  gen->node = nullptr;
  gen->gen.cubes.value = dd->falseLeaf != nullptr ? dd->falseLeaf->value : 0;
  gen->gen.cubes.cube = static_cast<int*>(MMalloc(sizeof(int) * (size > 0 ? size : 1)));
  gen->stack = static_cast<DiagramNode**>(MMalloc(sizeof(DiagramNode*) * (size + 1)));
  if (gen->gen.cubes.cube == nullptr || gen->stack == nullptr) {
    MMfree(gen->gen.cubes.cube);
    MMfree(gen->stack);
    MMfree(gen);
    dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  for (std::size_t i = 0; i < size; i++) gen->gen.cubes.cube[i] = 2;
  for (std::size_t i = 0; i <= size; i++) gen->stack[i] = nullptr;
  gen->stack[gen->stackSp++] = f;
  if (advanceCube(gen, false)) {
    *cube = gen->gen.cubes.cube;
    *value = gen->gen.cubes.value;
  }
  return gen;
}

int Bdx_NextCube(BdxGenerator* gen, int** cube, BdxValue* value) {
  if (gen->status == BDX_GEN_EMPTY) return 0;
  if (!advanceCube(gen, true)) return 0;
  *cube = gen->gen.cubes.cube;
  *value = gen->gen.cubes.value;
  return 1;
}

int Bdx_IsGenEmpty(BdxGenerator* gen) {
  if (gen == nullptr) return 1;
  return gen->status == BDX_GEN_EMPTY;
}

int Bdx_GenFree(BdxGenerator* gen) {
  if (gen == nullptr) return 0;
  switch (gen->type) {
    case BDX_GEN_CUBES:
    case BDX_GEN_ZDD_PATHS:
      MMfree(gen->gen.cubes.cube);
      MMfree(gen->stack);
      MMfree(gen);
      break;
    case BDX_GEN_NODES:
      MMfree(gen->stack);
      MMfree(gen);
      break;
    case BDX_GEN_PRIMES:
      MMfree(gen->gen.primes.cube);
      if (gen->node != nullptr) Bdx_RecursiveDeref(gen->manager, gen->node);
      MMfree(gen);
      break;
    default:
      break;
  }
  return 0;
}

DiagramNode** bdxNodeArray(DiagramNode* f, int* n) {
  int size = countAndMark(f);
  BdxQuietAlloc quiet;
  DiagramNode** array = static_cast<DiagramNode**>(MMalloc(sizeof(DiagramNode*) * static_cast<std::size_t>(size)));
  if (array == nullptr) {
    clearMarks(f);
    return nullptr;
  }
  int filled = fillArray(f, array, 0);
  (void)filled;
  *n = size;
  return array;
}

int bdxCollectNodes(DiagramNode* f, StHashTable* visited) {
  for (;;) {
    if (f == nullptr) return 0;
    if (st_is_member(visited, f)) return 1;
    if (st_insert(visited, f, nullptr) == ST_OUT_OF_MEM) return 0;
    if (bdxIsConstant(f)) return 1;
    if (bdxCollectNodes(f->T, visited) != 1) return 0;
    f = Bdx_Regular(f->E);
  }
}

int Bdx_DagSize(DiagramNode* node) {
  DiagramNode* n = Bdx_Regular(node);
  int count = countAndMark(n);
  clearMarks(n);
  return count;
}

DiagramNode* Bdx_Support(BdxManager* dd, DiagramNode* f) {
  int* support = newSupportArray(dd);
  if (support == nullptr) return nullptr;
  markSupport(Bdx_Regular(f), support);
  clearSupport(Bdx_Regular(f));
  DiagramNode* res = bdxRetry(dd, [&] { return supportCubeRecur(dd, support); });
  MMfree(support);
  if (res != nullptr) bdxDeref(res);
  return res;
}

DiagramNode* Bdx_VectorSupport(BdxManager* dd, DiagramNode** F, int n) {
  int* support = newSupportArray(dd);
  if (support == nullptr) return nullptr;
  for (int i = 0; i < n; i++) markSupport(Bdx_Regular(F[i]), support);
  for (int i = 0; i < n; i++) clearSupport(Bdx_Regular(F[i]));
  DiagramNode* res = supportCube(dd, support);
  MMfree(support);
  if (res != nullptr) bdxDeref(res);
  return res;
}

int Bdx_ClassifySupport(BdxManager* dd, DiagramNode* f, DiagramNode* g, DiagramNode** common, DiagramNode** onlyF,
                        DiagramNode** onlyG) {
  int* supportF = newSupportArray(dd);
  if (supportF == nullptr) return 0;
  int* supportG = newSupportArray(dd);
  if (supportG == nullptr) {
    MMfree(supportF);
    return 0;
  }
  markSupport(Bdx_Regular(f), supportF);
  clearSupport(Bdx_Regular(f));
  markSupport(Bdx_Regular(g), supportG);
  clearSupport(Bdx_Regular(g));
  DiagramNode* cubes[3] = {dd->trueLeaf, dd->trueLeaf, dd->trueLeaf};
  for (DiagramNode* c : cubes) bdxRef(c);
  bool ok = true;
  for (int j = dd->size - 1; j >= 0 && ok; j--) {
    int i = dd->invPerm[j];
    int which = supportF[i] == 1 ? (supportG[i] == 1 ? 0 : 1) : (supportG[i] == 1 ? 2 : -1);
    if (which < 0) continue;
    DiagramNode* tmp = Bdx_bddAnd(dd, cubes[which], dd->vars[i]);
    if (tmp == nullptr) {
      ok = false;
      break;
    }
    bdxRef(tmp);
    Bdx_RecursiveDeref(dd, cubes[which]);
    cubes[which] = tmp;
  }
  MMfree(supportF);
  MMfree(supportG);
  if (!ok) {
    for (DiagramNode* c : cubes) Bdx_RecursiveDeref(dd, c);
    return 0;
  }
  for (DiagramNode* c : cubes) bdxDeref(c);
  *common = cubes[0];
  *onlyF = cubes[1];
  *onlyG = cubes[2];
  return 1;
}

void Bdx_Srandom(long seed) {
  std::int64_t s = seed == 0 ? 1 : (seed < 0 ? -static_cast<std::int64_t>(seed) : seed);
  rand1 = s;
  rand2 = s;
  for (int i = 0; i < kStabSize + 11; i++) {
    std::int64_t w = rand1 / kLeqQ1;
    rand1 = kLeqA1 * (rand1 - w * kLeqQ1) - w * kLeqR1;
    if (rand1 < 0) rand1 += kModulus1;
    shuffleTable[i % kStabSize] = rand1;
  }
  shuffleSelect = shuffleTable[1];
}

long Bdx_Random() {
  if (rand1 == 0) Bdx_Srandom(1);
  std::int64_t w = rand1 / kLeqQ1;
  rand1 = kLeqA1 * (rand1 - w * kLeqQ1) - w * kLeqR1;
  if (rand1 < 0) rand1 += kModulus1;
  w = rand2 / kLeqQ2;
  rand2 = kLeqA2 * (rand2 - w * kLeqQ2) - w * kLeqR2;
  if (rand2 < 0) rand2 += kModulus2;
  int i = static_cast<int>(shuffleSelect / kStabDiv);
  shuffleSelect = shuffleTable[i] - rand2;
  shuffleTable[i] = rand1;
  if (shuffleSelect < 1) shuffleSelect += kModulus1 - 1;
  return static_cast<long>(shuffleSelect - 1);
}
