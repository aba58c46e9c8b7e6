// Diagnosis conditions: the pair of situations, one per copy of the twin
// plant, that an observer must tell apart, with the path restrictions and
// contexts under which the pair counts; and the reader of the conditions
// file, one tagged line a part.
#ifndef TELD_SAFETY_CORE_DIAG_DIAGCONDITION_H
#define TELD_SAFETY_CORE_DIAG_DIAGCONDITION_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Slist.h"
#include "safety/core/diag/diag.h"

typedef struct Diag_Condition_TAG {
  int number;                       // the list's size once registered (1 for the first); -1 before
  int property_index;               // index of the property registered for the condition; -1 before
  bool processed;                   // turned into a property
  node_ptr condition_left;          // flattened in the twin_L copy
  node_ptr condition_right;         // flattened in the twin_R copy
  node_ptr tle;                     // the top-level event, once processed
  NodeList_ptr restrictions_left;   // path restrictions flattened in twin_L
  NodeList_ptr restrictions_right;  // the same flattened in twin_R, element for element
  NodeList_ptr contexts;            // context expressions, each flattened in one copy
  node_ptr ltl_context_left;        // the LTL context flattened for twin_L
  node_ptr ltl_context_right;       // the LTL context flattened for twin_R
} * Diag_Condition_ptr;

// The line types of the conditions file.
enum {
  DIAG_LDC_CONDITION_L = 0,
  DIAG_LDC_CONDITION_R = 1,
  DIAG_LDC_RESTRICTION = 2,
  DIAG_LDC_CONTEXT_LTL = 3,
  DIAG_LDC_CONTEXT_L = 4,
  DIAG_LDC_CONTEXT_R = 5,
  DIAG_LDC_UNKNOWN = 6
};

Diag_Condition_ptr Diag_Condition_create();
void Diag_Condition_destroy(Diag_Condition_ptr self);
// Destroys every condition of the list and the list (null is ignored).
void Diag_Condition_destroy_list(Slist_ptr conditions);

// Neither condition set; both set; both LTL contexts set.
bool Diag_Condition_is_empty(const Diag_Condition_ptr self);
bool Diag_Condition_is_complete(const Diag_Condition_ptr self);
bool Diag_Condition_has_ltl_context(const Diag_Condition_ptr self);

// Pushes the condition at the front of the list and numbers it with the
// list's new size.
void Diag_Condition_register(Diag_Condition_ptr self, Slist_ptr list);

void Diag_Condition_set_condition_left(Diag_Condition_ptr self, node_ptr condition);
void Diag_Condition_set_condition_right(Diag_Condition_ptr self, node_ptr condition);
node_ptr Diag_Condition_get_condition_left(const Diag_Condition_ptr self);
node_ptr Diag_Condition_get_condition_right(const Diag_Condition_ptr self);
void Diag_Condition_set_ltl_context_left(Diag_Condition_ptr self, node_ptr context);
void Diag_Condition_set_ltl_context_right(Diag_Condition_ptr self, node_ptr context);
node_ptr Diag_Condition_get_ltl_context_left(const Diag_Condition_ptr self);
node_ptr Diag_Condition_get_ltl_context_right(const Diag_Condition_ptr self);
void Diag_Condition_add_path_restriction(Diag_Condition_ptr self, node_ptr left, node_ptr right);
void Diag_Condition_add_context(Diag_Condition_ptr self, node_ptr context);
int Diag_Condition_get_num_contexts(const Diag_Condition_ptr self);
// The top-level event; Nil while not processed.
node_ptr Diag_Condition_get_tle(const Diag_Condition_ptr self);

// "Condition %d", both conditions, the restrictions and the contexts, on
// the output stream.
void Diag_Condition_print(const Diag_Condition_ptr self, MarvoEnv_ptr env);

// The type of a trimmed line: a tag with at least one character after it.
int identify_ldc_line_type(const char* line);
// The line's text after its tag (not trimmed).
const char* strip_ldc_linetag(const char* line, int type);

// The conditions of the file, flattened against the twin plant, in reverse
// registration order; null after the error's message. RESTRICTION lines
// are dropped with skip_restrictions, context lines with skip_contexts
// (both still checked for their order).
Slist_ptr Diag_parseConditionsFile(MarvoEnv_ptr env, const char* path, bool skip_restrictions, bool skip_contexts);
// Exactly one condition, without LTL context under the invariant encoding;
// false after the message.
bool validate_diag_conditions(MarvoEnv_ptr env, Slist_ptr conditions, const Diag_LoadOptions_ptr options);
// The flattened formula of text read as an LTL property, or Nil when it
// does not parse.
node_ptr parse_ltl_prop_to_expr(MarvoEnv_ptr env, const char* text);

#endif
