// SERE rewriting: counted stars expanded and the length-matching and (&&),
// the non-length-matching and (&) and the or (|) between SEREs pushed down
// to their boolean elements or removed, with the structural operations on
// SEREs, the simplifying PSL boolean builders and the memo tables of the
// PSL translations.
//
// SEREs are hash-consed PSL nodes, so structural identity is pointer
// identity; every pass is memoised per node in the environment.
#ifndef TELD_EXTENSION_CORE_SUGAR_SEREREWRITE_H
#define TELD_EXTENSION_CORE_SUGAR_SEREREWRITE_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/parser/psl/pslNode.h"

struct MasterPrinter;
typedef struct MasterPrinter* MasterPrinter_ptr;

// The most boolean elements one counted repetition, or one product of
// rule &&16, may expand to; beyond it the SERE is refused with an error
// naming it (a short property would otherwise exhaust memory and stack).
constexpr int kSereExpansionBound = 1024;

// ---- Memo tables (each a pointer-keyed table in the environment) ----------
void sb00_eh00_memoize_init(MarvoEnv_ptr env);
void sb00_eh00_memoize_quit(MarvoEnv_ptr env);
void sb00_eh00_memoize(MarvoEnv_ptr env, PslNode_ptr key, PslNode_ptr value);
PslNode_ptr sb00_eh00_memoized(MarvoEnv_ptr env, PslNode_ptr key);
void suffix_operator_memoize_init(MarvoEnv_ptr env);
void suffix_operator_memoize_quit(MarvoEnv_ptr env);
void suffix_operator_memoize(MarvoEnv_ptr env, PslNode_ptr key, PslNode_ptr value);
PslNode_ptr suffix_operator_memoized(MarvoEnv_ptr env, PslNode_ptr key);
void sere_memoize_init(MarvoEnv_ptr env);
void sere_memoize_quit(MarvoEnv_ptr env);
void sere_memoize(MarvoEnv_ptr env, PslNode_ptr key, PslNode_ptr value);
PslNode_ptr sere_memoized(MarvoEnv_ptr env, PslNode_ptr key);
void sos_automata_memoize_init(MarvoEnv_ptr env);
void sos_automata_memoize_quit(MarvoEnv_ptr env);
void sugar_automata_memoize_init(MarvoEnv_ptr env);
void sugar_automata_memoize_quit(MarvoEnv_ptr env);
void sugar_automata_addon_memoize_init(MarvoEnv_ptr env);
void sugar_automata_addon_memoize_quit(MarvoEnv_ptr env);
void replace_var_normalize_memoize_init(MarvoEnv_ptr env);
void replace_var_normalize_memoize_quit(MarvoEnv_ptr env);
void replace_var_normalize_memoize(MarvoEnv_ptr env, PslNode_ptr key, PslNode_ptr value);
PslNode_ptr replace_var_normalize_memoized(MarvoEnv_ptr env, PslNode_ptr key);
void sonf_replace_var_normalize_memoize_init(MarvoEnv_ptr env);
void sonf_replace_var_normalize_memoize_quit(MarvoEnv_ptr env);
void sonf_replace_var_normalize_memoize(MarvoEnv_ptr env, PslNode_ptr key, PslNode_ptr value);
PslNode_ptr sonf_replace_var_normalize_memoized(MarvoEnv_ptr env, PslNode_ptr key);

// ---- Rewriting ----------------------------------------------------------------
// The normal form of a SERE: counted stars expanded, then passes until one
// changes nothing; the star-count-free SERE is memoised to the result.
// Counts that are not numbers of 0 or more, and repetitions beyond
// kSereExpansionBound elements, are reported through the error manager.
PslNode_ptr PSL_rewrite_sere(MarvoEnv_ptr env, PslNode_ptr sere);
// One pass; sets *changed when a rule fired (never clears it). Null in,
// null out.
PslNode_ptr PSL_sere_rewrite_1(MarvoEnv_ptr env, PslNode_ptr sere, bool* changed);
// The SERE with every counted star r[*n] and r[*lo:hi] expanded into
// concatenations of copies (and an or of the alternatives for a range).
PslNode_ptr psl_node_sere_remove_star_count(NodeMgr_ptr nodemgr, PslNode_ptr sere);

// ---- Length and emptiness ------------------------------------------------------
// The length in cycles of every word the SERE matches, -1 when not fixed.
int psl_sere_compute_length(MarvoEnv_ptr env, PslNode_ptr sere);
// Whether the SERE matches the empty word.
bool psl_sere_contain_empty(PslNode_ptr sere);

// ---- Structural operations ------------------------------------------------------
// The leftmost (rightmost) boolean element along the concatenation and
// fusion spine, null when the spine ends elsewhere.
PslNode_ptr psl_node_sere_get_leftmost(PslNode_ptr r);
PslNode_ptr psl_node_sere_get_rightmost(PslNode_ptr r);
// The first propositional star down the left spine, null when none.
PslNode_ptr psl_node_sere_get_leftmost_prop_star(PslNode_ptr r);
// -1 when r is element itself; otherwise the kind (concatenation or fusion)
// of the spine node whose left (leftward) or right child is element; 0 when
// the spine does not reach it.
int PSL_sere_rewrite_1_get_op(PslNode_ptr r, PslNode_ptr element, bool leftward);
// r without element at the end of its spine; null when r is element.
PslNode_ptr psl_node_prune_date07(NodeMgr_ptr nodemgr, PslNode_ptr r, PslNode_ptr element, bool leftward);
// Whether the spine of r (through braces, concatenations and fusions)
// ends at a boolean element, a free propositional star, or a propositional
// [+] repetition.
bool PSL_sere_rewrite_1_is_concat_fusion(PslNode_ptr r, bool leftward);
bool PSL_sere_rewrite_1_is_concat_fusion_prop_star(PslNode_ptr r, bool leftward);
bool PSL_sere_rewrite_1_is_concat_fusion_prop_plus(PslNode_ptr r, bool leftward);
// Whether r equals element followed (preceded) by the pruned rest joined by
// the bottom operator of the spine: mixing ';' and ':' along the spine
// re-associates only over parts that cannot match the empty word.
bool psl_sere_peel_is_sound(PslNode_ptr r, PslNode_ptr element, bool leftward);

// ---- Simplifying boolean builders -----------------------------------------------
PslNode_ptr Psl_make_not(NodeMgr_ptr nodemgr, PslNode_ptr a);
PslNode_ptr Psl_make_and(NodeMgr_ptr nodemgr, PslNode_ptr a, PslNode_ptr b);
PslNode_ptr Psl_make_or(NodeMgr_ptr nodemgr, PslNode_ptr a, PslNode_ptr b);
PslNode_ptr Psl_make_imply(NodeMgr_ptr nodemgr, PslNode_ptr a, PslNode_ptr b);
// IMPLIES: as Psl_make_imply; any other operator: as Psl_make_and.
PslNode_ptr Psl_make_imply_or_and(NodeMgr_ptr nodemgr, int op, PslNode_ptr a, PslNode_ptr b);

// Prints a PSL node with printer to file; the printer's result.
bool PslNode_print(std::FILE* file, MasterPrinter_ptr printer, PslNode_ptr node);

#endif
