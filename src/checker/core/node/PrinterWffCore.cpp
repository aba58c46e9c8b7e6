// The infix printer of the core kinds and its variant with indented case
// expressions.
#include <cstdio>

#include "bdd/util.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"

namespace {

// Precedences (higher binds tighter); the context at the top is 0.
enum {
  // An operator is parenthesised when its context is greater than or equal to its own level, so 0
  // must stay below every level here for the outermost expression to print bare.
  PREC_EQDEF = 1,
  PREC_TWODOTS = 3,
  // Shared by "->", "<->", xor and xnor. They are parenthesised regardless of context, so the
  // level matters only as the context given to their operands.
  PREC_IMPLIES = 4,
  PREC_OR = 5,
  PREC_AND = 6,
  PREC_TEMPORAL = 8,
  PREC_RELATION = 9,
  PREC_SETIN = 10,
  PREC_UNION = 11,
  PREC_SHIFT = 12,
  PREC_PLUS = 13,
  PREC_MOD = 14,
  PREC_TIMES = 15,
  PREC_CONCAT = 16,
  // Above every infix level, so an infix operand of a sign or "!" gets parentheses: the negation
  // of a + b prints as -(a + b).
  PREC_UNARY = 17,
  // Above PREC_UNARY, so even a signed or negated base is enclosed before a selection, as in
  // (-a)[7 : 0].
  PREC_SELECT_WORD = 18
};

// Small helpers over one printer; each returns non-zero on success so that
// a failing write stops the whole print at once.
struct Out {
  PrinterBase_ptr self;
  int s(const char* text) const { return printer_base_print_string(self, text); }
  int n(node_ptr node, int priority) const { return printer_base_throw_print_node(self, node, priority); }
  int num(const char* fmt, int value) const {
    char buf[32];
    std::snprintf(buf, sizeof(buf), fmt, value);
    return s(buf);
  }
  // For node slots that hold a string_ptr rather than a node; passing such a slot to n would treat
  // the string as a tree.
  int ustr(node_ptr str) const { return s(UStringMgr_get_string_text((string_ptr)str)); }
};

// Both operands get prec as their context. In a * (b + c) the sum sees 15 >= 13 and is enclosed,
// while in a + b * c the product sees 13 < 15 and is not. Equal levels are enclosed on either
// side, so (a - b) - c and a - (b - c) stay distinct. A Nil left operand drops the operator too,
// leaving just the right one.
int infix(const Out& o, node_ptr n, const char* op, int prec, int context, bool always) {
  const bool paren = always || context >= prec;
  if (paren && !o.s("(")) return 0;
  if (car(n) != Nil) {
    if (!(o.n(car(n), prec) && o.s(" ") && o.s(op) && o.s(" "))) return 0;
  }
  if (!o.n(cdr(n), prec)) return 0;
  return paren ? o.s(")") : 1;
}

// The one level serves as the operator's own and as the operand's context, so a double negation
// prints as !(!a). The operator text is written as given and must bring its own spaces.
int prefix(const Out& o, const char* op, node_ptr operand, int operand_prec, int context) {
  const bool paren = context >= operand_prec;
  return (!paren || o.s("(")) && o.s(op) && o.n(operand, operand_prec) && (!paren || o.s(")"));
}

// The parentheses delimit the operand, so it starts again at context 0: next(a + b) needs no inner
// pair.
int function(const Out& o, const char* keyword, node_ptr operand) {
  return o.s(keyword) && o.s("(") && o.n(operand, 0) && o.s(")");
}

// Unlike function, the keyword passed here must already end in the opening parenthesis.
int function2(const Out& o, const char* keyword_paren, node_ptr a, node_ptr b) {
  return o.s(keyword_paren) && o.n(a, 0) && o.s(", ") && o.n(b, 0) && o.s(")");
}

// "FAILURE(\"message\", line N)".
int print_failure(const Out& o, MarvoEnv_ptr env, node_ptr n) {
  // The fixed text takes 9 characters and the terminator 1, which leaves 10 for the number,
  // exactly the length of 2147483647. Longer wording needs a larger buffer.
  char buf[20];
  const int chars = std::snprintf(buf, sizeof(buf), "\", line %d)", node_env_failure_line(env, n));
  SNPRINTF_CHECK(chars, sizeof(buf));
  return o.s("FAILURE(\"") && o.s(node_env_failure_msg(env, n)) && o.s(buf);
}

// The kind of n decides whether the constant is rendered as signed. The text returned is owned
// here and freed once written.
int print_word_number(const Out& o, MarvoEnv_ptr env, node_ptr n) {
  char* text = node_env_word_number_to_string(env, car(n), node_get_type(n) == NUMBER_SIGNED_WORD);
  // What follows uses text without another test and so depends on the error call not returning.
  if (text == nullptr) {
    node_env_internal_error(env, "printer_wff_core_print_node: not supported type = %d", node_get_type(n));
  }
  const int res = o.s(text);
  MMfree(text);
  return res;
}

// A link of the chain holds (condition, value) in its car and the rest in its cdr. CASE and
// IFTHENELSE share this shape, so a chain may mix them. The two marker values are excluded before
// the kind is read.
bool is_case_chain(node_ptr n) {
  return n != Nil && n != NODE_NO_VALUE && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE);
}

