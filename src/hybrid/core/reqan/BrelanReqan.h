// BrelanReqan: the requirements analysis of a hybrid model. The model is
// translated once, on the first check, into a discrete one, on which the
// hybrid-LTL wrapper answers consistency, possibility and assertion
// questions.
#ifndef TELD_HYBRID_CORE_REQAN_BRELANREQAN_H
#define TELD_HYBRID_CORE_REQAN_BRELANREQAN_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "hybrid/core/hrc/BrelanHrcNode.h"
#include "hybrid/core/reqan/ReqanEngine.h"

typedef struct BrelanReqan_TAG* BrelanReqan_ptr;

// model (read only; null: the chain stored in the environment).
BrelanReqan_ptr BrelanReqan_create(MarvoEnv_ptr env, BrelanHrcNode_ptr model, int language);
void BrelanReqan_destroy(BrelanReqan_ptr self);

// Each builds the question's property (the caller's), checks it and
// returns it; its status is the answer: for consistency, true when the
// requirements are inconsistent; for possibility, true when the scenario is
// impossible; for assertion, true when the assertion holds. requirements
// is a Set of Prop, left as it was. The engine's row says how the model is
// translated and which wrapper runs (a row the analysis does not run is an
// invalid-code stop); the searches are bounded by the problem's bound.
Prop_ptr BrelanReqan_check_consistency(BrelanReqan_ptr self, Set_t requirements, const ReqanProxyRow& engine,
                                       const ReqanProblem& problem);
Prop_ptr BrelanReqan_check_possibility(BrelanReqan_ptr self, Set_t requirements, Prop_ptr scenario,
                                       const ReqanProxyRow& engine, const ReqanProblem& problem);
Prop_ptr BrelanReqan_check_assertion(BrelanReqan_ptr self, Set_t requirements, Prop_ptr assertion,
                                     const ReqanProxyRow& engine, const ReqanProblem& problem);

// The verdict in words; 0, or 1 after reporting an error status.
int BrelanReqan_show_consistency_result(BrelanReqan_ptr self, Prop_ptr prop);
int BrelanReqan_show_possibility_result(BrelanReqan_ptr self, Prop_ptr prop);
int BrelanReqan_show_assertion_result(BrelanReqan_ptr self, Prop_ptr prop);

#endif
