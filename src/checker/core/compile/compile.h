// Compiler services over the symbol table: package state, names in
// contexts, constant numbers, chains of DEFINEs, integer casts of words,
// flattening a model into the flat hierarchy, and writing it back.
#ifndef TELD_CHECKER_CORE_COMPILE_COMPILE_H
#define TELD_CHECKER_CORE_COMPILE_COMPILE_H

#include <cstdio>

#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"

typedef struct SymbTable_TAG* SymbTable_ptr;
typedef struct SymbType_TAG* SymbType_ptr;
typedef struct MasterCompileFlattener_TAG* MasterCompileFlattener_ptr;
typedef struct SymbLayer_TAG* SymbLayer_ptr;
typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;
typedef struct HrcNode_TAG* HrcNode_ptr;
typedef struct BddEnc_TAG* BddEnc_ptr;

// ---- Package ------------------------------------------------------------------------

// Creates the build-state record (cmps), the table of node kinds that
// cannot be booleanised, and brings up the symbol-table, flattening and
// dependency packages.
void Compile_init(MarvoEnv_ptr env);
// Releases what the compiler owns in the environment (FSMs, flat
// hierarchy, tables, flattener) and the build-state record.
void Compile_quit(MarvoEnv_ptr env);
// 0 when the step has run (or counts as done), else 1 with a hint on err
// when err is not null.
int Compile_check_if_flattening_was_built(MarvoEnv_ptr env, std::FILE* err);
int Compile_check_if_encoding_was_built(MarvoEnv_ptr env, std::FILE* err);
int Compile_check_if_flat_model_was_built(MarvoEnv_ptr env, std::FILE* err, bool forced);
int Compile_check_if_bool_model_was_built(MarvoEnv_ptr env, std::FILE* err, bool forced);
int Compile_check_if_model_was_built(MarvoEnv_ptr env, std::FILE* err, bool forced);
int Compile_check_if_model_layer_is_in_bddenc(MarvoEnv_ptr env, std::FILE* err);

// ---- Contexts ------------------------------------------------------------------------

// The normalised qualified name of `name` inside `context`: a.b with c gives
// a.b.c, with x[1] a.b.x[1], with null a.b.
node_ptr CompileFlatten_concat_contexts(MarvoEnv_ptr env, node_ptr context, node_ptr name);
// The context without its last component: a.b gives a, a gives null,
// a.b[3] gives a.
node_ptr CompileFlatten_pop_context(MarvoEnv_ptr env, node_ptr context);
// CONTEXT(context, expression), hash-consed; pair is a Pair_ptr holding the
// node manager and the context (for mapping over lists of actuals).
node_ptr put_in_context(node_ptr expression, void* pair);

// ---- Numbers and chains -------------------------------------------------------------

// The number (NUMBER or word constant) the expression stands for in the
// context, or null.
node_ptr CompileFlatten_resolve_number(SymbTable_ptr st, node_ptr expression, node_ptr context);
// The expression evaluated as far as its constants allow, whatever it
// becomes.
node_ptr compile_flatten_eval_number(MasterCompileFlattener_ptr master, SymbTable_ptr st, node_ptr expression,
                                     node_ptr context);
// What a chain of DEFINEs and parameters finally stands for: a variable,
// constant, array or array DEFINE name, or the flattened expression at the
// end of the chain; a next is kept around the result.
node_ptr CompileFlatten_resolve_define_chains(SymbTable_ptr st, node_ptr expression, node_ptr context);
// NUMBER low, low + 1, ..., high as a list of found cells; null when
// high < low.
node_ptr CompileFlatten_expand_range(MarvoEnv_ptr env, int low, int high);
// The normalised values, reversed, in fresh cells keeping each cell's line.
node_ptr CompileFlatten_normalise_value_list(MarvoEnv_ptr env, node_ptr values);
node_ptr compile_flatten_normalise_value_list(MarvoEnv_ptr env, node_ptr values);

// ---- Words ----------------------------------------------------------------------------