// Recognises the FAILURE that can end a case chain; both case printers then omit the default
// branch.
bool is_failure(node_ptr n) { return n != Nil && n != NODE_NO_VALUE && node_get_type(n) == FAILURE; }

// Flat case: "case\n", "c : v;\n" per branch, the default branch, "esac".
int print_case(const Out& o, node_ptr n) {
  if (!o.s("case\n")) return 0;
  // The loop moves n itself, so afterwards n is the default value. A chain (a, 1), (b, 2) ending
  // in 3 gives the lines "a : 1;", "b : 2;" and "TRUE : 3;" between case and esac. An IFTHENELSE
  // in the tail becomes another branch, not a "? :" form.
  for (; is_case_chain(n); n = cdr(n)) {
    if (!(o.n(car(car(n)), 0) && o.s(" : ") && o.n(cdr(car(n)), 0) && o.s(";\n"))) return 0;
  }
  if (!is_failure(n)) {
    if (!(o.s("TRUE : ") && o.n(n, 0) && o.s(";\n"))) return 0;
  }
  return o.s("esac");
}

// A pair (low, high) of a range.
node_ptr low_of(node_ptr range) { return car(range); }
node_ptr high_of(node_ptr range) { return cdr(range); }

}  // namespace

// ---------------------------------------------------------------- infix

const char* printer_bounded_temporal_head(int kind) {
  // Gives the opening text of a bounded operator, up to and including the bracket, or null for
  // another kind. The results are string literals and must not be freed. The same texts are
  // spelled out in printer_wff_core_print_node, so a change has to be made in both places.
  switch (kind) {
    case OP_GLOBAL:
      return " G [";
    case OP_FUTURE:
      return " F [";
    case OP_HISTORICAL:
      return " H [";
    case OP_ONCE:
      return " O [";
    default:
      return nullptr;
  }
}

// This printer adds no fields to PrinterBase_TAG, so the base finalizer has everything to release.
static void printer_wff_core_finalize(Object_ptr object, void* arg) { printer_base_finalize(object, arg); }

// Covers the core range with both ends included, hence the + 1 in the count.
PrinterBase_ptr PrinterWffCore_create(MarvoEnv_ptr env, const char* name) {
  PrinterBase_ptr self = (PrinterBase_ptr)MMalloc(sizeof(PrinterBase_TAG));
  printer_wff_core_init(self, env, name, NODE_CORE_KIND_FIRST, NODE_CORE_KIND_LAST - NODE_CORE_KIND_FIRST + 1);
  return self;
}

