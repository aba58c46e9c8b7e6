// Counterexample traces from the witnesses of the AIG engines: the AIGER
// literals of each frame read back through the translator into values of
// the model's variables (bits of booleanised scalars decoded), inputs in
// the step after their frame, and for a liveness witness the loop closed
// by a copy of its first state.
#include <unordered_map>
#include <vector>

#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bool/BitValues.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/ic3/Ic3Aiger.h"
#include "kit/Owned.h"

// Two passes run over the witness. The first collects the variables it mentions, which
// Trace_create needs up front as the trace's language; the second gathers each frame's literals in
// pending and writes them out when the frame's closing zero is read. Each frame but the last moves
// the trace on by one step. The witness must end in two zeros, since neither pass has another
// bound; the portfolio passes one on only after reading both.
Trace_ptr ic3_aiger_create_trace(MarvoEnv_ptr env, const int* witness, const Ic3BrenloxOpts* opts, bool reencoded,
                                 BoolEnc_ptr bool_enc, Duz2Aig_ptr translator) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bool_enc));
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  const bool live = opts->live;
  const int* frames = live ? witness + 1 : witness;
  // The model variable of a literal; null for one the translator does not
  // know or keeps for itself.
  auto var_of = [&](int lit) -> node_ptr {
    // Literals 0 and 1 are AIGER's constants, so they have no variable to look up.
    if (lit <= 1) return Nil;
    node_ptr var = Duz2Aig_lit_to_var(translator, static_cast<unsigned>(lit), reencoded);
    if (var == Nil || Duz2Aig_is_variable_aux(translator, var)) return Nil;
    return var;
  };
  auto scalar_of = [&](node_ptr var) {
    return BoolEnc_is_var_bit(bool_enc, var) ? BoolEnc_get_scalar_var_from_bit(bool_enc, var) : var;
  };

  teld::Owned<NodeList_destroy> language(NodeList_create());
  for (std::size_t i = 0; !(frames[i] == 0 && frames[i + 1] == 0); ++i) {
    if (frames[i] == 0) continue;
    node_ptr var = var_of(frames[i]);
    if (var == Nil) continue;
    var = scalar_of(var);
    // Several bits map to the same scalar, hence the check against duplicates.
    if (SymbTable_is_symbol_var(st, var) && !NodeList_belongs_to(language.get(), var)) {
      NodeList_append(language.get(), var);
    }
  }
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_DEFINE); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    NodeList_append(language.get(), SymbTable_iter_get_symbol(st, &it));
  }
  teld::Owned<Trace_destroy> trace(
      Trace_create(st, "IC3 counterexample", TRACE_TYPE_CNTEXAMPLE, language.get(), false));

  // The walk to the loop state starts at the trace's first step, so it depends on whether a frame
  // is skipped below. With witness[0] == 3 it takes 2 steps after a skipped reset frame and 3
  // without one, reaching the same frame.
  int loop = live ? witness[0] - 1 : 0;
  std::size_t i = 0;
  if (!Duz2Aig_is_from_aiger(translator)) {
    // A translated model's first frame is the translator's reset.
    while (frames[i] != 0) ++i;
    ++i;
  } else {
    ++loop;
  }

  struct Pending {
    node_ptr value = Nil;
    BitValues_ptr bits = nullptr;
  };
  std::unordered_map<node_ptr, Pending> pending;
  // Keeps the order of first appearance, which the unordered map would lose.
  std::vector<node_ptr> order;
  // Frees the bits still pending if an exception leaves the loop; a frame's end nulls each pointer
  // it has destroyed, so none is freed twice.
  struct DropBits {
    std::unordered_map<node_ptr, Pending>* p;
    ~DropBits() {
      for (auto& [var, value] : *p) {
        if (value.bits != nullptr) BitValues_destroy(value.bits);
      }
    }
  } drop_bits{&pending};

  TraceIter current = Trace_first_iter(trace.get());
  TraceIter input_step = TRACE_END_ITER;
  // Looks back for the previous zero, not ahead as the first scan does. In 2 0 4 6 0 0 the zero at
  // index 4 must still be processed to store the frame 4 6.
  for (; !(frames[i] == 0 && (i == 0 || frames[i - 1] == 0)); ++i) {
    const int lit = frames[i];
    if (lit != 0) {
      node_ptr var = var_of(lit);
      if (var == Nil) continue;
      // An odd literal is a negation: 7 makes the variable of 6 false.
      const bool positive = (lit & 1) == 0;
      if (BoolEnc_is_var_bit(bool_enc, var)) {
        node_ptr scalar = BoolEnc_get_scalar_var_from_bit(bool_enc, var);
        if (!SymbTable_is_symbol_var(st, scalar)) continue;
        auto [slot, fresh] = pending.try_emplace(scalar);
        if (fresh) order.push_back(scalar);
        if (slot->second.bits == nullptr) slot->second.bits = BitValues_create(bool_enc, scalar);
        BitValues_set(slot->second.bits, BoolEnc_get_index_from_bit(bool_enc, var), positive ? 1 : 0);
      } else if (SymbTable_is_symbol_var(st, var)) {
        auto [slot, fresh] = pending.try_emplace(var);
        if (fresh) order.push_back(var);
        slot->second.value = positive ? ExprMgr_true(em) : ExprMgr_false(em);
      }
      continue;
    }
    // The end of a frame.
    const bool last = frames[i + 1] == 0;
    // Reset per frame, yet the last frame's value outlives the loop: the liveness part below
    // closes the trace in that step.
    input_step = TRACE_END_ITER;
    for (node_ptr var : order) {
      Pending& p = pending[var];
      node_ptr value = p.value;
      if (p.bits != nullptr) {
        value = BoolEnc_get_value_from_var_bits(bool_enc, p.bits);
        BitValues_destroy(p.bits);
        p.bits = nullptr;
      }
      if (value == Nil) continue;
      if (SymbTable_is_symbol_input_var(st, var)) {
        // The inputs of the last frame lead nowhere, unless a loop
        // follows.
        if (last && !live) continue;
        // The first input opens the next step, and the following frame then puts its state there.
        if (input_step == TRACE_END_ITER) input_step = Trace_append_step(trace.get());
        Trace_step_put_value(trace.get(), input_step, var, value);
      } else {
        Trace_step_put_value(trace.get(), current, var, value);
      }
    }
    // Both are cleared together, so a variable absent from the next frame keeps no stale value.
    pending.clear();
    order.clear();
    if (last) break;
    current = input_step != TRACE_END_ITER ? input_step : Trace_append_step(trace.get());
  }

  if (live) {
    TraceIter target = Trace_first_iter(trace.get());
    for (int k = 0; k < loop && target != TRACE_END_ITER; ++k) target = TraceIter_get_next(target);
    // A trace shorter than the loop index gets no closing copy.
    if (target != TRACE_END_ITER) {
      TraceIter end = input_step != TRACE_END_ITER ? input_step : Trace_append_step(trace.get());
      TraceStepIter step_it;
      Trace_step_iter(&step_it, trace.get(), target, SECTS_FROZEN_STATE);
      node_ptr symbol = Nil;
      node_ptr value = Nil;
      while (Trace_step_iter_fetch(&step_it, &symbol, &value)) Trace_step_put_value(trace.get(), end, symbol, value);
    }
  }
  return trace.release();
}
