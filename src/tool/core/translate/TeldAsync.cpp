// Asynchronous composition: the stuttering rewriting of the formulas of the
// sub-components of asynchronous components, for one component or for a
// formula over a whole architecture.
#include "tool/core/translate/TeldAsync.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/wff.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// Rewrites temporal formulas so that they are read at the steps where a component moves, skipping
// those where it stutters. as_need tells whether an expression must be anchored at a moving step,
// and AsRewriter guards the operands of temporal operators with stutter, state or end variables.
// With a specification, as_arch_formula picks these variables from the instances an expression
// mentions; without one, the component's own are used. The public rewriting functions prepare the
// formula, rewrite it, and wrap it in next_move if it still needs anchoring. Separate functions
// build the frame condition and the fairness constraint on stuttering.
NodeMgr_ptr as_nodes(MarvoEnv_ptr env) { return node_env_node_mgr(env); }
bool as_option(MarvoEnv_ptr env, const char* name) {
  return OptsHandler_get_bool_option_value(MarvoEnv_get_opts_handler(env), name);
}
Logger_ptr as_logger(MarvoEnv_ptr env) {
  // The tool's logger is used only when the environment has one registered; otherwise messages go
  // to the checker's own logger.
  if (MarvoEnv_has_value(env, TELD_LOGGER_KEY)) {
    return TeldEnv_get_logger(env);
  }
  return MarvoEnv_get_logger(env);
}
bool as_v3(MarvoEnv_ptr env) { return get_verbose_level(MarvoEnv_get_opts_handler(env)) >= 3; }
node_ptr as_normal(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// An indexed name such as a[3] counts as one symbol, so callers treat it as a whole and do not
// descend into the array and the index.
bool as_is_symbol(node_ptr e) {
  const int k = node_get_type(e);
  return k == ATOM || k == DOT || k == ARRAY || k == BIT;
}

// ---- Anchoring ------------------------------------------------------------------------

// Whether e has to be evaluated at a step where comp moves.
bool as_need(TeldComponent_ptr comp, node_ptr e, int depth = 0) {
  // Nil and leaves do not depend on whether comp moves.
  if (e == Nil || node_is_leaf(e)) return false;
  if (as_is_symbol(e)) {
    MarvoEnv_ptr env = TeldComponent_get_environment(comp);
    if (TeldComponent_is_symbol_define(comp, e)) {
      // Defines may refer to each other; a cycle was refused by the
      // compiler, the bound only keeps a broken table from looping.
      if (depth > 1000) return true;
      // A define is judged by its body: with d := x + 1, d needs anchoring exactly when x does.
      // Only this step raises depth, because descending into the children of a finite expression
      // ends by itself.
      return as_need(comp, TeldNode_remove_nil_context_from_expr(env, TeldComponent_get_define_body(comp, e)),
                     depth + 1);
    }
    if (TeldComponent_is_symbol_constant(comp, e)) return false;
    // The frame condition keeps plain outputs unchanged while comp stutters, so they read the same
    // at a stuttering step as at the next move. Events are forced false there and so need
    // anchoring. Inputs and other symbols fall through to true, as nothing here fixes their value
    // while comp stutters.
    if (TeldComponent_is_symbol_declared(comp, e) && TeldComponent_is_interface_symbol(comp, e) &&
        (TeldComponent_is_output_symbol(comp, e) || TeldComponent_is_symbol_parameter(comp, e))) {
      return TeldEvent_is_symbol_event(comp, e);
    }
    return true;
  }
  switch (node_get_type(e)) {
    // AsRewriter places the guards for these operators around their operands, so no further
    // anchoring is asked for from outside.
    case UNTIL:
    case RELEASES:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_HISTORICAL:
    case OP_ONCE:
    case AT_LAST:
      return false;
    // A next counts from a moving step. If comp stutters at 0 and moves at 1 and 2, a next read at
    // 0 would find step 1, although the move after the coming one is step 2; so the formula must
    // first be anchored at 1.
    case OP_NEXT:
    case NEXT:
    case AT_NEXT:
      return true;
    default:
      // Any other operator needs anchoring as soon as one of its children does; a Nil child counts
      // as false.
      return as_need(comp, car(e), depth) || as_need(comp, cdr(e), depth);
  }
}

// ---- Stutter formulas over a whole architecture --------------------------------------

typedef node_ptr (*AsGetter)(TeldComponent_ptr);

// The instance names of a (nil-context-free) instance path, outermost first.
void as_path_elements(node_ptr path, std::vector<node_ptr>* out) {
  if (path == Nil) return;
  // Paths nest to the left, so the left part is walked first: a.b.c, stored as (a.b).c, comes out
  // as a, b, c.
  if (node_get_type(path) == DOT) {
    as_path_elements(car(path), out);
    out->push_back(cdr(path));
  } else {
    out->push_back(path);
  }
}

// Collects the variable g returns for the components whose ports e mentions, joined by or. Nil
// means that no such variable was found, which the callers keep apart from a formula.
node_ptr as_arch_formula(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr e, AsGetter g) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = as_nodes(env);
  if (e == Nil) return Nil;
  // Falsity is neutral in the disjunction built below, so constants add nothing to it.
  if (node_is_leaf(e)) return Wff_make_falsity(nodes);
  if (as_is_symbol(e)) {
    node_ptr sym = TeldNode_remove_nil_context_from_expr(env, e);
    if (node_get_type(sym) == DOT && car(sym) != Nil) {
      std::vector<node_ptr> instances;
      as_path_elements(car(sym), &instances);
      TeldComponent_ptr current = comp;
      node_ptr path = Nil;
      node_ptr result = Nil;
      for (node_ptr instance : instances) {
        path = path == Nil ? instance : NodeMgr_find_node(nodes, DOT, path, instance);
        // An instance whose type cannot be found ends the walk, and the variable found up to there
        // stands.
        if (current == nullptr) break;
        node_ptr type_name = TeldComponent_get_sub_type_name(current, instance);
        TeldComponent_ptr type = type_name == Nil ? nullptr : TeldSpec_get_component(spec, type_name);
        if (type == nullptr) break;
        // An instance can stutter on its own when the component that contains it is asynchronous,
        // so the test is on current, the parent, before it moves down to type. A later match
        // overwrites an earlier one: for a.b.p with both comp and the type of a asynchronous, the
        // result is b's variable under the path a.b.
        if (TeldComponent_is_async(current)) result = NodeMgr_find_node(nodes, DOT, path, g(type));
        current = type;
      }
      return result;
    }
    // A port of comp itself has no instance path, so comp's own variable is used without a prefix.
    if (TeldComponent_is_symbol_declared(comp, e) && TeldComponent_is_interface_symbol(comp, e)) return g(comp);
    return Nil;
  }
  node_ptr l = as_arch_formula(spec, comp, car(e), g);
  node_ptr r = as_arch_formula(spec, comp, cdr(e), g);
  if (l == Nil) return r;
  if (r == Nil) return l;
  return Wff_make_or(nodes, l, r);
}

