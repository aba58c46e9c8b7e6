// The rewriter base and the core rewriter.
#include <vector>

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
  // Finalizer shared by the rewriters built on this base. The walker part has to be torn down
  // while the record is still allocated, so the deinit comes before MMfree.
  WffRewriterBase_ptr self = WFF_REWRITER_BASE(object);
  wff_rewriter_base_deinit(self);
  MMfree(self);
}

void wff_rewriter_base_init(WffRewriterBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num,
                            bool can_handle_null) {
  node_walker_init(NODE_WALKER(self), env, name, low, num, can_handle_null);
  // Set after node_walker_init, so this finalizer is the one that stays in the object and
  // WffRewriterBase_destroy reaches it through Object_destroy.
  OBJECT(self)->finalize = wff_rewriter_base_finalize;
  // Both operations stay null until a derived init fills them. The WffRewriterBase_* entry points
  // call through these slots without a test, so a rewriter must not be used before that.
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
  // Going through the rewrite_formula slot, not straight to the core function, gives a derived
  // rewriter its own step on each operand too.
  if (NodeWalker_can_handle(NODE_WALKER(self), *formula)) {
    return WffRewriterBase_rewrite_formula(self, method, layer, hierarchy, formula, property_kind, monitors);
  }
  // The master is read from the walker, so a rewriter has to be attached to one before it meets a
  // kind outside its own range.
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
  // The list is the caller's and may already hold pairs from earlier calls; sharing works for as
  // long as the same list is passed. In G i & F i with input i, the second i finds the pair made
  // for the first.
  for (ListIter it = NodeList_get_first_iter(monitors); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto pair = static_cast<Pair_ptr>(NodeList_get_elem_at(monitors, it));
    if (static_cast<node_ptr>(Pair_get_second(pair)) == s) {
      monitor = static_cast<node_ptr>(Pair_get_first(pair));
      break;
    }
  }
  if (monitor == Nil) {
    // This only reserves a name and records the pair. No variable is declared and no constraint is
    // built here; the caller has to do that from the monitors list.
    monitor = SymbTable_get_fresh_symbol_name(FlatHierarchy_get_symb_table(hierarchy), WFF_MONITOR_PREFIX);
    NodeList_append(monitors, Pair_create(monitor, s));
  }
  // A delayed monitor holds the value s had one step earlier, so the property reads it through X:
  // G s becomes G X m. An INVARSPEC gets the bare monitor under either method.
  if (method == WFF_REWRITE_METHOD_DELAYED && property_kind != INVARSPEC) {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    return NodeMgr_find_node(nodes, OP_NEXT, monitor, Nil);
  }
  return monitor;
}

// ---------------------------------------------------------------- core

namespace {

// Mask of the statuses that force a monitor once the subformula stands under a temporal operator.
// Both bits can be set together, so it is tested with &, while STATE and TEMPORAL are compared
// whole.
constexpr int DEPENDENT = WFF_REWRITER_INPUT | WFF_REWRITER_NEXT;

// The arguments of one rewriting call, kept together so that the rules below need not pass them
// along. It owns nothing: the monitors list and the hierarchy belong to the caller. The layer is
// not used by the core rules, only handed on to other rewriters.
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

