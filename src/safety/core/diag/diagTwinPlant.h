// The twin plant: the user's model renamed "twin" under a new main module
// with its two copies twin_L and twin_R, flattened, with the constraints
// that tie the copies (equal observables or a history of equal
// observations), stutter inputs and sensor activation variables.
#ifndef TELD_SAFETY_CORE_DIAG_DIAGTWINPLANT_H
#define TELD_SAFETY_CORE_DIAG_DIAGTWINPLANT_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;
typedef struct SymbLayer_TAG* SymbLayer_ptr;

// Names the twin plant adds.
#define DIAG_TWIN_MODULE "twin"
#define DIAG_STUTTER_L "stutter_L"
#define DIAG_STUTTER_R "stutter_R"
#define DIAG_HISTORY_VAR "h_obs_eq"

// Helpers of the twin plant's construction and of the conditions' loading.
// The one-component name of text.
node_ptr diag_name(MarvoEnv_ptr env, const char* text);
// The section with e conjoined in front, under a conjunction node even
// when the section is empty: a section is a tree of conjunctions whose
// leaves are its constraints.
node_ptr diag_conjoin(MarvoEnv_ptr env, node_ptr e, node_ptr section);
void diag_add_init(MarvoEnv_ptr env, FlatHierarchy_ptr fh, node_ptr e);
void diag_add_invar(MarvoEnv_ptr env, FlatHierarchy_ptr fh, node_ptr e);
void diag_add_trans(MarvoEnv_ptr env, FlatHierarchy_ptr fh, node_ptr e);
// Declares a boolean variable of the kind (STT_STATE_VAR, STT_INPUT_VAR or
// STT_FROZEN_VAR) in the layer and adds it to the hierarchy's variables.
void diag_declare_bool(MarvoEnv_ptr env, SymbLayer_ptr layer, FlatHierarchy_ptr fh, node_ptr name, int kind);

// True when a twin plant may be built now; else false after the reason.
bool preconditions_for_BTP_are_met(MarvoEnv_ptr env);
// Builds the twin plant from the parsed model (read first when it is not
// yet) and the observables and flags of the twin-plant parameters; 0, or 1
// after the message. A failed build marks the session unrecoverable and
// leaves the user's module list, symbol table and flat hierarchy as they
// were; a build marks it built.
int Diag_build_twin_plant(MarvoEnv_ptr env);

// The parse tree of "MODULE main VAR twin_L : twin; twin_R : twin;", made
// from nodes.
node_ptr get_twin_mockup(MarvoEnv_ptr env);
// The same tree shape all the way down, atoms by their texts.
bool have_identical_structure(MarvoEnv_ptr env, node_ptr a, node_ptr b);

// target := value in the flat hierarchy's single assignment block, in
// place of any assignment to target.
void update_fh_assign(MarvoEnv_ptr env, FlatHierarchy_ptr fh, node_ptr target, node_ptr value);
// The assignment tree without the assignments to target.
node_ptr remove_assignment(MarvoEnv_ptr env, node_ptr assignments, node_ptr target);
// The copy tag atom an expression's names belong to; Nil for none or both.
node_ptr get_twinplant_context(MarvoEnv_ptr env, node_ptr expression);
// Each conjunct of the expression guarded by the stutter input of its copy.
node_ptr add_stutter_constraints(MarvoEnv_ptr env, node_ptr expression);
// Recomputes the flat hierarchy's tables after its sections changed.
void refresh_global_flat_hierarchy(MarvoEnv_ptr env, SymbTable_ptr st);
// Replaces the environment's scalar machine by its simplification; 0.
int Diag_simplifyTwinPlant(MarvoEnv_ptr env);

#endif
