// Parse-time helpers of the QCT grammar: the context check of formulas,
// the error reporters and case items.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/utils_io.h"
#include "tool/core/parser/teld_parser_int.h"
#include "kit/StackRoom.h"

namespace {

MarvoEnv_ptr env() { return __teld_parser_env__; }
bool batch() {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env());
  return opts != nullptr && opt_batch(opts);
}

constexpr int kData = TELD_FLAG_NEXT | TELD_FLAG_DER | TELD_FLAG_AT;
// Bits above the six flags pass through every narrowing.
constexpr int kAbove = ~63;

bool reject(node_ptr n, const char* what) {
  teld_yyerror_lined(node_get_lineno(n), "syntax error: unexpected %s in expr:\n%N\n", what, n);
  return false;
}

bool check(node_ptr n, int mask);

bool check_list(node_ptr list, int mask) {
  for (; list != Nil && node_get_type(list) == CONS; list = cdr(list)) {
    if (!check(car(list), mask & kData)) return false;
  }
  return list == Nil || check(list, mask & kData);
}

bool check(node_ptr n, int mask) {
  if (n == Nil) return true;
  teld::stack_check();
  const int kind = node_get_type(n);
  switch (kind) {
    case FAILURE:
    case ARRAY:
    case TWODOTS:
    case FALSE:
    case TRUE:
    case SELF:
    case ATOM:
    case NUMBER:
    case DOT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case BIT_SELECTION:
    case COUNT:
    case MATH_PI:
    case TELD_COUNT:
    case TELD_BIG_OR:
    case TELD_BIG_AND:
      return true;

    case CONS:
      return check_list(n, mask);

    case NFUNCTION:
      return check(cdr(n), mask & ~TELD_FLAG_TEMPORAL);

    case CASE: {
      // A condition is a formula wherever its case is, under a comparison
      // too; the values are where the case is. An untimed formula already,
      // it keeps the next and derivative flags of its place.
      node_ptr branch = car(n);
      if (branch == Nil || node_get_type(branch) != COLON) return check(branch, mask) && check(cdr(n), mask);
      const int condition =
          (mask & (TELD_FLAG_NEXT | TELD_FLAG_DER | TELD_FLAG_AT | kAbove)) | TELD_FLAG_PREDICATE | TELD_FLAG_BOOLEAN;
      return check(car(branch), condition) && check(cdr(branch), mask) && check(cdr(n), mask);
    }
    case COLON:
      return check(car(n), mask) && check(cdr(n), mask);

    case IFTHENELSE:
      // The condition may be any formula; the values are where the
      // conditional is.
      return check(car(car(n)), 63) && check(cdr(car(n)), mask) && check(cdr(n), mask);

    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      if (!(mask & TELD_FLAG_BOOLEAN)) return reject(n, "boolean operator");
      return check(car(n), mask & ~TELD_FLAG_AT) && check(cdr(n), mask & ~TELD_FLAG_AT);
    case NOT:
      if (!(mask & TELD_FLAG_BOOLEAN)) return reject(n, "boolean operator");
      return check(car(n), mask & ~TELD_FLAG_AT);

    case SINCE:
    case BOUNDED_S:
    case UNTIL:
    case BOUNDED_U:
      if (!(mask & TELD_FLAG_TEMPORAL)) return reject(n, "temporal operator");
      return check(car(n), mask & ~TELD_FLAG_AT) && check(cdr(n), mask & ~TELD_FLAG_AT);
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_HISTORICAL:
    case OP_ONCE:
    case X_TILDE:
    case Y_TILDE:
      if (!(mask & TELD_FLAG_TEMPORAL)) return reject(n, "temporal operator");
      return check(car(n), mask & ~TELD_FLAG_AT);

    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE: {
      if (!(mask & (TELD_FLAG_PREDICATE | TELD_FLAG_BOOLEAN))) return reject(n, "predicate operator");
      const int inner = (mask & (TELD_FLAG_NEXT | TELD_FLAG_DER)) | TELD_FLAG_AT;
      return check(car(n), inner) && check(cdr(n), inner);
    }

    case UNION:
    case SETIN:
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case LSHIFT:
    case RSHIFT:
    case CONCATENATION:
    case EXTEND:
    case WAREAD:
    case WAWRITE:
    case UWCONST:
    case SWCONST:
    case WRESIZE:
    case CONST_ARRAY:
      return check(car(n), mask & kData) && check(cdr(n), mask & kData);
    case UMINUS:
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WSIZEOF:
    case CAST_TOINT:
    case TYPEOF:
      return check(car(n), mask & kData);

    case NEXT:
    case HRELTL_DER: {
      const bool next = kind == NEXT;
      if (!(mask & (next ? TELD_FLAG_NEXT : TELD_FLAG_DER))) {
        return reject(n, next ? "'next' operator" : "'der' operator");
      }
      return check(car(n), (mask & (TELD_FLAG_BOOLEAN | kAbove)) | TELD_FLAG_AT | TELD_FLAG_PREDICATE);
    }

    case AT_NEXT:
    case AT_LAST:
    case HRELTL_TIME_UNTIL:
    case HRELTL_TIME_SINCE: {
      const bool at = kind == AT_NEXT || kind == AT_LAST;
      if (!(mask & (TELD_FLAG_NEXT | TELD_FLAG_AT))) {
        return reject(n, at ? "at operator" : "event-clock operator");
      }
      const int inner = (mask & (TELD_FLAG_NEXT | TELD_FLAG_AT | kAbove)) | TELD_FLAG_PREDICATE | TELD_FLAG_BOOLEAN;
      return check(car(n), inner) && (!at || check(cdr(n), inner));
    }

    case MATH_SIN:
    case MATH_COS:
    case MATH_TAN:
    case MATH_LN:
    case MATH_EXP:
    case MATH_ASIN:
    case MATH_ACOS:
    case MATH_ATAN:
    case MATH_SQRT:
      return check(car(n), mask & ~TELD_FLAG_TEMPORAL);
    case MATH_POW:
      return check(car(n), mask & ~TELD_FLAG_TEMPORAL) && check(cdr(n), mask & ~TELD_FLAG_TEMPORAL);

    default:
      teld_yyerror_lined(node_get_lineno(n), "internal error: unexpected node %d ", kind);
      return false;
  }
}