  // Marked noreturn because shape() ends its default branch with this call and has no value to
  // return after it.
  [[noreturn]] void unexpected(int k) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: %s:%d:%s: unexpected operator of type %d\n", __FILE__,
                          __LINE__, __func__, k);
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }

  // Frozen variables and constants count as STATE, since they depend on neither an input nor the
  // next state. A name the symbol table does not know ends the process.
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

  // A formula's node and the rewriting of its operands: which operands it
  // has (the right one alone, the left one alone, or both, left first) and
  // how the rewritten ones and their statuses give its own.
  enum Shape { kLeaf, kRight, kLeft, kBoth };
  struct Step {
    node_ptr f;
    Shape shape;      // never kLeaf
    int next;         // the operands rewritten so far
    node_ptr kid[2];  // the operands rewritten, in the order of operands
    int status[2];    // and their statuses
    int operands() const { return shape == kBoth ? 2 : 1; }
  };

  // Operators that may have a temporal formula on one side and an input-dependent one on the
  // other; join() settles such a mix.
  static bool is_join(int k) {
    return k == TWODOTS || k == IMPLIES || k == IFF || k == OR || k == XOR || k == XNOR || k == AND;
  }
  static bool is_temporal_binary(int k) { return k == SINCE || k == UNTIL || k == TRIGGERED || k == RELEASES; }
  static bool is_temporal_unary(int k) {
    return k == OP_NEXT || k == OP_GLOBAL || k == OP_FUTURE || k == OP_PREC || k == OP_NOTPRECNOT ||
           k == OP_HISTORICAL || k == OP_ONCE || k == BOUNDED_S || k == BOUNDED_U;
  }
  // Two of the tests are ranges over the numeric order of the node kinds. A kind added between
  // EQUAL and DIVIDE, or between BIT_SELECTION and EXTEND, is taken as a plain binary operator
  // without any change here.
  static bool is_plain_binary(int k) {
    return k == CONS || k == CASE || k == COLON || k == IFTHENELSE || (k >= EQUAL && k <= DIVIDE) || k == BIT ||
           k == LSHIFT || k == RSHIFT || (k >= BIT_SELECTION && k <= EXTEND) || k == WAREAD || k == WAWRITE;
  }

  // The shape of f, its status in *leaf_status when it has no operands.
  Shape shape(node_ptr f, int* leaf_status) {
    *leaf_status = WFF_REWRITER_STATE;
    if (f == Nil) return kLeaf;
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
        return kLeaf;
      case ATOM:
      case DOT:
      case ARRAY:
        *leaf_status = identifier(f);
        return kLeaf;
      case NEXT:
        *leaf_status = WFF_REWRITER_NEXT;
        // The operand of NEXT is not visited: the whole next(x) is one unit that depends on the
        // next state, and a monitor replaces it as a whole.
        return kLeaf;
      case CONTEXT:
      case NFUNCTION:
        return kRight;
      case NOT:
      case UMINUS:
      case CAST_TOINT:
      case FLOOR:
      case WRESIZE:
        return kLeft;
      default:
        // The cases above win over these tests, so a kind that has its own case is not caught by
        // the ranges of is_plain_binary().
        if (is_temporal_unary(k)) return kLeft;
        if (is_join(k) || is_temporal_binary(k) || is_plain_binary(k)) return kBoth;
        unexpected(k);
    }
  }

  // What a node becomes once its operands are rewritten, and its status.
  int finish(const Step& s, node_ptr* out) {
    node_ptr f = s.f;
    const int k = node_get_type(f);
    // Only the right child was rewritten. The left one is put back as it was, and the status
    // passes through unchanged.
    if (k == CONTEXT || k == NFUNCTION) {
      *out = rebuild(f, car(f), s.kid[0]);
      return s.status[0];
    }
    // The right child is kept because some of these kinds carry data there, such as the width of
    // WRESIZE.
    if (s.shape == kLeft && !is_temporal_unary(k)) {
      *out = rebuild(f, s.kid[0], cdr(f));
      return s.status[0];
    }
    if (s.shape == kLeft) {
      // The operand is rewritten; a bound or range on the right is kept.
      node_ptr l = s.kid[0];
      // The monitor is placed as high as possible, just below the temporal operator. In G (i & s)
      // with input i and state s, the whole conjunction has status INPUT, so one monitor stands
      // for it and the result is G m.
      if (s.status[0] & DEPENDENT) l = monitor(l);
      *out = rebuild(f, l, cdr(f));
      return WFF_REWRITER_TEMPORAL;
    }
    node_ptr l = s.kid[0], r = s.kid[1];
    const int ls = s.status[0], rs = s.status[1];
    if (is_join(k)) return join(f, l, r, ls, rs, out);
    if (is_temporal_binary(k)) {
      // Each side is judged alone: in s U i only i is replaced. In i U i both sides get the same
      // monitor, because wff_rewriter_substitute finds the first pair again.
      if (ls & DEPENDENT) l = monitor(l);
      if (rs & DEPENDENT) r = monitor(r);
      *out = rebuild(f, l, r);
      return WFF_REWRITER_TEMPORAL;
    }
    *out = rebuild(f, l, r);
    // No monitor is made here; the dependency moves up. For G (i = 3) the EQUAL node gets INPUT
    // and is replaced as a whole, not the i inside it. INPUT on one side and NEXT on the other
    // give both bits.
    const int bits = (ls | rs) & DEPENDENT;
    return bits != 0 ? bits : WFF_REWRITER_STATE;
  }

  // Whether the rewriting of an operand is this walk's own: the core
  // rewriter answers it (a rewriter of its own kind is asked as the master
  // dispatches it).
  bool own(node_ptr f) {
    // A derived rewriter puts its own function in the slot, so this is false for it and its
    // operands go through child(), which runs the derived step on each. Nil is excluded as well
    // and takes the child() route.
    return f != Nil && NodeWalker_can_handle(NODE_WALKER(self), f) &&
           self->rewrite_formula == wff_rewriter_core_rewrite_formula;
  }

  // The rewriting of *pf. Formulas reach here with their definitions
  // expanded, often one long chain (a circuit's gates): the walk keeps its
  // own stack of the nodes under way, not the process's, and rewrites
  // their operands left first, as each rule would.
  int rewrite(node_ptr* pf) {
    std::vector<Step> stack;
    node_ptr result = *pf;
    int status = 0;
    // Starts on a node: a leaf gives its result and status at once and returns false, anything
    // else is pushed with no operand done and returns true.
    auto open = [&](node_ptr f) {
      int leaf = 0;
      const Shape sh = shape(f, &leaf);
      if (sh == kLeaf) {
        result = f;
        status = leaf;
        return false;
      }
      stack.push_back({f, sh, 0, {Nil, Nil}, {0, 0}});
      return true;
    };
    if (!open(*pf)) return status;
    while (!stack.empty()) {
      Step& s = stack.back();
      if (s.next < s.operands()) {
        // The counter moves on before the operand is done, so the result belongs in slot next - 1
        // when it arrives.
        const int i = s.next++;
        // A kRight node has one operand, which is the cdr although its index is 0.
        node_ptr x = (s.shape == kRight || i == 1) ? cdr(s.f) : car(s.f);
        if (own(x)) {
          // A push may move the vector's storage and leave s dangling, so the loop starts again at
          // once and fetches the top of the stack afresh.
          if (open(x)) continue;
        } else {
          result = x;
          status = child(&result);
        }
      } else {
        // Copied because pop_back destroys the entry that s refers to, and finish() still needs
        // it.
        const Step done = s;
        stack.pop_back();
        status = finish(done, &result);
        // The root has no parent to receive its result, so it stays in result and status for the
        // return.
        if (stack.empty()) break;
      }
      // For i & G s: i fills slot 0 with INPUT, G s is pushed, finished as TEMPORAL and fills slot
      // 1. Then finish() joins the two and gives m & G s.
      Step& parent = stack.back();
      parent.kid[parent.next - 1] = result;
      parent.status[parent.next - 1] = status;
    }
    *pf = result;
    return status;
  }

  int join(node_ptr f, node_ptr l, node_ptr r, int ls, int rs, node_ptr* out) {
    // A dependent operand next to a temporal one must be replaced now, since the result is
    // TEMPORAL and no operator further up would replace it.
    if ((ls & DEPENDENT) && rs == WFF_REWRITER_TEMPORAL) {
      *out = rebuild(f, monitor(l), r);
      return WFF_REWRITER_TEMPORAL;
    }
    if ((rs & DEPENDENT) && ls == WFF_REWRITER_TEMPORAL) {
      *out = rebuild(f, l, monitor(r));
      return WFF_REWRITER_TEMPORAL;
    }
    *out = rebuild(f, l, r);
    // Covers two temporal or two state operands, and two with the same dependency, which stay in
    // place for an operator above to replace together.
    if (ls == rs) return ls;
    // The other side can only be STATE here, as dependent ones were handled above.
    if (ls == WFF_REWRITER_TEMPORAL || rs == WFF_REWRITER_TEMPORAL) return WFF_REWRITER_TEMPORAL;
    const int bits = (ls | rs) & DEPENDENT;
    // The statuses differ and neither is TEMPORAL, so at least one has a dependency bit: STATE
    // with INPUT gives INPUT.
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
  // The conversion to an invariant is asked for whatever the formula contains, so the dependencies
  // are not computed.
  if (expected == WFF_REWRITER_LTL_2_INVAR) return true;
  if (expected != WFF_REWRITER_REWRITE_INPUT_NEXT) {
    error_unreachable_code_msg("Unrecognized rewriting of expected input property");
  }
  // Defines are expanded first, so that an input or a next hidden behind a defined name is found
  // as well.
  node_ptr expanded = Compile_FlattenSexpExpandDefine(st, f, context);
  Set_t deps = Formula_GetDependenciesByType(st, expanded, Nil, DEPENDENCY_FILTER_INPUT | DEPENDENCY_FILTER_NEXT, true);
  const bool needed = !Set_IsEmpty(deps);
  // The set is released only after needed has been computed from it.
  Set_ReleaseSet(deps);
  return needed;
}

