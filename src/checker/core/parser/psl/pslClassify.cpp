// Classification of PSL formulas: propositional, OBE, the LTL subset and the
// subset that the conversion handles.
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/parser/psl/psl_private.h"

namespace {

bool is_kind(PslNode_ptr e, int kind) { return e != Nil && node_get_type(e) == kind; }

// The test is a numeric range over the kind codes, so it depends on their order: a kind inserted
// between EQUAL and DIVIDE would at once count as relational for the propositional, OBE and LTL
// tests below.
bool is_relational(int k) { return k >= EQUAL && k <= DIVIDE; }

// EX to AG is also read as a run of codes, while the two binary path operators EU and AU are named
// one by one.
bool is_ctl(int k) { return (k >= EX && k <= AG) || k == EU || k == AU; }

bool simple(PslNode_ptr e) { return psl_node_is_leaf(e) || psl_node_is_id(e); }

// Walks the boolean connectives and answers false at the first kind that is not boolean.
// next_allowed tells whether a core NEXT may still appear at this depth; the two public tests
// below differ only in its starting value.
bool propositional(PslNode_ptr n, bool next_allowed) {
  if (simple(n)) return true;
  switch (node_get_type(n)) {
    case EQDEF:
    case PSL_DOUBLE_EQUAL:
      return true;
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case AND:
    case PSL_OR:
    case PSL_CARET:
      return propositional(car(n), next_allowed) && propositional(cdr(n), next_allowed);
    case NOT:
    case PSL_TILDE:
      return propositional(car(n), next_allowed);
    case CONTEXT:
      return propositional(cdr(n), next_allowed);
    case PSL_REPLICATED:
      return propositional(psl_node_repl_prop_get_property(n), next_allowed);
    case CASE:
    case PSL_ITE:
      // A conditional keeps its condition in car(car), its then part in cdr(car) and the rest in
      // cdr, and all three have to pass. The other classifiers read the same shape.
      return propositional(car(car(n)), next_allowed) && propositional(cdr(car(n)), next_allowed) &&
             propositional(cdr(n), next_allowed);
    // The flag is cleared below a NEXT, so next(a) & next(b) passes when nexts are allowed but
    // next(next(a)) does not. NEXT is the core's next on expressions, a different kind from the
    // temporal OP_NEXT, which ends in the default.
    case NEXT:
      return next_allowed && propositional(car(n), false);
    case SMALLINIT:
      return propositional(car(n), false);
    default:
      // Operands of a relation are not looked at, so a = AF b counts as propositional here. It is
      // refused later, when PslNode_pslltl2ltl reaches the AF.
      return is_relational(node_get_type(n));
  }
}

}  // namespace

bool PslNode_is_propositional(PslNode_ptr e) { return propositional(e, false); }

bool PslNode_is_trans_propositional(PslNode_ptr e) { return propositional(e, true); }

// Meant for formulas that already passed a propositional test: below a kind not listed here, such
// as a temporal operator, the search stops and answers false.
bool PslNode_propositional_contains_next(PslNode_ptr e) {
  if (simple(e)) return false;
  const int k = node_get_type(e);
  switch (k) {
    case NEXT:
      return true;
    case CONTEXT:
      return PslNode_propositional_contains_next(cdr(e));
    case PSL_REPLICATED:
      return PslNode_propositional_contains_next(psl_node_repl_prop_get_property(e));
    case CASE:
    case PSL_ITE:
      return PslNode_propositional_contains_next(car(car(e))) || PslNode_propositional_contains_next(cdr(car(e))) ||
             PslNode_propositional_contains_next(cdr(e));
    case NOT:
    case PLUS:
    case MINUS:
    case PSL_TILDE:
      return PslNode_propositional_contains_next(car(e));
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case AND:
    case TIMES:
    case DIVIDE:
    case PSL_OR:
    case PSL_CARET:
    case PSL_DOUBLE_EQUAL:
      return PslNode_propositional_contains_next(car(e)) || PslNode_propositional_contains_next(cdr(e));
    default:
      // Unlike the propositional test, this search does enter relations and the other kinds up to
      // SETIN, so that the next in a = next(b) is found.
      if (k >= EQUAL && k <= SETIN) {
        return PslNode_propositional_contains_next(car(e)) || PslNode_propositional_contains_next(cdr(e));
      }
      return false;
  }
}

