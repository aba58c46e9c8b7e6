// Minterm counting and density, picking one cube or minterm, cubes from
// variable indices, and the printers of minterms and nodes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bdd/bdxInt.h"
#include "bdd/st.h"

namespace {

// Count of g over max minterms, memoised in table; -1 when memory ran out.
double countRecur(BdxManager* dd, DiagramNode* g, double max, StHashTable* table) {
  DiagramNode* G = Bdx_Regular(g);
  if (bdxIsConstant(G)) {
    // Both the background leaf and the complement of the true leaf stand for no minterms. Every
    // other leaf, whatever its value, counts in full.
    if (g == dd->background || g == Bdx_Not(dd->trueLeaf)) return 0.0;
    return max;
  }
  void* found;
  // The key is g with its complement mark, so a node reached in both polarities gets two entries.
  // Their counts differ, which is why the regular pointer would not do as a key.
  if (st_lookup(table, g, &found)) return *static_cast<double*>(found);
  bool c = g != G;
  double t = countRecur(dd, Bdx_NotCond(G->T, c), max, table);
  if (t == -1.0) return -1.0;
  double e = countRecur(dd, Bdx_NotCond(G->E, c), max, table);
  if (e == -1.0) return -1.0;
  // Each branch is counted over the full variable space, yet only half of that space takes it. For
  // x0 AND x1 over 3 variables, max is 8: the x1 node gives 8 * 0.5 + 0 = 4, and the x0 node gives
  // 4 * 0.5 + 0 = 2. Levels skipped on a path need no correction.
  double res = t * 0.5 + e * 0.5;
  BdxQuietAlloc quiet;
  double* slot = static_cast<double*>(MMalloc(sizeof(double)));
  if (slot == nullptr) return -1.0;
  *slot = res;
  if (st_insert(table, g, slot) == ST_OUT_OF_MEM) {
    // The slot did not get into the table, so the sweep in Bdx_CountMinterm would miss it.
    MMfree(slot);
    return -1.0;
  }
  return res;
}

void printLeafValue(BdxManager* dd, DiagramNode* leaf) {
  if (dd->printLeaf != nullptr) {
    dd->printLeaf(dd, dd->out, leaf->value, dd->env);
  } else {
    std::fprintf(dd->out, "%llu", static_cast<unsigned long long>(leaf->value));
  }
}

void printMintermRecur(BdxManager* dd, DiagramNode* node, int* list) {
  DiagramNode* N = Bdx_Regular(node);
  if (bdxIsConstant(N)) {
    // Paths to zero or to the background print nothing, so the output lists only the cubes where
    // the function takes another value.
    if (node == dd->background || node == Bdx_Not(dd->trueLeaf)) return;
    for (int i = 0; i < dd->size; i++) {
      int v = list[i];
      std::fputc(v == 0 ? '0' : (v == 1 ? '1' : '-'), dd->out);
    }
    std::fputc(' ', dd->out);
    printLeafValue(dd, N);
    std::fputc('\n', dd->out);
    return;
  }
  bool c = node != N;
  list[N->index] = 0;
  printMintermRecur(dd, Bdx_NotCond(N->E, c), list);
  list[N->index] = 1;
  printMintermRecur(dd, Bdx_NotCond(N->T, c), list);
  // Back to "absent" before returning, because list is shared by the whole walk. For x0 OR x1 with
  // x0 on top, the first line is 01. Without the reset of x1, the second would read 11 instead of
  // 1-.
  list[N->index] = 2;
}

// The id comes from the node's address with the low five bits shifted out, so it identifies a node
// within one run and is not stable between runs.
inline unsigned long nodeId(const DiagramNode* n) { return static_cast<unsigned long>(bdxWord(n) >> 5); }
inline double leafNumber(const DiagramNode* n) { return static_cast<double>(static_cast<std::uint64_t>(n->value)); }

int dumpRecur(BdxManager* dd, DiagramNode* f, StHashTable* table) {
  if (f == nullptr) return 0;
  DiagramNode* g = Bdx_Regular(f);
  char mark = Bdx_IsComplement(f) ? '!' : ' ';
  FILE* out = dd->out;
  if (bdxIsConstant(g)) {
    std::fprintf(out, "ID = %c0x%lx\tvalue = %-9g\n", mark, nodeId(g), leafNumber(g));
    return 1;
  }
  // The table serves as a visited set keyed by the regular pointer: a shared node is printed once,
  // with the mark of the edge that reached it first.
  if (st_is_member(table, g)) return 1;
  {
    BdxQuietAlloc quiet;
    if (st_add_direct(table, g, nullptr) == ST_OUT_OF_MEM) return 0;
  }
  std::fprintf(out, "ID = %c0x%lx\tindex = %d\t", mark, nodeId(g), static_cast<int>(g->index));
  // The then-edge is used as it stands, without stripping a complement mark. This relies on the
  // rule that only else-edges carry one.
  DiagramNode* t = g->T;
  if (bdxIsConstant(t)) {
    std::fprintf(out, "T = %-9g\t", leafNumber(t));
  } else {
    std::fprintf(out, "T = 0x%lx\t", nodeId(t));
  }
  DiagramNode* e = g->E;
  DiagramNode* E = Bdx_Regular(e);
  char emark = Bdx_IsComplement(e) ? '!' : ' ';
  if (bdxIsConstant(E)) {
    std::fprintf(out, "E = %c%-9g\n", emark, leafNumber(E));
  } else {
    std::fprintf(out, "E = %c0x%lx\n", emark, nodeId(E));
  }
  if (!bdxIsConstant(E) && dumpRecur(dd, E, table) == 0) return 0;
  if (!bdxIsConstant(t) && dumpRecur(dd, t, table) == 0) return 0;
  return 1;
}

double distance(const void* a, const void* b) {
  std::intptr_t d = static_cast<std::intptr_t>(bdxWord(a)) - static_cast<std::intptr_t>(bdxWord(b));
  return static_cast<double>(d < 0 ? -d : d);
}

// Conjoins acc with lit (referenced result) and releases acc; null on failure.
DiagramNode* conjoinInto(BdxManager* dd, DiagramNode* acc, DiagramNode* lit, bool useIte) {
  // ITE(acc, lit, zero) is the same function as acc AND lit, so useIte changes the operation used
  // but not the cube.
  DiagramNode* tmp = useIte ? Bdx_bddIte(dd, acc, lit, Bdx_Not(dd->trueLeaf)) : Bdx_bddAnd(dd, acc, lit);
  if (tmp == nullptr) {
    Bdx_RecursiveDeref(dd, acc);
    return nullptr;
  }
  // The result may share nodes with acc, so it must be referenced before acc is released. The
  // caller's reference to acc is used up on success and on failure alike.
  Bdx_Ref(tmp);
  Bdx_RecursiveDeref(dd, acc);
  return tmp;
}

// Whether every vars[i] is a projection function of the manager.
bool projections(BdxManager* dd, DiagramNode** vars, int n) {
  if (n > 0 && vars == nullptr) return false;
  for (int i = 0; i < n; i++) {
    DiagramNode* V = Bdx_Regular(vars[i]);
    // The order of these tests matters: the index is compared with dd->size before it is used to
    // read dd->vars.
    if (V == nullptr || bdxIsConstant(V) || static_cast<int>(V->index) >= dd->size ||
        Bdx_Regular(dd->vars[V->index]) != V)
      return false;
  }
  return true;
}

// The cube string and index list of a minterm pick; false on failure.
struct PickArrays {
  // One entry per variable index: 0 or 1 is the phase, 2 means the cube leaves the variable free.
  char* string = nullptr;
  int* indices = nullptr;
  // Tells a rejected argument, for which errorCode is already set, from a failed allocation.
  bool invalid = false;
  // The struct owns both buffers, so early returns in the pickers need no cleanup. Pass it by
  // reference, since a copy would free the same buffers again.
  ~PickArrays() {
    MMfree(string);
    MMfree(indices);
  }
  bool allocate(BdxManager* dd, DiagramNode** vars, int n) {
    BdxQuietAlloc quiet;
    // The cube string has one entry per variable index: anything but a
    // projection function of this manager would be written past its end.
    if (!projections(dd, vars, n)) {
      dd->errorCode = BDX_INVALID_ARG;
      invalid = true;
      return false;
    }
    // At least one byte is requested, so that a null result means lack of memory and not an empty
    // manager.
    string = static_cast<char*>(MMalloc(static_cast<std::size_t>(dd->size > 0 ? dd->size : 1)));
    indices = static_cast<int*>(MMalloc(sizeof(int) * static_cast<std::size_t>(n > 0 ? n : 1)));
    if (string == nullptr || indices == nullptr) return false;
    for (int i = 0; i < n; i++) indices[i] = static_cast<int>(Bdx_Regular(vars[i])->index);
    return true;
  }
};

// The minterm of the chosen literals of vars, referenced (null when out
// of memory). The literals are conjoined from the deepest level up: each
// one then lands above the cube built so far in one step, where an order
// across the levels would rebuild the cube at every literal (quadratic in
// the count of variables, for each state of a long trace).
DiagramNode* conjoinLiterals(BdxManager* dd, DiagramNode** vars, int n, const PickArrays& a, bool useIte) {
  std::vector<int> order(static_cast<std::size_t>(n));
  // order holds positions in vars, not variable indices. If vars 0, 1 and 2 sit at levels 2, 0 and
  // 1, the sort yields 0, 2, 1.
  for (int i = 0; i < n; i++) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return dd->perm[a.indices[x]] > dd->perm[a.indices[y]]; });
  DiagramNode* minterm = dd->trueLeaf;
  Bdx_Ref(minterm);
  for (int i : order) {
    // Anything but 1 selects the complement, so callers must replace each 2 among the listed
    // variables before coming here.
    DiagramNode* lit = a.string[a.indices[i]] == 1 ? vars[i] : Bdx_Not(vars[i]);
    minterm = conjoinInto(dd, minterm, lit, useIte);
    if (minterm == nullptr) return nullptr;
  }
  return minterm;
}

}  // namespace

