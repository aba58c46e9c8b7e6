// The K-Zeno checks: the option record and its printer, the time-variable
// checks, the bound constant (the largest number of the model and the
// property) held by a factor variable, the engine set-up callbacks, the
// checks of one LTL property and the Zeno-state classification.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <unordered_set>
#include <utility>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/ltl/ltlSafety.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/kervil/kervilLayer.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/bmc/zoltStepTotal.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

const char* const kArtifactsClass = "Artifacts Class";
const char* const kLayerName = "_kzeno_layer_";

// The factor variable's layer: a report half-way through a check still
// takes it out of the encodings and the table.
class FactorLayer {
 public:
  FactorLayer(MarvoEnv_ptr env, ZoltEnc_ptr enc) : layer_(env, enc, kLayerName) {
    factor_ = layer_.declare_real("factor");
    layer_.commit();
  }
  node_ptr factor() const { return factor_; }

 private:
  KervilArtifactLayer layer_;
  node_ptr factor_ = Nil;
};

ZoltEnc_ptr global_encoder(MarvoEnv_ptr env) {
  ZoltEnc_ptr enc = Zolt_get_zolt_encoding(env);
  if (enc == nullptr) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "the SMT encoding of the model is not built");
  }
  return enc;
}

bool time_var_usable(SymbTable_ptr st, node_ptr var) {
  if (var == Nil || !SymbTable_is_symbol_state_var(st, var)) return false;
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  return SymbType_is_integer(type) || SymbType_is_real(type);
}

// The parameters the engine gets: the caller's time variable and K-Zeno
// options, the outer bounded-mode fields, the check's factor and bound.
KervilZenoCallbackParam engine_param(const KervilZenoOpts& opts, node_ptr factor, node_ptr bound) {
  KervilZenoCallbackParam p{};
  p.time_var = opts.param.time_var;
  p.k_zeno_factor_var = factor;
  p.kzeno_bound = bound;
  p.bmc_lockstep = opts.param.bmc_lockstep;
  p.k_zeno_max_k = opts.param.k_zeno_max_k;
  p.use_bmc = opts.use_bmc;
  p.bmc_max_k = opts.bmc_max_k;
  p.step_trans = opts.param.step_trans;
  return p;
}

// Whether e has the same value in every state: numbers, frozen variables
// and the arithmetic over them.
bool fixed_value(SymbTable_ptr st, node_ptr e) {
  if (e == Nil) return false;
  switch (node_get_type(e)) {
    case NUMBER:
    case NUMBER_REAL:
    case NUMBER_FRAC:
    case NUMBER_EXP:
      return true;
    case ATOM:
    case DOT:
    case ARRAY:
      return SymbTable_is_symbol_frozen_var(st, e);
    case UMINUS:
      return fixed_value(st, car(e));
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
      return fixed_value(st, car(e)) && fixed_value(st, cdr(e));
    default:
      return false;
  }
}

// Whether every state where e holds (fails, with positive false) has time
// at most some fixed value: time <= c, time < c or time = c (either way
// round), a conjunction with such a part, a disjunction of such parts.
bool bounds_time(SymbTable_ptr st, node_ptr e, node_ptr time, bool positive) {
  if (e == Nil) return false;
  node_ptr a = car(e);
  node_ptr b = cdr(e);
  const int kind = node_get_type(e);
  switch (kind) {
    case NOT:
      return bounds_time(st, a, time, !positive);
    case AND:
    case OR:
      // A conjunction read positively, or a disjunction negatively, needs
      // one bounded part; the other two need both.
      if ((kind == AND) == positive) return bounds_time(st, a, time, positive) || bounds_time(st, b, time, positive);
      return bounds_time(st, a, time, positive) && bounds_time(st, b, time, positive);
    case IMPLIES:
      if (positive) return bounds_time(st, a, time, false) && bounds_time(st, b, time, true);
      return bounds_time(st, a, time, true) || bounds_time(st, b, time, false);
    case EQUAL:
    case LT:
    case LE:
    case GT:
    case GE: {
      // Read with time on the left; the relation that holds in the states
      // of e.
      int rel = kind;
      if (b == time && a != time) {
        std::swap(a, b);
        rel = kind == LT ? GT : kind == LE ? GE : kind == GT ? LT : kind == GE ? LE : kind;
      }
      if (a != time || !fixed_value(st, b)) return false;
      if (!positive) rel = rel == LT ? GE : rel == LE ? GT : rel == GT ? LE : rel == GE ? LT : NOTEQUAL;
      return rel == LT || rel == LE || rel == EQUAL;
    }
    default:
      return false;
  }
}

// Whether e reads one state only: no temporal operator and no next().
bool state_formula(node_ptr e) {
  if (e == Nil || node_is_leaf(e)) return true;
  switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      return true;
    case NEXT:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
    case UNTIL:
    case RELEASES:
    case SINCE:
    case TRIGGERED:
    case BOUNDED_U:
    case BOUNDED_S:
    case CONTEXT:
      return false;
    default:
      return state_formula(car(e)) && state_formula(cdr(e));
  }
}

// The counterexample formulas that K-Zeno refutes before the engine: none
// of the runs it counts, those along which time passes every bound,
// satisfies them. Some of the rules read the steps these runs take, which
// the solver settles once over the model's transitions and the step
// constraints (G over one state or one step) of the formula's top-level
// conjunction: every run that satisfies the formula takes only such steps,
// and starts in a state that meets its top-level state conjuncts.
class DivergenceRefuter {
 public:
  DivergenceRefuter(MarvoEnv_ptr env, ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr time, node_ptr formula)
      : env_(env), enc_(enc), fsm_(fsm), time_(time), em_(MarvoEnv_get_expr_mgr(env)) {
    st_ = BaseEnc_get_symb_table(BASE_ENC(enc));
    invar_ = ExprMgr_true(em_);
    trans_ = ExprMgr_true(em_);
    init_ = ExprMgr_true(em_);
    LtlSafety_take_step_constraints(st_, formula, &invar_, &trans_);
    collect_init(formula, true);
  }