// ---- Rewriting -----------------------------------------------------------------------

class AsRewriter {
 public:
  // A null spec selects the variables of comp alone; otherwise they are chosen from the instances
  // each sub-formula mentions.
  AsRewriter(TeldComponent_ptr comp, TeldSpec_ptr spec)
      : comp_(comp),
        spec_(spec),
        env_(TeldComponent_get_environment(comp)),
        nodes_(as_nodes(env_)),
        truncated_(as_option(env_, TELD_OPT_TRUNCATED)),
        weak_next_(truncated_ || as_option(env_, TELD_OPT_ASYNC_FAIRNESS)),
        v3_(as_v3(env_)) {}

  // The memo does more than save time: rewriting a case expression in truncated mode declares a
  // new port, and a second visit would declare another one.
  node_ptr rewrite(node_ptr f) {
    if (f == Nil) return Nil;
    auto hit = memo_.find(f);
    if (hit != memo_.end()) return hit->second;
    Logger_ptr logger = as_logger(env_);
    if (v3_) {
      Logger_log(logger, "%s: ", "teld_async_do_visit_formula");
      Logger_nlog(logger, MarvoEnv_get_wff_printer(env_), "Input formula:\n%N\n", f);
      Logger_inc_indent_size(logger);
    }
    // The destructor restores the log indentation on every way out, after the output formula has
    // been logged at the inner level.
    struct Dedent {
      Logger_ptr logger;
      bool on;
      ~Dedent() {
        if (on) Logger_dec_indent_size(logger);
      }
    } dedent{logger, v3_};
    node_ptr result = visit(f);
    if (v3_) {
      Logger_log(logger, "%s: ", "teld_async_do_visit_formula");
      Logger_nlog(logger, MarvoEnv_get_wff_printer(env_), "Output formula:\n%N\n", result);
    }
    // The nested calls made by visit have added entries of their own, so the map is searched again
    // rather than through the earlier iterator.
    memo_[f] = result;
    return result;
  }

