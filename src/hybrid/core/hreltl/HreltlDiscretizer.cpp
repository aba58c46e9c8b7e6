// The HRELTL discretiser: the discrete model of a specification, with its
// formulas as LTL properties over named relations, the frame and sampling
// constraints of the evolutions and the alternation of steps and
// evolutions.
#include "hybrid/core/hreltl/HreltlDiscretizer.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/reader_guards.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "hybrid/core/hreltl/Hreltl_private.h"
#include "kit/Owned.h"

struct HreltlDiscretizer_TAG {
  Hreltl_ptr source;            // the specification discretised (not owned)
  HrcNode_ptr destination;      // the node under construction; null outside a run
  std::vector<node_ptr> frame;  // (name . type) of the state variables without continuous part, last met first
  node_ptr delta_time;          // the input variable holding the duration of the current step
  node_ptr step_define;         // "delta_time=0", named at creation
  node_ptr evolution_define;    // "delta_time>0", named at creation
  node_ptr time_point;          // the state variable telling whether the state is a time point
  std::vector<node_ptr> plain;  // relations without next values or derivatives, last met first
  std::vector<node_ptr> nexts;  // relations over next values or inputs, last met first
  std::vector<node_ptr> flows;  // relations over derivatives, converted, last met first
  std::unordered_map<node_ptr, node_ptr> formula_memo;  // source formula -> translation
  std::unordered_map<node_ptr, node_ptr> term_memo;     // source term -> translation
  bool keep_read_rates = false;                         // see HreltlDiscretizer_keep_read_rates
  std::vector<node_ptr> read_rates;  // continuous variables a relation over derivatives reads outside them
  bool kept = false;                 // the last run kept one of them over the evolutions
};

namespace {

MarvoEnv_ptr env_of(HreltlDiscretizer_ptr self) { return ENV_OBJ_GET_ENV(self->source); }

node_ptr atom_of(MarvoEnv_ptr env, const std::string& text) {
  return NodeMgr_find_node(
      MarvoEnv_get_node_mgr(env), ATOM,
      reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), text.c_str())), Nil);
}

bool is_derivative(int kind) { return kind == HRELTL_DER || kind == BRELAN_DERIVATIVE; }

// Whether a derivative occurs where relations and arithmetic reach.
bool has_derivative(node_ptr e) {
  if (e == Nil) return false;
  const int kind = node_get_type(e);
  if (is_derivative(kind)) return true;
  switch (kind) {
    case CASE:
    case COLON:
    case IFTHENELSE:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
      return has_derivative(car(e)) || has_derivative(cdr(e));
    default:
      return hreltl_is_relation_kind(kind) && (has_derivative(car(e)) || has_derivative(cdr(e)));
  }
}

class Run {
 public:
  explicit Run(HreltlDiscretizer_ptr self)
      : self_(self),
        env_(env_of(self)),
        nodes_(MarvoEnv_get_node_mgr(env_)),
        opts_(MarvoEnv_get_opts_handler(env_)),
        source_st_(HrcNode_get_symbol_table(HRC_NODE(self->source))) {
    if (source_st_ == nullptr) source_st_ = MarvoEnv_get_symb_table(env_);
  }

