// Parse-time helpers of the model-language grammar: the context check of
// expressions, the time-domain header, the error reporters, predicates and
// case items.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser_int.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "kit/StackRoom.h"

namespace {

// Supports the grammar's actions while a model-language text is being parsed. The context check
// walks an expression tree with a bit mask that says which operators the surroundings allow, and
// each refusal goes through marvo_yyerror_lined to report, which records the error before it
// decides whether to print it. The helpers find managers and options through __marvo_parser_env__,
// so a reader must set that global before the grammar runs. Parser_make_case_item takes its
// environment and warning flag as arguments instead, and Parser_is_keyword needs no parser state.
MarvoEnv_ptr env() { return __marvo_parser_env__; }

// An option that is not registered reads as off, as does every option when the environment has no
// handler.
bool option_on(const char* name) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env());
  return opts != nullptr && OptsHandler_is_option_registered(opts, name) &&
         OptsHandler_get_bool_option_value(opts, name);
}

// Gives an empty string before the scanner has matched anything, so the result can go straight to
// a %s.
const char* token_text() { return marvo_yytext != nullptr ? marvo_yytext : ""; }

// Records the error; prints it unless the parser is lax; in batch mode the
// report ends the operation.
void report(const char* message, bool at_token) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env());
  // Recorded before the lax test, so a lax parse still leaves the error in the list that
  // Parser_read_model prints later. A null token means that the report concerns a whole construct
  // and not the token just read.
  parser_add_syntax_error(env(), opts != nullptr ? get_input_file(opts) : nullptr, marvo_yylineno,
                          at_token ? token_text() : nullptr, message);
  if (option_on("parser_is_lax")) return;
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env());
  ErrorMgr_start_parsing_err(errmgr);
  if (at_token) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env()), "at token \"%s\": %s\n", token_text(), message);
  } else {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env()), "%s\n", message);
  }
  if (opts != nullptr && opt_batch(opts)) ErrorMgr_finish_parsing_err(errmgr);
}

// The mask of the operands of a data operator: CTL shut out in CTL
// contexts, otherwise LTL in LTL contexts.
int data_mask(int mask) {
  // Only one permission is dropped per data operator. With mask 24 (16 + 8) the operands get 8,
  // and a data operator nested inside them passes on 0. With mask 10 (8 + 2) the operands get 2,
  // so 'next' is still accepted there but LTL operators are not.
  if (mask & 16) return mask & ~16;
  if (mask & 8) return mask & ~8;
  return mask;
}

// Returns false so that a case of check can report and fail in one statement. The line comes from
// the offending node, since the scanner may already be further on.
bool reject(node_ptr n, const char* message) {
  marvo_yyerror_lined(message, node_get_lineno(n));
  return false;
}

