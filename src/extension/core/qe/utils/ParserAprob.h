// Abstraction problems: variable sections, predicates, mirrors and one
// formula under ABSTRACT, in the model language's expression syntax with
// the existential quantifier "exists"; the readers of the format and the
// problem record they build.
#ifndef TELD_EXTENSION_CORE_QE_UTILS_PARSERAPROB_H
#define TELD_EXTENSION_CORE_QE_UTILS_PARSERAPROB_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

// Parses a problem from file (the environment's input stream when null)
// into *result; 0 on success, 1 on any error, which has been reported. The
// caller goes on either way: a failed parse raises no report of its own.
int ParserAprob_parse_from_file(MarvoEnv_ptr env, node_ptr* result, std::FILE* file);
// The same for a problem held in a string.
int ParserAProb_parse_from_string(MarvoEnv_ptr env, node_ptr* result, const char* text);

// The problem record: cons(variables, cons(predicates, cons(mirrors,
// formula))).
node_ptr aprob_make_abstraction_problem(NodeMgr_ptr nodes, node_ptr vars, node_ptr preds, node_ptr mirrors,
                                        node_ptr formula);
// VAR sections, the last written first; each a VAR node over its
// declarations (COLON(name, type)), again the last first.
node_ptr aprob_get_vars(node_ptr problem);
// PRED(EQDEF(name, expression), 0) nodes, the last first.
node_ptr aprob_get_preds(node_ptr problem);
// MIRROR(name) nodes, the last first.
node_ptr aprob_get_mirrors(node_ptr problem);
// The formula of the ABSTRACT section.
node_ptr aprob_get_problem(node_ptr problem);

#endif
