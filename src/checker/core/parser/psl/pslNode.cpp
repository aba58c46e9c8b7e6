// PSL nodes: construction, accessors and kind tests.
#include <algorithm>
#include <cstdio>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/parser/psl/pslNode.h"

#include "checker/core/parser/psl/psl_private.h"
#include "checker/core/utils/fatal.h"

// The head and tail go through "%s" so that a percent sign in them is printed as text. The node
// needs the second call, because "%N" is resolved by the printer handed to the nprint variant.
void psl_print_error_with_node(MarvoEnv_ptr env, const char* head, node_ptr node, const char* tail) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "%s", head);
  StreamMgr_nprint_error(streams, psl_env_wff_printer(env), "%N", node);
  StreamMgr_print_error(streams, "%s", tail);
}

namespace {

// The line of the property f for a report made in the scope, wherever the
// reading is.
struct PslLineScope {
  // The member initializer runs before the constructor body, so it holds the line as it was before
  // the change below.
  int saved = marvo_yylineno;
  explicit PslLineScope(node_ptr f) {
    // Without a node, or with one that carries no positive line, the report keeps the current
    // reading line.
    if (f != Nil && node_get_lineno(f) > 0) marvo_yylineno = node_get_lineno(f);
  }
  // Runs on leaving the scope, stack unwinding by an exception included, so the reader's line
  // count does not keep the property's line.
  ~PslLineScope() { marvo_yylineno = saved; }
  // A copy would write the saved line back a second time, at the end of its own life, so copying
  // is ruled out.
  PslLineScope(const PslLineScope&) = delete;
  PslLineScope& operator=(const PslLineScope&) = delete;
};

}  // namespace

void psl_refuse_expansion(MarvoEnv_ptr env, node_ptr f, const char* what, long long count, const char* unit,
                          long long total) {
  const PslLineScope line(f);
  ErrorMgr_ptr errmgr = psl_env_errmgr(env);
  ErrorMgr_start_parsing_err(errmgr);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // Equal figures mean that nothing nested multiplies the count, and one number is enough. A
  // caller with no nested total passes the same value twice, as the replicator value set does
  // below.
  if (total == count) {
    StreamMgr_nprint_error(streams, psl_env_wff_printer(env), "%s '%N' has %lld %s, more than the %lld allowed", what,
                           f, count, unit, kPslMaxExpansion);
  } else {
    StreamMgr_nprint_error(streams, psl_env_wff_printer(env),
                           "%s '%N' has %lld %s, %lld with the replicators and operators nested in it, more than the "
                           "%lld allowed",
                           what, f, count, unit, total, kPslMaxExpansion);
  }
  ErrorMgr_finish_parsing_err(errmgr);
}

void psl_refuse_reversed_range(MarvoEnv_ptr env, node_ptr f, node_ptr range, long long low, long long high) {
  const PslLineScope line(f);
  ErrorMgr_ptr errmgr = psl_env_errmgr(env);
  ErrorMgr_start_parsing_err(errmgr);
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), psl_env_wff_printer(env),
                         "the range {%N} of '%N' has its low bound %lld greater than its high bound %lld", range, f,
                         low, high);
  ErrorMgr_finish_parsing_err(errmgr);
}

// The diagnostic is flushed before control goes to the fatal call, so that the text is not left in
// a buffer if the process ends there.
void psl_unsupported_kind(MarvoEnv_ptr env, const char* function, int kind, const char* file, int line) {
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s: operator type not supported \"%d\"\n", function, kind);
  StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(env));
  fatal_unreachable_code(file, line, function);
}

// ---------------------------------------------------------------- construction

