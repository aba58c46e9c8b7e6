// Epistemic LTL problems declared in a model: a name and context, the
// recall bound, the agents with the variables each observes, and an LTL
// specification in which K[agent] formula says what an agent knows.
// Nothing here solves them.
#ifndef TELD_EXTENSION_CORE_KLTL_KLTLPROBLEM_H
#define TELD_EXTENSION_CORE_KLTL_KLTLPROBLEM_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/node.h"
#include "checker/core/prob/Problem.h"
#include "checker/core/utils/Olist.h"

typedef struct KltlAgent_TAG* KltlAgent_ptr;
typedef struct KltlProblem_TAG* KltlProblem_ptr;
#define KLTL_PROBLEM_OBJ(x) (reinterpret_cast<KltlProblem_ptr>(x))

// An agent: its name and the list of the variables it observes (the
// agent owns the list).
KltlAgent_ptr KltlAgent_create(node_ptr name, Olist_ptr observed);
void KltlAgent_destroy(KltlAgent_ptr self);
node_ptr KltlAgent_get_name(const KltlAgent_ptr self);
Olist_ptr KltlAgent_get_observed(const KltlAgent_ptr self);

// The problem keeps its own copy of the agent list; the agents stay the
// creator's.
KltlProblem_ptr KltlProblem_create(MarvoEnv_ptr env, node_ptr name, node_ptr context, int recall, Olist_ptr agents,
                                   node_ptr spec);
void KltlProblem_destroy(KltlProblem_ptr self);
// From now on the problem destroys the agent records with itself (a
// problem compiled from a model, whose agents nobody else keeps).
void KltlProblem_own_agents(KltlProblem_ptr self);
node_ptr KltlProblem_get_name(const KltlProblem_ptr self);
node_ptr KltlProblem_get_context(const KltlProblem_ptr self);
int KltlProblem_get_recall(const KltlProblem_ptr self);
Olist_ptr KltlProblem_get_agents(const KltlProblem_ptr self);
node_ptr KltlProblem_get_spec(const KltlProblem_ptr self);
// True when the problem is well formed: distinct agent names, a recall of
// -1 or more, a well-formed specification whose K operators name agents
// of the problem. The first failure is reported on the error stream.
bool KltlProblem_check_semantics(const KltlProblem_ptr self, TypeChecker_ptr checker);

#endif
