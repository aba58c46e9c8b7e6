// The master formula rewriter: dispatch, the generalised rewrite over
// monitor variables and the extraction of invariants from LTL properties.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/rewriters/MasterWffRewriter_private.h"
#include "checker/core/wff/wff.h"
#include "kit/Owned.h"

#include <unordered_set>
#include <vector>

// ---------------------------------------------------------------- master

static void master_wff_rewriter_finalize(Object_ptr object, void*) {
  MasterWffRewriter_ptr self = MASTER_WFF_REWRITER(object);
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
  MMfree(self);
}

MasterWffRewriter_ptr MasterWffRewriter_create(MarvoEnv_ptr env) {
  MasterWffRewriter_ptr self = (MasterWffRewriter_ptr)MMalloc(sizeof(MasterWffRewriter_TAG));
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  // Both pointers are set after the parent's init, which could otherwise replace them.
  OBJECT(self)->finalize = master_wff_rewriter_finalize;
  OBJECT(self)->copy = node_walker_copy;
  Slist_ptr constructors = MarvoEnv_get_wff_rewriters(env);
  // The list may be absent. The master then holds no rewriter, and find_rewriter ends in its error
  // exit for whatever formula it gets.
  if (constructors != nullptr) {
    for (Siter it = Slist_first(constructors); !Siter_is_end(it); it = Siter_next(it)) {
      WffRewriterConstructor make = reinterpret_cast<WffRewriterConstructor>(Siter_element(it));
      MasterNodeWalker_register_walker(MASTER_NODE_WALKER(self), NODE_WALKER(make(env)));
    }
  }
  return self;
}

void MasterWffRewriter_destroy(MasterWffRewriter_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Picks the first walker whose range holds f. Where the logic recognizer returns EXP_ERROR, this
// gives up the whole operation, so callers use the result without a null check.
static WffRewriterBase_ptr find_rewriter(MasterWffRewriter_ptr self, node_ptr f) {
  for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(self))) {
    if (NodeWalker_can_handle(w, f)) return WFF_REWRITER_BASE(w);
  }
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                         "Error: no compatible wff rewriter found for expression:\n%N\n", f);
  StreamMgr_nprint_error(streams, MarvoEnv_get_sexp_printer(env), "%N", f);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

int master_wff_rewriter_rewrite_formula(MasterWffRewriter_ptr self, WffRewriteMethod method, SymbLayer_ptr layer,
                                        FlatHierarchy_ptr hierarchy, node_ptr* formula, short property_kind,
                                        NodeList_ptr monitors) {
  // The rewriter is chosen by the kind *formula has on entry; the result comes back through the
  // same pointer, with the status bits as return value.
  return WffRewriterBase_rewrite_formula(find_rewriter(self, *formula), method, layer, hierarchy, formula,
                                         property_kind, monitors);
}

bool MasterWffRewriter_is_rewriting_needed(MasterWffRewriter_ptr self, SymbTable_ptr st,
                                           WffRewriterExpectedProperty expected, node_ptr f, node_ptr context) {
  // Turning an LTL property into an invariant is worth trying even when it reads no input or next
  // value. The shape is judged later in extract, which may still hand the formula back unchanged.
  if (expected == WFF_REWRITER_LTL_2_INVAR) return true;
  return WffRewriterBase_is_rewriting_needed(find_rewriter(self, f), st, expected, f, context);
}

// ---------------------------------------------------------------- rewriting

