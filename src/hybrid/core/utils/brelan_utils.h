// Utilities the hybrid layer shares: its reserved names (the time, delta,
// event and global time symbols and the event values, read from the layer's
// options at every use) and the variables built from them, fresh symbols
// and layers, exact rational constants and their conversions,
// synchronisation vectors and the SMT encoders of its models.
#ifndef TELD_HYBRID_CORE_UTILS_BRELAN_UTILS_H
#define TELD_HYBRID_CORE_UTILS_BRELAN_UTILS_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/node/node.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

#define BRELAN_OPT_TIME_SYMBOL "brelan_time_symbol"
#define BRELAN_OPT_DELTA_SYMBOL "brelan_delta_symbol"
#define BRELAN_OPT_EVENT_SYMBOL "brelan_event_symbol"
#define BRELAN_OPT_GLOBAL_TIME "brelan_global_time"
#define BRELAN_OPT_NOT_TIME_EVENT_VALUE "brelan_not_time_event_value"
#define BRELAN_OPT_TIME_EVENT_VALUE "brelan_time_event_value"
#define BRELAN_OPT_STUTTER_EVENT_VALUE "brelan_stutter_event_value"

// Each getter is the interned ATOM of its option's text; while the hybrid
// layer has not registered the option, of the option's default: "time",
// "delta", "EVENT", "global_time_event", "timed", "discrete", "stutter".
node_ptr brelan_utils_get_time_symbol(MarvoEnv_ptr env);
node_ptr brelan_utils_get_delta_symbol(MarvoEnv_ptr env);
node_ptr brelan_utils_get_event_symbol(MarvoEnv_ptr env);
node_ptr brelan_utils_get_global_time_symbol(MarvoEnv_ptr env);
node_ptr brelan_utils_get_time_event_value(MarvoEnv_ptr env);
node_ptr brelan_utils_get_not_time_event_value(MarvoEnv_ptr env);
node_ptr brelan_utils_get_stutter_event_value(MarvoEnv_ptr env);

// Set the option (registered with its default first when the hybrid layer
// has not done it yet).
void brelan_utils_set_stutter_event_value(MarvoEnv_ptr env, const char* text);
void brelan_utils_set_time_symbol(MarvoEnv_ptr env, const char* text);
void brelan_utils_set_delta_symbol(MarvoEnv_ptr env, const char* text);

// context.time, context.delta and context.EVENT (with the configured
// symbols); the bare symbol for the main process (context Nil).
node_ptr brelan_utils_get_time_var(MarvoEnv_ptr env, node_ptr context);
node_ptr brelan_utils_get_delta_var(MarvoEnv_ptr env, node_ptr context);
node_ptr brelan_utils_get_event_var(MarvoEnv_ptr env, node_ptr context);
node_ptr brelan_utils_get_event_var_from_symbol(MarvoEnv_ptr env, node_ptr context, node_ptr symbol);
// EQUAL(context.event_symbol, value).
node_ptr brelan_utils_get_event_eq(MarvoEnv_ptr env, node_ptr context, node_ptr event_symbol, node_ptr value);

// context.name for the first name base, base1, base2, ... that the table
// does not declare and that no layer of `layers` (null-terminated, may be
// null) holds.
node_ptr brelan_utils_get_fresh_symbol(SymbTable_ptr table, node_ptr context, const char* base);
node_ptr brelan_utils_get_fresh_symbol_layers(SymbTable_ptr table, SymbLayer_ptr* layers, node_ptr context,
                                              const char* base);
// A new layer named base_0, base_1, ... (the first name the table lacks).
SymbLayer_ptr brelan_utils_get_new_layer(SymbTable_ptr table, const char* base, LayerInsertPolicy policy);
// The layer of that name, created (and added to the class when one is
// named) when the table lacks it.
SymbLayer_ptr brelan_utils_get_or_create_layer(SymbTable_ptr table, const char* name, LayerInsertPolicy policy,
                                               const char* layer_class);

// The rational constant numerator/denominator as a fraction node "f'n/d"
// over the decimal digits (leading zeros dropped), never reduced: a zero
// numerator gives f'0/1; otherwise the sign of each text is taken off and
// the fraction is negated when exactly one of them was negative. A zero
// denominator is an error of the call.
node_ptr brelan_utils_num_frac(ExprMgr_ptr exprs, const char* numerator, const char* denominator);

