// Fairness lists of a BDD machine: justice constraints (one BDD each) and
// compassion constraints (a pair p, q of BDDs each). The list owns one
// reference to each BDD; the newest constraint comes first.
#ifndef TELD_CHECKER_CORE_FSM_BDD_FAIRNESSLIST_H
#define TELD_CHECKER_CORE_FSM_BDD_FAIRNESSLIST_H

#include "checker/core/dd/dd.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/object.h"

typedef struct FairnessList_TAG* FairnessList_ptr;
typedef struct FairnessList_TAG* JusticeList_ptr;
typedef struct FairnessList_TAG* CompassionList_ptr;
typedef node_ptr FairnessListIterator_ptr;

#define FAIRNESS_LIST(x) (reinterpret_cast<FairnessList_ptr>(x))
#define JUSTICE_LIST(x) (reinterpret_cast<JusticeList_ptr>(x))
#define COMPASSION_LIST(x) (reinterpret_cast<CompassionList_ptr>(x))

FairnessList_ptr FairnessList_create(DDMgr_ptr dd);
JusticeList_ptr JusticeList_create(DDMgr_ptr dd);
CompassionList_ptr CompassionList_create(DDMgr_ptr dd);
void FairnessList_destroy(FairnessList_ptr self);
FairnessList_ptr FairnessList_copy(FairnessList_ptr self);

FairnessListIterator_ptr FairnessList_begin(const FairnessList_ptr self);
// Null stays null.
FairnessListIterator_ptr FairnessListIterator_next(const FairnessListIterator_ptr iter);
bool FairnessListIterator_is_end(const FairnessListIterator_ptr iter);
bool FairnessList_is_empty(const FairnessList_ptr self);

// New references.
bdd_handle JusticeList_get_p(const JusticeList_ptr self, const FairnessListIterator_ptr iter);
bdd_handle CompassionList_get_p(const CompassionList_ptr self, const FairnessListIterator_ptr iter);
bdd_handle CompassionList_get_q(const CompassionList_ptr self, const FairnessListIterator_ptr iter);

// Add at the front, taking their own references.
void JusticeList_append_p(JusticeList_ptr self, bdd_handle p);
void CompassionList_append_p_q(CompassionList_ptr self, bdd_handle p, bdd_handle q);

// Add every constraint of other, in other's order, each at the front.
void JusticeList_apply_synchronous_product(JusticeList_ptr self, const JusticeList_ptr other);
void CompassionList_apply_synchronous_product(CompassionList_ptr self, const CompassionList_ptr other);

#endif
