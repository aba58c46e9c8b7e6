// The SBMC utilities: unique names, fresh variables and the loop variable,
// the formula to check and its variables, state indices, the solver
// wrapper, counterexamples and printers.
#include "checker/core/bmc/sbmc/sbmcUtils.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/bmc/bmcCheck.h"
#include "checker/core/bmc/bmcTrace.h"
#include "checker/core/bmc/sbmc/sbmcTableauInc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bool/BitValues.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/sat.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"

// Declares and names the variables an SBMC check adds, builds the formula it searches a witness
// for, collects constraints in a solver wrapper and turns a model into a trace. The naming and
// layer functions pass kSbmcKeys to the shared templates, so their state lives in the environment
// under this check's own keys. The wrapper's two flags decide which solver group a constraint
// joins. A counterexample is read from the wrapper after a satisfiable solve, and its SBMC times
// are shifted by two to reach trace steps.
struct SbmcMS_TAG {
  BeEnc_ptr enc;
  bool in_volatile;  // constraints go to the volatile group
  SatIncSolver_ptr solver;
  SatGroup permanent;
  SatGroup volatile_group;
  bool has_volatile;
};

// ---- Unique ids and fresh names ---------------------------------------------------------

int sbmc_get_unique_id(MarvoEnv_ptr env) { return sbmc_core_get_unique_id(env, kSbmcKeys); }
// After a reset the id reads -1 again and the next increment gives 0, so names can repeat those of
// an earlier round; one that is still declared ends in the redefinition report.
void sbmc_reset_unique_id(MarvoEnv_ptr env) { sbmc_core_reset_unique_id(env, kSbmcKeys); }
// The first increment goes from -1 to 0, which is stored as 2; the offset keeps the stored pointer
// from being null.
void sbmc_increment_unique_id(MarvoEnv_ptr env) { sbmc_core_increment_unique_id(env, kSbmcKeys); }

// The current id is used without advancing it, so the caller increments it or varies base to get
// distinct names. With id 0, base "#LTL_l" becomes "0_#LTL_l"; before any increment the prefix
// would be "-1_".
node_ptr sbmc_add_new_state_variable(MarvoEnv_ptr env, SymbLayer_ptr layer, const char* base) {
  return sbmc_core_new_state_variable(env, kSbmcKeys, layer, base);
}

// With id 0 and *counter 4 this declares "0_#LTL_t4" and leaves the counter at 5. Calls under one
// id must share the counter, or the names collide.
node_ptr sbmc_1_fresh_state_var(MarvoEnv_ptr env, SymbLayer_ptr layer, unsigned* counter) {
  return sbmc_core_fresh_state_var(env, kSbmcKeys, layer, counter);
}

array_t* sbmc_n_fresh_state_vars(MarvoEnv_ptr env, SymbLayer_ptr layer, int n, unsigned* counter) {
  return sbmc_core_n_fresh_state_vars(env, kSbmcKeys, layer, n, counter);
}

// The lists end up newest first. With past depth 2 and the counter at 7, t7 goes to the front of
// pd0_vars, and t8 then t9 to the front of pdx_vars, which leaves t9 ahead of t8.
void sbmc_allocate_trans_vars(MarvoEnv_ptr env, SbmcNodeInfo info, SymbLayer_ptr layer, lsList pd0_vars,
                              lsList pdx_vars, unsigned* counter) {
  sbmc_core_allocate_trans_vars(env, kSbmcKeys, info, layer, pd0_vars, pdx_vars, counter);
}

// ---- The loop variable ------------------------------------------------------------------

void sbmc_loop_var_name_set(MarvoEnv_ptr env, node_ptr name) { sbmc_core_loop_var_name_set(env, kSbmcKeys, name); }
node_ptr sbmc_loop_var_name_get(MarvoEnv_ptr env) { return sbmc_core_loop_var_name_get(env, kSbmcKeys); }

void sbmc_add_loop_variable(BddEnc_ptr bdd_enc, BeFsm_ptr fsm) {
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(fsm);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  // The layer is committed to the boolean encoding first and to the BDD encoding last;
  // sbmc_remove_loop_variable lists them in the reverse order, so a change to one list belongs in
  // the other too. The lambda runs only when the environment's flag says that a loop variable is
  // already in.
  sbmc_core_add_loop_variable(ENV_OBJ_GET_ENV(bdd_enc), kSbmcKeys, BaseEnc_get_symb_table(BASE_ENC(be_enc)),
                              SBMC_LOOP_VAR_LAYER, nullptr, SBMC_LOOP_VAR_BASE,
                              {BASE_ENC(bool_enc), BASE_ENC(be_enc), BASE_ENC(bdd_enc)},
                              [&] { sbmc_remove_loop_variable(bdd_enc, fsm); });
}