  // N(s, psi): the first step from now in which s is false satisfies psi.
  node_ptr next_move(node_ptr s, node_ptr psi) {
    // The two forms differ when no move follows. With s true forever the weak form holds, because
    // the until under the negation is never met, while the strong form fails.
    if (weak_next_) {
      return Wff_make_not(
          nodes_, Wff_make_until(nodes_, s, Wff_make_and(nodes_, Wff_make_not(nodes_, s), Wff_make_not(nodes_, psi))));
    }
    return Wff_make_until(nodes_, s, Wff_make_and(nodes_, Wff_make_not(nodes_, s), psi));
  }

  node_ptr st(node_ptr e) { return bookkeeping(e, TeldComponent_get_stutter_var); }
  node_ptr sv(node_ptr e) { return bookkeeping(e, TeldComponent_get_state_var); }
  node_ptr ev(node_ptr e) { return bookkeeping(e, TeldComponent_get_end_var); }
  bool need(node_ptr e) { return as_need(comp_, e); }
  bool truncated() const { return truncated_; }

 private:
  // Without a specification e plays no part. With one, a Nil result becomes falsity, so callers
  // can combine what they get without testing it.
  node_ptr bookkeeping(node_ptr e, AsGetter g) {
    if (spec_ == nullptr) return g(comp_);
    node_ptr r = as_arch_formula(spec_, comp_, e, g);
    return r == Nil ? Wff_make_falsity(nodes_) : r;
  }

