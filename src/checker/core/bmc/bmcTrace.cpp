// Traces from CNF models of BMC problems and the counterexample helpers
// that the BMC engines and the SAT trace executors share.
#include "checker/core/bmc/bmcTrace.h"

#include <map>
#include <utility>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bool/BitValues.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Bit values of one scalar variable in one step, owned until decoded.
using BitsKey = std::pair<node_ptr, int>;
using BitsTable = std::map<BitsKey, BitValues_ptr>;

MarvoEnv_ptr be_env(BeEnc_ptr be_enc) { return Be_Manager_GetEnvironment(BeEnc_get_be_manager(be_enc)); }

// Finds or creates the bit values of a scalar in a step. The null placeholder is replaced only for
// a new key, so bits set by earlier literals survive. The table keeps ownership; callers must not
// destroy the result.
BitValues_ptr bits_for(BitsTable& table, BoolEnc_ptr bool_enc, node_ptr scalar, int step) {
  auto [it, fresh] = table.try_emplace(BitsKey{scalar, step}, nullptr);
  if (fresh) it->second = BitValues_create(bool_enc, scalar);  // every bit undetermined
  return it->second;
}

// The map holds plain pointers and would not free them itself, so each function that fills a table
// has to call this before it returns.
void release_bits(BitsTable& table) {
  for (auto& [key, bits] : table) BitValues_destroy(bits);
  table.clear();
}

// The steps of a trace by number; step -1 (untimed values) is the first.
class StepTable {
 public:
  // Appends k steps after the first one of the trace; for k = 2 the table holds steps 0, 1 and 2.
  // The trace should come with its first step only, as the table does not look for further ones.
  StepTable(Trace_ptr trace, int k) {
    steps_.push_back(Trace_first_iter(trace));
    for (int t = 1; t <= k; ++t) steps_.push_back(Trace_append_step(trace));
  }
  // Does not check the upper end: a step above k has to be dropped by the caller.
  TraceIter at(int step) const { return steps_[step < 0 ? 0 : static_cast<size_t>(step)]; }

 private:
  std::vector<TraceIter> steps_;
};

}  // namespace

// Works in two passes. The first walks the literals, writes booleans straight into the trace and
// gathers the bits of scalars; the second decodes each scalar once its bits are all known. With
// complete false, variables the model does not mention stay unassigned. Returns the trace it was
// given.
Trace_ptr Bmc_fill_trace_from_partial_cnf_model(BeEnc_ptr be_enc, Slist_ptr model, int k, Trace_ptr trace,
                                                bool complete) {
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(be_env(be_enc));
  const StepTable steps(trace, k);
  BitsTable bits;

  for (Siter it = Slist_first(model); !Siter_is_end(it); it = Siter_next(it)) {
    // The list stores the literals themselves in its element pointers, not addresses. The sign is
    // the truth value of the variable.
    const int cnf_lit = static_cast<int>(reinterpret_cast<intptr_t>(Siter_element(it)));
    const int be_lit = Be_CnfLiteral2BeLiteral(be, cnf_lit);
    if (be_lit == 0) continue;  // a CNF variable of the conversion, no BE variable
    const int index = Be_BeLiteral2BeIndex(be, be_lit);
    const int untimed = BeEnc_index_to_untimed_index(be_enc, index);
    const int time = BeEnc_index_to_time(be_enc, index);
    node_ptr name = BeEnc_index_to_name(be_enc, untimed);
    // Inputs label the transition into the next state.
    const int step = SymbTable_is_symbol_input_var(st, name) ? time + 1 : time;
    // For k = 2, an input at time 1 lands in step 2, while one at time 2 would need step 3 and is
    // dropped.
    if (step > k) continue;
    if (BoolEnc_is_var_bit(bool_enc, name)) {
      node_ptr scalar = BoolEnc_get_scalar_var_from_bit(bool_enc, name);
      // One literal settles a single bit, and the bits of a scalar may lie anywhere in the model,
      // so nothing can be decoded yet.
      BitValues_set(bits_for(bits, bool_enc, scalar, step), BoolEnc_get_index_from_bit(bool_enc, name),
                    be_lit > 0 ? 1 : 0);
    } else {
      Trace_step_put_value(trace, steps.at(step), name, be_lit > 0 ? ExprMgr_true(exprs) : ExprMgr_false(exprs));
    }
  }
  // Bits the model left out are still undetermined here, and the decoder deals with them. A key
  // with step -1 goes to the first step through at().
  for (auto& [key, values] : bits) {
    Trace_step_put_value(trace, steps.at(key.second), key.first, BoolEnc_get_value_from_var_bits(bool_enc, values));
  }
  release_bits(bits);
  // Has to follow the decoding: run earlier, it would find the scalars unassigned and give them
  // default values in place of those from the model.
  if (complete) bmc_trace_utils_complete_trace(trace, bool_enc);
  return trace;
}

Trace_ptr Bmc_fill_trace_from_cnf_model(BeEnc_ptr be_enc, Slist_ptr model, int k, Trace_ptr trace) {
  return Bmc_fill_trace_from_partial_cnf_model(be_enc, model, k, trace, true);
}