// The flag is cleared at the end, so a second call is harmless. The held name is cleared as well,
// and sbmc_loop_var_name_get then gives null.
void sbmc_remove_loop_variable(BddEnc_ptr bdd_enc, BeFsm_ptr fsm) {
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(fsm);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  sbmc_core_remove_loop_variable(ENV_OBJ_GET_ENV(bdd_enc), kSbmcKeys, BaseEnc_get_symb_table(BASE_ENC(be_enc)),
                                 SBMC_LOOP_VAR_LAYER, {BASE_ENC(bdd_enc), BASE_ENC(be_enc), BASE_ENC(bool_enc)});
}

// ---- Formulas and their variables ---------------------------------------------------------

node_ptr sbmc_make_boolean_formula(BddEnc_ptr bdd_enc, Prop_ptr prop) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(bdd_enc);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // The negation covers the property alone and must come before justice is added: for property p
  // and justice j the result is !p AND G F j, whose witness is a fair path that violates p.
  node_ptr r = Wff_make_not(nodes, Compile_detexpr2bexpr(bdd_enc, Prop_get_expr_core(prop)));
  BoolSexpFsm_ptr bfsm = Prop_get_bool_sexp_fsm(prop);
  // A property without a machine of its own takes the environment's; when that is missing too, the
  // formula carries no fairness at all.
  if (bfsm == nullptr) bfsm = MarvoEnv_get_bool_fsm(env);
  if (bfsm != nullptr) {
    // Compassion would need more than G F of single conditions: SBMC
    // refuses such a model as an error of the user's, not of the program,
    // and the property stays unchecked.
    if (SexpFsm_get_compassion(SEXP_FSM(bfsm)) != Nil) {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Compassion not handled by SBMC: the property is not checked");
    }
    r = sbmc_core_with_justice(env, SEXP_FSM(bfsm), r);
  }
  // Normal form comes last, so that it also covers the negation and the justice conjuncts added
  // above.
  return Wff2Nnf(env, r);
}

lsList sbmc_find_formula_vars(MarvoEnv_ptr env, node_ptr formula) {
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 5)) {
    Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), "Finding vars occurring in %N\n", formula);
  }
  lsList result = lsCreate();
  // Both the walk and the error report below can unwind; this holder frees the half-built list
  // then.
  struct FreeOnError {
    lsList list;
    ~FreeOnError() {
      if (list != nullptr) lsDestroy(list, nullptr);
    }
  } free_on_error{result};
  // The tableau's own walk: the variables come in the order its passes
  // meet them.
  sbmc_inc_walk(env, formula, "core/bmc/sbmc/sbmcUtils", [&](node_ptr n) {
    const int kind = node_get_type(n);
    if (sbmc_inc_is_var_kind(kind)) {
      // Each variable goes to the front, so the list holds the last one met first. Nothing here
      // looks for duplicates: that each appears once rests on the walk handing over a node once.
      lsNewBegin(result, n, nullptr);
    } else if (kind != TRUE && kind != FALSE && !sbmc_inc_is_binary_kind(kind) && !sbmc_inc_is_unary_kind(kind)) {
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "%N", n);
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d: Something not implemented",
                              "core/bmc/sbmc/sbmcUtils", __LINE__);
    }
  });
  // From here the list belongs to the caller, so the holder must let go of it.
  free_on_error.list = nullptr;
  return result;
}

void sbmc_find_relevant_vars(SbmcStateVars vars, BeFsm_ptr fsm, node_ptr formula) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(BeFsm_get_be_encoding(fsm)));
  // Adapts the list to the callback form the shared code wants. The list lives only during the
  // call and Drop frees it even if f unwinds; the nodes themselves are not freed.
  auto each_var = [&](auto f) {
    lsList found = sbmc_find_formula_vars(vars->env, formula);
    struct Drop {
      lsList l;
      ~Drop() { lsDestroy(l, nullptr); }
    } drop{found};
    SbmcList<lsList>::for_each(found, f);
  };
  sbmc_core_find_relevant_vars(*vars, st, each_var, "core/bmc/sbmc/sbmcUtils");
}

// ---- State indices -----------------------------------------------------------------------

