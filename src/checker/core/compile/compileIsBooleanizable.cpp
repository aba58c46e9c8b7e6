// Whether an expression can be booleanised: every name it reaches has a
// finite type the boolean encoding represents, and no node kind registered
// as never booleanizable occurs in it.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "kit/Owned.h"

namespace {

// Both answers are nonzero because a missing memo entry reads back as null, hence 0, which must
// match neither of them.
enum : int { kNotBooleanizable = 1, kBooleanizable = 2 };

// One query over an expression. aux strips contexts and consults the memo, decide chooses by node
// kind, and name resolves a symbol and sends the body behind it back through aux, so definitions
// and actual parameters are memoised like any subexpression.
struct BooleanizableTest {
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errmgr;
  MasterPrinter_ptr printer;
  StreamMgr_ptr streams;
  bool word_unbooleanizable;
  hash_ptr memo;
  bool debug;
  hash_ptr forbidden_kinds;

  // The memo key holds the word flag beside the expression and its context,
  // so that a table shared by callers asking with either flag never answers
  // one flag with the other's result.
  node_ptr key(node_ptr e, node_ptr ctx) const {
    node_ptr k = NodeMgr_find_node(nodes, CONTEXT, ctx, e);
    return word_unbooleanizable ? NodeMgr_find_node(nodes, CONTEXT, k, NODE_FROM_INT(1)) : k;
  }

  // Any type not refused here passes, so a new type without a boolean encoding needs its own test.
  // A null type is refused.
  bool by_type(SymbType_ptr type) const {
    if (type == nullptr) return false;
    if (SymbType_is_infinite_precision(type)) return false;
    if (SymbType_is_intarray(type) || SymbType_is_wordarray(type)) return false;
    if (SymbType_is_word(type)) return !word_unbooleanizable;
    return true;
  }

  [[noreturn]] void unexpected_symbol(node_ptr e) {
    StreamMgr_print_error(streams, "Unexpected symbol in Compile_is_expr_booleanizable: ");
    StreamMgr_nprint_error(streams, printer, "'%N'\n", e);
    ErrorMgr_rpterr(errmgr, "Unexpected symbol in Compile_is_expr_booleanizable.");
  }

  bool name(node_ptr e, node_ptr ctx) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
    node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
    if (ResolveSymbol_is_var(rs)) return by_type(SymbTable_get_var_type(st, resolved));
    // The body is judged in the context where the define was declared, not in the ctx of its use;
    // actual parameters likewise.
    if (ResolveSymbol_is_define(rs)) {
      return aux(SymbTable_get_define_body(st, resolved), SymbTable_get_define_context(st, resolved));
    }
    if (ResolveSymbol_is_parameter(rs)) {
      return aux(SymbTable_get_actual_parameter(st, resolved), SymbTable_get_actual_parameter_context(st, resolved));
    }
    if (ResolveSymbol_is_function(rs)) return false;
    // A constant without a type passes; only a real one is refused.
    if (ResolveSymbol_is_constant(rs)) {
      SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), resolved, Nil);
      return type == nullptr || !SymbType_is_real(type);
    }
    if (ResolveSymbol_is_array(rs)) {
      return by_type(SymbType_get_array_subtype(SymbTable_get_variable_array_type(st, resolved)));
    }
    // An array expression that names no symbol is flattened first, and the result is judged under
    // the Nil context.
    if (ResolveSymbol_is_undefined(rs) && node_get_type(e) == ARRAY) {
      return aux(Compile_FlattenSexp(st, e, ctx), Nil);
    }
    unexpected_symbol(e);
  }

  bool decide(node_ptr e, node_ptr ctx) {
    switch (node_get_type(e)) {
      case FAILURE:
      case FALSE:
      case TRUE:
      case NUMBER:
      case BIT:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
        return true;
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case WORDARRAY_TYPE:
      case CAST_TO_UNSIGNED_WORD:
      case NFUNCTION:
      case INTARRAY_TYPE:
        return false;
      case ARRAY:
      case ATOM:
      case DOT:
        return name(e, ctx);
      default:
        // The table is keyed by the node kind as an integer and is asked before the operands are
        // visited. A null table forbids nothing further.
        if (forbidden_kinds != nullptr && find_assoc(forbidden_kinds, NODE_FROM_INT(node_get_type(e))) != nullptr) {
          return false;
        }
        // The first refusal ends the walk: when car fails, cdr is not visited and its symbols are
        // not resolved.
        return aux(car(e), ctx) && aux(cdr(e), ctx);
    }
  }

  bool aux(node_ptr e, node_ptr ctx) {
    // The innermost context wins: CONTEXT(a, CONTEXT(b, x)) is judged as x in b.
    while (e != Nil && node_get_type(e) == CONTEXT) {
      ctx = car(e);
      e = cdr(e);
    }
    // An absent operand counts as booleanizable, so it never decides the && in decide. The test
    // must precede the key and the node's kind.
    if (e == Nil) return true;
    node_ptr k = key(e, ctx);
    const int known = NODE_TO_INT(static_cast<node_ptr>(find_assoc(memo, k)));
    if (known == kBooleanizable) return true;
    if (known == kNotBooleanizable) return false;
    const bool answer = decide(e, ctx);
    // Stored only once decide has returned; an error report raised below leaves no entry for this
    // expression.
    insert_assoc(memo, k, NODE_FROM_INT(answer ? kBooleanizable : kNotBooleanizable));
    return answer;
  }
};

}  // namespace

// A memo passed in is filled and stays with the caller. Its keys do not mention the symbol table,
// so share it only between calls on the same st.
bool Compile_is_expr_booleanizable(SymbTable_ptr st, node_ptr expr, bool word_unbooleanizable, hash_ptr memo) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  hash_ptr own_memo = memo == nullptr ? new_assoc() : nullptr;
  // A memo made here is freed on every way out, a fatal report included.
  teld::Owned<free_assoc> free_memo(own_memo);

  // The initialisers are positional and must follow the order of the struct's fields.
  BooleanizableTest test{
      st, MarvoEnv_get_node_mgr(env), MarvoEnv_get_error_mgr(env), MarvoEnv_get_wff_printer(env),
      MarvoEnv_get_stream_mgr(env), word_unbooleanizable, memo != nullptr ? memo : own_memo, false,
      // Environments without the compiler package (the
      // encodings' own) have no such table.
      MarvoEnv_has_value(env, ENV_BOOLEANIZE_HASH) ? MarvoEnv_get_as<hash_ptr>(env, ENV_BOOLEANIZE_HASH) : nullptr};

  // Registration of the option alone selects the path, not its value. Without it, an error report
  // passes straight to the caller.
  if (!OptsHandler_is_option_registered(OptsHandler_get_instance(env), "debug_compile_is_booleanizable")) {
    return test.aux(expr, Nil);
  }
  test.debug = true;
  bool answer = false;
  // If the walk reports an error, answer keeps its initial false, and the whole expression is
  // printed in addition to the symbol that failed.
  if (!ErrorMgr_protect(test.errmgr, [&] { answer = test.aux(expr, Nil); })) {
    StreamMgr_nprint_error(test.streams, test.printer, "Unexpected symbol in Compile_is_expr_booleanizable: '%N'\n",
                           expr);
    ErrorMgr_finish_parsing_err(test.errmgr);
  }
  return answer;
}
