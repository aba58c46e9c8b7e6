// SMT bounded model checking of invariant, LTL and SERE properties and the
// search for fair paths: the entry points, which make the encoders a check
// needs and run it inside a protected region, and the drivers, which build
// the problems bound by bound, solve them, print the verdict lines, store
// status and counterexample in the property and can dump every problem as
// SMT-LIB under a file-name template.
//
// Every driver leaves a property that is not Unchecked alone (result 0, no
// output). Errors are fatal reports of the error manager: an entry point
// answers 1 for them, a driver lets them unwind, and in both cases every
// layer and rewriter a driver made is gone again.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMC_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMC_H

#include <functional>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/list.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// Algorithm codes of Zoltrix_bmc_check_invar.
#define ZOLT_BMC_INVAR_CLASSIC 1
#define ZOLT_BMC_INVAR_EEN_SORENSSON 2
#define ZOLT_BMC_INVAR_FALSIFICATION 3
#define ZOLT_BMC_INVAR_DUAL 4
#define ZOLT_BMC_INVAR_ZIGZAG 5
#define ZOLT_BMC_INVAR_ITP_SEQUENCE 6
#define ZOLT_BMC_INVAR_ITP_MCMILLAN 7

// The boolean option a caller registers (as false) around a check to keep
// counterexamples from being printed; unregistered means true.
#define ZOLT_BMC_SHOW_TRACE_OPTION "zolt BMC show trace option"

// ---- Invariants --------------------------------------------------------------------------
// The invariant prop with the algorithm of the code, bound k and, for
// falsification, windows of step bounds (incremental or one problem per
// window); no_solve only dumps, extra_step adds the forward termination
// check of Een-Sorensson. 0, or 1 when an error ended the check or the code
// or step is refused.
int Zoltrix_bmc_check_invar(MarvoEnv_ptr env, Prop_ptr prop, int k, int step, int algorithm, bool incremental,
                            bool no_solve, bool extra_step, int dump_format, const char* dump_template);
// Each property of the list in order: the first non-zero result, else 0.
int Zoltrix_bmc_check_invar_props(MarvoEnv_ptr env, lsList props, int k, int step, int algorithm, bool incremental,
                                  bool no_solve, bool extra_step, int dump_format, const char* dump_template);

// Classic induction: base and one-step induction in one problem.
int ZoltBmc_GenSolveInvar(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, bool solve, const char* dump_template,
                          int dump_format);
// Temporal induction for k = 0 .. max_k.
int ZoltBmc_GenSolveInvar_EenSorensson(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k, bool solve,
                                       bool extra_step, const char* dump_template, int dump_format);
// Counterexamples in windows [k, k + step - 1] of bounds, one problem each;
// step must be at least 1.
int ZoltBmc_GenSolveInvar_falsification(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k, int step,
                                        bool solve, const char* dump_template, int dump_format);
// The same on one growing set of assertions.
int ZoltBmc_SolveInvar_falsification_incremental(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k, int step);
// One bound k of incremental falsification for callers that raise the
// bound themselves (the encoder keeps the path of the earlier calls): the
// counterexample of length k, not registered, or null. The status is
// neither read nor set.
Trace_ptr ZoltBmc_SolveInvar_falsification_incremental_step(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int k);
// Induction over simple paths on one encoder, base and step in turn.
int ZoltBmc_SolveInvar_ZigZag(MarvoEnv_ptr env, Prop_ptr prop, ZoltEnc_ptr enc, int max_k);
// The same with the base and the step on encoders of their own.
int ZoltBmc_SolveInvar_Dual(MarvoEnv_ptr env, ZoltEnc_ptr base_enc, ZoltEnc_ptr step_enc, Prop_ptr prop, int max_k);
// Asserts the problem (no backtrack point) and solves: when satisfiable
// prints the SAT texts (a null property is left out) and "\n" and answers
// 1; otherwise prints the UNSAT texts given, "\n" after any of them, and
// answers 0.
int zolt_bmc_invoke_sat_solver_for_problem(ZoltEnc_ptr enc, node_ptr problem, const char* sat_prefix, Prop_ptr sat_prop,
                                           const char* sat_suffix, const char* unsat_prefix, Prop_ptr unsat_prop,
                                           const char* unsat_suffix);

// ---- LTL, SEREs and fair paths -------------------------------------------------------------
// The LTL property prop up to bound k with the loop value (absolute,
// relative, no loop or all loops): 0, or 1 for past operators or an error.
// lemma_span > 0 prints the solver's theory lemmas up to that time span.
int Zoltrix_bmc_check_ltl(MarvoEnv_ptr env, Prop_ptr prop, int k, int loop, int lemma_span, bool no_solve,
                          int dump_format, const char* dump_template);
int Zoltrix_bmc_check_ltl_props(MarvoEnv_ptr env, lsList props, int k, int loop, int lemma_span, bool no_solve,
                                int dump_format, const char* dump_template);
// Bounds 0 .. k with all_bounds, k alone otherwise; 1 (silently) for past
// operators, else 0.
int ZoltBmc_GenSolveLtl(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int k, int loop, bool all_bounds, bool solve,
                        int lemma_span, const char* dump_template, int dump_format);
// The same with before_solve called with the encoder and the bound after
// each problem is generated and before it is solved (to steer the solver,
// say); an empty function does nothing.
int ZoltBmc_GenSolveLtl_steered(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int k, int loop, bool all_bounds,
                                bool solve, int lemma_span, const char* dump_template, int dump_format,
                                const std::function<void(ZoltEnc_ptr, int)>& before_solve);
// Where the caller can answer "undecided" (an unknown verdict with its
// reason), a bound of the LTL search that the SMT solver cannot decide
// (products of variables it cannot settle) ends the search with the
// property unchecked, instead of failing the check: on (true) turns this
// on for the checks run in env and clears the record of such an end, and
// ZoltBmc_stopped_undecided tells whether a search ended so since.
void ZoltBmc_stop_when_undecided(MarvoEnv_ptr env, bool on);
bool ZoltBmc_stopped_undecided(MarvoEnv_ptr env);
// A witness of the SERE property (a path of the model matching it) of
// length 0 .. k: 0, or 1 for a SERE that cannot be encoded or an error.
int Zoltrix_bmc_check_sere(MarvoEnv_ptr env, Prop_ptr prop, int k, int lemma_span, bool no_solve, int dump_format,
                           const char* dump_template);
int Zoltrix_bmc_check_sere_props(MarvoEnv_ptr env, lsList props, int k, int lemma_span, bool no_solve, int dump_format,
                                 const char* dump_template);
int ZoltBmc_GenSolveSere(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int k, bool solve, int lemma_span,
                         const char* dump_template, int dump_format);
// A fair lasso of the environment's scalar FSM of length 0 .. max_length
// (dumps named prefix + "_bmc_" + the length): 0.
int ZoltBmc_GenSolveFP(MarvoEnv_ptr env, ZoltEnc_ptr enc, int max_length, bool solve, const char* prefix,
                       int dump_format);
// The same for the length k alone.
int ZoltBmc_GenSolveFPOnePb(MarvoEnv_ptr env, ZoltEnc_ptr enc, int k, bool solve, const char* prefix, int dump_format);

#endif
