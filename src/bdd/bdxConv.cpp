// Conversions between BDDs and boolean or 0-1 ADDs, the difference of
// positive cubes, the deepest support variable and the enumeration of all
// minterms of a BDD.
#include <cmath>
#include <vector>

#include "bdd/bdxInt.h"

namespace {

// Complement of an ADD: leaf `from` becomes `to`, every other leaf `other`.
DiagramNode* addLeafComplement(BdxManager* dd, DiagramNode* f, DiagramNode* from, DiagramNode* to, DiagramNode* other,
                               std::uintptr_t tag) {
  // With from = lo, to = hi and other = lo, as the caller below passes them, the two leaves are
  // swapped.
  if (bdxIsConstant(f)) return f == from ? to : other;
  DiagramNode* r = bdxCacheLookup1(dd, tag, f);
  if (r != nullptr) return r;
  DiagramNode* t = addLeafComplement(dd, f->T, from, to, other, tag);
  if (t == nullptr) return nullptr;
  bdxRef(t);
  DiagramNode* e = addLeafComplement(dd, f->E, from, to, other, tag);
  if (e == nullptr) {
    Bdx_RecursiveDeref(dd, t);
    return nullptr;
  }
  bdxRef(e);
  // The references on t and e are not released here on either outcome, in contrast to the calls of
  // bdxBddMakeNode, after which the caller drops both itself.
  r = bdxAddMakeNode(dd, static_cast<int>(f->index), t, e);
  if (r == nullptr) return nullptr;
  // The cache key is made of tag and f; the leaves are not part of it. Each tag must therefore be
  // used with one fixed choice of leaves, or a lookup would return a diagram with the wrong ones.
  bdxCacheInsert1(dd, tag, f, r);
  return r;
}

// No code here calls this function or the two after it. Their addresses are passed to bdxTag to
// give the conversions distinct cache tags.
DiagramNode* addCmplTag(BdxManager*, DiagramNode*) { return nullptr; }
DiagramNode* add01CmplTag(BdxManager*, DiagramNode*) { return nullptr; }
DiagramNode* bddTo01Tag(BdxManager*, DiagramNode*) { return nullptr; }

// BDD f as an ADD with leaves hi (for one) and lo (for the logical zero).
DiagramNode* bddToAddRecur(BdxManager* dd, DiagramNode* f, DiagramNode* hi, DiagramNode* lo, std::uintptr_t tag,
                           std::uintptr_t cmplTag) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* F = Bdx_Regular(f);
  // The BDD zero is the complement of one, so the marked edge has to be compared, not F.
  if (bdxIsConstant(F)) return f == one ? hi : lo;
  // f is looked up with its mark, which gives f and NOT f separate entries; their ADDs differ.
  DiagramNode* r = bdxCacheLookup1(dd, tag, f);
  if (r != nullptr) return r;
  DiagramNode* t = bddToAddRecur(dd, F->T, hi, lo, tag, cmplTag);
  if (t == nullptr) return nullptr;
  bdxRef(t);
  DiagramNode* e = bddToAddRecur(dd, F->E, hi, lo, tag, cmplTag);
  if (e == nullptr) {
    Bdx_RecursiveDeref(dd, t);
    return nullptr;
  }
  bdxRef(e);
  r = bdxAddMakeNode(dd, static_cast<int>(F->index), t, e);
  if (r == nullptr) return nullptr;
  // ADD edges carry no complement mark, so a marked f is converted as F first and then rebuilt
  // with its leaves swapped. For NOT x, r has hi on the then side and lo on the else side, and the
  // result c has them the other way round.
  if (F != f) {
    bdxRef(r);
    DiagramNode* c = addLeafComplement(dd, r, lo, hi, lo, cmplTag);
    if (c == nullptr) {
      Bdx_RecursiveDeref(dd, r);
      return nullptr;
    }
    // c is referenced before r is released because the two may share nodes.
    bdxRef(c);
    Bdx_RecursiveDeref(dd, r);
    bdxDeref(c);
    r = c;
  }
  bdxCacheInsert1(dd, tag, f, r);
  return r;
}

