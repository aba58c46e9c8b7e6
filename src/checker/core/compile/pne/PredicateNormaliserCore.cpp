// The core rules of predicate normalisation and of collecting the
// predicates of a normalised expression.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/pne/PredicateNormaliser_private.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Rewrites expressions bottom-up so that cases rise above non-boolean operators, then collects the
// comparisons left as predicates. The normalising entry looks in the cache and on a miss lets
// PncRules switch on the node kind. Children come back through the same entry, or through the
// master if this walker does not handle them, and the parent is rebuilt by push_up where its type
// is not boolean. Collecting walks the normalised result from the boolean structure down to its
// comparisons and stops there. The cache, marks, divides and lifted tables persist between calls.
struct PncLineGuard {
  int saved;
  // Holds the global line number at -1 while nodes are built, and the destructor puts the old
  // value back on return. Guards nest, since each saves what it found.
  PncLineGuard() : saved(marvo_yylineno) { marvo_yylineno = -1; }
  ~PncLineGuard() { marvo_yylineno = saved; }
};

// A null type counts as not boolean, so callers can pass on a failed type lookup unchecked.
bool pnc_is_boolean(SymbType_ptr t) { return t != nullptr && SymbType_is_boolean(t); }
bool pnc_is_boolean_or_set(SymbType_ptr t) {
  return t != nullptr && (SymbType_is_boolean(t) || SymbType_get_tag(t) == TAG_BOOLEAN_SET);
}

// The kinds that may be built by the normaliser.
bool pnc_buildable(int k) {
  // A kind newly handed to find or push_up has to be covered here, or invalid_build stops the run
  // when its operands differ.
  return k == ATTIME || (k >= 133 && k <= 138) || k == ARRAY || (k >= 152 && k <= 158) || k == ATOM || k == NUMBER ||
         (k >= 168 && k <= 184) || (k >= 187 && k <= 214) || (k >= 222 && k <= 228) || (k >= 231 && k <= 237) ||
         (k >= 239 && k <= 245) || k == NFUNCTION || (k >= 252 && k <= 254) || k == CONST_ARRAY || k == TYPEOF ||
         k == CAST_TO_UNSIGNED_WORD;
}

// Bundles the arguments of one normalising step, so the rules need not pass them around. It is
// built on the stack for a cache miss and owns none of its pointers.
struct PncRules {
  PredicateNormaliserBase_ptr self;
  PredicateNormaliserSupport_ptr s;
  MarvoEnv_ptr env;
  ExprMgr_ptr em;
  NodeMgr_ptr nodes;

  // Recursion for subexpressions. It goes through the throw helper and not straight to normalise,
  // so that subresults are cached and other walkers get their turn.
  node_ptr N(node_ptr e, node_ptr ctx, bool expand) {
    return predicate_normaliser_base_throw_normalise_expr(self, s, e, ctx, expand);
  }
  // The result may be simplified, so it need not have the kind asked for; code that depends on the
  // kind has to test it again.
  node_ptr resolve(int kind, node_ptr a, node_ptr b) { return ExprMgr_resolve(em, s->st, kind, a, b); }
  node_ptr colon(node_ptr a, node_ptr b) { return NodeMgr_find_node(nodes, COLON, a, b); }
  SymbType_ptr type_of(node_ptr e, node_ptr ctx) { return TypeChecker_get_expression_type(s->checker, e, ctx); }

