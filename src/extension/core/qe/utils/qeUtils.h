// What the quantifier-elimination engines share: the variables and free
// variables of formulas, the boolean-valued test, the layers whose symbols
// the engines encode, quantified formulas written as problem files, and the
// CPU timers the engines report their time with.
#ifndef TELD_EXTENSION_CORE_QE_UTILS_QEUTILS_H
#define TELD_EXTENSION_CORE_QE_UTILS_QEUTILS_H

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"

#define QE_LAYER_NAME "qe_layer"
#define QE_LAYER_CLASS "qe_lclass"
#define QE_OUTPUT_IDX "qe.output_idx"
#define QE_OUTPUT_DIR "qe.output_dir"

// ---- Layers ------------------------------------------------------------------
const std::vector<std::string>* qe_get_layer_names(MarvoEnv_ptr env);
// Commits to the encoder each layer of the class it does not hold yet.
void qe_commit_language(MarvoEnv_ptr env, BaseEnc_ptr encoder);

// ---- Variables and formulas ----------------------------------------------------
// The variable leaves of expr (next(x), x[3] and a.b are single leaves), in
// the order first met.
Set_t qe_get_variables(MarvoEnv_ptr env, node_ptr expr);
// The free variables of a formula with quantifiers.
Set_t qe_get_free_variables(MarvoEnv_ptr env, node_ptr formula);
typedef void (*QeVariableConsumer)(void* data, node_ptr leaf);
void qe_visit_variables(MarvoEnv_ptr env, node_ptr expr, QeVariableConsumer consumer, void* data);
bool qe_is_formula(MarvoEnv_ptr env, node_ptr expr);
bool qe_is_quantifier_free_formula(MarvoEnv_ptr env, node_ptr formula);

// ---- Problem files -------------------------------------------------------------
void qe_output_init(MarvoEnv_ptr env);
void qe_output_quit(MarvoEnv_ptr env);
// EXIST over every variable of formula outside the kept set.
node_ptr qe_allsmt_to_qformula(MarvoEnv_ptr env, Set_t kept, node_ptr formula);
void qe_output_allsmt(MarvoEnv_ptr env, Set_t kept, node_ptr formula);
// Writes the formula to the next numbered file of the directory set in
// "qe.output_dir", when one is set. Files are created new: an existing
// file or a link is never written through, and the number then stays.
void qe_output_qformula(MarvoEnv_ptr env, node_ptr formula);
void qe_write_aprob_file(MarvoEnv_ptr env, node_ptr formula, std::FILE* file);

// ---- Timers (the name is also the environment key) -------------------------------
void Qe_utils_init_mtimer(MarvoEnv_ptr env, const char* name);
void Qe_utils_quit_mtimer(MarvoEnv_ptr env, const char* name);
void Qe_utils_start_mtimer(MarvoEnv_ptr env, const char* name);
void Qe_utils_lap_mtimer(MarvoEnv_ptr env, const char* name);
void Qe_utils_stop_mtimer(MarvoEnv_ptr env, const char* name);
void Qe_utils_reset_mtimer(MarvoEnv_ptr env, const char* name);
void Qe_utils_print_mtimer(MarvoEnv_ptr env, const char* name, std::FILE* file);

void Qe_utils_init_mtimer_snapshot(MarvoEnv_ptr env, const char* list);
void Qe_utils_take_mtimer_snapshot(MarvoEnv_ptr env, const char* timer, const char* list);
void Qe_utils_print_mtimer_snapshot(MarvoEnv_ptr env, const char* list, std::FILE* file);
void Qe_utils_quit_mtimer_snapshot(MarvoEnv_ptr env, const char* list);

void Qe_utils_init_timer(MarvoEnv_ptr env, const char* name);
void Qe_utils_quit_timer(MarvoEnv_ptr env, const char* name);
void Qe_utils_start_timer(MarvoEnv_ptr env, const char* name);
void Qe_utils_stop_timer(MarvoEnv_ptr env, const char* name);
void Qe_utils_reset_timer(MarvoEnv_ptr env, const char* name);
void Qe_utils_print_timer(MarvoEnv_ptr env, const char* name, std::FILE* file);

// Options "w FILE" (write) or "a FILE" (append): prints the report on the
// output stream and into the file; 0, or 1 after "Bad usage of %s.".
typedef void (*QeBenchmarkPrinter)(void* data, std::FILE* file);
int Qe_utils_cmd_benchmark(QeBenchmarkPrinter printer, void* data, int argc, const char** argv);

#endif