  node_ptr find(int kind, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes_, kind, l, r); }
  node_ptr mk_not(node_ptr a) { return Wff_make_not(nodes_, a); }
  node_ptr mk_and(node_ptr a, node_ptr b) { return Wff_make_and(nodes_, a, b); }
  node_ptr mk_or(node_ptr a, node_ptr b) { return Wff_make_or(nodes_, a, b); }
  // The previous-step operator is false at the first step, so Y(ev(f)) first holds one step after
  // the end variable does.
  node_ptr Y(node_ptr a) { return Wff_make_opprec(nodes_, a); }

  // Rewrites b, then a. A case that rewrites two operands as arguments of
  // one call would leave their order to the compiler, and the fresh ports
  // of truncated case expressions and the log follow that order: the
  // operands are rewritten here first, the right one first as the outputs
  // have always been made, and the case's own calls find them memoised.
  void right_first(node_ptr a, node_ptr b) {
    rewrite(b);
    rewrite(a);
  }

  node_ptr visit(node_ptr f) {
    if (node_is_leaf(f)) return f;
    const int kind = node_get_type(f);
    if (as_is_symbol(f)) {
      // A define is replaced by its rewritten body, and defines inside that body are replaced in
      // turn.
      if (!TeldComponent_is_symbol_define(comp_, f)) return f;
      node_ptr body = TeldComponent_get_define_body(comp_, f);
      return body == Nil ? Nil : rewrite(TeldNode_remove_nil_context_from_expr(env_, body));
    }
    node_ptr a = car(f);
    node_ptr b = cdr(f);
    switch (kind) {
      case HRELTL_DER:
      case BRELAN_DERIVATIVE:
        return f;
      case CONS:
      case IFF:
      case OR:
      case XOR:
      case AND:
      case LSHIFT:
      case RSHIFT:
      case CONCATENATION:
      case EXTEND:
      case CONST_ARRAY:
      case MATH_POW:
      case IMPLIES:
        // These kinds read both operands at the same step, so it is enough to rewrite the operands
        // and rebuild the node with the same kind.
        right_first(a, b);
        return find(kind, rewrite(a), rewrite(b));
      case UMINUS:
      case CAST_BOOL:
      case CAST_WORD1:
      case CAST_SIGNED:
      case CAST_UNSIGNED:
      case WSIZEOF:
      case CAST_TOINT:
      case TYPEOF:
      case X_TILDE:
      case Y_TILDE:
      case NOT:
        return find(kind, rewrite(a), b);
      case IFTHENELSE:
      case CASE:
        return ite(f);
      case SINCE: {
        right_first(a, b);
        // The left side lets stuttering steps pass and the right side accepts moving steps only.
        // With moves at 0 and 2, b at 0 and a at 2, step 1 satisfies the left side through s, so
        // the since holds at 2.
        if (need(a) || need(b)) {
          if (truncated_) {
            // In truncated mode the state variable marks the moving steps, so it stands where the
            // other form has the negated stutter variable.
            node_ptr s = sv(f);
            return Wff_make_since(nodes_, mk_or(mk_not(s), rewrite(a)), mk_and(s, rewrite(b)));
          }
          node_ptr s = st(f);
          return Wff_make_since(nodes_, mk_or(s, rewrite(a)), mk_and(mk_not(s), rewrite(b)));
        }
        return Wff_make_since(nodes_, rewrite(a), rewrite(b));
      }
      case TRIGGERED:
        // Uses the duality a T b = !(!a S !b), so the guards come from the SINCE case.
        return rewrite(mk_not(Wff_make_since(nodes_, mk_not(a), mk_not(b))));
      case BOUNDED_S:
      case BOUNDED_U:
        // The two operands sit one level down, under the node in a. That node's kind and the
        // bounds in b are kept.
        right_first(car(a), cdr(a));
        return find(kind, find(node_get_type(a), rewrite(car(a)), rewrite(cdr(a))), b);
      case UNTIL: {
        right_first(a, b);
        if (need(a) || need(b)) {
          if (truncated_) {
            node_ptr s = sv(f);
            // The end variable of the previous step is a second way to meet the until, so a run
            // that ends before b has been seen does not refute it.
            return Wff_make_until(nodes_, mk_or(mk_not(s), rewrite(a)), mk_or(Y(ev(f)), mk_and(s, rewrite(b))));
          }
          node_ptr s = st(f);
          return Wff_make_until(nodes_, mk_or(s, rewrite(a)), mk_and(mk_not(s), rewrite(b)));
        }
        // No operand needs a guard here, but the escape at the end of the run is still required in
        // truncated mode.
        if (truncated_) return Wff_make_until(nodes_, rewrite(a), mk_or(Y(ev(f)), rewrite(b)));
        return Wff_make_until(nodes_, rewrite(a), rewrite(b));
      }
      case RELEASES: {
        right_first(a, b);
        if (need(a) || need(b)) {
          // a V b as !(!a U !b), each operand read at the moving steps.
          if (truncated_) {
            node_ptr s = sv(f);
            // No end variable is needed: the formula can be refuted only at a step where s holds
            // and b does not, so steps with s false cannot break it.
            return mk_not(Wff_make_until(nodes_, mk_not(mk_and(s, rewrite(a))), mk_not(mk_or(mk_not(s), rewrite(b)))));
          }
          node_ptr s = st(f);
          return mk_not(Wff_make_until(nodes_, mk_not(mk_and(mk_not(s), rewrite(a))), mk_not(mk_or(s, rewrite(b)))));
        }
        return mk_not(Wff_make_until(nodes_, mk_not(rewrite(a)), mk_not(rewrite(b))));
      }
      case OP_NEXT: {
        node_ptr ra = rewrite(a);
        // The test is made on the rewritten operand, as that is the formula placed behind the
        // next. With moves at 0 and 3, the next leads from 0 to 1 and next_move then skips on to
        // 3.
        if (need(ra)) {
          return Wff_make_opnext(nodes_, truncated_ ? next_move(mk_not(sv(f)), ra) : next_move(st(f), ra));
        }
        // At the end of the run there is no next step to look at, so the end variable alone
        // satisfies the formula.
        if (truncated_) return mk_or(ev(f), Wff_make_opnext(nodes_, ra));
        return Wff_make_opnext(nodes_, ra);
      }
      case OP_GLOBAL: {
        // A right child holds the bounds of a bounded operator. The kind and bounds are kept and
        // only the operand is rewritten; OP_FUTURE, OP_HISTORICAL and OP_ONCE do the same.
        if (b != Nil) return find(kind, rewrite(a), b);
        if (need(a)) {
          // A disjunction lets the non-moving steps pass. OP_FUTURE needs the opposite, a
          // conjunction, so that a non-moving step cannot count as the one where the operand
          // holds.
          return Wff_make_globally(nodes_, truncated_ ? mk_or(mk_not(sv(f)), rewrite(a)) : mk_or(st(f), rewrite(a)));
        }
        return Wff_make_globally(nodes_, rewrite(a));
      }
      case OP_FUTURE: {
        if (b != Nil) return find(kind, rewrite(a), b);
        if (need(a)) {
          if (truncated_) return Wff_make_eventually(nodes_, mk_or(Y(ev(f)), mk_and(sv(f), rewrite(a))));
          return Wff_make_eventually(nodes_, mk_and(mk_not(st(f)), rewrite(a)));
        }
        if (truncated_) return Wff_make_eventually(nodes_, mk_or(Y(ev(f)), rewrite(a)));
        return Wff_make_eventually(nodes_, rewrite(a));
      }
      case OP_PREC: {
        node_ptr s = st(f);
        // Goes one step back, then over the stuttering steps to the last move. With a at move 0,
        // stuttering at 1 and 2 and a move at 3, Y reaches 2 and the since goes back to 0. Before
        // any earlier move the result is false, as for a plain previous.
        return Y(Wff_make_since(nodes_, s, mk_and(mk_not(s), rewrite(a))));
      }
      case OP_NOTPRECNOT:
        // Rewritten through its dual, not previously not a, so it shares the guards of OP_PREC and
        // holds when there was no earlier move.
        return mk_not(rewrite(Y(mk_not(a))));
      case OP_HISTORICAL: {
        if (b != Nil) return find(kind, rewrite(a), b);
        if (need(a)) {
          return Wff_make_historically(nodes_,
                                       truncated_ ? mk_or(mk_not(sv(f)), rewrite(a)) : mk_or(st(f), rewrite(a)));
        }
        return Wff_make_historically(nodes_, rewrite(a));
      }
      case OP_ONCE: {
        if (b != Nil) return find(kind, rewrite(a), b);
        // The guard is added whether or not the operand needs anchoring.
        return Wff_make_once(nodes_, truncated_ ? mk_and(sv(f), rewrite(a)) : mk_and(mk_not(st(f)), rewrite(a)));
      }
      case NEXT: {
        node_ptr ra = rewrite(a);
        // Reading the next value becomes reading the value at the next step where the component
        // moves, which is why the node kind changes to AT_NEXT.
        if (truncated_) return find(AT_NEXT, ra, sv(f));
        if (need(ra)) return find(AT_NEXT, ra, mk_not(st(f)));
        return find(NEXT, ra, Nil);
      }
      case AT_NEXT: {
        right_first(a, b);
        // The condition is narrowed to moving steps, so a step where b holds while the component
        // stutters is passed over.
        if (truncated_) return find(AT_NEXT, rewrite(a), mk_and(sv(f), rewrite(b)));
        if (need(a) || need(b)) return find(AT_NEXT, rewrite(a), mk_and(mk_not(st(f)), rewrite(b)));
        return find(AT_NEXT, rewrite(a), rewrite(b));
      }
      case AT_LAST:
        right_first(a, b);
        return find(AT_LAST, rewrite(a), mk_and(mk_not(st(f)), rewrite(b)));
      case NFUNCTION:
        // The left child names the function and is kept; only the arguments are rewritten.
        return find(kind, a, rewrite(b));
      case COUNT: {
        node_ptr list = Nil;
        // Putting each element in front reverses the list: p, q, r comes out as r, q, p. A count
        // does not depend on the order.
        for (node_ptr l = a; l != Nil; l = cdr(l)) list = find(CONS, rewrite(car(l)), list);
        return find(kind, list, b);
      }
      case TIME_UNTIL:
      case TIME_SINCE:
      case HRELTL_TIME_UNTIL:
      case HRELTL_TIME_SINCE:
        // Time is measured to or from a step where the component moves and a holds; a itself goes
        // in as it stands.
        return find(kind, mk_and(mk_not(st(f)), a), b);
      default:
        // These ranges depend on the numeric order of the node kinds, so a kind added between two
        // bounds is handled here without further notice.
        if ((kind >= EQUAL && kind <= DIVIDE) || (kind >= WAREAD && kind <= WRESIZE)) {
          right_first(a, b);
          return find(kind, rewrite(a), rewrite(b));
        }
        if ((kind >= MATH_SIN && kind <= MATH_EXP) || (kind >= MATH_ASIN && kind <= MATH_SQRT)) {
          return find(kind, rewrite(a), b);
        }
        std::printf("unhandled node type: %d\n", kind);
        // Flushed so that the kind is printed before the error call, which must not return since
        // no value follows it.
        std::fflush(stdout);
        error_unreachable_code();
    }
  }

  // c ? x : y, a case list included; in truncated semantics the value of a
  // branch whose condition is decided after the end of the run is free.
  node_ptr ite(node_ptr f) {
    // The node is kind(c : x, y). In a case list y is the next case, so rewriting y handles the
    // rest of the list.
    node_ptr c = car(car(f));
    node_ptr x = cdr(car(f));
    node_ptr y = cdr(f);
    // Right to left, as in right_first.
    rewrite(y);
    right_first(c, x);
    node_ptr plain = find(node_get_type(f), find(COLON, rewrite(c), rewrite(x)), rewrite(y));
    if (!truncated_) return plain;
    // The negation of c is rewritten on its own, by a copy of this rewriter whose new memo entries
    // do not come back here. If c is F p and the run ends without p, the end escape makes the
    // rewritten c true, and its negation, G !p, is not refuted either. Both holding marks the
    // condition as undecided, and the fresh port then supplies the value.
    node_ptr r = AsRewriter(*this).rewrite(TeldNode_nnf(env_, mk_not(c)));
    node_ptr fresh = fresh_port(y);
    return find(IFTHENELSE, find(COLON, mk_and(rewrite(c), r), fresh), plain);
  }

  // A new input port of comp named after the printed y, of y's type.
  node_ptr fresh_port(node_ptr y) {
    SymbTable_ptr table = TeldComponent_get_symb_table(comp_);
    char* text = sprint_node(MarvoEnv_get_wff_printer(env_), y);
    // A y printed as x gives the prefix __x__, from which the symbol table derives a name not yet
    // in use.
    std::string prefix = std::string("__").append(text != nullptr ? text : "").append("__");
    MMfree(text);
    SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(table), y, Nil);
    node_ptr name = SymbTable_get_fresh_symbol_name(table, prefix.c_str());
    SymbLayer_ptr layer = SymbTable_get_layer(table, TELD_INTERFACE_LAYER);
    // The type is copied because the one returned by the type checker is not the caller's to hand
    // over, while the declared variable keeps its own.
    SymbLayer_declare_input_var(layer, name, SymbType_copy(type));
    // The direction is kept by the component, apart from the layer, so it has to be set as well.
    // Rewriting thus changes the component, not just the formula.
    TeldComponent_set_var_direction(comp_, name, TELD_DIRECTION_INPUT);
    return name;
  }

  TeldComponent_ptr comp_;
  TeldSpec_ptr spec_;
  MarvoEnv_ptr env_;
  NodeMgr_ptr nodes_;
  bool truncated_;
  // Members are initialised in the order of declaration: nodes_ and the options read env_, and
  // weak_next_ reads truncated_, so these must keep their places.
  bool weak_next_;
  bool v3_;
  // One memo per rewriting call: every sub-formula is rewritten once.
  std::unordered_map<node_ptr, node_ptr> memo_;
};