const char* psl_op_name(PslOp op) {
  switch (op) {
    case PSL_SUFFIX_OVERLAP:
      return "|->";
    case PSL_SUFFIX_DIAMOND:
      return "<>->";
    case PSL_SUFFIX_NEXT:
      return "|=>";
    case PSL_ALWAYS:
      return "always";
    case PSL_NEVER:
      return "never";
    case PSL_EVENTUALLY_S:
      return "eventually!";
    case PSL_WITHIN_S:
      return "within!";
    case PSL_WITHIN:
      return "within";
    case PSL_WITHIN_SU:
      return "within!_";
    case PSL_WITHIN_U:
      return "within_";
    case PSL_WHILENOT_S:
      return "whilenot!";
    case PSL_WHILENOT:
      return "whilenot";
    case PSL_WHILENOT_SU:
      return "whilenot!_";
    case PSL_WHILENOT_U:
      return "whilenot_";
    case PSL_NEXT_EVENT_A_S:
      return "next_event_a!";
    case PSL_NEXT_EVENT_A:
      return "next_event_a";
    case PSL_NEXT_EVENT_E_S:
      return "next_event_e!";
    case PSL_NEXT_EVENT_E:
      return "next_event_e";
    case PSL_NEXT_EVENT_S:
      return "next_event!";
    case PSL_NEXT_EVENT:
      return "next_event";
    case PSL_NEXT_A_S:
      return "next_a!";
    case PSL_NEXT_E_S:
      return "next_e!";
    case PSL_NEXT_A:
      return "next_a";
    case PSL_NEXT_E:
      return "next_e";
    case PSL_NEXT_S:
      return "next!";
    case PSL_NEXT:
      return "next";
    case PSL_BEFORE_S:
      return "before!";
    case PSL_BEFORE:
      return "before";
    case PSL_BEFORE_SU:
      return "before!_";
    case PSL_BEFORE_U:
      return "before_";
    case PSL_UNTIL_S:
      return "until!";
    case PSL_UNTIL:
      return "until";
    case PSL_UNTIL_SU:
      return "until!_";
    case PSL_UNTIL_U:
      return "until_";
    case PSL_ABORT:
      return "abort";
    case PSL_X_S:
      return "X!";
    case PSL_X:
      return "X";
    case PSL_W:
      return "W";
    case PSL_DOUBLE_BAR:
      return "||";
    case PSL_DOUBLE_AMPERSAND:
      return "&&";
    case PSL_OR:
      return "or";
    case PSL_CARET:
      return "^";
    case PSL_DOUBLE_EQUAL:
      return "==";
    // Kinds without a written form here, such as PSL_REPEAT_STAR, PSL_TILDE or PSL_RANGE, end up
    // here. A caller has to test for null before it prints the result as a string.
    default:
      return nullptr;
  }
}

PslNode_ptr psl_new_node(NodeMgr_ptr nodemgr, PslOp kind, PslNode_ptr left, PslNode_ptr right) {
  // Finding instead of creating means that the same kind with the same two children gives the same
  // node. Other functions here rely on that when they compare pointers, and for the same reason a
  // node made here must not be changed in place.
  return NodeMgr_find_node(nodemgr, kind, left, right);
}

PslNode_ptr PslNode_new_context(NodeMgr_ptr nodemgr, PslNode_ptr context, PslNode_ptr expr) {
  return psl_new_node(nodemgr, CONTEXT, context, expr);
}

PslNode_ptr psl_node_make_true(NodeMgr_ptr nodemgr) { return psl_new_node(nodemgr, TRUE, Nil, Nil); }

PslNode_ptr psl_node_make_false(NodeMgr_ptr nodemgr) { return psl_new_node(nodemgr, FALSE, Nil, Nil); }

PslNode_ptr psl_node_make_number(NodeMgr_ptr nodemgr, int value) {
  // The value itself is stored in the left slot, so that slot is no node pointer and must not be
  // followed. Tree walks have to stop at a NUMBER, which psl_node_is_leaf lets them do.
  return psl_new_node(nodemgr, NUMBER, NODE_FROM_INT(value), Nil);
}

PslNode_ptr psl_node_make_case(NodeMgr_ptr nodemgr, PslNode_ptr cond, PslNode_ptr then, PslNode_ptr rest) {
  // The shape is CASE(COLON(cond, then), rest). The case accessors and psl_node_is_case depend on
  // the COLON being the left child; a chain of cases continues through the right child.
  return psl_new_node(nodemgr, CASE, psl_new_node(nodemgr, COLON, cond, then), rest);
}

PslNode_ptr psl_node_make_failure(NodeMgr_ptr nodemgr, const char* message, int kind) {
  UStringMgr_ptr strings = psl_env_strings(NodeMgr_get_environment(nodemgr));
  // The manager's string for the message becomes a child through a cast, so the left child of the
  // COLON is text and not a node. FAILURE counts as a leaf, which keeps walks away from it.
  node_ptr text = reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, message));
  return psl_new_node(nodemgr, FAILURE, psl_new_node(nodemgr, COLON, text, NODE_FROM_INT(kind)), Nil);
}

PslNode_ptr psl_node_make_sere_propositional(NodeMgr_ptr nodemgr, PslNode_ptr expr) {
  return psl_new_node(nodemgr, PSL_SERE_BRACES, expr, Nil);
}

PslNode_ptr psl_node_make_sere_concat(NodeMgr_ptr nodemgr, PslNode_ptr a, PslNode_ptr b) {
  return psl_new_node(nodemgr, PSL_SERE_CONCAT, a, b);
}

PslNode_ptr psl_node_make_sere_star(NodeMgr_ptr nodemgr, PslNode_ptr sere) {
  // The repetition operator sits inside the PSL_SERE_REPEAT node and holds the repeated SERE,
  // while the right child of the outer node is the place of the count. Nil there means a star
  // without a count, which is what psl_node_sere_is_star_count tests.
  return psl_new_node(nodemgr, PSL_SERE_REPEAT, psl_new_node(nodemgr, PSL_REPEAT_STAR, sere, Nil), Nil);
}