// The sign of a constant expression as the encoder decides it: 0 when it
// normalises e = 0/1 to TRUE, -1 when it normalises e < 0/1 to TRUE, else 1
// (so an expression the encoder cannot decide counts as non-zero).
int brelan_utils_compare_node_num_zero(ZoltEnc_ptr enc, node_ptr e);

// The value of a constant as the rational constant with the same value.
node_ptr brelan_utils_num_frac_from_node(ExprMgr_ptr exprs, node_ptr number);
// The decimal texts of the numerator and denominator of a constant
// (NUMBER, NUMBER_REAL, NUMBER_FRAC or UMINUS of one; normalised through
// enc first when it is given), new strings the caller frees: 12.50 gives
// 1250 over 100, a negative value a numerator with a leading "-". Any other
// node is an internal error.
void brelan_utils_get_num_den_from_node(MarvoEnv_ptr env, ZoltEnc_ptr enc, node_ptr number, char** numerator,
                                        char** denominator);
double brelan_utils_node_to_double(MarvoEnv_ptr env, ZoltEnc_ptr enc, node_ptr number);
// The exact value of x as a rational constant (UMINUS of one when x is
// negative); a value that is not finite is an error of the call.
node_ptr brelan_utils_double_to_node(MarvoEnv_ptr env, double x);
node_ptr brelan_utils_divide(ExprMgr_ptr exprs, node_ptr a, node_ptr b);
// The decimal text of n, a new string.
char* brelan_utils_int2str(int n);

// A synchronisation vector is an Olist of Olists of Pairs (process name,
// constraint). The copy has new lists and pairs over the same nodes.
Olist_ptr brelan_utils_copy_sync_vector(Olist_ptr vector);
void brelan_utils_destroy_sync_vector(Olist_ptr vector);

// ---- Symbols and formulas ----

// Whether the variable is a state variable; for a variable array, whether
// its first element (recursively) is.
bool brelan_utils_var_needs_fc(SymbTable_ptr table, node_ptr var);
// The type of the variable, or of the first element of a variable array
// (recursively).
SymbType_ptr brelan_utils_get_innermost_type(SymbTable_ptr table, node_ptr var);
// Whether some member of the set is a variable whose type pred accepts.
bool brelan_utils_set_has_vars_of_type(SymbTable_ptr table, Set_t set, bool (*pred)(const SymbType_ptr type));
// Appends to out every element name array[i] of a variable array, lower
// to upper bound, nested arrays expanded.
void brelan_utils_expand_array(SymbTable_ptr table, node_ptr array, NodeList_ptr out);
// The frame condition of var: next(var) <-> var for a boolean, next(var) =
// var for the other scalar kinds, the conjunction of its elements' for a
// variable array. The type is that of context.var when contextualise is
// set. A word of width 1 and any other type are internal errors.
node_ptr brelan_utils_create_fc(node_ptr var, node_ptr context, bool contextualise, SymbTable_ptr table);
// The conjunction of the frame conditions of the set; with a guard,
// guard -> conjunction unless the conjunction is TRUE.
node_ptr brelan_utils_create_fc_from_set(node_ptr context, bool contextualise, SymbTable_ptr table, Set_t set,
                                         node_ptr guard);
