// The expressions of the CEGAR loop: the arity of the kinds it knows, the
// abstraction of properties into predicates and mirrors, the term builder
// of the abstract side, the predicates of refinement formulas and the
// concretisation of abstract expressions.
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeShape.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/cegar/cegar.h"

namespace {

// Translates expressions between the concrete and the abstract environment and collects predicates
// from formulas. Going to the abstract side, boolean structure is rebuilt node by node, while a
// node with a non-boolean argument becomes one predicate, represented by an abstract variable.
// Going back, that variable is replaced by its predicate. Both directions meet in the abstraction
// manager, which holds the registered predicates and mirrors, so an expression has to be
// abstracted before its variables can be mapped back. Arity and argument order come from the node
// shape table, and kinds outside the local list are reported.
bool is_identifier(int kind) { return kind == ARRAY || kind == ATOM || kind == DOT; }

// Nil and a failure count as boolean, so an absent argument or a missing branch does not by itself
// turn the enclosing expression into an atom. An expression for which the type checker gives no
// type counts as not boolean.
bool is_boolean(SymbTable_ptr st, node_ptr e) {
  if (e == Nil || node_get_type(e) == FAILURE) return true;
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil);
  return type != nullptr && SymbType_is_boolean(type);
}

[[noreturn]] void refuse_kind(MarvoEnv_ptr env, const char* where, node_ptr e) {
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s: the expression kind %d is not supported by the abstraction\n",
                  where, node_get_type(e));
}

}  // namespace

namespace {

// The kinds the abstraction takes apart into their arguments (the table of
// node shapes says how); any other is refused.
constexpr int kAbstractedKinds[] = {FAILURE,
                                    ARRAY,
                                    FALSE,
                                    TRUE,
                                    ATOM,
                                    NUMBER,
                                    DOT,
                                    BIT,
                                    NUMBER_UNSIGNED_WORD,
                                    NUMBER_SIGNED_WORD,
                                    NUMBER_FRAC,
                                    NUMBER_REAL,
                                    NUMBER_EXP,
                                    UWCONST,
                                    SWCONST,
                                    EBU,
                                    ABU,
                                    NOT,
                                    EX,
                                    AX,
                                    EF,
                                    AF,
                                    EG,
                                    AG,
                                    EBF,
                                    EBG,
                                    ABF,
                                    ABG,
                                    OP_NEXT,
                                    OP_GLOBAL,
                                    OP_FUTURE,
                                    OP_PREC,
                                    OP_NOTPRECNOT,
                                    OP_HISTORICAL,
                                    OP_ONCE,
                                    UMINUS,
                                    NEXT,
                                    SMALLINIT,
                                    CAST_BOOL,
                                    CAST_WORD1,
                                    CAST_SIGNED,
                                    CAST_UNSIGNED,
                                    WSIZEOF,
                                    CAST_TOINT,
                                    ATTIME,
                                    EU,
                                    AU,
                                    EQDEF,
                                    IMPLIES,
                                    IFF,
                                    OR,
                                    XOR,
                                    XNOR,
                                    AND,
                                    SINCE,
                                    UNTIL,
                                    EQUAL,
                                    NOTEQUAL,
                                    LT,
                                    GT,
                                    LE,
                                    GE,
                                    UNION,
                                    SETIN,
                                    MOD,
                                    PLUS,
                                    MINUS,
                                    TIMES,
                                    DIVIDE,
                                    LSHIFT,
                                    RSHIFT,
                                    LROTATE,
                                    RROTATE,
                                    CONCATENATION,
                                    EXTEND,
                                    WAREAD,
                                    WAWRITE,
                                    WRESIZE,
                                    CASE,
                                    IFTHENELSE,
                                    BIT_SELECTION,
                                    CONS};

bool abstracted(int kind) {
  for (int k : kAbstractedKinds) {
    if (k == kind) return true;
  }
  return false;
}

// The number of arguments of the kind; -1 for a list, -2 for a kind the
// abstraction does not take.
int kind_arity(int kind) { return abstracted(kind) ? Node_args_count(Node_kind_args(kind)) : -2; }

}  // namespace

// Only -2 is turned into a report; -1 goes back to the caller, who must expect it for lists.
int cegar_arity(MarvoEnv_ptr env, node_ptr e) {
  const int arity = kind_arity(node_get_type(e));
  if (arity == -2) refuse_kind(env, "arity", e);
  return arity;
}