PslNode_ptr psl_node_make_sere_compound(NodeMgr_ptr nodemgr, PslNode_ptr a, PslOp op, PslNode_ptr b) {
  // The operator is a node of its own below PSL_SERE_COMPOUND, so the operands lie two levels
  // down: car(car(e)) and cdr(car(e)).
  return psl_new_node(nodemgr, PSL_SERE_COMPOUND, psl_new_node(nodemgr, op, a, b), Nil);
}

PslNode_ptr psl_node_make_sere_2ampersand(NodeMgr_ptr nodemgr, PslNode_ptr a, PslNode_ptr b) {
  return psl_node_make_sere_compound(nodemgr, a, PSL_DOUBLE_AMPERSAND, b);
}

PslNode_ptr psl_node_make_extended_next(NodeMgr_ptr nodemgr, PslOp op, PslNode_ptr expr, PslNode_ptr when,
                                        PslNode_ptr cond) {
  // The COLON is made even when both when and cond are Nil. The matching accessors also accept a
  // node with no right child at all and then return Nil.
  return psl_new_node(nodemgr, op, expr, psl_new_node(nodemgr, COLON, when, cond));
}

PslNode_ptr psl_node_make_cons(NodeMgr_ptr nodemgr, PslNode_ptr element, PslNode_ptr rest) {
  return psl_new_node(nodemgr, CONS, element, rest);
}

PslNode_ptr psl_node_make_cons_new(NodeMgr_ptr nodemgr, PslNode_ptr element, PslNode_ptr rest) {
  // Creates a cell instead of looking one up, so no other list can share it. In-place reversal and
  // freeing need this.
  return NodeMgr_new_node(nodemgr, CONS, element, rest);
}

// Meant for cells from psl_node_make_cons_new. Writing to a hash-consed node would change each
// expression that shares it.
void psl_node_set_left(PslNode_ptr n, PslNode_ptr left) { setcar(n, left); }
void psl_node_set_right(PslNode_ptr n, PslNode_ptr right) { setcdr(n, right); }

// Reverses by relinking the cells, without allocating. For (a b c) the list grows as (a), (b a),
// (c b a), and the former head ends up as the last cell. The cells must be fresh ones; Nil gives
// Nil.
PslNode_ptr psl_node_cons_reverse(PslNode_ptr list) {
  PslNode_ptr reversed = Nil;
  while (list != Nil) {
    // The rest of the list has to be read before setcdr overwrites the only link to it.
    PslNode_ptr next = cdr(list);
    setcdr(list, reversed);
    reversed = list;
    list = next;
  }
  return reversed;
}

// ---------------------------------------------------------------- accessors

PslOp psl_node_get_op(PslNode_ptr n) { return node_get_type(n); }
PslNode_ptr psl_node_get_left(PslNode_ptr n) { return car(n); }
PslNode_ptr psl_node_get_right(PslNode_ptr n) { return cdr(n); }

namespace {

bool is_kind(PslNode_ptr e, int kind) { return e != Nil && node_get_type(e) == kind; }

// Removes all directly nested braces, so {{a}} gives a. The result is Nil when the innermost
// braces are empty.
PslNode_ptr skip_braces(PslNode_ptr e) {
  while (is_kind(e, PSL_SERE_BRACES)) e = car(e);
  return e;
}

// Braces directly around a node of the given kind are looked through.
PslNode_ptr through_one_brace(PslNode_ptr e, int kind) {
  // One layer only: {a;b} is seen as the concatenation inside it, but {{a;b}} comes back unchanged
  // and so fails the concatenation test.
  if (is_kind(e, PSL_SERE_BRACES) && is_kind(car(e), kind)) return car(e);
  return e;
}

}  // namespace

PslNode_ptr psl_node_sere_propositional_get_expr(PslNode_ptr e) { return skip_braces(e); }

PslNode_ptr psl_node_sere_compound_get_left(PslNode_ptr e) { return car(car(e)); }
PslNode_ptr psl_node_sere_compound_get_right(PslNode_ptr e) { return cdr(car(e)); }

// Takes the repeat node itself, without braces around it. Nil means that nothing is repeated, as
// in a standalone star or plus.
PslNode_ptr do_psl_node_sere_repeated_get_expr(PslNode_ptr e) { return car(e) != Nil ? car(car(e)) : Nil; }

PslNode_ptr psl_node_sere_repeated_get_expr(PslNode_ptr e) {
  return do_psl_node_sere_repeated_get_expr(skip_braces(e));
}

// Unlike psl_node_sere_repeated_get_expr, this does not look through braces: e must be the
// PSL_SERE_REPEAT node.
PslNode_ptr psl_node_sere_star_get_starred(PslNode_ptr e) { return car(car(e)); }

// Reads the operator child with no null test, so callers first make sure that e is a repetition,
// as the star and plus tests do.
PslOp psl_node_sere_repeated_get_op(PslNode_ptr e) { return node_get_type(car(skip_braces(e))); }

