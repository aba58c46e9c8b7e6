// The core checker's violation handler (error, warning or nothing, and the
// report) and the operator names its reports use.
#include <cstdio>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"

// Turns a type violation into a verdict and a text: true means the caller has an error, false
// means a warning or silence. The handler unpacks the node, settles warning or error, prints the
// message header and then lets CoreReport write the body, which depends on the kind of node.
// CoreReport keeps the expression and its context together, so each helper prints operand types in
// the context in which the expression was found. Operator names come from one large switch that
// maps a node kind to its text. Node kinds or violation kinds outside the switches end in a fatal
// stop.
#define CORE_SOURCE "checker/core/compile/type_checking/checkers/CheckerCore"
// Being a macro, it expands at the place of use, so __LINE__ and __func__ name the switch that met
// the unexpected value.
#define core_unreachable() fatal_unreachable_code(CORE_SOURCE, __LINE__, __func__)

namespace {

// Filled by position in checker_core_viol_handler, so the order of the fields matters. ctx stays
// Nil and e is the whole node unless the handler finds a CONTEXT wrapper. It owns nothing it
// points to.
struct CoreReport {
  CheckerBase_ptr self;
  MarvoEnv_ptr env;
  StreamMgr_ptr streams;
  std::FILE* file;
  node_ptr ctx;
  node_ptr e;

  // The text goes through "%s", so a percent sign in a message is printed as it is and never read
  // as a format.
  void text(const char* s) const { StreamMgr_print_error(streams, "%s", s); }
  void expr(node_ptr n) const { tc_print_expr(env, n); }
  void type(node_ptr n) const {
    // Whatever is still buffered in file is written out before the type printer gets it.
    std::fflush(file);
    checker_base_print_type(self, file, n, ctx);
  }
  void op(node_ptr n) const {
    std::fflush(file);
    checker_base_print_operator(self, file, n);
  }
  // Writes the head, the operator in double quotes and a colon. For an LSHIFT node and the head
  // "operand types of " this gives: operand types of "<<" : and the types follow.
  void quoted_op(const char* head) const {
    text(head);
    text("\"");
    op(e);
    text("\" : ");
  }
  void two(node_ptr a, node_ptr b) const {
    type(a);
    text(" and ");
    type(b);
  }

  // The operand types after "illegal " or "potentially incorrect ".
  void operand_form() const {
    // The grouping follows the shape of the node, that is, where its operands hang under car and
    // cdr. A new operator must join the group with its own shape, or the wrong subtree is typed
    // for the message.
    switch (node_get_type(e)) {
      case NOT:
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
      case OP_NEXT:
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_PREC:
      case OP_NOTPRECNOT:
      case OP_HISTORICAL:
      case OP_ONCE:
      case CAST_BOOL:
      case CAST_WORD1:
      case CAST_SIGNED:
      case CAST_UNSIGNED:
      case EXTEND:
      case WSIZEOF:
      case CAST_TOINT:
      case FLOOR:
      case ITYPE:
      case TYPEOF:
        quoted_op("operand type of ");
        // Only car(e) is shown. Some kinds in this group, such as EBF or EXTEND, take a second
        // part, but the message speaks of a single operand type.
        type(car(e));
        break;
      case EBU:
      case ABU:
        quoted_op("operand types of ");
        // The two operands of a bounded until sit one level down, as a pair in car(e); cdr(e) is
        // left out of the report.
        two(car(car(e)), cdr(car(e)));
        break;
      case PLUS:
      case MINUS:
      case UMINUS:
        quoted_op("operand types of ");
        type(car(e));
        // A missing second operand must not be typed, so a node with a Nil cdr reports one type
        // and the others report "T1 and T2".
        if (cdr(e) != Nil) {
          text(" and ");
          type(cdr(e));
        }
        break;
      case CASE:
        text("types of \"case\" list elements : ");
        // car(e) is a condition and value pair, so cdr(car(e)) is the value of this branch. It is
        // set against cdr(e), the rest of the list, and the condition is not shown.
        two(cdr(car(e)), cdr(e));
        break;
      case IFTHENELSE:
        text("types of \"then\" and \"else\" expressions : ");
        two(cdr(car(e)), cdr(e));
        break;
      case COLON:
        text("left operand type of \":\". It should be boolean, but is ");
        type(car(e));
        break;
      case BIT_SELECTION:
      case WAWRITE:
        // Both kinds have three operands: car(e), car(cdr(e)) and cdr(cdr(e)). They come out as
        // "T1, T2 and T3".
        text(node_get_type(e) == BIT_SELECTION ? "operand types of \"[ : ]\" : " : "operand types of \"WRITE\" : ");
        type(car(e));
        text(", ");
        two(car(cdr(e)), cdr(cdr(e)));
        break;
      case ARRAY_DEF:
        text("array define access");
        break;
      case COUNT:
        text("non-boolean expressions for \"count\" operator");
        break;
      case EU:
      case AU:
      case MINU:
      case MAXU:
      case CONS:
      case EQDEF:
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
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case UNION:
      case SETIN:
      case MOD:
      case TIMES:
      case DIVIDE:
      case LSHIFT:
      case RSHIFT:
      case LROTATE:
      case RROTATE:
      case CONCATENATION:
      case WAREAD:
      case WRESIZE:
      case CONST_ARRAY:
      case CAST_TO_UNSIGNED_WORD:
        quoted_op("operand types of ");
        two(car(e), cdr(e));
        break;
      default:
        // Nodes without operands of their own to show (an array access, an
        // internal array, self, an integer-indexed array type): the
        // expression itself.
        text("expression '");
        expr(e);
        text("'");
        break;
    }
    // Ends the line for every branch above, so none of them prints a newline itself.
    text("\n");
  }

