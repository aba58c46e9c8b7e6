// Parse-time helpers of the Pexa grammar: the error reporters, the check
// of what an expression may contain where it stands, and predicates.
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "hybrid/core/parser/brelan_parser_int.h"
#include "kit/StackRoom.h"

namespace {

// Walks the expression trees the grammar builds and decides, with a bit mask that narrows on the
// way down, whether next, der, time and temporal operators stand where they may. The first
// violation is reported through the error manager and comes back as false. The reporters, the
// check and the predicate builder all take their environment from the global of the running read,
// so they can be used only once a reader has set it.
MarvoEnv_ptr env() { return __brelan_parser_env__; }

// Without an options handler the run counts as interactive, so the reporters return to their
// caller.
bool batch() {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env());
  return opts != nullptr && opt_batch(opts);
}

// The bits of the temporal operators, which relations, terms, cases and
// conditionals shut out of their operands.
constexpr int kNoTemporal = 0xff & ~BRELAN_EXP_TEMPORAL;
// What next and der admit inside: no nested next, no der, no temporal
// operator.
constexpr int kInsideNext = BRELAN_EXP_TERMS | BRELAN_EXP_PREDICATES | BRELAN_EXP_BOOLEAN | BRELAN_EXP_TIME;

// Uses the line stored in the node, since the scanner may already be past the construct. The fixed
// false lets a caller report and fail in one statement; in batch mode the report ends the read
// first.
bool reject(node_ptr n, const char* message) {
  brelan_yyerror_lined(message, node_get_lineno(n));
  return false;
}

// The mask only loses bits on the way down, except under a time operator. With BRELAN_MASK_LTL
// (87), the operands of a relation get 87 & 63 = 23: next is still admitted there, temporal
// operators are not.
bool check(node_ptr n, int mask) {
  // Absent operands and list ends are null and count as correct.
  if (n == Nil) return true;
  // The recursion goes one level deeper per nested operator, so stack room is checked at each
  // level.
  teld::stack_check();
  const int kind = node_get_type(n);
  switch (kind) {
    // Names and ranges, constants: nothing to look at inside.
    case ATOM:
    case DOT:
    case ARRAY:
    case SELF:
    case TWODOTS:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case UWCONST:
    case SWCONST:
    case TRUE:
    case FALSE:
    case FAILURE:
    case MATH_PI:
    case TYPEOF:
      return true;

    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      // Connectives hand the mask on unchanged, so temporal operators may stand below them. The &&
      // stops at the first bad operand, which keeps it to one message per check.
      return check(car(n), mask) && check(cdr(n), mask);
    case NOT:
      return check(car(n), mask);

    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case LSHIFT:
    case RSHIFT:
    case BIT_SELECTION:
    case CONCATENATION:
    case EXTEND:
    case WAREAD:
    case WAWRITE:
    case WRESIZE:
    case MATH_POW:
    case UNION:
    case SETIN:
    case CASE:
    case COLON:
      return check(car(n), mask & kNoTemporal) && check(cdr(n), mask & kNoTemporal);
    case CAST_BOOL:
    case UMINUS:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WSIZEOF:
    case FLOOR:
    case MATH_SIN:
    case MATH_COS:
    case MATH_TAN:
    case MATH_LN:
    case MATH_EXP:
    case CAST_TOINT:
      return check(car(n), mask & kNoTemporal);
    case NFUNCTION:
      // Only the arguments are checked; the function's own node in car is skipped.
      for (node_ptr args = cdr(n); args != Nil; args = cdr(args)) {
        if (!check(car(args), mask & kNoTemporal)) return false;
      }
      return true;
    case IFTHENELSE:
      // The else part first, then the condition and the then part.
      return check(cdr(n), mask & kNoTemporal) && check(car(car(n)), mask & kNoTemporal) &&
             check(cdr(car(n)), mask & kNoTemporal);
    case CONST_ARRAY:
      return check(cdr(n), mask & kNoTemporal);

    case NEXT:
      if ((mask & BRELAN_EXP_NEXT) == 0) return reject(n, "unexpected 'next' operator ");
      // The intersection can only take rights away: from 23 it leaves 7, which lacks the next bit,
      // so a next nested in a next is rejected.
      return check(car(n), mask & kInsideNext);
    case BRELAN_DERIVATIVE:
      if ((mask & BRELAN_EXP_DER) == 0) return reject(n, "unexpected 'der' operator ");
      return check(car(n), mask & kInsideNext);
    case HRELTL_TIME_UNTIL:
    case HRELTL_TIME_SINCE:
      // Temporal operators are allowed again inside a time operator.
      if ((mask & BRELAN_EXP_TIME) == 0) return reject(n, "unexpected HRELTL operators ");
      // Adds the temporal bits but not next or der: inside a next under mask 255, the mask is 39
      // here and becomes 231, so both stay shut out.
      return check(car(n), mask | BRELAN_EXP_TEMPORAL);

    case UNTIL:
    case SINCE:
      if ((mask & BRELAN_EXP_TEMPORAL) == 0) return reject(n, "unexpected LTL operators ");
      return check(car(n), mask) && check(cdr(n), mask);
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
      if ((mask & BRELAN_EXP_TEMPORAL) == 0) return reject(n, "unexpected LTL operators ");
      return check(car(n), mask);

    default:
      // A kind not listed above fails without a message, so a new operator of the grammar needs a
      // case here.
      return false;
  }
}

}  // namespace

void brelan_yyerror(const char* message) {
  // The report is headed by the shared line, so it has to be set before the report starts.
  marvo_yylineno = brelan_yylineno;
  ErrorMgr_start_parsing_err(MarvoEnv_get_error_mgr(env()));
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env()), "at token \"%s\": %s\n",
                        brelan_yytext != nullptr ? brelan_yytext : "", message);
  if (batch()) ErrorMgr_finish_parsing_err(MarvoEnv_get_error_mgr(env()));
}

void brelan_yyerror_lined(const char* message, int line) {
  marvo_yylineno = line;
  ErrorMgr_start_parsing_err(MarvoEnv_get_error_mgr(env()));
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env()), ": %s\n", message);
  if (batch()) ErrorMgr_finish_parsing_err(MarvoEnv_get_error_mgr(env()));
}

bool brelan_is_correct_exp(node_ptr expression, int mask) { return check(expression, mask); }

node_ptr brelan_make_pred(node_ptr expression, node_ptr name, node_ptr number, int line) {
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env());
  if (name == Nil) {
    // The predicate is named by its own text.
    char* text = sprint_node(MarvoEnv_get_wff_printer(env()), expression);
    const std::string quoted = std::string("\"") + (text != nullptr ? text : "") + "\"";
    if (text != nullptr) MMfree(text);
    // An expression printing as x > 0 gets the symbol "x > 0", quotes included. Because the node
    // is looked up, equal texts share one name node.
    name = NodeMgr_find_node(nm, DOT, Nil, sym_intern(env(), quoted.c_str()));
  }
  if (number == Nil) number = NodeMgr_new_lined_node(nm, NUMBER, NODE_FROM_INT(0), Nil, line);
  return NodeMgr_new_lined_node(nm, PRED, NodeMgr_new_lined_node(nm, EQDEF, name, expression, line), number, line);
}