PslNode_ptr psl_node_sere_star_get_count(PslNode_ptr e) { return cdr(skip_braces(e)); }
PslNode_ptr psl_node_sere_repeated_get_count(PslNode_ptr e) { return cdr(skip_braces(e)); }

// Premise and consequence lie under an inner node on the left. The right child of the implication
// is left for its strength, which the weak and strong tests further down read.
PslNode_ptr psl_node_suffix_implication_get_premise(PslNode_ptr e) { return car(car(e)); }
PslNode_ptr psl_node_suffix_implication_get_consequence(PslNode_ptr e) { return cdr(car(e)); }

PslNode_ptr psl_node_sere_concat_get_left(PslNode_ptr e) {
  // Only the kind of a directly braced node is tested here. For a node that is no concatenation
  // the result is simply its left child, so test with psl_node_sere_is_concat first.
  return e == Nil ? Nil : car(through_one_brace(e, PSL_SERE_CONCAT));
}
PslNode_ptr psl_node_sere_concat_get_right(PslNode_ptr e) {
  return e == Nil ? Nil : cdr(through_one_brace(e, PSL_SERE_CONCAT));
}
PslNode_ptr psl_node_sere_fusion_get_left(PslNode_ptr e) {
  return e == Nil ? Nil : car(through_one_brace(e, PSL_SERE_FUSION));
}
PslNode_ptr psl_node_sere_fusion_get_right(PslNode_ptr e) {
  return e == Nil ? Nil : cdr(through_one_brace(e, PSL_SERE_FUSION));
}

// Follows left operands until one is no concatenation: for ((a;b);c) the steps are (a;b) and then
// a. An e that is no concatenation is returned as it is.
PslNode_ptr psl_node_sere_concat_get_leftmost(PslNode_ptr e) {
  while (psl_node_sere_is_concat(e)) e = psl_node_sere_concat_get_left(e);
  return e;
}

PslNode_ptr psl_node_sere_concat_get_rightmost(PslNode_ptr e) {
  while (psl_node_sere_is_concat(e)) e = psl_node_sere_concat_get_right(e);
  return e;
}

// Gives the concatenation without its first element. For ((a;b);c) the left part is cut to b and
// the result is (b;c). The spine is rebuilt with new nodes and the input stays unchanged; an e
// that is no concatenation leaves Nil.
PslNode_ptr psl_node_sere_concat_cut_leftmost(NodeMgr_ptr nodemgr, PslNode_ptr e) {
  if (!psl_node_sere_is_concat(e)) return Nil;
  PslNode_ptr left = psl_node_sere_concat_get_left(e);
  PslNode_ptr right = psl_node_sere_concat_get_right(e);
  // A left operand that is a single element disappears whole. Recursing into it would give Nil and
  // build a concatenation with an empty left side.
  if (!psl_node_sere_is_concat(left)) return right;
  return psl_node_make_sere_concat(nodemgr, psl_node_sere_concat_cut_leftmost(nodemgr, left), right);
}

PslNode_ptr psl_node_cons_get_element(PslNode_ptr e) { return car(e); }
PslNode_ptr psl_node_cons_get_next(PslNode_ptr e) { return cdr(e); }

PslNode_ptr psl_node_get_ite_cond(PslNode_ptr e) { return car(car(e)); }
PslNode_ptr psl_node_get_ite_then(PslNode_ptr e) { return cdr(car(e)); }
PslNode_ptr psl_node_get_ite_else(PslNode_ptr e) { return cdr(e); }

PslNode_ptr psl_node_get_case_cond(PslNode_ptr e) { return car(car(e)); }
PslNode_ptr psl_node_get_case_then(PslNode_ptr e) { return cdr(car(e)); }
PslNode_ptr psl_node_get_case_next(PslNode_ptr e) { return cdr(e); }

PslNode_ptr psl_node_range_get_low(PslNode_ptr e) { return car(e); }
PslNode_ptr psl_node_range_get_high(PslNode_ptr e) { return cdr(e); }

int psl_node_number_get_value(PslNode_ptr e) { return node_get_int(e); }

PslNode_ptr psl_node_extended_next_get_expr(PslNode_ptr e) { return car(e); }
PslNode_ptr psl_node_extended_next_get_when(PslNode_ptr e) { return cdr(e) != Nil ? car(cdr(e)) : Nil; }
PslNode_ptr psl_node_extended_next_get_condition(PslNode_ptr e) { return cdr(e) != Nil ? cdr(cdr(e)) : Nil; }

PslNode_ptr psl_node_repl_prop_get_replicator(PslNode_ptr e) { return car(e); }
PslNode_ptr psl_node_repl_prop_get_property(PslNode_ptr e) { return cdr(e); }

PslNode_ptr psl_node_get_replicator_id(PslNode_ptr e) { return car(e); }
// A replicator has the shape kind(id, SETIN(range, value set)), so both parts are behind the SETIN
// node that psl_node_is_replicator checks for.
PslNode_ptr psl_node_get_replicator_range(PslNode_ptr e) { return car(cdr(e)); }
PslNode_ptr psl_node_get_replicator_value_set(PslNode_ptr e) { return cdr(cdr(e)); }