  // Whether f (negated, with positive false) fails at the first point of
  // every run K-Zeno counts.
  bool at_start(node_ptr f, bool positive) {
    if (f == Nil) return false;
    if (nowhere(f, positive)) return true;
    if (const auto r = by_connective(f, positive, [this](node_ptr g, bool p) { return at_start(g, p); })) return *r;
    node_ptr a = car(f);
    switch (node_get_type(f)) {
      case OP_GLOBAL:
        // G a fails at the start where a fails there or at some later point.
        if (positive) return at_start(a, true) || sometime(a, false);
        return false;
      case OP_FUTURE:
        // F a read negatively is G !a.
        if (!positive) return at_start(a, false) || sometime(a, true);
        return false;
      default:
        return false;
    }
  }

 private:
  // The boolean connectives of f for a walk that asks whether a formula
  // (negated, with positive false) has a property every formula with a
  // part that has it shares (failing at the start, holding nowhere or
  // finitely often): a conjunction where one part has it, a disjunction
  // where both do. No answer for any other kind of f.
  template <typename Walk>
  static std::optional<bool> by_connective(node_ptr f, bool positive, Walk walk) {
    node_ptr a = car(f);
    node_ptr b = cdr(f);
    switch (node_get_type(f)) {
      case NOT:
        return walk(a, !positive);
      case AND:
      case OR:
        if ((node_get_type(f) == AND) == positive) return walk(a, positive) || walk(b, positive);
        return walk(a, positive) && walk(b, positive);
      case IMPLIES:
        if (positive) return walk(a, false) && walk(b, true);
        return walk(a, true) || walk(b, false);
      default:
        return std::nullopt;
    }
  }

  // Whether f (negated, with positive false) holds at no point of a run
  // along which time grows past every bound: G over a formula that bounds
  // time, or one that holds only finitely often, and the temporal and
  // boolean forms that need such a part.
  bool nowhere(node_ptr f, bool positive) {
    if (f == Nil) return false;
    node_ptr a = car(f);
    node_ptr b = cdr(f);
    const int kind = node_get_type(f);
    switch (kind) {
      case FALSE:
        return positive;
      case TRUE:
        return !positive;
      case NOT:
      case AND:
      case OR:
      case IMPLIES:
        return *by_connective(f, positive, [this](node_ptr g, bool p) { return nowhere(g, p); });
      case OP_GLOBAL:
        // G a, or F !a read negatively.
        if (positive) return bounds_time(st_, a, time_, true) || finitely(a, true);
        return nowhere(a, false);
      case OP_FUTURE:
        // F a, or G !a read negatively.
        if (positive) return nowhere(a, true);
        return bounds_time(st_, a, time_, false) || finitely(a, false);
      case OP_NEXT:
        return nowhere(a, positive);
      case UNTIL:
        // a U b needs b at some point.
        return positive && nowhere(b, true);
      default:
        return false;
    }
  }

  // Whether f (negated, with positive false) holds at only finitely many
  // points of such a run. A bound on time is passed for good only where no
  // step lowers time: elsewhere time may come back below it again and
  // again while it grows past every bound in between.
  bool finitely(node_ptr f, bool positive) {
    if (f == Nil) return false;
    if (nowhere(f, positive)) return true;
    if (state_formula(f)) return bounds_time(st_, f, time_, positive) && monotone();
    if (const auto r = by_connective(f, positive, [this](node_ptr g, bool p) { return finitely(g, p); })) return *r;
    node_ptr a = car(f);
    node_ptr b = cdr(f);
    switch (node_get_type(f)) {
      case OP_FUTURE:
        // F a holds up to the last point of a only.
        return positive && finitely(a, true);
      case OP_GLOBAL:
        // G a read negatively is F !a.
        return !positive && finitely(a, false);
      case OP_NEXT:
        return finitely(a, positive);
      case UNTIL:
        return positive && finitely(b, true);
      default:
        return false;
    }
  }

  // Whether the state formula e (negated, with positive false) holds at
  // some point of every such run: time past a fixed value, which time
  // passes; time equal to one, which time reaches from no higher start
  // where every step raises it by 0 or 1; and the disjunctions of such.
  bool sometime(node_ptr e, bool positive) {
    if (e == Nil || !state_formula(e)) return false;
    node_ptr a = car(e);
    node_ptr b = cdr(e);
    const int kind = node_get_type(e);
    switch (kind) {
      case NOT:
        return sometime(a, !positive);
      case AND:
      case OR:
        if ((kind == OR) == positive) return sometime(a, positive) || sometime(b, positive);
        return false;
      case IMPLIES:
        return positive && (sometime(a, false) || sometime(b, true));
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case LE:
      case GT:
      case GE: {
        int rel = kind;
        if (b == time_ && a != time_) {
          std::swap(a, b);
          rel = kind == LT ? GT : kind == LE ? GE : kind == GT ? LT : kind == GE ? LE : kind;
        }
        if (a != time_ || !fixed_value(st_, b)) return false;
        if (!positive) {
          rel = rel == LT ? GE : rel == LE ? GT : rel == GT ? LE : rel == GE ? LT : rel == EQUAL ? NOTEQUAL : EQUAL;
        }
        if (rel == GT || rel == GE) return true;
        return rel == EQUAL && unit_steps() && starts_at_most(b);
      }
      default:
        return false;
    }
  }

  // The formula's top-level state conjuncts, which its runs meet at the
  // start.
  void collect_init(node_ptr f, bool positive) {
    if (f == Nil) return;
    const int kind = node_get_type(f);
    if (kind == NOT) {
      collect_init(car(f), !positive);
    } else if ((kind == AND && positive) || (kind == OR && !positive)) {
      collect_init(car(f), positive);
      collect_init(cdr(f), positive);
    } else if (kind == IMPLIES && !positive) {
      collect_init(car(f), true);
      collect_init(cdr(f), false);
    } else if (state_formula(f)) {
      init_ = ExprMgr_and(em_, init_, positive ? f : ExprMgr_not(em_, f));
    }
  }

  node_ptr at(node_ptr e, int t) { return ZoltBmc_untimed_expr_to_time(em_, e, t); }

