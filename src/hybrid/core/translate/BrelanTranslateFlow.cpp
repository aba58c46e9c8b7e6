// Flow translators: the abstract base, the exact translator of linear
// hybrid automata and the relational abstraction of linear systems with
// constants.
#include "hybrid/core/translate/BrelanTranslateFlow.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/object_private.h"
#include "checker/core/opt/opt.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "hybrid/core/dynamics/brelan_dyn_utils.h"
#include "hybrid/core/utils/BrelanEigenSystem.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_poly.h"
#include "hybrid/core/utils/brelan_utils.h"
#include <map>
#include "kit/Assert.h"

typedef node_ptr (*BrelanFlowExprFun)(BrelanTranslateFlowBase_ptr self, node_ptr expr);
typedef node_ptr (*BrelanFlowOdeFun)(BrelanTranslateFlowBase_ptr self, node_ptr var, node_ptr rhs);
typedef node_ptr (*BrelanFlowSysFun)(BrelanTranslateFlowBase_ptr self, BrelanDynSys_ptr sys);

struct BrelanTranslateFlowBase_TAG {
  Object_TAG parent;
  MarvoEnv_ptr src_env;  // where the dynamical systems live
  MarvoEnv_ptr dst_env;  // where the discrete relations are built
  node_ptr delta;        // the process's delta, a destination node
  BrelanFlowExprFun discretize_expr;
  BrelanFlowOdeFun discretize_ode;
  BrelanFlowSysFun discretize_sys;
};

struct BrelanTranslateLHAFlow_TAG {
  BrelanTranslateFlowBase_TAG parent;
};

struct BrelanTranslatePolyFlow_TAG {
  BrelanTranslateFlowBase_TAG parent;
  int parameter;  // handed to the polynomial invariant encoding
};

struct BrelanRelAbs_TAG {
  BrelanTranslateFlowBase_TAG parent;
  int l;                   // logarithms are bounded on the intervals from e^-l ...
  int m;                   // ... up to e^m
  int n;                   // full turns the phase abstraction tells apart
  bool numerically_sound;  // handed to the eigen-system computation
  ZoltEnc_ptr encodings;   // encodings of the destination table, owned
  SymbLayer_ptr layer;     // the destination layer that receives the defines
  hash_ptr define_cache;   // expression -> name of the define standing for it
  const char* debug_file;  // where the abstraction is dumped, or null
};

namespace {

NodeMgr_ptr flow_dst_nodes(BrelanTranslateFlowBase_ptr self) { return MarvoEnv_get_node_mgr(self->dst_env); }

node_ptr flow_port(BrelanTranslateFlowBase_ptr self, node_ptr e) {
  return self->src_env == self->dst_env ? e : E2E_port_node(self->src_env, self->dst_env, e);
}

node_ptr flow_mk(BrelanTranslateFlowBase_ptr self, int kind, node_ptr l, node_ptr r) {
  return NodeMgr_find_node(flow_dst_nodes(self), kind, l, r);
}

node_ptr flow_and(BrelanTranslateFlowBase_ptr self, node_ptr a, node_ptr b) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(self->dst_env);
  return ExprMgr_and(exprs, a, b);
}

[[noreturn]] void flow_pure_virtual(BrelanTranslateFlowBase_ptr self) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(self->dst_env),
                          "BrelanTranslateFlowBase: Pure virtual method not implemented\n");
}

node_ptr flow_base_expr(BrelanTranslateFlowBase_ptr self, node_ptr) {
  flow_pure_virtual(self);
  return Nil;
}
node_ptr flow_base_ode(BrelanTranslateFlowBase_ptr self, node_ptr, node_ptr) {
  flow_pure_virtual(self);
  return Nil;
}
node_ptr flow_base_sys(BrelanTranslateFlowBase_ptr self, BrelanDynSys_ptr sys) {
  return self->discretize_expr(self, BrelanDynSys_get_invariant(sys));
}

void flow_base_init(BrelanTranslateFlowBase_ptr self, MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env, node_ptr delta);

void flow_base_finalize(Object_ptr object, void*) {
  BrelanTranslateFlowBase_ptr self = BRELAN_TRANSLATE_FLOW_BASE(object);
  object_deinit(object);
  delete self;
}

