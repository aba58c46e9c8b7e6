// The core flattener: names, operators, words, casts and properties of the
// model language (kinds 100 to 267); arrays are in FlattenerCoreArrays.cpp.
#include <climits>
#include <cstdint>
#include <cstdio>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/flattening/FlattenerCore_int.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/utils.h"

// ---------------------------------------------------------------- call

FlattenerCall::FlattenerCall(FlattenerBase_ptr walker, SymbTable_ptr table, hash_ptr define_cache,
                             MasterCompileFlattener_def_mode def_mode)
    : self(walker), st(table), cache(define_cache), mode(def_mode) {
  env = SymbTable_get_environment(table);
  nodes = node_env_node_mgr(env);
  errmgr = MarvoEnv_get_error_mgr(env);
  em = MarvoEnv_get_expr_mgr(env);
}

// The sign of value only picks how the number is built; is_signed alone picks the node kind. So
// uwconst(-1, 8) builds its number from a negative value and still yields an unsigned word node.
node_ptr FlattenerCall::word(bool is_signed, int64_t value, int width) const {
  WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(env);
  WordNumber_ptr w = value < 0 ? WordNumberMgr_signed_integer_to_word_number(words, value, width)
                               : WordNumberMgr_integer_to_word_number(words, (uint64_t)value, width);
  return find(is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, (node_ptr)w);
}

SymbType_ptr FlattenerCall::type_of(node_ptr e, node_ptr ctx) const {
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, ctx);
}

// Definitions are expanded by the master, under the cache this call was given. The mode is a
// parameter of its own, so a caller can ask for another one than the call's.
node_ptr FlattenerCall::definition(node_ptr name, MasterCompileFlattener_def_mode m) const {
  MasterNodeWalker_ptr master = NODE_WALKER(self)->master;
  if (master == nullptr) {
    ErrorMgr_internal_error(errmgr, "Flattener '%s' has no master to ask for definitions\n",
                            NodeWalker_get_name(NODE_WALKER(self)));
  }
  return master_compile_flattener_get_definition(MASTER_COMPILE_FLATTENER(master), st, cache, name, m);
}

bool FlattenerCall::expand_wordarrays() const {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  // Without an options handler word arrays are not expanded.
  return opts != nullptr && opt_expand_wordarrays(opts);
}

// Makes a node that carries the failure instead of raising a report, so flattening goes on. It
// takes its line from marvo_yylineno, which LineGuard has set to the node being flattened.
node_ptr FlattenerCall::out_of_range() const {
  return ErrorMgr_failure_make(errmgr, "array access out of bounds", FAILURE_ARRAY_OUT_OF_BOUNDS, marvo_yylineno);
}

namespace {

// The parser's line follows the node being flattened, so that a report
// below names its source line; a report unwinds through here as an
// exception and the line is put back all the same.
class LineGuard {
 public:
  // n must not be Nil. Guards nest with the recursion: each saves the line of the enclosing node,
  // so once an operand is done, a report about its parent names the parent's line again.
  explicit LineGuard(node_ptr n) : saved_(marvo_yylineno) { marvo_yylineno = node_get_lineno(n); }
  ~LineGuard() { marvo_yylineno = saved_; }
  LineGuard(const LineGuard&) = delete;
  LineGuard& operator=(const LineGuard&) = delete;

 private:
  int saved_;
};

// text is printed only when n is Nil, with a default message if it is null too; otherwise the node
// and its kind are printed and text is ignored. The flattener's default case relies on this not
// returning, as it has no value to give.
[[noreturn]] void exit_with_message(const FlattenerCall& c, const char* text, node_ptr n, int kind) {
  std::FILE* err = node_env_error_file(node_env_stream_mgr(c.env));
  if (n == Nil) {
    std::fprintf(err, "%s", text != nullptr ? text : "flattener_core_flatten: unhandled empty node\n");
  } else {
    std::fprintf(err, "flattener_core_flatten: unhandled node ");
    print_node(MarvoEnv_get_wff_printer(c.env), err, n);
    std::fprintf(err, " (of type %d)\n", kind);
  }
  ErrorMgr_marvo_exit(c.errmgr, 1);
}

node_ptr flatten_name(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, expr, ctx);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  // The check comes before the name is used: an unresolved or ambiguous name must not reach the
  // definition lookup below.
  if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, c.env);
  // A constant written as a plain atom stands for itself and has no definition to expand. A
  // constant with a DOT name goes on to the definition lookup.
  if (node_get_type(expr) == ATOM && ResolveSymbol_is_constant(rs)) return name;
  if (ResolveSymbol_is_parameter(rs)) {
    // The actual goes through the flattener again, so a formal bound to another name or to an
    // expression ends up as that expression flattened.
    return c.flat(SymbTable_get_flatten_actual_parameter(c.st, name), ctx);
  }
  return c.definition(name, c.mode);
}