  [[noreturn]] void invalid_build(int kind, node_ptr l, node_ptr r) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    StreamMgr_nprint_error(streams, MarvoEnv_get_sexp_printer(env), "%N", NodeMgr_find_node(nodes, kind, l, r));
    error_unreachable_code();
  }
  [[noreturn]] void unknown(node_ptr e) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    StreamMgr_nprint_error(streams, MarvoEnv_get_sexp_printer(env), "%N", e);
    StreamMgr_print_error(streams, "unknown token = %d\n", node_get_type(e));
    error_unreachable_code();
  }

  // Built without pushing.
  node_ptr find(int kind, node_ptr l, node_ptr r) {
    if (l != r && !pnc_buildable(kind)) invalid_build(kind, l, r);
    return resolve(kind, l, r);
  }
  // Tests the exact shape that push_up takes apart: a CASE whose head is a COLON of condition and
  // value. IFTHENELSE does not count, but normalise has already rebuilt it as CASE.
  static bool is_case(node_ptr n) {
    return n != Nil && node_get_type(n) == CASE && car(n) != Nil && node_get_type(car(n)) == COLON;
  }
  // Whether e divides (or takes a remainder) by something that is no
  // number.
  bool divides(node_ptr e) {
    if (e == Nil || node_is_leaf(e) || Node_is_symbol(e)) return false;
    // 0 means not computed yet, 1 no and 2 yes. Without this table a shared subexpression would be
    // searched again on each path that leads to it.
    const auto known = reinterpret_cast<intptr_t>(find_assoc(s->divides, e));
    if (known != 0) return known == 2;
    const int kind = node_get_type(e);
    // Words divide bit by bit, each bit its own case over the divisor.
    bool here = (kind == DIVIDE || kind == MOD) && cdr(e) != Nil && !node_is_leaf(cdr(e));
    if (here) {
      // Operands are normalised by now, with their names resolved, so the Nil context is enough.
      SymbType_ptr t = type_of(cdr(e), Nil);
      here = !(t != nullptr && SymbType_is_word(t));
    }
    // A case's conditions are read where they stand whether it is lifted
    // or not: only its values count.
    if (is_case(e)) {
      // For integers, c ? x / (y + 1) : 0 answers yes through its first value, while (x / (y + 1)
      // = 1) ? 2 : 3 answers no because the division sits in the condition.
      const bool out = divides(cdr(car(e))) || divides(cdr(e));
      insert_assoc(s->divides, e, reinterpret_cast<void*>(static_cast<intptr_t>(out ? 2 : 1)));
      return out;
    }
    const bool out = here || divides(car(e)) || divides(cdr(e));
    insert_assoc(s->divides, e, reinterpret_cast<void*>(static_cast<intptr_t>(out ? 2 : 1)));
    return out;
  }
  // Whether kind reads its right operand as a divisor or an amount, which
  // has values where a case over it has none of its own.
  static bool bounds_right(int kind) {
    return kind == DIVIDE || kind == MOD || kind == LSHIFT || kind == RSHIFT || kind == LROTATE || kind == RROTATE;
  }
  // kind(l, r) with the case expressions of l, then of r, lifted above it.
  // A case whose branches divide by a variable stays where it is: lifted,
  // each branch would be read on its own, also where its divisor is 0 and
  // the branch is not taken. So does a case that is a divisor or a shift
  // amount: lifted over a case it was combined with, it has branches no
  // value takes (b ? 1 : -1 times itself has the branch 1 * -1 under b),
  // whose divisors may be 0 and amounts out of range.
  node_ptr push_up(int kind, node_ptr l, node_ptr r) {
    if ((is_case(l) && divides(l)) || (is_case(r) && divides(r))) return find(kind, l, r);
    // x / (b ? 2 : 3) stays as it is. For (c ? x : y) / (b ? 2 : 3) the left case is lifted first,
    // and the inner calls then stop here: c ? x / (b ? 2 : 3) : y / (b ? 2 : 3).
    if (is_case(r) && bounds_right(kind) && !is_case(l)) return find(kind, l, r);
    if (!is_case(l) && !is_case(r)) return find(kind, l, r);
    // The operands are found nodes, shared wherever they recur: a lifting
    // is made once per pair of them, and costs the size of the lifted
    // cases as a graph, not as a tree of all their paths.
    node_ptr key = NodeMgr_find_node(nodes, kind, l, r);
    if (node_ptr known = static_cast<node_ptr>(find_assoc(s->lifted, key)); known != Nil) return known;
    node_ptr out;
    // The left case goes first, the right one within its branches. (c ? 1 : 2) + (d ? 10 : 20)
    // becomes c ? (d ? 1 + 10 : 1 + 20) : (d ? 2 + 10 : 2 + 20), before any folding of constants.
    if (is_case(l)) {
      node_ptr c = car(car(l)), v = cdr(car(l)), rest = cdr(l);
      // Under next, init and at-time the condition moves under the operator too.
      if (kind == NEXT || kind == SMALLINIT || kind == ATTIME) c = resolve(kind, c, r);
      // FAILURE ends a case that has no default and is no value, so the operator is not applied to
      // it. Another rest is pushed in turn, which handles chains of cases.
      node_ptr rest2 = node_get_type(rest) == FAILURE ? rest : push_up(kind, rest, r);
      out = resolve(CASE, colon(c, push_up(kind, v, r)), rest2);
    } else {
      node_ptr c = car(car(r)), v = cdr(car(r)), rest = cdr(r);
      node_ptr rest2 = node_get_type(rest) == FAILURE ? rest : push_up(kind, l, rest);
      out = resolve(CASE, colon(c, push_up(kind, l, v)), rest2);
    }
    insert_assoc(s->lifted, key, out);
    return out;
  }

  // Boolean in type and not a number or mod below one next or init.
  bool true_boolean(node_ptr e) {
    if (e == Nil || !pnc_is_boolean(type_of(e, Nil))) return false;
    node_ptr inner = e;
    // Looks through one operator, so that next of a number typed as boolean is treated like the
    // number itself and is not turned into a case.
    if (node_get_type(inner) == NEXT || node_get_type(inner) == INIT) inner = car(inner);
    return inner == Nil || (node_get_type(inner) != NUMBER && node_get_type(inner) != MOD);
  }
  // Asks for e ? TRUE : FALSE, which makes the boolean the condition of a case that push_up can
  // lift. The constants come back unchanged.
  node_ptr bool_to_int(node_ptr e) {
    const int k = node_get_type(e);
    if (k == TRUE || k == FALSE) return e;
    return resolve(CASE, colon(e, ExprMgr_true(em)), ExprMgr_false(em));
  }
  // The word has width 1, so v has to be 0 or 1. The node holds a pointer to the word number in
  // its left field.
  node_ptr word1(uint64_t v) {
    WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(env);
    return NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                             reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, v, 1)), Nil);
  }
  // A boolean b turns into b ? 1 : 0 with one-bit words as values. TRUE, FALSE and the numbers 1
  // and 0 give the word directly, without a case.
  node_ptr bool_to_word1(node_ptr e) {
    const int k = node_get_type(e);
    if (k == TRUE || (k == NUMBER && NODE_TO_INT(car(e)) == 1)) return word1(1);
    if (k == FALSE || (k == NUMBER && NODE_TO_INT(car(e)) == 0)) return word1(0);
    return resolve(CASE, colon(e, word1(1)), word1(0));
  }
  node_ptr int_if_bool(node_ptr e) { return true_boolean(e) ? bool_to_int(e) : e; }

  // Variables, constants and functions end the search with their resolved name; defines and
  // parameters lead on to another expression. A symbol of no such sort is an internal error, as
  // names are expected to be declared by now.
  node_ptr name_rule(node_ptr e, node_ptr ctx, bool expand, ResolveSymbol_ptr rs, bool array_node, SymbType_ptr t) {
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (ResolveSymbol_is_var(rs) || ResolveSymbol_is_constant(rs) || ResolveSymbol_is_function(rs)) return name;
    if (ResolveSymbol_is_define(rs)) {
      if (!expand) return name;
      // The body is stored flattened, so it needs no context. Defines inside it are expanded by
      // the same recursion.
      node_ptr body = N(SymbTable_get_define_flatten_body(s->st, name), Nil, true);
      // An array element whose own type is not boolean can still have a boolean body. It is made a
      // case so that it fits where a non-boolean value is expected.
      if (array_node && !pnc_is_boolean(t) && true_boolean(body)) return bool_to_int(body);
      return body;
    }
    if (ResolveSymbol_is_parameter(rs)) {
      // The actual parameter was written where the module was instantiated, so its names are
      // looked up in that context and not in ctx.
      return N(SymbTable_get_actual_parameter(s->st, name), SymbTable_get_actual_parameter_context(s->st, name),
               expand);
    }
    char* text = sprint_node(MarvoEnv_get_wff_printer(env), e);
    (void)ctx;
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Symbol is unexpectedly undefined: %s", text);
  }

  node_ptr normalise(node_ptr e, node_ptr ctx, bool expand) {
    const int kind = node_get_type(e);
    // The type is taken from e as written, before its children change. It decides between the two
    // ways to rebuild: a boolean operator keeps cases beneath it, another one has them lifted.
    SymbType_ptr t = type_of(e, ctx);
    const bool tb = pnc_is_boolean(t);
    // A missing operand stays Nil without a call.
    auto n = [&](node_ptr x) { return x == Nil ? Nil : N(x, ctx, expand); };
    switch (kind) {
      case FAILURE:
      case TWODOTS:
      case FALSE:
      case TRUE:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
        return resolve(kind, car(e), cdr(e));
      case ITYPE:
      case WORDARRAY_TYPE:
      case INTARRAY_TYPE:
        return e;
      case CONTEXT:
        // The inner context is joined to the outer one, and the body is then normalised under the
        // combined name prefix.
        return N(cdr(e), CompileFlatten_concat_contexts(env, ctx, car(e)), expand);
      case ATOM:
      case DOT:
      case BIT:
        return name_rule(e, ctx, expand, SymbTable_resolve_symbol(s->st, e, ctx), false, t);
      case ARRAY: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(s->st, e, ctx);
        // An array expression that names no symbol is flattened under ctx. Its names are complete
        // after that, hence the Nil context.
        if (ResolveSymbol_is_undefined(rs)) return N(Compile_FlattenSexp(s->st, e, ctx), Nil, expand);
        return name_rule(e, ctx, expand, rs, true, t);
      }
      case CASE:
      case IFTHENELSE:
        // Both kinds are rebuilt as CASE, the form is_case recognises. A FAILURE in last place
        // passes through its own rule above.
        return resolve(CASE, colon(n(car(car(e))), n(cdr(car(e)))), n(cdr(e)));
      case CONS: {
        node_ptr l = n(car(e));
        // A list is read as a conjunction whose end counts as TRUE: the list p, q becomes p AND (q
        // AND TRUE), before simplification.
        node_ptr r = cdr(e) == Nil ? ExprMgr_true(em) : n(cdr(e));
        return tb ? find(AND, l, r) : push_up(AND, l, r);
      }
      case EU:
      case AU:
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
      case SINCE:
      case UNTIL: {
        node_ptr l = n(car(e)), r = n(cdr(e));
        // A case under a boolean operator has boolean branches and may stay there. The same
        // operators over words are not boolean, so their cases have to rise.
        return tb ? find(kind, l, r) : push_up(kind, l, r);
      }
      case ATTIME: {
        node_ptr l = n(car(e)), r = NodeMgr_find_atom(nodes, cdr(e));
        return tb ? resolve(kind, l, r) : push_up(kind, l, r);
      }
      case EBU:
      case ABU:
      case NOT:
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
      case UMINUS:
      case NEXT:
      case SMALLINIT:
      case FLOOR:
      case TYPEOF: {
        // The second field is not normalised as an expression; it is just exchanged for its shared
        // node.
        node_ptr l = n(car(e)), r = NodeMgr_find_atom(nodes, cdr(e));
        if (tb) return resolve(kind, l, r);
        // Minus on a boolean needs a number, so the boolean becomes a case first and the minus
        // then moves into its branches.
        if (kind == UMINUS) l = int_if_bool(l);
        return push_up(kind, l, r);
      }
      case EQDEF:
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case SETIN: {
        // Types are read from the operands as written, since normalising may replace a boolean by
        // a case.
        SymbType_ptr t1 = type_of(car(e), ctx), t2 = type_of(cdr(e), ctx);
        node_ptr l = n(car(e)), r = n(cdr(e));
        // An assignment rebuilt keeps its line, as the machine's own does
        // (a node made before, without one, takes it): the encodings tell
        // a value out of range at it.
        auto lined = [&](node_ptr out) {
          // A shared node that already has a line above 0 keeps it, so the first assignment to set
          // one wins.
          if (kind == EQDEF && node_get_type(out) == EQDEF && node_get_lineno(out) <= 0 && node_get_lineno(e) > 0) {
            node_set_lineno(out, node_get_lineno(e));
          }
          return out;
        };
        const bool same_arrays = t1 != nullptr && t2 != nullptr &&
                                 ((SymbType_is_intarray(t1) && SymbType_is_intarray(t2)) ||
                                  (SymbType_is_wordarray(t1) && SymbType_is_wordarray(t2)));
        // Comparisons of booleans are ordinary boolean structure, and arrays are compared whole,
        // so neither has its cases lifted.
        if ((pnc_is_boolean_or_set(t1) && pnc_is_boolean_or_set(t2)) || same_arrays) return lined(find(kind, l, r));
        // The one-bit word is cast to boolean, so both sides have the same type: b = w becomes b =
        // bool(w). The next test does the same with the sides swapped.
        if (pnc_is_boolean(t1) && t2 != nullptr && SymbType_is_word_1(t2)) {
          return lined(find(kind, l, resolve(CAST_BOOL, r, Nil)));
        }
        if (t1 != nullptr && SymbType_is_word_1(t1) && pnc_is_boolean(t2)) {
          return lined(find(kind, resolve(CAST_BOOL, l, Nil), r));
        }
        int k = kind;
        // A boolean assigned an integer value or set is built as a membership, so EQDEF becomes
        // SETIN here.
        if (kind == EQDEF && pnc_is_boolean(t1) && t2 != nullptr &&
            (SymbType_is_integer(t2) || SymbType_is_pure_int_enum(t2) || SymbType_get_tag(t2) == TAG_INTEGER_SET)) {
          k = SETIN;
        }
        // This step creates the predicates: (c ? 1 : 2) = x becomes c ? 1 = x : 2 = x, with two
        // plain comparisons below the case.
        return lined(push_up(k, int_if_bool(l), int_if_bool(r)));
      }
      case MOD:
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE:
      case LSHIFT:
      case RSHIFT:
      case CAST_SIGNED:
      case CAST_UNSIGNED:
      case EXTEND:
      case WAREAD:
      case CONST_ARRAY:
      case CAST_TO_UNSIGNED_WORD:
      case UNION: {
        node_ptr l = int_if_bool(n(car(e)));
        node_ptr r = cdr(e) == Nil ? Nil : int_if_bool(n(cdr(e)));
        return push_up(kind, l, r);
      }
      case WAWRITE: {
        node_ptr a = int_if_bool(n(car(e)));
        node_ptr i = int_if_bool(n(car(cdr(e))));
        node_ptr v = int_if_bool(n(cdr(cdr(e))));
        // A write holds its index and value in an inner WAWRITE node on the right. Lifting out of
        // that pair first lets the outer call carry the case on: writing v at index c ? 1 : 2
        // gives c ? (write v at 1) : (write v at 2).
        return push_up(WAWRITE, a, push_up(WAWRITE, i, v));
      }
      case CONCATENATION: {
        node_ptr l = n(car(e)), r = n(cdr(e));
        // Concatenation joins words, so a boolean operand becomes a one-bit word. The type comes
        // from the original operand, because the normalised one may already be a case.
        if (pnc_is_boolean(type_of(car(e), ctx))) l = bool_to_word1(l);
        if (pnc_is_boolean(type_of(cdr(e), ctx))) r = bool_to_word1(r);
        return push_up(kind, l, r);
      }
      case CAST_BOOL:
      case CAST_TOINT:
        return push_up(kind, n(car(e)), Nil);
      case CAST_WORD1:
        return bool_to_word1(n(car(e)));
      case BIT_SELECTION:
        // The bounds are expanded even when the caller keeps defines, so that they do not stay
        // hidden behind a name. The COLON is taken apart here and rebuilt, which is why the COLON
        // rule below must not be reached.
        return push_up(BIT_SELECTION, n(car(e)), colon(N(car(cdr(e)), ctx, true), N(cdr(cdr(e)), ctx, true)));
      case WRESIZE:
        return push_up(WRESIZE, n(car(e)), n(cdr(e)));
      case WSIZEOF:
        // Relies on flattening to replace the node: a WSIZEOF handed back unchanged would return
        // to this rule without end.
        return N(Compile_FlattenSexp(s->st, e, ctx), Nil, false);
      case UWCONST:
      case SWCONST:
        return resolve(kind, n(car(e)), n(cdr(e)));
      case NFUNCTION: {
        node_ptr args = Nil;
        // Arguments are added at the front, so the list comes out backwards and is reversed below.
        // Cases inside arguments stay there and are not lifted above the call.
        for (node_ptr l = cdr(e); l != Nil; l = cdr(l)) args = NodeMgr_cons(nodes, n(car(l)), args);
        args = reverse(args);
        return ExprMgr_function(em, car(e), args);
      }
      case COUNT: {
        node_ptr items = Nil;
        for (node_ptr l = car(e); l != Nil; l = cdr(l)) {
          items = NodeMgr_cons(nodes, NodeMgr_find_atom(nodes, n(car(l))), items);
        }
        // The operand is a list and not a case, so push_up builds the node directly and cases
        // inside the items stay where they are.
        return push_up(COUNT, reverse(items), Nil);
      }
      case COLON:
        error_unreachable_code();
      default:
        unknown(e);
    }
  }
};

}  // namespace