// Sentinel for a leaf that is neither TRUE nor FALSE.
DiagramNode* const kBadLeaf = BDX_NON_CONSTANT;

// There are three outcomes: a BDD, null when a node could not be made, and kBadLeaf for an
// unsuitable leaf. The last two are passed up unchanged and not cached.
DiagramNode* addToBddRecur(BdxManager* dd, DiagramNode* f) {
  if (bdxIsConstant(f)) {
    if (f == dd->trueLeaf) return dd->trueLeaf;
    if (f == dd->falseLeaf) return Bdx_Not(dd->trueLeaf);
    return kBadLeaf;
  }
  std::uintptr_t tag = bdxTag(&Bdx_addBddBooleanMap);
  DiagramNode* r = bdxCacheLookup1(dd, tag, f);
  if (r != nullptr) return r;
  DiagramNode* t = addToBddRecur(dd, f->T);
  // kBadLeaf is a marker rather than a node to be counted, so it has to be caught before bdxRef.
  if (t == nullptr || t == kBadLeaf) return t;
  bdxRef(t);
  DiagramNode* e = addToBddRecur(dd, f->E);
  if (e == nullptr || e == kBadLeaf) {
    Bdx_IterDerefBdd(dd, t);
    return e;
  }
  bdxRef(e);
  r = bdxBddMakeNode(dd, static_cast<int>(f->index), t, e);
  if (r == nullptr) {
    Bdx_IterDerefBdd(dd, t);
    Bdx_IterDerefBdd(dd, e);
    return nullptr;
  }
  bdxDeref(t);
  bdxDeref(e);
  bdxCacheInsert1(dd, tag, f, r);
  return r;
}

// True when f is a positive cube: a chain of uncomplemented nodes whose
// else-children are the logical zero, ending in one.
bool isPositiveCube(BdxManager* dd, DiagramNode* f) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  // This also turns away the logical zero, which is the complement of one. In the loop below the
  // mark is tested first too, because a marked pointer must not be dereferenced.
  if (Bdx_IsComplement(f)) return false;
  if (f == one) return true;
  if (bdxIsConstant(f) || f->E != zero) return false;
  for (DiagramNode* n = f->T; n != one; n = n->T) {
    if (Bdx_IsComplement(n) || bdxIsConstant(n) || n->E != zero) return false;
  }
  return true;
}

// Computes the cube of the variables in f that do not occur in g: for f = a AND b AND c and g = b
// it returns a AND c. Both arguments must be positive cubes, since f->T and g->T are followed
// without handling marks.
DiagramNode* cubeDiffRecur(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  DiagramNode* one = dd->trueLeaf;
  DiagramNode* zero = Bdx_Not(one);
  for (;;) {
    if (f == zero || g == zero) {
      if (dd->fatalError != nullptr) dd->fatalError(dd, dd->err, "bdx_bddCubeDiff: f == FALSE || g == FALSE", dd->env);
      return nullptr;
    }
    // All variables of f have been dealt with, so whatever is left of g does not matter.
    if (f == one) return one;
    unsigned int topf = bdxI(dd, f->index);
    unsigned int topg = bdxI(dd, g->index);
    // g starts further down, so it cannot contain the top variable of f, and that variable is
    // kept.
    if (topf < topg) {
      DiagramNode* t = cubeDiffRecur(dd, f->T, g);
      if (t == nullptr) return nullptr;
      if (t == zero) return zero;
      bdxRef(t);
      // The constant is counted like any other child, which keeps it in balance with the release
      // on both paths below.
      bdxRef(zero);
      DiagramNode* r = bdxBddMakeNode(dd, static_cast<int>(f->index), t, zero);
      if (r == nullptr) {
        Bdx_IterDerefBdd(dd, t);
        Bdx_IterDerefBdd(dd, zero);
        return nullptr;
      }
      bdxDeref(t);
      bdxDeref(zero);
      return r;
    }
    // A variable found in both cubes is dropped by stepping over it in both. If the top variable
    // of g comes first, it is missing from f and only g advances.
    if (topf == topg) f = f->T;
    g = g->T;
  }
}

