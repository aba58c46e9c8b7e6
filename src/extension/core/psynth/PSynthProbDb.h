// The environment's problem databases of the problems declared in models:
// typed accessors over the problem database for parameter-synthesis and
// KLTL problems, and the compilation of the flattened declarations of the
// flat hierarchy into them. Names are unique per accessor.
#ifndef TELD_EXTENSION_CORE_PSYNTH_PSYNTHPROBDB_H
#define TELD_EXTENSION_CORE_PSYNTH_PSYNTHPROBDB_H

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/prob/ProblemDb.h"
#include "extension/core/kltl/KltlProblem.h"
#include "extension/core/psynth/PSynthProblem.h"

#define PSYNTH_PROB_DBA_KEY "_PSynthProblem_DBA"
#define KLTL_PROB_DBA_KEY "_KltlProblem_DBA"

typedef ProblemDbAccessor_ptr PSynthProbDbAccessor_ptr;
typedef ProblemDbAccessor_ptr KltlProbDbAccessor_ptr;

// Views of db on the problems tagged "_tags_psynth_problem" ("_tags_kltl_
// problem"), whose print heads the list with their count.
PSynthProbDbAccessor_ptr PSynthProbDbAccessor_create(ProblemDb_ptr db);
void PSynthProbDbAccessor_destroy(PSynthProbDbAccessor_ptr self);
// -1 when a problem of the name is seen already (the problem stays the
// caller's); otherwise the database takes it, tagged, and its index.
int PSynthProbDbAccessor_add(PSynthProbDbAccessor_ptr self, PSynthProblem_ptr problem);
// Exactly one declaration text (what follows "PARSYNTH" in a model),
// parsed, flattened in st, compiled and added; its index or -1 (after a
// message).
int PSynthProbDbAccessor_parse_and_add(PSynthProbDbAccessor_ptr self, SymbTable_ptr st, const char* text);
void PSynthProbDbAccessor_print(PSynthProbDbAccessor_ptr self, OStream_ptr stream);
int PSynthProbDbAccessor_index_from_problem_name(PSynthProbDbAccessor_ptr self, node_ptr name);

KltlProbDbAccessor_ptr KltlProbDbAccessor_create(ProblemDb_ptr db);
void KltlProbDbAccessor_destroy(KltlProbDbAccessor_ptr self);
int KltlProbDbAccessor_add(KltlProbDbAccessor_ptr self, KltlProblem_ptr problem);
// Nothing is parsed: 0.
int KltlProbDbAccessor_parse_and_add(KltlProbDbAccessor_ptr self, SymbTable_ptr st, const char* text);
void KltlProbDbAccessor_print(KltlProbDbAccessor_ptr self, OStream_ptr stream);
int KltlProbDbAccessor_index_from_problem_name(KltlProbDbAccessor_ptr self, node_ptr name);

// A problem from a flattened declaration (the problem body, in its
// context); null after a report of the problem's error (two optimisation
// or two monotonicity options). The problem owns its new property.
PSynthProblem_ptr PSynthCompile_create_from_ast(MarvoEnv_ptr env, node_ptr context, node_ptr body);
KltlProblem_ptr KltlCompile_create_from_ast(MarvoEnv_ptr env, node_ptr context, node_ptr name, node_ptr body);
// Every declaration of the environment's flat hierarchy, flattened,
// compiled, checked and added in order; 0, or 1 at the first failure (the
// problems added before it stay).
int PSynthCompile_AndUpdateDatabase(MarvoEnv_ptr env);
int KltlCompile_AndUpdateDatabase(MarvoEnv_ptr env);

#endif