namespace {

// Allocates a plain base record, so a rewriter with extra fields needs a copy function of its own.
Object_ptr wff_rewriter_core_copy(const Object_ptr object) {
  WffRewriterBase_ptr self = WFF_REWRITER_BASE(object);
  WffRewriterBase_ptr copy = (WffRewriterBase_ptr)MMalloc(sizeof(WffRewriterBase_TAG));
  wff_rewriter_base_copy_aux(self, copy);
  return OBJECT(copy);
}

}  // namespace

void wff_rewriter_core_init(WffRewriterBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num,
                            bool can_handle_null) {
  // Has to come first, because the base init resets both operation slots to null.
  wff_rewriter_base_init(self, env, name, low, num, can_handle_null);
  self->rewrite_formula = wff_rewriter_core_rewrite_formula;
  self->is_rewriting_needed = wff_rewriter_core_is_rewriting_needed;
}

WffRewriterBase_ptr WffRewriterCore_create(MarvoEnv_ptr env) {
  WffRewriterBase_ptr self = (WffRewriterBase_ptr)MMalloc(sizeof(WffRewriterBase_TAG));
  // Both ends of the kind range belong to it, hence the + 1: kinds 10 to 12 would be 3 kinds. The
  // final true lets null operands be dispatched here, and shape() gives them STATE.
  wff_rewriter_core_init(self, env, "Wff rewriter core", NODE_CORE_KIND_FIRST,
                         NODE_CORE_KIND_LAST - NODE_CORE_KIND_FIRST + 1, true);
  // Set here and not in wff_rewriter_core_init, so a rewriter built on that init has to install
  // its own copy function.
  OBJECT(self)->copy = wff_rewriter_core_copy;
  return self;
}

void WffRewriterCore_destroy(WffRewriterBase_ptr self) { WffRewriterBase_destroy(self); }
