// The clock-free first pass of timed LTL checks: the untimed model and
// property with time and the elapse abstracted into one Boolean input,
// checked by BDD under the justice that it holds infinitely often.
//
// The untimed model has the state variable `time`, the input `__delta` and
// the define `__is_timed_trans` := time != next(time). Its translation reads
// them in these atoms only: `time = 0` in INIT; in TRANS `__delta > 0` and
// the frame `next(time) = time + __delta` under a timed step, `__delta = 0`
// under a discrete one and under URGENT; `__is_timed_trans` in the step
// constraints of TRANS and in the property's X, Y, U and S and its
// alternation assumption. On every run of the untimed model each of these
// atoms is equal, at every step, to a reading of the Boolean e :=
// `__is_timed_trans`: `__delta > 0` to e and `__delta = 0` to !e (a timed
// step has a positive elapse, a discrete one none), `time = 0` at the
// first state and the frame at every step to TRUE (a step without elapse
// keeps time). So when, after these atoms are replaced, nothing reads
// `time`, `__delta` or `__is_timed_trans` any more:
//
//  - a run of the untimed model along which time diverges, read with e at
//    each step, is a run of the abstraction along which e holds infinitely
//    often (time moves on timed steps alone), and meets the same formula;
//  - a run of the abstraction along which e holds infinitely often is the
//    reading of the run of the untimed model with `__delta` = 1 on the
//    steps with e and 0 elsewhere and `time` their sum, along which time
//    diverges.
//
// The abstraction's fair runs are thus exactly the readings of the runs of
// the untimed model along which time diverges, and the property holds on
// those exactly when the BDD check finds no fair run violating it; "holds"
// rests on the first point alone. The equalities come from the conjuncts
// the translation always puts at the top of INIT (`time = 0`) and TRANS
// (a timed step has a positive elapse and the frame, a discrete one none),
// so they hold whatever the user's constraints say. A Zeno run (elapses
// whose sum converges) maps to a fair run too: the check covers more runs
// than the timed semantics asks, never fewer. The model's INIT, INVAR,
// TRANS, URGENT (inside TRANS), justice and compassion are all carried
// over, and the formula is the untimed property with all its assumptions
// (not the engines' strengthened one); a monitor variable the formula
// reads outside the model's variables is left free, which again only adds
// runs. Any other reading of time, of the elapse or of a clock (clocks,
// event clocks and the monitors of bounded operators are of the infinite
// type of time, moved by the elapse), and any variable of infinite type,
// makes the problem not clock-free, and the pass answers nothing.
#include "extension/core/time/ClockFree.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser_kinds.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/CpuBudget.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "kit/Owned.h"

namespace {

constexpr const char* kElapseLayer = "Clockfree_elapse";
constexpr const char* kElapseName = "__clockfree_elapses";

// Whether a variable of this type has a finite encoding.
bool finite_type(SymbType_ptr type) {
  return type != nullptr && (SymbType_is_boolean(type) || SymbType_is_enum(type) || SymbType_is_word(type) ||
                             SymbType_is_large_range(type));
}

// The rewriting of flattened, define-free expressions of the untimed model
// into the abstraction; refused once anything reads time, the elapse or a
// variable of infinite type after the atoms are replaced.
class ElapseAbstraction {
 public:
  ElapseAbstraction(MarvoEnv_ptr disc, TranslateUntime_ptr translation, node_ptr elapse)
      : st_(MarvoEnv_get_symb_table(disc)), nodes_(MarvoEnv_get_node_mgr(disc)), elapse_(elapse) {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(disc);
    time_ = tavox_translate_untime_get_time_var(translation);
    delta_ = tavox_translate_untime_get_delta_var(translation);
    timed_ = tavox_translate_untime_get_is_timed_var(translation);
    no_elapse_ = ExprMgr_not(em, elapse);
    truth_ = ExprMgr_true(em);
  }

  // The abstraction of e (with its defines expanded); meaningful while
  // refused() is false.
  node_ptr rewrite(node_ptr e) {
    if (e == Nil) return Nil;
    return walk(Compile_FlattenSexpExpandDefine(st_, e, Nil), false);
  }
  // The same for INIT, read at the first state alone, where `time = 0`.
  node_ptr rewrite_init(node_ptr e) {
    if (e == Nil) return Nil;
    return walk(Compile_FlattenSexpExpandDefine(st_, e, Nil), true);
  }
  bool refused() const { return refused_; }