node_ptr flatten_function(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  node_ptr args = c.flat(cdr(expr), ctx);
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, car(expr), ctx);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  // The callee may itself be a formal parameter. The node must carry the function's own name, so
  // the actual is flattened and then resolved once more, with no context because it is already a
  // full name.
  if (ResolveSymbol_is_parameter(rs)) {
    node_ptr actual = c.flat(SymbTable_get_actual_parameter(c.st, name), ctx);
    name = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(c.st, actual, Nil));
  }
  return c.fresh(NFUNCTION, name, args);
}

// Turns the operator into a sum of casts, each new argument going in front: count(a, b, c) becomes
// toint(c) + (toint(b) + toint(a)). Each argument is checked to be boolean before it is flattened,
// so the report shows it as written. An empty list gives Nil.
node_ptr flatten_count(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  node_ptr sum = Nil;
  for (node_ptr l = car(expr); l != Nil; l = cdr(l)) {
    node_ptr arg = car(l);
    if (!SymbType_is_boolean(c.type_of(arg, ctx))) ErrorMgr_error_invalid_count_operator(c.errmgr, arg);
    // For a boolean argument the cast rule turns this into "1 if true, else 0", so the sum counts
    // the true arguments.
    node_ptr cast = c.flat(c.fresh(CAST_TOINT, arg), ctx);
    sum = sum == Nil ? cast : c.fresh(PLUS, cast, sum);
  }
  return sum;
}

bool integer_like(SymbType_ptr t) { return SymbType_is_infinite_precision(t) || SymbType_is_pure_int_enum(t); }

node_ptr flatten_cast_bool(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  node_ptr operand = c.flat(car(expr), ctx);
  SymbType_ptr t = c.type_of(operand);
  if (SymbType_is_boolean(t)) return operand;
  // The zero must have the operand's own type for the comparison to be well typed: the integer 0,
  // or the one-bit unsigned word 0.
  node_ptr zero;
  if (integer_like(t)) {
    zero = c.number(0);
  } else if (SymbType_is_word_1(t)) {
    zero = c.word(false, 0, 1);
  } else {
    ErrorMgr_error_invalid_bool_cast(c.errmgr, expr);
  }
  // Reads as: case operand = 0 : FALSE; otherwise TRUE. An operand of 0 gives FALSE, and 5 or -1
  // gives TRUE.
  return c.fresh(CASE, c.fresh(COLON, c.fresh(EQUAL, operand, zero), ExprMgr_false(c.em)), ExprMgr_true(c.em));
}

node_ptr flatten_cast_toint(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  node_ptr operand = c.flat(car(expr), ctx);
  SymbType_ptr t = c.type_of(operand);
  if (integer_like(t)) return operand;
  if (SymbType_is_boolean(t)) {
    return c.fresh(IFTHENELSE, c.fresh(COLON, operand, c.number(1)), c.number(0));
  }
  // The cast stays in the result only for words; integers and booleans are rewritten without it.
  if (SymbType_is_word(t)) return c.fresh(CAST_TOINT, operand);
  ErrorMgr_error_invalid_toint_cast(c.errmgr, expr);
}