// The mask is tested bit by bit: 2 or 8 admits 'next', 4 the timed operators, 8 or 32 the LTL
// operators, 16 the CTL operators and 32 KLTL_KNOWS. Each case hands its operands the same mask, a
// narrower one or a fixed one. A missing operand (Nil) is accepted.
bool check(node_ptr n, int mask) {
  if (n == Nil) return true;
  // The recursion goes one level deeper for each nested operator, so the stack is checked before
  // every descent.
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
    case BIT_SELECTION:
    case UWCONST:
    case SWCONST:
    case NFUNCTION:
    case COUNT:
    case ITYPE:
    case TIME:
    case MATH_PI:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      // These kinds are accepted whole in any context: the children of ARRAY, DOT or
      // BIT_SELECTION, for instance, are not visited.
      return true;

    case NOT:
    case UMINUS:
    case FLOOR:
    case MATH_SIN:
    case MATH_COS:
    case MATH_TAN:
    case MATH_LN:
    case MATH_EXP:
    case MATH_ASIN:
    case MATH_ACOS:
    case MATH_ATAN:
    case MATH_SQRT:
      return check(car(n), mask);

    case AND:
    case OR:
    case XOR:
    case XNOR:
    case IFF:
    case IMPLIES:
      // The && stops at the first operand that fails, so one call reports at most one error.
      return check(car(n), mask) && check(cdr(n), mask);

    case CASE:
    case COLON:
    case IFTHENELSE:
    case LSHIFT:
    case RSHIFT:
    case LROTATE:
    case RROTATE:
    case CONCATENATION:
    case EXTEND:
    case WAREAD:
    case WAWRITE:
    case WRESIZE:
    case CONST_ARRAY:
    case CAST_TO_UNSIGNED_WORD:
      return check(car(n), data_mask(mask)) && check(cdr(n), data_mask(mask));

    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WSIZEOF:
    case CAST_TOINT:
    case TYPEOF:
      return check(car(n), data_mask(mask));

    case MATH_POW:
      // The exponent keeps bit 1 at most. No operator test looks at that bit, so 'next' and every
      // temporal operator are refused in the exponent even where the base may hold them.
      return check(car(n), mask) && check(cdr(n), mask & 1);

    case NEXT:
      if (!(mask & (2 | 8))) return reject(n, "unexpected 'next' operator");
      // Clearing both bits that admit 'next' forbids nesting: under mask 2, next(x) passes, while
      // in next(next(x)) the inner one sees mask 0 and is rejected.
      return check(car(n), mask & ~(2 | 8));

    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
    case EBU:
    case ABU:
      if (!(mask & 16)) return reject(n, "unexpected CTL operator");
      // Only the left child is checked. For the bounded kinds in this group, what stands in the
      // right child is not examined.
      return check(car(n), mask);

    case EU:
    case AU:
      if (!(mask & 16)) return reject(n, "unexpected CTL operator");
      return check(car(n), mask) && check(cdr(n), mask);

    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
    case X_TILDE:
    case Y_TILDE:
      if (!(mask & (8 | 32))) return reject(n, "unexpected LTL operator (1)");
      return check(car(n), mask);

    case UNTIL:
    case SINCE:
      if (!(mask & (8 | 32))) return reject(n, "unexpected LTL operator (2)");
      return check(car(n), mask) && check(cdr(n), mask);

    case BOUNDED_U:
    case BOUNDED_S:
      if (!(mask & (8 | 32))) return reject(n, "unexpected LTL operator (2)");
      // The two operands sit together in the left child, so they are reached as car(car(n)) and
      // cdr(car(n)); the right child is not checked.
      return check(car(car(n)), mask) && check(cdr(car(n)), mask);

    case TIME_UNTIL:
      if (!(mask & 4)) return reject(n, "unexpected 'time_until' operator");
      // The operand gets a fixed mask instead of the caller's: 14 is 2 + 4 + 8, so 'next', timed
      // and LTL operators are accepted below, while CTL (16) and KLTL (32) are not, whatever the
      // outer context allowed.
      return check(car(n), 14);
    case TIME_SINCE:
      if (!(mask & 4)) return reject(n, "unexpected 'time_since' operator");
      return check(car(n), 14);

    case AT_NEXT:
      if (!(mask & 4)) return reject(n, "unexpected 'at next' operator");
      // The operands differ: 6 (2 + 4) admits 'next' and timed operators on the left, and 14 adds
      // the LTL operators on the right.
      return check(car(n), 6) && check(cdr(n), 14);
    case AT_LAST:
      if (!(mask & 4)) return reject(n, "unexpected 'at last' operator");
      return check(car(n), 6) && check(cdr(n), 14);

    case KLTL_KNOWS:
      if (!(mask & 32)) return reject(n, "unexpected KLTL operator");
      return check(car(n), mask);

    default:
      // Relies on the kinds from EQUAL to DIVIDE being numbered without a gap. A kind numbered
      // inside that range is taken for a binary data operator unless it has a case of its own
      // above.
      if (kind >= EQUAL && kind <= DIVIDE) {
        return check(car(n), data_mask(mask)) && check(cdr(n), data_mask(mask));
      }
      // A kind not handled above is refused without a message, so the caller learns of it from the
      // result alone.
      return false;
  }
}