namespace {

bool is_property_kind(short kind) {
  return kind == SPEC || kind == LTLSPEC || kind == PSLSPEC || kind == INVARSPEC || kind == COMPUTE;
}

// Shapes of the invariant extraction.
enum InvarClass {
  // The numeric order is part of the logic: classify compares with IC_GLOBALLY and IC_MIXED by
  // size and writes the first two classes as 0 and 1.
  IC_PROPOSITIONAL = 0,    // no temporal operator (next allowed)
  IC_GLOBALLY = 1,         // G p, conjunctions and nestings of G over propositional parts
  IC_MIXED = 2,            // p & G q at the top
  IC_PROP_IMPLIES_G = 3,   // p -> G q, !p | G q
  IC_G_IMPLIES_G = 4,      // G p -> G q, !G p | G q
  IC_MIXED_IMPLIES_G = 5,  // (p & G r) -> G q
  IC_NONE = 6,
};

// Whether f holds an at-time operator (f at next g, f at last g): their
// rewriting adds temporal constraints, which no invariant can carry.
bool has_at_operator(node_ptr f) {
  // An explicit stack replaces recursion, so a deep formula cannot exhaust the call stack, and
  // seen keeps shared subformulas from being expanded twice.
  std::vector<node_ptr> todo{f};
  std::unordered_set<node_ptr> seen;
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || !seen.insert(n).second) continue;
    const int kind = node_get_type(n);
    if (kind == AT_NEXT || kind == AT_LAST) return true;
    // Leaves and names may keep other data than nodes in their children.
    if (node_is_leaf(n) || Node_is_symbol(n) || kind == BDD_LEAF) continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

struct Rewriter {
  // The record lives for one rewrite call and only borrows these objects; nothing here is released
  // when it goes away.
  MasterWffRewriter_ptr master;
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr em;
  SymbTable_ptr st;

  node_ptr mk(int kind, node_ptr a, node_ptr b = Nil) { return NodeMgr_find_node(nodes, kind, a, b); }

  bool needed(node_ptr f, node_ptr ctx) {
    // Asks about input and next-state dependencies even during an extraction, because the other
    // expected value would always answer true.
    return MasterWffRewriter_is_rewriting_needed(master, st, WFF_REWRITER_REWRITE_INPUT_NEXT, f, ctx);
  }

  Pair_ptr generalised(WffRewriteMethod method, SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy, node_ptr f,
                       short kind, bool initialised) {
    // Names are resolved and defines expanded first, so everything after this line works without a
    // context. The returned formula is the flattened one even if no monitor is created.
    f = Compile_FlattenSexpExpandDefine(st, f, Nil);
    NodeList_ptr monitors = NodeList_create();
    struct Cleanup {
      NodeList_ptr list;
      // Frees the pairs and the list on return, but not the nodes in them, which the hierarchy and
      // the result go on using.
      ~Cleanup() {
        for (ListIter it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
          Pair_destroy((Pair_ptr)NodeList_get_elem_at(list, it));
        }
        NodeList_destroy(list);
      }
    } cleanup{monitors};

    int status;
    if (kind == INVARSPEC) {
      // An invariant speaks of each reachable state, so it is rewritten as the operand of G, which
      // puts it under a temporal operator. The operand is then taken back out, because the result
      // has to stay an invariant body.
      node_ptr g = mk(OP_GLOBAL, f);
      status = master_wff_rewriter_rewrite_formula(master, method, layer, hierarchy, &g, kind, monitors);
      f = car(g);
    } else {
      status = master_wff_rewriter_rewrite_formula(master, method, layer, hierarchy, &f, kind, monitors);
    }
    // Either bit means that the formula still depends on inputs or next values outside temporal
    // operators, so it is substituted as a whole. This has to precede the loop below, which
    // declares whatever monitors are in the list by then.
    if (status & (WFF_REWRITER_INPUT | WFF_REWRITER_NEXT)) {
      f = wff_rewriter_substitute(env, method, hierarchy, f, kind, monitors);
    }

    for (ListIter it = NodeList_get_first_iter(monitors); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      Pair_ptr pair = (Pair_ptr)NodeList_get_elem_at(monitors, it);
      node_ptr m = (node_ptr)Pair_get_first(pair);
      node_ptr s = (node_ptr)Pair_get_second(pair);
      FlatHierarchy_add_var(hierarchy, m);
      SymbLayer_declare_state_var(layer, m, SymbType_create(env, TAG_BOOLEAN, Nil));
      if (method == WFF_REWRITE_METHOD_DIRECT) {
        // The monitor equals its subformula within the same step: for s = next(x) the constraint
        // is m <-> next(x). A transition constraint is used because s may read inputs and next
        // values.
        FlatHierarchy_add_trans(hierarchy, ExprMgr_iff(em, m, s));
      } else if (method == WFF_REWRITE_METHOD_DELAYED) {
        // Here m tells in the next state what s was in the current step. The first state has no
        // step before it, so its value comes from initialised: true adds INIT m, false adds INIT
        // !m.
        FlatHierarchy_add_init(hierarchy, initialised ? m : ExprMgr_not(em, m));
        FlatHierarchy_add_trans(hierarchy, ExprMgr_iff(em, ExprMgr_next(em, m, st), s));
      } else {
        error_unreachable_code();
      }
    }
    return Pair_create(f, (void*)(intptr_t)kind);
  }