node_ptr flatten_extend_resize(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  node_ptr w = c.flat(car(expr), ctx);
  node_ptr n = c.flat(cdr(expr), ctx);
  // The resolved number serves only to prove that the width is constant. The result keeps the
  // flattened width expression n, so later users must resolve it again.
  node_ptr size = CompileFlatten_resolve_number(c.st, n, Nil);
  if (size == Nil || node_get_type(size) != NUMBER) {
    if (node_get_type(expr) == EXTEND) ErrorMgr_error_not_constant_extend_width(c.errmgr, cdr(expr));
    ErrorMgr_error_not_constant_resize_width(c.errmgr, cdr(expr));
  }
  return c.fresh(node_get_type(expr), w, n);
}

node_ptr flatten_wsizeof(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  node_ptr w = c.flat(car(expr), ctx);
  SymbType_ptr t = c.type_of(w);
  // A type that is no word has no width to give either.
  if (SymbType_is_error(t) || !SymbType_is_word(t)) ErrorMgr_error_not_word_wsizeof(c.errmgr, expr);
  // Only the operand's type matters: wsizeof of an 8-bit word becomes the number 8, and the
  // operand itself does not appear in the result.
  return c.number(SymbType_get_word_width(t));
}

// Folds the operator into a word constant. The width may be an integer or a word constant, the
// value an integer only. The checks run in order: the width is narrowed to a usable int first,
// since the test of the value shifts by it.
node_ptr flatten_word_constant(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  const int kind = node_get_type(expr);
  node_ptr value = CompileFlatten_resolve_number(c.st, c.flat(car(expr), ctx), Nil);
  node_ptr width = CompileFlatten_resolve_number(c.st, c.flat(cdr(expr), ctx), Nil);
  if (width == Nil) {
    ErrorMgr_rpterr(c.errmgr, "width specifier of swconst/uwconst operator is not a constant");
  }
  int64_t n;
  switch (node_get_type(width)) {
    case NUMBER_UNSIGNED_WORD: {
      const uint64_t u = WordNumber_get_unsigned_value(WORD_NUMBER(car(width)));
      // Anything above INT32_MAX is raised to INT64_MAX so that the check after the switch rejects
      // it. A plain cast would turn 2^64 - 8 into -8, which passes that check.
      n = u > (uint64_t)INT32_MAX ? INT64_MAX : (int64_t)u;
      break;
    }
    case NUMBER_SIGNED_WORD:
      n = WordNumber_get_signed_value(WORD_NUMBER(car(width)));
      break;
    case NUMBER:
      n = node_get_int(width);
      break;
    default:
      ErrorMgr_rpterr(c.errmgr, "width specifier of swconst/uwconst operator is not an integer or word constant");
  }
  if (n > INT32_MAX || n < INT32_MIN) {
    ErrorMgr_rpterr(c.errmgr, "width specifier of swconst/uwconst operator is not representable as int");
  }
  const int max = WordNumber_max_width();
  // The lower bound of 1 also keeps the shift by n - 1 below from being negative.
  if (n < 1 || n > max) ErrorMgr_rpterr(c.errmgr, "width specifier is out of range [0, %i]", max);
  if (value == Nil || node_get_type(value) != NUMBER) {
    ErrorMgr_rpterr(c.errmgr, "value specifier of swconst/uwconst operator is not an integer constant");
  }
  // The value is a 32-bit integer: widths of 32 bits and more hold every
  // value that fits their sign rule.
  const int64_t v = node_get_int(value);
  // With width 4, swconst takes -8 to 7, while uwconst takes 0 to 15 and also the negatives -8 to
  // -1. The comparisons with 32 come first because they skip the shift, which is undefined for an
  // int64_t at 64 bits or more.
  bool fits;
  if (kind == UWCONST) {
    fits = v >= 0 ? (n >= 32 || v < ((int64_t)1 << n)) : (n - 1 >= 32 || v >= -((int64_t)1 << (n - 1)));
  } else {
    fits = n - 1 >= 32 || (v >= -((int64_t)1 << (n - 1)) && v < ((int64_t)1 << (n - 1)));
  }
  if (!fits) {
    ErrorMgr_rpterr(c.errmgr, "value specifier of swconst/uwconst operator is not representable with provided width");
  }
  return c.word(kind == SWCONST, v, (int)n);
}

