// The counterexamples of the K-Zeno checks, looked at before they are
// shown. The engine's bounded search closes a lasso on every variable but
// time (and the variables that grow with it), so a lasso it finds is a run
// only when each pass of its loop, with those variables moved on by what
// one pass adds, is again a run of the model, and a violation only when the
// property fails on the word that infinite run spells. Both are decided
// here with the SMT solver over a symbolic pass number; a lasso that does
// not pass is no counterexample.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/kervil/kervilLayer.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

namespace {

const char* const kRoundLayer = "_kzeno_lasso_layer_";
const char* const kObserverKey = "kervil_kzeno_observer";
// Passes of the loop after which every atom of the property must keep its
// value: a comparison of a growing variable with a constant settles after
// as many passes as the constant is loops away.
constexpr int kMaxSettlingPasses = 64;
// Passes the trace's loop is given at most to show time advancing by the
// factor; a slower loop is shown as the engine found it.
constexpr int kMaxRoundPasses = 64;

bool is_temporal(int kind) {
  switch (kind) {
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case UNTIL:
    case RELEASES:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
    case SINCE:
    case TRIGGERED:
    case BOUNDED_U:
    case BOUNDED_S:
    case TIME_UNTIL:
    case TIME_SINCE:
    case X_TILDE:
    case Y_TILDE:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
      return true;
    default:
      return false;
  }
}

bool is_past(int kind) {
  return kind == OP_PREC || kind == OP_NOTPRECNOT || kind == OP_HISTORICAL || kind == OP_ONCE || kind == SINCE ||
         kind == TRIGGERED;
}

bool temporal_free(node_ptr e) {
  if (e == Nil || node_is_leaf(e)) return true;
  const int kind = node_get_type(e);
  if (is_temporal(kind)) return false;
  if (kind == ATOM || kind == BIT || kind == DOT || kind == ARRAY) return true;
  return temporal_free(car(e)) && temporal_free(cdr(e));
}

// The nesting of past operators: a lasso unrolled one time more than that
// gives every past subformula its periodic values on the last copy.
int past_depth(node_ptr e) {
  if (e == Nil || temporal_free(e)) return 0;
  const int inner = std::max(past_depth(car(e)), past_depth(cdr(e)));
  return inner + (is_past(node_get_type(e)) ? 1 : 0);
}

// Truth along a word in three values: true where lo holds, false where
// hi does not, unknown between.
struct Truth {
  std::vector<char> lo;  // certainly true at the position
  std::vector<char> hi;  // possibly true at the position
};

class LassoCheck {
 public:
  LassoCheck(MarvoEnv_ptr env, Prop_ptr prop, node_ptr time_var, node_ptr factor, bool settle)
      : env_(env),
        em_(MarvoEnv_get_expr_mgr(env)),
        prop_(prop),
        time_var_(time_var),
        factor_(factor),
        settle_(settle) {}

  // Empty when the counterexample is a time-divergent violation, else
  // what it lacks.
  std::string run() {
    std::string why;
    const bool done = ErrorMgr_protect(MarvoEnv_get_error_mgr(env_), [&] { why = check(); });
    return done ? why : "the solver could not decide a step of it";
  }

 private:
  std::string check() {
    if (Prop_get_trace(prop_) <= 0) return "it has no trace";
    trace_ = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env_), Prop_get_trace(prop_) - 1);
    fsm_ = Prop_get_scalar_sexp_fsm(prop_);
    if (trace_ == nullptr || fsm_ == nullptr) return "it has no trace";
    st_ = SexpFsm_get_symb_table(fsm_);
    for (TraceIter s = Trace_first_iter(trace_); !TraceIter_is_end(s); s = TraceIter_get_next(s)) steps_.push_back(s);
    const int n = static_cast<int>(steps_.size());
    for (int i = 0; i + 1 < n && loop_ < 0; ++i) {
      if (Trace_step_is_loopback(trace_, steps_[i])) loop_ = i;
    }
    if (loop_ < 0) return "it is not a lasso";