  HrcNode_ptr discretize() {
    const int fragment = Hreltl_get_language_fragment(self_->source);
    if (fragment == HRELTL_FRAGMENT_LTL || fragment == HRELTL_FRAGMENT_LTL_SMT) {
      return Hreltl_ltl_hreltl_to_hrc_node(self_->source);
    }
    if (fragment != HRELTL_FRAGMENT_TIME_UNTIL && fragment != HRELTL_FRAGMENT_HRELTL &&
        fragment != HRELTL_FRAGMENT_UNDECIDED) {
      error_unreachable_code();
    }
    populate_source();
    // The node goes again when a translation fails; a finished one is the
    // caller's.
    teld::Owned<HrcNode_destroy> owned(HrcNode_create(env_));
    HrcNode_ptr dest = owned.get();
    self_->destination = dest;
    struct Detach {
      HreltlDiscretizer_ptr self;
      ~Detach() { self->destination = nullptr; }
    } detach{self_};
    HrcNode_set_name(dest, HrcNode_get_name(HRC_NODE(self_->source)));
    copy_variables(dest);
    // A table of the destination's own, over the extension's checkers, so
    // that its reals type; it goes before the node is handed over.
    teld::Owned<TavoxSymbTable_destroy> dest_st(TavoxSymbTable_create(env_));
    SymbLayer_ptr dest_layer = SymbTable_create_layer(dest_st.get(), HRELTL_LAYER_PROBLEM, SYMB_LAYER_POS_DEFAULT);
    HrcNode_set_symbol_table(dest, dest_st.get());
    struct Unset {
      HrcNode_ptr node;
      ~Unset() { HrcNode_set_symbol_table(node, nullptr); }
    } unset{dest};
    populate(dest, dest_st.get(), dest_layer);

    for (node_ptr d : Olist_range<node_ptr>(HrcNode_get_defines_iter(HRC_NODE(self_->source)))) {
      HrcNode_add_define(dest, cons(car(d), formula(cdr(d))));
    }
    teld::Owned<Olist_destroy> props(Olist_create());
    for (node_ptr p : Olist_range<node_ptr>(Hreltl_get_hreltl_properties_iter(self_->source))) {
      Olist_append(props.get(), NodeMgr_find_node(nodes_, LTLSPEC, formula(car(p)), cdr(p)));
    }
    // An invariant holds at every point and on every interval of time,
    // which are the states of the discretised model: it goes on as G of
    // it, translated as the properties are.
    for (node_ptr inv : Olist_range<node_ptr>(HrcNode_get_invar_exprs_iter(HRC_NODE(self_->source)))) {
      Olist_append(props.get(), NodeMgr_find_node(nodes_, LTLSPEC, formula(op(OP_GLOBAL, inv, Nil)), Nil));
    }
    HrcNode_replace_ltl_properties(dest, props.release());
    HrcNode_add_state_variable(dest, cons(self_->time_point, Node_find_boolean_type(nodes_)));

    for (node_ptr p : self_->nexts) {
      node_ptr n = HreltlDiscretizer_predicate_name(env_, p);
      if (HrcNode_find_var(dest, n, VAR) != Nil) continue;
      HrcNode_add_state_variable(dest, cons(n, Node_find_boolean_type(nodes_)));
      HrcNode_add_trans_expr(dest, op(IFF, n, p));
      log_node("Adding TRANS var <-> expr with expr is\n%N\n", p);
    }
    populate_source();
    for (node_ptr p : self_->plain) plain_predicate(dest, p);
    for (node_ptr p : self_->flows) {
      node_ptr n = HreltlDiscretizer_predicate_name(env_, p);
      if (HrcNode_find_var(dest, n, VAR) != Nil) continue;
      HrcNode_add_state_variable(dest, cons(n, Node_find_boolean_type(nodes_)));
      HrcNode_add_trans_expr(dest, op(IMPLIES, self_->evolution_define, op(IFF, n, p)));
      log_node("Adding TRANS delta>0 -> (var <-> expr) with expr is\n%N\n", p);
    }

    node_ptr dt = self_->delta_time;
    node_ptr tp = self_->time_point;
    node_ptr step = self_->step_define;
    node_ptr evol = self_->evolution_define;
    HrcNode_add_input_variable(dest, cons(dt, NodeMgr_find_node(nodes_, REAL, Nil, Nil)));
    HrcNode_add_define(dest, cons(step, op(EQUAL, dt, number(0))));
    HrcNode_add_define(dest, cons(evol, op(GT, dt, number(0))));
    HrcNode_add_init_expr(dest, tp);
    // A discrete step stays on a time point; an evolution goes from a
    // point into an open interval or from an interval to a point.
    node_ptr not_tp = op(NOT, tp);
    node_ptr stay = op(AND, op(AND, tp, step), op(NEXT, tp));
    node_ptr leave = op(AND, op(AND, tp, evol), op(NEXT, not_tp));
    node_ptr land = op(AND, op(AND, not_tp, evol), op(NEXT, tp));
    HrcNode_add_trans_expr(dest, op(OR, stay, op(OR, leave, land)));
    // Time always progresses.
    HrcNode_add_justice_expr(dest, evol);
    for (node_ptr v : self_->frame) {
      node_ptr f = op(IMPLIES, evol, frame(car(v), cdr(v)));
      HrcNode_add_trans_expr(dest, f);
      log_node("Adding TRANS with frame condition\n%N\n", f);
    }
    self_->kept = false;
    if (self_->keep_read_rates) {
      for (node_ptr v : self_->read_rates) {
        HrcNode_add_trans_expr(dest, op(IMPLIES, evol, op(EQUAL, op(NEXT, v), v)));
        self_->kept = true;
      }
    }
    return owned.release();
  }

