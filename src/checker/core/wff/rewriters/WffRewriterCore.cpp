// The rewriter base and the core rewriter.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/rewriters/MasterWffRewriter_private.h"

// ---------------------------------------------------------------- base

static void wff_rewriter_base_finalize(Object_ptr object, void*) {
  WffRewriterBase_ptr self = WFF_REWRITER_BASE(object);
  wff_rewriter_base_deinit(self);
  MMfree(self);
}

void wff_rewriter_base_init(WffRewriterBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num,
                            bool can_handle_null) {
  node_walker_init(NODE_WALKER(self), env, name, low, num, can_handle_null);
  OBJECT(self)->finalize = wff_rewriter_base_finalize;
  self->rewrite_formula = nullptr;
  self->is_rewriting_needed = nullptr;
}

void wff_rewriter_base_deinit(WffRewriterBase_ptr self) { node_walker_deinit(NODE_WALKER(self)); }

void wff_rewriter_base_copy_aux(const WffRewriterBase_ptr self, WffRewriterBase_ptr copy) {
  node_walker_copy_aux(NODE_WALKER(self), NODE_WALKER(copy));
  copy->rewrite_formula = self->rewrite_formula;
  copy->is_rewriting_needed = self->is_rewriting_needed;
}

void WffRewriterBase_destroy(WffRewriterBase_ptr self) { Object_destroy(OBJECT(self), nullptr); }

int WffRewriterBase_rewrite_formula(WffRewriterBase_ptr self, WffRewriteMethod method, SymbLayer_ptr layer,
                                    FlatHierarchy_ptr hierarchy, node_ptr* formula, short property_kind,
                                    NodeList_ptr monitors) {
  return self->rewrite_formula(self, method, layer, hierarchy, formula, property_kind, monitors);
}

bool WffRewriterBase_is_rewriting_needed(WffRewriterBase_ptr self, SymbTable_ptr st,
                                         WffRewriterExpectedProperty expected, node_ptr f, node_ptr context) {
  return self->is_rewriting_needed(self, st, expected, f, context);
}

int wff_rewriter_base_throw_rewrite_formula(WffRewriterBase_ptr self, WffRewriteMethod method, SymbLayer_ptr layer,
                                            FlatHierarchy_ptr hierarchy, node_ptr* formula, short property_kind,
                                            NodeList_ptr monitors) {
  if (NodeWalker_can_handle(NODE_WALKER(self), *formula)) {
    return WffRewriterBase_rewrite_formula(self, method, layer, hierarchy, formula, property_kind, monitors);
  }
  return master_wff_rewriter_rewrite_formula(MASTER_WFF_REWRITER(NODE_WALKER(self)->master), method, layer, hierarchy,
                                             formula, property_kind, monitors);
}

node_ptr wff_rewriter_substitute(MarvoEnv_ptr env, WffRewriteMethod method, FlatHierarchy_ptr hierarchy, node_ptr s,
                                 short property_kind, NodeList_ptr monitors) {
  if (method != WFF_REWRITE_METHOD_DIRECT && method != WFF_REWRITE_METHOD_DELAYED) {
    error_unreachable_code();
  }
  // Equal subformulas share one monitor (subformulas are hash-consed, so
  // equal means the same node): a monitor per occurrence would give the
  // machine one more variable, and one more transition constraint to
  // conjoin, for each copy of a value it already has.
  node_ptr monitor = Nil;
  for (ListIter it = NodeList_get_first_iter(monitors); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto pair = static_cast<Pair_ptr>(NodeList_get_elem_at(monitors, it));
    if (static_cast<node_ptr>(Pair_get_second(pair)) == s) {
      monitor = static_cast<node_ptr>(Pair_get_first(pair));
      break;
    }
  }
  if (monitor == Nil) {
    monitor = SymbTable_get_fresh_symbol_name(FlatHierarchy_get_symb_table(hierarchy), WFF_MONITOR_PREFIX);
    NodeList_append(monitors, Pair_create(monitor, s));
  }
  if (method == WFF_REWRITE_METHOD_DELAYED && property_kind != INVARSPEC) {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    return NodeMgr_find_node(nodes, OP_NEXT, monitor, Nil);
  }
  return monitor;
}

