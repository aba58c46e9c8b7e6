// Explains an LTL property by shrinking it: sub-formulas are replaced one
// at a time by TRUE or FALSE, keeping each replacement after which the
// formula is still unsatisfiable (weakening) or still satisfiable
// (strengthening); every check is a BDD LTL check.
#ifndef TELD_EXTENSION_CORE_CORES_COREEXTRACTOR_H
#define TELD_EXTENSION_CORE_CORES_COREEXTRACTOR_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/prob/prop/Prop.h"
#include "extension/core/cores/Cnode.h"
#include "extension/core/cores/PolarityMap.h"
#include "extension/core/cores/WorkingList.h"

typedef struct Cores_CoreExtractor_TAG* Cores_CoreExtractor_ptr;

enum {
  CORES_OPT_PURE_LITERALS = 0x01,
  CORES_OPT_CONSTRAINED_ADD = 0x02,
  CORES_OPT_SIMPLIFY = 0x04,
  CORES_OPT_ADOPT_TYPE = 0x08,
  CORES_OPT_SKIP_FIRST_CHECK = 0x10,
  CORES_OPT_ENTAILMENT = 0x20,
  CORES_OPT_MODEL_CHECKING = 0x40,
};

// Answers of the checks.
enum {
  CORES_CHECK_ERROR = 0,
  CORES_CHECK_HOLDS = 2,
  CORES_CHECK_VIOLATED = 3,
  CORES_CHECK_SAT = 2,
  CORES_CHECK_UNSAT = 3,
  CORES_CHECK_TRUE = 4,
  CORES_CHECK_FALSE = 5,
};

Cores_CoreExtractor_ptr Cores_CoreExtractor_create(MarvoEnv_ptr env);
void Cores_CoreExtractor_destroy(Cores_CoreExtractor_ptr self);
void Cores_CoreExtractor_set_options(Cores_CoreExtractor_ptr self, int options);
void Cores_CoreExtractor_set_pick_policy(Cores_CoreExtractor_ptr self, int policy);
void Cores_CoreExtractor_set_rewrite_policy(Cores_CoreExtractor_ptr self, int policy);
// 1 weaken, 0 strengthen.
void Cores_CoreExtractor_set_algorithm_type(Cores_CoreExtractor_ptr self, int type);
void Cores_CoreExtractor_set_indent(Cores_CoreExtractor_ptr self, int indent);
void Cores_CoreExtractor_set_indent_increment(Cores_CoreExtractor_ptr self, int increment);
// Frees the formula trees and substitutions.
void Cores_CoreExtractor_reset(Cores_CoreExtractor_ptr self);
// 0 error, 1 property skipped, 2 or more done.
int Cores_CoreExtractor_extract_core(Cores_CoreExtractor_ptr self, Prop_ptr prop);
node_ptr Cores_CoreExtractor_get_extracted_formula(Cores_CoreExtractor_ptr self);

// Whether the property holds (2) or is violated (3); a copy of the
// cleaned initial states of the check goes to out when given.
int cores_ltl_utils_check_ltlspec(MarvoEnv_ptr env, Prop_ptr prop, bdd_handle* out);
// 2 satisfiable, 3 unsatisfiable, 0 error.
int cores_ltl_utils_sat_check(MarvoEnv_ptr env, node_ptr formula, bdd_handle* out);
// 4 true in the model, 5 false, 0 error.
int cores_ltl_utils_mc_check(MarvoEnv_ptr env, node_ptr formula, bdd_handle* out);

// Every literal name that occurs with one polarity only is replaced by the
// constant of that polarity (TRUE for positive, FALSE for negative); each
// replacement is recorded (occurrence -> constant) in replacements when
// given, and the name leaves the map. The new root.
Cnode_ptr Cnode_Opt_pure_literal_optimization(MarvoEnv_ptr env, Cnode_ptr formula, PolarityMap_ptr map,
                                              hash_ptr replacements);
// Folds constants upwards from node: OR with a TRUE side, AND with a FALSE
// side or two TRUE sides, U and V with a constant right side, NOT, X, G and
// F of a constant. A folded node is replaced in its parent by a new
// constant, recorded (node -> constant) in replacements when given (with
// prune the folds recorded below it are undone first, so the recorded
// sub-formula is whole; without replacements the folded sub-formula is
// destroyed); changed is set. The node in node's place.
Cnode_ptr Cnode_Opt_simplify_formula(MarvoEnv_ptr env, Cnode_ptr node, hash_ptr replacements, bool prune,
                                     bool* changed);
// The extractor's pass: the replacements above, entered as substitutions,
// replaced literals taken off the working list.
Cnode_ptr cores_core_extractor_pure_literal_optimization(Cores_CoreExtractor_ptr self, Cnode_ptr formula);

// Options of a whole extraction.
typedef struct ExtractCoreLtlSpecOpts_TAG {
  int pick_policy;
  int algorithm_type;
  int rewrite_policy;
  int indent_increment;
  int options;
} ExtractCoreLtlSpecOpts;
void ExtractCoreLtlSpecOpts_init(ExtractCoreLtlSpecOpts* self);
// Extracts the core of prop, or of every LTL property of the database
// when prop is null; 0 done, 1 error.
int Cores_extract_core_ltlspec(MarvoEnv_ptr env, Prop_ptr prop, const ExtractCoreLtlSpecOpts* opts);
// The extracted formula, or null (with the reason logged).
node_ptr Cores_CoreExtractor_ExtractCore(MarvoEnv_ptr env, Prop_ptr prop, int options, int pick_policy,
                                         int algorithm_type, int rewrite_policy, int indent);

// Puts on the working list only the sub-formulas whose replacement can
// shrink the formula.
void Cnode_Opt_constrained_add_nodes(Cnode_ptr formula, WorkingList_ptr list, int type);
// The formula on one line, replaced sub-formulas between "[" and "]".
char* cores_core_extractor_get_marked_formula(Cnode_ptr node, hash_ptr reverse_substitutions, int indent,
                                              int increment);

#endif