 private:
  // The reading of n over the elapse when it is one of the atoms (matched
  // by shape: the flattener builds its nodes anew), Nil otherwise.
  node_ptr atom_reading(node_ptr n, bool first_state) const {
    auto is = [](node_ptr m, int kind) { return m != Nil && node_get_type(m) == kind; };
    auto is_zero = [&](node_ptr m) { return is(m, NUMBER) && node_get_int(m) == 0; };
    auto next_time = [&](node_ptr m) { return is(m, NEXT) && car(m) == time_; };
    if (n == timed_) return elapse_;
    if (is(n, GT) && car(n) == delta_ && is_zero(cdr(n))) return elapse_;
    if (is(n, EQUAL) && car(n) == delta_ && is_zero(cdr(n))) return no_elapse_;
    if (is(n, NOTEQUAL) && car(n) == time_ && next_time(cdr(n))) return elapse_;
    if (is(n, EQUAL) && next_time(car(n)) && is(cdr(n), PLUS) && car(cdr(n)) == time_ && cdr(cdr(n)) == delta_) {
      return truth_;
    }
    if (first_state && is(n, EQUAL) && car(n) == time_ && is_zero(cdr(n))) return truth_;
    return Nil;
  }

  // Post-order with an explicit stack: the conjunctions of a frame and
  // the chains of a property are deep.
  node_ptr walk(node_ptr root, bool first_state) {
    memo_.clear();
    std::vector<std::pair<node_ptr, bool>> stack{{root, false}};
    while (!stack.empty() && !refused_) {
      auto [n, expanded] = stack.back();
      stack.pop_back();
      if (n == Nil || memo_.count(n) != 0) continue;
      if (node_ptr reading = atom_reading(n, first_state); reading != Nil) {
        memo_[n] = reading;
        continue;
      }
      const int kind = node_get_type(n);
      // The source's own `time` leaf should be untimed away; met here, it
      // is read as time.
      if (n == time_ || n == delta_ || n == timed_ || kind == BIT || kind == TIME) {
        refused_ = true;
        break;
      }
      if (kind == ATOM || kind == DOT || kind == ARRAY) {
        // A name: a variable of finite type or a constant; anything else
        // (an array read at a variable index) is not looked into.
        if (SymbTable_is_symbol_var(st_, n)) {
          refused_ = refused_ || !finite_type(SymbTable_get_var_type(st_, n));
        } else if (!SymbTable_is_symbol_constant(st_, n)) {
          refused_ = true;
        }
        memo_[n] = n;
        continue;
      }
      if (node_is_leaf(n)) {
        memo_[n] = n;
        continue;
      }
      if (!expanded) {
        stack.push_back({n, true});
        stack.push_back({car(n), false});
        stack.push_back({cdr(n), false});
        continue;
      }
      node_ptr a = car(n) != Nil ? memo_.at(car(n)) : Nil;
      node_ptr b = cdr(n) != Nil ? memo_.at(cdr(n)) : Nil;
      memo_[n] = a == car(n) && b == cdr(n) ? n : NodeMgr_find_node(nodes_, kind, a, b);
    }
    return refused_ ? Nil : memo_.at(root);
  }

  SymbTable_ptr st_;
  NodeMgr_ptr nodes_;
  node_ptr time_ = Nil;                          // the untimed model's time
  node_ptr delta_ = Nil;                         // its elapse input
  node_ptr timed_ = Nil;                         // its define: the step lets time pass
  node_ptr elapse_;                              // the abstraction's elapse
  node_ptr no_elapse_ = Nil;                     // its negation
  node_ptr truth_ = Nil;                         // TRUE
  std::unordered_map<node_ptr, node_ptr> memo_;  // expression -> its abstraction, in the current walk
  bool refused_ = false;                         // something reads time beyond the atoms
};

// The elapse in a layer of its own, committed to the Boolean and BDD
// encodings for the span of the pass.
class ElapseLayer {
 public:
  explicit ElapseLayer(MarvoEnv_ptr disc) : st_(MarvoEnv_get_symb_table(disc)) {
    elapse_ = translate_untime_name(disc, kElapseName);
    if (SymbTable_is_symbol_declared(st_, elapse_) || SymbTable_get_layer(st_, kElapseLayer) != nullptr) {
      elapse_ = Nil;
      return;
    }
    layer_ = SymbTable_create_layer(st_, kElapseLayer, SYMB_LAYER_POS_BOTTOM);
    // A state variable that no constraint reads at the next state: free at
    // every state, it is read as the elapse of the step leaving that state,
    // where the justice, a set of states, can name it.
    SymbLayer_declare_state_var(layer_, elapse_, SymbTablePkg_boolean_type(disc));
    for (BaseEnc_ptr enc : {BASE_ENC(MarvoEnv_get_bool_enc(disc)), BASE_ENC(MarvoEnv_get_bdd_enc(disc))}) {
      BaseEnc_commit_layer(enc, kElapseLayer);
      committed_.push_back(enc);
    }
  }
  ~ElapseLayer() {
    for (auto it = committed_.rbegin(); it != committed_.rend(); ++it) {
      if (BaseEnc_layer_occurs(*it, kElapseLayer)) BaseEnc_remove_layer(*it, kElapseLayer);
    }
    if (layer_ != nullptr) SymbTable_remove_layer(st_, layer_);
  }
  ElapseLayer(const ElapseLayer&) = delete;
  ElapseLayer& operator=(const ElapseLayer&) = delete;
  // The variable, Nil when its name was taken.
  node_ptr elapse() const { return elapse_; }

