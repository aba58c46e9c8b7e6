// The builders of the PSL grammar.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/parser/psl/pslExpr.h"

#include "checker/core/parser/psl/psl_grammar.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "checker/core/parser/psl/psl_private.h"
#include "checker/core/utils/WordNumber.h"

namespace {

// Turns the pieces recognised by the PSL grammar into klass and node pairs, where operands built
// by earlier calls become the children of later nodes. Operand tests run before the node is built,
// and a misfit ends the operation, so the building step can rely on the klasses tested. The
// compatibility rules sit in psl_expr_fits and are applied through check, while check_exact
// compares only the klass tags. Nodes come from the node manager held by env, mostly through
// build, which first converts the parser token to a PSL operator. Several builders test nothing
// and take their operands as given.
PslNode_ptr build(MarvoEnv_ptr env, int token, PslNode_ptr left, PslNode_ptr right) {
  return psl_new_node(MarvoEnv_get_node_mgr(env), psl_conv_op(env, TOK2PSL, token), left, right);
}

PslExpr make(int klass, PslNode_ptr n) { return PslExpr{klass, n}; }

// Property klasses count as Boolean here, so a temporal formula passes wherever a Boolean is
// expected. That is why the equality builders need the separate test in check_not_fl_in_equality.
bool is_bool_like(int k) {
  switch (k) {
    case KLASS_BOOLEAN:
    case KLASS_IDENTIFIER:
    case KLASS_NUM_BOOL_WORD:
    case KLASS_NUM_BOOL:
    case KLASS_BOOL_WORD:
    case KLASS_PROPERTY:
    case KLASS_FL_PROPERTY:
    case KLASS_OBE_PROPERTY:
      return true;
    default:
      return false;
  }
}

// The literals 0 and 1 carry klass Numeric but may stand for Booleans, so this looks at the node
// and not at the klass. The number test comes first because the value is read only from a number
// node.
bool is_zero_one(PslExpr e) {
  return psl_node_is_number(e.psl_node) &&
         (psl_node_number_get_value(e.psl_node) == 0 || psl_node_number_get_value(e.psl_node) == 1);
}

bool in(int k, std::initializer_list<int> set) {
  for (int x : set) {
    if (x == k) return true;
  }
  return false;
}

// Control must not come back from here: check and check_exact have no failure result, and their
// callers go straight on to build the node.
[[noreturn]] void type_error(MarvoEnv_ptr env, int expected, int got) {
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "\nType error: expected '%s', got '%s' instead.\n",
                        psl_expr_klass_name(expected), psl_expr_klass_name(got));
  psl_yyerror("wrong type.");
  ErrorMgr_marvo_exit(psl_env_errmgr(env), 1);
}

void check(MarvoEnv_ptr env, PslExpr operand, int expected) {
  if (!psl_expr_fits(operand, expected)) type_error(env, expected, operand.klass);
}

// Unlike check, this lets neither an identifier nor a literal 0 or 1 stand in for another klass.
void check_exact(MarvoEnv_ptr env, PslExpr operand, int expected) {
  if (operand.klass != expected) type_error(env, expected, operand.klass);
}

// Must run before the ordinary operand checks, because an FL property fits Boolean as well as the
// mixed klasses and would pass them. One FL operand on either side is enough to stop; other
// operators return at once.
void check_not_fl_in_equality(MarvoEnv_ptr env, const PslExpr* left, int op, const PslExpr* right) {
  if (op != TKEQ && op != TKBANGEQ && op != TKEQEQ) return;
  if (left->klass != KLASS_FL_PROPERTY && right->klass != KLASS_FL_PROPERTY) return;
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                        "\nType error: unexpected expression type '%s', used with operator "
                        "'=' or '!=' or '=='.\n",
                        psl_expr_klass_name(KLASS_FL_PROPERTY));
  ErrorMgr_marvo_exit(psl_env_errmgr(env), 1);
}

}  // namespace

const char* psl_expr_klass_name(int klass) {
  // Indexed by klass, so the order must follow PslExprKlass, from 0 "Numeric" to 16 "Numeric or
  // Range". A klass added after KLASS_NUM_RANGE needs a name here and a new upper bound in the
  // test below.
  static const char* const names[] = {"Numeric",
                                      "Boolean",
                                      "Word",
                                      "Identifier",
                                      "Numeric or Boolean or Word",
                                      "Numeric or Boolean",
                                      "Boolean or Word",
                                      "Numeric or Word",
                                      "Property",
                                      "FL Property",
                                      "OBE Property",
                                      "Sequence",
                                      "Replicator",
                                      "None",
                                      "Range",
                                      "List",
                                      "Numeric or Range"};
  if (klass < 0 || klass > KLASS_NUM_RANGE) return "Unknown";
  return names[klass];
}