// The integer value of the word expression w of the given word type as
// arithmetic over its bits; null for a type that is no word. Unsigned words
// of 32 bits or more and signed words over 32 bits are reported.
node_ptr compile_flatten_rewrite_word_toint_cast(MarvoEnv_ptr env, node_ptr w, SymbType_ptr type);
// (w[i:i] = 0ud1_1 ? 2^i : 0), or with test_zero w[i:i] != 0ud1_1.
node_ptr compile_flatten_build_word_toint_ith_bit_case(MarvoEnv_ptr env, node_ptr w, int i, bool test_zero);
// The report on an assignment to a bit selection (fatal).
[[noreturn]] void error_bit_selection_assignment_not_supported(MarvoEnv_ptr env, node_ptr expression);

// ---- Booleanisation ----------------------------------------------------------------

// The expression over the bits of the boolean encoding that stands for
// expr: boolean variables stay, words become words of bits (UNSIGNED_WORD,
// most significant bit first), predicates over scalars go through the
// encoding's ADDs. A set of values becomes a choice over fresh "__det_"
// variables declared in det_layer, or stays a UNION without a layer. Null
// for null. Results are memoised in the symbol table's "cbeh" tables
// (under a context) and "cbeh plain" (without), emptied when a symbol is
// removed.
node_ptr Compile_expr2bexpr(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr);
// The same for an expression of a model whose variables are booleans and
// whose sections and definitions hold only negations, conjunctions,
// equivalences, equalities and next (FlatHierarchy_is_boolean_only): their
// operands are booleanised without asking their types, with the same
// results. Other operators are typed as by Compile_expr2bexpr.
node_ptr Compile_expr2bexpr_boolean(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr);
// The result memoised for expr without a context, with the layer (null for
// none) and not under next; null when there is none.
node_ptr Compile_bexpr_memo(SymbTable_ptr st, SymbLayer_ptr det_layer, node_ptr expr);
// The same with no determinisation layer and no predicate normalisation.
node_ptr Compile_detexpr2bexpr(BddEnc_ptr enc, node_ptr expr);
// The conjunction of the booleanised members of a right-nested AND or CONS
// chain (optionally under one NEXT), walked without recursion; members
// before a FALSE one are not booleanised.
node_ptr Compile_detexpr2bexpr_list(BddEnc_ptr enc, node_ptr expr);

// Whether expr (flattened, or with CONTEXT nodes) can be booleanised: every
// variable it reaches has a finite type with a boolean encoding (words only
// without word_unbooleanizable) and no kind registered in
// "+A_booleanize_hash" occurs. memo (may be null) keeps the answers across
// calls, under the expression, its context and word_unbooleanizable.
bool Compile_is_expr_booleanizable(SymbTable_ptr st, node_ptr expr, bool word_unbooleanizable, hash_ptr memo);

// ---- Array structs -------------------------------------------------------------------

// The value of a WRITE or a constant array: the array's type (may be null),
// its bounds and its elements, element i at position i - lower.
SymbType_ptr Compile_get_internal_array_subtype(node_ptr n);
int Compile_get_internal_array_lower_bound(node_ptr n);
int Compile_get_internal_array_upper_bound(node_ptr n);
node_ptr* Compile_get_internal_array_local_array(node_ptr n);
int Compile_get_internal_array_local_array_size(node_ptr n);

// ---- Flattening -----------------------------------------------------------------------