int lowestLevel(BdxManager* dd, DiagramNode* n, int max) {
  // The lowest bit of next marks visited nodes, so shared subgraphs are walked once. The unique
  // table chains run through the same field, so no table operation may take place until
  // clearLowest has restored it.
  if (bdxIsConstant(n) || (bdxWord(n->next) & 1) != 0) return max;
  n->next = bdxNode(bdxWord(n->next) | 1);
  int level = static_cast<int>(bdxI(dd, n->index));
  if (level > max) max = level;
  max = lowestLevel(dd, Bdx_Regular(n->E), max);
  return lowestLevel(dd, n->T, max);
}

void clearLowest(DiagramNode* n) {
  // An unmarked node ends the descent, so the walk must start at the root used for marking in
  // order to reach every marked node.
  if (bdxIsConstant(n) || (bdxWord(n->next) & 1) == 0) return;
  n->next = bdxNode(bdxWord(n->next) & ~std::uintptr_t(1));
  clearLowest(Bdx_Regular(n->E));
  clearLowest(n->T);
}

}  // namespace

DiagramNode* Bdx_BddToAdd(BdxManager* dd, DiagramNode* f) {
  return bdxRetry(dd, [&] {
    return bddToAddRecur(dd, f, dd->trueLeaf, dd->falseLeaf, bdxTag(&Bdx_BddToAdd), bdxTag(&addCmplTag));
  });
}

DiagramNode* Bdx_BddTo01Add(BdxManager* dd, DiagramNode* f) {
  return bdxRetry(dd,
                  [&] { return bddToAddRecur(dd, f, dd->one, dd->zero, bdxTag(&bddTo01Tag), bdxTag(&add01CmplTag)); });
}

DiagramNode* Bdx_addBddBooleanMap(BdxManager* dd, DiagramNode* f) {
  DiagramNode* r = bdxRetry(dd, [&] { return addToBddRecur(dd, f); });
  if (r == kBadLeaf) {
    std::fprintf(dd->err, "Error: Can only convert Add with FALSE or TRUE leaves to Bdd.");
    return nullptr;
  }
  return r;
}

DiagramNode* Bdx_bddCubeDiff(BdxManager* dd, DiagramNode* f, DiagramNode* g) {
  if (!isPositiveCube(dd, f)) {
    std::fprintf(dd->err, "Error: (arg_1) Can only abstract positive cubes\n");
    return nullptr;
  }
  if (!isPositiveCube(dd, g)) {
    std::fprintf(dd->err, "Error: (arg_2) Can only abstract positive cubes\n");
    return nullptr;
  }
  return bdxRetry(dd, [&] { return cubeDiffRecur(dd, f, g); });
}

int Bdx_BddGetLowestVar(BdxManager* dd, DiagramNode* f) {
  DiagramNode* F = Bdx_Regular(f);
  // The level starts at 0, which is also what a constant f yields. The deepest level is turned
  // into a variable index after the marks are gone.
  int max = lowestLevel(dd, F, 0);
  clearLowest(F);
  return Bdx_ReadInvPerm(dd, max);
}