  void range_form() const {
    // Covers just the operators that can break a width or index rule; another kind of node here is
    // a fatal error. Each branch leaves an open "('" that the lines after the switch close, for
    // example: word shift is out of range [0..width] ('<<' operator).
    switch (node_get_type(e)) {
      case BIT_SELECTION:
        text("out of Word's width index or first index smaller than the second one ('");
        break;
      case EXTEND:
      case WRESIZE:
      case CAST_TO_UNSIGNED_WORD:
        // The upper bound is asked for at run time, so the message states the limit that
        // WordNumber really has.
        StreamMgr_print_error(streams, "word width is out of range [1..%d] ('", WordNumber_max_width());
        break;
      case LSHIFT:
      case RSHIFT:
        text("word shift is out of range [0..width] ('");
        break;
      case LROTATE:
      case RROTATE:
        text("word rotate is out of range [0..width] ('");
        break;
      default:
        core_unreachable();
    }
    op(e);
    text("' operator)\n");
  }
};

}  // namespace

bool checker_core_viol_handler(CheckerBase_ptr self, TypeViolationKind kind, node_ptr e) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  TypeChecker_ptr tc = checker_base_type_checker(self);
  CoreReport r{self, env, MarvoEnv_get_stream_mgr(env), tc_error_file(env), Nil, e};
  // The node may come bare or wrapped as CONTEXT, with the context in car and the expression in
  // cdr. Unwrapping must come before any printing, because the switches in CoreReport look at the
  // kind of r.e and would otherwise see CONTEXT.
  if (node_get_type(e) == CONTEXT) {
    r.ctx = car(e);
    r.e = cdr(e);
  }
  // Suspect operands are only ever a warning. Old-style operands are a warning under the backward
  // compatibility option and an error without it, where they share the "illegal" wording below.
  bool warning = kind == TYPE_VIOL_SUSPECT_OPERANDS ||
                 (kind == TYPE_VIOL_OLD_STYLE_OPERANDS && tc_opt_backward_compatibility(env));
  if (warning) {
    // With warnings off the violation leaves no trace: nothing has been printed yet, and false
    // lets the caller go on as if the operands were accepted.
    if (!tc_opt_warning_on(env)) return false;
    type_checker_print_error_message(tc, r.e, false);
    r.text("potentially incorrect ");
    r.operand_form();
    return false;
  }
  // Checks the kind before the header is printed, so an unexpected one stops the program without
  // half a message. The second switch lists the same kinds; a new kind has to be added to both.
  switch (kind) {
    case TYPE_VIOL_UNDEFINED_NAME:
    case TYPE_VIOL_AMBIGUOUS_NAME:
    case TYPE_VIOL_ILLEGAL_OPERANDS:
    case TYPE_VIOL_OLD_STYLE_OPERANDS:
    case TYPE_VIOL_WORD_INDEX_RANGE:
    case TYPE_VIOL_ARRAY_ACCESS_WIDTH:
    case TYPE_VIOL_ARGUMENT_COUNT:
    case TYPE_VIOL_ARGUMENT_TYPE:
    case TYPE_VIOL_NOT_CONSTANT:
    case TYPE_VIOL_BAD_RANGE:
    case TYPE_VIOL_CLOCK_USE:
      break;
    default:
      core_unreachable();
  }
  type_checker_print_error_message(tc, r.e, true);
  // Prints the whole expression between head and tail. The tail closes the quote and ends the
  // line, so callers add nothing after it.
  auto quoted = [&](const char* head, const char* tail) {
    r.text(head);
    r.expr(r.e);
    r.text(tail);
  };
  switch (kind) {
    case TYPE_VIOL_UNDEFINED_NAME:
      quoted("undefined identifier '", "'\n");
      break;
    case TYPE_VIOL_AMBIGUOUS_NAME:
      quoted("identifier '", "' is ambiguous\n");
      break;
    case TYPE_VIOL_ILLEGAL_OPERANDS:
    case TYPE_VIOL_OLD_STYLE_OPERANDS:
      r.text("illegal ");
      r.operand_form();
      break;
    case TYPE_VIOL_WORD_INDEX_RANGE:
      r.range_form();
      break;
    case TYPE_VIOL_ARRAY_ACCESS_WIDTH:
      // The kind of the node picks the wording: WAWRITE gives the WRITE message, and whatever else
      // is reported under this violation gets the READ message.
      if (node_get_type(r.e) == WAWRITE) {
        r.text(
            "in WRITE expression the width of address or value operands is not consistent "
            "with word-array operand\n");
      } else {
        r.text(
            "in READ operator the width of address operand is not consistent with "
            "word-array operand\n");
      }
      break;
    case TYPE_VIOL_ARGUMENT_COUNT:
      quoted("Wrong number of parameters for function call '", "'\n");
      break;
    case TYPE_VIOL_ARGUMENT_TYPE:
      quoted("Wrong type of parameters for function call '", "'\n");
      break;
    case TYPE_VIOL_NOT_CONSTANT:
      quoted("Expected constant expression in '", "'\n");
      break;
    case TYPE_VIOL_BAD_RANGE:
      quoted("Invalid range in expression '", "'\n");
      break;
    case TYPE_VIOL_CLOCK_USE:
      quoted("Clock type not allowed in '", "'\n");
      break;
    default:
      core_unreachable();
  }
  // Reached only by errors, since each warning path has returned false before.
  return true;
}