  // The last argument allows next-state expressions, so next(x) counts as propositional in the
  // shapes below.
  bool propositional(node_ptr f, node_ptr ctx) { return Wff_is_propositional(st, f, ctx, true); }

  // The operand of a negated disjunct, the other disjunct in *other; null
  // when neither disjunct is a negation.
  static node_ptr negated_disjunct(node_ptr f, node_ptr* other) {
    // The left disjunct is tried first. !p | G q gives p with G q in *other, and G q | !p gives
    // the same through the second test; with two negations the left one becomes the antecedent.
    // Without a match *other is left alone.
    if (car(f) != Nil && node_get_type(car(f)) == NOT) {
      *other = cdr(f);
      return car(car(f));
    }
    if (cdr(f) != Nil && node_get_type(cdr(f)) == NOT) {
      *other = car(f);
      return car(cdr(f));
    }
    return Nil;
  }

  // top stays true through contexts, conjunctions and the sides of an implication, and turns false
  // below G, where an implication over temporal parts is no longer accepted. The propositional
  // test has to come before the switch, so that G (p -> q) still counts as G over a propositional
  // part.
  int classify(node_ptr f, node_ptr ctx, bool top) {
    if (f == Nil) return IC_NONE;
    if (propositional(f, ctx)) return IC_PROPOSITIONAL;
    switch (node_get_type(f)) {
      case CONTEXT:
        return classify(cdr(f), car(f), top);
      case IMPLIES: {
        if (!top) return IC_NONE;
        const int ka = classify(car(f), ctx, true);
        // For (p & G r) -> G q, ka is 2 and kb is 1, which gives class 5. A value above 2 means
        // that the antecedent is itself an implication shape or not supported.
        if (ka > IC_MIXED) return IC_NONE;
        const int kb = classify(cdr(f), ctx, true);
        if (ka == 0 && kb == 0) return IC_PROPOSITIONAL;
        if (kb != IC_GLOBALLY) return IC_NONE;
        return ka == 0 ? IC_PROP_IMPLIES_G : ka == 1 ? IC_G_IMPLIES_G : IC_MIXED_IMPLIES_G;
      }
      case OR: {
        if (!top) return IC_NONE;
        node_ptr other = Nil;
        node_ptr a = negated_disjunct(f, &other);
        if (a == Nil) return IC_NONE;
        const int ka = classify(a, ctx, true);
        // !a | b is read as a -> b, but with a narrower antecedent: !G p | G q gives class 4,
        // while !(p & G r) | G q is turned down because ka is 2.
        if (ka > IC_GLOBALLY) return IC_NONE;
        const int kb = classify(other, ctx, true);
        if (ka == 0 && kb == 0) return IC_PROPOSITIONAL;
        if (kb != IC_GLOBALLY) return IC_NONE;
        return ka == 0 ? IC_PROP_IMPLIES_G : IC_G_IMPLIES_G;
      }
      case AND: {
        const int ka = classify(car(f), ctx, top);
        if (ka > IC_MIXED) return IC_NONE;
        const int kb = classify(cdr(f), ctx, top);
        if (ka == 1 && kb == 1) return IC_GLOBALLY;
        // Below G a propositional part may join in, since G (p & G q) equals G p & G q. At the top
        // p speaks of the first state only, so p & G q is IC_MIXED, which is accepted only as an
        // antecedent.
        if (ka <= 1 && kb <= 1) return top ? IC_MIXED : IC_GLOBALLY;
        if (kb > IC_MIXED) return IC_NONE;
        return top ? IC_MIXED : IC_NONE;
      }
      case OP_GLOBAL:
        if (cdr(f) != Nil) return IC_NONE;  // a bounded G is no invariant
        // With top false the operand can only come back as 0, 1 or 6, so neither a mixed shape nor
        // an implication passes this test.
        return classify(car(f), ctx, false) <= IC_GLOBALLY ? IC_GLOBALLY : IC_NONE;
      default:
        return IC_NONE;
    }
  }