void psl_expr_print_klass(int klass, std::FILE* file) { std::fputs(psl_expr_klass_name(klass), file); }

// The relation is not symmetric: an Identifier fits Numeric, but a Numeric does not fit
// Identifier. The node matters too: the number 1 fits Boolean, while the number 2, also of klass
// Numeric, does not.
bool psl_expr_fits(PslExpr e, int expected) {
  const int k = e.klass;
  switch (expected) {
    case KLASS_NUMERIC:
      return in(k, {KLASS_NUMERIC, KLASS_IDENTIFIER});
    case KLASS_BOOLEAN:
      return is_bool_like(k) || is_zero_one(e);
    case KLASS_WORD:
      return in(k, {KLASS_WORD, KLASS_IDENTIFIER, KLASS_NUM_WORD});
    case KLASS_IDENTIFIER:
    case KLASS_REPLICATOR:
    case KLASS_RANGE:
    case KLASS_LIST:
      return k == expected;
    case KLASS_NUM_BOOL_WORD:
      // The range tests here and in the next cases depend on the numeric order of PslExprKlass. 0
      // to 10 runs from Numeric to OBE Property and leaves out sequences, replicators, ranges and
      // lists.
      return (k >= KLASS_NUMERIC && k <= KLASS_OBE_PROPERTY) || is_zero_one(e);
    case KLASS_NUM_BOOL:
      // Only the klasses Word and "Numeric or Word" are cut out of the range; "Boolean or Word"
      // still fits, since it may turn out to be Boolean.
      return (k >= KLASS_NUMERIC && k <= KLASS_OBE_PROPERTY && k != KLASS_WORD && k != KLASS_NUM_WORD) ||
             is_zero_one(e);
    case KLASS_BOOL_WORD:
      // Starting at 1 shuts out Numeric, so a plain number gets in only through the 0 or 1 test: 1
      // fits and 2 does not.
      return (k >= KLASS_BOOLEAN && k <= KLASS_OBE_PROPERTY) || is_zero_one(e);
    case KLASS_NUM_WORD:
      return in(k, {KLASS_NUMERIC, KLASS_WORD, KLASS_IDENTIFIER, KLASS_BOOL_WORD, KLASS_NUM_WORD});
    case KLASS_PROPERTY:
      // The literals 0 and 1 get no special treatment for the three property klasses, so a bare 1
      // is not accepted as a property.
      return in(
          k, {KLASS_BOOLEAN, KLASS_IDENTIFIER, KLASS_BOOL_WORD, KLASS_PROPERTY, KLASS_FL_PROPERTY, KLASS_OBE_PROPERTY});
    case KLASS_FL_PROPERTY:
      // A sequence may stand as an FL property, but it does not fit the general Property klass
      // above. OBE properties are kept out, and the OBE case keeps FL properties out in turn.
      return in(k, {KLASS_BOOLEAN, KLASS_IDENTIFIER, KLASS_BOOL_WORD, KLASS_FL_PROPERTY, KLASS_SEQUENCE});
    case KLASS_OBE_PROPERTY:
      return in(k, {KLASS_BOOLEAN, KLASS_IDENTIFIER, KLASS_BOOL_WORD, KLASS_OBE_PROPERTY});
    case KLASS_SEQUENCE:
      // A Boolean operand serves as a sequence only if its node is propositional. This keeps out a
      // temporal property, which is_bool_like alone would let through.
      return k == KLASS_SEQUENCE || ((is_bool_like(k) || is_zero_one(e)) && PslNode_is_propositional(e.psl_node));
    case KLASS_NUM_RANGE:
      return in(k, {KLASS_NUMERIC, KLASS_IDENTIFIER, KLASS_RANGE, KLASS_NUM_RANGE});
    // KLASS_NONE ends up here, so nothing fits it, not even an empty value. Builders with optional
    // operands must compare the klass themselves, as psl_expr_make_repeated_sere does.
    default:
      return false;
  }
}

// ---------------------------------------------------------------- operators