 private:
  SymbTable_ptr st_;
  SymbLayer_ptr layer_ = nullptr;
  node_ptr elapse_ = Nil;
  std::vector<BaseEnc_ptr> committed_;
};

// The machines of the abstraction, destroyed in reverse order.
struct AbstractMachines {
  FlatHierarchy_ptr hierarchy = nullptr;
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr bdd = nullptr;
  ~AbstractMachines() {
    if (bdd != nullptr) BddFsm_destroy(bdd);
    if (sexp != nullptr) SexpFsm_destroy(sexp);
    if (hierarchy != nullptr) FlatHierarchy_destroy(hierarchy);
  }
};

bool clock_free_holds(MarvoEnv_ptr disc, TranslateUntime_ptr translation, Prop_ptr untimed, bool placed) {
  FlatHierarchy_ptr model = MarvoEnv_get_flat_hierarchy(disc);
  SymbTable_ptr st = MarvoEnv_get_symb_table(disc);
  node_ptr time = tavox_translate_untime_get_time_var(translation);
  node_ptr delta = tavox_translate_untime_get_delta_var(translation);
  if (model == nullptr || time == Nil || delta == Nil) return false;
  // The variables of the abstraction: all but time and the elapse, each of
  // a finite type; an invariant assignment is not carried over, so a model
  // with one is left to the engines.
  std::vector<node_ptr> vars;
  Set_t all = FlatHierarchy_get_vars(model);
  Set_Iterator_t it;
  SET_FOREACH(all, it) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(all, it));
    if (v == time || v == delta) continue;
    if (!finite_type(SymbTable_get_var_type(st, v)) || FlatHierarchy_lookup_assign(model, v) != Nil) return false;
    vars.push_back(v);
  }
  ElapseLayer layer(disc);
  if (layer.elapse() == Nil) return false;
  ElapseAbstraction abstraction(disc, translation, layer.elapse());
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(disc);
  AbstractMachines made;
  made.hierarchy = FlatHierarchy_create(st);
  FlatHierarchy_set_init(made.hierarchy, abstraction.rewrite_init(FlatHierarchy_get_init(model)));
  FlatHierarchy_set_invar(made.hierarchy, abstraction.rewrite(FlatHierarchy_get_invar(model)));
  FlatHierarchy_set_trans(made.hierarchy, abstraction.rewrite(FlatHierarchy_get_trans(model)));
  // Time diverges: the elapse holds infinitely often.
  FlatHierarchy_set_justice(made.hierarchy, NodeMgr_find_node(nodes, CONS, layer.elapse(),
                                                              abstraction.rewrite(FlatHierarchy_get_justice(model))));
  FlatHierarchy_set_compassion(made.hierarchy, abstraction.rewrite(FlatHierarchy_get_compassion(model)));
  node_ptr formula = abstraction.rewrite(Prop_get_expr_core(untimed));
  if (abstraction.refused() || formula == Nil) return false;
  for (node_ptr v : vars) FlatHierarchy_add_var(made.hierarchy, v);
  FlatHierarchy_add_var(made.hierarchy, layer.elapse());
  FsmBuilder_ptr builder = MarvoEnv_get_fsm_builder(disc);
  made.sexp = FsmBuilder_create_scalar_sexp_fsm(builder, made.hierarchy, FlatHierarchy_get_vars(made.hierarchy));
  made.bdd = FsmBuilder_create_bdd_fsm(builder, MarvoEnv_get_bdd_enc(disc), made.sexp,
                                       static_cast<TransType>(get_partition_method(MarvoEnv_get_opts_handler(disc))));
  // The product of a formula that folds into TRUE has no initial state:
  // the warning of the engines' own machines says nothing of the model.
  ErrorTagOffScope quiet(MarvoEnv_get_error_mgr(disc), "fsm_init_empty");
  McSpec spec{};
  spec.formula = formula;
  spec.kind = "LTL";
  spec.print = [](OStream_ptr, void*) {};
  spec.print_arg = nullptr;
  teld::Owned<Ltl_StructCheckLtlSpec_destroy> check(Ltl_StructCheckLtlSpec_create_on(disc, made.bdd, made.sexp, &spec));
  if (placed) {
    Ltl_StructCheckLtlSpec_set_place_tableau(check.get(), true);
    Ltl_StructCheckLtlSpec_set_place_frozen_first(check.get(), true);
  }
  Ltl_StructCheckLtlSpec_build(check.get(), false);
  Ltl_StructCheckLtlSpec_check(check.get());
  return spec.checked && spec.status == 2;
}

