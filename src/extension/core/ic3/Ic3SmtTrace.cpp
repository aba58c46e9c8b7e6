// Counterexample traces from the witnesses of the SMT IC3 engine: each
// state's literals read back through the check's encoder into values of
// the model's variables (bits of booleanised scalars decoded through the
// boolean encoding), inputs placed in the step after their state (but for
// the last state of a run without loop), and the values of uninterpreted
// functions recovered from a model of the state.
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bool/BitValues.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/ic3/Ic3SmtInt.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "kit/Owned.h"

namespace {

const char* const kArtifactsClass = "Artifacts Class";

struct TraceReader {
  ZoltEnc_ptr enc;
  zolt_env e;
  SymbTable_ptr st;
  BoolEnc_ptr bool_enc;
  MarvoEnv_ptr env;

  explicit TraceReader(ZoltEnc_ptr encoder)
      : enc(encoder),
        e(ZoltEnc_get_environment(encoder)),
        st(BaseEnc_get_symb_table(BASE_ENC(encoder))),
        bool_enc(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(encoder))),
        env(ENV_OBJ_GET_ENV(encoder)) {}

  bool is_uf(zolt_term t) const { return zolt_term_is_uf(e, t) != 0; }
  bool is_equality(zolt_term t) const { return zolt_term_is_equal(e, t) != 0 || zolt_term_is_iff(e, t) != 0; }

  // The model variable the encoder made the term for, or null.
  node_ptr var_of(zolt_term t) const {
    node_ptr var = Nil;
    int time = -1;
    ZoltEnc_timed_var_from_term(enc, t, &var, &time);
    return var;
  }

  // The variables of the engine's bookkeeping (tableau, monitors) leave
  // with their layers at the end of the check: a trace that named them
  // would outlive its symbols.
  bool is_artifact(node_ptr symbol) const {
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, symbol);
    return layer != nullptr && SymbTable_layer_class_exists(st, kArtifactsClass) &&
           SymbTable_is_layer_in_class(st, SymbLayer_get_name(layer), kArtifactsClass);
  }

  // An equality's variable and the term of its value; both null for one
  // over uninterpreted functions or over terms the encoder does not know.
  bool equality_var(zolt_term lit, node_ptr* var, zolt_term* value) const {
    zolt_term a = zolt_term_get_arg(lit, 0);
    zolt_term b = zolt_term_get_arg(lit, 1);
    *var = Nil;
    if (is_uf(a) || is_uf(b)) return false;
    node_ptr va = var_of(a);
    if (va != Nil) {
      *var = va;
      *value = b;
      return true;
    }
    *var = var_of(b);
    *value = a;
    return true;
  }

  void warn_unknown(zolt_term lit) const {
    char* text = zolt_term_repr(lit);
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "Warning: the IC3 witness literal %s names no variable of the model: skipped\n",
                          text != nullptr ? text : "?");
    if (text != nullptr) zolt_free(text);
  }

  // The variable a literal speaks of for the trace's language; null for
  // none. known is false for a literal over a term the encoder does not
  // know.
  node_ptr language_var(zolt_term lit, bool* known) const {
    *known = true;
    if (is_equality(lit)) {
      node_ptr var = Nil;
      zolt_term value;
      if (!equality_var(lit, &var, &value)) return Nil;
      *known = var != Nil;
      return var;
    }
    zolt_term atom = zolt_term_is_not(e, lit) ? zolt_term_get_arg(lit, 0) : lit;
    if (is_uf(atom)) return Nil;
    node_ptr var = var_of(atom);
    *known = var != Nil;
    if (var != Nil && BoolEnc_is_var_bit(bool_enc, var)) var = BoolEnc_get_scalar_var_from_bit(bool_enc, var);
    return var;
  }
};

// The values of one state until they are written: one value, or the bits
// of a booleanised scalar variable.
struct Pending {
  node_ptr value = Nil;
  BitValues_ptr bits = nullptr;
};

// The rigid functions of one state: its literals solved in a solver of
// their own over the encoder's terms, and the values of every application
// of an uninterpreted function in that model.
void add_rigid_functions(const TraceReader& r, Trace_ptr trace, const std::vector<zolt_term>& lits) {
  struct Config {
    zolt_config c;
    ~Config() { zolt_destroy_config(c); }
  } cfg{zolt_create_config()};
  zolt_set_option(cfg.c, "model_generation", "true");
  struct Env {
    zolt_env e;
    ~Env() { zolt_destroy_env(e); }
  } solver{zolt_create_shared_env(cfg.c, r.e)};
  for (zolt_term lit : lits) zolt_assert_formula(solver.e, lit);
  if (zolt_solve(solver.e) == ZOLT_UNKNOWN) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(r.env), "%s:%d:%s: Solver replied UNKNOWN\nwith the message %s\n",
                            "extension/core/ic3/Ic3SmtTrace", __LINE__, "ic3_smt_trace_add_rigid_functions",
                            zolt_last_error_message(solver.e));
  }
  zolt_model_iterator mi = zolt_create_model_iterator(solver.e);
  if (ZOLT_ERROR_MODEL_ITERATOR(mi)) return;
  struct Iter {
    zolt_model_iterator i;
    ~Iter() { zolt_destroy_model_iterator(i); }
  } iter{mi};
  while (zolt_model_iterator_has_next(mi)) {
    zolt_term term, value;
    if (zolt_model_iterator_next(mi, &term, &value) != 0) break;
    if (!r.is_uf(term)) continue;
    Trace_rigidfunctions_put_value(trace, ZoltEnc_term_to_untimed_expr(r.enc, term),
                                   ZoltEnc_term_to_untimed_expr(r.enc, value));
  }
}

}  // namespace