bool warned_backward_compatibility = false;

}  // namespace

bool teld_is_correct_exp(node_ptr expression, int mask) { return check(expression, mask); }

void teld_yyerror(const char* message) {
  const char* text = teld_yytext != nullptr ? teld_yytext : "";
  // A model file given where the specification is read: said so.
  if (std::strcmp(text, "MODULE") == 0) {
    const std::string hinted = std::string(message) +
                               " (a .qct specification is read here, and it opens with COMPONENT: a MODULE opens a "
                               ".duz or .pexa model, which -I or a mapping file gives)";
    teld_yyerror_token(teld_yylineno, text, hinted.c_str());
    return;
  }
  teld_yyerror_token(teld_yylineno, text, message);
}

void teld_yyerror_at_word(bool keyword, const char* message) {
  const char* text = teld_yytext != nullptr ? teld_yytext : "";
  if (std::strcmp(text, "MODULE") == 0) {
    teld_yyerror(message);
    return;
  }
  const bool word = keyword && ((*text >= 'A' && *text <= 'Z') || (*text >= 'a' && *text <= 'z'));
  if (!word) {
    teld_yyerror(message);
    return;
  }
  // A component named S or a port named next is refused here: the hint
  // saves the user from reading the grammar.
  const std::string hinted = std::string(message) + " (" + text + " is a reserved word)";
  teld_yyerror_token(teld_yylineno, text, hinted.c_str());
}

void teld_yyerror_token(int line, const char* token, const char* message) {
  // The report's header names the file being read and the line.
  marvo_yylineno = line;
  ErrorMgr_start_parsing_err(MarvoEnv_get_error_mgr(env()));
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env()), "at token \"%s\": %s\n", token, message);
  if (batch()) ErrorMgr_finish_parsing_err(MarvoEnv_get_error_mgr(env()));
}

void teld_yyerror_lined(int line, const char* fmt, ...) {
  marvo_yylineno = line;
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env());
  ErrorMgr_start_parsing_err(errmgr);
  auto* printer = MarvoEnv_get_wff_printer(env());
  va_list args;
  va_start(args, fmt);
  UtilsIO_node_vfprintf(printer, StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env())), fmt, args);
  va_end(args);
  if (batch()) ErrorMgr_finish_parsing_err(errmgr);
}

node_ptr teld_case_item(node_ptr cond, node_ptr value, int line) {
  return Parser_make_case_item(env(), &warned_backward_compatibility, cond, value, line);
}