// Accepts boolean connectives and CTL operators over atoms. A CONTEXT is looked through to the
// formula it wraps. Any LTL or SERE operator falls to the default and makes the whole formula
// fail.
bool PslNode_is_obe(PslNode_ptr e) {
  if (e == Nil) return true;
  const int k = node_get_type(e);
  switch (k) {
    case FAILURE:
    case ARRAY:
    case FALSE:
    case TRUE:
    case ATOM:
    case NUMBER:
    case DOT:
    case PSL_DOUBLE_EQUAL:
      return true;
    case CONTEXT:
      return PslNode_is_obe(cdr(e));
    case PSL_REPLICATED:
      return PslNode_is_obe(psl_node_repl_prop_get_property(e));
    case EU:
    case AU:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case AND:
    case PSL_OR:
    case PSL_CARET:
      return PslNode_is_obe(car(e)) && PslNode_is_obe(cdr(e));
    case NOT:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case PSL_TILDE:
      return PslNode_is_obe(car(e));
    case CASE:
    case PSL_ITE:
      return PslNode_is_obe(car(car(e))) && PslNode_is_obe(cdr(car(e))) && PslNode_is_obe(cdr(e));
    default:
      return is_relational(k);
  }
}

// Decides whether PslNode_convert_psl_to_core may skip the SERE elimination: SEREs, suffix
// implications and abort are absent from the list, so a formula that holds one below a listed
// operator answers false.
bool PslNode_is_ltl(PslNode_ptr e) {
  if (e == Nil) return true;
  const int k = node_get_type(e);
  switch (k) {
    case FAILURE:
    case ARRAY:
    case FALSE:
    case TRUE:
    case ATOM:
    case NUMBER:
    case DOT:
    case PSL_DOUBLE_EQUAL:
      return true;
    case CONTEXT:
      return PslNode_is_ltl(cdr(e));
    case PSL_REPLICATED:
      return PslNode_is_ltl(psl_node_repl_prop_get_property(e));
    case CASE:
    case PSL_ITE:
      return PslNode_is_ltl(car(car(e))) && PslNode_is_ltl(cdr(car(e))) && PslNode_is_ltl(cdr(e));
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case AND:
    case UNTIL:
    case PSL_W:
    case PSL_OR:
    case PSL_CARET:
    case PSL_BEFORE_S:
    case PSL_BEFORE:
    case PSL_BEFORE_SU:
    case PSL_BEFORE_U:
    case PSL_UNTIL_S:
    case PSL_UNTIL:
    case PSL_UNTIL_SU:
    case PSL_UNTIL_U:
      return PslNode_is_ltl(car(e)) && PslNode_is_ltl(cdr(e));
    case NOT:
    case PSL_TILDE:
    case OP_GLOBAL:
    case OP_FUTURE:
    case PSL_ALWAYS:
    case PSL_NEVER:
    case PSL_EVENTUALLY_S:
      return PslNode_is_ltl(car(e));
    default:
      break;
  }
  if (is_relational(k)) return true;
  // Extended next operators are checked apart because they carry more than an operand: a count or
  // range and, for the event forms, a condition. OP_NEXT has its operand alone, hence the early
  // return before the accessors are used.
  if (k == OP_NEXT || psl_node_is_extended_next(e)) {
    if (!PslNode_is_ltl(car(e))) return false;
    if (k == OP_NEXT || cdr(e) == Nil) return true;
    PslNode_ptr when = psl_node_extended_next_get_when(e);
    PslNode_ptr cond = psl_node_extended_next_get_condition(e);
    if (cond != Nil && !PslNode_is_ltl(cond)) return false;
    // Numeric bounds of a range are not checked here; the conversion does that in range_bounds and
    // reports the error itself.
    return when == Nil || psl_node_is_range(when) || PslNode_is_ltl(when);
  }
  return false;
}

// ---------------------------------------------------------------- handled subset

namespace {

// The messages passed in begin with the quote that closes the one opened here before the
// expression.
void say_not_handled(MarvoEnv_ptr env, PslNode_ptr e, const char* message) {
  psl_print_error_with_node(env, "In PSL expression '", e, message);
}

// Used where a count or bound is not a number. It raises an error and does not return, so the
// classification ends there instead of answering false.
[[noreturn]] void expected_number(MarvoEnv_ptr env, PslNode_ptr e) {
  psl_print_error_with_node(env, "In expression ", e, "\n");
  ErrorMgr_error_expected_number(psl_env_errmgr(env));
}

bool is_prop_sere(PslNode_ptr e) { return PslNode_is_propositional(e) || psl_node_sere_is_propositional(e); }

}  // namespace