// Bounded operators are expanded first, so that the normal form covers what they expand to.
// Truncated mode needs negations pushed down to the atoms, because the end escapes added to until
// and next would turn into obligations under a negation.
node_ptr as_prepare(MarvoEnv_ptr env, node_ptr formula) {
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_DISCRETE) formula = Compile_remove_ltl_bop(env, formula);
  if (as_option(env, TELD_OPT_TRUNCATED)) formula = TeldNode_nnf(env, formula);
  return formula;
}

}  // namespace

// Without truncation or fairness, an input p becomes stutter U (!stutter & p), since it has to be
// read at the first move. G p carries its guard inside and comes back as G (stutter | p) with no
// outer wrapping.
node_ptr TeldAsync_rewrite_with_stuttering(TeldComponent_ptr component, node_ptr formula) {
  if (formula == Nil) return Nil;
  MarvoEnv_ptr env = TeldComponent_get_environment(component);
  formula = as_prepare(env, formula);
  AsRewriter rw(component, nullptr);
  node_ptr psi = rw.rewrite(formula);
  if (!rw.need(formula)) return psi;
  NodeMgr_ptr nodes = as_nodes(env);
  node_ptr s = rw.truncated() ? Wff_make_not(nodes, TeldComponent_get_state_var(component))
                              : TeldComponent_get_stutter_var(component);
  return rw.next_move(s, psi);
}

