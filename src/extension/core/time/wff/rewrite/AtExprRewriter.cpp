// The next and at-time rewriters and the formula rewriter that runs the
// at-time step before the core rewriter's.
#include "extension/core/time/wff/rewrite/AtExprRewriter.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "extension/core/time/untime/ClockAnalyses.h"
#include "extension/core/time/wff/rewrite/AtExprRewriter_private.h"
#include "kit/Owned.h"

namespace {

// Takes a plain pointer so that every rewriter record here can be passed without a cast; the
// record must begin with its EnvObject part.
MarvoEnv_ptr env_of(const void* self) { return EnvObject_get_environment(ENV_OBJECT(const_cast<void*>(self))); }
NodeMgr_ptr nodes_of(const void* self) { return MarvoEnv_get_node_mgr(env_of(self)); }

// The monitor standing for e: a variable named after e's printed form.
node_ptr monitor_of(MarvoEnv_ptr env, node_ptr e) {
  // The name depends only on the printed form, so the same expression leads to the same monitor
  // node each time.
  node_ptr name = translate_util_symbol_from_expr(env, e, AT_EXPR_MONITOR_PREFIX, MarvoEnv_get_wff_printer(env));
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), DOT, Nil, name);
}

// node rebuilt with the children its code visits replaced by rewritten(child).
template <typename Rewritten>
node_ptr rebuild(BaseNodeWalker_ptr walker, node_ptr node, Rewritten rewritten) {
  const int code = walker->get_children_code(node);
  if (code == BASE_NODE_WALKER_NO_CHILD) return node;
  // A child that the code leaves out is taken over unchanged, such as the null tail of a list's
  // last cell.
  node_ptr l = (code & BASE_NODE_WALKER_LEFT) != 0 ? rewritten(car(node)) : car(node);
  node_ptr r = (code & BASE_NODE_WALKER_RIGHT) != 0 ? rewritten(cdr(node)) : cdr(node);
  // Returning the very same node when nothing changed lets callers tell by pointer whether a node
  // was rewritten.
  if (l == car(node) && r == cdr(node)) return node;
  return NodeMgr_find_node(nodes_of(walker), node_get_type(node), l, r);
}

// ---------------------------------------------------------------- next rewriter

RewriteMemo& next_memo(NextRewriter_ptr self) {
  // Made on first use, since init leaves it null. This memo maps a node to its rewritten node; the
  // at-time rewriter has a second one that maps to pairs.
  if (self->memo == nullptr) self->memo = new RewriteMemo();
  return *self->memo;
}

int next_rewriter_visit_node(BaseNodeWalker_ptr walker, node_ptr node, int phase) {
  NextRewriter_ptr self = NEXT_REWRITER(walker);
  RewriteMemo& memo = next_memo(self);
  if (phase == BASE_NODE_WALKER_PRE_VISIT) {
    // A subtree shared by several parents is rewritten once; skipping also leaves out its
    // post-visit.
    return memo.count(node) != 0 ? BASE_NODE_WALKER_SKIP : BASE_NODE_WALKER_CONTINUE;
  }
  if (phase != BASE_NODE_WALKER_POST_VISIT) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)), "unknown visit type\n");
  }
  if (node == Nil) return BASE_NODE_WALKER_CONTINUE;
  if (node_get_type(node) == NEXT) {
    MarvoEnv_ptr env = env_of(self);
    // The whole next expression is replaced, not just its operand: next(x) + 1 becomes m + 1, with
    // m = next(x) added to the definitions.
    node_ptr m = monitor_of(env, node);
    base_rewriter_declare_state_var_monitor_for_expr(BASE_REWRITER(self), m, node);
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
    self->definitions =
        ExprMgr_and_nil(em, NodeMgr_find_node(MarvoEnv_get_node_mgr(env), EQUAL, m, node), self->definitions);
    memo[node] = m;
    return BASE_NODE_WALKER_CONTINUE;
  }
  // Children are visited before their parent, so their results are already in the memo. A null
  // child has no entry and stands for itself.
  memo[node] = rebuild(walker, node, [&](node_ptr child) {
    auto it = memo.find(child);
    return it != memo.end() ? it->second : child;
  });
  return BASE_NODE_WALKER_CONTINUE;
}

void next_rewriter_finalize(Object_ptr object, void*) {
  NextRewriter_ptr self = NEXT_REWRITER(object);
  next_rewriter_deinit(self);
  MMfree(self);
}

// ---------------------------------------------------------------- at-time rewriter

