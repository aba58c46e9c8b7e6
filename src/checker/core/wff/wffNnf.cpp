// Negation normal form: negations pushed down to the atoms through every
// propositional, future and past operator.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/wff.h"

namespace {

// Computes normal forms by a memoised recursion that carries a polarity: pos false means the
// normal form of the negation of f is wanted. run() looks the pair up in the memo and calls walk()
// on a miss; walk() picks the operator or its dual and calls run() on the operands. The struct
// lives for one call, but the memo is the environment's and serves later calls too.
struct Nnf {
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errmgr;
  hash_ptr memo;  // CONS(formula, polarity) -> normal form

  node_ptr mk(int kind, node_ptr a, node_ptr b = Nil) { return NodeMgr_find_node(nodes, kind, a, b); }
  node_ptr and2(node_ptr a, node_ptr b) { return Wff_make_and(nodes, a, b); }
  node_ptr or2(node_ptr a, node_ptr b) { return Wff_make_or(nodes, a, b); }

  // A conditional as a formula: OR(AND(c, t), AND(!c, rest)), expanding the
  // else chain only; a failure ending the chain is reported and read TRUE.
  node_ptr expand_case(node_ptr f) {
    const int kind = node_get_type(f);
    if (kind == CASE || kind == IFTHENELSE) {
      node_ptr colon = car(f);
      node_ptr c = car(colon), t = cdr(colon);
      // A constant condition cuts the chain: after TRUE the rest is dropped, so a failure at its
      // end is not reported.
      if (c == Wff_make_truth(nodes)) return t;
      if (c == Wff_make_falsity(nodes)) return expand_case(cdr(f));
      // The branch value t is not expanded here; a conditional inside it is expanded when run()
      // reaches it.
      return or2(and2(c, t), and2(Wff_make_not(nodes, c), expand_case(cdr(f))));
    }
    if (kind == FAILURE) {
      switch (ErrorMgr_failure_get_kind(errmgr, f)) {
        case FAILURE_CASE_NOT_EXHAUSTIVE:
          ErrorMgr_warning_case_not_exhaustive(errmgr, f);
          break;
        case FAILURE_DIV_BY_ZERO:
          ErrorMgr_warning_possible_div_by_zero(errmgr, f);
          break;
        case FAILURE_ARRAY_OUT_OF_BOUNDS:
          ErrorMgr_warning_possible_array_out_of_bounds(errmgr, f);
          break;
        default:
          ErrorMgr_report_failure_node(errmgr, f);
      }
      return Wff_make_truth(nodes);
    }
    // Anything else is the chain's final value and is used as it stands.
    return f;
  }

  node_ptr run(node_ptr f, bool pos) {
    if (f == Nil) return Nil;
    // The polarity is part of the key because one formula has two entries: G p gives G p when
    // positive and F !p when negative.
    node_ptr key = mk(CONS, f, NODE_FROM_INT(pos ? 1 : 0));
    node_ptr memo_hit = (node_ptr)find_assoc(memo, key);
    // Nil means not found, as walk() returns a node for each kind it accepts. A hit also skips
    // expand_case(), so its warnings are not repeated.
    if (memo_hit != Nil) return memo_hit;
    node_ptr result = walk(f, pos);
    insert_assoc(memo, key, result);
    return result;
  }

  node_ptr walk(node_ptr f, bool pos) {
    const int kind = node_get_type(f);
    node_ptr a = car(f), b = cdr(f);
    switch (kind) {
      case ARRAY:
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case SETIN:
      case DOT:
      case BIT:
      case NFUNCTION:
        return pos ? f : Wff_make_not(nodes, f);
      case TRUE:
        return pos ? Wff_make_truth(nodes) : Wff_make_falsity(nodes);
      case FALSE:
        return pos ? Wff_make_falsity(nodes) : Wff_make_truth(nodes);
      case CASE:
      case IFTHENELSE:
        // The expansion is an ordinary formula and goes through run() with the same polarity,
        // which normalises its conditions and branches.
        return run(expand_case(f), pos);
      case NOT:
        // The NOT disappears and flips the polarity, so a double negation cancels out.
        return run(a, !pos);
      case AND:
        // De Morgan: negated, AND turns into OR and both operands are taken negated.
        return pos ? and2(run(a, true), run(b, true)) : or2(run(a, false), run(b, false));
      case OR:
        return pos ? or2(run(a, true), run(b, true)) : and2(run(a, false), run(b, false));
      case IMPLIES:
        // a -> b is !a | b, so its negation is a & !b: only b is run negated.
        return pos ? or2(run(a, false), run(b, true)) : and2(run(a, true), run(b, false));
      case IFF:
      case XNOR:
        // Both operands are needed in both polarities. The memo keeps this affordable: without it,
        // each nested IFF would double the visits to the operands below.
        return pos ? and2(or2(run(a, false), run(b, true)), or2(run(a, true), run(b, false)))
                   : or2(and2(run(a, true), run(b, false)), and2(run(a, false), run(b, true)));
      case XOR:
        return pos ? or2(and2(run(a, true), run(b, false)), and2(run(a, false), run(b, true)))
                   : and2(or2(run(a, true), run(b, false)), or2(run(a, false), run(b, true)));
      case OP_NEXT:
      case NEXT:
        // Next is its own dual: !X p is X !p, so the kind stays and only the operand changes.
        return mk(kind, run(a, pos));
      case OP_GLOBAL:
        return mk(pos ? OP_GLOBAL : OP_FUTURE, run(a, pos));
      case OP_FUTURE:
        return mk(pos ? OP_FUTURE : OP_GLOBAL, run(a, pos));
      case OP_HISTORICAL:
        return mk(pos ? OP_HISTORICAL : OP_ONCE, run(a, pos));
      case OP_ONCE:
        return mk(pos ? OP_ONCE : OP_HISTORICAL, run(a, pos));
      case OP_PREC:
        // Not its own dual like X: at the first step Y is false and Z is true whatever the
        // operand, so negation has to swap the two.
        return mk(pos ? OP_PREC : OP_NOTPRECNOT, run(a, pos));
      case OP_NOTPRECNOT:
        return mk(pos ? OP_NOTPRECNOT : OP_PREC, run(a, pos));
      case UNTIL:
        // !(p U q) is !p V !q: the operator changes to its dual and the operands keep their order.
        return mk(pos ? UNTIL : RELEASES, run(a, pos), run(b, pos));
      case RELEASES:
        return mk(pos ? RELEASES : UNTIL, run(a, pos), run(b, pos));
      case SINCE:
        return mk(pos ? SINCE : TRIGGERED, run(a, pos), run(b, pos));
      case TRIGGERED:
        return mk(pos ? TRIGGERED : SINCE, run(a, pos), run(b, pos));
      case ATOM:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
        ErrorMgr_internal_error(errmgr, "w2w_wff_mk_nnf: unexpected leaf %d\n", kind);
      case MOD:
        ErrorMgr_internal_error(errmgr, "w2w_wff_mk_nnf: unexpected mod operator\n");
      default:
        ErrorMgr_internal_error(errmgr, "w2w_wff_mk_nnf: unexpected TOKEN %d\n", kind);
    }
  }
};

}  // namespace

node_ptr Wff2Nnf(MarvoEnv_ptr env, node_ptr wff) {
  Nnf nnf{MarvoEnv_get_node_mgr(env), MarvoEnv_get_error_mgr(env),
          MarvoEnv_get_handled_hash_ptr(env, ENV_WFF_NNF_HASH)};
  // The polarity starts out positive, which asks for the formula itself and not its negation.
  return nnf.run(wff, true);
}
