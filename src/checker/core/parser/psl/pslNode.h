// PSL properties as node trees.
//
// A PslNode is an ordinary hash-consed node seen through PSL eyes: the PSL
// operators have kinds of their own (1001 to 1061), while constants,
// identifiers, boolean, arithmetic and CTL operators keep their core kinds.
// This header holds the kinds, the shapes' constructors and accessors, the
// classification predicates, the operator conversions between grammar
// tokens, PSL kinds and core kinds, and the conversion of a property into a
// core LTL or CTL formula (with the elimination of SEREs).
#ifndef TELD_CHECKER_CORE_PARSER_PSL_PSLNODE_H
#define TELD_CHECKER_CORE_PARSER_PSL_PSLNODE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

typedef node_ptr PslNode_ptr;
typedef int PslOp;

enum PslKind {
  PSL_SERE_BRACES = 1001,
  PSL_SERE_CONCAT = 1002,
  PSL_SERE_FUSION = 1003,
  PSL_SERE_COMPOUND = 1004,
  PSL_SERE_REPEAT = 1005,
  PSL_WORD_CONCAT = 1006,
  PSL_REPLICATED = 1007,
  PSL_INFINITY = 1008,
  PSL_FORALL = 1009,
  PSL_FORANY = 1010,
  PSL_SUFFIX_OVERLAP = 1011,
  PSL_SUFFIX_DIAMOND = 1012,
  PSL_SUFFIX_NEXT = 1013,
  PSL_ALWAYS = 1014,
  PSL_NEVER = 1015,
  PSL_EVENTUALLY_S = 1016,
  PSL_WITHIN_S = 1017,
  PSL_WITHIN = 1018,
  PSL_WITHIN_SU = 1019,
  PSL_WITHIN_U = 1020,
  PSL_WHILENOT_S = 1021,
  PSL_WHILENOT = 1022,
  PSL_WHILENOT_SU = 1023,
  PSL_WHILENOT_U = 1024,
  PSL_NEXT_EVENT_A_S = 1025,
  PSL_NEXT_EVENT_A = 1026,
  PSL_NEXT_EVENT_E_S = 1027,
  PSL_NEXT_EVENT_E = 1028,
  PSL_NEXT_EVENT_S = 1029,
  PSL_NEXT_EVENT = 1030,
  PSL_NEXT_A_S = 1031,
  PSL_NEXT_E_S = 1032,
  PSL_NEXT_A = 1033,
  PSL_NEXT_E = 1034,
  PSL_NEXT_S = 1035,
  PSL_NEXT = 1036,
  PSL_BEFORE_S = 1037,
  PSL_BEFORE = 1038,
  PSL_BEFORE_SU = 1039,
  PSL_BEFORE_U = 1040,
  PSL_UNTIL_S = 1041,
  PSL_UNTIL = 1042,
  PSL_UNTIL_SU = 1043,
  PSL_UNTIL_U = 1044,
  PSL_ABORT = 1045,
  PSL_X_S = 1046,
  PSL_X = 1047,
  PSL_W = 1048,
  PSL_DOUBLE_BAR = 1049,
  PSL_DOUBLE_AMPERSAND = 1050,
  PSL_OR = 1051,
  PSL_CARET = 1052,
  PSL_REPEAT_STAR = 1053,
  PSL_REPEAT_EQUAL = 1054,
  PSL_REPEAT_GOTO = 1055,
  PSL_REPEAT_PLUS = 1056,
  PSL_TILDE = 1057,
  PSL_DOUBLE_EQUAL = 1058,
  PSL_RANGE = 1059,
  PSL_ITE = 1060,
  PSL_SELECT = 1061,
};

// Conversion types of psl_conv_op.
enum PslOpConvType {
  TOK2PSL = 0,  // grammar token -> the kind the grammar builds
  TOK2SMV = 1,  // grammar token -> core kind
  PSL2SMV = 2,  // node kind -> core kind (-1 when none)
  PSL2PSL = 3,  // node kind -> itself (known kinds only)
  PSL2TOK = 4,  // node kind -> grammar token
};