// Over the variables of the set, the conjunction of the equalities of the
// variable at time a and at time b.
node_ptr brelan_utils_encode_var_eq_set(MarvoEnv_ptr env, Set_t set, int time_a, int time_b);
// FALSE or (expr = v) for every member v, in set order.
node_ptr brelan_utils_gen_disj_eq_var(MarvoEnv_ptr env, node_ptr expr, Set_t set);
// expr with every atomic sub-expression that is a key of table replaced by
// its value; expr itself when there is nothing to replace.
node_ptr brelan_utils_replace_expr(MarvoEnv_ptr env, node_ptr expr, hash_ptr table);
// expr with ATTIME(e, t) renumbered to ATTIME(e, m - 1), m the map's value
// for t + 1, where m - 1 is not negative.
node_ptr brelan_utils_retime_expr(MarvoEnv_ptr env, node_ptr expr, hash_ptr time_map);
// expr with the names in context put at time depth (one more under each
// next, which then goes).
node_ptr brelan_utils_expr_attime_context(MarvoEnv_ptr env, node_ptr expr, node_ptr context, int depth);
// a1 -> (a2 -> ... -> r) as the conjunction over the conjuncts c of r of
// (a1 & a2 & ...) -> c; any other expression unchanged.
node_ptr brelan_utils_push_implications(MarvoEnv_ptr env, node_ptr expr);
// Every normalised element of the cons list entered in table with value 1.
void brelan_utils_add_cont_var_hash(MarvoEnv_ptr env, hash_ptr table, node_ptr list);
// A new flat hierarchy on the same table sharing INIT, INVAR, TRANS, the
// input and the assignments.
FlatHierarchy_ptr brelan_utils_copy_hierarchy(FlatHierarchy_ptr hierarchy);
// The accessor's properties, in database order, in front of the
// hierarchy's LTLSPEC, INVARSPEC and SPEC lists.
void brelan_utils_copy_prop_to_hierarchy(MarvoEnv_ptr env, PropDbAccessor_ptr db, FlatHierarchy_ptr hierarchy);

// An enumeration type of the values of a SCALAR node, each value declared
// a constant of layer "model" when the table has no such constant yet.
SymbType_ptr brelan_utils_create_scalar_type(SymbTable_ptr table, node_ptr enumeration);
// Whether expr, flattened in context and wrapped as a statement of the
// given kind (LTLSPEC, INVARSPEC, SPEC, ...), is well typed.
bool brelan_utils_type_check(SymbTable_ptr table, node_ptr expr, node_ptr context, int kind);
// Declares every function of the table in the layer, with its context and
// a copy of its type.
void brelan_utils_copy_functions(SymbTable_ptr table, SymbLayer_ptr layer);
// expr with its equivalences inlined.
node_ptr brelan_utils_inline_expr(SymbTable_ptr table, node_ptr expr);
// The encoder's bit-masked untimed normal form of expr, inlined.
node_ptr brelan_utils_inline_untimed_expr_with_bits(ZoltEnc_ptr enc, node_ptr expr);
// expr with the equalities between a variable that has an entry in domains
// (a Set of allowed values) and a constant outside that set made FALSE.
node_ptr brelan_utils_simplify_formula(SymbTable_ptr table, hash_ptr domains, node_ptr expr);
// Adds to the hierarchy's variable set the constants and variables its
// INIT, INVAR and TRANS use, the left-hand variables of the assignments of
// its first context, and the members of set (may be empty).
void brelan_utils_declare_hierarchy_vars(MarvoEnv_ptr env, FlatHierarchy_ptr hierarchy, Set_t set);
// Writes the FSM as a flat model over the named layers (null-terminated),
// with the accessor's properties when one is given.
void brelan_utils_print_sexpfsm_with_properties(MarvoEnv_ptr env, SymbTable_ptr table, const char** layer_names,
                                                SexpFsm_ptr fsm, std::FILE* file, PropDbAccessor_ptr db);
// The same over every layer of the FSM's table, without properties.
void brelan_utils_print_sexpfsm(SexpFsm_ptr fsm, std::FILE* file);
// The index of a new property of the kind added through the accessor, or
// -1; an ill-typed property without a kind is reported on the error
// stream.
int brelan_utils_prop_db_create_and_add(MarvoEnv_ptr env, PropDbAccessor_ptr db, SymbTable_ptr table, node_ptr expr,
                                        PropType kind);

// expr with every comparison l OP r rewritten as n OP 0, where n/d is the
// fraction form of l - r and d a constant (normalised through enc); n is
// negated when d is negative, so the comparison keeps its truth value.
// allow_var_denominators asks for what is not handled (an internal error);
// a denominator that is not constant, arithmetic outside a comparison and
// unknown kinds are internal errors; a zero denominator is an error of the
// call.
node_ptr brelan_utils_normalize_denominator(MarvoEnv_ptr env, ZoltEnc_ptr enc, node_ptr expr,
                                            bool allow_var_denominators);

// ---- Encodings and the SMT solver ----

// An SMT encoder over bdd_enc with the hybrid layer's solver options
// (model generation, unsat cores and interpolation as asked); with
// trace_calls its solver calls are recorded in trace_file.
ZoltEnc_ptr brelan_utils_new_menc(BddEnc_ptr bdd_enc, bool unsat_cores, bool interpolation, bool trace_calls,
                                  const char* trace_file);