// The memo entry of a node: (rewritten, constraint or null); a node not
// rewritten (a child not visited) stands for itself, unconstrained.
node_ptr at_entry(AtExprRewriter_ptr self, node_ptr node) {
  auto it = self->memo->find(node);
  if (it != self->memo->end()) return it->second;
  return NodeMgr_find_node(nodes_of(self), CONS, node, Nil);
}

// The constraint that makes m the value of f at the next (at last) instant
// at which g holds.
node_ptr at_constraint(AtExprRewriter_ptr self, int kind, node_ptr m, node_ptr f, node_ptr g, node_ptr rest) {
  MarvoEnv_ptr env = env_of(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = base_rewriter_get_symb_table(BASE_REWRITER(self));
  // The second half of each body uses this comparison to freeze m: it may change only across a
  // step where the trigger allows it.
  node_ptr next_m = ExprMgr_next(em, m, st);
  node_ptr changes = ExprMgr_notequal(em, m, next_m, st);
  node_ptr body;
  if (kind == AT_NEXT) {
    // Reads: if g holds at the next instant, m equals the next f; and m changes only if g holds at
    // the next instant. If g holds first at instant 3, m at 2 is f at 3, and m cannot change from
    // 0 to 2, so it has that value at 0 and 1 as well.
    node_ptr xg = Wff_make_opnext(nodes, g);
    body = ExprMgr_and_nil(em, ExprMgr_implies(em, xg, ExprMgr_equal(em, m, ExprMgr_next(em, f, st), st)),
                           ExprMgr_implies(em, changes, xg));
  } else {
    // Here the value is passed forward. If g holds only at instant 1 with f = 7, then m is 7 at
    // instant 2 and stays so. Up to instant 1 it is constant, but this formula does not fix its
    // value.
    body =
        ExprMgr_and_nil(em, ExprMgr_implies(em, g, ExprMgr_equal(em, next_m, f, st)), ExprMgr_implies(em, changes, g));
  }
  return Wff_make_globally(nodes, ExprMgr_and_nil(em, body, rest));
}

// Puts the next rewriter's slots in place for the life of the object.
struct NextSlots {
  AtExprRewriter_ptr self;
  explicit NextSlots(AtExprRewriter_ptr s) : self(s) { next_rewriter_set_virtual_methods(NEXT_REWRITER(s)); }
  // The walk in progress reads the visit slot afresh for each node, so the at-time hook must be
  // back before it goes on. A destructor does this even when the inner rewrite is left by an
  // exception, and it also puts back the finalizer that frees the at-time memo.
  ~NextSlots() { at_expr_rewriter_set_virtual_methods(self); }
};

int at_expr_rewriter_post_visit(AtExprRewriter_ptr self, node_ptr node) {
  MarvoEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  RewriteMemo& memo = *self->memo;
  if (node == Nil) return BASE_NODE_WALKER_CONTINUE;
  const int kind = node_get_type(node);
  // Any other operator is rebuilt from the rewritten children, and the constraints of its children
  // are joined and handed up.
  if (kind != AT_NEXT && kind != AT_LAST) {
    const int code = BASE_NODE_WALKER(self)->get_children_code(node);
    node_ptr cl = (code & BASE_NODE_WALKER_LEFT) != 0 ? cdr(at_entry(self, car(node))) : Nil;
    node_ptr cr = (code & BASE_NODE_WALKER_RIGHT) != 0 ? cdr(at_entry(self, cdr(node))) : Nil;
    node_ptr rebuilt = rebuild(BASE_NODE_WALKER(self), node, [&](node_ptr c) { return car(at_entry(self, c)); });
    // The constraint stays Nil when neither child has one, because the formula rewriter tests for
    // Nil to decide whether an implication is needed.
    memo[node] = NodeMgr_find_node(nodes, CONS, rebuilt, cl == Nil && cr == Nil ? Nil : ExprMgr_and_nil(em, cl, cr));
    return BASE_NODE_WALKER_CONTINUE;
  }
  // The post-visit comes after both operands, so their entries are complete, including those of
  // nested at-time operators.
  node_ptr left = at_entry(self, car(node));
  node_ptr right = at_entry(self, cdr(node));
  node_ptr e1r = car(left), c1 = cdr(left);
  node_ptr e2r = car(right), c2 = cdr(right);
  // The inner rewrite sets hierarchy and layer on this same object, so the current ones are read
  // here and passed back in unchanged.
  FlatHierarchy_ptr hierarchy = base_rewriter_get_flat_hierarchy(BASE_REWRITER(self));
  SymbLayer_ptr layer = base_rewriter_get_symb_layer(BASE_REWRITER(self));

  // The name is taken from the whole at-time expression, while the declaration is made for e1r,
  // the operand whose values the monitor takes on.
  node_ptr m = monitor_of(env, node);
  base_rewriter_declare_state_var_monitor_for_expr(BASE_REWRITER(self), m, e1r);

  // The next-state values in the watched operand get monitors of their
  // own, so that next(e1) below never nests a next.
  node_ptr e1n, d;
  {
    NextSlots slots(self);
    // Uses the next rewriter's own memo, so the pairs collected by the walk in progress are not
    // disturbed. The result is a pair of the rewritten operand and its definitions under G, or
    // Nil.
    node_ptr r = NextRewriter_rewrite(NEXT_REWRITER(self), e1r, hierarchy, layer);
    e1n = car(r);
    d = cdr(r);
  }

  // The trigger may read inputs: the formula rewriters replace them by
  // monitors, since it stands under X (or is compared with a next value).
  node_ptr e2n;
  {
    // This rewriter lives for the block only. The pair it returns is destroyed here too, after the
    // formula has been read out of it.
    teld::Owned<MasterWffRewriter_destroy> wff(MasterWffRewriter_create(env));
    Pair_ptr p =
        MasterWffRewriter_rewrite_formula(wff.get(), WFF_REWRITE_METHOD_DIRECT, WFF_REWRITER_REWRITE_INPUT_NEXT, layer,
                                          hierarchy, e2r, LTLSPEC, false, false);
    e2n = static_cast<node_ptr>(Pair_get_first(p));
    Pair_destroy(p);
  }

  // The new operands are entered as their own results, so that meeting one later in the walk skips
  // it instead of rewriting it again.
  memo[e1n] = NodeMgr_find_node(nodes, CONS, e1n, ExprMgr_and_nil(em, c1, d));
  memo[e2n] = NodeMgr_find_node(nodes, CONS, e2n, c2);
  node_ptr rest = ExprMgr_and_nil(em, ExprMgr_and_nil(em, c1, d), c2);
  // Keeps the absence of any operand constraint visible as Nil.
  if (c1 == Nil && d == Nil && c2 == Nil) rest = Nil;
  // The at-time node becomes the plain variable m, and everything m depends on travels in the
  // second part of the pair.
  memo[node] = NodeMgr_find_node(nodes, CONS, m, at_constraint(self, kind, m, e1n, e2n, rest));
  return BASE_NODE_WALKER_CONTINUE;
}

// Serves two walks. In a rewrite, nodes already in the memo are skipped and the work is done in
// the post-visit. In a check, the walk looks for an at-time operator and ends at the first one.
int at_expr_rewriter_visit_node(BaseNodeWalker_ptr walker, node_ptr node, int phase) {
  AtExprRewriter_ptr self = AT_EXPR_REWRITER(walker);
  if (phase == BASE_NODE_WALKER_PRE_VISIT) {
    auto it = self->memo->find(node);
    if (it != self->memo->end()) {
      if (!self->check_only) return BASE_NODE_WALKER_SKIP;
      self->found = car(it->second) != node;
      return BASE_NODE_WALKER_STOP;
    }
    if (self->check_only && node != Nil && (node_get_type(node) == AT_NEXT || node_get_type(node) == AT_LAST)) {
      self->found = true;
      return BASE_NODE_WALKER_STOP;
    }
    return BASE_NODE_WALKER_CONTINUE;
  }
  if (phase != BASE_NODE_WALKER_POST_VISIT) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)), "unknown visit type\n");
  }
  // A check adds nothing to the memo and declares no monitors.
  if (self->check_only) return BASE_NODE_WALKER_CONTINUE;
  return at_expr_rewriter_post_visit(self, node);
}