// ---------------------------------------------------------------- core

namespace {

constexpr int DEPENDENT = WFF_REWRITER_INPUT | WFF_REWRITER_NEXT;

struct Core {
  WffRewriterBase_ptr self;
  WffRewriteMethod method;
  SymbLayer_ptr layer;
  FlatHierarchy_ptr hierarchy;
  short kind;
  NodeList_ptr monitors;
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;

  int child(node_ptr* f) {
    return wff_rewriter_base_throw_rewrite_formula(self, method, layer, hierarchy, f, kind, monitors);
  }
  node_ptr monitor(node_ptr s) { return wff_rewriter_substitute(env, method, hierarchy, s, kind, monitors); }
  node_ptr rebuild(node_ptr f, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes, node_get_type(f), l, r); }

  [[noreturn]] void unexpected(int k) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: %s:%d:%s: unexpected operator of type %d\n", __FILE__,
                          __LINE__, __func__, k);
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }

  int identifier(node_ptr f) {
    SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
    if (SymbTable_is_symbol_input_var(st, f)) return WFF_REWRITER_INPUT;
    if (SymbTable_is_symbol_state_var(st, f) || SymbTable_is_symbol_constant(st, f) ||
        SymbTable_is_symbol_frozen_var(st, f)) {
      return WFF_REWRITER_STATE;
    }
    Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env),
                "Internal error: Unknown identifier %N is met during PROP REWRITE\n", f);
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }

  int rewrite(node_ptr* pf) {
    node_ptr f = *pf;
    if (f == Nil) return WFF_REWRITER_STATE;
    const int k = node_get_type(f);
    switch (k) {
      case FAILURE:
      case FALSE:
      case TRUE:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case UWCONST:
      case SWCONST:
      case WSIZEOF:
        return WFF_REWRITER_STATE;

      case ATOM:
      case DOT:
      case ARRAY:
        return identifier(f);

      case CONTEXT:
      case NFUNCTION: {
        node_ptr r = cdr(f);
        const int status = child(&r);
        *pf = rebuild(f, car(f), r);
        return status;
      }

      case NEXT:
        return WFF_REWRITER_NEXT;

      case NOT:
      case UMINUS:
      case CAST_TOINT:
      case FLOOR:
      case WRESIZE: {
        node_ptr l = car(f);
        const int status = child(&l);
        *pf = rebuild(f, l, cdr(f));
        return status;
      }

      case TWODOTS:
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
        return join(pf);

      case SINCE:
      case UNTIL:
      case TRIGGERED:
      case RELEASES: {
        node_ptr l = car(f), r = cdr(f);
        const int ls = child(&l);
        const int rs = child(&r);
        if (ls & DEPENDENT) l = monitor(l);
        if (rs & DEPENDENT) r = monitor(r);
        *pf = rebuild(f, l, r);
        return WFF_REWRITER_TEMPORAL;
      }

      case OP_NEXT:
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_PREC:
      case OP_NOTPRECNOT:
      case OP_HISTORICAL:
      case OP_ONCE:
      case BOUNDED_S:
      case BOUNDED_U: {
        // The operand is rewritten; a bound or range on the right is kept.
        node_ptr l = car(f);
        const int ls = child(&l);
        if (ls & DEPENDENT) l = monitor(l);
        *pf = rebuild(f, l, cdr(f));
        return WFF_REWRITER_TEMPORAL;
      }

      default:
        if (k == CONS || k == CASE || k == COLON || k == IFTHENELSE || (k >= EQUAL && k <= DIVIDE) || k == BIT ||
            k == LSHIFT || k == RSHIFT || (k >= BIT_SELECTION && k <= EXTEND) || k == WAREAD || k == WAWRITE) {
          node_ptr l = car(f), r = cdr(f);
          const int ls = child(&l);
          const int rs = child(&r);
          *pf = rebuild(f, l, r);
          const int bits = (ls | rs) & DEPENDENT;
          return bits != 0 ? bits : WFF_REWRITER_STATE;
        }
        unexpected(k);
    }
  }

  int join(node_ptr* pf) {
    node_ptr f = *pf;
    node_ptr l = car(f), r = cdr(f);
    const int ls = child(&l);
    const int rs = child(&r);
    if ((ls & DEPENDENT) && rs == WFF_REWRITER_TEMPORAL) {
      *pf = rebuild(f, monitor(l), r);
      return WFF_REWRITER_TEMPORAL;
    }
    if ((rs & DEPENDENT) && ls == WFF_REWRITER_TEMPORAL) {
      *pf = rebuild(f, l, monitor(r));
      return WFF_REWRITER_TEMPORAL;
    }
    *pf = rebuild(f, l, r);
    if (ls == rs) return ls;
    if (ls == WFF_REWRITER_TEMPORAL || rs == WFF_REWRITER_TEMPORAL) return WFF_REWRITER_TEMPORAL;
    const int bits = (ls | rs) & DEPENDENT;
    if (bits == 0) error_unreachable_code();
    return bits;
  }
};

}  // namespace