// The cached entry point. Nil is answered before the guard and the lookup, which fits the
// registration below as a walker that accepts Nil.
node_ptr predicate_normaliser_core_normalise_expr(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr s,
                                                  node_ptr e, node_ptr ctx, bool expand) {
  if (e == Nil) return Nil;
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  PncLineGuard line;
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  // The two kinds are used as tags to keep expanded and unexpanded results apart; no formula is
  // meant. The context is part of the key because the same name can stand for different symbols in
  // different contexts.
  node_ptr key = NodeMgr_find_node(nodes, expand ? EU : CONTEXT, ctx, e);
  node_ptr hit = static_cast<node_ptr>(find_assoc(s->cache, key));
  if (hit != Nil) return hit;
  PncRules rules{self, s, env, MarvoEnv_get_expr_mgr(env), nodes};
  node_ptr result = rules.normalise(e, ctx, expand);
  // Stored once the children are done, so they have their own entries by now and an expression
  // that shares them does not repeat the work.
  insert_assoc(s->cache, key, result);
  return result;
}

// Works from the Nil context with defines expanded. The result is wrapped in a SPEC node for the
// type checker, but returned without that wrapper.
node_ptr predicate_normaliser_core_normalise_specification(PredicateNormaliserBase_ptr self,
                                                           PredicateNormaliserSupport_ptr s, node_ptr spec) {
  PncLineGuard line;
  node_ptr result = predicate_normaliser_core_normalise_expr(self, s, spec, Nil, true);
  NodeMgr_ptr nodes = node_env_node_mgr(EnvObject_get_environment(ENV_OBJECT(self)));
  (void)TypeChecker_is_specification_wellformed(s->checker, NodeMgr_find_node(nodes, SPEC, result, Nil));
  return result;
}