PslOp psl_node_get_replicator_join_op(PslNode_ptr e) { return node_get_type(e) == PSL_FORALL ? AND : OR; }

PslNode_ptr psl_node_get_context_context(PslNode_ptr e) { return car(e); }
PslNode_ptr psl_node_get_context_expression(PslNode_ptr e) { return cdr(e); }

// ---------------------------------------------------------------- kind tests

bool psl_node_is_sere(PslNode_ptr e) {
  // Depends on the five SERE kinds being consecutive in PslKind. A new SERE kind has to be placed
  // within these bounds to be recognized.
  return e != Nil && node_get_type(e) >= PSL_SERE_BRACES && node_get_type(e) <= PSL_SERE_REPEAT;
}

bool psl_node_is_sere_compound_binary(PslNode_ptr e) { return is_kind(e, PSL_SERE_COMPOUND); }

bool psl_node_sere_is_2ampersand(PslNode_ptr e) {
  return is_kind(e, PSL_SERE_COMPOUND) && is_kind(car(e), PSL_DOUBLE_AMPERSAND);
}

bool psl_node_sere_is_or(PslNode_ptr e) {
  while (is_kind(e, PSL_SERE_BRACES) && car(e) != Nil) e = car(e);
  // The operator tested is the core OR, not PSL_OR. The loop above stops at empty braces, which
  // then fail this test.
  return is_kind(e, PSL_SERE_COMPOUND) && is_kind(car(e), OR);
}

bool psl_node_sere_is_concat(PslNode_ptr e) { return is_kind(through_one_brace(e, PSL_SERE_CONCAT), PSL_SERE_CONCAT); }

bool psl_node_sere_is_fusion(PslNode_ptr e) { return is_kind(through_one_brace(e, PSL_SERE_FUSION), PSL_SERE_FUSION); }

bool psl_node_sere_is_repeated(PslNode_ptr e) { return is_kind(skip_braces(e), PSL_SERE_REPEAT); }

bool psl_node_sere_is_star(PslNode_ptr e) {
  // The order of the two tests matters: the operator may be read only once e is known to be a
  // repetition.
  return psl_node_sere_is_repeated(e) && psl_node_sere_repeated_get_op(e) == PSL_REPEAT_STAR;
}

bool psl_node_sere_is_plus(PslNode_ptr e) {
  return psl_node_sere_is_repeated(e) && psl_node_sere_repeated_get_op(e) == PSL_REPEAT_PLUS;
}

bool psl_node_sere_is_standalone_star(PslNode_ptr e) {
  return psl_node_sere_is_star(e) && psl_node_sere_repeated_get_expr(e) == Nil;
}

bool psl_node_sere_is_standalone_plus(PslNode_ptr e) {
  return psl_node_sere_is_plus(e) && psl_node_sere_repeated_get_expr(e) == Nil;
}

bool psl_node_sere_is_star_count(PslNode_ptr e) {
  return psl_node_sere_is_star(e) && psl_node_sere_star_get_count(e) != Nil;
}

namespace {

bool is_hole_kind(PslNode_ptr e) {
  // Looks at the kind alone and is wider than psl_node_is_hole: an until! with two different
  // operands is also taken for a hole here, and so is X!.
  return is_kind(e, PSL_UNTIL_S) || is_kind(e, PSL_X_S) || is_kind(e, PSL_EVENTUALLY_S);
}

// Accepts trees built only from concatenations and fusions whose ends are braced non-SERE
// expressions. With holes_free set, an end of one of the hole kinds makes the whole tree fail.
bool concat_fusion_tree(PslNode_ptr e, bool holes_free) {
  if (e == Nil) return false;
  switch (node_get_type(e)) {
    case PSL_SERE_BRACES:
      // Braces around something that is no SERE are an end of the tree. Empty braces do not stop
      // here; they recurse with Nil and are refused.
      if (car(e) != Nil && !psl_node_is_sere(car(e))) return !(holes_free && is_hole_kind(car(e)));
      return concat_fusion_tree(car(e), holes_free);
    case PSL_SERE_CONCAT:
    case PSL_SERE_FUSION:
      return concat_fusion_tree(car(e), holes_free) && concat_fusion_tree(cdr(e), holes_free);
    default:
      // Compounds and repetitions are refused here, and so is an expression without braces around
      // it.
      return false;
  }
}

}  // namespace

bool psl_node_sere_is_concat_fusion(PslNode_ptr e) { return concat_fusion_tree(e, false); }

bool psl_node_sere_is_concat_fusion_holes_free(PslNode_ptr e) { return concat_fusion_tree(e, true); }

