// Two transformations that prepare a PSL property for the SONF writers: the
// negation normal form, with every suffix implication strong, and the
// normalisation into a core LTL skeleton over fresh variables, the LTL
// definitions of those variables and the suffix properties
// always(v -> {r} op m) they stand for.
#ifndef TELD_EXTENSION_CORE_SUGAR_PSLNORMALIZE_H
#define TELD_EXTENSION_CORE_SUGAR_PSLNORMALIZE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/list.h"

// The result of a normalisation. The lists belong to the record; their
// items (nodes) to the node manager.
struct normalized_psl {
  node_ptr ltl;        // the core LTL skeleton, null until set
  lsList ltls;         // core G(m -> c): the definitions of the consequence variables
  lsList psl;          // PSL always(v -> {r} op m)
  lsList new_symbols;  // core ATOMs, in order of first use in this normalisation
};
typedef normalized_psl* normalized_psl_ptr;

normalized_psl_ptr normalized_psl_create();
void normalized_psl_destroy(normalized_psl_ptr self);
void normalized_psl_set_ltl(normalized_psl_ptr self, node_ptr ltl);
node_ptr normalized_psl_get_ltl(normalized_psl_ptr self);
// The set operations replace the record's list (the old one is freed).
void normalized_psl_set_ltls(normalized_psl_ptr self, lsList ltls);
void normalized_psl_add_ltls(normalized_psl_ptr self, node_ptr ltl);
lsList normalized_psl_get_ltls(normalized_psl_ptr self);
void normalized_psl_set_psl(normalized_psl_ptr self, lsList psl);
void normalized_psl_add_psl(normalized_psl_ptr self, PslNode_ptr psl);
lsList normalized_psl_get_psl(normalized_psl_ptr self);
void normalized_psl_set_new_symbols(normalized_psl_ptr self, lsList symbols);
void normalized_psl_add_new_symbol(normalized_psl_ptr self, node_ptr symbol);
lsList normalized_psl_get_new_symbols(normalized_psl_ptr self);

// A new record for formula (null for null). The skeleton holds a fresh
// variable v for every suffix implication and m for every consequence; the
// same sub-formula gets the same variable in every normalisation of the
// environment. Meant for formulas in negation normal form, where the
// variables occur positively.
normalized_psl_ptr PslNormalize_fmcad(MarvoEnv_ptr env, PslNode_ptr formula);
// A fresh core ATOM "_PN_" and a number: the process-wide counter, skipping
// names the environment's symbol table holds.
node_ptr PslNormalize_fmcad_make_new_variable(MarvoEnv_ptr env);

// The negation normal form: negations on atoms, suffix implications strong.
PslNode_ptr PslNNF(NodeMgr_ptr nm, PslNode_ptr formula);

// Conversion 2: the hash-consed core node of the kind's core counterpart;
// conversion 3: the PSL node of the kind. Another conversion, or a kind
// without a counterpart, is an internal error.
node_ptr psl_conv_new_node(NodeMgr_ptr nm, int conversion, int kind, node_ptr left, node_ptr right);

#endif