// e written in context with every name qualified and parameters replaced by
// their actuals; DEFINEs stay names. A report met on the way is reported
// again from here (with the definitions being expanded) to the caller's
// protected region.
node_ptr Compile_FlattenSexp(SymbTable_ptr st, node_ptr e, node_ptr context);
// The same with every DEFINE replaced by its flattened body.
node_ptr Compile_FlattenSexpExpandDefine(SymbTable_ptr st, node_ptr e, node_ptr context);
// The flattened body of the define `name` (its body and context given), with
// its definitions expanded: the one the flattener keeps for the name when
// there is one, else made and kept for both.
node_ptr Compile_FlattenDefineBody(SymbTable_ptr st, node_ptr name, node_ptr body, node_ptr context);
// Whether the flattener keeps a flattened body for the define `name`, or
// is making one.
bool Compile_HasFlattenedDefineBody(SymbTable_ptr st, node_ptr name);
// Keeps flat, which the caller made as Compile_FlattenDefineBody would
// (a reader that knows its bodies' shape), as the flattened body of the
// define `name` for the flattener and the symbol table alike: both then
// answer with this one node, as after Compile_FlattenDefineBody.
void Compile_KeepFlattenedDefineBody(SymbTable_ptr st, node_ptr name, node_ptr flat);
// The definition of a qualified name (mode 0 keeps DEFINE names, 1 expands).
node_ptr Flatten_GetDefinition(SymbTable_ptr st, node_ptr name, int mode);
// Forgets what is cached of name: its module-table entry and its flattened
// DEFINE body in the environment's symbol table.
void Flatten_remove_symbol_info(MarvoEnv_ptr env, node_ptr name);

// ---- Flattening a model ------------------------------------------------------------------

// Flattens the parsed model from module main into layer "model" and a new
// flat hierarchy kept in the environment. 0 on success; 1 on failure, with
// nothing of the flattening left behind.
int CompileFlatten_flatten_duz(MarvoEnv_ptr env, bool calc_vars_constraints);
// Instantiates module_name as instance_name (null at the top) with the
// actuals into layer and post-processes the result; hrc, when not null, is
// filled alongside. The caller owns the returned hierarchy.
FlatHierarchy_ptr Compile_FlattenHierarchy(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                                           node_ptr module_name, node_ptr instance_name, node_ptr actuals,
                                           bool create_process_variables, bool calc_vars_constraints, HrcNode_ptr hrc);
// Processes, flattening of every section, the assignment table, the
// per-variable constraints, the checks and type checking of fh in place.
void Compile_ProcessHierarchy(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, FlatHierarchy_ptr fh,
                              node_ptr context, bool create_process_variables, bool calc_vars_constraints);
// Enters flattened assignments into fh's assignment table; under processes
// a next assignment is guarded by running.
void compileFlattenProcessRecur(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr assignments, node_ptr context,
                                node_ptr running, FlatHierarchy_ptr fh);

// ---- Writing a flat model ------------------------------------------------------------------

// layer_names is a null-terminated array. Each returns 0.
int Compile_WriteFlattenModel(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, const char** layer_names,
                              const char* fsm_name, FlatHierarchy_ptr fh, bool force_flattening);
int Compile_WriteFlattenFsm(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, const char** layer_names,
                            const char* fsm_name, FlatHierarchy_ptr fh, bool force_flattening);
int Compile_WriteRestrictedFlattenModel(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, const char** layer_names,
                                        const char* fsm_name, FlatHierarchy_ptr fh, bool force_flattening);
int Compile_WriteFlattenSpecs(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, FlatHierarchy_ptr fh,
                              bool force_flattening);
void Compile_print_array_define(MarvoEnv_ptr env, std::FILE* out, node_ptr expr);

// ---- Shared sub-expressions ------------------------------------------------------------------

// Counts the occurrences and depths of expr's sub-expressions into
// dag_info; returns expr's entry.
node_ptr Compile_make_dag_info(MarvoEnv_ptr env, node_ptr expr, hash_ptr dag_info);
// expr with the sub-expressions that pass the thresholds replaced by fresh
// "__expr" names, recorded in defines. Null tables leave expr as it is
// (normalised).
node_ptr Compile_convert_to_dag(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr expr, hash_ptr dag_info, hash_ptr defines);
void Compile_write_dag_defines(MarvoEnv_ptr env, std::FILE* out, hash_ptr defines);
void Compile_declare_dag_defines_in_layer(SymbLayer_ptr layer, hash_ptr defines);
// Frees every entry of both tables (either may be null) and empties them.
void Compile_destroy_dag_info(MarvoEnv_ptr env, hash_ptr dag_info, hash_ptr defines);
// The number of references answered by an existing definition since the
// last reset (process-wide).
extern int compile_dag_hits;

#endif