// Sets up a caller-allocated printer for a kind range of the caller's choice;
// PrinterIWffCore_create uses it too. The two function pointers are stored after the base
// initialisation so that it cannot replace them.
void printer_wff_core_init(PrinterBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num) {
  printer_base_init(self, env, name, low, num, true);
  OBJECT(self)->finalize = printer_wff_core_finalize;
  self->print_node = printer_wff_core_print_node;
}

// The priority is the level of the enclosing operator, or 0 where no parentheses are needed. The
// result is non-zero on success; a failed write ends the printing of the node with 0.
int printer_wff_core_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  const Out o{self};
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));

  // Nil prints nothing and still succeeds, so an absent child does not break a chain of writes.
  if (n == Nil) return 1;
  if (n == NODE_NO_VALUE) return o.s("*no value*");

  switch (node_get_type(n)) {
    // Infix operators, parenthesised by context.
    case EQDEF:
      return infix(o, n, ":=", PREC_EQDEF, priority, false);
    case TWODOTS:
      return infix(o, n, "..", PREC_TWODOTS, priority, false);
    case EQUAL:
      return infix(o, n, "=", PREC_RELATION, priority, false);
    case NOTEQUAL:
      return infix(o, n, "!=", PREC_RELATION, priority, false);
    case LT:
      return infix(o, n, "<", PREC_RELATION, priority, false);
    case GT:
      return infix(o, n, ">", PREC_RELATION, priority, false);
    case LE:
      return infix(o, n, "<=", PREC_RELATION, priority, false);
    case GE:
      return infix(o, n, ">=", PREC_RELATION, priority, false);
    case SETIN:
      return infix(o, n, "in", PREC_SETIN, priority, false);
    case UNION:
      return infix(o, n, "union", PREC_UNION, priority, false);
    case LSHIFT:
      return infix(o, n, "<<", PREC_SHIFT, priority, false);
    case RSHIFT:
      return infix(o, n, ">>", PREC_SHIFT, priority, false);
    case LROTATE:
      return infix(o, n, "<<<", PREC_SHIFT, priority, false);
    case RROTATE:
      return infix(o, n, ">>>", PREC_SHIFT, priority, false);
    case MOD:
      return infix(o, n, "mod", PREC_MOD, priority, false);
    case TIMES:
      return infix(o, n, "*", PREC_TIMES, priority, false);
    case DIVIDE:
      return infix(o, n, "/", PREC_TIMES, priority, false);
    case CONCATENATION:
      return infix(o, n, "::", PREC_CONCAT, priority, false);
    case PLUS:
      // A Nil right operand marks the unary sign. Sent to infix, such a node would print its
      // operand followed by a dangling "+".
      if (cdr(n) == Nil) return prefix(o, "+", car(n), PREC_UNARY, priority);
      return infix(o, n, "+", PREC_PLUS, priority, false);
    case MINUS:
      if (cdr(n) == Nil) return prefix(o, "-", car(n), PREC_UNARY, priority);
      return infix(o, n, "-", PREC_PLUS, priority, false);

    // Always parenthesised.
    case IMPLIES:
      // The true argument forces the parentheses, so even an outermost implication prints as (a ->
      // b).
      return infix(o, n, "->", PREC_IMPLIES, priority, true);
    case IFF:
      return infix(o, n, "<->", PREC_IMPLIES, priority, true);
    case XOR:
      return infix(o, n, "xor", PREC_IMPLIES, priority, true);
    case XNOR:
      return infix(o, n, "xnor", PREC_IMPLIES, priority, true);
    case OR:
      return infix(o, n, "|", PREC_OR, priority, true);
    case SINCE:
      return infix(o, n, "S", PREC_TEMPORAL, priority, true);
    case UNTIL:
      return infix(o, n, "U", PREC_TEMPORAL, priority, true);
    case TRIGGERED:
      return infix(o, n, "T", PREC_TEMPORAL, priority, true);
    case RELEASES:
      return infix(o, n, "V", PREC_TEMPORAL, priority, true);
    case AND:
      // A missing conjunct counts as true: with both sides Nil the node prints TRUE, and with one
      // side Nil just the other side appears, without "&" or parentheses of its own.
      if (car(n) == Nil && cdr(n) == Nil) return o.s("TRUE");
      if (car(n) == Nil) return o.n(cdr(n), 0);
      if (cdr(n) == Nil) return o.n(car(n), 0);
      return infix(o, n, "&", PREC_AND, priority, true);

    // Prefix operators.
    case NOT:
      return prefix(o, "!", car(n), PREC_UNARY, priority);
    case UMINUS: {
      node_ptr arg = car(n);
      // The kind is checked before car(arg) is read as a word number. The extra space is used just
      // for a negative signed constant and keeps the operator apart from the constant's text.
      const bool negative_word = arg != Nil && arg != NODE_NO_VALUE && node_get_type(arg) == NUMBER_SIGNED_WORD &&
                                 node_env_word_number_is_negative(env, car(arg));
      return prefix(o, negative_word ? "- " : "-", arg, PREC_UNARY, priority);
    }
    case EX:
      return prefix(o, "EX ", car(n), PREC_TEMPORAL, priority);
    case AX:
      return prefix(o, "AX ", car(n), PREC_TEMPORAL, priority);
    case EF:
      return prefix(o, "EF ", car(n), PREC_TEMPORAL, priority);
    case AF:
      return prefix(o, "AF ", car(n), PREC_TEMPORAL, priority);
    case EG:
      return prefix(o, "EG ", car(n), PREC_TEMPORAL, priority);
    case AG:
      return prefix(o, "AG ", car(n), PREC_TEMPORAL, priority);
    case OP_NEXT:
      return prefix(o, " X ", car(n), PREC_TEMPORAL, priority);
    case OP_PREC:
      return prefix(o, " Y ", car(n), PREC_TEMPORAL, priority);
    case OP_NOTPRECNOT:
      return prefix(o, " Z ", car(n), PREC_TEMPORAL, priority);
    case VAR:
      return prefix(o, "VAR ", car(n), PREC_TEMPORAL, priority);
    case IVAR:
      return prefix(o, "IVAR ", car(n), PREC_TEMPORAL, priority);
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_HISTORICAL:
    case OP_ONCE: {
      const char* op = node_get_type(n) == OP_GLOBAL       ? " G "
                       : node_get_type(n) == OP_FUTURE     ? " F "
                       : node_get_type(n) == OP_HISTORICAL ? " H "
                                                           : " O ";
      // The cdr is the optional time range. Without it the operator is an ordinary prefix; with
      // it, the form is " G [0,5] p", with the range ahead of the operand that sits in the car.
      if (cdr(n) == Nil) return prefix(o, op, car(n), PREC_TEMPORAL, priority);
      const char* ranged = node_get_type(n) == OP_GLOBAL       ? " G ["
                           : node_get_type(n) == OP_FUTURE     ? " F ["
                           : node_get_type(n) == OP_HISTORICAL ? " H ["
                                                               : " O [";
      return o.s(ranged) && o.n(low_of(cdr(n)), 0) && o.s(",") && o.n(high_of(cdr(n)), 0) && o.s("] ") &&
             o.n(car(n), 0);
    }

    // Bounded and path operators.
    case EBF:
    case EBG:
    case ABF:
    case ABG: {
      const char* op = node_get_type(n) == EBF   ? "EBF "
                       : node_get_type(n) == EBG ? "EBG "
                       : node_get_type(n) == ABF ? "ABF "
                                                 : "ABG ";
      // The range comes between operator and operand, as in EBF 0..5 p, which prefix cannot write,
      // so the same context rule is applied by hand.
      const bool paren = priority >= PREC_TEMPORAL;
      return (!paren || o.s("(")) && o.s(op) && o.n(low_of(cdr(n)), PREC_TEMPORAL) && o.s("..") &&
             o.n(high_of(cdr(n)), PREC_TEMPORAL) && o.s(" ") && o.n(car(n), PREC_TEMPORAL) && (!paren || o.s(")"));
    }
    case EU:
    case AU:
      // The keyword and brackets enclose the whole expression, as in E [ p U q ], so the context
      // is not consulted.
      return o.s(node_get_type(n) == EU ? "E" : "A") && o.s(" [ ") && o.n(car(n), PREC_TEMPORAL) && o.s(" ") &&
             o.s("U") && o.s(" ") && o.n(cdr(n), PREC_TEMPORAL) && o.s(" ] ");
    case EBU:
    case ABU:
      // The car is the pair of operands and the cdr the range, so the range is printed between the
      // halves of the car: A [ p BU 0..5 q ].
      return o.s(node_get_type(n) == EBU ? "E" : "A") && o.s(" [ ") && o.n(car(car(n)), PREC_TEMPORAL) && o.s(" ") &&
             o.s("BU") && o.s(" ") && o.n(low_of(cdr(n)), PREC_TEMPORAL) && o.s("..") &&
             o.n(high_of(cdr(n)), PREC_TEMPORAL) && o.s(" ") && o.n(cdr(car(n)), PREC_TEMPORAL) && o.s(" ] ");
    case MINU:
    case MAXU:
      return o.s(node_get_type(n) == MINU ? "MIN" : "MAX") && o.s(" [ ") && o.n(car(n), PREC_TEMPORAL) && o.s(" ") &&
             o.s(",") && o.s(" ") && o.n(cdr(n), PREC_TEMPORAL) && o.s(" ] ");
    case BOUNDED_U:
    case BOUNDED_S:
      // Gives ((p) U [0,5] (q)). Each operand has its own parentheses, which is why both are
      // printed at context 0.
      return o.s("((") && o.n(car(car(n)), 0) && o.s(") ") && o.s(node_get_type(n) == BOUNDED_U ? "U" : "S") &&
             o.s(" [") && o.n(low_of(cdr(n)), 0) && o.s(",") && o.n(high_of(cdr(n)), 0) && o.s("] (") &&
             o.n(cdr(car(n)), 0) && o.s("))");

    // Leaves.
    case FALSE:
      return o.s("FALSE");
    case TRUE:
      return o.s("TRUE");
    case SELF:
      return o.s("self");
    case BOOLEAN:
      return o.s("boolean");
    case NUMBER:
      return o.num("%d", node_get_int(n));
    case ATOM:
      // The car is the name and the cdr an optional packed integer: name x with 3 prints as x_3,
      // and with Nil as plain x.
      if (!o.ustr(car(n))) return 0;
      return cdr(n) == Nil ? 1 : o.num("_%d", NODE_TO_INT(cdr(n)));
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return print_word_number(o, env, n);
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return o.ustr(car(n));
    case FAILURE:
      return print_failure(o, env, n);

    // Names, selections and lists.
    case DOT:
      // A Nil left side marks the outermost name, so no leading dot is written: a nested in b's
      // left side gives a.b.
      if (car(n) == Nil) return o.n(cdr(n), 0);
      return o.n(car(n), 0) && o.s(".") && o.n(cdr(n), 0);
    case BIT:
      // The bit index is an integer packed into the cdr, not a node; bit 3 of x prints as x.3.
      return o.n(car(n), 0) && o.num(".%d", NODE_TO_INT(cdr(n)));
    case ARRAY:
      return o.n(car(n), 0) && o.s("[") && o.n(cdr(n), 0) && o.s("]");
    case BIT_SELECTION:
      // The base gets the highest context, so an operator there is enclosed, as in (a + b)[7 : 0].
      // The bounds lie between brackets and need no such care.
      return o.n(car(n), PREC_SELECT_WORD) && o.s("[") && o.n(car(cdr(n)), 0) && o.s(" : ") && o.n(cdr(cdr(n)), 0) &&
             o.s("]");
    case CONS:
      // Along the list rather than down into it: the values of a large
      // range are a list as long as the range.
      for (node_ptr l = n;; l = cdr(l)) {
        // A list 1, 2, 3 ending in Nil prints as "1, 2, 3". A tail that is neither Nil nor a CONS
        // is taken as the last element, so the pair (1, 2) prints as "1, 2". The Nil test has to
        // precede the read of the tail's kind.
        if (!o.n(car(l), 0)) return 0;
        if (cdr(l) == Nil) return 1;
        if (!o.s(", ")) return 0;
        if (node_get_type(cdr(l)) != CONS) return o.n(cdr(l), 0);
      }
    case CONTEXT:
      // The expression is in the cdr and comes first; the context in the car follows after IN, or
      // is left out when Nil.
      if (!o.n(cdr(n), 0)) return 0;
      return car(n) == Nil ? 1 : (o.s(" IN ") && o.n(car(n), 0));
    case ATTIME:
      // The time is in the cdr yet printed first: x at time 3 gives @3{x}.
      return o.s("@") && o.n(cdr(n), 0) && o.s("{") && o.n(car(n), 0) && o.s("}");
    case SCALAR:
      return o.s("{") && o.n(car(n), 0) && o.s("}");
    case ARRAY_DEF:
      return o.s("[") && o.n(car(n), 0) && o.s("]");
    case CONSTANTS:
      return o.s("CONSTANTS ") && o.n(car(n), 0) && o.s(";");

    // Conditionals.
    case IFTHENELSE:
      // The car pairs condition and first value, and the cdr is the alternative. The form carries
      // its own parentheses, so its parts are printed at context 0.
      return o.s(" (") && o.n(car(car(n)), 0) && o.s(" ? ") && o.n(cdr(car(n)), 0) && o.s(" : ") && o.n(cdr(n), 0) &&
             o.s(") ");
    case CASE:
      return print_case(o, n);

    // Function forms.
    case NEXT:
      return function(o, "next", car(n));
    case SMALLINIT:
      return function(o, "init", car(n));
    case CAST_BOOL:
      return function(o, "bool", car(n));
    case CAST_WORD1:
      return function(o, "word1", car(n));
    case CAST_SIGNED:
      return function(o, "signed", car(n));
    case CAST_UNSIGNED:
      return function(o, "unsigned", car(n));
    case WSIZEOF:
      return function(o, "sizeof", car(n));
    case CAST_TOINT:
      return function(o, "toint", car(n));
    case COUNT:
      return function(o, "count", car(n));
    case TYPEOF:
      return function(o, "typeof", car(n));
    case EXTEND:
      return o.s("extend") && o.s("(") && o.n(car(n), 0) && o.s(" ") && o.s(",") && o.s(" ") && o.n(cdr(n), 0) &&
             o.s(")");
    case WAREAD:
      return function2(o, "READ(", car(n), cdr(n));
    case UWCONST:
      return function2(o, "uwconst(", car(n), cdr(n));
    case SWCONST:
      return function2(o, "swconst(", car(n), cdr(n));
    case WRESIZE:
      return function2(o, "resize(", car(n), cdr(n));
    case CONST_ARRAY:
      return function2(o, "CONSTARRAY(", car(n), cdr(n));
    case WAWRITE:
      // Three arguments fit in two slots by nesting: the second and third are the halves of the
      // pair in the cdr.
      return o.s("WRITE(") && o.n(car(n), 0) && o.s(", ") && o.n(car(cdr(n)), 0) && o.s(", ") && o.n(cdr(cdr(n)), 0) &&
             o.s(")");

    // Types.
    case ITYPE:
      return o.n(car(n), 0);
    case UNSIGNED_WORD:
    case SIGNED_WORD: {
      node_ptr w = car(n);
      // A NUMBER in the car means a type and its width, as in word[8] or signed word[8]. Anything
      // else is taken as a list of bits.
      if (w != Nil && w != NODE_NO_VALUE && node_get_type(w) == NUMBER) {
        return o.s(node_get_type(n) == SIGNED_WORD ? "signed word[" : "word[") && o.n(w, 0) && o.s("]");
      }
      // A word value: its bits, most significant first.
      const bool paren = priority >= PREC_CONCAT;
      if (paren && !o.s("(")) return 0;
      // Two bits b1 and b0 print as word1(b1) :: word1(b0). Comparing with w finds the first bit,
      // the one that takes no "::" in front. The result is a concatenation, hence the PREC_CONCAT
      // test for the outer parentheses.
      for (node_ptr bits = w; bits != Nil; bits = cdr(bits)) {
        if (!(o.s(bits == w ? "word1(" : " :: word1(") && o.n(car(bits), PREC_CONCAT) && o.s(")"))) {
          return 0;
        }
      }
      return paren ? o.s(")") : 1;
    }
    case WORDARRAY_TYPE:
      return o.s("array word[") && o.n(car(n), 0) && o.s("] of ") && o.n(cdr(n), 0);
    case CAST_TO_UNSIGNED_WORD:
      // The width is in the cdr and the operand in the car, so they are printed in reverse order:
      // unsigned word[8](x).
      return o.s("unsigned word[") && o.n(cdr(n), 0) && o.s("]") && o.s("(") && o.n(car(n), 0) && o.s(")");
    case INTERNAL_ARRAY_STRUCT:
      return node_env_print_internal_array(self, n, false);

    default:
      // No return follows, so this branch depends on node_env_internal_error not coming back.
      node_env_internal_error(env, "printer_wff_core_print_node: not supported type = %d", node_get_type(n));
  }
}