double Bdx_CountMinterm(BdxManager* dd, DiagramNode* node, int nvars) {
  // nvars sets the size of the space and should cover the variables node depends on. A double
  // overflows to infinity from 1024 variables on, and nonzero counts go with it.
  double max = std::pow(2.0, static_cast<double>(nvars));
  StHashTable* table;
  {
    BdxQuietAlloc quiet;
    table = st_init_table(st_ptrcmp, st_ptrhash);
  }
  if (table == nullptr) return -1.0;
  double res = countRecur(dd, node, max, table);
  StGenerator* gen;
  void* key;
  void* value;
  // The slots were allocated one by one in countRecur and have to be freed before the table that
  // holds the pointers to them. This also runs after a failed count, when the table is partly
  // filled.
  st_foreach_item(table, gen, &key, &value) MMfree(value);
  st_free_table(table);
  return res;
}

double Bdx_Density(BdxManager* dd, DiagramNode* f, int nvars) {
  if (nvars == 0) nvars = dd->size;
  double minterms = Bdx_CountMinterm(dd, f, nvars);
  // The failure value is passed on before the division, which would turn it into a small negative
  // density.
  if (minterms == -1.0) return minterms;
  return minterms / Bdx_DagSize(f);
}

int Bdx_bddPickOneCube(BdxManager* dd, DiagramNode* f, char* string) {
  if (string == nullptr || f == nullptr) return 0;
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  if (f == zero) return 0;
  for (int i = 0; i < dd->size; i++) string[i] = 2;
  DiagramNode* node = f;
  // The node is not zero at any step: f was checked above, and the walk steps away from a zero
  // child. It therefore ends at a nonzero leaf, and variables the path skips keep their 2.
  while (node != one) {
    DiagramNode* N = Bdx_Regular(node);
    if (bdxIsConstant(N)) break;
    DiagramNode* T = Bdx_NotCond(N->T, node != N);
    DiagramNode* E = Bdx_NotCond(N->E, node != N);
    if (T == zero) {
      string[N->index] = 0;
      node = E;
    } else if (E == zero) {
      string[N->index] = 1;
      node = T;
    } else {
      // One random bit, 0 or 1, picks between two satisfiable branches. The choice ignores how
      // many minterms lie on each side, so cubes are not drawn uniformly.
      char dir = static_cast<char>((Bdx_Random() & 0x2000) >> 13);
      string[N->index] = dir;
      node = dir != 0 ? T : E;
    }
  }
  return 1;
}

