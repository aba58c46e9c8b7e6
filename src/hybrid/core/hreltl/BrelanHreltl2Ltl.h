// The translations of one hybrid LTL property into an LTL property over a
// discrete model: BrelanHreltl2Ltl extends the end of a hybrid-to-discrete
// chain with the automata of the discretised property and of the time
// points; BrelanHreltlNoContinuous2Ltl serves hierarchies without
// continuous variables, its destination being the discretised property
// problem alone.
#ifndef TELD_HYBRID_CORE_HRELTL_BRELANHRELTL2LTL_H
#define TELD_HYBRID_CORE_HRELTL_BRELANHRELTL2LTL_H

#include "checker/core/cinit/MarvoEnv.h"
#include "hybrid/core/hrc/BrelanHrcNode.h"
#include "hybrid/core/translate/BrelanTranslate.h"

typedef struct BrelanHreltl2Ltl_TAG* BrelanHreltl2Ltl_ptr;
typedef struct BrelanHreltlNoContinuous2Ltl_TAG* BrelanHreltlNoContinuous2Ltl_ptr;
#define BRELAN_HRELTL2LTL(x) (reinterpret_cast<BrelanHreltl2Ltl_ptr>(x))
#define BRELAN_HRELTL_NO_CONTINUOUS2LTL(x) (reinterpret_cast<BrelanHreltlNoContinuous2Ltl_ptr>(x))

// trans_comp (translated, borrowed) ends in a synchronous monolithic
// discrete model. One instance translates one property (a second
// property is an internal error; the same one again gives the same
// result).
BrelanHreltl2Ltl_ptr BrelanHreltl2Ltl_create(BrelanTranslateComp_ptr trans_comp);
void BrelanHreltl2Ltl_destroy(BrelanHreltl2Ltl_ptr self);
BrelanTranslateComp_ptr BrelanHreltl2Ltl_get_trans_comp(BrelanHreltl2Ltl_ptr self);

// hierarchy (borrowed): a hybrid hierarchy of env without continuous
// variables.
BrelanHreltlNoContinuous2Ltl_ptr BrelanHreltlNoContinuous2Ltl_create(MarvoEnv_ptr env, BrelanHrcNode_ptr hierarchy);
void BrelanHreltlNoContinuous2Ltl_destroy(BrelanHreltlNoContinuous2Ltl_ptr self);
// When translation is one of these and prop (of the source) is false with
// a witness: gives the witness's integer and real variables, state by
// state, values under which the relations hold as the relation variables
// of the destination's witness tell, and the destination's loop. Any
// other translation or property is left alone.
void BrelanHreltlNoContinuous2Ltl_fill_witness(BrelanTranslateBase_ptr translation, Prop_ptr prop);

#endif