bool psl_node_sere_is_concat_holes_free(PslNode_ptr e) {
  if (e == Nil) return false;
  if (is_kind(e, PSL_SERE_BRACES)) {
    PslNode_ptr in = car(e);
    if (in != Nil && !psl_node_is_sere(in)) return !is_hole_kind(in);
    // Fusion is accepted only from inside braces on: {{a}:{b}} passes through this call, while
    // {a}:{b} without outer braces reaches the final false.
    return psl_node_sere_is_concat_fusion_holes_free(in);
  }
  if (is_kind(e, PSL_SERE_CONCAT)) {
    return psl_node_sere_is_concat_holes_free(car(e)) && psl_node_sere_is_concat_holes_free(cdr(e));
  }
  return false;
}

bool psl_node_is_suffix_implication(PslNode_ptr e) {
  // PSL_SUFFIX_DIAMOND is not included, so code that branches on this test does not see "<>->" as
  // a suffix implication.
  return is_kind(e, PSL_SUFFIX_OVERLAP) || is_kind(e, PSL_SUFFIX_NEXT);
}

bool psl_node_is_suffix_implication_weak(PslNode_ptr e) { return psl_node_is_suffix_implication(e) && cdr(e) == Nil; }

bool psl_node_is_suffix_implication_strong(PslNode_ptr e) {
  // Strength is coded in the right child: Nil stands for weak and a NOT node for strong. An
  // implication with any other right child is neither.
  return psl_node_is_suffix_implication(e) && is_kind(cdr(e), NOT);
}

bool psl_node_is_cons(PslNode_ptr e) { return is_kind(e, CONS); }
bool psl_node_is_number(PslNode_ptr e) { return is_kind(e, NUMBER); }
bool psl_node_is_range(PslNode_ptr e) { return is_kind(e, PSL_RANGE); }
bool psl_node_is_boolean_type(PslNode_ptr e) { return is_kind(e, BOOLEAN); }
bool psl_node_is_infinite(PslNode_ptr e) { return is_kind(e, PSL_INFINITY); }
bool psl_node_is_repl_prop(PslNode_ptr e) { return is_kind(e, PSL_REPLICATED); }

bool psl_node_is_word_number(PslNode_ptr e) {
  return is_kind(e, NUMBER_UNSIGNED_WORD) || is_kind(e, NUMBER_SIGNED_WORD);
}

// The COLON is required as well because the accessors read the condition and the then part through
// it.
bool psl_node_is_ite(PslNode_ptr e) { return is_kind(e, PSL_ITE) && is_kind(car(e), COLON); }
bool psl_node_is_case(PslNode_ptr e) { return is_kind(e, CASE) && is_kind(car(e), COLON); }

bool psl_node_is_extended_next(PslNode_ptr e) {
  if (e == Nil) return false;
  const int k = node_get_type(e);
  // The range test depends on the next_event and next kinds being consecutive, 1025 to 1036 in
  // PslKind. X! and X lie outside that range and are named separately.
  return (k >= PSL_NEXT_EVENT_A_S && k <= PSL_NEXT) || k == PSL_X_S || k == PSL_X;
}

bool psl_node_is_replicator(PslNode_ptr e) {
  return (is_kind(e, PSL_FORALL) || is_kind(e, PSL_FORANY)) && is_kind(cdr(e), SETIN);
}

