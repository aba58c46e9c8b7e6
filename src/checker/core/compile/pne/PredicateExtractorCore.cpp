// The core rules of predicate extraction: the possible values of every
// sub-expression as a set (or a boolean marker), memoised per context and
// expression for the extractor's life.
#include <cstdint>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/pne/PredicateExtractor.h"
#include "checker/core/compile/pne/PredicateExtractor_private.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// The four results are small integers cast to Set_t, not pointers to real sets, so no Set_
// function may be called on them. Code that is about to iterate, copy or release a result has to
// rule them out first.
bool pexc_is_marker(Set_t s) {
  return s == EXTRACT_TRUE || s == EXTRACT_FALSE || s == EXTRACT_ANY || s == EXTRACT_GAVE_UP;
}
// Leaves out EXTRACT_GAVE_UP, so a rule can hand failure up to its parent and still treat a
// boolean operand as a case of its own.
bool pexc_is_bool_marker(Set_t s) { return s == EXTRACT_TRUE || s == EXTRACT_FALSE || s == EXTRACT_ANY; }

// A null type counts as not boolean, so an expression without a type takes the value-set path.
bool pexc_is_boolean(SymbType_ptr t) { return t != nullptr && SymbType_is_boolean(t); }
// Also accepts the boolean set type, whose expressions yield markers and not sets of values.
// Comparisons and unions of such operands are therefore decided on markers.
bool pexc_is_boolean_or_set(SymbType_ptr t) {
  return t != nullptr && (SymbType_is_boolean(t) || SymbType_get_tag(t) == TAG_BOOLEAN_SET);
}

// Restores the line counter on every path out of a rule.
struct PexcLineGuard {
  // Rules nest through recursion: inner guards save and restore -1, and the outermost one puts the
  // caller's line back. The member is initialised before the constructor body overwrites the
  // global, so the saved value is the old one.
  int saved;
  PexcLineGuard() : saved(marvo_yylineno) { marvo_yylineno = -1; }
  ~PexcLineGuard() { marvo_yylineno = saved; }
};

// The rules for one expression, built on the stack for each computation. Lasting state lives in
// the support record s: the predicates found so far and the memo of results. Each rule gets its
// operands through rec, combines them with product or map, and comparisons pass the outcome to
// record, which turns a set of candidate predicates into a boolean marker.
struct PexcRules {
  PredicateExtractorBase_ptr self;
  PredicateExtractorSupport_ptr s;
  MarvoEnv_ptr env;
  ExprMgr_ptr em;
  NodeMgr_ptr nodes;

  // Goes back through the dispatcher, so a sub-expression may be taken by another walker, and one
  // that returns to the core walker meets the memo again. The result can be a memoised set shared
  // with other expressions: a rule must neither release nor modify it, only read or copy it.
  Set_t rec(node_ptr e, node_ptr ctx) { return predicate_extractor_base_throw_compute_preds(self, s, e, ctx); }
  node_ptr resolve(int kind, node_ptr a, node_ptr b) { return ExprMgr_resolve(em, s->st, kind, a, b); }