void checker_core_print_operator(CheckerBase_ptr self, std::FILE* file, node_ptr e) {
  // Stays null only if no case matches. The fputs at the end needs a real string, so the default
  // branch must not come back.
  const char* text = nullptr;
  switch (node_get_type(e)) {
    case IMPLIES:
      text = "->";
      break;
    case IFF:
      text = "<->";
      break;
    case OR:
      text = "|";
      break;
    case XOR:
      text = "xor";
      break;
    case XNOR:
      text = "xnor";
      break;
    case AND:
      text = "&";
      break;
    case NOT:
      text = "!";
      break;
    case EU:
      text = "E-U";
      break;
    case AU:
      text = "A-U";
      break;
    case EBU:
      text = "EBU";
      break;
    case ABU:
      text = "ABU";
      break;
    case MINU:
      text = "MIN";
      break;
    case MAXU:
      text = "MAX";
      break;
    case EX:
      text = "EX";
      break;
    case AX:
      text = "AX";
      break;
    case EF:
      text = "EF";
      break;
    case AF:
      text = "AF";
      break;
    case EG:
      text = "EG";
      break;
    case AG:
      text = "AG";
      break;
    case EBF:
      text = "EBF";
      break;
    case EBG:
      text = "EBG";
      break;
    case ABF:
      text = "ABF";
      break;
    case ABG:
      text = "ABG";
      break;
    case SINCE:
      text = "S";
      break;
    case UNTIL:
      text = "U";
      break;
    case TRIGGERED:
      text = "T";
      break;
    case RELEASES:
      text = "V";
      break;
    case OP_NEXT:
      text = "X";
      break;
    case OP_GLOBAL:
      text = "G";
      break;
    case OP_FUTURE:
      text = "F";
      break;
    case OP_PREC:
      text = "Y";
      break;
    case OP_NOTPRECNOT:
      text = "Z";
      break;
    case OP_HISTORICAL:
      text = "H";
      break;
    case OP_ONCE:
      text = "O";
      break;
    case EQUAL:
      text = "=";
      break;
    case NOTEQUAL:
      text = "!=";
      break;
    case LT:
      text = "<";
      break;
    case GT:
      text = ">";
      break;
    case LE:
      text = "<=";
      break;
    case GE:
      text = ">=";
      break;
    case UNION:
      text = "union";
      break;
    case SETIN:
      text = "in";
      break;
    case MOD:
      text = "mod";
      break;
    case PLUS:
      text = "+";
      break;
    case MINUS:
      text = "-";
      break;
    case TIMES:
      text = "*";
      break;
    case DIVIDE:
      text = "/";
      break;
    case UMINUS:
      // Spelled out so that a report can tell it from the binary minus, which prints as "-".
      text = "unary -";
      break;
    case LSHIFT:
      text = "<<";
      break;
    case RSHIFT:
      text = ">>";
      break;
    case LROTATE:
      text = "<<<";
      break;
    case RROTATE:
      text = ">>>";
      break;
    case BIT_SELECTION:
      text = "[ : ]";
      break;
    case CONCATENATION:
      text = "::";
      break;
    case CAST_BOOL:
      text = "bool";
      break;
    case CAST_WORD1:
      text = "word1";
      break;
    case CAST_SIGNED:
      text = "signed";
      break;
    case CAST_UNSIGNED:
      text = "unsigned";
      break;
    case EXTEND:
      text = "extend";
      break;
    case WAREAD:
      text = "READ";
      break;
    case WAWRITE:
      text = "WRITE";
      break;
    case WRESIZE:
      text = "resize";
      break;
    case WSIZEOF:
      text = "sizeof";
      break;
    case CAST_TOINT:
      text = "toint";
      break;
    case FLOOR:
      text = "floor";
      break;
    case ITYPE:
      text = "array";
      break;
    case CONST_ARRAY:
      text = "CONSTARRAY";
      break;
    case TYPEOF:
      text = "typeof";
      break;
    case CAST_TO_UNSIGNED_WORD:
      text = "to_unsigned_word";
      break;
    case CONS:
      text = ",";
      break;
    case EQDEF:
      text = ":=";
      break;
    case TWODOTS:
      text = "..";
      break;
    case COLON:
      text = ":";
      break;
    case NEXT:
      text = "NEXT";
      break;
    case FAILURE:
      text = "\n(FAILURE)";
      break;
    case CONTEXT:
      // Labels like this one open a parenthesis that is not closed here: only the node's own label
      // is printed, never its children.
      text = "\n(CONTEXT ";
      break;
    case VAR:
      text = "\n(VAR ";
      break;
    case BOOLEAN:
      text = "(BOOLEAN)";
      break;
    case ARRAY:
      text = "\n(ARRAY ";
      break;
    case SCALAR:
      text = "(SCALAR ";
      break;
    case BDD:
      text = "(BDD TO BE PRINTED)";
      break;
    case SEMI:
      text = "\n(SEMI ";
      break;
    case FALSE:
      text = "(FALSE)";
      break;
    case TRUE:
      text = "(TRUE)";
      break;
    case SELF:
      text = "(SELF)";
      break;
    case CASE:
      text = "\n(CASE ";
      break;
    case IFTHENELSE:
      text = "\n (IFTHENELSE ";
      break;
    case ATOM:
      text = "\n(ATOM ";
      break;
    case SMALLINIT:
      text = "\n(SMALLINIT ";
      break;
    case DOT:
      text = "(DOT ";
      break;
    case BIT:
      text = "\n(BIT ";
      break;
    case INT:
      text = "(INT)";
      break;
    case REAL:
      text = "(REAL)";
      break;
    case NUMBER:
      // Numbers carry a value besides their label, so they print themselves and return without
      // reaching the common fputs. A NUMBER node holding 5 gives "(NUMBER 5)" on a new line.
      std::fprintf(file, "\n(NUMBER %d)", node_get_int(e));
      return;
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: {
      MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
      const bool is_signed = node_get_type(e) == NUMBER_SIGNED_WORD;
      char* value = node_env_word_number_to_string(env, car(e), is_signed);
      // Both formats take exactly one string, so they can share the argument. A null value is
      // replaced by an empty string because passing null to %s is undefined.
      std::fprintf(file, is_signed ? "\n(NUMBER_SIGNED_WORD %s)" : "\n(NUMBER_UNSIGNED_WORD %s)",
                   value != nullptr ? value : "");
      // The converted string belongs to this function and is released once it has been printed.
      MMfree(value);
      return;
    }
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: {
      const char* head = node_get_type(e) == NUMBER_FRAC   ? "\n(NUMBER_FRAC %s)"
                         : node_get_type(e) == NUMBER_REAL ? "\n(NUMBER_REAL %s)"
                                                           : "\n(NUMBER_EXP %s)";
      // The text stays with the string object in car(e), so unlike the word value above it is not
      // freed.
      std::fprintf(file, head, UStringMgr_get_string_text((string_ptr)car(e)));
      return;
    }
    default:
      // Puts the raw number of the node kind on stdout, not in file, so that it is seen before the
      // fatal stop.
      std::fprintf(stdout, "\n%d\n", node_get_type(e));
      core_unreachable();
  }
  // The single exit for all plain labels; a case that only sets text relies on it.
  std::fputs(text, file);
}