  // One step of the runs: the model's and the formula's constraints.
  node_ptr step() {
    node_ptr s =
        ExprMgr_and(em_, ZoltBmc_Model_GetInvarAtTime(enc_, fsm_, 0), ZoltBmc_Model_GetInvarAtTime(enc_, fsm_, 1));
    s = ExprMgr_and(em_, s, ZoltBmc_Model_GetTransAtTime(enc_, fsm_, 0));
    s = ExprMgr_and(em_, s, ExprMgr_and(em_, at(invar_, 0), at(invar_, 1)));
    return ExprMgr_and(em_, s, at(trans_, 0));
  }

  node_ptr next_time() { return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_), NEXT, time_, Nil); }

  // No step lowers time.
  bool monotone() {
    if (monotone_ < 0)
      monotone_ =
          ZoltBmc_unsatisfiable_alone(enc_, ExprMgr_and(em_, step(), at(ExprMgr_lt(em_, next_time(), time_), 0)));
    return monotone_ == 1;
  }

  // Time is an integer that every step raises by 0 or 1.
  bool unit_steps() {
    if (unit_ < 0) {
      node_ptr fast = ExprMgr_gt(em_, next_time(), ExprMgr_plus(em_, time_, ExprMgr_number(em_, 1)));
      unit_ = SymbType_is_integer(SymbTable_get_var_type(st_, time_)) && monotone() &&
              ZoltBmc_unsatisfiable_alone(enc_, ExprMgr_and(em_, step(), at(fast, 0)));
    }
    return unit_ == 1;
  }

  // Every initial state has time at most c.
  bool starts_at_most(node_ptr c) {
    node_ptr start = ExprMgr_and(em_, ZoltBmc_Model_GetInit0(enc_, fsm_), at(ExprMgr_and(em_, invar_, init_), 0));
    return ZoltBmc_unsatisfiable_alone(enc_, ExprMgr_and(em_, start, at(ExprMgr_gt(em_, time_, c), 0)));
  }

  MarvoEnv_ptr env_;
  ZoltEnc_ptr enc_;
  SexpFsm_ptr fsm_;
  node_ptr time_;
  ExprMgr_ptr em_;
  SymbTable_ptr st_ = nullptr;
  node_ptr invar_ = Nil;  // the formula's constraints on every state
  node_ptr trans_ = Nil;  // the formula's constraints on every step
  node_ptr init_ = Nil;   // the formula's top-level state conjuncts
  int monotone_ = -1;     // whether no step lowers time; -1 until asked
  int unit_ = -1;         // whether every step raises integer time by 0 or 1; -1 until asked
};

// The common road of the two checks; diverging is null for the plain one.
int check_kzeno(MarvoEnv_ptr env, Prop_ptr prop, node_ptr* out_bound, hash_ptr diverging, NodeList_ptr out_vars,
                const KervilZenoOpts& opts, bool divergent_only) {
  Ic3ZoltIc3Opts ic3;
  Ic3_zoltic3_opts_init_ltl(&ic3, env);
  ic3.cex = opts.compute_cex;
  ic3.verbosity = opts.verbosity;
  ZoltEnc_ptr enc = global_encoder(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // Without its time variable the engine would check every run, Zeno ones
  // included, and a Zeno counterexample is no answer here.
  if (!time_var_usable(st, opts.param.time_var)) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                           "Error: the time variable %N is not a numeric state variable of the model\n",
                           opts.param.time_var);
    return 1;
  }
  FactorLayer layer(env, enc);
  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop);
  if (fsm == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "the property to check has no scalar FSM");
  }
  // The largest constant bounds how far time must move between two
  // visits of the K-Zeno counter: a run slower than every constant of the
  // model cannot be told from a Zeno one.
  const bool numbers_only = diverging == nullptr;
  teld::Owned<NodeList_destroy> constants(NodeList_create());
  kervil_bounds_get_consts(st, SexpFsm_get_init(fsm), constants.get(), numbers_only);
  kervil_bounds_get_consts(st, SexpFsm_get_invar(fsm), constants.get(), numbers_only);
  kervil_bounds_get_consts(st, SexpFsm_get_trans(fsm), constants.get(), numbers_only);
  kervil_bounds_get_consts(st, Prop_get_expr_core(prop), constants.get(), numbers_only);
  // The constraints moved out of the property still bound its clocks.
  if (opts.param.step_trans != Nil) kervil_bounds_get_consts(st, opts.param.step_trans, constants.get(), numbers_only);
  node_ptr bound = kervil_check_zeno_get_max_bounds(env, enc, st, constants.get(), layer.factor());
  KervilZenoCallbackParam param = engine_param(opts, layer.factor(), bound);
  node_ptr constant = kervil_kzeno_bound_constant(bound, layer.factor());
  if (out_bound != nullptr) *out_bound = constant;
  // Only runs along which time passes every bound count: a property whose
  // every violation keeps time below one, comes back below one for ever
  // while no step lowers time, or misses a value that time climbs to in
  // steps of one, holds on all of them. The engine would otherwise learn a
  // predicate for each value time takes on its way there.
  if (divergent_only && diverging == nullptr && Prop_get_type(prop) == Prop_Ltl) {
    node_ptr phi = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(prop), Nil);
    if (phi != Nil && node_get_type(phi) != CONTEXT &&
        DivergenceRefuter(env, enc, fsm, opts.param.time_var, ExprMgr_not(MarvoEnv_get_expr_mgr(env), phi))
            .at_start(phi, false)) {
      Prop_set_status(prop, Prop_True);
      return 0;
    }
  }
  KervilDivergingData data{&param, diverging};
  auto run = [&] {
    if (diverging == nullptr) return Ic3_smt_check_ltl_property(env, prop, &ic3, kervil_kzeno_init_callback, &param);
    return Ic3_smt_check_ltl_property_diverging_vars(env, prop, &ic3, kervil_kzeno_diverging_vars_init_callback, &data,
                                                     out_vars);
  };
  int rc = run();
  // The bounded lockstep closes its lassos on every variable but time: one
  // that is no time-divergent run is no answer.
  if (!divergent_only || rc != 0 || !param.bmc_lockstep) return rc;
  const bool dropped = kervil_kzeno_drop_zeno_counterexample(env, prop, opts.param.time_var, constant, true);
  if (!dropped && Prop_get_status(prop) != Prop_Unchecked) return rc;
  if (diverging == nullptr) {
    // Only a counterexample is searched: the proof was the first run's.
    KervilZenoCallbackParam search = param;
    search.use_bmc = true;
    search.bmc_max_k = kervil_kzeno_search_depth(opts.bmc_max_k > 0 ? opts.bmc_max_k : opts.param.k_zeno_max_k);
    rc = kervil_kzeno_check_past_constants(env, prop, &ic3, fsm, opts.param.time_var, kervil_kzeno_init_callback,
                                           &search);
    if (rc != 0 || Prop_get_status(prop) == Prop_True) return rc;
    if (Prop_get_status(prop) == Prop_False &&
        !kervil_kzeno_drop_zeno_counterexample(env, prop, opts.param.time_var, constant, true)) {
      return rc;
    }
  }
  // Without the lockstep the engine may still prove the property (the
  // dropped lasso may have cut its proof short), or runs to its bound.
  if (!dropped) return rc;
  param.bmc_lockstep = false;
  return run();
}