  // Cartesian product; under the limit more than 600000 pairs give up, as
  // value sets that large would only make the predicates explode.
  Set_t product(int kind, Set_t a, Set_t b) {
    if (a == EXTRACT_GAVE_UP || b == EXTRACT_GAVE_UP) return EXTRACT_GAVE_UP;
    // Both counts are widened before multiplying, so the product cannot wrap in 32 bits and slip
    // under the limit. With the limit on, 1000 by 600 gives exactly 600000 pairs and is computed,
    // while 1000 by 601 gives 601000 and is abandoned before any node is built.
    const uint64_t pairs =
        static_cast<uint64_t>(Set_GiveCardinality(a)) * static_cast<uint64_t>(Set_GiveCardinality(b));
    if (s->use_limit && pairs > PREDICATE_EXTRACTOR_MAX_PRODUCT) return EXTRACT_GAVE_UP;
    Set_t out = Set_MakeEmpty();
    Set_Iterator_t i, j;
    SET_FOREACH(a, i) {
      SET_FOREACH(b, j) {
        out = Set_AddMember(
            out, resolve(kind, static_cast<node_ptr>(Set_GetMember(a, i)), static_cast<node_ptr>(Set_GetMember(b, j))));
      }
    }
    return out;
  }
  // The unary counterpart of product: resolves the operator over every member, with Nil as the
  // second operand. The result has at most as many members as a, so no limit is checked. Boolean
  // markers must be excluded by the caller.
  Set_t map(int kind, Set_t a) {
    if (a == EXTRACT_GAVE_UP) return EXTRACT_GAVE_UP;
    Set_t out = Set_MakeEmpty();
    Set_Iterator_t i;
    SET_FOREACH(a, i) out = Set_AddMember(out, resolve(kind, static_cast<node_ptr>(Set_GetMember(a, i)), Nil));
    return out;
  }
  // Takes ownership of candidates and releases it, so it must be given a fresh set and never a
  // memoised one. Candidates that resolved to constants are not predicates and only steer the
  // result: {TRUE} gives EXTRACT_TRUE, {FALSE} gives EXTRACT_FALSE, and {TRUE, FALSE}, a set with
  // a real predicate, or an empty set gives EXTRACT_ANY.
  Set_t record(Set_t candidates) {
    bool saw_true = false, saw_false = false, saw_other = false;
    Set_Iterator_t i;
    SET_FOREACH(candidates, i) {
      node_ptr p = static_cast<node_ptr>(Set_GetMember(candidates, i));
      const int k = node_get_type(p);
      if (k == TRUE) {
        saw_true = true;
        continue;
      }
      if (k == FALSE) {
        saw_false = true;
        continue;
      }
      saw_other = true;
      // Membership is tested against all_preds, so a predicate met again through another
      // expression is not queued a second time in unclustered_preds.
      if (!Set_IsMember(s->all_preds, p)) {
        s->all_preds = Set_AddMember(s->all_preds, p);
        s->unclustered_preds = Set_AddMember(s->unclustered_preds, p);
      }
    }
    Set_ReleaseSet(candidates);
    if (saw_false && !saw_true && !saw_other) return EXTRACT_FALSE;
    if (saw_true && !saw_false && !saw_other) return EXTRACT_TRUE;
    return EXTRACT_ANY;
  }
  Set_t single(node_ptr e) { return Set_MakeSingleton(e); }
  node_ptr flat(node_ptr e, node_ptr ctx) { return Compile_FlattenSexp(s->st, e, ctx); }
  SymbType_ptr type_of(node_ptr e, node_ptr ctx) { return TypeChecker_get_expression_type(s->checker, e, ctx); }

