// The solver's native text format: a flat model unrolled over k steps as
// declaration, definition and formula lines, the names of variables at a
// step, expressions rewritten over those names, and the declarations of
// the variables of some layers at one step.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_ZOLTRIXWRITE_H
#define TELD_EXTENSION_CORE_ZOLTRIX_ZOLTRIXWRITE_H

#include <cstdio>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// Writes the hierarchy's variables and defines at steps 0..k-1, its initial
// condition, its invariant at every step and its transition relation from
// first_trans_step on, with the predicates at every step. Either stream may
// be null and both may be the same; names1 and names2 are null-terminated
// arrays of layer names (or null), predicates a cons list (or null). layer
// receives the determinisation variables of booleanisation. A construct
// the format has no form for is a fatal report. Returns 0.
int Zoltrix_write_hierarchy(std::FILE* init_stream, std::FILE* body_stream, ZoltEnc_ptr enc, SymbLayer_ptr layer,
                            const char* const* names1, const char* const* names2, node_ptr predicates,
                            FlatHierarchy_ptr hierarchy, int first_trans_step, int k);
// The expression normalised and booleanised, written as formula lines at
// step. Returns 0.
int Zoltrix_booleanize_write_flatten_expr(std::FILE* stream, ZoltEnc_ptr enc, SymbLayer_ptr layer, node_ptr expr,
                                          int step);
// The expression written as formula lines at step as it is. Returns 0.
int Zoltrix_write_flatten_expr(std::FILE* stream, TypeChecker_ptr type_checker, node_ptr expr, int step);
// The name of var at step (ZOLTRIX_UNTIMED_CURRENT: the bare name; other
// negative steps: next(name)); a fresh string for MMfree.
char* Zoltrix_sprint_var_at_time(MarvoEnv_ptr env, node_ptr var, int step);
// The expression over the atoms of the timed names at step; null for null.
node_ptr Zoltrix_instantiate_expr_at_time(SymbTable_ptr st, node_ptr expr, int step);
// The declarations at step of the input, frozen and state variables of the
// named layers (null-terminated).
void Zoltrix_write_all_vars_in_layers(std::FILE* stream, ZoltEnc_ptr enc, const char* const* names, int step);

#endif