    enc_.reset(Ic3_smt_create_mencoder_extended(env_, nullptr));
    if (std::string why = find_growth(); !why.empty()) return why;
    if (std::string why = replay(); !why.empty()) return why;
    if (std::string why = violates(); !why.empty()) return why;
    if (undefined_) return "the property has no value at a state of it (a case without a branch there)";
    // What follows only changes how the run is shown: a failure there keeps
    // the loop as the engine found it.
    if (settle_) ErrorMgr_protect(MarvoEnv_get_error_mgr(env_), [&] { settle_loop(); });
    round_out();
    return "";
  }

  // The variables that differ where the loop closes: each must be a
  // number that grows by the same amount on every pass, time by a positive
  // one.
  std::string find_growth() {
    const int last = static_cast<int>(steps_.size()) - 1;
    SymbType_ptr time_type = SymbTable_is_symbol_var(st_, time_var_) ? SymbTable_get_var_type(st_, time_var_) : nullptr;
    if (time_type == nullptr) return "its model has no time variable";
    ListIter it;
    NodeList_ptr vars = SexpFsm_get_vars_list(fsm_);
    NODE_LIST_FOREACH(vars, it) {
      auto v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
      if (!SymbTable_is_symbol_state_frozen_var(st_, v)) continue;
      node_ptr a = value_of(loop_, v);
      node_ptr b = value_of(last, v);
      if (a == Nil || b == Nil) continue;
      if (a == b) continue;
      // A continuous variable (a contract's event clock keeps that type
      // in the discretised model) is a real number.
      SymbType_ptr type = SymbTable_get_var_type(st_, v);
      if (!SymbType_is_infinite_precision(type)) return "its loop does not close";
      // The pass number is of time's type: a variable of the other
      // numeric type cannot be moved on by it.
      if (SymbType_is_integer(type) != SymbType_is_integer(time_type)) return "its loop does not close";
      node_ptr delta = ZoltEnc_normalize_expr(enc_.get(), ExprMgr_minus(em_, b, a));
      if (decide(ExprMgr_equal(em_, delta, ExprMgr_number(em_, 0), st_))) continue;
      growth_[v] = delta;
    }
    auto t = growth_.find(time_var_);
    if (t == growth_.end() || !decide(ExprMgr_gt(em_, t->second, ExprMgr_number(em_, 0)))) {
      return "time does not advance over its loop";
    }
    layer_ = std::make_unique<KervilArtifactLayer>(env_, enc_.get(), kRoundLayer);
    pass_is_integer_ = SymbType_is_integer(time_type);
    pass_ = layer_->declare_frozen("kzeno_pass", pass_is_integer_);
    layer_->commit();
    return "";
  }

  // The value the trace gives v at step i; Nil when it gives none.
  node_ptr value_of(int i, node_ptr v) {
    if (!Trace_symbol_in_language(trace_, v)) return Nil;
    return Trace_step_get_value(trace_, steps_[static_cast<std::size_t>(i)], v);
  }

  // The value of v at step i in the given pass of the loop (Nil: as the
  // trace has it); Nil when the trace has none.
  node_ptr state_value(node_ptr v, int i, node_ptr pass) {
    node_ptr raw = value_of(i, v);
    if (raw == Nil || pass == Nil || i < loop_) return raw;
    auto g = growth_.find(v);
    if (g == growth_.end()) return raw;
    return ExprMgr_plus(em_, raw, ExprMgr_times(em_, pass, g->second));
  }

  // e at position i of the word in the given pass: its variables by their
  // values there, next() by those of the following step, inputs by those
  // of the transition that leaves the position. Nil when the trace leaves
  // one of them out.
  node_ptr at(node_ptr e, int i, node_ptr pass) {
    const int last = static_cast<int>(steps_.size()) - 1;
    // The last step is the loop's first again, one pass on: the inputs that
    // leave it are those that leave the loop's first step.
    const int input_step = i + 1 <= last ? i + 1 : loop_ + 1;
    bool missing = false;
    std::unordered_map<node_ptr, node_ptr> memo[2];
    std::function<node_ptr(node_ptr, int)> walk = [&](node_ptr n, int next) -> node_ptr {
      if (n == Nil || node_is_leaf(n)) return n;
      const int kind = node_get_type(n);
      // An assignment of the model, init(x) := e, says x = e in the first
      // state.
      if (kind == SMALLINIT) return walk(car(n), next);
      if (kind == NEXT) {
        if (next == 0) return walk(car(n), 1);
        missing = true;
        return n;
      }
      auto found = memo[next].find(n);
      if (found != memo[next].end()) return found->second;
      node_ptr out = n;
      if (SymbTable_is_symbol_var(st_, n)) {
        if (SymbTable_is_symbol_input_var(st_, n)) {
          out = next == 0 ? value_of(input_step, n) : Nil;
        } else {
          const int step = i + next;
          out = step <= last ? state_value(n, step, pass) : Nil;
        }
        if (out == Nil) missing = true;
      } else if (kind == EQDEF) {
        // x := e with x replaced by its value is a comparison of values.
        const int rhs = cdr(n) != Nil ? node_get_type(cdr(n)) : 0;
        out = NodeMgr_find_node(MarvoEnv_get_node_mgr(env_), rhs == UNION || rhs == TWODOTS ? SETIN : EQUAL,
                                walk(car(n), next), walk(cdr(n), next));
      } else if (kind != ATOM && kind != BIT && kind != DOT && kind != ARRAY) {
        out = NodeMgr_find_node(MarvoEnv_get_node_mgr(env_), kind, walk(car(n), next), walk(cdr(n), next));
      }
      memo[next][n] = out;
      return out;
    };
    node_ptr out = walk(e, 0);
    return missing ? Nil : out;
  }

  node_ptr expand(node_ptr e) { return e == Nil ? ExprMgr_true(em_) : Compile_FlattenSexpExpandDefine(st_, e, Nil); }

  // Whether the formula, over the pass number at most, holds for every
  // pass from the given one on (for a closed formula: whether it holds).
  bool holds_from(node_ptr f, int from) {
    if (undefined(f)) return false;
    ZoltEnc_push_backtrack_point(enc_.get());
    struct Pop {
      ZoltEnc_ptr e;
      ~Pop() { ZoltEnc_pop_backtrack_point(e); }
    } pop{enc_.get()};
    if (pass_ != Nil) {
      ZoltEnc_assert_expr(enc_.get(), timed(ExprMgr_ge(em_, pass_, ExprMgr_number(em_, from), st_)));
      // A pass number of real type (that of real time) still counts whole
      // passes: a step may fail only between two of them.
      if (!pass_is_integer_) {
        ZoltEnc_assert_expr(enc_.get(), timed(ExprMgr_equal(em_, ExprMgr_floor(em_, pass_), pass_, st_)));
      }
    }
    ZoltEnc_assert_expr(enc_.get(), timed(ExprMgr_not(em_, f)));
    return ZoltEnc_solve(enc_.get()) == 0;
  }
  bool decide(node_ptr closed) {
    if (undefined(closed)) return false;
    node_ptr normal = ZoltEnc_normalize_expr(enc_.get(), closed);
    if (ExprMgr_is_true(em_, normal)) return true;
    if (ExprMgr_is_false(em_, normal)) return false;
    return holds_from(closed, 0);
  }
  node_ptr timed(node_ptr e) { return ZoltBmc_untimed_expr_to_time(em_, e, 0); }

  // Whether e reaches a value the model does not define (a case with no
  // branch for the state, a division by zero): the solver cannot be
  // handed it, and the run's word has no value there. Noted for the
  // answer.
  bool undefined(node_ptr e) {
    std::vector<node_ptr> todo{e};
    std::unordered_set<node_ptr> seen;
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == Nil || !seen.insert(n).second) continue;
      if (node_get_type(n) == FAILURE) {
        undefined_ = true;
        return true;
      }
      // A bit selection's right child is its index, no node.
      if (node_is_leaf(n) || node_get_type(n) == ATOM || node_get_type(n) == BIT) continue;
      todo.push_back(car(n));
      todo.push_back(cdr(n));
    }
    return false;
  }

  // Whether step i of the loop is a transition in its second and third
  // passes, each a formula over numbers alone. A variable that grows along
  // a polynomial flow (x = v*v/2 while v grows) does not grow by the same
  // amount on every pass: a pass shows it at once, where the question over
  // every pass is one of non-linear arithmetic in the pass number, which
  // the solver may be long to settle or leave undecided.
  bool holds_in_first_passes(node_ptr invar, node_ptr trans, int i) {
    for (int k = 1; k <= 2; ++k) {
      node_ptr pass = ExprMgr_number(em_, k);
      node_ptr here = at(invar, i, pass);
      node_ptr step = at(trans, i, pass);
      node_ptr there = at(invar, i + 1, pass);
      if (here == Nil || step == Nil || there == Nil) return true;
      if (!decide(ExprMgr_and(em_, here, ExprMgr_and(em_, step, there)))) return false;
    }
    return true;
  }

  // Every step of the prefix, and every step of the loop in every pass, is
  // a transition of the model.
  std::string replay() {
    node_ptr init = expand(SexpFsm_get_init(fsm_));
    node_ptr invar = expand(SexpFsm_get_invar(fsm_));
    node_ptr trans = expand(SexpFsm_get_trans(fsm_));
    node_ptr first = at(ExprMgr_and(em_, init, invar), 0, Nil);
    if (first == Nil) return "the trace leaves out a variable of its first state";
    if (!decide(first)) return "its first state is not initial";
    const int last = static_cast<int>(steps_.size()) - 1;
    for (int i = 0; i < last; ++i) {
      node_ptr pass = i >= loop_ ? pass_ : Nil;
      node_ptr here = at(invar, i, pass);
      node_ptr step = at(trans, i, pass);
      node_ptr there = at(invar, i + 1, pass);
      if (here == Nil || step == Nil || there == Nil) return "the trace leaves out a variable of a step";
      node_ptr f = ExprMgr_and(em_, here, ExprMgr_and(em_, step, there));
      if (pass != Nil && !holds_in_first_passes(invar, trans, i)) {
        return "step " + std::to_string(i + 1) + " is no transition of the model in some pass of the loop";
      }
      if (!(pass == Nil ? decide(f) : holds_from(f, 0))) {
        return "step " + std::to_string(i + 1) + " is no transition of the model in some pass of the loop";
      }
    }
    return "";
  }

  // The property with the model's fairness as premises, as the engine
  // checks it.
  node_ptr checked_formula() {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env_);
    auto gf = [&](node_ptr f) {
      return NodeMgr_find_node(nodes, OP_GLOBAL, NodeMgr_find_node(nodes, OP_FUTURE, expand(f), Nil), Nil);
    };
    node_ptr phi = with_defaults(expand(Prop_get_expr_core(prop_)));
    for (node_ptr j = SexpFsm_get_justice(fsm_); j != Nil; j = cdr(j)) phi = ExprMgr_implies(em_, gf(car(j)), phi);
    for (node_ptr c = SexpFsm_get_compassion(fsm_); c != Nil; c = cdr(c)) {
      node_ptr premise = gf(car(car(c)));
      node_ptr promise = gf(cdr(car(c)));
      phi = ExprMgr_implies(em_, ExprMgr_implies(em_, premise, promise), phi);
    }
    return phi;
  }

  // e with the last branch of each case without a default taken as its
  // default, as the engine's encoding reads it: the run it found is checked
  // on the formula the engine was handed.
  node_ptr with_defaults(node_ptr e) {
    if (e == Nil || node_is_leaf(e) || node_get_type(e) == ATOM || node_get_type(e) == BIT) return e;
    const int kind = node_get_type(e);
    if ((kind == CASE || kind == IFTHENELSE) && cdr(e) != Nil && node_get_type(cdr(e)) == FAILURE && car(e) != Nil &&
        node_get_type(car(e)) == COLON) {
      return with_defaults(cdr(car(e)));
    }
    node_ptr left = with_defaults(car(e));
    node_ptr right = with_defaults(cdr(e));
    if (left == car(e) && right == cdr(e)) return e;
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(env_), kind, left, right);
  }

  void collect_atoms(node_ptr e, std::vector<node_ptr>& atoms) {
    if (temporal_free(e)) {
      if (std::find(atoms.begin(), atoms.end(), e) == atoms.end()) atoms.push_back(e);
      return;
    }
    if (car(e) != Nil) collect_atoms(car(e), atoms);
    if (cdr(e) != Nil) collect_atoms(cdr(e), atoms);
  }

  // The property fails on the infinite word of the run. An atom reads the
  // growing variables and so may change from pass to pass, but keeps its
  // value from some pass on: the word is then a lasso of atom values.
  // One that has not settled after the passes looked at is unknown on the
  // passes beyond them, and the formula is evaluated in three values: a
  // violation shown on the passes looked at is one all the same.
  std::string violates() {
    node_ptr phi = checked_formula();
    std::vector<node_ptr> atoms;
    collect_atoms(phi, atoms);
    const int last = static_cast<int>(steps_.size()) - 1;
    const int period = last - loop_;
    // settles[a][i - loop_]: the pass from which atom a keeps its value at
    // step i of the loop, -1 when it does not within the passes looked at.
    std::unordered_map<node_ptr, std::vector<int>> settles;
    int passes = 0;
    for (node_ptr a : atoms) {
      std::vector<int>& from = settles[a];
      for (int i = loop_; i < last; ++i) {
        node_ptr moving = at(a, i, pass_);
        if (moving == Nil) return "the trace leaves out a variable the property reads";
        int m = 0;
        if (moving != at(a, i, Nil)) {
          while (m >= 0 && !holds_from(ExprMgr_iff(em_, moving, at(a, i, ExprMgr_number(em_, m))), m)) {
            m = m == 0 ? 1 : 2 * m;
            if (m > kMaxSettlingPasses) m = -1;
          }
        }
        from.push_back(m);
        passes = std::max(passes, m < 0 ? kMaxSettlingPasses : m);
      }
    }
    // The word: the prefix, the passes before the atoms settle, then the
    // settled pass once more than the past operators look back.
    const int copies = past_depth(phi) + 1;
    word_loop_ = loop_ + (passes + copies - 1) * period;
    word_length_ = word_loop_ + period;
    const std::size_t n = static_cast<std::size_t>(word_length_);
    for (node_ptr a : atoms) {
      Truth values{std::vector<char>(n, 0), std::vector<char>(n, 1)};
      auto put = [&](int position, bool b) {
        values.lo[static_cast<std::size_t>(position)] = b;
        values.hi[static_cast<std::size_t>(position)] = b;
      };
      for (int i = 0; i < loop_; ++i) {
        node_ptr v = at(a, i, Nil);
        if (v == Nil) return "the trace leaves out a variable the property reads";
        put(i, decide(v));
      }
      for (int i = loop_; i < last; ++i) {
        const int m = settles[a][static_cast<std::size_t>(i - loop_)];
        const int known = m < 0 ? passes : m + 1;
        for (int pass = 0; pass < known; ++pass) {
          const bool b = decide(at(a, i, ExprMgr_number(em_, pass)));
          const int upto = m >= 0 && pass == m ? passes + copies : pass + 1;
          for (int copy = pass; copy < upto; ++copy) put(loop_ + copy * period + (i - loop_), b);
        }
      }
      atom_values_[a] = std::move(values);
    }
    Truth truth;
    if (!evaluate(phi, truth)) return "the property has an operator the check does not read";
    if (truth.lo[0]) return "the property holds on it";
    if (truth.hi[0]) return "the property's atoms do not settle along its loop";
    return "";
  }

  // The trace's loop made of as many passes as it takes time to advance by
  // the factor over it, as the K-Zeno engine counts a step of time.
  void round_out() {
    if (factor_ == Nil || !node_is_leaf(factor_) || node_get_type(factor_) == TRUE || node_get_type(factor_) == FALSE) {
      return;
    }
    node_ptr delta = growth_.at(time_var_);
    int passes = 1;
    while (!decide(ExprMgr_ge(em_, ExprMgr_times(em_, ExprMgr_number(em_, passes), delta), factor_, st_))) {
      if (++passes > kMaxRoundPasses) return;
    }
    append_passes(passes - 1);
  }

  // Appends `count` passes of the loop, each its steps with the growing
  // variables moved on once more; the last step stays the loop's first
  // one pass on.
  void append_passes(int count) {
    const int last = static_cast<int>(steps_.size()) - 1;
    std::vector<node_ptr> vars;
    TraceSymbolsIter it;
    Trace_symbols_iter(&it, trace_, TRACE_SECTION_MASK(SECT_STATE_VARS) | TRACE_SECTION_MASK(SECT_INPUT_VARS));
    for (node_ptr v; Trace_symbols_iter_fetch(&it, &v);) vars.push_back(v);
    for (int pass = 1; pass <= count; ++pass) {
      for (int i = loop_ + 1; i <= last; ++i) {
        TraceIter step = Trace_append_step(trace_);
        for (node_ptr v : vars) {
          node_ptr raw = value_of(i, v);
          if (raw == Nil) continue;
          auto g = growth_.find(v);
          if (g != growth_.end()) {
            node_ptr moved = ExprMgr_plus(em_, raw, ExprMgr_times(em_, ExprMgr_number(em_, pass), g->second));
            raw = zolt_model_extract_var_assign(enc_.get(), v, ZoltEnc_expr_to_term(enc_.get(), timed(moved)));
          }
          Trace_step_put_value(trace_, step, v, raw);
        }
        steps_.push_back(step);
      }
    }
  }

  // A variable differs over the loop only where it grows, but a define the
  // trace shows may compare a growing variable with a constant and so
  // change from pass to pass (alarm := n >= 5): read as the loop's first
  // state with time moved on, the last state would then not repeat it. The
  // loop is shown from the first pass after which every such define keeps
  // its value at each of its steps; a number that moves on by the same
  // amount on every pass follows time and may differ. A define that does
  // not settle within the passes looked at leaves the loop as it is.
  void settle_loop() {
    // Only a frozen trace names its loop apart from equal states.
    if (!Trace_is_frozen(trace_)) return;
    const int last = static_cast<int>(steps_.size()) - 1;
    const int period = last - loop_;
    TELD_ASSERT(period > 0);
    TypeChecker_ptr types = SymbTable_get_type_checker(st_);
    std::vector<node_ptr> defines;
    TraceSymbolsIter it;
    unsigned int mask = 0;
    for (int section = SECT_STATE_DEFINES; section < SECT_END; ++section) mask |= TRACE_SECTION_MASK(section);
    Trace_symbols_iter(&it, trace_, mask);
    teld::Owned<TraceOpt_destroy> shown(TraceOpt_create_from_env(env_));
    for (node_ptr d; Trace_symbols_iter_fetch(&it, &d);) {
      if (TracePkg_is_visible_symbol(env_, shown.get(), d)) defines.push_back(d);
    }
    int passes = 0;
    for (node_ptr d : defines) {
      node_ptr body = expand(d);
      SymbType_ptr type = TypeChecker_get_expression_type(types, d, Nil);
      const bool number = type != nullptr && SymbType_is_infinite_precision(type);
      auto same = [&](node_ptr a, node_ptr b) {
        return type != nullptr && SymbType_is_boolean(type) ? ExprMgr_iff(em_, a, b) : ExprMgr_equal(em_, a, b, st_);
      };
      for (int i = loop_; i < last; ++i) {
        node_ptr moving = at(body, i, pass_);
        if (moving == Nil || moving == at(body, i, Nil) || undefined(moving)) continue;
        if (number) {
          node_ptr first = at(body, i, ExprMgr_number(em_, 0));
          node_ptr step = ExprMgr_minus(em_, at(body, i, ExprMgr_number(em_, 1)), first);
          if (holds_from(same(moving, ExprMgr_plus(em_, first, ExprMgr_times(em_, pass_, step))), 0)) continue;
        }
        int m = 1;
        while (!holds_from(same(moving, at(body, i, ExprMgr_number(em_, m))), m)) {
          m *= 2;
          if (m > kMaxSettlingPasses) return;
        }
        passes = std::max(passes, m);
      }
    }
    if (passes == 0) return;
    append_passes(passes);
    loop_ += passes * period;
    Trace_move_loopback(trace_, steps_[static_cast<std::size_t>(loop_)]);
  }

  // The values of e at every position of the word, as the least (lo) and
  // the most (hi) it can be true; false when e has an operator not read
  // here.
  bool evaluate(node_ptr e, Truth& out) {
    auto found = evaluated_.find(e);
    if (found != evaluated_.end()) {
      out = found->second;
      return true;
    }
    if (temporal_free(e)) {
      out = atom_values_.at(e);
      evaluated_[e] = out;
      return true;
    }
    Truth a;
    Truth b;
    const int kind = node_get_type(e);
    if (!evaluate(car(e), a)) return false;
    if (cdr(e) != Nil && !evaluate(cdr(e), b)) return false;
    const std::size_t n = static_cast<std::size_t>(word_length_);
    out = Truth{std::vector<char>(n, 0), std::vector<char>(n, 0)};
    // The connectives in three values; every temporal operator is monotone
    // in its operands, and is applied to both bounds alike.
    switch (kind) {
      case NOT:
        for (std::size_t i = 0; i < n; ++i) {
          out.lo[i] = !a.hi[i];
          out.hi[i] = !a.lo[i];
        }
        break;
      case AND:
      case OR:
      case IMPLIES:
        for (std::size_t i = 0; i < n; ++i) {
          const bool lo_a = kind == IMPLIES ? !a.hi[i] : a.lo[i];
          const bool hi_a = kind == IMPLIES ? !a.lo[i] : a.hi[i];
          out.lo[i] = kind == AND ? lo_a && b.lo[i] : lo_a || b.lo[i];
          out.hi[i] = kind == AND ? hi_a && b.hi[i] : hi_a || b.hi[i];
        }
        break;
      case IFF:
      case XNOR:
      case XOR:
        for (std::size_t i = 0; i < n; ++i) {
          const bool lo = (a.lo[i] && b.lo[i]) || (!a.hi[i] && !b.hi[i]);
          const bool hi = (a.hi[i] && b.hi[i]) || (!a.lo[i] && !b.lo[i]);
          out.lo[i] = kind == XOR ? !hi : lo;
          out.hi[i] = kind == XOR ? !lo : hi;
        }
        break;
      default:
        if (!temporal(kind, a.lo, b.lo, out.lo) || !temporal(kind, a.hi, b.hi, out.hi)) return false;
    }
    evaluated_[e] = out;
    return true;
  }

  // One temporal operator over values of its operands along the word.
  bool temporal(int kind, const std::vector<char>& a, const std::vector<char>& b, std::vector<char>& out) const {
    const std::size_t n = static_cast<std::size_t>(word_length_);
    const std::size_t l = static_cast<std::size_t>(word_loop_);
    auto succ = [&](std::size_t i) { return i + 1 < n ? i + 1 : l; };
    // Least (until) and greatest (releases) fixed points over the lasso:
    // the loop is swept backwards until nothing changes, then the prefix.
    auto fixpoint = [&](bool greatest, const std::function<bool(std::size_t, bool)>& f) {
      out.assign(n, greatest ? 1 : 0);
      for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = n; i-- > l;) {
          const char v = f(i, out[succ(i)]);
          if (v != out[i]) changed = true;
          out[i] = v;
        }
      }
      for (std::size_t i = l; i-- > 0;) out[i] = f(i, out[i + 1]);
    };
    switch (kind) {
      case OP_NEXT:
        for (std::size_t i = 0; i < n; ++i) out[i] = a[succ(i)];
        return true;
      case OP_FUTURE:
        fixpoint(false, [&](std::size_t i, bool later) { return a[i] || later; });
        return true;
      case OP_GLOBAL:
        fixpoint(true, [&](std::size_t i, bool later) { return a[i] && later; });
        return true;
      case UNTIL:
        fixpoint(false, [&](std::size_t i, bool later) { return b[i] || (a[i] && later); });
        return true;
      case RELEASES:
        fixpoint(true, [&](std::size_t i, bool later) { return b[i] && (a[i] || later); });
        return true;
      case OP_PREC:
      case OP_NOTPRECNOT:
        out[0] = kind == OP_NOTPRECNOT;
        for (std::size_t i = 1; i < n; ++i) out[i] = a[i - 1];
        return true;
      case OP_HISTORICAL:
      case OP_ONCE:
        for (std::size_t i = 0; i < n; ++i) {
          const bool before = i == 0 ? kind == OP_HISTORICAL : out[i - 1];
          out[i] = kind == OP_HISTORICAL ? a[i] && before : a[i] || before;
        }
        return true;
      case SINCE:
      case TRIGGERED:
        for (std::size_t i = 0; i < n; ++i) {
          const bool before = i == 0 ? kind == TRIGGERED : out[i - 1];
          out[i] = kind == SINCE ? b[i] || (a[i] && before) : b[i] && (a[i] || before);
        }
        return true;
      default:
        return false;
    }
  }

  MarvoEnv_ptr env_;
  ExprMgr_ptr em_;
  Prop_ptr prop_;
  node_ptr time_var_;
  node_ptr factor_;
  bool settle_;                                      // the loop is shown from where the trace's defines repeat
  Trace_ptr trace_ = nullptr;                        // the counterexample, owned by the trace manager
  SexpFsm_ptr fsm_ = nullptr;                        // the property's model
  SymbTable_ptr st_ = nullptr;                       // the model's symbol table
  std::vector<TraceIter> steps_;                     // the trace's steps in order
  int loop_ = -1;                                    // the index of the loop's first step; the last step closes it
  teld::Owned<ZoltEnc_destroy> enc_{nullptr};        // the solver of the checks, apart from the model's own
  std::unique_ptr<KervilArtifactLayer> layer_;       // holds the pass number; goes before the solver
  node_ptr pass_ = Nil;                              // the symbolic pass number of the loop
  bool pass_is_integer_ = true;                      // pass_ is of integer type, else real and kept integral
  std::unordered_map<node_ptr, node_ptr> growth_;    // variable -> what one pass of the loop adds to it
  std::unordered_map<node_ptr, Truth> atom_values_;  // atom -> its values at each word position
  std::unordered_map<node_ptr, Truth> evaluated_;    // subformula -> its values
  bool undefined_ = false;                           // a value the run reaches is not defined
  int word_length_ = 0;                              // the positions of the word
  int word_loop_ = 0;                                // the position the word's last one is followed by
};

}  // namespace