void flow_base_init(BrelanTranslateFlowBase_ptr self, MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env, node_ptr delta) {
  object_init(OBJECT(self));
  OBJECT(self)->finalize = flow_base_finalize;
  self->src_env = src_env;
  self->dst_env = dst_env;
  self->delta = delta;
  self->discretize_expr = flow_base_expr;
  self->discretize_ode = flow_base_ode;
  self->discretize_sys = flow_base_sys;
}

// Names, constants and numbers: ported as they are.
bool flow_is_leaf(int kind) {
  switch (kind) {
    case ATOM:
    case DOT:
    case ARRAY:
    case NUMBER:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TRUE:
    case FALSE:
    case BIT:
      return true;
    default:
      return false;
  }
}

// ---- Linear hybrid automata ------------------------------------------------------------

// e with every der(x) replaced by next(x) - x, the rest ported.
node_ptr flow_replace_derivatives(BrelanTranslateFlowBase_ptr self, node_ptr e) {
  if (e == Nil) return Nil;
  if (node_get_type(e) == BRELAN_DERIVATIVE) {
    node_ptr x = flow_port(self, car(e));
    return flow_mk(self, MINUS, flow_mk(self, NEXT, x, Nil), x);
  }
  if (flow_is_leaf(node_get_type(e))) return flow_port(self, e);
  return flow_mk(self, node_get_type(e), flow_replace_derivatives(self, car(e)),
                 flow_replace_derivatives(self, cdr(e)));
}

bool flow_is_relation(int kind) {
  return kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == GT || kind == LE || kind == GE;
}

// One side of a flow relation integrated over the step: its derivative
// addends change by next(x) - x while the others, constant along the
// flow, grow by delta times themselves. Both sides scale alike, so the
// relation between them is the flow's relation over the rates, multiplied
// by the duration.
node_ptr flow_integrate(BrelanTranslateFlowBase_ptr self, node_ptr e) {
  const int kind = node_get_type(e);
  if (kind == PLUS || kind == MINUS) {
    return flow_mk(self, kind, flow_integrate(self, car(e)), flow_integrate(self, cdr(e)));
  }
  if (kind == UMINUS) return flow_mk(self, UMINUS, flow_integrate(self, car(e)), Nil);
  if (brelan_dyn_utils_term_is_der(MarvoEnv_get_expr_mgr(self->src_env), MarvoEnv_get_symb_table(self->src_env), e)) {
    return flow_replace_derivatives(self, e);
  }
  return flow_mk(self, TIMES, self->delta, flow_port(self, e));
}

node_ptr lha_expr(BrelanTranslateFlowBase_ptr self, node_ptr e) {
  if (e == Nil) return Nil;
  const int kind = node_get_type(e);
  if (flow_is_leaf(kind)) return flow_port(self, e);
  if (flow_is_relation(kind)) {
    return flow_mk(self, kind, flow_integrate(self, car(e)), flow_integrate(self, cdr(e)));
  }
  return flow_mk(self, kind, lha_expr(self, car(e)), lha_expr(self, cdr(e)));
}

node_ptr lha_ode(BrelanTranslateFlowBase_ptr self, node_ptr var, node_ptr rhs) {
  node_ptr der = NodeMgr_find_node(MarvoEnv_get_node_mgr(self->src_env), BRELAN_DERIVATIVE, var, Nil);
  return self->discretize_expr(self, NodeMgr_find_node(MarvoEnv_get_node_mgr(self->src_env), EQUAL, der, rhs));
}

node_ptr lha_sys(BrelanTranslateFlowBase_ptr self, BrelanDynSys_ptr sys) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(self->dst_env);
  node_ptr res = ExprMgr_true(exprs);
  for (BrelanDynSysODEIter it = BrelanDynSysODEIter_get_first(sys); !BrelanDynSysODEIter_is_end(it);
       BrelanDynSysODEIter_get_next(&it)) {
    res = flow_and(self, res,
                   self->discretize_ode(self, BrelanDynSysODEIter_get_var(it), BrelanDynSysODEIter_get_ode(it)));
  }
  for (BrelanDynSysSolIter it = BrelanDynSysSolIter_get_first(sys); !BrelanDynSysSolIter_is_end(it);
       BrelanDynSysSolIter_get_next(&it)) {
    node_ptr x = flow_port(self, BrelanDynSysSolIter_get_var(it));
    res = flow_and(self, res,
                   flow_mk(self, EQUAL, flow_mk(self, NEXT, x, Nil), flow_port(self, BrelanDynSysSolIter_get_sol(it))));
  }
  for (node_ptr rel : Olist_range<node_ptr>(BrelanDynSysRelIter_get_first(sys))) {
    res = flow_and(self, res, self->discretize_expr(self, rel));
  }
  return flow_and(self, res, brelan_translate_flow_zero_flow(self, sys));
}