int sbmc_L_state() { return 0; }
int sbmc_E_state() { return 1; }
// Model state 0 sits at index 2, after L and E. sbmc_model_k is the inverse and gives -2 for L and
// -1 for E, so its result is a state number only for t of 2 or more.
int sbmc_real_k(int k) { return k + 2; }
int sbmc_model_k(int t) { return t - 2; }

char* sbmc_real_k_string(int t) {
  // L and E are tested first because their model index would be negative; t = 5 gives "3".
  std::string text = t == sbmc_L_state()   ? std::string("L")
                     : t == sbmc_E_state() ? std::string("E")
                                           : std::to_string(static_cast<unsigned>(sbmc_model_k(t)));
  return util_strsav(text.c_str());
}

// ---- The solver wrapper ------------------------------------------------------------------

SbmcMS sbmc_MS_create(BeEnc_ptr enc) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  const char* name = get_sat_solver(MarvoEnv_get_opts_handler(env));
  SatIncSolver_ptr solver = Sat_CreateIncSolver(env, name);
  // Checked before the wrapper is allocated, so a failure leaves nothing to free.
  if (solver == nullptr) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Incremental sat solver '%s' is not available.\n", name);
    return nullptr;
  }
  // MMalloc runs no initialisers, so a field added to the struct must be set here as well.
  auto ms = static_cast<SbmcMS>(MMalloc(sizeof(SbmcMS_TAG)));
  ms->enc = enc;
  ms->in_volatile = false;
  ms->solver = solver;
  ms->permanent = SatSolver_get_permanent_group(SAT_SOLVER(solver));
  // A placeholder until a real volatile group exists; has_volatile, not this field, tells whether
  // there is one.
  ms->volatile_group = ms->permanent;
  ms->has_volatile = false;
  return ms;
}

// The solver goes with the wrapper; the encoding is only borrowed and stays.
void sbmc_MS_destroy(SbmcMS ms) {
  SatIncSolver_destroy(ms->solver);
  MMfree(ms);
}

// Creating the group does not switch to it: constraints still go to the permanent group until
// sbmc_MS_switch_to_volatile_group or sbmc_MS_goto_volatile_group sets the flag.
SatGroup sbmc_MS_create_volatile_group(SbmcMS ms) {
  ms->volatile_group = SatIncSolver_create_group(ms->solver);
  ms->has_volatile = true;
  return ms->volatile_group;
}

void sbmc_MS_destroy_volatile_group(SbmcMS ms) {
  // Without this test a call before any group was created would hand the permanent group to the
  // solver for destruction.
  if (ms->has_volatile) SatIncSolver_destroy_group(ms->solver, ms->volatile_group);
  ms->has_volatile = false;
  ms->in_volatile = false;
}

// Switching only redirects later constraints; the volatile group and its contents still count when
// solving. sbmc_MS_goto_permanent_group, by contrast, destroys that group.
void sbmc_MS_switch_to_permanent_group(SbmcMS ms) { ms->in_volatile = false; }
void sbmc_MS_switch_to_volatile_group(SbmcMS ms) { ms->in_volatile = true; }

void sbmc_MS_goto_permanent_group(SbmcMS ms) { sbmc_MS_destroy_volatile_group(ms); }

void sbmc_MS_goto_volatile_group(SbmcMS ms) {
  sbmc_MS_create_volatile_group(ms);
  ms->in_volatile = true;
}

void sbmc_MS_force_true(SbmcMS ms, be_ptr f, int cnf_alg) {
  // Both flags are needed: after a switch to volatile with no group created, the constraint falls
  // back to the permanent group and cannot be withdrawn later.
  const SatGroup group = ms->in_volatile && ms->has_volatile ? ms->volatile_group : ms->permanent;
  Bmc_Utils_add_be_into_inc_solver_positively(ms->solver, group, f, ms->enc, cnf_alg);
}

void sbmc_MS_force_true_inlined(SbmcMS ms, be_ptr f, int cnf_alg) {
  const SatGroup group = ms->in_volatile && ms->has_volatile ? ms->volatile_group : ms->permanent;
  SatSolver_ptr solver = SAT_SOLVER(ms->solver);
  Be_Cnf_ptr cnf = Be_ConvertToCnf(BeEnc_get_be_manager(ms->enc), f, 1, cnf_alg);
  SatSolver_add(solver, cnf, group);
  // Adding the clauses does not yet demand that f holds; polarity 1 does. Both calls must name the
  // same group, so that destroying it withdraws them together.
  SatSolver_set_polarity(solver, cnf, 1, group);
  Be_Cnf_Delete(cnf);
}