Trace_ptr Bmc_create_trace_from_cnf_model(BeEnc_ptr be_enc, NodeList_ptr symbols, const char* desc, TraceType type,
                                          Slist_ptr model, int k) {
  Trace_ptr trace = Trace_create(BaseEnc_get_symb_table(BASE_ENC(be_enc)), desc, type, symbols, false);
  return Bmc_fill_trace_from_cnf_model(be_enc, model, k, trace);
}

// Collects the variables and the default of each scalar first, then walks all steps and fills the
// gaps. Values already in the trace are left alone.
void bmc_trace_utils_complete_trace(Trace_ptr trace, BoolEnc_ptr bool_enc) {
  SymbTable_ptr st = Trace_get_symb_table(trace);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(SymbTable_get_environment(st));
  // One all-undetermined value per scalar: what an unconstrained scalar
  // decodes to.
  std::map<node_ptr, node_ptr> scalar_default;
  TraceSymbolsIter sit;
  node_ptr sym = nullptr;
  Trace_symbols_iter(
      &sit, trace,
      TRACE_SECTION_MASK(SECT_FROZEN_VARS) | TRACE_SECTION_MASK(SECT_STATE_VARS) | TRACE_SECTION_MASK(SECT_INPUT_VARS));
  std::vector<node_ptr> vars;
  while (Trace_symbols_iter_fetch(&sit, &sym)) {
    // The sections can also list symbols that are no variables; those get no value here.
    if (!SymbTable_is_symbol_var(st, sym)) continue;
    vars.push_back(sym);
    // Booleans are kept out of the table on purpose: a failed lookup below is what selects FALSE
    // for them.
    if (!SymbType_is_boolean(SymbTable_get_var_type(st, sym)) && scalar_default.count(sym) == 0) {
      BitValues_ptr bits = BitValues_create(bool_enc, sym);
      scalar_default[sym] = BoolEnc_get_value_from_var_bits(bool_enc, bits);
      BitValues_destroy(bits);
    }
  }
  const TraceIter first = Trace_first_iter(trace);
  for (TraceIter step = first; !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    for (node_ptr v : vars) {
      if (Trace_symbol_is_assigned(trace, step, v)) continue;
      // Inputs belong to the transition into a step, and no transition leads into the first one.
      if (step == first && SymbTable_is_symbol_input_var(st, v)) continue;
      auto it = scalar_default.find(v);
      Trace_step_put_value(trace, step, v, it != scalar_default.end() ? it->second : ExprMgr_false(exprs));
    }
  }
}

// Gives each state and input variable of the trace a default, overwrites it with what the model
// says, and only then writes the new step. Variables the model does not mention thus still get a
// value, and no completion pass is needed.
void bmc_trace_utils_append_input_state(Trace_ptr trace, BeEnc_ptr be_enc, Slist_ptr model) {
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(be_env(be_enc));
  const TraceIter step = Trace_append_step(trace);

  std::map<node_ptr, node_ptr> booleans;
  BitsTable bits;
  std::vector<node_ptr> order;
  // State variables come first, then inputs; order remembers this sequence for the writing at the
  // end. Frozen variables are not touched.
  for (NodeList_ptr list : {Trace_get_s_vars(trace), Trace_get_i_vars(trace)}) {
    ListIter it;
    NODE_LIST_FOREACH(list, it) {
      auto v = static_cast<node_ptr>(NodeList_get_elem_at(list, it));
      order.push_back(v);
      // Booleans start as FALSE, scalars with all bits undetermined. Only one step is built, so
      // the step part of the key is just 0 throughout.
      if (SymbType_is_boolean(SymbTable_get_var_type(st, v)))
        booleans[v] = ExprMgr_false(exprs);
      else
        bits_for(bits, bool_enc, v, 0);
    }
  }
  for (Siter it = Slist_first(model); !Siter_is_end(it); it = Siter_next(it)) {
    const int be_lit = Be_CnfLiteral2BeLiteral(be, static_cast<int>(reinterpret_cast<intptr_t>(Siter_element(it))));
    if (be_lit == 0) continue;
    const int index = Be_BeLiteral2BeIndex(be, be_lit);
    const int time = BeEnc_index_to_time(be_enc, index);
    node_ptr name = BeEnc_index_to_name(be_enc, BeEnc_index_to_untimed_index(be_enc, index));
    // A literal may name a variable or one bit of a scalar, so for a bit the scalar is asked as
    // well.
    const bool input = SymbTable_is_symbol_input_var(st, name) ||
                       (BoolEnc_is_var_bit(bool_enc, name) &&
                        SymbTable_is_symbol_input_var(st, BoolEnc_get_scalar_var_from_bit(bool_enc, name)));
    // The model spans times 0 and 1. Its state at time 0 is the one the transition starts from, so
    // only its inputs are used; state values count at time 1. An input at time 1 would belong to a
    // further transition and is dropped.
    if (time != (input ? 0 : 1)) continue;
    if (BoolEnc_is_var_bit(bool_enc, name)) {
      // find and not the index operator: a scalar outside the trace must be ignored, while
      // indexing would add an entry with a null pointer for it.
      auto found = bits.find(BitsKey{BoolEnc_get_scalar_var_from_bit(bool_enc, name), 0});
      if (found != bits.end()) {
        BitValues_set(found->second, BoolEnc_get_index_from_bit(bool_enc, name), be_lit > 0 ? 1 : 0);
      }
    } else if (booleans.count(name) != 0) {
      booleans[name] = be_lit > 0 ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
    }
  }
  // The first loop put each variable into one of the two tables, so what is missing from booleans
  // is sure to have its entry in bits.
  for (node_ptr v : order) {
    auto b = booleans.find(v);
    Trace_step_put_value(
        trace, step, v,
        b != booleans.end() ? b->second : BoolEnc_get_value_from_var_bits(bool_enc, bits[BitsKey{v, 0}]));
  }
  release_bits(bits);
}