void psl_expr_make_unary_op(MarvoEnv_ptr env, PslExpr* out, const PslExpr* operand, int op, int expected, int result) {
  check(env, *operand, expected);
  PslNode_ptr n;
  if (op == TKPLUS) {
    // Unary plus leaves no node behind: the operand's own node is reused and only the klass
    // changes to result.
    n = operand->psl_node;
  } else if (op == TKMINUS) {
    // The parser token for minus is exchanged for TKUMINUS before conversion, so that negation
    // gets its own operator.
    n = build(env, TKUMINUS, operand->psl_node, Nil);
  } else {
    n = build(env, op, operand->psl_node, Nil);
  }
  *out = make(result, n);
}

void psl_expr_make_binary_op(MarvoEnv_ptr env, PslExpr* out, const PslExpr* left, int op, const PslExpr* right,
                             int expected, int result) {
  // The order of these tests decides which message appears, as the first failure ends the
  // operation. The result is stored only after both operands have been read, so out may point to
  // the same object as left or right.
  check_not_fl_in_equality(env, left, op, right);
  check(env, *left, expected);
  check(env, *right, expected);
  *out = make(result, build(env, op, left->psl_node, right->psl_node));
}

void psl_expr_make_binary_mixed_op(MarvoEnv_ptr env, PslExpr* out, const PslExpr* left, int op, const PslExpr* right,
                                   int left_expected, int right_expected, int result) {
  check_not_fl_in_equality(env, left, op, right);
  check(env, *left, left_expected);
  check(env, *right, right_expected);
  *out = make(result, build(env, op, left->psl_node, right->psl_node));
}

// ---------------------------------------------------------------- leaves and names

PslExpr psl_expr_make_atom(MarvoEnv_ptr env, const char* text) {
  // The left child of a TKATOM node is an interned string cast to a node pointer, so code that
  // walks the tree must not descend into it. Real number and word literals store their payload in
  // the same way.
  node_ptr s = reinterpret_cast<node_ptr>(UStringMgr_find_string(psl_env_strings(env), text));
  return make(KLASS_IDENTIFIER, build(env, TKATOM, s, Nil));
}

PslExpr psl_expr_make_id(MarvoEnv_ptr env, PslExpr left, PslExpr right) {
  return make(KLASS_IDENTIFIER, build(env, TKDOT, left.psl_node, right.psl_node));
}

PslExpr psl_expr_make_id_array(MarvoEnv_ptr env, PslExpr id, PslExpr index) {
  check_exact(env, id, KLASS_IDENTIFIER);
  // Accepts a number, a word or an identifier as index, but not a Boolean. The result is again an
  // Identifier, so further indexes and dots can be applied to it.
  check(env, index, KLASS_NUM_WORD);
  return make(KLASS_IDENTIFIER, build(env, TKARRAY, id.psl_node, index.psl_node));
}

PslExpr psl_expr_make_context(MarvoEnv_ptr env, PslExpr context, PslExpr expr) {
  check_exact(env, context, KLASS_IDENTIFIER);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // The result is an Identifier whatever the klass of expr, which is not tested. The context node
  // is first converted to the form the main node structure uses.
  return make(KLASS_IDENTIFIER,
              PslNode_new_context(nodes, psl_node_context_to_main_context(nodes, context.psl_node), expr.psl_node));
}

// Stands for an omitted operand: the Nil node can be placed directly as a child, and the klass
// tells builders to skip its check.
PslExpr psl_expr_make_empty() { return make(KLASS_NONE, Nil); }

PslExpr psl_expr_make_true(MarvoEnv_ptr env) {
  return make(KLASS_BOOLEAN, psl_node_make_true(MarvoEnv_get_node_mgr(env)));
}

PslExpr psl_expr_make_false(MarvoEnv_ptr env) {
  return make(KLASS_BOOLEAN, psl_node_make_false(MarvoEnv_get_node_mgr(env)));
}

PslExpr psl_expr_make_boolean_value(MarvoEnv_ptr env, int value) {
  // Any nonzero value gives true, so 5 and 1 build the same kind of node.
  return make(KLASS_BOOLEAN, build(env, value != 0 ? TKTRUE : TKFALSE, Nil, Nil));
}

PslExpr psl_expr_make_failure(MarvoEnv_ptr env, const char* message, int kind) {
  return make(KLASS_BOOLEAN, psl_node_make_failure(MarvoEnv_get_node_mgr(env), message, kind));
}