  // Prints the expression and its kind, then aborts. Being noreturn, it lets compute end its
  // switch without a return value.
  [[noreturn]] void unknown(node_ptr e) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    StreamMgr_nprint_error(streams, MarvoEnv_get_sexp_printer(env), "%N", e);
    StreamMgr_print_error(streams, "unknown token = %d\n", node_get_type(e));
    error_unreachable_code();
  }

  // Boolean variables yield EXTRACT_ANY, other variables stand for themselves as a single symbolic
  // value. Defines and parameters are replaced by what they stand for, evaluated in the context
  // stored with that body or actual and not in ctx, since their names belong to the scope where
  // they were written. What remains, such as a constant, is its own value.
  Set_t name_rule(node_ptr e, node_ptr ctx, SymbType_ptr t, ResolveSymbol_ptr rs) {
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (ResolveSymbol_is_var(rs)) return pexc_is_boolean(t) ? EXTRACT_ANY : single(name);
    if (ResolveSymbol_is_define(rs)) {
      return rec(SymbTable_get_define_body(s->st, name), SymbTable_get_define_context(s->st, name));
    }
    if (ResolveSymbol_is_parameter(rs)) {
      return rec(SymbTable_get_actual_parameter(s->st, name), SymbTable_get_actual_parameter_context(s->st, name));
    }
    (void)e;
    (void)ctx;
    return single(name);
  }

  // Handles both logical connectives and, when the type is not boolean, the same operators applied
  // to value sets, which go through product.
  Set_t boolean_connective(int kind, node_ptr e, node_ptr ctx, SymbType_ptr t) {
    Set_t l = rec(car(e), ctx);
    if (l == EXTRACT_GAVE_UP) return l;
    if (!pexc_is_boolean(t)) {
      Set_t r = rec(cdr(e), ctx);
      if (r == EXTRACT_GAVE_UP) return r;
      // A marker has no members to combine, so the whole expression becomes one opaque value.
      if (pexc_is_marker(l) || pexc_is_marker(r)) return single(e);
      return product(kind, l, r);
    }
    // When the left side decides the result, the right side is not visited, so its comparisons are
    // not recorded on this path. In FALSE & (x = 3), x = 3 is not collected here.
    if (kind == AND && l == EXTRACT_FALSE) return EXTRACT_FALSE;
    if (kind == OR && l == EXTRACT_TRUE) return EXTRACT_TRUE;
    if (kind == IMPLIES && l == EXTRACT_FALSE) return EXTRACT_TRUE;
    Set_t r = rec(cdr(e), ctx);
    if (r == EXTRACT_GAVE_UP) return r;
    switch (kind) {
      case OR:
        if (r == EXTRACT_TRUE) return EXTRACT_TRUE;
        if (r == EXTRACT_FALSE) return l == EXTRACT_FALSE ? EXTRACT_FALSE : EXTRACT_ANY;
        return EXTRACT_ANY;
      case AND:
        if (r == EXTRACT_FALSE) return EXTRACT_FALSE;
        // l cannot be EXTRACT_FALSE any more, so the result is exactly l: TRUE & TRUE is true, and
        // an unknown left side stays unknown.
        if (r == EXTRACT_TRUE) return l == EXTRACT_TRUE ? EXTRACT_TRUE : EXTRACT_ANY;
        return EXTRACT_ANY;
      case IMPLIES:
        if (r == EXTRACT_TRUE) return EXTRACT_TRUE;
        if (r == EXTRACT_FALSE) return l == EXTRACT_TRUE ? EXTRACT_FALSE : EXTRACT_ANY;
        return EXTRACT_ANY;
      case IFF:
      case XNOR:
        if (l == EXTRACT_ANY || r == EXTRACT_ANY) return EXTRACT_ANY;
        // With EXTRACT_ANY excluded, both sides are known truth values and comparing the markers
        // compares the values.
        return l == r ? EXTRACT_TRUE : EXTRACT_FALSE;
      default:  // XOR
        if (l == EXTRACT_ANY || r == EXTRACT_ANY) return EXTRACT_ANY;
        return l != r ? EXTRACT_TRUE : EXTRACT_FALSE;
    }
  }

  // Boolean operands are decided on their markers and record no predicate at this level; other
  // operands produce one candidate predicate per pair of values. Comparing {x} with {1, 2} by
  // EQUAL offers x = 1 and x = 2 to record.
  Set_t comparison(int kind, node_ptr e, node_ptr ctx) {
    SymbType_ptr t1 = type_of(car(e), ctx), t2 = type_of(cdr(e), ctx);
    Set_t l = rec(car(e), ctx);
    if (l == EXTRACT_GAVE_UP) return l;
    Set_t r = rec(cdr(e), ctx);
    if (r == EXTRACT_GAVE_UP) return r;
    if (pexc_is_boolean_or_set(t1) && pexc_is_boolean_or_set(t2)) {
      const bool any = l == EXTRACT_ANY || r == EXTRACT_ANY;
      // false < true
      const bool lt = l == EXTRACT_TRUE, rt = r == EXTRACT_TRUE, lf = l == EXTRACT_FALSE, rf = r == EXTRACT_FALSE;
      switch (kind) {
        case EQDEF:
        case EQUAL:
        case SETIN:
          if (any) return EXTRACT_ANY;
          return l == r ? EXTRACT_TRUE : EXTRACT_FALSE;
        case NOTEQUAL:
          if (any) return EXTRACT_ANY;
          return l == r ? EXTRACT_FALSE : EXTRACT_TRUE;
        case LT:
          // Orderings can be decided with one side unknown: TRUE < ANY is false because nothing is
          // above TRUE, and ANY < FALSE is false because nothing is below FALSE. That is why any
          // is not tested first here, as it is for equality.
          if (lt || rf) return EXTRACT_FALSE;
          return lf && rt ? EXTRACT_TRUE : EXTRACT_ANY;
        case GT:
          if (rt || lf) return EXTRACT_FALSE;
          return rf && lt ? EXTRACT_TRUE : EXTRACT_ANY;
        case LE:
          if (lf || rt) return EXTRACT_TRUE;
          return lt && rf ? EXTRACT_FALSE : EXTRACT_ANY;
        default:  // GE
          if (rf || lt) return EXTRACT_TRUE;
          return rt && lf ? EXTRACT_FALSE : EXTRACT_ANY;
      }
    }
    Set_t candidates = pexc_is_bool_marker(l) || pexc_is_bool_marker(r) ? single(e) : product(kind, l, r);
    // Too large a product costs only this comparison's predicates: its truth value is simply
    // unknown, so the enclosing expression can still be processed.
    return candidates == EXTRACT_GAVE_UP ? EXTRACT_ANY : record(candidates);
  }

  // Operands are visited for two reasons: their result, and the predicates recorded on the way.
  // Several cases below walk an operand only for the second.
  Set_t compute(node_ptr e, node_ptr ctx) {
    SymbType_ptr t = type_of(e, ctx);
    const int kind = node_get_type(e);
    switch (kind) {
      case TRUE:
        return EXTRACT_TRUE;
      case FALSE:
        return EXTRACT_FALSE;
      case TWODOTS:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case UWCONST:
      case SWCONST:
        return single(resolve(kind, car(e), cdr(e)));
      case ITYPE:
        return EXTRACT_GAVE_UP;
      case CONTEXT:
        // The node's own context is appended to the current one, so nested contexts build up the
        // full path before names are resolved.
        return rec(cdr(e), CompileFlatten_concat_contexts(env, ctx, car(e)));
      case ATOM:
      case DOT:
      case BIT:
        return name_rule(e, ctx, t, SymbTable_resolve_symbol(s->st, e, ctx));
      case ARRAY: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(s->st, e, ctx);
        // An array reference that does not resolve as a symbol is flattened first; the flattened
        // form carries its full names, hence the Nil context.
        if (ResolveSymbol_is_undefined(rs)) return rec(flat(e, ctx), Nil);
        return name_rule(e, ctx, t, rs);
      }
      case CASE:
      case IFTHENELSE: {
        node_ptr cond = car(car(e)), value = cdr(car(e)), rest = cdr(e);
        // The condition is flattened with ctx and simplified before the visit, so it is evaluated
        // with Nil. Simplifying first can expose a constant condition, and then only one branch is
        // walked.
        Set_t c = rec(ExprMgr_simplify(em, s->st, flat(cond, ctx)), Nil);
        if (c == EXTRACT_GAVE_UP) return c;
        // A FAILURE node closes the list of branches and has no value; the last branch is
        // therefore taken whatever its condition, which keeps the walk away from the aborting
        // FAILURE case below.
        if (c == EXTRACT_TRUE || node_get_type(rest) == FAILURE) return rec(value, ctx);
        if (c == EXTRACT_FALSE) return rec(rest, ctx);
        Set_t v = rec(value, ctx);
        if (v == EXTRACT_GAVE_UP) return v;
        Set_t r = rec(rest, ctx);
        if (r == EXTRACT_GAVE_UP) return r;
        // An unknown condition still gives a known result when both branches agree, for example
        // TRUE and TRUE.
        if (pexc_is_boolean(t)) return v == r ? v : EXTRACT_ANY;
        if (pexc_is_marker(v)) return r;
        if (pexc_is_marker(r)) return v;
        // The left set is copied because it may be a memoised result that the union must not
        // alter. Branches {1} and {2, 3} give {1, 2, 3}.
        return Set_Union(Set_Copy(v), r);
      }
      case EBU:
      case ABU:
      case EX:
      case AX:
      case EF:
      case AF:
      case EG:
      case AG:
      case BOUNDED_S:
      case BOUNDED_U:
      case EBF:
      case EBG:
      case ABF:
      case ABG:
      case OP_NEXT:
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_PREC:
      case OP_NOTPRECNOT:
      case OP_HISTORICAL:
      case OP_ONCE:
        // The operand's result says nothing certain about the temporal formula; the visit is there
        // to record the comparisons inside it.
        rec(car(e), ctx);
        return EXTRACT_ANY;
      case EU:
      case AU:
      case CONS:
      case SINCE:
      case UNTIL: {
        if (rec(car(e), ctx) == EXTRACT_GAVE_UP) return EXTRACT_GAVE_UP;
        // A list built of CONS ends in Nil, so the right side is visited only when there is one.
        if (cdr(e) != Nil) rec(cdr(e), ctx);
        return EXTRACT_ANY;
      }
      case NOT: {
        Set_t x = rec(car(e), ctx);
        if (x == EXTRACT_GAVE_UP) return x;
        if (pexc_is_boolean(t)) {
          if (x == EXTRACT_TRUE) return EXTRACT_FALSE;
          if (x == EXTRACT_FALSE) return EXTRACT_TRUE;
          return EXTRACT_ANY;
        }
        return pexc_is_bool_marker(x) ? EXTRACT_GAVE_UP : map(NOT, x);
      }
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
        return boolean_connective(kind, e, ctx, t);
      case EQDEF:
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case SETIN:
        return comparison(kind, e, ctx);
      case CAST_BOOL: {
        Set_t x = rec(car(e), ctx);
        if (pexc_is_marker(x)) return EXTRACT_ANY;
        // The conversion to boolean is treated as a comparison with the one-bit word 0d1_1: a
        // value w offers the predicate w = 0d1_1. The shared constant set is only read, and record
        // releases the fresh product.
        Set_t candidates = product(EQUAL, x, s->special_word_preds[1]);
        return candidates == EXTRACT_GAVE_UP ? EXTRACT_ANY : record(candidates);
      }
      case CAST_WORD1: {
        Set_t x = rec(car(e), ctx);
        if (x == EXTRACT_GAVE_UP) return x;
        // Copies are returned so that the support's constant sets stay separate from the results
        // stored in the memo.
        if (x == EXTRACT_FALSE) return Set_Copy(s->special_word_preds[0]);
        if (x == EXTRACT_TRUE) return Set_Copy(s->special_word_preds[1]);
        return Set_Copy(s->special_word_preds[2]);
      }
      case UMINUS:
      case FLOOR:
      case TYPEOF: {
        Set_t x = rec(car(e), ctx);
        return pexc_is_marker(x) ? EXTRACT_GAVE_UP : map(kind, x);
      }
      case NEXT:
      case SMALLINIT: {
        Set_t x = rec(car(e), ctx);
        // Markers pass through unchanged, since a constant truth value is the same in the next
        // state and an unknown one stays unknown.
        return pexc_is_marker(x) ? x : map(kind, x);
      }
      case CAST_SIGNED:
      case CAST_UNSIGNED: {
        Set_t x = rec(car(e), ctx);
        if (x == EXTRACT_GAVE_UP) return x;
        return pexc_is_bool_marker(x) ? single(e) : map(kind, x);
      }
      case CAST_TOINT: {
        Set_t x = rec(car(e), ctx);
        if (x == EXTRACT_GAVE_UP) return x;
        return pexc_is_bool_marker(x) ? single(flat(e, ctx)) : map(CAST_TOINT, x);
      }
      case ATTIME: {
        Set_t x = rec(car(e), ctx);
        if (x == EXTRACT_GAVE_UP) return x;
        if (pexc_is_bool_marker(x)) return single(e);
        Set_t time = single(NodeMgr_find_atom(nodes, cdr(e)));
        Set_t out = product(ATTIME, x, time);
        // The singleton is a temporary that never reaches the memo, and product does not consume
        // its operands, so it is released here.
        Set_ReleaseSet(time);
        return out;
      }
      case BIT_SELECTION: {
        Set_t x = rec(car(e), ctx);
        if (x == EXTRACT_GAVE_UP) return x;
        if (pexc_is_bool_marker(x)) return single(e);
        Set_t bounds = single(NodeMgr_find_node(nodes, COLON, NodeMgr_find_atom(nodes, car(cdr(e))),
                                                NodeMgr_find_atom(nodes, cdr(cdr(e)))));
        Set_t out = product(BIT_SELECTION, x, bounds);
        Set_ReleaseSet(bounds);
        return out;
      }
      case WAREAD:
        // A read with a boolean result cannot be represented as a set of values, which is what
        // product would return.
        if (pexc_is_boolean(t)) return EXTRACT_GAVE_UP;
        [[fallthrough]];
      case MOD:
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE:
      case LSHIFT:
      case RSHIFT:
      case EXTEND:
      case WRESIZE:
      case CONST_ARRAY: {
        Set_t l = rec(car(e), ctx);
        if (l == EXTRACT_GAVE_UP) return l;
        Set_t r = rec(cdr(e), ctx);
        if (pexc_is_bool_marker(l) || pexc_is_bool_marker(r)) return single(e);
        return product(kind, l, r);
      }
      case CONCATENATION:
      case CAST_TO_UNSIGNED_WORD: {
        Set_t l = rec(car(e), ctx);
        if (l == EXTRACT_GAVE_UP) return l;
        Set_t r = rec(cdr(e), ctx);
        if (r == EXTRACT_GAVE_UP) return r;
        if (pexc_is_bool_marker(l) || pexc_is_bool_marker(r)) return single(e);
        return product(kind, l, r);
      }
      case WAWRITE: {
        Set_t a = rec(car(e), ctx);
        if (pexc_is_marker(a)) return EXTRACT_GAVE_UP;
        Set_t i = rec(car(cdr(e)), ctx);
        if (i == EXTRACT_GAVE_UP) return i;
        Set_t v = rec(cdr(cdr(e)), ctx);
        if (v == EXTRACT_GAVE_UP) return v;
        if (pexc_is_bool_marker(i) || pexc_is_bool_marker(v)) return single(e);
        // Index and value are paired first, because the node keeps both under its right child, and
        // the pairs are then combined with the arrays. The limit applies at each step: 10 indices
        // by 100 values make 1000 pairs, which 600 arrays bring to exactly 600000, while 601
        // arrays exceed it.
        Set_t inner = product(WAWRITE, i, v);
        Set_t out = product(WAWRITE, a, inner);
        // inner may itself be EXTRACT_GAVE_UP, which product has already passed on and which must
        // not be released as a set.
        if (!pexc_is_marker(inner)) Set_ReleaseSet(inner);
        return out;
      }
      case UNION: {
        Set_t l = rec(car(e), ctx);
        if (l == EXTRACT_GAVE_UP) return l;
        Set_t r = rec(cdr(e), ctx);
        if (r == EXTRACT_GAVE_UP) return r;
        if (pexc_is_boolean_or_set(t)) return l == r ? l : EXTRACT_ANY;
        if (pexc_is_bool_marker(l) || pexc_is_bool_marker(r)) return single(e);
        return Set_Union(Set_Copy(l), r);
      }
      case WSIZEOF:
        // Only the operand's type matters, so the operand is not visited and adds no predicates.
        return single(
            NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(SymbType_get_word_width(type_of(car(e), ctx))), Nil));
      case COUNT:
        // The counted expressions are visited for their predicates and for failure; the count
        // itself stays one opaque flattened value.
        for (node_ptr l = car(e); l != Nil; l = cdr(l)) {
          if (rec(car(l), ctx) == EXTRACT_GAVE_UP) return EXTRACT_GAVE_UP;
        }
        return single(flat(e, ctx));
      case NFUNCTION:
        for (node_ptr l = cdr(e); l != Nil; l = cdr(l)) {
          if (rec(car(l), ctx) == EXTRACT_GAVE_UP) return EXTRACT_GAVE_UP;
        }
        // Arguments have been visited for their predicates, but the call itself is not recorded as
        // one, even when it is boolean.
        return pexc_is_boolean(t) ? EXTRACT_ANY : single(flat(e, ctx));
      case COLON:
      // These kinds are consumed by their parent's rule, as the branch list does with FAILURE, so
      // reaching one directly is an internal error.
      case FAILURE:
        error_unreachable_code();
      default:
        unknown(e);
    }
  }
};

}  // namespace