// What the second lockstep search adds to the caller's set-up: the
// variables declared diverging, each with the conditions it keeps
// through a loop in which it does not recur.
struct PastConstantsSetup {
  Ic3SmtSetupCallback inner;                                          // the caller's own set-up, run first
  void* inner_data;                                                   // and its data
  std::vector<std::pair<node_ptr, std::vector<node_ptr>>> diverging;  // each variable and its conditions
};

int past_constants_callback(zolt_ic3* engine, ZoltEnc_ptr encoder, int prop_index, void* data) {
  auto* setup = static_cast<PastConstantsSetup*>(data);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(encoder));
  for (const auto& [var, conditions] : setup->diverging) {
    zolt_term v = ZoltEnc_term_from_timed_var(encoder, var, 0);
    if (ZOLT_ERROR_TERM(v)) continue;
    std::vector<zolt_term> terms;
    for (node_ptr c : conditions) {
      zolt_term t = ZoltEnc_expr_to_term(encoder, ZoltBmc_untimed_expr_to_time(em, c, 0));
      if (!ZOLT_ERROR_TERM(t)) terms.push_back(t);
    }
    if (!terms.empty()) zolt_ic3_add_diverging_var(*engine, v, static_cast<unsigned>(terms.size()), terms.data());
  }
  return setup->inner(engine, encoder, prop_index, setup->inner_data);
}

bool is_number(node_ptr n) {
  const int kind = node_get_type(n);
  return kind == NUMBER || kind == NUMBER_REAL || kind == NUMBER_FRAC || kind == NUMBER_EXP;
}

// Whether a number is below 0: an integer by its value, the others (kept
// as their text: f'-1/2, -0.5, -5e-1) by their sign.
bool is_negative_number(node_ptr n) {
  if (node_get_type(n) == NUMBER) return node_get_int(n) < 0;
  const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
  if (node_get_type(n) == NUMBER_FRAC && std::strncmp(text, "f'", 2) == 0) text += 2;
  return text[0] == '-';
}

// The constants of e (numbers and frozen variables) added to set, read
// through the defines e names, each node once.
void consts_through_defines(SymbTable_ptr st, node_ptr e, NodeList_ptr set, std::unordered_set<node_ptr>& seen) {
  if (e == Nil || !seen.insert(e).second) return;
  const int kind = node_get_type(e);
  if ((kind == ATOM || kind == DOT || kind == ARRAY) && SymbTable_is_symbol_define(st, e)) {
    consts_through_defines(st, SymbTable_get_define_flatten_body(st, e), set, seen);
    return;
  }
  if (is_number(e) || kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT || node_is_leaf(e)) {
    kervil_bounds_get_consts(st, e, set, false);
    return;
  }
  consts_through_defines(st, car(e), set, seen);
  consts_through_defines(st, cdr(e), set, seen);
}

// The size of a number: the number, or its negation when below 0.
node_ptr number_size(ExprMgr_ptr em, node_ptr n) { return is_negative_number(n) ? ExprMgr_unary_minus(em, n) : n; }

// The size of a constant written as a number or the negation of one, else
// Nil.
node_ptr constant_size(ExprMgr_ptr em, node_ptr n) {
  if (is_number(n)) return number_size(em, n);
  if (node_get_type(n) == UMINUS && is_number(car(n))) return number_size(em, car(n));
  return Nil;
}

// The sizes of the terms of a linear form over the current state: each
// variable it names with the size of its coefficient (once for each time
// it is named), and the size of each constant.
struct FormSizes {
  std::vector<std::pair<node_ptr, node_ptr>> vars;
  std::vector<node_ptr> constants;
};

// A form of more terms than this is left unread, without a point of its
// own: each comparison's walk stays short on a large model.
constexpr std::size_t kMaxFormTerms = 32;

// Adds the terms of e, each weighed by scale, to out, reading through the
// defines e names; false when e is no linear form over the current state
// (a product of two variables, a next value, a case).
bool form_sizes(SymbTable_ptr st, ExprMgr_ptr em, node_ptr e, node_ptr scale, FormSizes& out) {
  if (e == Nil || out.vars.size() + out.constants.size() >= kMaxFormTerms) return false;
  if (node_ptr c = constant_size(em, e); c != Nil) {
    out.constants.push_back(ExprMgr_times(em, scale, c));
    return true;
  }
  switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case ARRAY:
      if (SymbTable_is_symbol_define(st, e))
        return form_sizes(st, em, SymbTable_get_define_flatten_body(st, e), scale, out);
      if (!SymbTable_is_symbol_var(st, e)) return false;
      out.vars.emplace_back(e, scale);
      return true;
    case PLUS:
    case MINUS:
      return form_sizes(st, em, car(e), scale, out) && (cdr(e) == Nil || form_sizes(st, em, cdr(e), scale, out));
    case UMINUS:
      return form_sizes(st, em, car(e), scale, out);
    case TIMES: {
      if (node_ptr a = constant_size(em, car(e)); a != Nil)
        return form_sizes(st, em, cdr(e), ExprMgr_times(em, scale, a), out);
      if (node_ptr b = constant_size(em, cdr(e)); b != Nil)
        return form_sizes(st, em, car(e), ExprMgr_times(em, scale, b), out);
      return false;
    }
    default:
      return false;
  }
}