int Bdx_bddPickOneCubeNR(BdxManager* dd, DiagramNode* f, char* string) {
  if (string == nullptr || f == nullptr) return 0;
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  if (f == zero) return 0;
  for (int i = 0; i < dd->size; i++) string[i] = 2;
  DiagramNode* node = f;
  while (node != one) {
    DiagramNode* N = Bdx_Regular(node);
    if (bdxIsConstant(N)) break;
    DiagramNode* T = Bdx_NotCond(N->T, node != N);
    DiagramNode* E = Bdx_NotCond(N->E, node != N);
    // A child that is already one ends the cube at once, and then-branches win ties. For x0 OR x1
    // with x0 on top, this gives x0 = 1 and leaves x1 at 2. No random numbers are used, so the
    // same diagram gives the same cube.
    if (T == one) {
      string[N->index] = 1;
      break;
    }
    if (E == one) {
      string[N->index] = 0;
      break;
    }
    if (T == zero) {
      string[N->index] = 0;
      node = E;
    } else {
      string[N->index] = 1;
      node = T;
    }
  }
  return 1;
}

DiagramNode* Bdx_bddPickOneMinterm(BdxManager* dd, DiagramNode* f, DiagramNode** vars, int n) {
  PickArrays a;
  if (!a.allocate(dd, vars, n)) {
    if (!a.invalid) dd->errorCode = BDX_MEMORY_OUT;
    return nullptr;
  }
  if (Bdx_bddPickOneCube(dd, f, a.string) == 0) return nullptr;
  for (int i = 0; i < n; i++) {
    // Only listed variables left free get a random phase. A variable listed twice already has its
    // phase the second time, so both literals agree.
    if (a.string[a.indices[i]] == 2) a.string[a.indices[i]] = static_cast<char>((Bdx_Random() & 0x20) >> 5);
  }
  DiagramNode* minterm = conjoinLiterals(dd, vars, n, a, false);
  if (minterm == nullptr) return nullptr;
  // The minterm is returned without a reference held for the caller, who must take one before
  // further operations on the manager.
  Bdx_Deref(minterm);
  return minterm;
}