  // The invariant that a G-shaped formula (class IC_GLOBALLY, or a
  // propositional part under G) states, with names flattened:
  // G distributes over conjunction and G G p is G p.
  node_ptr invariant_of(node_ptr f, node_ptr ctx) {
    // Each propositional part is flattened in its own context, so the combined result needs none
    // and callers go on with Nil. G (p & G q) becomes p & q. The shapes handled here must match
    // those classify accepts as IC_GLOBALLY, or the error below is reached.
    if (propositional(f, ctx)) return Compile_FlattenSexpExpandDefine(st, f, ctx);
    switch (node_get_type(f)) {
      case CONTEXT:
        return invariant_of(cdr(f), car(f));
      case OP_GLOBAL:
        return invariant_of(car(f), ctx);
      case AND:
        return ExprMgr_and(em, invariant_of(car(f), ctx), invariant_of(cdr(f), ctx));
      default:
        ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Unexpected expression structure");
    }
  }

  // The antecedent's members become constraints of hierarchy.
  void antecedent(node_ptr g, node_ptr ctx, FlatHierarchy_ptr hierarchy, bool under_g) {
    // Sorts the parts by where they hold. In p & G r, p lies outside G and constrains the initial
    // states, while r has to hold throughout: it becomes an invariant constraint, or a transition
    // constraint if it reads inputs or next values. under_g stays true for everything below a G.
    if (propositional(g, ctx)) {
      node_ptr p = Compile_FlattenSexpExpandDefine(st, g, ctx);
      if (!under_g) {
        FlatHierarchy_add_init(hierarchy, p);
      } else if (!needed(p, Nil)) {
        FlatHierarchy_add_invar(hierarchy, p);
      } else {
        FlatHierarchy_add_trans(hierarchy, p);
      }
      return;
    }
    switch (node_get_type(g)) {
      case CONTEXT:
        antecedent(cdr(g), car(g), hierarchy, under_g);
        return;
      case AND:
        antecedent(car(g), ctx, hierarchy, under_g);
        antecedent(cdr(g), ctx, hierarchy, under_g);
        return;
      case OP_GLOBAL:
        antecedent(car(g), ctx, hierarchy, true);
        return;
      default:
        ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Unexpected expression structure");
    }
  }

  // Splits an accepted implication shape into antecedent and consequent.
  void split(node_ptr f, node_ptr ctx, node_ptr* ante, node_ptr* cons, node_ptr* out_ctx) {
    // Contexts around the implication are peeled off and the innermost one applies to both sides.
    // The formula must have passed classify as an implication shape, which ensures that a
    // disjunction reaching the last branch has a negated side.
    while (node_get_type(f) == CONTEXT) {
      ctx = car(f);
      f = cdr(f);
    }
    *out_ctx = ctx;
    if (node_get_type(f) == IMPLIES) {
      *ante = car(f);
      *cons = cdr(f);
    } else {
      *ante = negated_disjunct(f, cons);
    }
  }