std::vector<node_ptr> cegar_arguments(MarvoEnv_ptr env, node_ptr e) {
  (void)cegar_arity(env, e);  // refuses a kind the abstraction does not take
  switch (Node_kind_args(node_get_type(e))) {
    case NodeArgs::Leaf:
      return {};
    case NodeArgs::Unary:
      return {car(e)};
    case NodeArgs::Binary:
      return {car(e), cdr(e)};
    case NodeArgs::Selection:
      // The word is in car and the two bounds of the range are paired under cdr, so three
      // arguments come out of two nested nodes.
      return {car(e), car(cdr(e)), cdr(cdr(e))};
    case NodeArgs::Ite:
      // Condition and then-branch are paired under car and the else-branch is cdr. For a case on c
      // with p, otherwise q, the result is c, p, q.
      return {car(car(e)), cdr(car(e)), cdr(e)};
    case NodeArgs::List:
    case NodeArgs::None:
      break;
  }
  std::vector<node_ptr> out;
  // The walk ends at the first tail that is not a CONS node, and such a tail is not returned.
  for (node_ptr l = e; l != Nil && node_get_type(l) == CONS; l = cdr(l)) out.push_back(car(l));
  return out;
}

// Counterpart of cegar_arguments for one to three arguments: what that function flattens is nested
// again here. The case and bit selection kinds go through the expression manager because their
// arguments do not sit directly in car and cdr. Leaves and lists end in the report, since neither
// has a fixed argument to build from.
node_ptr make_term(MarvoEnv_ptr env, int kind, node_ptr a0, node_ptr a1, node_ptr a2) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  switch (kind) {
    case CASE:
    case IFTHENELSE:
      return ExprMgr_ite(em, a0, a1, a2, MarvoEnv_get_symb_table(env));
    case BIT_SELECTION:
      return ExprMgr_word_bit_select(em, a0, ExprMgr_range(em, a1, a2));
    default:
      break;
  }
  const int arity = kind_arity(kind);
  if (arity == 1) return NodeMgr_find_node(nodes, kind, a0, Nil);
  if (arity == 2) return NodeMgr_find_node(nodes, kind, a0, a1);
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "make_term: no term of kind %d can be built\n", kind);
}

// Descends as long as all arguments are boolean. For x < 3 & b, the conjunction is taken apart, b
// gets a mirror, and x < 3 becomes a single predicate because x is not boolean; b is handled
// first, as arguments are visited from the last.
node_ptr abstract_property(CegarCtx* ctx, node_ptr e) {
  MarvoEnv_ptr c = ctx->concrete;
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(c);
  SymbTable_ptr st = MarvoEnv_get_symb_table(c);
  const int kind = node_get_type(e);
  // A failure that closes a case does not get here, because the case is replaced by its
  // then-branch before its else-branch is visited.
  if (kind == FAILURE) {
    ErrorMgr_warning_failure_node(errmgr, e);
    ErrorMgr_marvo_exit(errmgr, 1);
  }
  // A case without a default stands for its only remaining value: the
  // failure of the missing branch has no abstract counterpart.
  if ((kind == CASE || kind == IFTHENELSE) && cdr(e) != Nil && node_get_type(cdr(e)) == FAILURE) {
    if (!ExprMgr_is_true(MarvoEnv_get_expr_mgr(c), car(car(e)))) {
      // The failure is a shared node: its line is the one it carries.
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(c), "at line %d CASE has no explicit default condition\n",
                            ErrorMgr_failure_get_lineno(errmgr, cdr(e)));
    }
    // With branches c1 : p and c2 : q and no default, the outer case keeps c1 and p, and the inner
    // one shrinks to q. The message appears unless c2 is literally true.
    return abstract_property(ctx, cdr(car(e)));
  }
  const int arity = cegar_arity(c, e);
  std::vector<node_ptr> args = cegar_arguments(c, e);
  bool atom = arity == 0;
  // One non-boolean argument is enough to make the whole node an atom.
  for (node_ptr a : args) atom = atom || !is_boolean(st, a);
  if (atom) {
    // Identifiers are carried over whole under their own name and registered once as mirrors, so
    // the index of an array is not abstracted separately.
    if (is_identifier(kind) || kind == BIT) {
      if (!AbstractionMgr_has_mirror(ctx->mgr, e)) AbstractionMgr_add_mirror(ctx->mgr, e);
      return E2E_port_node(c, ctx->abstract, e);
    }
    if (kind == TRUE || kind == FALSE) return E2E_port_node(c, ctx->abstract, e);
    // The normalised form is the key for the test, the registration and the lookup of the
    // variable. Using e itself in one of them could miss an entry stored under its normal form.
    node_ptr pred = MasterCompilePredicateNormaliser_normalise_expr(ctx->pn, e, true);
    if (!AbstractionMgr_has_predicate(ctx->mgr, pred)) AbstractionMgr_add_predicate(ctx->mgr, pred);
    return AbstractionMgr_get_abstract_variable(ctx->mgr, pred);
  }
  // Only a list whose elements are all boolean arrives here; one with a non-boolean element was
  // taken as a predicate above.
  if (arity < 0) {
    ErrorMgr_rpterr(errmgr, "abstract_property: a list of boolean expressions cannot be abstracted\n");
  }
  // From the last argument to the first, so that predicates are registered
  // in that order.
  std::vector<node_ptr> abs(args.size(), Nil);
  for (size_t i = args.size(); i-- > 0;) abs[i] = args[i] == Nil ? Nil : abstract_property(ctx, args[i]);
  // Padding to three lets the call below index every slot; make_term uses only as many as the kind
  // needs.
  abs.resize(3, Nil);
  return make_term(ctx->abstract, kind, abs[0], abs[1], abs[2]);
}