// Takes the values from the model of the solver alone; the problem itself is not consulted. The
// solver must therefore have just found its problem satisfiable.
Trace_ptr Bmc_Utils_generate_cntexample(BeEnc_ptr be_enc, SatSolver_ptr solver, be_ptr, int k, const char* name,
                                        NodeList_ptr symbols) {
  return Bmc_create_trace_from_cnf_model(be_enc, symbols, name, TRACE_TYPE_CNTEXAMPLE, SatSolver_get_model(solver), k);
}

Trace_ptr Bmc_Utils_generate_and_print_cntexample(BeEnc_ptr be_enc, TraceMgr_ptr mgr, SatSolver_ptr solver,
                                                  be_ptr problem, int k, const char* name, NodeList_ptr symbols) {
  Trace_ptr trace = Bmc_Utils_generate_cntexample(be_enc, solver, problem, k, name, symbols);
  auto streams = MarvoEnv_get_stream_mgr(be_env(be_enc));
  StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
  // The plugin call is not handed the trace, so the trace has to be registered with the manager
  // first. The caller gets back the same pointer the manager now holds, not a copy.
  TraceMgr_register_trace(mgr, trace);
  TraceMgr_execute_plugin(mgr, nullptr, -1, -1);
  return trace;
}

Trace_ptr Bmc_Utils_fill_cntexample(BeEnc_ptr be_enc, SatSolver_ptr solver, int k, Trace_ptr trace) {
  return Bmc_fill_trace_from_cnf_model(be_enc, SatSolver_get_model(solver), k, trace);
}

be_ptr Bmc_Utils_apply_inlining(Be_Manager_ptr mgr, be_ptr f) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(Be_Manager_GetEnvironment(mgr));
  if (!opt_rbc_inlining(opts)) return f;
  // Without lazy inlining a counterexample must still value the inlined
  // variables, so their equivalences stay.
  if (opt_rbc_inlining_lazy(opts)) return Be_apply_inlining(mgr, f, false);
  return Be_apply_inlining(mgr, f, opt_counter_examples(opts));
}

// The equivalences always stay because a formula added to the same solver later may still mention
// a variable that was inlined in this one.
be_ptr Bmc_Utils_apply_inlining4inc(Be_Manager_ptr mgr, be_ptr f) {
  return opt_rbc_inlining(MarvoEnv_get_opts_handler(Be_Manager_GetEnvironment(mgr))) ? Be_apply_inlining(mgr, f, true)
                                                                                     : f;
}

namespace {
// The formula is converted for polarity 1 and then asserted with polarity 1. The two must agree,
// since a conversion for one polarity need not constrain the other. SatSolver_set_polarity still
// reads cnf, so it is deleted last.
void add_positively(SatSolver_ptr solver, SatGroup group, be_ptr g, BeEnc_ptr be_enc, int cnf_alg) {
  Be_Cnf_ptr cnf = Be_ConvertToCnf(BeEnc_get_be_manager(be_enc), g, 1, cnf_alg);
  SatSolver_add(solver, cnf, group);
  SatSolver_set_polarity(solver, cnf, 1, group);  // the formula literal itself must be true
  Be_Cnf_Delete(cnf);
}
}  // namespace

// For constraints that are never to be withdrawn, as they go into the permanent group.
void Bmc_Utils_add_be_into_non_inc_solver_positively(SatSolver_ptr solver, be_ptr f, BeEnc_ptr be_enc, int cnf_alg) {
  add_positively(solver, SatSolver_get_permanent_group(solver),
                 Bmc_Utils_apply_inlining(BeEnc_get_be_manager(be_enc), f), be_enc, cnf_alg);
}

// Ties the constraint to the given group, and uses the inlining that keeps the equivalences,
// unlike the non-incremental form.
void Bmc_Utils_add_be_into_inc_solver_positively(SatIncSolver_ptr solver, SatGroup group, be_ptr f, BeEnc_ptr be_enc,
                                                 int cnf_alg) {
  add_positively(SAT_SOLVER(solver), group, Bmc_Utils_apply_inlining4inc(BeEnc_get_be_manager(be_enc), f), be_enc,
                 cnf_alg);
}