bool is_comparison(int kind) {
  return kind == LT || kind == LE || kind == GT || kind == GE || kind == EQUAL || kind == NOTEQUAL;
}

// For each comparison of e (read through the defines, each node once) of
// a linear form of several variables with a constant, and each variable x
// of it: the point past which x settles the comparison while every other
// variable of the form stays within far, the size of the constants plus
// far times the size of every other coefficient (a coefficient of x below
// 1 in size is taken as 1). Appended to out.
void form_points(SymbTable_ptr st, ExprMgr_ptr em, node_ptr e, node_ptr far, std::vector<node_ptr>& out,
                 std::unordered_set<node_ptr>& seen) {
  if (e == Nil || !seen.insert(e).second) return;
  const int kind = node_get_type(e);
  if ((kind == ATOM || kind == DOT || kind == ARRAY) && SymbTable_is_symbol_define(st, e)) {
    form_points(st, em, SymbTable_get_define_flatten_body(st, e), far, out, seen);
    return;
  }
  if (is_number(e) || kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT || node_is_leaf(e)) return;
  FormSizes form;
  node_ptr one = ExprMgr_number(em, 1);
  if (is_comparison(kind) && form_sizes(st, em, car(e), one, form) && form_sizes(st, em, cdr(e), one, form)) {
    // In the order the form names them: the points' order is the
    // formula's, the same from build to build.
    std::vector<node_ptr> names;
    for (const auto& term : form.vars) {
      if (std::find(names.begin(), names.end(), term.first) == names.end()) names.push_back(term.first);
    }
    if (names.size() < 2) return;
    node_ptr constants = ExprMgr_number(em, 0);
    for (node_ptr c : form.constants) constants = ExprMgr_plus(em, constants, c);
    for (node_ptr x : names) {
      node_ptr others = ExprMgr_number(em, 0);
      for (const auto& [v, size] : form.vars) {
        if (v != x) others = ExprMgr_plus(em, others, size);
      }
      out.push_back(ExprMgr_plus(em, constants, ExprMgr_times(em, far, others)));
    }
    return;
  }
  form_points(st, em, car(e), far, out, seen);
  form_points(st, em, cdr(e), far, out, seen);
}

}  // namespace

// ---- Options ----

node_ptr kervil_kzeno_bound_constant(node_ptr bound, node_ptr factor) {
  if (bound == Nil) return Nil;
  if (node_get_type(bound) == EQUAL && car(bound) == factor) return cdr(bound);
  return car(bound);
}

int kervil_kzeno_search_depth(int bound) { return 2 * (bound > 0 ? bound : 10); }

int kervil_kzeno_check_past_constants(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, SexpFsm_ptr fsm,
                                      node_ptr time_var, Ic3SmtSetupCallback setup, void* setup_data) {
  TELD_ASSERT(fsm != nullptr && time_var != Nil);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  teld::Owned<NodeList_destroy> found(NodeList_create());
  // Through the defines: the comparisons of a discretised property are
  // defines of the model, and their numbers are points too.
  std::unordered_set<node_ptr> seen;
  for (node_ptr e : {SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm), Prop_get_expr_core(prop)}) {
    consts_through_defines(st, e, found.get(), seen);
  }
  // The points a variable that grows without bound passes for good: the
  // numbers, and the numeric parameters (a frozen boolean or word is none).
  std::vector<node_ptr> points;
  ListIter it;
  NODE_LIST_FOREACH(found.get(), it) {
    auto c = static_cast<node_ptr>(NodeList_get_elem_at(found.get(), it));
    if (!is_number(c)) {
      SymbType_ptr type = SymbTable_get_var_type(st, c);
      if (type == nullptr ||
          !(SymbType_is_infinite_precision(type) || SymbType_is_pure_int_enum(type) || SymbType_is_range(type))) {
        continue;
      }
    }
    points.push_back(c);
  }
  PastConstantsSetup past{setup, setup_data, {}};
  // Time first: along the loop it is past every point.
  std::vector<node_ptr> above;
  for (node_ptr c : points) above.push_back(ExprMgr_gt(em, time_var, c));
  past.diverging.emplace_back(time_var, std::move(above));
  // A linear form of the other numbers (2*z - y <= 3) is settled only once
  // they are far enough past its constants: 1 plus the sum of every
  // number's size is a further point. An elapse covers any distance in one
  // step, so the lasso is no longer for it. Each size is read here: a
  // choice left to the solver for each fraction would grow the formula
  // twofold with each (the normaliser splits every comparison over it).
  node_ptr far = ExprMgr_number(em, 1);
  for (node_ptr c : points) {
    if (!is_number(c)) continue;
    far = ExprMgr_plus(em, far, number_size(em, c));
  }
  points.push_back(far);
  // A coefficient weighs the number it multiplies: y + 2*z > -2 with z
  // standing at 3 changes with y down to -8, past 7 = 1 + 0 + 1 + 2 + 3. So
  // a form of several numbers gives, for each of them, the point past which
  // it settles the form while the others stay within far. A loop that
  // starts nearer lets the comparison change from pass to pass: the lasso
  // is dropped, and the search ends on it. Only the largest point counts,
  // and only when past far (sums of fractions compared by the solver).
  std::vector<node_ptr> forms;
  seen.clear();
  for (node_ptr e : {SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm), Prop_get_expr_core(prop)}) {
    form_points(st, em, e, far, forms, seen);
  }
  ZoltEnc_ptr enc = forms.empty() ? nullptr : Zolt_get_zolt_encoding(env);
  auto larger = [&](node_ptr a, node_ptr b) {
    if (node_get_type(a) == NUMBER && node_get_type(b) == NUMBER) return node_get_int(a) > node_get_int(b);
    return enc != nullptr && ExprMgr_is_true(em, ZoltEnc_normalize_expr(enc, ExprMgr_gt(em, a, b)));
  };
  node_ptr largest = far;
  for (node_ptr p : forms) {
    if (larger(p, largest)) largest = p;
  }
  if (largest != far) points.push_back(largest);
  // Then every other unbounded number of the model, which may grow or fall
  // with time (a clock that runs while time passes, a level that drains):
  // its loop may move it on when it stays above every point there, or
  // below every point. Either way each comparison of it (or of a linear
  // form of such numbers) with a point keeps its value from pass to pass.
  // A negative constant is read as the negation of a number (-5 is - 5):
  // each point counts with its opposite.
  auto past_all = [&](node_ptr var) {
    node_ptr over = ExprMgr_true(em);
    node_ptr under = ExprMgr_true(em);
    for (node_ptr c : points) {
      for (node_ptr p : {c, ExprMgr_unary_minus(em, c)}) {
        over = ExprMgr_and(em, over, ExprMgr_gt(em, var, p));
        under = ExprMgr_and(em, under, ExprMgr_lt(em, var, p));
      }
    }
    past.diverging.emplace_back(var, std::vector<node_ptr>{ExprMgr_or(em, over, under)});
  };
  NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
  NODE_LIST_FOREACH(vars, it) {
    auto v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
    if (v == time_var || !SymbTable_is_symbol_state_var(st, v)) continue;
    if (!SymbType_is_infinite_precision(SymbTable_get_var_type(st, v))) continue;
    past_all(v);
  }
  const int rc = points.empty() ? Ic3_smt_check_ltl_property(env, prop, opts, setup, setup_data)
                                : Ic3_smt_check_ltl_property(env, prop, opts, past_constants_callback, &past);
  // The second search only adds to the first: one the engine could not run
  // (a condition over a number it cannot compare) leaves the property
  // undecided, as the first left it.
  if (rc != 0) Prop_set_status(prop, Prop_Unchecked);
  return 0;
}