PslExpr psl_expr_make_number(MarvoEnv_ptr env, int value) {
  return make(KLASS_NUMERIC, psl_node_make_number(MarvoEnv_get_node_mgr(env), value));
}

PslExpr psl_expr_make_base_number(MarvoEnv_ptr env, const char* text) {
  psl_yyerror("based numeric literal \"%s\" is not supported.", text);
  ErrorMgr_marvo_exit(psl_env_errmgr(env), 1);
}

PslExpr psl_expr_make_real_number(MarvoEnv_ptr env, const char* text) {
  node_ptr s = reinterpret_cast<node_ptr>(UStringMgr_find_string(psl_env_strings(env), text));
  // The text is kept as written and not converted to a floating value.
  return make(KLASS_NUMERIC, build(env, TKREALNUMBER, s, Nil));
}

PslExpr psl_expr_make_word_number(MarvoEnv_ptr env, const char* text) {
  auto* words = MarvoEnv_get_word_number_mgr(env);
  const char* error = nullptr;
  WordNumber_ptr word = WordNumberMgr_parsed_string_to_word_number(words, text, &error);
  if (word == nullptr) {
    ErrorMgr_rpterr(psl_env_errmgr(env), "%s", error != nullptr ? error : "invalid word constant");
  }
  // The second character of the literal selects the token: "0sd8_5" has 's' there and gives
  // TKSWORDNUMBER, while "0ud8_5" gives TKUWORDNUMBER.
  const int token = text[1] == 's' ? TKSWORDNUMBER : TKUWORDNUMBER;
  return make(KLASS_WORD, build(env, token, reinterpret_cast<node_ptr>(word), Nil));
}

// Being Numeric, the infinite value passes as a bound in psl_expr_make_range.
PslExpr psl_expr_make_inf(MarvoEnv_ptr env) { return make(KLASS_NUMERIC, build(env, TKINF, Nil, Nil)); }

PslExpr psl_expr_make_boolean_type(MarvoEnv_ptr env) { return make(KLASS_NONE, build(env, TKBOOLEAN, Nil, Nil)); }

PslExpr psl_expr_make_range(MarvoEnv_ptr env, PslExpr low, PslExpr high) {
  // Identifiers are accepted as bounds beside numbers. No order between low and high is enforced
  // here.
  check(env, low, KLASS_NUMERIC);
  check(env, high, KLASS_NUMERIC);
  return make(KLASS_RANGE, build(env, TKRANGE, low.psl_node, high.psl_node));
}

// ---------------------------------------------------------------- conditionals

PslExpr psl_expr_make_case(MarvoEnv_ptr env, PslExpr cond, PslExpr value, PslExpr rest) {
  check(env, cond, KLASS_BOOLEAN);
  check(env, value, KLASS_NUM_BOOL_WORD);
  // The whole construct takes the klass of this branch's value; the klass of rest is neither
  // tested nor used. With a Word value and a Boolean rest, the result is a Word.
  return make(value.klass,
              psl_node_make_case(MarvoEnv_get_node_mgr(env), cond.psl_node, value.psl_node, rest.psl_node));
}

PslExpr psl_expr_make_ite(MarvoEnv_ptr env, PslExpr cond, PslExpr then, PslExpr els) {
  check(env, cond, KLASS_BOOLEAN);
  check(env, then, KLASS_NUM_BOOL_WORD);
  check(env, els, KLASS_NUM_BOOL_WORD);
  // Three operands go into two-child nodes: the condition and the then branch are paired under
  // TKCOLON on the left, and the else branch is on the right. The klass comes from the then branch
  // alone.
  return make(then.klass, build(env, TKITE, build(env, TKCOLON, cond.psl_node, then.psl_node), els.psl_node));
}

// ---------------------------------------------------------------- properties

PslExpr psl_expr_make_replicator(MarvoEnv_ptr env, int op, PslExpr id, PslExpr range, PslExpr value_set) {
  // The shape is op(id, TKIN(range, value_set)). The operands are not tested, and the klass lets
  // psl_expr_make_replicated_property recognise the result.
  return make(KLASS_REPLICATOR, build(env, op, id.psl_node, build(env, TKIN, range.psl_node, value_set.psl_node)));
}