node_ptr TeldAsync_rewrite_with_stuttering_whole_arch(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                      node_ptr formula) {
  if (formula == Nil) return Nil;
  MarvoEnv_ptr env = TeldComponent_get_environment(component);
  formula = as_prepare(env, formula);
  AsRewriter rw(component, spec);
  node_ptr psi = rw.rewrite(formula);
  if (!rw.need(formula)) return psi;
  // The variable is chosen from psi, in which defines have already given way to their bodies, so
  // the ports behind them count.
  node_ptr s = rw.truncated() ? Wff_make_not(as_nodes(env), rw.sv(psi)) : rw.st(psi);
  return rw.next_move(s, psi);
}

node_ptr TeldAsync_apply_stuttering(TeldSpec_ptr spec, TeldComponent_ptr, node_ptr obligation) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  if (as_v3(env)) {
    Logger_ptr logger = as_logger(env);
    Logger_log(logger, "\n%s: ", "TeldAsync_apply_stuttering");
    Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "Input Proof Obligation:\n%N\n", obligation);
  }
  return obligation;
}

// For an output o and an event e the result is G (stutter -> (!e & o = next(o))). Inputs that are
// not events stay unconstrained.
node_ptr TeldAsync_compute_frame_condition(TeldComponent_ptr component) {
  MarvoEnv_ptr env = TeldComponent_get_environment(component);
  NodeMgr_ptr nodes = as_nodes(env);
  SymbTable_ptr table = TeldComponent_get_symb_table(component);
  SymbLayer_ptr layer = SymbTable_get_layer(table, TELD_INTERFACE_LAYER);
  // Normalised like each port below, so that comparing the two pointers recognises the stutter
  // variable.
  node_ptr stutter = as_normal(env, TeldComponent_get_stutter_var(component));
  node_ptr frame = Wff_make_truth(nodes);
  if (layer != nullptr) {
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      node_ptr sym = SymbLayer_iter_get_symbol(layer, &iter);
      if (!TeldComponent_is_symbol_port(component, sym)) continue;
      node_ptr port = as_normal(env, TeldNode_remove_nil_context_from_expr(env, sym));
      if (TeldEvent_is_symbol_event(component, sym)) {
        // The stutter variable may itself be one of the events. Including it would give stutter ->
        // !stutter and rule out stuttering altogether. Events are tested before outputs, so an
        // output event is made false rather than held at its value.
        if (port != stutter) frame = Wff_make_and(nodes, frame, Wff_make_not(nodes, port));
      } else if (TeldComponent_is_output_symbol(component, sym)) {
        frame = Wff_make_and(nodes, frame, NodeMgr_find_node(nodes, EQUAL, port, Wff_make_next(nodes, port)));
      }
    }
  }
  return Wff_make_globally(nodes, Wff_make_implies(nodes, stutter, frame));
}