void KervilZenoOpts_init(KervilZenoOpts* opts) {
  opts->compute_cex = false;
  opts->verbosity = 0;
  opts->bmc_max_k = -1;
  opts->use_bmc = false;
  opts->param = KervilZenoCallbackParam{};
  opts->param.time_var = Nil;
  opts->param.k_zeno_factor_var = Nil;
  opts->param.kzeno_bound = Nil;
  opts->param.bmc_lockstep = false;
  opts->param.k_zeno_max_k = -1;
  opts->param.use_bmc = false;
  opts->param.bmc_max_k = -1;
  opts->param.step_trans = Nil;
}

void KervilZenoOpts_print(std::FILE* file, MasterPrinter_ptr printer, KervilZenoOpts opts) {
  auto node = [&](node_ptr n) {
    if (n == Nil) {
      std::fputs("NULL", file);
    } else {
      print_node(printer, file, n);
    }
  };
  std::fprintf(file, "KervilZenoOpts instance:\n");
  std::fprintf(file, "compute_cex: %s\n", opts.compute_cex ? "true" : "false");
  std::fprintf(file, "verbosity: %d\n", opts.verbosity);
  std::fprintf(file, "bmc_max_k: %d\n", opts.bmc_max_k);
  std::fprintf(file, "\nKervilZenoCallbackParam:\n");
  std::fprintf(file, "time_var: ");
  node(opts.param.time_var);
  std::fprintf(file, "\nk_zeno_factor_var: ");
  node(opts.param.k_zeno_factor_var);
  std::fprintf(file, "\nkzeno_bound: ");
  node(opts.param.kzeno_bound);
  std::fprintf(file, "\nbmc_lockstep: %s\n", opts.param.bmc_lockstep ? "true" : "false");
  std::fprintf(file, "k_zeno_max_k: %d\n", opts.param.k_zeno_max_k);
}

// ---- Time variables ----

node_ptr KervilCmd_parse_time_var(MarvoEnv_ptr env, const char* name) {
  node_ptr tree = Nil;
  const bool parsed = name != nullptr && ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
                        if (Parser_ReadIdentifierExprFromString(env, name, &tree) != 0) tree = Nil;
                      });
  if (!parsed || tree == Nil || car(tree) == Nil) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error parsing the time variable name %s\n",
                          name != nullptr ? name : "");
    return Nil;
  }
  return car(tree);
}

bool kervil_check_time_var(MarvoEnv_ptr env, SymbTable_ptr symb_table, node_ptr var) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  if (!SymbTable_is_symbol_declared(symb_table, var)) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), printer, "Error: time variable %N is not declared.\n", var);
    return false;
  }
  if (!SymbTable_is_symbol_state_var(symb_table, var)) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), printer, "Error: time variable %N is not a state variable.\n",
                           var);
    return false;
  }
  // Time that cannot grow beyond every bound (a boolean, a range, an
  // enumeration) never diverges: the engine would find no run to count.
  SymbType_ptr type = SymbTable_get_var_type(symb_table, var);
  if (!SymbType_is_integer(type) && !SymbType_is_real(type)) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), printer,
                           "Error: time variable %N is not an integer or real variable.\n", var);
    return false;
  }
  return true;
}

// ---- Bounds ----

namespace {

// Whether a frozen variable of the type is a number a clock may be
// compared with: a frozen boolean (a flag, a threshold of a parameter)
// bounds no clock.
bool kervil_bounds_numeric(SymbType_ptr type) {
  return type != nullptr && !SymbType_is_boolean(type) &&
         (SymbType_is_integer(type) || SymbType_is_real(type) || SymbType_is_range(type) ||
          SymbType_is_pure_int_enum(type));
}

}  // namespace

void kervil_bounds_get_consts(SymbTable_ptr symb_table, node_ptr expr, NodeList_ptr set, bool numbers_only) {
  if (expr == Nil) return;
  switch (node_get_type(expr)) {
    case NUMBER:
    case NUMBER_REAL:
    case NUMBER_FRAC:
    case NUMBER_EXP:
      if (!NodeList_belongs_to(set, expr)) NodeList_append(set, expr);
      return;
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      if (!numbers_only && SymbTable_is_symbol_frozen_var(symb_table, expr) &&
          kervil_bounds_numeric(SymbTable_get_var_type(symb_table, expr)) && !NodeList_belongs_to(set, expr)) {
        NodeList_append(set, expr);
      }
      return;
    case FAILURE:
    case TRUE:
    case FALSE:
    case NUMBER_SIGNED_WORD:
    case NUMBER_UNSIGNED_WORD:
    case UWCONST:
    case SWCONST:
      return;
    default:
      kervil_bounds_get_consts(symb_table, car(expr), set, numbers_only);
      kervil_bounds_get_consts(symb_table, cdr(expr), set, numbers_only);
  }
}