PslExpr psl_expr_make_replicated_property(MarvoEnv_ptr env, PslExpr replicator, PslExpr property) {
  check_exact(env, replicator, KLASS_REPLICATOR);
  check(env, property, KLASS_PROPERTY);
  // Keeping the body's klass lets a replicated FL property still be used as an operand of FL
  // operators, and an OBE one of OBE operators.
  return make(property.klass, build(env, TKREPLPROP, replicator.psl_node, property.psl_node));
}

// A null when or condition means it was omitted, but property must not be null. Only the condition
// is tested, so the caller must have checked the property.
void psl_expr_make_extended_next_op(MarvoEnv_ptr env, int op, const PslExpr* property, const PslExpr* when,
                                    const PslExpr* condition, PslExpr* out) {
  if (condition != nullptr) check(env, *condition, KLASS_BOOLEAN);
  PslNode_ptr w = when != nullptr ? when->psl_node : Nil;
  PslNode_ptr c = condition != nullptr ? condition->psl_node : Nil;
  *out = make(property->klass, build(env, op, property->psl_node, build(env, TKCOLON, w, c)));
}

PslExpr psl_expr_make_suffix_implication_weak(MarvoEnv_ptr env, PslExpr sequence, int op, PslExpr property) {
  check(env, sequence, KLASS_SEQUENCE);
  check(env, property, KLASS_FL_PROPERTY);
  // The right child marks the strength: Nil here, a TKBANG node in the strong form. The left child
  // has the same TKCOLON pair in both, so a reader of the tree must look at the right one to tell
  // them apart.
  return make(KLASS_FL_PROPERTY, build(env, op, build(env, TKCOLON, sequence.psl_node, property.psl_node), Nil));
}

PslExpr psl_expr_make_suffix_implication_strong(MarvoEnv_ptr env, PslExpr sequence, int op, PslExpr property) {
  check(env, sequence, KLASS_SEQUENCE);
  check(env, property, KLASS_FL_PROPERTY);
  return make(KLASS_FL_PROPERTY,
              build(env, op, build(env, TKCOLON, sequence.psl_node, property.psl_node), build(env, TKBANG, Nil, Nil)));
}

PslExpr psl_expr_make_within(MarvoEnv_ptr env, int op, PslExpr first, PslExpr condition, PslExpr second) {
  check(env, first, KLASS_SEQUENCE);
  check(env, condition, KLASS_BOOLEAN);
  check(env, second, KLASS_SEQUENCE);
  // The condition travels with the first sequence under TKCOMMA, which leaves the right child for
  // the second sequence.
  return make(KLASS_FL_PROPERTY,
              build(env, op, build(env, TKCOMMA, first.psl_node, condition.psl_node), second.psl_node));
}

PslExpr psl_expr_make_whilenot(MarvoEnv_ptr env, int op, PslExpr condition, PslExpr sequence) {
  check(env, condition, KLASS_BOOLEAN);
  check(env, sequence, KLASS_SEQUENCE);
  return make(KLASS_FL_PROPERTY, build(env, op, condition.psl_node, sequence.psl_node));
}

PslExpr psl_expr_make_abort(MarvoEnv_ptr env, PslExpr property, PslExpr condition) {
  check(env, property, KLASS_FL_PROPERTY);
  check(env, condition, KLASS_BOOLEAN);
  return make(KLASS_FL_PROPERTY, build(env, TKABORT, property.psl_node, condition.psl_node));
}

PslExpr psl_expr_make_obe_unary(MarvoEnv_ptr env, int op, PslExpr operand) {
  // Plain Booleans and identifiers are accepted as the innermost operands, and the result klass
  // lets OBE operators nest.
  check(env, operand, KLASS_OBE_PROPERTY);
  return make(KLASS_OBE_PROPERTY, build(env, op, operand.psl_node, Nil));
}

PslExpr psl_expr_make_obe_binary(MarvoEnv_ptr env, PslExpr left, int op, PslExpr right) {
  check(env, left, KLASS_OBE_PROPERTY);
  check(env, right, KLASS_OBE_PROPERTY);
  return make(KLASS_OBE_PROPERTY, build(env, op, left.psl_node, right.psl_node));
}

// ---------------------------------------------------------------- SEREs

PslExpr psl_expr_make_sere(MarvoEnv_ptr env, PslExpr sequence) {
  check(env, sequence, KLASS_SEQUENCE);
  return make(KLASS_SEQUENCE, build(env, TKSERE, sequence.psl_node, Nil));
}