void sbmc_MS_force_constraint_list(SbmcMS ms, lsList bes, int cnf_alg) {
  lsGen gen;
  lsGeneric data;
  lsForEachItem(bes, gen, data) sbmc_MS_force_true(ms, static_cast<be_ptr>(data), cnf_alg);
}

// All groups take part, the volatile one included, whatever in_volatile says at the moment.
SatSolveResult sbmc_MS_solve(SbmcMS ms) { return SatSolver_solve_all_groups(SAT_SOLVER(ms->solver)); }

// The assumptions hold for this one call and join no group; after an unsatisfiable answer
// sbmc_MS_get_conflicts tells which of them clashed.
SatSolveResult sbmc_MS_solve_assume(SbmcMS ms, Slist_ptr assumptions) {
  return SatSolver_solve_all_groups_assume(SAT_SOLVER(ms->solver), assumptions);
}

SatIncSolver_ptr sbmc_MS_get_solver(SbmcMS ms) { return ms->solver; }
Slist_ptr sbmc_MS_get_conflicts(SbmcMS ms) { return SatSolver_get_conflicts(SAT_SOLVER(ms->solver)); }
Slist_ptr sbmc_MS_get_model(SbmcMS ms) { return SatSolver_get_model(SAT_SOLVER(ms->solver)); }

// ---- Counterexamples from the wrapper's model ------------------------------------------------

Trace_ptr Sbmc_Utils_fill_cntexample(BeEnc_ptr enc, SbmcMS ms, node_ptr l_var, int k, Trace_ptr trace) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  auto exprs = MarvoEnv_get_expr_mgr(env);
  // Step j of the trace is model state j, SBMC index j + 2.
  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  // The trace has k + 1 steps: k = 3 appends three to the first one, giving steps[0] to steps[3].
  for (int i = 1; i <= k; ++i) steps.push_back(Trace_append_step(trace));
  // A negative time marks a value without a time and lands in the first step; otherwise time 5
  // gives steps[3].
  auto step_of = [&](int time) { return time < 0 ? steps[0] : steps[static_cast<size_t>(sbmc_model_k(time))]; };
  int loop_start = -1;
  const int l_index = l_var != Nil ? BeEnc_name_to_index(enc, l_var) : -1;
  // The bits of one scalar variable arrive as separate literals in no assumed order, so they are
  // gathered per variable and time and decoded after the loop.
  std::map<std::pair<node_ptr, int>, BitValues_ptr> bits;
  struct ReleaseBits {
    std::map<std::pair<node_ptr, int>, BitValues_ptr>& bits;
    ~ReleaseBits() {
      for (auto& entry : bits) BitValues_destroy(entry.second);
    }
  } release{bits};

  Slist_ptr model = sbmc_MS_get_model(ms);
  for (Siter it = Slist_first(model); !Siter_is_end(it); it = Siter_next(it)) {
    // The list stores each literal as an integer in its element pointer; the sign is the truth
    // value.
    const int cnf_lit = static_cast<int>(reinterpret_cast<std::intptr_t>(Siter_element(it)));
    const int be_lit = Be_CnfLiteral2BeLiteral(be, cnf_lit);
    // Zero means the CNF variable stands for no BE variable, as with those the CNF conversion
    // introduces.
    if (be_lit == 0) continue;
    const int index = Be_BeLiteral2BeIndex(be, be_lit);
    const int untimed = BeEnc_index_to_untimed_index(enc, index);
    int time = BeEnc_is_index_untimed(enc, index) ? -1 : BeEnc_index_to_time(enc, index);
    node_ptr name = BeEnc_index_to_name(enc, untimed);
    const bool frozen = SymbTable_is_symbol_frozen_var(st, name);
    // Drops the L and E copies and whatever lies beyond the bound: with k = 3 only times 2 to 5
    // pass. Frozen variables are exempt, since their time is -1.
    if (!frozen && (time < sbmc_real_k(0) || time > sbmc_real_k(k))) continue;
    if (SymbTable_is_symbol_input_var(st, name)) {
      // Inputs label the transition into the next state.
      ++time;
      // An input at the last state would label a step that does not exist: with k = 3, time 5
      // becomes 6, model state 4, and is dropped, while time 2 lands in step 1.
      if (sbmc_model_k(time) > k) continue;
    }
    // The loop selector is read for its position and kept out of the trace; should it be true at
    // several times, the last literal read wins.
    if (untimed == l_index) {
      if (be_lit > 0) loop_start = sbmc_model_k(time);
      continue;
    }
    if (frozen) time = -1;
    if (BoolEnc_is_var_bit(bool_enc, name)) {
      node_ptr scalar = BoolEnc_get_scalar_var_from_bit(bool_enc, name);
      auto [entry, fresh] = bits.try_emplace(std::make_pair(scalar, time), nullptr);
      // Created on the first bit met; later bits of the same variable and time fill the same
      // record.
      if (fresh) entry->second = BitValues_create(bool_enc, scalar);
      BitValues_set(entry->second, BoolEnc_get_index_from_bit(bool_enc, name), be_lit > 0 ? 1 : 0);
    } else {
      Trace_step_put_value(trace, step_of(time), name, be_lit > 0 ? ExprMgr_true(exprs) : ExprMgr_false(exprs));
    }
  }
  // Runs only after the whole model is read, because a scalar value can be decoded only from its
  // collected bits.
  for (auto& [key, values] : bits) {
    Trace_step_put_value(trace, step_of(key.second), key.first, BoolEnc_get_value_from_var_bits(bool_enc, values));
  }
  bmc_trace_utils_complete_trace(trace, bool_enc);
  Trace_freeze(trace);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (loop_start < 0) {
    StreamMgr_print_output(streams, "   the execution has no loop\n");
  } else {
    // Printed states count from 1, so the last of the k + 1 steps is state k + 1: with k = 3,
    // state 4.
    StreamMgr_print_output(streams, "   the loop starts at state %d (that is redundantly printed also as state %d)\n",
                           loop_start, k + 1);
    Trace_step_force_loopback(trace, Trace_ith_iter(trace, loop_start));
  }
  return trace;
}