// Looks up the memo, computes on a miss and stores the result. Markers are stored as well, being
// non-null, so an expression that gave up is not tried again.
Set_t predicate_extractor_core_compute_preds(PredicateExtractorBase_ptr self, PredicateExtractorSupport_ptr s,
                                             node_ptr e, node_ptr ctx) {
  // Outside the memo: every call returns a new empty set.
  if (e == Nil) return Set_MakeEmpty();
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  PexcLineGuard line;
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  // A walk of a model without contexts (a circuit's definitions) makes no
  // key node per expression.
  node_ptr key = ctx == Nil ? Nil : NodeMgr_find_node(nodes, CONTEXT, ctx, e);
  if (key == Nil) {
    // A null slot counts as a miss, because no real result is null.
    if (Set_t* hit = s->plain_preds->find(e); hit != nullptr && *hit != nullptr) return *hit;
  } else if (Set_t hit = static_cast<Set_t>(find_assoc(s->expr2preds, key)); hit != nullptr) {
    return hit;
  }
  PexcRules rules{self, s, env, MarvoEnv_get_expr_mgr(env), nodes};
  Set_t result = rules.compute(e, ctx);
  // The slot is looked up afresh and not kept from the search above, since the recursion in
  // compute adds entries to the same map.
  if (key == Nil) {
    (*s->plain_preds)[e] = result;
  } else {
    insert_assoc(s->expr2preds, key, result);
  }
  return result;
}

namespace {

// Deinitialises the base before freeing the memory that holds it. The memo and predicate sets
// belong to the support record and are not touched here.
void pexc_finalize(Object_ptr object, void*) {
  PredicateExtractorBase_ptr self = reinterpret_cast<PredicateExtractorBase_ptr>(object);
  predicate_extractor_base_deinit(self);
  MMfree(self);
}

}  // namespace

PredicateExtractorCore_ptr PredicateExtractorCore_create(MarvoEnv_ptr env, const char* name) {
  PredicateExtractorCore_ptr self =
      static_cast<PredicateExtractorCore_ptr>(MMalloc(sizeof(PredicateExtractorCore_TAG)));
  PredicateExtractorBase_ptr base = reinterpret_cast<PredicateExtractorBase_ptr>(self);
  // The final true declares that this walker accepts Nil, which its operation answers with an
  // empty set. The casts rely on the base record being the first member of the core record.
  predicate_extractor_base_init(base, env, name, NODE_CORE_KIND_FIRST, 168, true);
  OBJECT(self)->finalize = pexc_finalize;
  base->compute_preds = predicate_extractor_core_compute_preds;
  return self;
}

void PredicateExtractorCore_destroy(PredicateExtractorCore_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
