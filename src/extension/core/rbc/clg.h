// Clause graphs: literals, conjunctions and disjunctions of clause sets,
// each node knowing how many clauses it stands for, and their extraction
// into concrete clauses. The nodes of one conversion belong to a
// ClgManager, which frees them all together.
#ifndef TELD_EXTENSION_CORE_RBC_CLG_H
#define TELD_EXTENSION_CORE_RBC_CLG_H

#include "checker/core/cinit/MarvoEnv.h"

#define CLG_CONJ 10
#define CLG_DISJ 11

// Extraction types: literals as signed integers (20, 22) or as 2v / 2v + 1.
#define CLG_DIMACS 20
#define CLG_ZCHAFF 21
#define CLG_NUSMV 22

struct ClgVertex {
  int label;  // the literal of a leaf; CLG_CONJ or CLG_DISJ on inner nodes
  int size;   // number of clauses
  ClgVertex* left;
  ClgVertex* right;
};
typedef ClgVertex* ClgVertex_ptr;

typedef struct ClgManager_TAG* ClgManager_ptr;

ClgManager_ptr Clg_CreateManager();
// Frees every node made through the manager, then the manager.
void Clg_DestroyManager(ClgManager_ptr mgr);

ClgVertex_ptr Clg_Lit(ClgManager_ptr mgr, int literal);
// A null graph (a part not asked for) is absorbed by both combinators.
ClgVertex_ptr Clg_Conj(ClgManager_ptr mgr, ClgVertex_ptr a, ClgVertex_ptr b);
ClgVertex_ptr Clg_Disj(ClgManager_ptr mgr, ClgVertex_ptr a, ClgVertex_ptr b);
int Clg_Size(ClgVertex_ptr g);
// Frees every node of the manager; the manager stays usable.
void Clg_Free(ClgManager_ptr mgr);

// commit(user_data, clause, length): the buffer is valid during the call only.
typedef void (*Clg_Commit)(void* user_data, int* clause, int length);
void Clg_Extract(MarvoEnv_ptr env, ClgVertex_ptr g, int type, Clg_Commit commit, void* user_data);

#endif