// Shared by all environments of the process: after the first deprecated case item read by the
// grammar, the general notice is not repeated.
bool warned_backward_compatibility = false;

}  // namespace

void marvo_yyerror(const char* message) { report(message, true); }

void marvo_yyerror_lined(const char* message, int line) {
  // report takes the line from this global, so it has to be set first. It keeps the new value
  // after the call.
  marvo_yylineno = line;
  report(message, false);
}

bool isCorrectExp(node_ptr expression, int mask) { return check(expression, mask); }

void set_time_domain(node_ptr atom) {
  const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(atom)));
  // The atom's left child holds an interned string, not a node, hence the cast.
  int type = 0;
  if (std::strcmp(text, "none") == 0) {
    type = 1;
  } else if (std::strcmp(text, "discrete") == 0) {
    type = 2;
  } else if (std::strcmp(text, "continuous") == 0) {
    type = 3;
  } else {
    marvo_yyerror_lined("Unknown time domain (valid values are: none, discrete, continuous)", node_get_lineno(atom));
    // report ends the operation only in batch mode, and prints nothing when the parser is lax.
    // This pair ends it in every mode, because no valid domain is known to go on with.
    ErrorMgr_start_parsing_err(MarvoEnv_get_error_mgr(env()));
    ErrorMgr_finish_parsing_err(MarvoEnv_get_error_mgr(env()));
  }
  // The small number is stored in the pointer itself, so there is nothing to free. It is stored
  // before the test against the timed_enabled option, which may end the operation.
  MarvoEnv_set_value(env(), PARSER_ENV_TIME_DOMAIN, reinterpret_cast<void*>(static_cast<intptr_t>(type)));
  const bool timed = option_on("timed_enabled");
  if (type == 1) {
    // Header and option must agree: "none" is accepted only with timed_enabled off, and "discrete"
    // or "continuous" only with it on. Each mismatch has its own message.
    if (!timed) return;
    ErrorMgr_start_parsing_err(MarvoEnv_get_error_mgr(env()));
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env()),
                          "\nThe current model is untimed but command line option -time has been specified.\n");
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env()),
                          "To use -time, either @TIME_DOMAIN continuous or @TIME_DOMAIN discrete\n");
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env()), "shall be specified at the beginning of the input file.");
    ErrorMgr_finish_parsing_err(MarvoEnv_get_error_mgr(env()));
  }
  if (timed) return;
  ErrorMgr_start_parsing_err(MarvoEnv_get_error_mgr(env()));
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env()),
                        "\nThe current model is untimed since no command line option -time has been specified.\n");
  StreamMgr_print_error(
      MarvoEnv_get_stream_mgr(env()),
      "Either remove @TIME_DOMAIN or change the @TIME_DOMAIN to none or specify the -time command line option.");
  // The tool has no -time option of its own: name the one that reads
  // timed models.
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env()),
                        "\n(teld has no -time option: it reads timed models when started with -teld-timed)");
  ErrorMgr_finish_parsing_err(MarvoEnv_get_error_mgr(env()));
}

// Builds PRED(EQDEF(name, expression), index). A missing name stays Nil unless the option asks for
// one made from the expression's text, and a missing index becomes 0.
node_ptr marvo_make_pred(node_ptr expression, node_ptr name, node_ptr index, int line) {
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env());
  if (name == Nil && option_on("abstraction_use_expression_as_predicate_name")) {
    auto* printer = MarvoEnv_get_wff_printer(env());
    char* text = sprint_node(printer, expression);
    // The quotes become part of the name, so an expression printed as x > 1 is named "x > 1" with
    // the quotes included. The text is copied here, before the printer's buffer is freed.
    std::string quoted = std::string("\"") + text + "\"";
    MMfree(text);
    node_ptr atom = NodeMgr_find_node(
        nm, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env()), quoted.c_str())),
        Nil);
    name = NodeMgr_find_node(nm, DOT, Nil, atom);
  }
  if (index == Nil) index = NodeMgr_new_lined_node(nm, NUMBER, NODE_FROM_INT(0), Nil, line);
  return NodeMgr_new_lined_node(nm, PRED, NodeMgr_new_lined_node(nm, EQDEF, name, expression, line), index, line);
}