// ---------------------------------------------------------------- indented

namespace {

// Indented case: the branches align under the column after "case".
int print_indented_case(const Out& o, PrinterBase_ptr self, node_ptr n) {
  // The caller has to make sure that a master exists, since the indentation is kept there and not
  // in the printer.
  MasterPrinter_ptr master = MASTER_PRINTER(NODE_WALKER(self)->master);
  // The indent comes after "case" has been written and before the newline, so that the new column
  // is taken from the end of the keyword and already holds for the first branch.
  if (!(o.s("case") && master_printer_indent(master) && o.s("\n"))) return 0;
  for (; is_case_chain(n); n = cdr(n)) {
    if (!(o.n(car(car(n)), 0) && o.s(" : ") && o.n(cdr(car(n)), 0) && o.s(";\n"))) return 0;
  }
  if (!is_failure(n)) {
    // Unlike in print_case, no newline ends this branch; the closing line below writes it after
    // the indentation has been taken back.
    if (!(o.s("TRUE : ") && o.n(n, 0) && o.s(";"))) return 0;
  }
  // Undoing the indent before the newline puts esac back at the outer column. It must pair with
  // the indent above, or later output would stay shifted.
  return master_printer_deindent(master) && o.s("\n") && o.s("esac");
}

}  // namespace

// Shares the set-up of the flat printer and then replaces print_node, which has to come last
// because printer_wff_core_init stores its own function there.
PrinterBase_ptr PrinterIWffCore_create(MarvoEnv_ptr env, const char* name) {
  PrinterBase_ptr self = (PrinterBase_ptr)MMalloc(sizeof(PrinterBase_TAG));
  printer_wff_core_init(self, env, name, NODE_CORE_KIND_FIRST, NODE_CORE_KIND_LAST - NODE_CORE_KIND_FIRST + 1);
  self->print_node = printer_iwff_core_print_node;
  return self;
}

// Takes over just the case chains and leaves the other nodes, Nil included, to the flat printer.
// An IFTHENELSE met here is therefore written as an indented case and not as "? :".
int printer_iwff_core_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  if (is_case_chain(n)) {
    // Checked before print_indented_case, which casts the master and calls it for indentation.
    if (NODE_WALKER(self)->master == nullptr) {
      node_env_internal_error(EnvObject_get_environment(ENV_OBJECT(self)), "Printer '%s' has no master to print to\n",
                              NodeWalker_get_name(NODE_WALKER(self)));
    }
    return print_indented_case(Out{self}, self, n);
  }
  return printer_wff_core_print_node(self, n, priority);
}