node_ptr TeldAsync_add_gf_not_stutter(TeldComponent_ptr component, node_ptr formula) {
  MarvoEnv_ptr env = TeldComponent_get_environment(component);
  // The formula comes back unchanged unless the fairness option is on and the component is
  // asynchronous and has sub-components, since the constraint is about their stuttering.
  if (!TeldAsync_is_stutter_fairness(env) || !TeldComponent_is_async(component) || TeldComponent_is_leaf(component)) {
    return formula;
  }
  NodeMgr_ptr nodes = as_nodes(env);
  Logger_ptr logger = as_logger(env);
  const bool v3 = as_v3(env);
  if (v3) Logger_log(logger, "Adding constraint: each subcomponent will infinetely often not stutter\n");
  node_ptr c = Wff_make_truth(nodes);
  SymbTable_ptr table = TeldComponent_get_symb_table(component);
  for (node_ptr element : Olist_range<node_ptr>(TeldComponent_get_sub_list(component))) {
    node_ptr instance = TeldNode_remove_nil_context_from_expr(env, car(element));
    // The name of the component's own stutter variable is read in the context of the instance, so
    // an instance a contributes G F !a.stutter.
    node_ptr stutter =
        TeldComponent_prefix_comp_vars(TeldComponent_get_stutter_var(component), component, instance, table);
    c = Wff_make_and(nodes, Wff_make_globally(nodes, Wff_make_eventually(nodes, Wff_make_not(nodes, stutter))), c);
  }
  if (v3) {
    Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "Added:\n%N\n", c);
    Logger_log(logger, "END\n");
  }
  return Wff_make_and(nodes, formula, c);
}

bool TeldAsync_is_stutter_fairness(MarvoEnv_ptr env) { return as_option(env, TELD_OPT_ASYNC_FAIRNESS); }

bool TeldAsync_subinst_arch_is_async(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr symbol) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  // Tries the symbol as given and then the paths left after popping contexts, and stops at the
  // first asynchronous component found.
  for (node_ptr x = TeldNode_remove_nil_context_from_expr(env, symbol); x != Nil; x = TeldNode_pop_context(env, x)) {
    TeldComponent_ptr reached = TeldSpec_get_subsubcomponent_by_symbol(spec, component, x);
    if (reached != nullptr && TeldComponent_is_async(reached)) return true;
    // A name without a context has nothing left to pop, so the search ends here.
    if (node_get_type(x) != DOT) break;
  }
  return false;
}