DiagramNode* Bdx_bddPickOneMintermNR(BdxManager* dd, DiagramNode* f, DiagramNode** vars, int n) {
  PickArrays a;
  if (!a.allocate(dd, vars, n)) return nullptr;
  if (Bdx_bddPickOneCubeNR(dd, f, a.string) == 0) return nullptr;
  for (int i = 0; i < n; i++) {
    if (a.string[a.indices[i]] == 2) a.string[a.indices[i]] = 0;
  }
  DiagramNode* minterm = conjoinLiterals(dd, vars, n, a, true);
  if (minterm == nullptr) return nullptr;
  // The minterm holds only literals of vars, so it can fail to imply f when the cube fixed some
  // other variable. With f = x0 AND x1 and vars = {x0}, the result would be x0, which is not
  // contained in f, and null is returned.
  if (!Bdx_bddLeq(dd, minterm, f)) {
    Bdx_RecursiveDeref(dd, minterm);
    return nullptr;
  }
  Bdx_Deref(minterm);
  return minterm;
}

DiagramNode* Bdx_IndicesToCube(BdxManager* dd, const int* array, int n) {
  DiagramNode* cube = dd->trueLeaf;
  Bdx_Ref(cube);
  // Going backwards puts each variable above the cube so far when array lists them from the top
  // level down. Other orders give the same cube with more work, and n = 0 gives the constant one.
  for (int i = n - 1; i >= 0; i--) {
    DiagramNode* var = Bdx_bddIthVar(dd, array[i]);
    if (var == nullptr) {
      Bdx_RecursiveDeref(dd, cube);
      return nullptr;
    }
    cube = conjoinInto(dd, cube, var, false);
    if (cube == nullptr) return nullptr;
  }
  Bdx_Deref(cube);
  return cube;
}

int Bdx_PrintMinterm(BdxManager* dd, DiagramNode* node) {
  std::size_t size = static_cast<std::size_t>(dd->size);
  int* list;
  {
    BdxQuietAlloc quiet;
    list = static_cast<int*>(MMalloc(sizeof(int) * (size > 0 ? size : 1)));
  }
  if (list == nullptr) {
    dd->errorCode = BDX_MEMORY_OUT;
    return 0;
  }
  for (std::size_t i = 0; i < size; i++) list[i] = 2;
  printMintermRecur(dd, node, list);
  MMfree(list);
  return 1;
}

int bdxP(BdxManager* dd, DiagramNode* f) {
  StHashTable* table;
  {
    BdxQuietAlloc quiet;
    table = st_init_table(st_ptrcmp, st_ptrhash);
  }
  if (table == nullptr) return 0;
  int ok = dumpRecur(dd, f, table);
  // The entries carry null values, so unlike in Bdx_CountMinterm there is nothing to free besides
  // the table itself.
  st_free_table(table);
  std::fputc('\n', dd->out);
  return ok;
}

double Bdx_AverageDistance(BdxManager* dd) {
  if (dd->size == 0) return 0.0;
  double sum = 0.0;
  double count = 0.0;
  DiagramNode* sentinel = &dd->sentinel;
  for (int i = 0; i < dd->size; i++) {
    const UniqueSubtable& st = dd->subtables[i];
    for (unsigned int j = 0; j < st.slots; j++) {
      for (DiagramNode* n = st.nodeList[j]; n != sentinel; n = n->next) {
        sum += distance(n, n->T) + distance(n, Bdx_Regular(n->E));
        // Chains here end in the sentinel, so the last node's link to it is measured too, and each
        // node adds exactly three distances.
        sum += distance(n, n->next);
        count += 3.0;
      }
    }
  }
  for (unsigned int j = 0; j < dd->constants.slots; j++) {
    for (DiagramNode* n = dd->constants.nodeList[j]; n != nullptr; n = n->next) {
      // Constant chains end in null instead, so the last link has no distance and is left out of
      // the count.
      if (n->next != nullptr) {
        sum += distance(n, n->next);
        count += 1.0;
      }
    }
  }
  return count > 0.0 ? sum / count : 0.0;
}

void Bdx_PrintVersion(std::FILE* fp) { std::fprintf(fp, "%s\n", "teld decision diagrams 1.0"); }
