// ADDs whose leaves are expressions of the caller: pointwise combination
// through a caller's leaf operation, abstraction, the boolean connectives
// over TRUE/FALSE leaves, partial if-then/else with an undefined leaf,
// if-then-else, leaf walks and value extraction. Included by bdd/bdx.h.
//
// Leaves are only ever looked at through the manager's callbacks: the
// failure test and the type-error report given to Bdx_Init. A failure leaf
// passes through the connectives unchanged.
#ifndef TELD_BDD_BDXADD_H
#define TELD_BDD_BDXADD_H

#include <cstdint>

#include "bdd/bdx.h"

// The leaf marking assignments where Bdx_addIfThen has no value; it is not
// an expression and is never handed to the failure test.
#define BDX_UNDEFINED_VALUE (static_cast<BdxValue>(-100))

// Combines two leaf values; 0 (a null expression) means failure. env is the
// pointer given to the operation that runs it.
typedef BdxValue (*BdxLeafOp)(BdxValue f, BdxValue g, void* env);
// Called once per distinct leaf by Bdx_addWalkLeaves.
typedef void (*BdxLeafVisitor)(void* user, BdxValue value);

// f op g leaf by leaf. Results are memoised under op together with the
// manager's leaf-operation key for env (see Bdx_Init), so that a setting the
// operation reads never yields a result computed under another setting.
DiagramNode* Bdx_addApply(BdxManager* manager, BdxLeafOp op, DiagramNode* f, DiagramNode* g, void* env);
// f with the variables of the positive ADD cube abstracted, the cofactors
// of each combined with op. Null (and a message) for a cube that is not one.
DiagramNode* Bdx_addAbstract(BdxManager* manager, BdxLeafOp op, DiagramNode* f, DiagramNode* cube, void* env);

// Connectives over ADDs with TRUE/FALSE leaves. A leaf of another kind goes
// to the manager's leafTypeError callback; should that return, the
// operation fails with BDX_INVALID_ARG.
DiagramNode* Bdx_addAnd(BdxManager* manager, DiagramNode* f, DiagramNode* g);
DiagramNode* Bdx_addOr(BdxManager* manager, DiagramNode* f, DiagramNode* g);
DiagramNode* Bdx_addXor(BdxManager* manager, DiagramNode* f, DiagramNode* g);
DiagramNode* Bdx_addNot(BdxManager* manager, DiagramNode* f);
// *f = *f & g, keeping the reference held at *f; on failure the held ADD
// is released and null stored.
void Bdx_addAccumulateAnd(BdxManager* manager, DiagramNode** f, DiagramNode* g);

// g where c holds, the undefined leaf elsewhere.
DiagramNode* Bdx_addIfThen(BdxManager* manager, DiagramNode* c, DiagramNode* g);
// f where f is defined, g where f has the undefined leaf.
DiagramNode* Bdx_addElse(BdxManager* manager, DiagramNode* f, DiagramNode* g);
DiagramNode* Bdx_addIfThenElse(BdxManager* manager, DiagramNode* c, DiagramNode* g);
DiagramNode* Bdx_addIte(BdxManager* manager, DiagramNode* c, DiagramNode* g, DiagramNode* h);

// f with variable v replaced by the boolean ADD g; null when v is not a
// variable.
DiagramNode* Bdx_addCompose(BdxManager* manager, DiagramNode* f, DiagramNode* g, int v);
// f with each variable i replaced by variable permut[i] (permut has an
// entry for every variable).
DiagramNode* Bdx_addPermute(BdxManager* manager, DiagramNode* f, int* permut);
// f with the variables x[k] and y[k] exchanged for k < n.
DiagramNode* Bdx_addSwapVariables(BdxManager* manager, DiagramNode* f, DiagramNode** x, DiagramNode** y, int n);
// An ADD agreeing with f where the boolean ADD c is TRUE, never larger
// than f (f itself on a tie or when f and c share no variable).
DiagramNode* Bdx_addRestrict(BdxManager* manager, DiagramNode* f, DiagramNode* c);

// The positive ADD cube of the variables of a that are not in b.
DiagramNode* Bdx_addCubeDiff(BdxManager* manager, DiagramNode* a, DiagramNode* b);
void Bdx_addWalkLeaves(BdxManager* manager, BdxLeafVisitor visitor, DiagramNode* f, void* user);
// The first defined leaf value in an else-first walk; BDX_UNDEFINED_VALUE
// when every leaf is undefined.
BdxValue Bdx_add_value(DiagramNode* f);

#endif