// ---- Views -------------------------------------------------------------------
inline PslNode_ptr PslNode_convert_from_node_ptr(node_ptr n) { return n; }
inline node_ptr PslNode_convert_to_node_ptr(PslNode_ptr n) { return n; }

// ---- Construction (hash-consed unless stated) ------------------------------
// The keyword or symbol of a PSL temporal, suffix or binary operator as
// written ("always", "until!_", "|->", "&&"); null for other kinds.
const char* psl_op_name(PslOp op);
PslNode_ptr psl_new_node(NodeMgr_ptr nodemgr, PslOp kind, PslNode_ptr left, PslNode_ptr right);
PslNode_ptr PslNode_new_context(NodeMgr_ptr nodemgr, PslNode_ptr context, PslNode_ptr expr);
PslNode_ptr psl_node_make_true(NodeMgr_ptr nodemgr);
PslNode_ptr psl_node_make_false(NodeMgr_ptr nodemgr);
PslNode_ptr psl_node_make_number(NodeMgr_ptr nodemgr, int value);
PslNode_ptr psl_node_make_case(NodeMgr_ptr nodemgr, PslNode_ptr cond, PslNode_ptr then, PslNode_ptr rest);
// FAILURE(COLON(unique string of message, kind), null); needs the
// environment's string manager.
PslNode_ptr psl_node_make_failure(NodeMgr_ptr nodemgr, const char* message, int kind);
PslNode_ptr psl_node_make_sere_propositional(NodeMgr_ptr nodemgr, PslNode_ptr expr);
PslNode_ptr psl_node_make_sere_concat(NodeMgr_ptr nodemgr, PslNode_ptr a, PslNode_ptr b);
PslNode_ptr psl_node_make_sere_star(NodeMgr_ptr nodemgr, PslNode_ptr sere);
PslNode_ptr psl_node_make_sere_compound(NodeMgr_ptr nodemgr, PslNode_ptr a, PslOp op, PslNode_ptr b);
PslNode_ptr psl_node_make_sere_2ampersand(NodeMgr_ptr nodemgr, PslNode_ptr a, PslNode_ptr b);
PslNode_ptr psl_node_make_extended_next(NodeMgr_ptr nodemgr, PslOp op, PslNode_ptr expr, PslNode_ptr when,
                                        PslNode_ptr cond);
PslNode_ptr psl_node_make_cons(NodeMgr_ptr nodemgr, PslNode_ptr element, PslNode_ptr rest);
// A fresh cell (may be changed and reversed in place).
PslNode_ptr psl_node_make_cons_new(NodeMgr_ptr nodemgr, PslNode_ptr element, PslNode_ptr rest);
void psl_node_set_left(PslNode_ptr n, PslNode_ptr left);
void psl_node_set_right(PslNode_ptr n, PslNode_ptr right);
PslNode_ptr psl_node_cons_reverse(PslNode_ptr list);

// ---- Accessors --------------------------------------------------------------
PslOp psl_node_get_op(PslNode_ptr n);
PslNode_ptr psl_node_get_left(PslNode_ptr n);
PslNode_ptr psl_node_get_right(PslNode_ptr n);

