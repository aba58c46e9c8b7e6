// Receptiveness of an implementation with respect to its uncontrollable
// variables: the problem record, the total machine that enters a sink
// state when the implementation blocks, the test property
// "assumption -> G !sink", its check and its dump as a model file; the
// engine's own shell commands.
#ifndef TELD_TOOL_CORE_RECEPT_RECEPT_H
#define TELD_TOOL_CORE_RECEPT_RECEPT_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/NodeList.h"
#include "tool/core/model/TeldSpec.h"

typedef struct SexpFsm_TAG* SexpFsm_ptr;
typedef struct Prop_TAG* Prop_ptr;
typedef struct ReceptProblem_TAG* ReceptProblem_ptr;

// The list of uncontrollables that "_recept_edit_uncontrollables" edits.
#define RECEPT_UNCONTROLLABLES_KEY "RECEPT_UNCONTROLLABLES"
// The sink variable of an environment, declared on its first use there.
#define RECEPT_SINK_KEY "RECEPT_SINK"
// The symbol-table layer that holds the sink.
#define RECEPT_SINK_LAYER "__recept_sink_layer"

void Recept_init(MarvoEnv_ptr env);
void Recept_quit(MarvoEnv_ptr env);
// Registers and removes "_recept_edit_uncontrollables" and
// "_recept_check_receptiveness"; the quit also frees the edited list.
void Recept_init_cmd(MarvoEnv_ptr env);
void Recept_quit_cmd(MarvoEnv_ptr env);

// A problem over fsm (not owned) and the uncontrollable variables (not
// owned); a null sink selects the environment's own. The engine is one of
// the contract checks': auto is settled on fsm as an implementation's is
// (TeldEngine_decide); bdd checks on decision diagrams, any other engine
// over the SMT solver (IC3 where the model's theories fit it, else BMC).
ReceptProblem_ptr Recept_problem_create(MarvoEnv_ptr env, TeldEngine engine, SexpFsm_ptr fsm, node_ptr sink,
                                        NodeList_ptr uncontrollables);
void Recept_problem_destroy(MarvoEnv_ptr env, ReceptProblem_ptr self);
void Recept_problem_set_exist_elim(ReceptProblem_ptr self, bool value);
node_ptr Recept_problem_get_sink(ReceptProblem_ptr self);
TeldEngine Recept_problem_get_engine(ReceptProblem_ptr self);

// A new scalar machine the caller destroys.
SexpFsm_ptr Recept_build_total_fsm(MarvoEnv_ptr env, ReceptProblem_ptr self);
// A new LTL property (the caller destroys it) over the total machine,
// built when total is null; a null assumption is TRUE.
Prop_ptr Recept_build_receptiveness_test(MarvoEnv_ptr env, ReceptProblem_ptr self, SexpFsm_ptr total,
                                         node_ptr assumption);
// 1 undecided, 2 receptive, 3 not receptive.
int Recept_test_receptiveness(MarvoEnv_ptr env, ReceptProblem_ptr self, SexpFsm_ptr total, node_ptr assumption);
// Writes the total machine with the test property as its LTLSPEC; fails
// the running command when the file cannot be created.
void Recept_dump_receptiveness_duz(MarvoEnv_ptr env, ReceptProblem_ptr self, SexpFsm_ptr total, node_ptr assumption,
                                   const char* file_name);

// Handlers of the engine's commands.
int Recept_cmd_edit_uncontrollables(MarvoEnv_ptr env, int argc, const char** argv);
int Recept_cmd_check_receptiveness(MarvoEnv_ptr env, int argc, const char** argv);

#endif