// Answers whether the LTL route can convert e. Refusals of PSL features print a message at the
// innermost expression that fails, and enclosing next operators add their own as the recursion
// returns false.
bool PslNode_is_handled_psl(MarvoEnv_ptr env, PslNode_ptr e) {
  if (e == Nil || PslNode_is_propositional(e)) return true;
  const int k = node_get_type(e);
  // Fails without a message, because PslNode_convert_psl_to_core then tries the formula as OBE and
  // a CTL operator is no error there.
  if (is_ctl(k)) return false;
  if (psl_node_is_suffix_implication_weak(e)) {
    say_not_handled(env, e, "'\nWeak suffix implications are not currently supported.\n");
    return false;
  }
  // Relies on the within and whilenot kinds having consecutive codes from PSL_WITHIN_S to
  // PSL_WHILENOT_U.
  if ((k >= PSL_WITHIN_S && k <= PSL_WHILENOT_U) || k == PSL_ABORT) {
    say_not_handled(env, e, "'\nPSL operator not currently supported.\n");
    return false;
  }
  if (psl_node_is_extended_next(e)) {
    PslNode_ptr operand = psl_node_extended_next_get_expr(e);
    PslNode_ptr cond = psl_node_extended_next_get_condition(e);
    // The operand may be any handled formula, but the condition of an event form has to be
    // propositional.
    if (operand == Nil || !PslNode_is_handled_psl(env, operand) || (cond != Nil && !PslNode_is_propositional(cond))) {
      say_not_handled(env, e, "'\nPSL next expression contains an unsupported feature.\n");
      return false;
    }
    PslNode_ptr when = psl_node_extended_next_get_when(e);
    if (psl_node_is_range(when) &&
        (!psl_node_is_number(psl_node_range_get_low(when)) || !psl_node_is_number(psl_node_range_get_high(when)))) {
      expected_number(env, when);
    }
    // The operand (car) has passed above: walking it again would double the
    // work at each nested next.
    return PslNode_is_handled_psl(env, cdr(e));
  }
  if (psl_node_is_suffix_implication(e)) {
    PslNode_ptr premise = psl_node_suffix_implication_get_premise(e);
    // The premise needs bounded repetition: a[*3] passes, while a[*] and a[+] are refused.
    if (!psl_node_is_unbound_star_free(env, premise)) {
      say_not_handled(env, e, "'\nPremise in suffix implication contains an unsupported feature.\n");
      return false;
    }
    if (!PslNode_is_handled_psl(env, premise)) return false;
    return PslNode_is_handled_psl(env, psl_node_suffix_implication_get_consequence(e));
  }
  if (!psl_node_is_sere(e)) {
    // Leaves and identifiers have no node children to look at.
    if (psl_node_is_leaf(e) || psl_node_is_id(e)) return true;
    // Any other operator is handled when both children are; an absent child passes as Nil at the
    // top of the function.
    return PslNode_is_handled_psl(env, car(e)) && PslNode_is_handled_psl(env, cdr(e));
  }
  if (psl_node_sere_is_propositional(e) || psl_node_is_handled_sere(env, e, true)) return true;
  say_not_handled(env, e, "'\nPSL SERE expression contains an unsupported feature.\n");
  return false;
}

// toplevel is true while e is the whole SERE, seen through braces and some compounds, and false
// once it is a part of a concatenation or fusion. The rules on stars that can match the empty word
// are stricter at the top.
bool psl_node_is_handled_sere(MarvoEnv_ptr env, PslNode_ptr e, bool toplevel) {
  if (e == Nil) return false;
  if (is_prop_sere(e)) return true;
  switch (node_get_type(e)) {
    case PSL_SERE_BRACES: {
      PslNode_ptr in = car(e);
      while (is_kind(in, PSL_SERE_BRACES)) in = car(in);
      if (in == Nil) return false;
      if (PslNode_is_propositional(in)) return true;
      return psl_node_is_handled_sere(env, in, toplevel);
    }
    case PSL_SERE_CONCAT: {
      PslNode_ptr l = car(e);
      PslNode_ptr r = cdr(e);
      // One side that cannot be empty is enough: a[*] ; b goes on, a[*] ; b[*] is refused at the
      // top level. The parts are then checked with toplevel false, which is what lets the a[*]
      // through.
      if (toplevel && !(l == Nil || psl_node_is_emptystar_free(l) || r == Nil || psl_node_is_emptystar_free(r))) {
        return false;
      }
      if (l == Nil || r == Nil) return false;
      return (is_prop_sere(l) || psl_node_is_handled_sere(env, l, false)) &&
             (is_prop_sere(r) || psl_node_is_handled_sere(env, r, false));
    }
    case PSL_SERE_FUSION: {
      PslNode_ptr l = car(e);
      PslNode_ptr r = cdr(e);
      if (l == Nil || !(is_prop_sere(l) || psl_node_is_handled_sere(env, l, false))) return false;
      if (!psl_node_is_handled_sere(env, r, false)) return false;
      // Fusion overlaps the last cycle of the left side with the first of the right one, so
      // neither side may be empty.
      return psl_node_is_emptystar_free(l) && psl_node_is_emptystar_free(r);
    }
    case PSL_SERE_COMPOUND: {
      // A compound wraps its operator node: the kind of car(e) is the operator and that node's
      // children are the operands.
      PslNode_ptr op = car(e);
      PslNode_ptr l = car(op);
      PslNode_ptr r = cdr(op);
      const int k = node_get_type(op);
      if (k == AND || k == PSL_DOUBLE_AMPERSAND) {
        auto plain = [](PslNode_ptr x) {
          // psl_node_is_star_free looks only at what lies below a node, so a repetition at the
          // very top of the operand has to be excluded separately.
          return simple(x) || (psl_node_is_star_free(x) && !is_kind(x, PSL_SERE_REPEAT));
        };
        if (!plain(l) || !plain(r)) return false;
        return psl_node_is_handled_sere(env, l, toplevel) && psl_node_is_handled_sere(env, r, toplevel);
      }
      if (k == OR && !toplevel) {
        return psl_node_is_handled_sere(env, l, false) && psl_node_is_handled_sere(env, r, false);
      }
      return psl_node_is_emptystar_free(l) && psl_node_is_emptystar_free(r) &&
             psl_node_is_handled_sere(env, l, toplevel) && psl_node_is_handled_sere(env, r, toplevel);
    }
    case PSL_SERE_REPEAT:
      return psl_node_is_handled_star(env, e, toplevel);
    default:
      return false;
  }
}