PslExpr psl_expr_make_sere_concat(MarvoEnv_ptr env, PslExpr left, PslExpr right) {
  check(env, left, KLASS_SEQUENCE);
  check(env, right, KLASS_SEQUENCE);
  return make(KLASS_SEQUENCE, build(env, TKSERECONCAT, left.psl_node, right.psl_node));
}

PslExpr psl_expr_make_sere_fusion(MarvoEnv_ptr env, PslExpr left, PslExpr right) {
  check(env, left, KLASS_SEQUENCE);
  check(env, right, KLASS_SEQUENCE);
  return make(KLASS_SEQUENCE, build(env, TKSEREFUSION, left.psl_node, right.psl_node));
}

PslExpr psl_expr_make_sere_compound_binary_op(MarvoEnv_ptr env, PslExpr left, int op, PslExpr right) {
  check(env, left, KLASS_SEQUENCE);
  check(env, right, KLASS_SEQUENCE);
  // The operator is converted here because this node is not made through build, which would
  // otherwise do it.
  return make(KLASS_SEQUENCE, psl_node_make_sere_compound(MarvoEnv_get_node_mgr(env), left.psl_node,
                                                          psl_conv_op(env, TOK2PSL, op), right.psl_node));
}

PslExpr psl_expr_make_repeated_sere(MarvoEnv_ptr env, int op, PslExpr sequence, PslExpr count) {
  // Both the sequence and the count may be omitted by passing the value of psl_expr_make_empty,
  // whose Nil node then goes into the tree unchanged. A count such as 3 or a range from 2 to 5
  // fits; a word does not.
  if (sequence.klass != KLASS_NONE) check(env, sequence, KLASS_SEQUENCE);
  if (count.klass != KLASS_NONE) check(env, count, KLASS_NUM_RANGE);
  // The repetition operator sits in an inner node around the sequence, and the count is the right
  // child of the outer one.
  return make(KLASS_SEQUENCE, build(env, TKSEREREPEATED, build(env, op, sequence.psl_node, Nil), count.psl_node));
}

// ---------------------------------------------------------------- lists and words

PslExpr psl_expr_make_cons(MarvoEnv_ptr env, PslExpr head, PslExpr tail) {
  // Elements of any klass may be put in a list. Their klasses are not kept, so a later builder
  // sees only that it has a List.
  return make(KLASS_LIST, psl_node_make_cons(MarvoEnv_get_node_mgr(env), head.psl_node, tail.psl_node));
}

PslExpr psl_expr_make_cons_new(MarvoEnv_ptr env, PslExpr head, PslExpr tail) {
  return make(KLASS_LIST, psl_node_make_cons_new(MarvoEnv_get_node_mgr(env), head.psl_node, tail.psl_node));
}

PslExpr psl_expr_make_concatenation(MarvoEnv_ptr env, PslExpr list) {
  check_exact(env, list, KLASS_LIST);
  return make(KLASS_LIST, build(env, TKCONCATENATION, list.psl_node, Nil));
}

PslExpr psl_expr_make_multiple_concatenation(MarvoEnv_ptr env, PslExpr count, PslExpr list) {
  check_exact(env, list, KLASS_LIST);
  // Same node as the plain concatenation, except that the right child holds the count instead of
  // Nil. The count is not tested here.
  return make(KLASS_LIST, build(env, TKCONCATENATION, list.psl_node, count.psl_node));
}

PslExpr psl_expr_make_bit_selection(MarvoEnv_ptr env, PslExpr word, PslExpr high, PslExpr low) {
  check(env, word, KLASS_WORD);
  check(env, high, KLASS_NUM_WORD);
  check(env, low, KLASS_NUM_WORD);
  // The two bounds share a TKCOLON node on the right. They are tested for klass only, not against
  // each other or the width of the word.
  return make(KLASS_WORD, build(env, TKSELECT, word.psl_node, build(env, TKCOLON, high.psl_node, low.psl_node)));
}

PslExpr psl_expr_make_word_concatenation(MarvoEnv_ptr env, PslExpr left, PslExpr right) {
  // The left operand must fit Word, while the right may also be a plain number. As the result is a
  // Word, it can be the left operand of the next concatenation in a chain.
  check(env, left, KLASS_WORD);
  check(env, right, KLASS_NUM_WORD);
  return make(KLASS_WORD, build(env, TKCONCATENATION, left.psl_node, right.psl_node));
}
