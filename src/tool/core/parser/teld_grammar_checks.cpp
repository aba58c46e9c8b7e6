// Parse-time helpers of the QCT grammar: the context check of formulas,
// the error reporters and case items.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/utils_io.h"
#include "tool/core/parser/teld_parser_int.h"

namespace {

MarvoEnv_ptr env() { return __teld_parser_env__; }
bool batch() {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env());
  return opts != nullptr && opt_batch(opts);
}

struct NodeIntHash {
  std::size_t operator()(const std::pair<node_ptr, int>& p) const {
    return std::hash<node_ptr>()(p.first) * 64U + static_cast<std::size_t>(p.second & 63);
  }
};

constexpr int kData = TELD_FLAG_NEXT | TELD_FLAG_DER | TELD_FLAG_AT;
// Bits above the six flags pass through every narrowing.
constexpr int kAbove = ~63;

bool reject(node_ptr n, const char* what) {
  teld_yyerror_lined(node_get_lineno(n), "syntax error: unexpected %s in expr:\n%N\n", what, n);
  return false;
}

// The context check of one formula, walked with a stack of its own (a
// chain of 100,000 operators is as deep): each node and mask is checked
// once, an operand read twice (abs, min and max read theirs so) with it.
struct ExprCheck {
  std::unordered_set<std::pair<node_ptr, int>, NodeIntHash> met;  // the nodes and masks taken up
  std::vector<std::pair<node_ptr, int>> todo;                     // those to check, the next last
  std::vector<std::pair<node_ptr, int>> children;                 // of the node being checked, in order

  bool check(node_ptr root, int mask) {
    todo.emplace_back(root, mask);
    while (!todo.empty()) {
      const auto [n, m] = todo.back();
      todo.pop_back();
      if (n == Nil || !met.insert({n, m}).second) continue;
      children.clear();
      if (!check_once(n, m)) return false;
      // Checked in order, as a recursion would.
      todo.insert(todo.end(), children.rbegin(), children.rend());
    }
    return true;
  }

  void visit(node_ptr n, int mask) { children.emplace_back(n, mask); }

  void visit_list(node_ptr list, int mask) {
    for (; list != Nil && node_get_type(list) == CONS; list = cdr(list)) visit(car(list), mask & kData);
    if (list != Nil) visit(list, mask & kData);
  }

  // Whether the node itself is right under the mask; its operands, with
  // theirs, go to children.
  bool check_once(node_ptr n, int mask) {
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
        visit_list(n, mask);
        return true;

      case NFUNCTION:
        visit(cdr(n), mask & ~TELD_FLAG_TEMPORAL);
        return true;

      case CASE: {
        // A condition is a formula wherever its case is, under a comparison
        // too; the values are where the case is. An untimed formula already,
        // it keeps the next and derivative flags of its place.
        node_ptr branch = car(n);
        if (branch == Nil || node_get_type(branch) != COLON) {
          visit(branch, mask);
          visit(cdr(n), mask);
          return true;
        }
        const int condition =
            (mask & (TELD_FLAG_NEXT | TELD_FLAG_DER | TELD_FLAG_AT | kAbove)) | TELD_FLAG_PREDICATE | TELD_FLAG_BOOLEAN;
        visit(car(branch), condition);
        visit(cdr(branch), mask);
        visit(cdr(n), mask);
        return true;
      }
      case COLON:
        visit(car(n), mask);
        visit(cdr(n), mask);
        return true;

      case IFTHENELSE:
        // The condition may be any formula; the values are where the
        // conditional is.
        visit(car(car(n)), 63);
        visit(cdr(car(n)), mask);
        visit(cdr(n), mask);
        return true;

      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
        if (!(mask & TELD_FLAG_BOOLEAN)) return reject(n, "boolean operator");
        visit(car(n), mask & ~TELD_FLAG_AT);
        visit(cdr(n), mask & ~TELD_FLAG_AT);
        return true;
      case NOT:
        if (!(mask & TELD_FLAG_BOOLEAN)) return reject(n, "boolean operator");
        visit(car(n), mask & ~TELD_FLAG_AT);
        return true;

      case SINCE:
      case BOUNDED_S:
      case UNTIL:
      case BOUNDED_U:
        if (!(mask & TELD_FLAG_TEMPORAL)) return reject(n, "temporal operator");
        visit(car(n), mask & ~TELD_FLAG_AT);
        visit(cdr(n), mask & ~TELD_FLAG_AT);
        return true;
      case OP_NEXT:
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_PREC:
      case OP_HISTORICAL:
      case OP_ONCE:
      case X_TILDE:
      case Y_TILDE:
        if (!(mask & TELD_FLAG_TEMPORAL)) return reject(n, "temporal operator");
        visit(car(n), mask & ~TELD_FLAG_AT);
        return true;

      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE: {
        if (!(mask & (TELD_FLAG_PREDICATE | TELD_FLAG_BOOLEAN))) return reject(n, "predicate operator");
        const int inner = (mask & (TELD_FLAG_NEXT | TELD_FLAG_DER)) | TELD_FLAG_AT;
        visit(car(n), inner);
        visit(cdr(n), inner);
        return true;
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
        visit(car(n), mask & kData);
        visit(cdr(n), mask & kData);
        return true;
      case UMINUS:
      case CAST_BOOL:
      case CAST_WORD1:
      case CAST_SIGNED:
      case CAST_UNSIGNED:
      case WSIZEOF:
      case CAST_TOINT:
      case TYPEOF:
        visit(car(n), mask & kData);
        return true;

      case NEXT:
      case HRELTL_DER: {
        const bool next = kind == NEXT;
        if (!(mask & (next ? TELD_FLAG_NEXT : TELD_FLAG_DER))) {
          return reject(n, next ? "'next' operator" : "'der' operator");
        }
        visit(car(n), (mask & (TELD_FLAG_BOOLEAN | kAbove)) | TELD_FLAG_AT | TELD_FLAG_PREDICATE);
        return true;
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
        visit(car(n), inner);
        if (at) visit(cdr(n), inner);
        return true;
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
        visit(car(n), mask & ~TELD_FLAG_TEMPORAL);
        return true;
      case MATH_POW:
        visit(car(n), mask & ~TELD_FLAG_TEMPORAL);
        visit(cdr(n), mask & ~TELD_FLAG_TEMPORAL);
        return true;

      default:
        teld_yyerror_lined(node_get_lineno(n), "internal error: unexpected node %d ", kind);
        return false;
    }
  }
};

bool warned_backward_compatibility = false;

}  // namespace

bool teld_is_correct_exp(node_ptr expression, int mask) { return ExprCheck{}.check(expression, mask); }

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