// ---- Polynomial solutions -------------------------------------------------------------
//
// Two ways to relate the states before and after an elapse of a flow whose
// solutions are polynomials in its duration. Without a clock (a variable
// of the mode whose rate is a number other than 0), the state after is the
// solutions, polynomials in the duration. With one, the clock moves by its
// rate times the duration, and every other variable keeps the value that
// its solution takes when run back to the instant at which the clock reads
// 0, a polynomial over one state: the same after the elapse as before it.
// The two say the same of the two states, since the flow does not depend
// on when it starts (running back from either end reaches the same
// point, and from that point and the clock the flow gives the state). The
// second has products of variables of one state, over which the engines
// can write an invariant (2x = v*v while x accelerates from rest at rate
// 1), where the first multiplies variables by the duration, over which
// they cannot, and then searches without end.

// The value of a polynomial of an invariant's encoding over the states of
// the step: at the start, over the current state, and when it moves with
// the flow, at the end, over the next state. Every polynomial of the
// encoding is a function of the state read along the flow (the relation
// and its derivatives), so its value at the end is its value at the start
// read in the next state.
node_ptr poly_state_value(BrelanTranslateFlowBase_ptr self, node_ptr q, hash_ptr to_next) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(self->dst_env);
  node_ptr start = brelan_poly_evaluate(self->dst_env, q, ExprMgr_number(exprs, 0));
  if (node_get_int(brelan_poly_get_order(self->dst_env, q)) == 0) return start;
  return brelan_utils_replace_expr(self->dst_env, start, to_next);
}

// An invariant's encoding over polynomials, as a formula over the states.
node_ptr poly_over_states(BrelanTranslateFlowBase_ptr self, node_ptr f, hash_ptr to_next) {
  const int kind = node_get_type(f);
  if (flow_is_relation(kind)) {
    return flow_mk(self, kind, poly_state_value(self, car(f), to_next), poly_state_value(self, cdr(f), to_next));
  }
  switch (kind) {
    case NOT:
      return flow_mk(self, NOT, poly_over_states(self, car(f), to_next), Nil);
    case AND:
    case OR:
    case IMPLIES:
    case IFF:
    case XOR:
    case XNOR:
      return flow_mk(self, kind, poly_over_states(self, car(f), to_next), poly_over_states(self, cdr(f), to_next));
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(self->dst_env), "%s:%d:%s: Unexpected node type %d\n", __FILE__,
                              __LINE__, __func__, kind);
  }
}

// An invariant body over the state at the end of an elapse of length t
// (the independent variable), holding at every instant of [0, t]; over
// the two states when to_next is given (the clock's form).
node_ptr poly_body(BrelanTranslateFlowBase_ptr self, BrelanDynSys_ptr sys, node_ptr e, hash_ptr to_next,
                   std::map<node_ptr, node_ptr>& memo) {
  if (e == Nil) return Nil;
  auto hit = memo.find(e);
  if (hit != memo.end()) return hit->second;
  const int kind = node_get_type(e);
  node_ptr res;
  if (flow_is_relation(kind)) {
    node_ptr along = flow_port(self, BrelanDynSys_replace_var_with_sol(sys, e));
    node_ptr diff = flow_mk(self, MINUS, car(along), cdr(along));
    node_ptr p = brelan_poly_normalize(self->dst_env, diff, flow_port(self, BrelanDynSys_get_ind_var(sys)));
    const bool lemmas = BRELAN_TRANSLATE_POLY_FLOW(self)->parameter != 0;
    node_ptr encoding = brelan_poly_invariant_linear_encoding(self->dst_env, p, kind, lemmas);
    res = to_next != nullptr ? poly_over_states(self, encoding, to_next)
                             : brelan_poly_be_to_expr(self->dst_env, encoding);
  } else if (flow_is_leaf(kind)) {
    res = flow_port(self, e);
  } else {
    res = flow_mk(self, kind, poly_body(self, sys, car(e), to_next, memo), poly_body(self, sys, cdr(e), to_next, memo));
  }
  memo.emplace(e, res);
  return res;
}