// An SMT encoder over new boolean and BDD encodings of the table, every
// layer not named "*_bool" committed to both.
ZoltEnc_ptr brelan_utils_create_all_enc(SymbTable_ptr table, bool unsat_cores, bool interpolation, bool trace_calls,
                                        const char* trace_file);
// Destroys an encoder made by brelan_utils_create_all_enc and the
// encodings beneath it, each after its layers are removed.
void brelan_utils_destroy_all_enc(ZoltEnc_ptr enc);
// Commits every layer of the table whose name does not end in "_bool"
// (only those not committed yet when only_absent); removes every layer
// (only those committed when only_present).
void brelan_utils_commit_all_st_layers(BaseEnc_ptr enc, SymbTable_ptr table, bool only_absent);
void brelan_utils_remove_all_st_layers(BaseEnc_ptr enc, SymbTable_ptr table, bool only_present);
// The environment's boolean, BDD and SMT encodings of layer "model" (each
// made when missing) with an SMT evaluator for traces; and the layer's
// removal from the three.
void brelan_utils_init_encodings(MarvoEnv_ptr env);
void brelan_utils_deinit_encodings(MarvoEnv_ptr env);
// Resets the encoder's solver instance.
void brelan_utils_reset_menc(ZoltEnc_ptr enc);
// TRUE and the unsat core (or the asserted formulas) of the last check,
// as timed expressions. A core or list the solver cannot give is an error
// of the call with the solver's message.
node_ptr brelan_utils_get_unsat_core(ZoltEnc_ptr enc);
node_ptr brelan_utils_get_asserted_formulas(ZoltEnc_ptr enc);
// The same as brelan_utils_get_asserted_formulas, TRUE when there are none.
node_ptr brelan_utils_get_asserted_expr(ZoltEnc_ptr enc);
// Writes prefix, the SMT-LIB 1 or 2 text of expr and suffix (either may
// be null) into file_name; returns a copy of the name the caller frees,
// or null (with an error message) when the file cannot be written.
char* brelan_utils_dump_smt_problem(ZoltEnc_ptr enc, node_ptr expr, const char* file_name, bool smtlib1,
                                    const char* prefix, const char* suffix);

// ---- RAHD problems ----

// expr in the kinds the RAHD printer writes: a bit (also at a time) b
// becomes b = 1, not b becomes b = 0, not of another name n becomes n = 0,
// not of a comparison the opposite comparison; failures and arrays give
// nothing; through conjunctions and disjunctions. Any other negation is
// an internal error.
node_ptr brelan_utils_expr_to_rahd(MarvoEnv_ptr env, node_ptr expr);
// Writes on declarations every constant and variable expr depends on
// (times kept) followed by a blank, and on out expr in RAHD's syntax,
// with a fresh master printer and RAHD printer "RAHD Printer"; the names
// written otherwise than as they are go, a line each ("name rahd-name"),
// to renaming when it is given. Failures are the printer's internal
// errors; the printers go on every path.
void brelan_utils_dump_rahd(MarvoEnv_ptr env, node_ptr expr, std::FILE* out, std::FILE* declarations,
                            std::FILE* renaming = nullptr);

// ---- Files and time ----

// A new empty file base<n>.ext for the first n from 0 that does not exist
// yet, created exclusively (never through a link); its name, which the
// caller frees; null when none can be made.
char* brelan_utils_get_new_file(const char* base, const char* ext);
// The rest of the stream as a new text the caller frees.
char* brelan_utils_read_stream(std::FILE* file);
// Whether text matches the extended regular expression; a pattern that
// does not compile is an internal error.
bool brelan_match_pattern(MarvoEnv_ptr env, const char* pattern, const char* text);
// The process's user CPU time in seconds.
double brelan_stats_get_time();
void brelan_stats_start_timer(double* timer);
// Replaces the start time by the time elapsed since.
void brelan_stats_stop_timer(double* timer);
void brelan_stats_print_timer(StreamMgr_ptr streams, const char* label, double seconds);
void brelan_stats_print_proc(MarvoEnv_ptr env, const char* label, int id, node_ptr name);

#endif