// Returns 0 on success and 1 on failure. On success each term written to result carries a
// reference that the caller has to release.
int Bdx_PickAllTerms(BdxManager* dd, DiagramNode* f, DiagramNode** vars, int n, DiagramNode** result, int capacity) {
  if (result == nullptr) {
    std::fprintf(dd->err, "Bdx_PickAllTerms: result == NULL\n");
    return 1;
  }
  for (int j = 0; j < n; j++) {
    // Each variable selects an entry of the cube: only projection functions
    // of this manager have one.
    DiagramNode* V = Bdx_Regular(vars[j]);
    // The constant and range tests come first, because the index is then used to read dd->vars.
    // Either polarity of a variable is accepted.
    if (bdxIsConstant(V) || static_cast<int>(V->index) >= dd->size || Bdx_Regular(dd->vars[V->index]) != V) {
      std::fprintf(dd->err, "Bdx_PickAllTerms: not a variable\n");
      dd->errorCode = BDX_INVALID_ARG;
      return 1;
    }
  }
  int method = 0;
  bool wasAuto = Bdx_ReorderingStatus(dd, &method) != 0;
  // A reordering would change the diagram under the running generator while the terms are built.
  // Every later exit switches it back on if it was on before.
  if (wasAuto) Bdx_AutodynDisable(dd);
  int written = 0;
  // Undoes the terms stored so far. A term still under construction is not in result yet, so its
  // release is up to the code that calls this.
  auto fail = [&](BdxGenerator* gen) {
    for (int i = 0; i < written; i++) Bdx_RecursiveDeref(dd, result[i]);
    Bdx_GenFree(gen);
    if (wasAuto) Bdx_AutodynEnable(dd, method);
    return 1;
  };
  int* cube;
  BdxValue value;
  BdxGenerator* gen = Bdx_FirstCube(dd, f, &cube, &value);
  if (gen == nullptr) {
    if (wasAuto) Bdx_AutodynEnable(dd, method);
    return 1;
  }
  while (!Bdx_IsGenEmpty(gen)) {
    int d = 0;
    for (int j = 0; j < n; j++) {
      // A value of 2 in the cube is a don't care. Each one doubles the number of minterms, so d of
      // them expand into 2^d rows.
      if (cube[Bdx_Regular(vars[j])->index] == 2) d++;
    }
    // The size is computed as a double, so a large d cannot overflow an integer before the
    // capacity test. With 4 terms written, d = 3 and a capacity of 10, 4 + 8 exceeds 10 and the
    // call fails before this cube adds anything.
    double rows = std::pow(2.0, d);
    if (static_cast<double>(written) + rows > static_cast<double>(capacity)) {
      std::fprintf(dd->err, "Bdx_PickAllTerms: result array too small\n");
      return fail(gen);
    }
    long nrows = static_cast<long>(rows);
    for (long r = 0; r < nrows; r++) {
      DiagramNode* term = dd->trueLeaf;
      Bdx_Ref(term);
      // k counts down with j, so it gives the number of the don't care being visited. For d = 2,
      // row 0 makes both positive, row 1 negates the first, row 2 the second and row 3 both.
      int k = d;
      for (int j = n - 1; j >= 0; j--) {
        int c = cube[Bdx_Regular(vars[j])->index];
        bool positive;
        if (c == 2) {
          // The k-th don't care (from 1, increasing j) is 1 when bit k-1 of r is 0.
          positive = ((r >> (k - 1)) & 1) == 0;
          k--;
        } else {
          positive = c == 1;
        }
        DiagramNode* tmp = Bdx_bddAnd(dd, term, positive ? vars[j] : Bdx_Not(vars[j]));
        if (tmp == nullptr) {
          Bdx_RecursiveDeref(dd, term);
          return fail(gen);
        }
        // The new product is referenced before the old one is let go, so term holds exactly one
        // reference at any time.
        Bdx_Ref(tmp);
        Bdx_RecursiveDeref(dd, term);
        term = tmp;
      }
      // The reference on term passes to the result array, and written tells fail how many entries
      // to release.
      result[written++] = term;
    }
    Bdx_NextCube(gen, &cube, &value);
  }
  Bdx_GenFree(gen);
  if (wasAuto) Bdx_AutodynEnable(dd, method);
  return 0;
}