  Pair_ptr extract(WffRewriteMethod method, SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy, node_ptr f, short kind,
                   bool initialised, bool negate) {
    // An invariant property has nothing to extract, so neither its shape nor negate plays a part.
    if (kind == INVARSPEC) return generalised(method, layer, hierarchy, f, INVARSPEC, initialised);
    const int cls = has_at_operator(f) ? IC_NONE : classify(f, Nil, true);
    switch (cls) {
      case IC_GLOBALLY: {
        node_ptr p = invariant_of(f, Nil);
        // Negation applies to the extracted body and comes before the rewriting, so the monitors
        // are built for the formula that is returned.
        if (negate) p = ExprMgr_not(em, p);
        return generalised(method, layer, hierarchy, p, INVARSPEC, initialised);
      }
      case IC_PROP_IMPLIES_G:
      case IC_G_IMPLIES_G:
      case IC_MIXED_IMPLIES_G: {
        node_ptr ante = Nil, cons = Nil, ctx = Nil;
        split(f, Nil, &ante, &cons, &ctx);
        // The antecedent's constraints are collected apart and merged into hierarchy only after
        // the consequent has been rewritten. The helper hierarchy is released by drop on leaving
        // the block.
        FlatHierarchy_ptr extra = FlatHierarchy_create(st);
        teld::Owned<FlatHierarchy_destroy> drop(extra);
        antecedent(ante, ctx, extra, false);
        node_ptr q = invariant_of(cons, ctx);
        if (negate) q = ExprMgr_not(em, q);
        // q is already flattened, hence the null context. Without input or next-state dependencies
        // it is returned as it is, with no monitors.
        Pair_ptr result = needed(q, Nil) ? generalised(method, layer, hierarchy, q, INVARSPEC, initialised)
                                         : Pair_create(q, (void*)(intptr_t)INVARSPEC);
        FlatHierarchy_mergeinto(hierarchy, extra);
        return result;
      }
      default:
        // No invariant shape (p & G q included): the property stays what it
        // is, rid of its input and next-state dependencies.
        if (needed(f, Nil)) return generalised(method, layer, hierarchy, f, kind, initialised);
        // The unchanged kind tells the caller that no invariant was extracted.
        return Pair_create(f, (void*)(intptr_t)kind);
    }
  }
};

}  // namespace

Pair_ptr MasterWffRewriter_rewrite_formula(MasterWffRewriter_ptr self, WffRewriteMethod method,
                                           WffRewriterExpectedProperty expected, SymbLayer_ptr layer,
                                           FlatHierarchy_ptr hierarchy, node_ptr f, short property_kind,
                                           bool initialised, bool negate) {
  if (!is_property_kind(property_kind)) {
    error_unreachable_code_msg("Unrecognized specification type");
  }
  // A null formula yields no pair at all, so callers have to test the result; the kind has been
  // checked by then.
  if (f == Nil) return nullptr;
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  Rewriter r{self, env, MarvoEnv_get_node_mgr(env), MarvoEnv_get_expr_mgr(env),
             FlatHierarchy_get_symb_table(hierarchy)};
  if (expected != WFF_REWRITER_REWRITE_INPUT_NEXT && expected != WFF_REWRITER_LTL_2_INVAR) {
    error_unreachable_code_msg("Unrecognized rewriting of expected input property");
  }
  // Only the input and next-state rewrite can leave here. The pair then holds f itself, not
  // flattened, and neither layer nor hierarchy has been touched.
  if (!MasterWffRewriter_is_rewriting_needed(self, r.st, expected, f, Nil)) {
    return Pair_create(f, (void*)(intptr_t)property_kind);
  }
  if (expected == WFF_REWRITER_REWRITE_INPUT_NEXT) {
    return r.generalised(method, layer, hierarchy, f, property_kind, initialised);
  }
  return r.extract(method, layer, hierarchy, f, property_kind, initialised, negate);
}