// Each record is released as the type it was made with.
void lha_finalize(Object_ptr object, void*) {
  object_deinit(object);
  delete BRELAN_TRANSLATE_LHA_FLOW(object);
}

void poly_finalize(Object_ptr object, void*) {
  object_deinit(object);
  delete BRELAN_TRANSLATE_POLY_FLOW(object);
}

// The map from each solved variable to its next value, the clock's form.
struct NextMap {
  hash_ptr table = nullptr;
  ~NextMap() {
    if (table != nullptr) free_assoc(table);
  }
};

node_ptr poly_sys(BrelanTranslateFlowBase_ptr self, BrelanDynSys_ptr sys) {
  // The clock is read off the ODEs, which the solving replaces. The
  // lemmas of the encoding are written over the duration: they keep the
  // first form.
  node_ptr rate = Nil;
  node_ptr clock = BRELAN_TRANSLATE_POLY_FLOW(self)->parameter == 0 ? BrelanDynSys_get_clock(sys, &rate) : Nil;
  BrelanDynSys_solve_odes(sys, true);
  node_ptr duration = flow_port(self, BrelanDynSys_get_ind_var(sys));
  NextMap to_next;
  node_ptr back = Nil;  // the duration that runs the state back to clock 0
  node_ptr c = Nil;     // the clock, ported
  if (clock != Nil) {
    to_next.table = new_assoc();
    for (BrelanDynSysSolIter it = BrelanDynSysSolIter_get_first(sys); !BrelanDynSysSolIter_is_end(it);
         BrelanDynSysSolIter_get_next(&it)) {
      node_ptr x = flow_port(self, BrelanDynSysSolIter_get_var(it));
      insert_assoc(to_next.table, x, flow_mk(self, NEXT, x, Nil));
    }
    c = flow_port(self, clock);
    ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(self->dst_env);
    back = flow_mk(self, TIMES, flow_mk(self, DIVIDE, ExprMgr_number(exprs, -1), flow_port(self, rate)), c);
  }
  node_ptr res = ExprMgr_true(MarvoEnv_get_expr_mgr(self->dst_env));
  for (BrelanDynSysSolIter it = BrelanDynSysSolIter_get_first(sys); !BrelanDynSysSolIter_is_end(it);
       BrelanDynSysSolIter_get_next(&it)) {
    node_ptr var = BrelanDynSysSolIter_get_var(it);
    node_ptr x = flow_port(self, var);
    node_ptr sol = flow_port(self, BrelanDynSysSolIter_get_sol(it));
    if (clock == Nil || var == clock) {
      res = flow_and(self, res, flow_mk(self, EQUAL, flow_mk(self, NEXT, x, Nil), sol));
      continue;
    }
    // Written as a polynomial in the clock, so that each power of the
    // clock is one product, whatever the signs and rates that led to it.
    node_ptr run_back = brelan_poly_evaluate(self->dst_env, brelan_poly_normalize(self->dst_env, sol, duration), back);
    node_ptr at_zero = brelan_poly_to_expr(self->dst_env, brelan_poly_normalize(self->dst_env, run_back, c));
    res = flow_and(self, res,
                   flow_mk(self, EQUAL, brelan_utils_replace_expr(self->dst_env, at_zero, to_next.table), at_zero));
  }
  std::map<node_ptr, node_ptr> memo;
  node_ptr along = ExprMgr_true(MarvoEnv_get_expr_mgr(self->dst_env));
  BrelanExprIter_ptr iter = BrelanExprIter_create(BrelanDynSys_get_invariant(sys));
  for (; !BrelanExprIter_is_empty(iter); BrelanExprIter_next(iter)) {
    node_ptr elem = BrelanExprIter_get_expr(iter);
    node_ptr guard = ExprMgr_true(MarvoEnv_get_expr_mgr(self->dst_env));
    node_ptr body = elem;
    if (node_get_type(elem) == IMPLIES) {
      guard = flow_port(self, car(elem));
      body = cdr(elem);
    } else if (node_get_type(elem) == OR) {
      BrelanExprIter_destroy(iter);
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(self->src_env),
                      "A disjunction in the invariant cannot be kept along a polynomial flow\n");
    }
    along = flow_and(self, along, flow_mk(self, IMPLIES, guard, poly_body(self, sys, body, to_next.table, memo)));
  }
  BrelanExprIter_destroy(iter);
  res = flow_and(self, res, along);
  return flow_and(self, res, brelan_translate_flow_zero_flow(self, sys));
}