 private:
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes_, kind, l, r); }
  node_ptr cons(node_ptr a, node_ptr b) { return NodeMgr_cons(nodes_, a, b); }
  node_ptr number(int n) { return NodeMgr_find_node(nodes_, NUMBER, NODE_FROM_INT(n), Nil); }

  void log_node(const char* fmt, node_ptr n) {
    Logger_vnlog(MarvoEnv_get_logger(env_), MarvoEnv_get_wff_printer(env_), opts_, 3, fmt, n);
  }

  // Declares the symbols of node into layer (taken or created) of st,
  // leaving alone those declared already.
  void populate(HrcNode_ptr node, SymbTable_ptr st, SymbLayer_ptr layer) {
    teld::Owned<HrcFlattener_destroy> flattener(HrcFlattener_create(env_, node, st, layer));
    HrcFlattener_allow_symb_table_update(flattener.get());
    HrcFlattener_populate_symbol_table(flattener.get());
  }
  void populate_source() {
    SymbLayer_ptr layer = SymbTable_get_layer(source_st_, HRELTL_LAYER_PROBLEM);
    if (layer == nullptr) layer = SymbTable_create_layer(source_st_, HRELTL_LAYER_PROBLEM, SYMB_LAYER_POS_DEFAULT);
    populate(HRC_NODE(self_->source), source_st_, layer);
  }

  SymbType_ptr type_of(node_ptr e) {
    return TypeChecker_get_expression_type(SymbTable_get_type_checker(source_st_), e, Nil);
  }

  void copy_variables(HrcNode_ptr dest) {
    HrcNode_ptr src = HRC_NODE(self_->source);
    for (node_ptr v : Olist_range<node_ptr>(HrcNode_get_state_variables_iter(src))) {
      if (HreltlNodeSymbType_contains_continuous(nodes_, cdr(v))) {
        HrcNode_add_state_variable(dest, cons(car(v), HreltlNodeSymbType_continuous2real(nodes_, cdr(v))));
      } else {
        // The node owns its declaration cells: each gets one of its own.
        HrcNode_add_state_variable(dest, cons(car(v), cdr(v)));
        self_->frame.insert(self_->frame.begin(), v);
      }
    }
    for (node_ptr v : Olist_range<node_ptr>(HrcNode_get_input_variables_iter(src))) {
      HrcNode_add_input_variable(dest, cons(car(v), HreltlNodeSymbType_continuous2real(nodes_, cdr(v))));
    }
    for (node_ptr v : Olist_range<node_ptr>(HrcNode_get_frozen_variables_iter(src))) {
      HrcNode_add_frozen_variable(dest, cons(car(v), cdr(v)));
    }
  }

  // The frame condition of v : type, element by element for arrays.
  node_ptr frame(node_ptr v, node_ptr type) {
    if (type != Nil && node_get_type(type) == ARRAY_TYPE) {
      node_ptr range = car(type);
      if (range == Nil || node_get_type(range) != TWODOTS || node_get_type(car(range)) != NUMBER ||
          node_get_type(cdr(range)) != NUMBER) {
        error_unreachable_code();
      }
      const int lo = NODE_TO_INT(car(car(range)));
      const int hi = NODE_TO_INT(car(cdr(range)));
      node_ptr result = Nil;
      for (int i = hi; i >= lo; --i) {
        node_ptr f = frame(op(ARRAY, v, number(i)), cdr(type));
        result = result == Nil ? f : op(AND, f, result);
      }
      return result == Nil ? op(TRUE, Nil) : result;
    }
    return op(EQUAL, op(NEXT, v), v);
  }

  // A relation seen in an evolution-free position: a define when it is
  // discrete, else the six relations of its operands with the constraints
  // that keep them sampled consistently across evolutions.
  void plain_predicate(HrcNode_ptr dest, node_ptr p) {
    node_ptr l = car(p);
    node_ptr r = cdr(p);
    if (!SymbType_is_continuous(type_of(l)) && !SymbType_is_continuous(type_of(r))) {
      node_ptr n = HreltlDiscretizer_predicate_name(env_, p);
      if (HrcNode_find_define(dest, n) == Nil) HrcNode_add_define(dest, cons(n, p));
      return;
    }
    auto name = [&](int kind) { return HreltlDiscretizer_predicate_name(env_, op(kind, l, r)); };
    if (HrcNode_find_define(dest, name(EQUAL)) != Nil) return;
    for (int kind : {EQUAL, LT, NOTEQUAL, GE, LE, GT}) HrcNode_add_define(dest, cons(name(kind), op(kind, l, r)));
    node_ptr eq = name(EQUAL);
    node_ptr lt = name(LT);
    node_ptr le = name(LE);
    node_ptr gt = name(GT);
    node_ptr ge = name(GE);
    node_ptr tp = self_->time_point;
    node_ptr evol = self_->evolution_define;
    HrcNode_add_trans_expr(dest, op(IMPLIES, op(AND, op(NOT, tp), evol), op(IMPLIES, eq, op(NEXT, eq))));
    HrcNode_add_trans_expr(dest, op(IMPLIES, op(AND, tp, evol), op(IMPLIES, op(NEXT, eq), eq)));
    HrcNode_add_trans_expr(dest,
                           op(IMPLIES, evol, op(AND, op(IMPLIES, lt, op(NEXT, le)), op(IMPLIES, gt, op(NEXT, ge)))));
  }

  node_ptr step_and(node_ptr f) { return op(AND, self_->step_define, f); }

  bool is_boolean_input(node_ptr v) {
    node_ptr found = HrcNode_find_var(self_->destination, v, IVAR);
    return found != Nil && cdr(found) != Nil && node_get_type(cdr(found)) == BOOLEAN;
  }

  // The left child first, so that the relations are met in reading order.
  node_ptr both(int kind, node_ptr f) {
    node_ptr l = formula(car(f));
    return op(kind, l, formula(cdr(f)));
  }

  node_ptr formula(node_ptr f) {
    if (f == Nil) return Nil;
    auto memo = self_->formula_memo.find(f);
    if (memo != self_->formula_memo.end()) return memo->second;
    node_ptr result = translate_formula(f);
    self_->formula_memo.emplace(f, result);
    return result;
  }

  node_ptr translate_formula(node_ptr f) {
    const int kind = node_get_type(f);
    switch (kind) {
      case CONTEXT:
      case CONS:
      case COLON:
      case IFTHENELSE:
      case IMPLIES:
      case IFF:
      case OR:
      case AND:
      case SINCE:
      case UNTIL:
      case TRIGGERED:
      case RELEASES:
      case 7007:  // the two binary HRELTL kinds the contract language builds
      case 7008:
      case BRELAN_HRELTLSPEC:
        return both(kind, f);
      case NOT:
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_HISTORICAL:
      case OP_ONCE:
        return op(kind, formula(car(f)));
      case OP_NEXT:
        return step_and(op(OP_NEXT, formula(car(f))));
      case OP_PREC:
        return op(OP_PREC, step_and(formula(car(f))));
      case NEXT:
        if (!SymbType_is_boolean(type_of(car(f)))) return formula(car(f));
        return step_and(op(OP_NEXT, formula(car(f))));
      case HRELTL_STEP:
        return self_->step_define;
      case HRELTL_CONSTRAINT:
        return op(BRELAN_HRELTLSPEC, formula(car(f)), Nil);
      case ATOM:
      case DOT:
      case ARRAY:
        // Events happen only in discrete steps.
        return is_boolean_input(f) ? step_and(f) : f;
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
        return relation(f);
      case VAR:
      case HRELTL_TIME_UNTIL:
        // Event clocks must have been rewritten before.
        error_unreachable_code();
      default:
        return f;
    }
  }

  node_ptr relation(node_ptr p) {
    log_node("Input predicate\n%N\n", p);
    node_ptr left = term(car(p));
    node_ptr translated = op(node_get_type(p), left, term(cdr(p)));
    const bool next = hreltl_is_next_present(self_->source, p);
    if (has_derivative(p)) {
      note_read_rates(p);
      flow_source_ = p;
      node_ptr flow = flow_of(translated);
      self_->flows.insert(self_->flows.begin(), flow);
      node_ptr n = HreltlDiscretizer_predicate_name(env_, flow);
      return next ? step_and(n) : n;
    }
    if (next) {
      self_->nexts.insert(self_->nexts.begin(), translated);
      log_node("Adding a next predicate\n%N\n", translated);
      return step_and(HreltlDiscretizer_predicate_name(env_, translated));
    }
    self_->plain.insert(self_->plain.begin(), translated);
    return HreltlDiscretizer_predicate_name(env_, translated);
  }

  // The continuous variables e reads outside its derivatives.
  void note_read_rates(node_ptr e) {
    if (e == Nil || is_derivative(node_get_type(e))) return;
    const int kind = node_get_type(e);
    if (kind == ATOM || kind == DOT || kind == ARRAY) {
      node_ptr var = HrcNode_find_var_all(HRC_NODE(self_->source), e);
      if (var != Nil && SymbType_is_continuous(type_of(e)) &&
          std::find(self_->read_rates.begin(), self_->read_rates.end(), e) == self_->read_rates.end()) {
        self_->read_rates.push_back(e);
      }
      return;
    }
    if (node_is_leaf(e) || hreltl_is_number_kind(kind)) return;
    note_read_rates(car(e));
    note_read_rates(cdr(e));
  }

  node_ptr term(node_ptr t) {
    if (t == Nil) return Nil;
    auto memo = self_->term_memo.find(t);
    if (memo != self_->term_memo.end()) return memo->second;
    node_ptr result = t;
    switch (node_get_type(t)) {
      case COLON: {
        node_ptr cond = term(car(t));
        if (cond != Nil && hreltl_is_relation_kind(node_get_type(cond)))
          self_->plain.insert(self_->plain.begin(), cond);
        result = op(COLON, cond, term(cdr(t)));
        break;
      }
      case CASE:
      case IFTHENELSE:
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE: {
        node_ptr left = term(car(t));
        result = op(node_get_type(t), left, term(cdr(t)));
        break;
      }
      case NEXT:
        result = op(NEXT, term(car(t)));
        break;
      default:
        break;
    }
    self_->term_memo.emplace(t, result);
    return result;
  }

  // The relation over derivatives as a relation between the values at the
  // two ends of an evolution: der(x) becomes next(x) - x, and every other
  // leaf is scaled by the duration.
  node_ptr flow_of(node_ptr e) {
    if (e == Nil) return Nil;
    const int kind = node_get_type(e);
    switch (kind) {
      case FAILURE:
      case TRUE:
      case FALSE:
        return Nil;
      case ATOM:
      case DOT:
      case ARRAY:
      case BIT:
        return op(TIMES, e, self_->delta_time);
      default:
        break;
    }
    if (hreltl_is_number_kind(kind)) return op(TIMES, e, self_->delta_time);
    if (is_derivative(kind)) return op(MINUS, op(NEXT, car(e)), car(e));
    // A leaf of any other kind holds no children to rebuild from: it cannot
    // be placed in a flow.
    if (node_is_leaf(e)) return Nil;
    node_ptr left = flow_child(car(e));
    return op(kind, left, flow_child(cdr(e)));
  }
  node_ptr flow_child(node_ptr c) {
    node_ptr converted = flow_of(c);
    if (converted == Nil && c != Nil) {
      // Translated and constant nodes are shared and carry no line of
      // their own: the report names the line of the source relation.
      ParserSharedLineGuard line;
      marvo_yylineno = node_get_lineno(flow_source_);
      ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env_), c, "not allowed in predicate on derivative\n");
    }
    return converted;
  }

  HreltlDiscretizer_ptr self_;
  MarvoEnv_ptr env_;
  NodeMgr_ptr nodes_;
  OptsHandler_ptr opts_;
  SymbTable_ptr source_st_;
  node_ptr flow_source_ = Nil;  // the source relation whose flow is being built
};

}  // namespace