void at_expr_rewriter_finalize(Object_ptr object, void*) {
  AtExprRewriter_ptr self = AT_EXPR_REWRITER(object);
  at_expr_rewriter_deinit(self);
  MMfree(self);
}

// ---------------------------------------------------------------- formula rewriter

WffAtExprRewriter_TAG* wff_at(WffRewriterBase_ptr self) { return reinterpret_cast<WffAtExprRewriter_TAG*>(self); }

// Replaces the formula in place before the core rewriter runs, so the core one gets monitors where
// the at-time operators stood.
int wff_at_expr_rewriter_rewrite_formula(WffRewriterBase_ptr self, WffRewriteMethod method, SymbLayer_ptr layer,
                                         FlatHierarchy_ptr hierarchy, node_ptr* formula, short property_kind,
                                         NodeList_ptr monitors) {
  AtExprRewriter_ptr at = wff_at(self)->at;
  if (AtExprRewriter_is_rewriting_needed(at, *formula)) {
    // The pair holds the rewritten formula and its constraint. For a comparison of an at-time term
    // with 0, the result is the constraint on m implying m compared with 0, so only behaviours in
    // which m follows its definition matter.
    node_ptr r = AtExprRewriter_rewrite(at, *formula, hierarchy, layer);
    *formula = cdr(r) == Nil ? car(r) : Wff_make_implies(nodes_of(self), cdr(r), car(r));
  }
  return wff_rewriter_core_rewrite_formula(self, method, layer, hierarchy, formula, property_kind, monitors);
}