void predicate_normaliser_core_get_predicates_only(PredicateNormaliserBase_ptr self, PredicateNormaliserSupport_ptr s,
                                                   Set_t* set_ptr, node_ptr e) {
  // A marked node contributes nothing more, which keeps the walk proportional to the shared graph
  // and not to its paths.
  if (e == Nil || find_assoc(s->marks, e) != nullptr) return;
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  auto walk = [&](node_ptr x) { predicate_normaliser_base_throw_get_predicates_only(self, s, set_ptr, x); };
  // The node to be marked at the end; the CAST_BOOL rule replaces it.
  node_ptr mark = e;
  switch (node_get_type(e)) {
    case FAILURE:
    case FALSE:
    case TRUE:
      return;
    case EBU:
    case ABU:
    case NOT:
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
    case NEXT:
    case SMALLINIT:
      // The walk follows the operand alone; bounds in the second field hold no predicates.
      walk(car(e));
      break;
    // A boolean variable is a leaf already and adds no predicate. The type checker is merely asked
    // for its type.
    case ARRAY:
    case ATOM:
    case DOT:
      (void)TypeChecker_get_expression_type(s->checker, e, Nil);
      break;
    case EQDEF:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN: {
      SymbType_ptr t1 = TypeChecker_get_expression_type(s->checker, car(e), Nil);
      SymbType_ptr t2 = TypeChecker_get_expression_type(s->checker, cdr(e), Nil);
      // (x = 1) = (y < 2) compares booleans, so the walk goes on and finds x = 1 and y < 2. x + 1
      // = y compares numbers and goes into the set whole, without a look at its operands.
      if (pnc_is_boolean(t1) && pnc_is_boolean_or_set(t2)) {
        walk(car(e));
        walk(cdr(e));
      } else if (!Set_IsMember(*set_ptr, e)) {
        *set_ptr = Set_AddMember(*set_ptr, e);
      }
      break;
    }
    case EU:
    case AU:
    case CONS:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case SINCE:
    case UNTIL:
    case UNION:
      walk(car(e));
      walk(cdr(e));
      break;
    case CASE:
      // The condition is walked as well as the value, so (y < 3) ? 1 = x : 2 = x yields three
      // predicates. A closing FAILURE is skipped, as it is no expression.
      walk(car(car(e)));
      walk(cdr(car(e)));
      if (node_get_type(cdr(e)) != FAILURE) walk(cdr(e));
      break;
    case CAST_BOOL: {
      WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(env);
      NodeMgr_ptr nodes = node_env_node_mgr(env);
      node_ptr one =
          NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                            reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, 1, 1)), Nil);
      // bool(w) is no comparison itself, so its predicate is written as w = 1 over one-bit words.
      // Marking that equality keeps a later walk from handling it again where it occurs in its own
      // right.
      mark = ExprMgr_resolve(MarvoEnv_get_expr_mgr(env), s->st, EQUAL, car(e), one);
      *set_ptr = Set_AddMember(*set_ptr, mark);
      break;
    }
    // These kinds give non-boolean values and belong below a comparison, where the walk does not
    // go. Reaching one means the expression was not boolean or not normalised.
    case NUMBER:
    case CONTEXT:
    case TWODOTS:
    case COLON:
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case LSHIFT:
    case RSHIFT:
    case BIT_SELECTION:
    case CONCATENATION:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case EXTEND:
    case WAREAD:
    case WAWRITE:
    case UWCONST:
    case SWCONST:
    case WRESIZE:
    case WSIZEOF:
    case CAST_TOINT:
    case COUNT:
    case CONST_ARRAY:
    case TYPEOF:
    case CAST_TO_UNSIGNED_WORD:
      error_unreachable_code();
    default: {
      StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
      StreamMgr_nprint_error(streams, MarvoEnv_get_sexp_printer(env), "%N", e);
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "unknown kind of an expression (see above)");
    }
  }
  // Stored after the children have been walked. The value is irrelevant as long as it is not null,
  // since the entry test checks for null.
  insert_assoc(s->marks, mark, reinterpret_cast<void*>(1));
}