bool kervil_kzeno_counterexample_diverges(MarvoEnv_ptr env, Prop_ptr prop, node_ptr time_var, node_ptr factor,
                                          bool settle_defines) {
  const std::string why = LassoCheck(env, prop, time_var, factor, settle_defines).run();
  if (why.empty()) return true;
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 1)) {
    Logger_log(MarvoEnv_get_logger(env), "The K-Zeno counterexample is dropped: %s.\n", why.c_str());
  }
  return false;
}

bool kervil_kzeno_drop_zeno_counterexample(MarvoEnv_ptr env, Prop_ptr prop, node_ptr time_var, node_ptr factor,
                                           bool settle_defines) {
  if (Prop_get_status(prop) != Prop_False) return false;
  if (kervil_kzeno_counterexample_diverges(env, prop, time_var, factor, settle_defines)) {
    if (MarvoEnv_has_value(env, kObserverKey)) {
      auto* observer = static_cast<KervilKzenoObserver*>(MarvoEnv_get_value(env, kObserverKey));
      observer->fn(env, prop, time_var, factor, observer->arg);
    }
    return false;
  }
  TraceMgr_withdraw_last_trace(MarvoEnv_get_trace_mgr(env), Prop_get_trace(prop) - 1);
  Prop_set_status(prop, Prop_Unchecked);
  Prop_set_trace(prop, 0);
  return true;
}

void kervil_kzeno_set_observer(MarvoEnv_ptr env, KervilKzenoObserver* observer) {
  if (MarvoEnv_has_value(env, kObserverKey)) MarvoEnv_remove_value(env, kObserverKey);
  if (observer != nullptr) MarvoEnv_set_value(env, kObserverKey, observer);
}

void kervil_kzeno_inherit_observer(MarvoEnv_ptr from, MarvoEnv_ptr to) {
  kervil_kzeno_set_observer(to, MarvoEnv_has_value(from, kObserverKey)
                                    ? static_cast<KervilKzenoObserver*>(MarvoEnv_get_value(from, kObserverKey))
                                    : nullptr);
}