// ---- Relational abstraction ------------------------------------------------------------

void rel_abs_finalize(Object_ptr object, void*) {
  BrelanRelAbs_ptr self = BRELAN_REL_ABS(object);
  if (self->encodings != nullptr) brelan_utils_destroy_all_enc(self->encodings);
  free_assoc(self->define_cache);
  object_deinit(object);
  delete self;
}

node_ptr rel_abs_sys(BrelanTranslateFlowBase_ptr base, BrelanDynSys_ptr sys) {
  BrelanRelAbs_ptr self = BRELAN_REL_ABS(base);
  if (!BrelanDynSys_has_matrix_repr(sys)) BrelanDynSys_build_matrix_repr(sys);
  // The ordering leaves the rows with non-zero entries first, so that the
  // trailing variables have constant derivatives and feed the leading ones.
  BrelanDynSys_order_matrix(sys);
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(base->src_env), 0)) {
    BrelanDynSys_print(sys, MarvoEnv_get_wff_printer(base->src_env),
                       StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(base->src_env)));
  }
  const int size = BrelanDynSys_get_vect_length(sys);
  node_ptr* x = BrelanDynSys_get_x_vector(sys);
  node_ptr** A = BrelanDynSys_get_A_matrix(sys);
  node_ptr* b = BrelanDynSys_get_b_vector(sys);
  TELD_ASSERT(size >= 0);
  node_ptr** ported = new node_ptr*[size > 0 ? size : 1];
  for (int i = 0; i < size; ++i) {
    ported[i] = new node_ptr[size];
    for (int j = 0; j < size; ++j) ported[i][j] = flow_port(base, A[i][j]);
  }
  int dim = size;
  for (int i = 0; i < size; ++i) {
    bool zero = true;
    for (int j = 0; j < size && zero; ++j)
      zero = brelan_utils_compare_node_num_zero(self->encodings, ported[i][j]) == 0;
    if (zero) {
      dim = i;
      break;
    }
  }
  auto release = [&] {
    for (int i = 0; i < size; ++i) delete[] ported[i];
    delete[] ported;
  };
  // The eigen system reports its missing solver and never returns here;
  // the matrices are released by the guard of the report's region.
  struct Guard {
    decltype(release)& f;
    ~Guard() { f(); }
  } guard{release};
  BrelanEigenSystem_ptr eigen =
      BrelanEigenSystem_create(base->dst_env, self->encodings, ported, dim, self->numerically_sound);
  BrelanEigenpair_ptr it = BrelanEigenSystem_get_first(eigen);
  const bool none = BrelanEigenpair_is_end(it);
  BrelanEigenpair_destroy(it);
  BrelanEigenSystem_destroy(eigen);
  if (!none) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(base->dst_env),
                            "The relational abstraction of eigenvalues is not available\n");
  }
  node_ptr res = ExprMgr_true(MarvoEnv_get_expr_mgr(base->dst_env));
  for (int i = dim; i < size; ++i) {
    node_ptr xi = flow_port(base, x[i]);
    res = flow_and(base, res,
                   flow_mk(base, EQUAL, flow_mk(base, MINUS, flow_mk(base, NEXT, xi, Nil), xi),
                           flow_mk(base, TIMES, flow_port(base, b[i]), base->delta)));
  }
  return flow_and(base, res, brelan_translate_flow_zero_flow(base, sys));
}

}  // namespace

BrelanTranslateFlowBase_ptr BrelanTranslateFlowBase_create(MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env, node_ptr delta) {
  BrelanTranslateFlowBase_ptr self = new BrelanTranslateFlowBase_TAG();
  flow_base_init(self, src_env, dst_env, delta);
  return self;
}

void BrelanTranslateFlowBase_destroy(BrelanTranslateFlowBase_ptr self) { Object_destroy(OBJECT(self), nullptr); }