node_ptr HreltlDiscretizer_predicate_name(MarvoEnv_ptr env, node_ptr relation) {
  // Built by appending: GCC 12 misreports "literal" + string as an
  // overlapping copy.
  std::string quoted("\"");
  quoted.append(hreltl_name_text(env, relation)).append("\"");
  return atom_of(env, quoted);
}

HreltlDiscretizer_ptr HreltlDiscretizer_create(Hreltl_ptr spec) {
  auto self = new HreltlDiscretizer_TAG{};
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(spec);
  self->source = spec;
  self->destination = nullptr;
  self->delta_time = atom_of(env, "delta_time");
  self->time_point = atom_of(env, "time_point");
  self->step_define = atom_of(env, "\"delta_time=0\"");
  self->evolution_define = atom_of(env, "\"delta_time>0\"");
  return self;
}

void HreltlDiscretizer_destroy(HreltlDiscretizer_ptr self) { delete self; }

void HreltlDiscretizer_set_delta_time(HreltlDiscretizer_ptr self, node_ptr symbol) { self->delta_time = symbol; }

void HreltlDiscretizer_set_time_point(HreltlDiscretizer_ptr self, node_ptr symbol) { self->time_point = symbol; }

HrcNode_ptr HreltlDiscretizer_discretize(HreltlDiscretizer_ptr self) { return Run(self).discretize(); }

void HreltlDiscretizer_keep_read_rates(HreltlDiscretizer_ptr self) { self->keep_read_rates = true; }

bool HreltlDiscretizer_kept_read_rates(HreltlDiscretizer_ptr self) { return self->kept; }

const char* const HreltlDiscretizer_kept_rates_reason =
    "a rate is another continuous variable (der(x) = v), read as constant while time passes, so runs along which "
    "that variable changes meanwhile are not searched";