// A counted star passes from [*1] on and hands toplevel to its operand; [*0] is refused. The [=
// and [-> forms are refused whatever they repeat. An uncounted star fails at the top level, where
// [+] is still accepted.
bool psl_node_is_handled_star(MarvoEnv_ptr env, PslNode_ptr e, bool toplevel) {
  const PslOp op = psl_node_sere_repeated_get_op(e);
  PslNode_ptr operand = psl_node_sere_repeated_get_expr(e);
  PslNode_ptr count = psl_node_sere_repeated_get_count(e);
  if (op == PSL_REPEAT_STAR && count != Nil) {
    if (!psl_node_is_number(count)) expected_number(env, e);
    if (psl_node_number_get_value(count) > 0 && operand != Nil) {
      return is_prop_sere(operand) || psl_node_is_handled_sere(env, operand, toplevel);
    }
    return false;
  }
  if (op == PSL_REPEAT_EQUAL || op == PSL_REPEAT_GOTO) return false;
  if (op == PSL_REPEAT_STAR && toplevel) return false;
  // A repetition without an operand is accepted; one with an operand needs it propositional, since
  // the count is open here.
  return operand == Nil || is_prop_sere(operand);
}

// Tells whether e is free of an uncounted star that could make it empty. A count is not read for
// its value, as psl_node_is_handled_star refuses zero on its own.
bool psl_node_is_emptystar_free(PslNode_ptr e) {
  if (simple(e)) return true;
  if (is_kind(e, PSL_SERE_REPEAT)) {
    const PslOp op = psl_node_sere_repeated_get_op(e);
    if (op == PSL_REPEAT_PLUS) return true;
    if (op == PSL_REPEAT_STAR) return psl_node_sere_repeated_get_count(e) != Nil;
  }
  if (is_kind(e, PSL_SERE_CONCAT)) {
    // A concatenation is empty only if both sides are, so one side free of such stars will do; the
    // other kinds below need both.
    return car(e) == Nil || psl_node_is_emptystar_free(car(e)) || cdr(e) == Nil || psl_node_is_emptystar_free(cdr(e));
  }
  return (car(e) == Nil || psl_node_is_emptystar_free(car(e))) && (cdr(e) == Nil || psl_node_is_emptystar_free(cdr(e)));
}

// Looks for repetitions among the descendants, not at e itself, so a[*] with a plain operand is
// not caught by this test alone.
bool psl_node_is_star_free(PslNode_ptr e) {
  if (simple(e)) return true;
  for (PslNode_ptr child : {car(e), cdr(e)}) {
    if (simple(child)) continue;
    if (is_kind(child, PSL_SERE_REPEAT) || !psl_node_is_star_free(child)) return false;
  }
  return true;
}

// Lets a repetition pass only as a star with a numeric count, then also checks what is repeated. A
// count that is not a number raises an error instead of giving an answer.
bool psl_node_is_unbound_star_free(MarvoEnv_ptr env, PslNode_ptr e) {
  if (simple(e)) return true;
  if (is_kind(e, PSL_SERE_REPEAT)) {
    PslNode_ptr count = psl_node_sere_repeated_get_count(e);
    if (psl_node_sere_repeated_get_op(e) != PSL_REPEAT_STAR || count == Nil) return false;
    if (!psl_node_is_number(count)) expected_number(env, e);
  }
  return psl_node_is_unbound_star_free(env, car(e)) && psl_node_is_unbound_star_free(env, cdr(e));
}