int wff_rewriter_core_rewrite_formula(WffRewriterBase_ptr self, WffRewriteMethod method, SymbLayer_ptr layer,
                                      FlatHierarchy_ptr hierarchy, node_ptr* formula, short property_kind,
                                      NodeList_ptr monitors) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  Core core{self, method, layer, hierarchy, property_kind, monitors, env, MarvoEnv_get_node_mgr(env)};
  return core.rewrite(formula);
}

bool wff_rewriter_core_is_rewriting_needed(WffRewriterBase_ptr, SymbTable_ptr st, WffRewriterExpectedProperty expected,
                                           node_ptr f, node_ptr context) {
  if (expected == WFF_REWRITER_LTL_2_INVAR) return true;
  if (expected != WFF_REWRITER_REWRITE_INPUT_NEXT) {
    error_unreachable_code_msg("Unrecognized rewriting of expected input property");
  }
  node_ptr expanded = Compile_FlattenSexpExpandDefine(st, f, context);
  Set_t deps = Formula_GetDependenciesByType(st, expanded, Nil, DEPENDENCY_FILTER_INPUT | DEPENDENCY_FILTER_NEXT, true);
  const bool needed = !Set_IsEmpty(deps);
  Set_ReleaseSet(deps);
  return needed;
}

namespace {

Object_ptr wff_rewriter_core_copy(const Object_ptr object) {
  WffRewriterBase_ptr self = WFF_REWRITER_BASE(object);
  WffRewriterBase_ptr copy = (WffRewriterBase_ptr)MMalloc(sizeof(WffRewriterBase_TAG));
  wff_rewriter_base_copy_aux(self, copy);
  return OBJECT(copy);
}

}  // namespace

void wff_rewriter_core_init(WffRewriterBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num,
                            bool can_handle_null) {
  wff_rewriter_base_init(self, env, name, low, num, can_handle_null);
  self->rewrite_formula = wff_rewriter_core_rewrite_formula;
  self->is_rewriting_needed = wff_rewriter_core_is_rewriting_needed;
}

WffRewriterBase_ptr WffRewriterCore_create(MarvoEnv_ptr env) {
  WffRewriterBase_ptr self = (WffRewriterBase_ptr)MMalloc(sizeof(WffRewriterBase_TAG));
  wff_rewriter_core_init(self, env, "Wff rewriter core", NODE_CORE_KIND_FIRST,
                         NODE_CORE_KIND_LAST - NODE_CORE_KIND_FIRST + 1, true);
  OBJECT(self)->copy = wff_rewriter_core_copy;
  return self;
}

void WffRewriterCore_destroy(WffRewriterBase_ptr self) { WffRewriterBase_destroy(self); }