namespace {

void pnc_finalize(Object_ptr object, void*) {
  PredicateNormaliserBase_ptr self = reinterpret_cast<PredicateNormaliserBase_ptr>(object);
  predicate_normaliser_base_deinit(self);
  MMfree(self);
}

}  // namespace

PredicateNormaliserCore_ptr PredicateNormaliserCore_create(MarvoEnv_ptr env, const char* name) {
  PredicateNormaliserCore_ptr self =
      static_cast<PredicateNormaliserCore_ptr>(MMalloc(sizeof(PredicateNormaliserCore_TAG)));
  // The cast needs the core struct to begin with its base part. The allocation uses the size of
  // the core struct, so the base create function cannot be used here.
  PredicateNormaliserBase_ptr base = reinterpret_cast<PredicateNormaliserBase_ptr>(self);
  // Claims 168 kinds from the first core kind on, and Nil as well. Kinds outside that range go to
  // the master.
  predicate_normaliser_base_init(base, env, name, NODE_CORE_KIND_FIRST, 168, true);
  // Has to follow the base init, which would otherwise overwrite these four pointers with the base
  // finalizer and the rules that stop with an error.
  OBJECT(self)->finalize = pnc_finalize;
  base->normalise_expr = predicate_normaliser_core_normalise_expr;
  base->normalise_specification = predicate_normaliser_core_normalise_specification;
  base->get_predicates_only = predicate_normaliser_core_get_predicates_only;
  return self;
}

void PredicateNormaliserCore_destroy(PredicateNormaliserCore_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