node_ptr Parser_make_case_item(MarvoEnv_ptr env, bool* warned, node_ptr cond, node_ptr value, int line) {
  auto* nm = MarvoEnv_get_node_mgr(env);
  auto* opts = MarvoEnv_get_opts_handler(env);
  // Only the literal number 1 is converted. A condition 0 or a larger constant stays as written,
  // and cond is tested for Nil before its kind is read.
  if (opts != nullptr && opt_backward_comp(opts) && cond != Nil && node_get_type(cond) == NUMBER &&
      node_get_int(cond) == 1) {
    std::FILE* err = StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env));
    if (!*warned) {
      *warned = true;
      std::fprintf(err, "\nWARNING *** Option backward_compatibility (-old) is deprecate ***\n");
      std::fprintf(err, "WARNING *** and will no longer be supported in future Marvo versions. ***\n\n");
    }
    const char* file = get_input_file(opts);
    std::fprintf(err, "WARNING (");
    if (file != nullptr) {
      std::fprintf(err, "file %s", file);
    } else {
      std::fprintf(err, "file stdin");
    }
    std::fprintf(err, ", line %d) : Deprecated use of \"1\" for case condition\n", line);
    // The replacement happens after the warnings and carries no line of its own; the line is kept
    // on the COLON node built below.
    cond = NodeMgr_new_node(nm, TRUE, Nil, Nil);
  }
  return NodeMgr_new_lined_node(nm, COLON, cond, value, line);
}

node_ptr parser_case_item(node_ptr cond, node_ptr value, int line) {
  return Parser_make_case_item(env(), &warned_backward_compatibility, cond, value, line);
}

bool Parser_is_keyword(const char* word) {
  // The scanner's words, each followed by a blank, but time and clock,
  // which it reads as names in the timed domain.
  static const std::string kWords =
      " "
      "MODULE process DEFINE MDEFINE VAR FUN FROZENVAR IVAR INIT TRANS INVAR URGENT SPEC CTLSPEC "
      "LTLSPEC PSLSPEC COMPUTE INVARSPEC NAME CONSTRAINT ITYPE CONSTANTS SIMPWFF NEXTWFF CTLWFF LTLWFF "
      "COMPWFF COMPID IN FAIRNESS JUSTICE COMPASSION ISA ASSIGN array bool of boolean integer Integer "
      "real Real word1 word Word noncontinuous signed unsigned extend uwconst swconst resize sizeof "
      "toint count floor READ WRITE EX AX EF AF EG AG E F O G H X Y Z A U S V T BU EBF ABF EBG ABG K "
      "MIN MAX FALSE TRUE time_until time_since PI Pi pi case esac mod next init self union in abs min "
      "max xor xnor sin cos tan ln exp pow asin acos atan sqrt PRED PREDICATES MIRROR DEFINE_PROPERTY "
      "INITIALLY_OCCURS INITIALLY_HOLDS INITIALLY_OCCURS_AFTER INITIALLY_HOLDS_AFTER "
      "ALWAYS_OCCURS_AFTER ALWAYS_HOLDS_AFTER DELAY_EVENT PARSYNTH MONOPOS MONONEG VALID SAT "
      "KLTLPROBLEM RECALL AGENT CONSTARRAY typeof ";
  // Without this test two neighbouring words of the list, such as "MODULE process", would be found
  // as if they were one keyword.
  if (std::strchr(word, ' ') != nullptr) return false;
  // Built by appending: GCC 12 warns wrongly about a literal plus a
  // temporary string.
  std::string key(" ");
  key += word;
  key += ' ';
  // The blanks on both sides make the search match whole words: " MOD " is not found inside "
  // MODULE ". An empty word gives two blanks in a row, which the list must not contain, so it is
  // no keyword. Case counts.
  return kWords.find(key) != std::string::npos;
}