Trace_ptr ic3_smt_create_trace(const zolt_term* witness, ZoltEnc_ptr enc, int loopback, ExprMgr_ptr em) {
  const TraceReader r(enc);

  // The language: the variables the literals speak of, then the defines.
  teld::Owned<NodeList_destroy> language(NodeList_create());
  for (std::size_t i = 0; !(ZOLT_ERROR_TERM(witness[i]) && ZOLT_ERROR_TERM(witness[i + 1])); ++i) {
    if (ZOLT_ERROR_TERM(witness[i])) continue;
    bool known = true;
    node_ptr var = r.language_var(witness[i], &known);
    if (var != Nil && !r.is_artifact(var) && !NodeList_belongs_to(language.get(), var)) {
      NodeList_append(language.get(), var);
    }
  }
  SymbTableIter it;
  for (SymbTable_gen_iter(r.st, &it, STT_DEFINE); !SymbTable_iter_is_end(r.st, &it); SymbTable_iter_next(r.st, &it)) {
    node_ptr define = SymbTable_iter_get_symbol(r.st, &it);
    if (!r.is_artifact(define)) NodeList_append(language.get(), define);
  }

  teld::Owned<Trace_destroy> trace(
      Trace_create(r.st, "IC3 smt counterexample", TRACE_TYPE_CNTEXAMPLE, language.get(), false));
  if (loopback >= 0) Trace_freeze(trace.get());

  std::unordered_map<node_ptr, Pending> pending;
  std::vector<node_ptr> order;  // the pending variables in the order met
  struct DropBits {
    std::unordered_map<node_ptr, Pending>* p;
    ~DropBits() {
      for (auto& [var, value] : *p) {
        if (value.bits != nullptr) BitValues_destroy(value.bits);
      }
    }
  } drop_bits{&pending};
  auto put = [&](node_ptr var, node_ptr value) {
    auto [slot, fresh] = pending.try_emplace(var);
    if (fresh) order.push_back(var);
    if (slot->second.bits != nullptr) {
      BitValues_destroy(slot->second.bits);
      slot->second.bits = nullptr;
    }
    slot->second.value = value;
  };
  auto put_bit = [&](node_ptr bit, bool value) {
    node_ptr var = BoolEnc_get_scalar_var_from_bit(r.bool_enc, bit);
    auto [slot, fresh] = pending.try_emplace(var);
    if (fresh) order.push_back(var);
    if (slot->second.bits == nullptr) slot->second.bits = BitValues_create(r.bool_enc, var);
    BitValues_set(slot->second.bits, BoolEnc_get_index_from_bit(r.bool_enc, bit), value ? 1 : 0);
  };

  TraceIter current = Trace_first_iter(trace.get());
  std::vector<zolt_term> state;
  bool rigid = false;
  for (std::size_t i = 0;; ++i) {
    zolt_term lit = witness[i];
    if (!ZOLT_ERROR_TERM(lit)) {
      state.push_back(lit);
      bool known = true;
      if (r.is_equality(lit)) {
        node_ptr var = Nil;
        zolt_term value;
        if (!r.equality_var(lit, &var, &value)) {
          rigid = true;
        } else if (var == Nil) {
          r.warn_unknown(lit);
        } else if (!r.is_artifact(var)) {
          put(var, zolt_model_extract_var_assign(enc, var, value));
        }
        continue;
      }
      const bool negated = zolt_term_is_not(r.e, lit) != 0;
      zolt_term atom = negated ? zolt_term_get_arg(lit, 0) : lit;
      if (r.is_uf(atom)) {
        rigid = true;
        continue;
      }
      node_ptr var = r.language_var(lit, &known);
      if (!known || var == Nil) {
        r.warn_unknown(lit);
        continue;
      }
      if (r.is_artifact(var)) continue;
      node_ptr atom_var = r.var_of(atom);
      if (BoolEnc_is_var_bit(r.bool_enc, atom_var)) {
        put_bit(atom_var, !negated);
      } else {
        put(ZoltEnc_term_to_untimed_expr(enc, atom), negated ? ExprMgr_false(em) : ExprMgr_true(em));
      }
      continue;
    }

    // The end of a state.
    if (rigid) {
      add_rigid_functions(r, trace.get(), state);
      rigid = false;
    }
    if (loopback >= 0 && Trace_get_length(trace.get()) == loopback) Trace_step_force_loopback(trace.get(), current);
    // The inputs of the last state of a run without loop drive no
    // transition of the trace: placed in a step of their own they would
    // end it with a state of no values, which no run has.
    const bool last = ZOLT_ERROR_TERM(witness[i + 1]);
    TraceIter input_step = TRACE_END_ITER;
    for (node_ptr var : order) {
      Pending& p = pending[var];
      node_ptr value = p.value;
      if (p.bits != nullptr) {
        value = BoolEnc_get_value_from_var_bits(r.bool_enc, p.bits);
        BitValues_destroy(p.bits);
        p.bits = nullptr;
      }
      if (value == Nil) continue;
      if (SymbTable_is_symbol_input_var(r.st, var)) {
        if (last && loopback < 0) continue;
        if (input_step == TRACE_END_ITER) input_step = Trace_append_step(trace.get());
        Trace_step_put_value(trace.get(), input_step, var, value);
      } else {
        Trace_step_put_value(trace.get(), current, var, value);
      }
    }
    pending.clear();
    order.clear();
    state.clear();
    if (last) break;
    current = input_step != TRACE_END_ITER ? input_step : Trace_append_step(trace.get());
  }
  return trace.release();
}