PslNode_ptr psl_node_sere_propositional_get_expr(PslNode_ptr e);
PslNode_ptr psl_node_sere_compound_get_left(PslNode_ptr e);
PslNode_ptr psl_node_sere_compound_get_right(PslNode_ptr e);
PslNode_ptr psl_node_sere_repeated_get_expr(PslNode_ptr e);
PslNode_ptr do_psl_node_sere_repeated_get_expr(PslNode_ptr e);
PslNode_ptr psl_node_sere_star_get_starred(PslNode_ptr e);
PslOp psl_node_sere_repeated_get_op(PslNode_ptr e);
PslNode_ptr psl_node_sere_star_get_count(PslNode_ptr e);
PslNode_ptr psl_node_sere_repeated_get_count(PslNode_ptr e);
PslNode_ptr psl_node_suffix_implication_get_premise(PslNode_ptr e);
PslNode_ptr psl_node_suffix_implication_get_consequence(PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_get_left(PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_get_right(PslNode_ptr e);
PslNode_ptr psl_node_sere_fusion_get_left(PslNode_ptr e);
PslNode_ptr psl_node_sere_fusion_get_right(PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_get_leftmost(PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_get_rightmost(PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_cut_leftmost(NodeMgr_ptr nodemgr, PslNode_ptr e);
PslNode_ptr psl_node_cons_get_element(PslNode_ptr e);
PslNode_ptr psl_node_cons_get_next(PslNode_ptr e);
PslNode_ptr psl_node_get_ite_cond(PslNode_ptr e);
PslNode_ptr psl_node_get_ite_then(PslNode_ptr e);
PslNode_ptr psl_node_get_ite_else(PslNode_ptr e);
PslNode_ptr psl_node_get_case_cond(PslNode_ptr e);
PslNode_ptr psl_node_get_case_then(PslNode_ptr e);
PslNode_ptr psl_node_get_case_next(PslNode_ptr e);
PslNode_ptr psl_node_range_get_low(PslNode_ptr e);
PslNode_ptr psl_node_range_get_high(PslNode_ptr e);
int psl_node_number_get_value(PslNode_ptr e);
PslNode_ptr psl_node_extended_next_get_expr(PslNode_ptr e);
PslNode_ptr psl_node_extended_next_get_when(PslNode_ptr e);
PslNode_ptr psl_node_extended_next_get_condition(PslNode_ptr e);
PslNode_ptr psl_node_repl_prop_get_replicator(PslNode_ptr e);
PslNode_ptr psl_node_repl_prop_get_property(PslNode_ptr e);
PslNode_ptr psl_node_get_replicator_id(PslNode_ptr e);
PslNode_ptr psl_node_get_replicator_range(PslNode_ptr e);
PslNode_ptr psl_node_get_replicator_value_set(PslNode_ptr e);
// AND for forall, OR for forany.
PslOp psl_node_get_replicator_join_op(PslNode_ptr e);
PslNode_ptr psl_node_get_context_context(PslNode_ptr e);
PslNode_ptr psl_node_get_context_expression(PslNode_ptr e);

// ---- Kind tests (false for null unless stated) --------------------------------
bool psl_node_is_sere(PslNode_ptr e);  // kinds 1001 to 1005
bool psl_node_is_sere_compound_binary(PslNode_ptr e);
bool psl_node_sere_is_2ampersand(PslNode_ptr e);
bool psl_node_sere_is_or(PslNode_ptr e);
bool psl_node_sere_is_concat(PslNode_ptr e);
bool psl_node_sere_is_fusion(PslNode_ptr e);
bool psl_node_sere_is_repeated(PslNode_ptr e);
bool psl_node_sere_is_star(PslNode_ptr e);
bool psl_node_sere_is_plus(PslNode_ptr e);
bool psl_node_sere_is_standalone_star(PslNode_ptr e);
bool psl_node_sere_is_standalone_plus(PslNode_ptr e);
bool psl_node_sere_is_star_count(PslNode_ptr e);
bool psl_node_sere_is_concat_fusion(PslNode_ptr e);
bool psl_node_sere_is_concat_fusion_holes_free(PslNode_ptr e);
bool psl_node_sere_is_concat_holes_free(PslNode_ptr e);
bool psl_node_is_suffix_implication(PslNode_ptr e);
bool psl_node_is_suffix_implication_weak(PslNode_ptr e);
bool psl_node_is_suffix_implication_strong(PslNode_ptr e);
bool psl_node_is_cons(PslNode_ptr e);
bool psl_node_is_number(PslNode_ptr e);
bool psl_node_is_range(PslNode_ptr e);
bool psl_node_is_boolean_type(PslNode_ptr e);
bool psl_node_is_infinite(PslNode_ptr e);
bool psl_node_is_repl_prop(PslNode_ptr e);
bool psl_node_is_word_number(PslNode_ptr e);
bool psl_node_is_ite(PslNode_ptr e);
bool psl_node_is_case(PslNode_ptr e);
bool psl_node_is_extended_next(PslNode_ptr e);
bool psl_node_is_replicator(PslNode_ptr e);
bool psl_node_is_leaf(PslNode_ptr e);  // true for null
bool psl_node_is_id(PslNode_ptr e);
bool psl_node_is_num_equal(PslNode_ptr a, PslNode_ptr b);
bool psl_node_sere_is_propositional(PslNode_ptr e);
bool psl_node_sere_is_trans_propositional(PslNode_ptr e);
bool psl_node_is_propstar(PslNode_ptr e);
// Holes left by the repetition rewrites: {e U! e} and {F! _}.
bool psl_node_is_hole(PslNode_ptr e);

// ---- Classification -----------------------------------------------------------
bool PslNode_is_propositional(PslNode_ptr e);
bool PslNode_is_trans_propositional(PslNode_ptr e);
bool PslNode_propositional_contains_next(PslNode_ptr e);
bool PslNode_is_obe(PslNode_ptr e);
bool PslNode_is_ltl(PslNode_ptr e);
// Whether the conversion can turn e into a core formula; prints the reason
// on the error stream when it cannot. Raises the expected-number error for
// counts and bounds that are not numbers.
bool PslNode_is_handled_psl(MarvoEnv_ptr env, PslNode_ptr e);
bool psl_node_is_handled_sere(MarvoEnv_ptr env, PslNode_ptr e, bool toplevel);
bool psl_node_is_handled_star(MarvoEnv_ptr env, PslNode_ptr e, bool toplevel);
bool psl_node_is_emptystar_free(PslNode_ptr e);
bool psl_node_is_star_free(PslNode_ptr e);
bool psl_node_is_unbound_star_free(MarvoEnv_ptr env, PslNode_ptr e);

// ---- Helpers --------------------------------------------------------------------
bool psl_node_is_id_equal(PslNode_ptr a, PslNode_ptr b);
bool psl_node_is_equal(PslNode_ptr a, PslNode_ptr b);
PslNode_ptr psl_node_prune(NodeMgr_ptr nodemgr, PslNode_ptr tree, PslNode_ptr branch);
// The number of values of a replicator, counted without making any: a
// range its span, boolean and a boolean value two, any other value one.
long long psl_node_replicator_value_count(PslNode_ptr rep);
// The values of a replicator as a fresh cons list in the order of its
// value set; the caller frees the cells (free_list).
PslNode_ptr psl_node_get_replicator_normalized_value_set(MarvoEnv_ptr env, PslNode_ptr rep);
PslNode_ptr psl_node_context_to_main_context(NodeMgr_ptr nodemgr, PslNode_ptr context);

// ---- Conversions ------------------------------------------------------------------
PslOp psl_conv_op(MarvoEnv_ptr env, PslOpConvType type, PslOp op);
PslNode_ptr PslNode_convert_psl_to_core(MarvoEnv_ptr env, PslNode_ptr expr);
PslNode_ptr PslNode_remove_forall_replicators(MarvoEnv_ptr env, PslNode_ptr expr);
PslNode_ptr PslNode_pslobe2ctl(MarvoEnv_ptr env, PslNode_ptr expr, PslOpConvType type);
PslNode_ptr PslNode_pslltl2ltl(MarvoEnv_ptr env, PslNode_ptr expr, PslOpConvType type);
PslNode_ptr PslNode_convert_id(MarvoEnv_ptr env, PslNode_ptr id, PslOpConvType type);
PslNode_ptr psl_node_expand_replicator(MarvoEnv_ptr env, PslNode_ptr rep, PslNode_ptr wff, PslOp join);
PslNode_ptr psl_node_subst_id(MarvoEnv_ptr env, PslNode_ptr expr, PslNode_ptr id, PslNode_ptr value, bool allow);
PslNode_ptr psl_node_expand_next_event(MarvoEnv_ptr env, PslOp op, PslNode_ptr f, PslNode_ptr b, PslOpConvType type);

// ---- SERE elimination ------------------------------------------------------------
// The formula of the LTL subset equivalent to a handled property that still
// holds SEREs or suffix implications.
PslNode_ptr PslNode_remove_sere(MarvoEnv_ptr env, PslNode_ptr e);

#endif
