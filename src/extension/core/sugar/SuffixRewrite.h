// Suffix-operator rewriting: the suffix implications {r} |-> f and
// {r} <>-> f of a PSL formula are peeled from the left of r, the peeled
// steps expressed with X!, until! and V, until only simple premises are
// left. One call is one pass; callers repeat until a pass changes nothing.
#ifndef TELD_EXTENSION_CORE_SUGAR_SUFFIXREWRITE_H
#define TELD_EXTENSION_CORE_SUGAR_SUFFIXREWRITE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/parser/psl/pslNode.h"

// Kinds 1011 (|->), 1012 (<>->) and 1013 (|=>).
bool psl_node_is_suffix_expression(PslNode_ptr node);
PslNode_ptr psl_node_suffix_expression_get_premise(PslNode_ptr node);
PslNode_ptr psl_node_suffix_expression_get_consequence(PslNode_ptr node);

// One pass over formula: clears *changed, then sets it when a rule fired.
// Premises are put into the SERE normal form first. A formula holding |=>
// is reported through the error manager.
PslNode_ptr PSL_suffix_operators_rewrite_1(MarvoEnv_ptr env, PslNode_ptr formula, bool* changed);

#endif