node_ptr kervil_check_zeno_get_max_bounds(MarvoEnv_ptr env, ZoltEnc_ptr encoder, SymbTable_ptr symb_table,
                                          NodeList_ptr constants, node_ptr factor) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  std::vector<node_ptr> cs;
  ListIter it;
  NODE_LIST_FOREACH(constants, it) { cs.push_back(static_cast<node_ptr>(NodeList_get_elem_at(constants, it))); }
  cs.push_back(ExprMgr_number(em, 1));
  if (cs.size() == 1) return ExprMgr_equal(em, cs[0], factor, symb_table);
  // Each constant that is at least every other one is the factor; ties
  // give the same value, so the factor is the maximum either way.
  node_ptr bound = ExprMgr_true(em);
  for (std::size_t i = 0; i < cs.size(); ++i) {
    node_ptr largest = ExprMgr_true(em);
    for (std::size_t j = 0; j < cs.size(); ++j) {
      if (j != i) largest = ExprMgr_and(em, largest, ExprMgr_ge(em, cs[i], cs[j], symb_table));
    }
    bound = ExprMgr_and(em, bound, ExprMgr_implies(em, largest, ExprMgr_equal(em, cs[i], factor, symb_table)));
  }
  // Through the solver and back: the comparisons of numbers fold away.
  zolt_term term = ZoltEnc_expr_to_term(encoder, ZoltBmc_untimed_expr_to_time(em, bound, 0));
  if (ZOLT_ERROR_TERM(term)) return bound;
  return ZoltEnc_term_to_untimed_expr(encoder, term);
}

// ---- Engine callbacks ----

int kervil_kzeno_constrain_engine(zolt_ic3 h, ZoltEnc_ptr encoder, int prop_index, node_ptr time_var, node_ptr factor,
                                  node_ptr bound) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(encoder);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  const Ic3SmtEngine* ops = Ic3_smt_get_engine(env);
  zolt_env zenv = ZoltEnc_get_environment(encoder);
  zolt_term time0 = time_var != Nil ? ZoltEnc_term_from_timed_var(encoder, time_var, 0) : zolt_error_term;
  if (ZOLT_ERROR_TERM(time0) || zolt_ic3_set_kzeno_time_var(h, time0) != 0) return 0;
  int rc = zolt_ic3_set_kzeno_bound(h, prop_index, ZoltEnc_term_from_timed_var(encoder, factor, 0));
  if (rc != 0) return rc;
  // The factor is constant and equal to the bound constant in every
  // state: the constraint holds initially and on both sides of a step.
  zolt_term b0 = ZoltEnc_expr_to_term(encoder, ZoltBmc_untimed_expr_to_time(em, bound, 0));
  zolt_term b1 = ZoltEnc_expr_to_term(encoder, ZoltBmc_untimed_expr_to_time(em, bound, 1));
  rc = ops->set_init(h, zolt_make_and(zenv, zolt_ic3_get_init(h), b0));
  if (rc != 0) return rc;
  return ops->set_trans(h, zolt_make_and(zenv, zolt_make_and(zenv, zolt_ic3_get_trans(h), b0), b1));
}

int kervil_kzeno_init_callback(zolt_ic3* engine, ZoltEnc_ptr encoder, int prop_index, void* data) {
  auto* param = static_cast<KervilZenoCallbackParam*>(data);
  const Ic3SmtEngine* ops = Ic3_smt_get_engine(ENV_OBJ_GET_ENV(encoder));
  zolt_ic3 h = *engine;
  int rc = kervil_kzeno_constrain_engine(h, encoder, prop_index, param->time_var, param->k_zeno_factor_var,
                                         param->kzeno_bound);
  if (rc != 0) return rc;
  zolt_env zenv = ZoltEnc_get_environment(encoder);
  if (param->step_trans != Nil) {
    rc =
        ops->set_trans(h, zolt_make_and(zenv, zolt_ic3_get_trans(h), ZoltEnc_expr_to_term(encoder, param->step_trans)));
    if (rc != 0) return rc;
  }
  ops->setopt(h, "live.klive_use_bmc", param->bmc_lockstep ? "true" : "false");
  if (param->k_zeno_max_k >= 0) ops->setopt(h, "live.klive_max_k", std::to_string(param->k_zeno_max_k).c_str());
  if (param->bmc_max_k > 0) ops->setopt(h, "bmc.max_k", std::to_string(param->bmc_max_k).c_str());
  // The engine is initialised here once, whatever it answers: the driver
  // must not initialise it a second time. A failed initialisation shows
  // in the prove that follows.
  ops->init(h, param->use_bmc ? 4 : 1);
  return IC3_SMT_SETUP_INITIALISED;
}

int kervil_kzeno_diverging_vars_init_callback(zolt_ic3* engine, ZoltEnc_ptr encoder, int prop_index, void* data) {
  auto* pair = static_cast<KervilDivergingData*>(data);
  // The variables in the order of their names: the table's own order
  // follows the nodes' addresses, which differ from build to build, and
  // the order they are given in numbers their terms.
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(ENV_OBJ_GET_ENV(encoder));
  std::vector<std::pair<std::string, std::pair<node_ptr, NodeList_ptr>>> named;
  for (const auto& entry : assoc_entries<node_ptr, NodeList_ptr>(pair->diverging)) {
    char* text = sprint_node(printer, entry.first);
    named.emplace_back(text != nullptr ? text : "", entry);
    std::free(text);
  }
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [name, entry] : named) {
    auto& [var, values] = entry;
    std::vector<zolt_term> terms;
    ListIter it;
    NODE_LIST_FOREACH(values, it) {
      terms.push_back(ZoltEnc_expr_to_term(encoder, static_cast<node_ptr>(NodeList_get_elem_at(values, it))));
    }
    zolt_ic3_add_diverging_var(*engine, ZoltEnc_term_from_timed_var(encoder, var, 0),
                               static_cast<unsigned>(terms.size()), terms.data());
  }
  return kervil_kzeno_init_callback(engine, encoder, prop_index, pair->param);
}

// ---- Checks ----