Trace_ptr Sbmc_Utils_generate_cntexample(BeEnc_ptr enc, SbmcMS ms, node_ptr l_var, int k, const char* name,
                                         NodeList_ptr symbols) {
  Trace_ptr trace = Trace_create(BaseEnc_get_symb_table(BASE_ENC(enc)), name, TRACE_TYPE_CNTEXAMPLE, symbols, false);
  return Sbmc_Utils_fill_cntexample(enc, ms, l_var, k, trace);
}

Trace_ptr Sbmc_Utils_generate_and_print_cntexample(BeEnc_ptr enc, TraceMgr_ptr mgr, SbmcMS ms, node_ptr l_var, int k,
                                                   const char* name, NodeList_ptr symbols) {
  Trace_ptr trace = Sbmc_Utils_generate_cntexample(enc, ms, l_var, k, name, symbols);
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(ENV_OBJ_GET_ENV(enc)),
                         "-- as demonstrated by the following execution sequence\n");
  // The plugin call receives no pointer to this trace, so the trace must be registered with the
  // manager beforehand.
  TraceMgr_register_trace(mgr, trace);
  TraceMgr_execute_plugin(mgr, nullptr, -1, -1);
  return trace;
}

// ---- Debugging printers ------------------------------------------------------------------

void sbmc_print_node(MarvoEnv_ptr env, std::FILE* out, const char* prefix, node_ptr n, const char* suffix) {
  sbmc_core_print_node(env, out, prefix, n, suffix);
}

void sbmc_print_node_list(MarvoEnv_ptr env, std::FILE* out, lsList nodes) {
  sbmc_core_print_node_list(env, out, nodes);
}

void sbmc_print_varmap(MarvoEnv_ptr env, node_ptr formula, SbmcNodeInfo info) {
  if (!opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 2)) return;
  array_t* vars = sbmc_node_info_get_trans_vars(info);
  if (vars == nullptr) return;
  // The bound is inclusive because sbmc_allocate_trans_vars stores past depth + 1 variables; depth
  // 0 still prints one line.
  for (unsigned d = 0; d <= sbmc_node_info_get_past_depth(info); ++d) {
    Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), "[[%N]]^%u = %N;\n", formula, d,
                array_fetch(node_ptr, vars, static_cast<int>(d)));
  }
}

// The variable comes before the formula here, unlike in the printed line; both are node_ptr, so
// swapped arguments would compile and log a wrong mapping. The same holds for sbmc_print_Fvarmap.
void sbmc_print_Gvarmap(MarvoEnv_ptr env, node_ptr var, node_ptr formula) {
  if (!opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 2)) return;
  Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), "<<G %N>> = %N;\n", formula, var);
}

void sbmc_print_Fvarmap(MarvoEnv_ptr env, node_ptr var, node_ptr formula) {
  if (!opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 2)) return;
  Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), "<<F %N>> = %N;\n", formula, var);
}