// The at-time test comes first and needs only the formula; the table, the expected property and
// the context matter to the core test alone.
bool wff_at_expr_rewriter_is_rewriting_needed(WffRewriterBase_ptr self, SymbTable_ptr st,
                                              WffRewriterExpectedProperty expected, node_ptr f, node_ptr context) {
  if (AtExprRewriter_is_rewriting_needed(wff_at(self)->at, f)) return true;
  return wff_rewriter_core_is_rewriting_needed(self, st, expected, f, context);
}

void wff_at_expr_rewriter_finalize(Object_ptr object, void*) {
  WffAtExprRewriter_TAG* self = reinterpret_cast<WffAtExprRewriter_TAG*>(object);
  wff_at_expr_rewriter_deinit(self);
  MMfree(self);
}

}  // namespace

// ---------------------------------------------------------------- next rewriter

void next_rewriter_init(NextRewriter_ptr self, MarvoEnv_ptr env, const char* name) {
  base_rewriter_init(BASE_REWRITER(self), env, name);
  self->memo = nullptr;
  self->definitions = Nil;
  // Comes after the base init so that these slots replace the base ones; the at-time init later
  // replaces them once more.
  next_rewriter_set_virtual_methods(self);
}

void next_rewriter_deinit(NextRewriter_ptr self) {
  delete self->memo;
  self->memo = nullptr;
  base_rewriter_deinit(BASE_REWRITER(self));
}

// Used in init and also by NextSlots, which turns an at-time rewriter into a next rewriter for a
// while. It therefore sets only slots and touches no data.
void next_rewriter_set_virtual_methods(NextRewriter_ptr self) {
  OBJECT(self)->finalize = next_rewriter_finalize;
  BASE_NODE_WALKER(self)->visit = next_rewriter_visit_node;
}

NextRewriter_ptr NextRewriter_create(MarvoEnv_ptr env, const char* name) {
  // MMalloc runs no constructors, which is why the memo is a pointer made with new and removed
  // with delete in deinit.
  NextRewriter_ptr self = static_cast<NextRewriter_ptr>(MMalloc(sizeof(NextRewriter_TAG)));
  next_rewriter_init(self, env, name);
  return self;
}

void NextRewriter_destroy(NextRewriter_ptr self) { Object_destroy(OBJECT(self), nullptr); }

node_ptr NextRewriter_rewrite(NextRewriter_ptr self, node_ptr expr, FlatHierarchy_ptr hierarchy, SymbLayer_ptr layer) {
  MarvoEnv_ptr env = env_of(self);
  base_rewriter_set_flat_hierarchy(BASE_REWRITER(self), hierarchy);
  base_rewriter_set_symb_layer(BASE_REWRITER(self), layer);
  next_memo(self).clear();
  node_ptr normal = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), expr);
  BaseNodeWalker_walk(BASE_NODE_WALKER(self), normal);
  // The walk ran over the normalized node, so that is the key to look up. A null expression is not
  // walked, has no entry and is returned as it is.
  auto it = self->memo->find(normal);
  node_ptr rewritten = it != self->memo->end() ? it->second : normal;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // A definition such as m = next(x) has to hold at every instant, hence the G around it. Nil
  // tells the caller that there is nothing to add.
  node_ptr defs = self->definitions == Nil ? Nil : Wff_make_globally(nodes, self->definitions);
  return NodeMgr_find_node(nodes, CONS, rewritten, defs);
}

// ---------------------------------------------------------------- at-time rewriter

void at_expr_rewriter_init(AtExprRewriter_ptr self, MarvoEnv_ptr env, const char* name) {
  // Must come first: it sets up the inherited part and installs the next rewriter's slots, which
  // the last line of this function replaces.
  next_rewriter_init(NEXT_REWRITER(self), env, name);
  self->memo = new RewriteMemo();
  self->check_only = false;
  self->found = false;
  at_expr_rewriter_set_virtual_methods(self);
}