node_ptr flatten_property(const FlattenerCall& c, node_ptr expr, node_ptr ctx) {
  const int kind = node_get_type(expr);
  node_ptr left = car(expr);
  switch (kind) {
    case PRED: {
      node_ptr eqdef = left;
      // The left side of the EQDEF is kept as written and only the body is flattened; the new node
      // keeps the line of the old one for later reports.
      node_ptr flat_def =
          NodeMgr_new_lined_node(c.nodes, EQDEF, car(eqdef), c.flat(cdr(eqdef), ctx), node_get_lineno(eqdef));
      return c.fresh(PRED, flat_def, c.flat(cdr(expr), ctx));
    }
    case MIRROR:
      return c.fresh(MIRROR, c.flat(left, ctx));
    case PSYNTH_PROB: {
      node_ptr inner_ctx = ctx;
      node_ptr e = left;
      // The property may bring a context of its own, which is appended to the caller's. The
      // rebuilt node has a Nil context, since names in the flattened body need none.
      if (e != Nil && node_get_type(e) == CONTEXT) {
        inner_ctx = CompileFlatten_concat_contexts(c.env, ctx, car(e));
        e = cdr(e);
      }
      return c.find(PSYNTH_PROB, c.find(CONTEXT, Nil, c.flat(e, inner_ctx)), Nil);
    }
    case KLTL_PROB: {
      node_ptr inner_ctx = ctx;
      node_ptr pair = left;
      if (pair != Nil && node_get_type(pair) == CONTEXT) {
        inner_ctx = CompileFlatten_concat_contexts(c.env, ctx, car(pair));
        pair = cdr(pair);
      }
      // The name is qualified by the caller's context alone, while the body is flattened in
      // inner_ctx, which includes the property's own context.
      node_ptr name = CompileFlatten_concat_contexts(c.env, ctx, car(pair));
      node_ptr body = c.flat(cdr(pair), inner_ctx);
      return c.find(KLTL_PROB, c.find(CONTEXT, Nil, c.find(EQDEF, name, body)), Nil);
    }
    default: {
      // The ctx argument plays no part here: the expression is flattened in the context wrapped
      // around it, or in none.
      node_ptr flat = left != Nil && node_get_type(left) == CONTEXT ? c.flat(cdr(left), car(left)) : c.flat(left, Nil);
      node_ptr name = cdr(expr);
      // For the specification kinds the right operand is a pair of which only the second half is
      // kept. DEFINE_PROPERTY keeps its right operand whole.
      if (kind != DEFINE_PROPERTY) name = name != Nil ? cdr(name) : Nil;
      return c.fresh(kind, flat, name);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- walker

static void flattener_core_finalize(Object_ptr object, void*) {
  FlattenerBase_ptr self = FLATTENER_BASE(object);
  flattener_core_deinit(self);
  MMfree(self);
}

FlattenerBase_ptr FlattenerCore_create(MarvoEnv_ptr env, const char* name) {
  FlattenerBase_ptr self = (FlattenerBase_ptr)MMalloc(sizeof(FlattenerBase_TAG));
  flattener_core_init(self, env, name);
  return self;
}

// The base is set up first and the two hooks are then put in place. A walker extending this one
// can call it and install its own hooks afterwards. Both ends of the kind range are included,
// hence the + 1.
void flattener_core_init(FlattenerBase_ptr self, MarvoEnv_ptr env, const char* name) {
  flattener_base_init(self, env, name, NODE_CORE_KIND_FIRST, NODE_CORE_KIND_LAST - NODE_CORE_KIND_FIRST + 1, true);
  OBJECT(self)->finalize = flattener_core_finalize;
  self->flatten = flattener_core_flatten;
}

void flattener_core_deinit(FlattenerBase_ptr self) { flattener_base_deinit(self); }

// Rewrites one node by the rule of its kind, with ctx as the context in which its names are
// resolved. Operands are flattened through the call object, with the same table, cache and mode.
node_ptr flattener_core_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr, node_ptr ctx,
                                MasterCompileFlattener_def_mode mode) {
  // Must come before the guard and the switch, which both read the node. It also ends the
  // recursion at the tail of CONS lists.
  if (expr == Nil) return Nil;
  FlattenerCall c(self, st, cache, mode);
  LineGuard line(expr);
  const int kind = node_get_type(expr);
  switch (kind) {
    case FAILURE:
    case FALSE:
    case TRUE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return NodeMgr_find_atom(c.nodes, expr);

    case CONTEXT:
      // The node's context replaces ctx; the two are not joined.
      return c.flat(cdr(expr), car(expr));

    // Returned as they are, without visiting their operands.
    case TWODOTS:
    case BIT:
    case INTERNAL_ARRAY_STRUCT:
      return expr;

    case ATOM:
    case DOT:
      return flatten_name(c, expr, ctx);

    case SELF:
      exit_with_message(c, "flattener_core_flatten: invalid usage of identifier \"self\"\n", Nil, kind);

    case EU:
    case AU:
    case MINU:
    case MAXU:
    case CONS:
    case CASE:
    case COLON:
    case IFTHENELSE:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case SINCE:
    case UNTIL:
    case TRIGGERED:
    case RELEASES:
    case LT:
    case GT:
    case LE:
    case GE:
    case UNION:
    case SETIN:
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case LSHIFT:
    case RSHIFT:
    case LROTATE:
    case RROTATE:
    case CONCATENATION:
    case CAST_TO_UNSIGNED_WORD:
    case BIT_SELECTION:
    case ARRAY_DEF:
      // Lists, case branches and bit ranges need no rule of their own: CONS, CASE and COLON are
      // rebuilt here pair by pair, so the recursion is as deep as a list is long.
      return c.fresh(kind, c.flat(car(expr), ctx), c.flat(cdr(expr), ctx));

    case NOT:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case UMINUS:
    case NEXT:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case TYPEOF:
      return c.fresh(kind, c.flat(car(expr), ctx));

    case BOUNDED_S:
    case BOUNDED_U:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      // The second operand is optional for these kinds, and Nil stays Nil.
      return c.fresh(kind, c.flat(car(expr), ctx), cdr(expr) != Nil ? c.flat(cdr(expr), ctx) : Nil);

    case EBU:
    case ABU:
    case EBF:
    case EBG:
    case ABF:
    case ABG: {
      // The bounds are checked and reused unflattened, so they must already be a literal range; a
      // negative one is reported.
      node_ptr left = c.flat(car(expr), ctx);
      if (!Utils_check_subrange_not_negative(cdr(expr))) {
        ErrorMgr_error_invalid_subrange(c.errmgr, cdr(expr));
      }
      return c.fresh(kind, left, cdr(expr));
    }

    case ATTIME:
      return c.find(ATTIME, c.flat(car(expr), ctx), c.flat(cdr(expr), ctx));

    case ITYPE:
      return c.fresh(ITYPE, car(expr));

    case FLOOR: {
      node_ptr operand = c.flat(car(expr), ctx);
      // The floor of an integer is the integer itself, so the operator is dropped.
      if (SymbType_is_integer(c.type_of(operand))) return operand;
      return c.fresh(FLOOR, operand);
    }

    case NFUNCTION:
      return flatten_function(c, expr, ctx);
    case COUNT:
      return flatten_count(c, expr, ctx);
    case CAST_BOOL:
      return flatten_cast_bool(c, expr, ctx);
    case CAST_TOINT:
      return flatten_cast_toint(c, expr, ctx);
    case EXTEND:
    case WRESIZE:
      return flatten_extend_resize(c, expr, ctx);
    case WSIZEOF:
      return flatten_wsizeof(c, expr, ctx);
    case UWCONST:
    case SWCONST:
      return flatten_word_constant(c, expr, ctx);

    case SPEC:
    case LTLSPEC:
    case PSLSPEC:
    case INVARSPEC:
    case COMPUTE:
    case PRED:
    case MIRROR:
    case PSYNTH_PROB:
    case KLTL_PROB:
    case DEFINE_PROPERTY:
      return flatten_property(c, expr, ctx);

    case ARRAY:
    case EQDEF:
    case EQUAL:
    case NOTEQUAL:
    case WAREAD:
    case WAWRITE:
    case CONST_ARRAY:
      return flattener_core_flatten_array_kind(c, expr, ctx);

    default:
      // A core kind with no rule stops the program instead of passing through unflattened.
      exit_with_message(c, nullptr, expr, kind);
  }
}