int kervil_check_ltl_property_kzeno(MarvoEnv_ptr env, Prop_ptr prop, node_ptr* out_bound, KervilZenoOpts opts) {
  return check_kzeno(env, prop, out_bound, nullptr, nullptr, opts, true);
}

int kervil_check_ltl_property_kzeno_any_lasso(MarvoEnv_ptr env, Prop_ptr prop, KervilZenoOpts opts) {
  return check_kzeno(env, prop, nullptr, nullptr, nullptr, opts, false);
}

int kervil_check_ltl_property_kzeno_diverging_vars(MarvoEnv_ptr env, Prop_ptr prop, node_ptr* out_bound,
                                                   hash_ptr diverging, NodeList_ptr out_vars, KervilZenoOpts opts) {
  if (diverging == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "no table of diverging variables");
  }
  return check_kzeno(env, prop, out_bound, diverging, out_vars, opts, false);
}

void KervilZenoStateResult_destroy(KervilZenoStateResult* self) { delete self; }

KervilZenoStateResult* kervil_check_zeno_state(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr state, KervilZenoOpts opts) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  auto result = std::make_unique<KervilZenoStateResult>(KervilZenoStateResult{KERVIL_ZENO_UNKNOWN, Nil, -1});
  const bool talk = opts.verbosity > 1;
  if (!TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), state, Nil)) {
    if (talk)
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), printer, "The state %N is not well formed.\n", state);
    return nullptr;
  }
  if (opts.param.time_var == Nil || !SymbTable_is_symbol_state_var(st, opts.param.time_var)) {
    if (talk)
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), printer, "The symbol %N is not a state variable.\n",
                             opts.param.time_var);
    return nullptr;
  }
  auto fail = [&]() -> KervilZenoStateResult* {
    if (talk) StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Failure calling IC3.\n");
    return nullptr;
  };
  // Reachability first: a state no run reaches needs no K-Zeno run.
  teld::Owned<Prop_destroy> reach(Prop_create_partial(env, ExprMgr_not(em, state), Prop_Invar));
  Prop_set_scalar_sexp_fsm(reach.get(), fsm);
  Ic3ZoltIc3Opts invar;
  Ic3_zoltic3_opts_init_invar(&invar, env);
  invar.cex = true;
  invar.verbosity = opts.verbosity;
  invar.max_frames = opts.bmc_max_k > 0 ? opts.bmc_max_k : 0;
  if (Ic3_smt_check_invar_property(env, reach.get(), &invar, nullptr, nullptr) != 0) return fail();
  switch (Prop_get_status(reach.get())) {
    case Prop_True:
      result->verdict = KERVIL_ZENO_UNREACHABLE;
      return result.release();
    case Prop_False:
      break;
    default:
      return result.release();
  }
  if (Prop_get_trace(reach.get()) > 0) result->trace = Prop_get_trace(reach.get()) - 1;
  // Reachable: G !state holds on every time-divergent run exactly when
  // only Zeno runs reach the state.
  node_ptr never = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), OP_GLOBAL, ExprMgr_not(em, state), Nil);
  teld::Owned<Prop_destroy> zeno(Prop_create_partial(env, never, Prop_Ltl));
  Prop_set_scalar_sexp_fsm(zeno.get(), fsm);
  KervilZenoOpts k = opts;
  k.compute_cex = true;
  k.param.bmc_lockstep = true;
  if (k.bmc_max_k < 0) k.bmc_max_k = 0;
  if (k.param.k_zeno_max_k < 0) k.param.k_zeno_max_k = 0;
  node_ptr constant = Nil;
  if (kervil_check_ltl_property_kzeno(env, zeno.get(), &constant, k) != 0) return fail();
  switch (Prop_get_status(zeno.get())) {
    case Prop_True:
      result->verdict = KERVIL_ZENO_ZENO;
      break;
    case Prop_False:
      result->verdict = KERVIL_ZENO_NON_ZENO;
      result->trace = Prop_get_trace(zeno.get()) > 0 ? Prop_get_trace(zeno.get()) - 1 : -1;
      break;
    default:
      result->verdict = KERVIL_ZENO_BOUND;
      result->bound = ExprMgr_times(em, ExprMgr_number(em, k.param.k_zeno_max_k), constant);
  }
  return result.release();
}

// ---- Artifact layers ----

KervilArtifactLayer::KervilArtifactLayer(MarvoEnv_ptr env, ZoltEnc_ptr enc, const char* name)
    : env_(env), enc_(enc), name_(name) {
  st_ = BaseEnc_get_symb_table(BASE_ENC(enc));
  layer_ = SymbTable_create_layer(st_, name, SYMB_LAYER_POS_BOTTOM);
  if (!SymbTable_layer_class_exists(st_, kArtifactsClass)) SymbTable_create_layer_class(st_, kArtifactsClass);
  SymbTable_layer_add_to_class(st_, name, kArtifactsClass);
}

KervilArtifactLayer::~KervilArtifactLayer() {
  // The SMT encoding first: it is the client of the other two.
  BaseEnc_ptr all[3] = {BASE_ENC(enc_), BASE_ENC(ZoltEnc_get_bdd_enc(enc_)),
                        BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc_)))};
  for (BaseEnc_ptr e : all) {
    if (e != nullptr && BaseEnc_layer_occurs(e, name_)) BaseEnc_remove_layer(e, name_);
  }
  SymbTable_remove_layer(st_, layer_);
}

node_ptr KervilArtifactLayer::declare_real(const char* prefix) {
  node_ptr var = SymbTable_get_fresh_symbol_name(st_, prefix);
  SymbLayer_declare_state_var(layer_, var, SymbType_create(env_, TAG_REAL, Nil));
  return var;
}

node_ptr KervilArtifactLayer::declare_frozen(const char* prefix, bool integer) {
  node_ptr var = SymbTable_get_fresh_symbol_name(st_, prefix);
  SymbLayer_declare_frozen_var(layer_, var, SymbType_create(env_, integer ? TAG_INTEGER : TAG_REAL, Nil));
  return var;
}

void KervilArtifactLayer::commit() {
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc_))), name_);
  BaseEnc_commit_layer(BASE_ENC(ZoltEnc_get_bdd_enc(enc_)), name_);
  BaseEnc_commit_layer(BASE_ENC(enc_), name_);
}