void at_expr_rewriter_deinit(AtExprRewriter_ptr self) {
  // Only the memo of pairs is removed here; the inherited memo of the next rewriter goes with
  // next_rewriter_deinit.
  delete self->memo;
  self->memo = nullptr;
  next_rewriter_deinit(NEXT_REWRITER(self));
}

void at_expr_rewriter_set_virtual_methods(AtExprRewriter_ptr self) {
  OBJECT(self)->finalize = at_expr_rewriter_finalize;
  BASE_NODE_WALKER(self)->visit = at_expr_rewriter_visit_node;
}

AtExprRewriter_ptr AtExprRewriter_create(MarvoEnv_ptr env) {
  AtExprRewriter_ptr self = static_cast<AtExprRewriter_ptr>(MMalloc(sizeof(AtExprRewriter_TAG)));
  at_expr_rewriter_init(self, env, "AtExprRewriter");
  return self;
}

void AtExprRewriter_destroy(AtExprRewriter_ptr self) { Object_destroy(OBJECT(self), nullptr); }

node_ptr AtExprRewriter_rewrite(AtExprRewriter_ptr self, node_ptr expr, FlatHierarchy_ptr hierarchy,
                                SymbLayer_ptr layer) {
  MarvoEnv_ptr env = env_of(self);
  base_rewriter_set_flat_hierarchy(BASE_REWRITER(self), hierarchy);
  base_rewriter_set_symb_layer(BASE_REWRITER(self), layer);
  // Earlier entries refer to monitors declared through that call's layer, so each rewrite starts
  // empty. The memo is kept after the call and is consulted by later checks.
  delete self->memo;
  self->memo = new RewriteMemo();
  self->check_only = false;
  self->found = false;
  node_ptr normal = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), expr);
  BaseNodeWalker_walk(BASE_NODE_WALKER(self), normal);
  // Also covers a null expression, for which the walk does nothing: the result is then a pair of
  // two Nils.
  return at_entry(self, normal);
}

bool AtExprRewriter_is_rewriting_needed(AtExprRewriter_ptr self, node_ptr expr) {
  // Puts the mode flag back on every way out, including an exception from the walk; a flag left
  // set would turn later visits into mere checks.
  struct Restore {
    AtExprRewriter_ptr self;
    bool saved;
    ~Restore() { self->check_only = saved; }
  } restore{self, self->check_only};
  self->found = false;
  self->check_only = true;
  BaseNodeWalker_walk(BASE_NODE_WALKER(self), expr);
  return self->found;
}

// ---------------------------------------------------------------- formula rewriter

void wff_at_expr_rewriter_init(WffAtExprRewriter_TAG* self, MarvoEnv_ptr env) {
  // Over the timed kinds too, so that a formula rooted at an at-time
  // operator finds its rewriter.
  wff_rewriter_core_init(WFF_REWRITER_BASE(self), env, "Wff At-expr rewriter", NODE_CORE_KIND_FIRST,
                         PLUS_INFINITY - NODE_CORE_KIND_FIRST + 1, true);
  // The slots are replaced after the core init, which would otherwise have the last word on them.
  // The replacements call the core functions themselves.
  OBJECT(self)->finalize = wff_at_expr_rewriter_finalize;
  WFF_REWRITER_BASE(self)->rewrite_formula = wff_at_expr_rewriter_rewrite_formula;
  WFF_REWRITER_BASE(self)->is_rewriting_needed = wff_at_expr_rewriter_is_rewriting_needed;
  // The record owns this rewriter and uses it for both the check and the rewrite; deinit destroys
  // it before the base part.
  self->at = AtExprRewriter_create(env);
}

void wff_at_expr_rewriter_deinit(WffAtExprRewriter_TAG* self) {
  AtExprRewriter_destroy(self->at);
  wff_rewriter_base_deinit(WFF_REWRITER_BASE(self));
}

// The caller holds the base type only; the finalize slot set in init is what releases the at-time
// rewriter and the full record.
WffRewriterBase_ptr WffAtExprRewriter_create(MarvoEnv_ptr env) {
  auto* self = static_cast<WffAtExprRewriter_TAG*>(MMalloc(sizeof(WffAtExprRewriter_TAG)));
  wff_at_expr_rewriter_init(self, env);
  return WFF_REWRITER_BASE(self);
}

void WffAtExprRewriter_destroy(WffRewriterBase_ptr self) { WffRewriterBase_destroy(self); }