node_ptr BrelanTranslateFlowBase_discretize_expr(BrelanTranslateFlowBase_ptr self, node_ptr expr) {
  return self->discretize_expr(self, expr);
}

node_ptr BrelanTranslateFlowBase_discretize_ode(BrelanTranslateFlowBase_ptr self, node_ptr var, node_ptr rhs) {
  return self->discretize_ode(self, var, rhs);
}

node_ptr BrelanTranslateFlowBase_discretize_sys(BrelanTranslateFlowBase_ptr self, BrelanDynSys_ptr sys) {
  return self->discretize_sys(self, sys);
}

node_ptr brelan_translate_flow_zero_flow(BrelanTranslateFlowBase_ptr self, BrelanDynSys_ptr sys) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(self->dst_env);
  node_ptr still = ExprMgr_true(exprs);
  Set_t vars = BrelanDynSys_get_cont_vars(sys);
  Set_Iterator_t iter;
  SET_FOREACH(vars, iter) {
    node_ptr x = flow_port(self, NODE_PTR(Set_GetMember(vars, iter)));
    still = flow_and(self, still,
                     flow_mk(self, EQUAL, flow_mk(self, MINUS, flow_mk(self, NEXT, x, Nil), x),
                             flow_mk(self, NUMBER, NODE_FROM_INT(0), Nil)));
  }
  return flow_mk(self, IMPLIES, flow_mk(self, EQUAL, self->delta, flow_mk(self, NUMBER, NODE_FROM_INT(0), Nil)), still);
}

BrelanTranslateLHAFlow_ptr BrelanTranslateLHAFlow_create(MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env, node_ptr delta) {
  BrelanTranslateLHAFlow_ptr self = new BrelanTranslateLHAFlow_TAG();
  BrelanTranslateFlowBase_ptr base = BRELAN_TRANSLATE_FLOW_BASE(self);
  flow_base_init(base, src_env, dst_env, delta);
  base->discretize_expr = lha_expr;
  base->discretize_ode = lha_ode;
  OBJECT(self)->finalize = lha_finalize;
  base->discretize_sys = lha_sys;
  return self;
}

void BrelanTranslateLHAFlow_destroy(BrelanTranslateLHAFlow_ptr self) { Object_destroy(OBJECT(self), nullptr); }

BrelanTranslatePolyFlow_ptr BrelanTranslatePolyFlow_create(MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env, node_ptr delta,
                                                           int parameter) {
  BrelanTranslatePolyFlow_ptr self = new BrelanTranslatePolyFlow_TAG();
  BrelanTranslateFlowBase_ptr base = BRELAN_TRANSLATE_FLOW_BASE(self);
  flow_base_init(base, src_env, dst_env, delta);
  OBJECT(self)->finalize = poly_finalize;
  base->discretize_sys = poly_sys;
  self->parameter = parameter;
  return self;
}

void BrelanTranslatePolyFlow_destroy(BrelanTranslatePolyFlow_ptr self) { Object_destroy(OBJECT(self), nullptr); }

BrelanRelAbs_ptr BrelanRelAbs_create(MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env, SymbLayer_ptr layer, node_ptr delta,
                                     int l, int m, int n, bool numerically_sound) {
  BrelanRelAbs_ptr self = new BrelanRelAbs_TAG();
  BrelanTranslateFlowBase_ptr base = BRELAN_TRANSLATE_FLOW_BASE(self);
  flow_base_init(base, src_env, dst_env, delta);
  OBJECT(self)->finalize = rel_abs_finalize;
  base->discretize_sys = rel_abs_sys;
  self->l = l;
  self->m = m;
  self->n = n;
  self->numerically_sound = numerically_sound;
  self->encodings = brelan_utils_create_all_enc(MarvoEnv_get_symb_table(dst_env), false, false, false, nullptr);
  self->layer = layer;
  self->define_cache = new_assoc();
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(dst_env);
  self->debug_file = OptsHandler_is_option_registered(opts, "BRELAN_RELABS_DBG")
                         ? OptsHandler_get_string_option_value(opts, "BRELAN_RELABS_DBG")
                         : nullptr;
  return self;
}

void BrelanRelAbs_destroy(BrelanRelAbs_ptr self) { Object_destroy(OBJECT(self), nullptr); }
