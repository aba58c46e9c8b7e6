// Operations of the decision-diagram package built on the core: generators,
// supports, random numbers, counting, picking and printing, conversions,
// substitution, generalised cofactors, primes and export. Included by
// bdd/bdx.h; results are returned unreferenced, as everywhere else.
#ifndef TELD_BDD_BDXOPS_H
#define TELD_BDD_BDXOPS_H

#include <cstdint>
#include <cstdio>

#include "bdd/bdx.h"

struct StHashTable;

// Iterator over the cubes or the nodes of a diagram.
enum BdxGenKind { BDX_GEN_CUBES = 0, BDX_GEN_PRIMES = 1, BDX_GEN_NODES = 2, BDX_GEN_ZDD_PATHS = 3 };
enum BdxGenStatus { BDX_GEN_EMPTY = 0, BDX_GEN_NONEMPTY = 1 };

struct BdxGenerator {
  BdxManager* manager;
  int type;
  int status;
  union {
    struct {
      int* cube;
      BdxValue value;
    } cubes;
    struct {
      int* cube;
      DiagramNode* ub;
    } primes;
    struct {
      int size;
    } nodes;
  } gen;
  int stackSp;
  DiagramNode** stack;
  DiagramNode* node;
};

// Generators. Loop idiom: first item, then while (!Bdx_IsGenEmpty(gen) ||
// Bdx_GenFree(gen)) { ...; next }; leaving early needs Bdx_GenFree.
BdxGenerator* Bdx_FirstNode(BdxManager* manager, DiagramNode* f, DiagramNode** node);
int Bdx_NextNode(BdxGenerator* gen, DiagramNode** node);
BdxGenerator* Bdx_FirstCube(BdxManager* manager, DiagramNode* f, int** cube, BdxValue* value);
int Bdx_NextCube(BdxGenerator* gen, int** cube, BdxValue* value);
int Bdx_IsGenEmpty(BdxGenerator* gen);
int Bdx_GenFree(BdxGenerator* gen);

// Node walks and supports.
DiagramNode** bdxNodeArray(DiagramNode* f, int* n);
int bdxCollectNodes(DiagramNode* f, StHashTable* visited);
int Bdx_DagSize(DiagramNode* node);
DiagramNode* Bdx_Support(BdxManager* manager, DiagramNode* f);
DiagramNode* Bdx_VectorSupport(BdxManager* manager, DiagramNode** F, int n);
int Bdx_ClassifySupport(BdxManager* manager, DiagramNode* f, DiagramNode* g, DiagramNode** common, DiagramNode** onlyF,
                        DiagramNode** onlyG);

// Process-wide pseudo-random numbers (0 .. 2147483561).
void Bdx_Srandom(long seed);
long Bdx_Random();

// Counting, picking and printing.
double Bdx_CountMinterm(BdxManager* manager, DiagramNode* node, int nvars);
double Bdx_Density(BdxManager* manager, DiagramNode* f, int nvars);
int Bdx_bddPickOneCube(BdxManager* manager, DiagramNode* f, char* string);
int Bdx_bddPickOneCubeNR(BdxManager* manager, DiagramNode* f, char* string);
DiagramNode* Bdx_bddPickOneMinterm(BdxManager* manager, DiagramNode* f, DiagramNode** vars, int n);
DiagramNode* Bdx_bddPickOneMintermNR(BdxManager* manager, DiagramNode* f, DiagramNode** vars, int n);
DiagramNode* Bdx_IndicesToCube(BdxManager* manager, const int* array, int n);
int Bdx_PrintMinterm(BdxManager* manager, DiagramNode* node);
int bdxP(BdxManager* manager, DiagramNode* f);
double Bdx_AverageDistance(BdxManager* manager);
void Bdx_PrintVersion(std::FILE* fp);

// Substitution.
DiagramNode* Bdx_bddCompose(BdxManager* manager, DiagramNode* f, DiagramNode* g, int v);
DiagramNode* Bdx_bddVectorCompose(BdxManager* manager, DiagramNode* f, DiagramNode** vector);
DiagramNode* Bdx_bddPermute(BdxManager* manager, DiagramNode* f, int* permut);
DiagramNode* Bdx_bddSwapVariables(BdxManager* manager, DiagramNode* f, DiagramNode** x, DiagramNode** y, int n);
DiagramNode* Bdx_bddAdjPermuteX(BdxManager* manager, DiagramNode* f, DiagramNode** x, int n);
int Bdx_SetVarMap(BdxManager* manager, DiagramNode** x, DiagramNode** y, int n);
DiagramNode* Bdx_bddVarMap(BdxManager* manager, DiagramNode* f);

// Conversions, cube difference and term enumeration.
DiagramNode* Bdx_BddToAdd(BdxManager* manager, DiagramNode* f);
DiagramNode* Bdx_BddTo01Add(BdxManager* manager, DiagramNode* f);
DiagramNode* Bdx_addBddBooleanMap(BdxManager* manager, DiagramNode* f);
DiagramNode* Bdx_bddCubeDiff(BdxManager* manager, DiagramNode* f, DiagramNode* g);
int Bdx_BddGetLowestVar(BdxManager* manager, DiagramNode* f);
// Writes every minterm of f over vars into result, at most capacity terms,
// each referenced; 0 on success, 1 on failure (nothing left referenced).
int Bdx_PickAllTerms(BdxManager* manager, DiagramNode* f, DiagramNode** vars, int n, DiagramNode** result,
                     int capacity);

// Generalised cofactors. The decomposition returns a new array of size
// referenced factors (release them and MMfree the array).
DiagramNode* Bdx_bddConstrain(BdxManager* manager, DiagramNode* f, DiagramNode* c);
DiagramNode** Bdx_bddConstrainDecomp(BdxManager* manager, DiagramNode* f);
DiagramNode* Bdx_bddRestrict(BdxManager* manager, DiagramNode* f, DiagramNode* c);
// A function between l and u: l when l implies u, otherwise null.
DiagramNode* Bdx_bddSqueeze(BdxManager* manager, DiagramNode* l, DiagramNode* u);

// Essential variables, literal sets, largest cubes and primes.
DiagramNode* Bdx_FindEssential(BdxManager* manager, DiagramNode* f);
int Bdx_bddIsVarEssential(BdxManager* manager, DiagramNode* f, int id, int phase);
DiagramNode* Bdx_bddLiteralSetIntersection(BdxManager* manager, DiagramNode* f, DiagramNode* g);
DiagramNode* Bdx_LargestCube(BdxManager* manager, DiagramNode* f, int* length);
DiagramNode* Bdx_bddMakePrime(BdxManager* manager, DiagramNode* cube, DiagramNode* f);
DiagramNode* Bdx_Decreasing(BdxManager* manager, DiagramNode* f, int i);

#endif