// The CPU seconds the pass may take before it leaves the check to the
// engines: a quarter of a second and a fiftieth for each variable of the
// model, at most ten. The engines' costs grow with the model too; a
// parametric chain of 64 relays (196 variables) takes about 1.3 s of the
// 4.2 it is given.
double clock_free_budget(FlatHierarchy_ptr model) {
  const int vars = model == nullptr ? 0 : Set_GiveCardinality(FlatHierarchy_get_vars(model));
  return std::min(10.0, 0.25 + 0.02 * vars);
}

}  // namespace

bool TimedClockFree_holds(TranslateUntime_ptr translation, Prop_ptr untimed, bool placed) {
  MarvoEnv_ptr disc = translate_untime_get_disc_env(translation);
  if (disc == nullptr || Prop_get_type(untimed) != Prop_Ltl) return false;
  if (!MarvoEnv_has_value(disc, ENV_BOOL_ENCODER) || !MarvoEnv_has_value(disc, ENV_BDD_ENCODER)) return false;
  // The caller's thresholds are placed by their stages as in discrete time,
  // named in the untimed model.
  MarvoEnv_ptr src = EnvObject_get_environment(ENV_OBJECT(translation));
  LtlPlacedCompanions companions;
  if (placed && MarvoEnv_has_value(src, LTL_PLACED_COMPANIONS_KEY) &&
      !MarvoEnv_has_value(disc, LTL_PLACED_COMPANIONS_KEY)) {
    const auto* of = static_cast<const LtlPlacedCompanions*>(MarvoEnv_get_value(src, LTL_PLACED_COMPANIONS_KEY));
    for (const auto& [threshold, read] : of->of) {
      std::vector<node_ptr> ported;
      for (node_ptr v : read) ported.push_back(E2E_port_node(src, disc, v));
      companions.of.emplace_back(E2E_port_node(src, disc, threshold), std::move(ported));
    }
  }
  struct CompanionsScope {
    MarvoEnv_ptr env;
    bool set;
    ~CompanionsScope() {
      if (set) MarvoEnv_remove_value(env, LTL_PLACED_COMPANIONS_KEY);
    }
  } companions_scope{disc, !companions.of.empty()};
  if (companions_scope.set) MarvoEnv_set_value(disc, LTL_PLACED_COMPANIONS_KEY, &companions);
  // A report of the pass (a term the BDD encoding refuses) leaves the
  // check to the engines, and so does a pass past its budget: its tableau
  // names a monitor for each until and since, and on nestings of them its
  // fixpoints can grow exponentially where the engines answer at once.
  bool holds = false;
  bool ran = false;
  bool out_of_budget = false;
  {
    CpuBudgetAlarm alarm(clock_free_budget(MarvoEnv_get_flat_hierarchy(disc)));
    try {
      ran = ErrorMgr_protect(MarvoEnv_get_error_mgr(disc),
                             [&] { holds = clock_free_holds(disc, translation, untimed, placed); });
    } catch (const ErrorMgrInterrupt&) {
      if (!alarm.fired()) throw;
      out_of_budget = true;
    }
  }
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(disc), 2)) {
    Logger_log(MarvoEnv_get_logger(disc), "TimedClockFree: %s\n",
               out_of_budget ? "out of its budget, left to the engines"
               : !ran        ? "the check failed"
               : holds       ? "the property holds"
                             : "no answer, left to the engines");
  }
  return ran && holds;
}