// Works from the arguments upwards and, unlike abstract_property, also looks below an atomic
// predicate. For (b ? 1 : 2) < x it appends b first and then the whole comparison, while the inner
// choice is skipped because it is a number. For x < 3 & !b it appends x < 3 and b, but neither the
// negation nor the conjunction.
void cegar_extract_predicates(SymbTable_ptr st, node_ptr e, NodeList_ptr list) {
  if (e == Nil) return;
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  std::vector<node_ptr> args = cegar_arguments(env, e);
  for (node_ptr a : args) cegar_extract_predicates(st, a, list);
  // A failure has to be excluded by name, since is_boolean accepts it and, having no arguments, it
  // would be listed as a predicate.
  if (node_get_type(e) == FAILURE || !is_boolean(st, e)) return;
  bool atomic = args.empty();
  for (node_ptr a : args) atomic = atomic || (a != Nil && !is_boolean(st, a));
  if (atomic) NodeList_append(list, e);
}

// The memo belongs to the caller and is keyed by abstract node. An entry is returned as first
// computed, so a memo must not be shared between different managers.
node_ptr cegar_concretization(AbstractionMgr_ptr mgr, hash_ptr memo, node_ptr a) {
  if (a == Nil) return Nil;
  auto hit = static_cast<node_ptr>(find_assoc(memo, a));
  if (hit != Nil) return hit;
  MarvoEnv_ptr c = AbstractionMgr_get_concrete_environment(mgr);
  MarvoEnv_ptr abs = AbstractionMgr_get_abstract_environment(mgr);
  node_ptr result = Nil;
  switch (node_get_type(a)) {
    case ARRAY:
    case ATOM:
    case DOT:
    case BIT: {
      node_ptr pred = AbstractionMgr_get_predicate(mgr, a);
      // A variable standing for a predicate expands to that predicate; any other identifier is a
      // mirror and is ported back under its own name.
      result = pred != Nil ? pred : E2E_port_node(abs, c, a);
      break;
    }
    case FAILURE:
    case TRUE:
    case FALSE:
      result = E2E_port_node(abs, c, a);
      break;
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case UWCONST:
    case SWCONST:
      // The report does not return, so constants never run on into the default branch.
      refuse_kind(c, "cegar_concretization", a);
    default: {
      // Recursion follows the raw car and cdr instead of the argument list, so the inner pairs of
      // a case are rebuilt like any other node and no arity is needed. The Nil cdr of a unary node
      // comes back as Nil.
      node_ptr right = cegar_concretization(mgr, memo, cdr(a));
      node_ptr left = cegar_concretization(mgr, memo, car(a));
      result = NodeMgr_find_node(MarvoEnv_get_node_mgr(c), node_get_type(a), left, right);
    }
  }
  // Stored for every kind, so a subexpression shared by several parents is translated once.
  insert_assoc(memo, a, result);
  return result;
}