bool psl_node_is_leaf(PslNode_ptr e) {
  // Nil counts as a leaf so that recursive walks can stop on this one test before they touch any
  // child.
  if (e == Nil) return true;
  switch (node_get_type(e)) {
    case FAILURE:
    case FALSE:
    case TRUE:
    case ATOM:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

bool psl_node_is_id(PslNode_ptr e) { return is_kind(e, DOT) || is_kind(e, ATOM) || is_kind(e, ARRAY); }

bool psl_node_is_num_equal(PslNode_ptr a, PslNode_ptr b) {
  // Both arguments must be NUMBER nodes; neither null nor the kind is checked here.
  return psl_node_number_get_value(a) == psl_node_number_get_value(b);
}

// Needs at least one pair of braces: the loop tests what is inside each layer, so a bare
// propositional expression gives false. psl_node_is_propstar therefore asks both this and
// PslNode_is_propositional.
bool psl_node_sere_is_propositional(PslNode_ptr e) {
  for (; is_kind(e, PSL_SERE_BRACES); e = car(e)) {
    if (PslNode_is_propositional(car(e))) return true;
  }
  return false;
}

bool psl_node_sere_is_trans_propositional(PslNode_ptr e) {
  for (; is_kind(e, PSL_SERE_BRACES); e = car(e)) {
    if (PslNode_is_trans_propositional(car(e))) return true;
  }
  return false;
}

bool psl_node_is_propstar(PslNode_ptr e) {
  if (!psl_node_sere_is_star(e)) return false;
  PslNode_ptr starred = psl_node_sere_repeated_get_expr(e);
  // A standalone star has no repeated expression and is no propositional star. A star with a count
  // can still be one, since the count is not looked at.
  return starred != Nil && (psl_node_sere_is_propositional(starred) || PslNode_is_propositional(starred));
}

bool psl_node_is_hole(PslNode_ptr e) {
  PslNode_ptr in = is_kind(e, PSL_SERE_BRACES) ? car(e) : e;
  // Comparing the two operands by pointer is enough, since equal hash-consed expressions are one
  // node.
  if (is_kind(in, PSL_UNTIL_S)) return car(in) == cdr(in);
  return is_kind(in, PSL_EVENTUALLY_S) && car(in) == Nil;
}

// ---------------------------------------------------------------- helpers

bool psl_node_is_id_equal(PslNode_ptr a, PslNode_ptr b) {
  if (a == b) return true;
  if (a == Nil || b == Nil) return false;
  if (node_get_type(a) != node_get_type(b)) return false;
  switch (node_get_type(a)) {
    case ATOM:
      // Names are compared as pointers and not by their characters, so this relies on equal names
      // sharing one string.
      return car(a) == car(b);
    case NUMBER:
      return psl_node_is_num_equal(a, b);
    case ARRAY:
    case DOT:
      // Both sides are compared down to the innermost name. Two Nil contexts match through the
      // pointer test at the top, while a Nil against a name gives false.
      return psl_node_is_id_equal(car(a), car(b)) && psl_node_is_id_equal(cdr(a), cdr(b));
    default:
      error_unreachable_code_msg("psl_node_is_id_equal: operator type not supported \"%d\"\n", node_get_type(a));
  }
}

// Equality up to surrounding braces. For a = {S} and b = S, with S not propositional, the first
// pass strips a and the second finds the same pointer. Differences in braces deeper inside S are
// not evened out.
bool psl_node_is_equal(PslNode_ptr a, PslNode_ptr b) {
  for (;;) {
    if (a == b) return true;
    if (a == Nil || b == Nil) return false;
    // Two propositional expressions that are not the same node differ, as hash-consing would have
    // made them one; there are no SERE braces left to strip.
    if (PslNode_is_propositional(a) && PslNode_is_propositional(b)) return false;
    // Braces directly around a propositional expression are kept, because {p} is a one-step SERE
    // and not the same as p. Each pass removes one layer, so the loop ends.
    if (is_kind(a, PSL_SERE_BRACES) && !PslNode_is_propositional(car(a))) {
      a = car(a);
    } else if (is_kind(b, PSL_SERE_BRACES) && !PslNode_is_propositional(car(b))) {
      b = car(b);
    } else {
      return false;
    }
  }
}

// Returns the tree without the branch, and the operator that loses an operand gives way to the
// other one. Cutting b from a;(b;c) turns the inner part into c and gives a;c. Nil is returned
// when the tree itself is the branch.
PslNode_ptr psl_node_prune(NodeMgr_ptr nodemgr, PslNode_ptr tree, PslNode_ptr branch) {
  if (tree == Nil || psl_node_is_equal(tree, branch)) return Nil;
  // A braced propositional expression is one unit, so a branch is not searched for inside it.
  if (is_kind(tree, PSL_SERE_BRACES) && PslNode_is_propositional(car(tree))) return tree;
  // These are kept whole. A NUMBER in particular holds a plain value in its child slot, which must
  // not be walked as a node.
  if (psl_node_is_leaf(tree) || psl_node_is_id(tree)) return tree;
  // The sibling is returned as it stands, so further occurrences of the branch within it remain.
  if (psl_node_is_equal(car(tree), branch)) return cdr(tree);
  if (psl_node_is_equal(cdr(tree), branch)) return car(tree);
  return psl_new_node(nodemgr, node_get_type(tree), psl_node_prune(nodemgr, car(tree), branch),
                      psl_node_prune(nodemgr, cdr(tree), branch));
}

long long psl_node_replicator_value_count(PslNode_ptr rep) {
  PslNode_ptr set = psl_node_get_replicator_value_set(rep);
  if (psl_node_is_boolean_type(set)) return 2;
  long long count = 0;
  for (PslNode_ptr l = set; l != Nil; l = psl_node_cons_get_next(l)) {
    PslNode_ptr v = psl_node_cons_get_element(l);
    if (v != Nil && node_get_type(v) == PSL_RANGE && psl_node_is_number(psl_node_range_get_low(v)) &&
        psl_node_is_number(psl_node_range_get_high(v))) {
      // The high bound is widened before the subtraction, since the span of two int bounds may not
      // fit an int. The range 2 to 5 counts 5 - 2 + 1 = 4; the reversed range 5 to 2 gives -2 and
      // is raised to 0, so that it cannot lower the sum of the others.
      count += std::max(0LL, static_cast<long long>(psl_node_number_get_value(psl_node_range_get_high(v))) -
                                 psl_node_number_get_value(psl_node_range_get_low(v)) + 1);
    } else {
      // A range with a bound that is no number is counted as one here; the expansion below reports
      // it.
      count += v != Nil && node_get_type(v) == BOOLEAN ? 2 : 1;
    }
  }
  return count;
}

PslNode_ptr psl_node_get_replicator_normalized_value_set(MarvoEnv_ptr env, PslNode_ptr rep) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ErrorMgr_ptr errmgr = psl_env_errmgr(env);
  if (psl_node_get_replicator_range(rep) != Nil) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "psl_node_get_replicator_normalized_value_set: Replicator range not yet handled.\n");
    ErrorMgr_error_psl_not_supported_feature(errmgr);
  }
  PslNode_ptr set = psl_node_get_replicator_value_set(rep);
  // A set that is the boolean type itself is no cons list, so it has to be answered before the
  // loops that walk cells. The values come in the order FALSE, TRUE.
  if (psl_node_is_boolean_type(set)) {
    return psl_node_make_cons_new(nodes, psl_node_make_false(nodes),
                                  psl_node_make_cons_new(nodes, psl_node_make_true(nodes), Nil));
  }

  // Built by pushing in front; reversed at the end. A report leaves through
  // the guard, which releases the cells made so far.
  struct Cells {
    NodeMgr_ptr nodes;
    PslNode_ptr list = Nil;
    // Frees the list cells still held at that moment. After a normal end list is Nil and there is
    // nothing to release.
    ~Cells() { free_list(nodes, list); }
  } cells{nodes};
  auto push = [&](PslNode_ptr v) { cells.list = psl_node_make_cons_new(nodes, v, cells.list); };

  // The values are counted before any is made: each is a copy of the
  // replicated property.
  const long long count = psl_node_replicator_value_count(rep);
  if (count > kPslMaxExpansion) psl_refuse_expansion(env, rep, "the replicator", count, "values", count);

  for (PslNode_ptr l = set; l != Nil; l = psl_node_cons_get_next(l)) {
    PslNode_ptr v = psl_node_cons_get_element(l);
    // Nil is mapped to 0 because its kind cannot be read; it then falls to the default case.
    switch (v == Nil ? 0 : node_get_type(v)) {
      case BOOLEAN:
        // TRUE is pushed first and so stays ahead of FALSE after the final reversal.
        push(psl_node_make_true(nodes));
        push(psl_node_make_false(nodes));
        break;
      case ATOM:
      case NUMBER:
      case DOT:
        push(v);
        break;
      case PSL_RANGE: {
        PslNode_ptr low = psl_node_range_get_low(v);
        PslNode_ptr high = psl_node_range_get_high(v);
        // The bounds may be read as integers only after this test, as other kinds hold no value in
        // that slot.
        if (!psl_node_is_number(low) || !psl_node_is_number(high)) {
          ErrorMgr_error_psl_not_supported_feature_next_number(errmgr);
        }
        const long long lo = psl_node_number_get_value(low);
        const long long hi = psl_node_number_get_value(high);
        // A reversed range counted as 0 above and so passed the limit; it has to be caught here,
        // or the loop would silently add no values.
        if (hi < lo) psl_refuse_reversed_range(env, rep, v, lo, hi);
        // The counter is wider than int so that it can step past a high bound equal to the largest
        // int and end the loop. The cast back loses nothing, since both bounds came from int
        // values.
        for (long long i = lo; i <= hi; ++i) push(psl_node_make_number(nodes, static_cast<int>(i)));
        break;
      }
      default:
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                              "psl_node_get_replicator_normalized_value_set: expression not supported \"%d\"\n",
                              v == Nil ? 0 : node_get_type(v));
        // The parser accepts any expression in a value set (a comparison,
        // for one): that is the input's fault, reported like any other
        // unsupported PSL, never a stop of the process.
        ErrorMgr_error_psl_not_supported_feature(errmgr);
    }
  }
  PslNode_ptr result = psl_node_cons_reverse(cells.list);
  // The cells now belong to the caller. Without this reset the guard would free cells of the
  // returned list on the way out.
  cells.list = Nil;
  return result;
}

// Anchors a context at the main module by putting DOT(Nil, name) in place of its innermost name:
// a.b, which is DOT(a, b), becomes DOT(DOT(Nil, a), b). A context already in that form comes back
// as the same node, because its innermost left child is Nil.
PslNode_ptr psl_node_context_to_main_context(NodeMgr_ptr nodemgr, PslNode_ptr context) {
  if (context == Nil) return Nil;
  switch (node_get_type(context)) {
    case ATOM:
      return psl_new_node(nodemgr, DOT, Nil, context);
    case DOT:
    case ARRAY:
      // Only the left child leads towards the root of the context. The right child, a member name
      // or an index, is carried over unchanged.
      return psl_new_node(nodemgr, node_get_type(context), psl_node_context_to_main_context(nodemgr, car(context)),
                          cdr(context));
    default:
      error_unreachable_code_msg("psl_node_context_to_mainc_ontext: undefined token \"%d\"\n", node_get_type(context));
  }
}
