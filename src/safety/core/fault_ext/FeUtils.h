// Small services of the fault extension: texts turned into identifiers and
// expressions of the model language, generated names, wildcard selection of
// instances, and the callbacks that empty its temporary maps.
#ifndef TELD_SAFETY_CORE_FAULT_EXT_FEUTILS_H
#define TELD_SAFETY_CORE_FAULT_EXT_FEUTILS_H

#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/NodeAnonymizer.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ustring.h"
#include "safety/core/fault_ext/FeMaps.h"

// The text parsed as an identifier (dotted when it has dots), normalised;
// Nil after the parser's message when it does not parse.
node_ptr FeUtils_string_to_id_node(MarvoEnv_ptr env, const char* text);
node_ptr FeUtils_ustring_to_id_node(MarvoEnv_ptr env, string_ptr text);
// The text parsed as a simple or a next-state expression, normalised; Nil
// when it does not parse.
node_ptr FeUtils_ustring_to_simp_expr(MarvoEnv_ptr env, string_ptr text);
node_ptr FeUtils_string_to_next_expr(MarvoEnv_ptr env, const char* text);
// A fresh copy of an expression whose every node carries line, as the
// model parser's nodes carry theirs, so that a report on a library text
// names the line of its element.
node_ptr FeUtils_lined_copy(MarvoEnv_ptr env, node_ptr expr, int line);

// The text with every "." replaced by "#", as generated names take library
// names.
std::string FeUtils_dots_to_hashes(std::string text);

// The node printed with the environment's wff printer ("" for Nil).
std::string FeUtils_printed(MarvoEnv_ptr env, node_ptr n);

// The text with the five markup characters as entities, for attribute
// values and contents of the XML written from library texts.
std::string FeUtils_xml_escaped(const std::string& text);

// a, separator and b printed and joined: a dotted identifier when the
// separator is ".", one atom otherwise.
node_ptr FeUtils_concat_id_nodes(MarvoEnv_ptr env, node_ptr a, node_ptr b, const char* separator);
// One atom: text followed by the printed id, or the printed id followed by text.
node_ptr FeUtils_prepend_string_to_id(MarvoEnv_ptr env, node_ptr id, const char* text);
node_ptr FeUtils_append_string_to_id(MarvoEnv_ptr env, node_ptr id, const char* text);

// Replaces predicate and history variable of every FMPredicate of the list
// by their images under the anonymiser.
void FeUtils_anonymize_fault_mode_preds(Olist_ptr preds, NodeAnonymizerBase_ptr anonymizer);

// The pair form of declarations handed to HrcNode.
node_ptr Fe_node_hrc_pair(NodeMgr_ptr nodes, node_ptr a, node_ptr b);

// Wildcard matching with the POSIX fnmatch rules ("*", "?", "[...]" with
// ranges and "!" or "^" negation, "\" quoting); flags FE_FNM_PATHNAME,
// FE_FNM_NOESCAPE and FE_FNM_PERIOD as in POSIX. 0 on a match, FE_FNM_NOMATCH
// otherwise, -1 with errno EINVAL for an unknown flag. Runs in time bounded
// by the pattern's length times the text's, whatever the stars.
#define FE_FNM_PATHNAME 1
#define FE_FNM_NOESCAPE 2
#define FE_FNM_PERIOD 4
#define FE_FNM_NOMATCH 1
int Fe_portable_fnmatch(const char* pattern, const char* text, int flags);

// A new list of the nodes the fault model's patterns select (every node
// when it has none), in the order of the given list; a node is selected when
// its dotted instance path matches one of the patterns.
Olist_ptr FeUtils_get_slice_instances(MarvoEnv_ptr env, FMinfo* fm, Olist_ptr nodes);

// Callbacks of clear_assoc_and_free_entries: each frees the value (a NULL
// value is skipped) and deletes the entry.
assoc_retval fe_utils_clear_hash_olist(void* key, void* value, void* arg);
assoc_retval fe_utils_clear_hash_olist_of_triples(void* key, void* value, void* arg);
assoc_retval fe_utils_clear_hash_pairs(void* key, void* value, void* arg);
assoc_retval fe_utils_clear_hash_set(void* key, void* value, void* arg);

#endif
