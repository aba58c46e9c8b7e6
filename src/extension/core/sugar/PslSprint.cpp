// PSL expressions printed as PSL text.
//
// The text reads back through the PSL parser to the same node. The grammar
// returns the body of "{ ... }" as the SERE itself and wraps what a body
// holds ("a", "{a}") in braces of its own, so a SERE is written as "{"
// body "}" and a body writes each operand in the form that parses back to
// it: a boolean element as its expression, braces around a SERE as that
// SERE's own "{ ... }". Prefix temporal operators take the longest operand
// they can, so each is written inside parentheses of its own.
#include "extension/core/sugar/PslSprint.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"

// Turns a PslNode tree into text by recursive descent: psl_node_sprint_expr creates a Printer,
// whose expr picks a form by node kind and hands SEREs to sere and body, which return to expr for
// boolean parts. The Printer builds std::string values, while the free functions grow MMalloc
// strings through util_stringprint, so op and id copy such a string and free it. A kind without a
// form writes its message where it is met and throws Unsupported, which psl_node_sprint_expr
// catches and passes to the error manager.
int util_stringprint(char** slot, const char* text) {
  const size_t old = *slot != nullptr ? std::strlen(*slot) : 0;
  const size_t add = std::strlen(text);
  // The new block is filled before the old one is released, so text may point into *slot itself.
  // Holding "a" and adding "[" takes 1 + 1 + 1 bytes, the last for the terminator that the second
  // memcpy brings along.
  auto s = static_cast<char*>(MMalloc(old + add + 1));
  if (old > 0) std::memcpy(s, *slot, old);
  std::memcpy(s + old, text, add + 1);
  if (*slot != nullptr) MMfree(*slot);
  *slot = s;
  // The constant 1 lets psl_node_sprint_id_recur chain appends with && between recursive calls.
  return 1;
}

namespace {

// Silent lookup: null means "not a next operator", which expr uses as its test before it calls
// next. The trailing blank belongs to the text, so callers add none.
const char* next_op_text(int kind) {
  switch (kind) {
    case PSL_NEXT_EVENT_A_S:
      return "next_event_a! ";
    case PSL_NEXT_EVENT_A:
      return "next_event_a ";
    case PSL_NEXT_EVENT_E_S:
      return "next_event_e! ";
    case PSL_NEXT_EVENT_E:
      return "next_event_e ";
    case PSL_NEXT_EVENT_S:
      return "next_event! ";
    case PSL_NEXT_EVENT:
      return "next_event ";
    case PSL_NEXT_A_S:
      return "next_a! ";
    case PSL_NEXT_E_S:
      return "next_e! ";
    case PSL_NEXT_A:
      return "next_a ";
    case PSL_NEXT_E:
      return "next_e ";
    case PSL_NEXT_S:
      return "next! ";
    case PSL_NEXT:
      return "next ";
    case PSL_X_S:
      return "X! ";
    case PSL_X:
      return "X ";
    default:
      return nullptr;
  }
}

// The parser reads "mod" and "^"; the kinds are MOD and the PSL caret.
const char* op_text(int kind) {
  switch (kind) {
    case EQUAL:
      return "=";
    case NOTEQUAL:
      return "!=";
    case LT:
      return "<";
    case GT:
      return ">";
    case LE:
      return "<=";
    case GE:
      return ">=";
    case UNION:
      return "union";
    case SETIN:
      return "in";
    case MOD:
      return "mod";
    case PLUS:
      return "+";
    case MINUS:
      return "-";
    case TIMES:
      return "*";
    case DIVIDE:
      return "/";
    case PSL_CARET:
      return "^";
    case PSL_DOUBLE_EQUAL:
      return "==";
    // Null doubles as a test here too: after its switch, expr asks op_text whether a kind is a
    // plain operator before it prints one.
    default:
      return nullptr;
  }
}

}  // namespace

// The result is a string literal and must not be freed, unlike the one from psl_sprint_op. Printer
// uses next_op_text directly, because a miss there is normal and must not write a message.
const char* psl_sprint_next_op(StreamMgr_ptr streams, int kind) {
  const char* text = next_op_text(kind);
  if (text == nullptr) StreamMgr_print_error(streams, "psl_print_next_op: operator type not supported \"%d\"\n", kind);
  return text;
}

// Starts from a null slot and appends up to three pieces: PLUS gives " + " when spaced and "+"
// when not.
char* psl_sprint_op(StreamMgr_ptr streams, int kind, bool spaced) {
  const char* text = op_text(kind);
  if (text == nullptr) {
    StreamMgr_print_error(streams, "psl_print_op: operator type not supported \"%d\"\n", kind);
    return nullptr;
  }
  char* out = nullptr;
  if (spaced) util_stringprint(&out, " ");
  util_stringprint(&out, text);
  if (spaced) util_stringprint(&out, " ");
  return out;
}

// A null node succeeds and leaves *slot untouched, so the slot can still be null after a true
// result. On failure the pieces appended so far stay in *slot and remain the caller's to free.
bool psl_node_sprint_id_recur(char** slot, PslNode_ptr node) {
  if (node == Nil) return true;
  switch (psl_node_get_op(node)) {
    case ATOM:
      util_stringprint(slot, UStringMgr_get_string_text(reinterpret_cast<string_ptr>(psl_node_get_left(node))));
      return true;
    case NUMBER: {
      // The longest 32-bit value, -2147483648, needs 11 characters and a terminator, so 16 bytes
      // hold it.
      char text[16];
      std::snprintf(text, sizeof(text), "%d", psl_node_number_get_value(node));
      util_stringprint(slot, text);
      return true;
    }
    case ARRAY:
      // The && chain fixes the order of the appends and stops at the first failure. An ARRAY over
      // the DOT of a and b with index 3 comes out as "a.b[3]".
      return psl_node_sprint_id_recur(slot, psl_node_get_left(node)) && util_stringprint(slot, "[") &&
             psl_node_sprint_id_recur(slot, psl_node_get_right(node)) && util_stringprint(slot, "]");
    case DOT:
      // A DOT without a left part prints its right part alone, with no leading dot.
      if (psl_node_get_left(node) != Nil &&
          !(psl_node_sprint_id_recur(slot, psl_node_get_left(node)) && util_stringprint(slot, "."))) {
        return false;
      }
      return psl_node_sprint_id_recur(slot, psl_node_get_right(node));
    default:
      std::printf("psl_node_print_id: operator type not supported \"%d\"\n", psl_node_get_op(node));
      return false;
  }
}

namespace {

bool sprint_is_kind(PslNode_ptr e, int kind) { return e != Nil && psl_node_get_op(e) == kind; }

// What stops a print: the message has been written, the caller reports.
struct Unsupported {};

// The pieces appended in turn (chains of operator+ on strings draw a false
// -Wrestrict from GCC 12 in optimised builds).
template <typename... Parts>
std::string cat(const Parts&... parts) {
  std::string out;
  (out.append(parts), ...);
  return out;
}

// Keeps no text between calls: the methods return their own strings, so a caller can place the
// parts in an order other than that of the tree, as CONS and CONTEXT do.
class Printer {
 public:
  explicit Printer(MarvoEnv_ptr env) : streams_(MarvoEnv_get_stream_mgr(env)) {}

  std::string expr(PslNode_ptr n) {
    // An absent operand prints as nothing. The repetition code relies on this: a star without a
    // count becomes "[*]".
    if (n == Nil) return "";
    const int k = psl_node_get_op(n);
    // For an ATOM the left field holds a string, not a node, so l and r may be followed only after
    // the kind is known.
    PslNode_ptr l = psl_node_get_left(n);
    PslNode_ptr r = psl_node_get_right(n);
    // Must come before the switch, which has no case for the PSL_SERE kinds; they would otherwise
    // end as unsupported.
    if (psl_node_is_sere(n)) return sere(n);
    if (const char* text = next_op_text(k)) return next(n, text);
    switch (k) {
      case ATOM:
      case NUMBER:
      case ARRAY:
      case DOT:
        return id(n);
      case TRUE:
        return "TRUE";
      case FALSE:
        return "FALSE";
      case BOOLEAN:
        return "boolean";
      case CONTEXT:
        return l != Nil ? cat(expr(r), " IN ", expr(l)) : expr(r);
      case EU:
        return cat("E [", expr(l), " U ", expr(r), "]");
      case AU:
        return cat("A [", expr(l), " U ", expr(r), "]");
      case CONS:
        // Lists are stored last element first, so the right part is printed before the left:
        // CONS(c, CONS(b, CONS(a, Nil))) gives "a, b, c".
        return r != Nil ? cat(expr(r), ", ", expr(l)) : expr(l);
      case CASE:
        return case_expr(n);
      case IMPLIES:
        return infix(l, " -> ", r);
      case IFF:
        return infix(l, " <-> ", r);
      case OR:
        return infix(l, " | ", r);
      case XOR:
        return infix(l, " xor ", r);
      case XNOR:
        return infix(l, " xnor ", r);
      case AND:
        return infix(l, " & ", r);
      case PSL_OR:
        return infix(l, " or ", r);
      case NOT:
        return cat("!(", expr(l), ")");
      case PSL_TILDE:
        return cat("~(", expr(l), ")");
      case UMINUS:
        return cat("(-", expr(l), ")");
      case EX:
        return prefix("EX", l);
      case AX:
        return prefix("AX", l);
      case EF:
        return prefix("EF", l);
      case AF:
        return prefix("AF", l);
      case EG:
        return prefix("EG", l);
      case AG:
        return prefix("AG", l);
      case OP_GLOBAL:
        return prefix("G", l);
      case OP_FUTURE:
        return prefix("F", l);
      case UNTIL:
        return cat("[", expr(l), " U ", expr(r), "]");
      case PSL_W:
        return cat("[", expr(l), " W ", expr(r), "]");
      case PSL_ITE:
        return cat("(", expr(psl_node_get_ite_cond(n)), " ? ", expr(psl_node_get_ite_then(n)), " : ",
                   expr(psl_node_get_ite_else(n)), ")");
      case PSL_REPLICATED:
        return cat("( ", expr(l), " : ", expr(r), " )");
      case PSL_FORALL:
      case PSL_FORANY:
        return replicator(n);
      case PSL_SUFFIX_OVERLAP:
      case PSL_SUFFIX_NEXT:
        return suffix(n);
      case PSL_ALWAYS:
        return cat("(always ", operand(l), ")");
      case PSL_NEVER:
        return cat("(never ", operand(l), ")");
      case PSL_EVENTUALLY_S:
        return cat("(eventually! ", operand(l), ")");
      case PSL_WITHIN_S:
      case PSL_WITHIN:
      case PSL_WITHIN_SU:
      case PSL_WITHIN_U: {
        // The left child is a pair holding the two bounds, and the right child is the SERE they
        // apply to. The first bound may be a SERE itself; the second is printed as an expression.
        PslNode_ptr first = psl_node_get_left(l);
        return cat("(", std::string(psl_op_name(k)), " (", (psl_node_is_sere(first) ? sere(first) : expr(first)), " , ",
                   expr(psl_node_get_right(l)), ") ", sere(r), ")");
      }
      case PSL_WHILENOT_S:
      case PSL_WHILENOT:
      case PSL_WHILENOT_SU:
      case PSL_WHILENOT_U:
        return cat("(", std::string(psl_op_name(k)), " (", expr(l), ") ", sere(r), ")");
      case PSL_BEFORE_S:
      case PSL_BEFORE:
      case PSL_BEFORE_SU:
      case PSL_BEFORE_U:
      case PSL_UNTIL_S:
      case PSL_UNTIL:
      case PSL_UNTIL_SU:
      case PSL_UNTIL_U:
      case PSL_ABORT:
      case PSL_DOUBLE_BAR:
      case PSL_DOUBLE_AMPERSAND:
        return infix(l, cat(" ", psl_op_name(k), " "), r);
      case PSL_RANGE:
        return cat(expr(l), ":", expr(r));
      default:
        break;
    }
    // Comparisons, arithmetic and the other op_text kinds land here. A null right child marks a
    // unary use, so MINUS over a alone gives "(-a)", while PLUS over a and b gives "((a + b))".
    if (op_text(k) != nullptr) {
      if (r == Nil) return cat("(", op(k, false), expr(l), ")");
      return cat("((", expr(l), op(k, true), expr(r), "))");
    }
    StreamMgr_print_error(streams_, "psl_node_sprint_expr: operator type not supported \"%d\"\n", k);
    throw Unsupported{};
  }

 private:
  // The outer parentheses keep the grouping of the tree without any precedence table: a -> (b & c)
  // is written "(a -> (b & c))".
  std::string infix(PslNode_ptr l, const std::string& op, PslNode_ptr r) { return cat("(", expr(l), op, expr(r), ")"); }

  std::string prefix(const char* op, PslNode_ptr l) { return cat("(", op, " (", expr(l), "))"); }

  // The kind must be one op_text knows, since a null result cannot initialise the string; expr
  // checks this before calling.
  std::string op(int kind, bool spaced) {
    char* text = psl_sprint_op(streams_, kind, spaced);
    std::string out = text;
    MMfree(text);
    return out;
  }

  std::string id(PslNode_ptr n) {
    char* text = nullptr;
    const bool ok = psl_node_sprint_id_recur(&text, n);
    std::string out = text != nullptr ? text : "";
    if (text != nullptr) MMfree(text);
    // Thrown after the copy and the free, so a failed identifier leaves no MMalloc string behind.
    if (!ok) throw Unsupported{};
    return out;
  }

  // The operand of always, never and eventually!: a SERE as it is, any
  // other property in parentheses.
  std::string operand(PslNode_ptr l) { return psl_node_is_sere(l) ? sere(l) : cat("(", expr(l), ")"); }

  std::string next(PslNode_ptr n, const char* text) {
    PslNode_ptr l = psl_node_get_left(n);
    PslNode_ptr r = psl_node_get_right(n);
    const int k = psl_node_get_op(n);
    std::string out = cat("(", std::string(text));
    // Relies on the next_event kinds being numbered contiguously from PSL_NEXT_EVENT_A_S to
    // PSL_NEXT_EVENT; a kind moved into or out of that range would take the wrong layout. The
    // layout here is "(next_event_a! (c) [1:3] (p))".
    if (k >= PSL_NEXT_EVENT_A_S && k <= PSL_NEXT_EVENT) {
      out += cat("(", expr(psl_node_extended_next_get_condition(n)), ")");
      if (psl_node_extended_next_get_when(n) != Nil) out += cat(" [", expr(psl_node_extended_next_get_when(n)), "]");
      return cat(out, " (", expr(l), "))");
    }
    // The other next operators have no condition, and the bracket is left out when there is no
    // count: "(next [3] (p))" against "(X (p))".
    if (r != Nil && psl_node_extended_next_get_when(n) != Nil) {
      out += cat("[", expr(psl_node_extended_next_get_when(n)), "] ");
    }
    return cat(out, "(", expr(l), "))");
  }

  std::string case_expr(PslNode_ptr n) {
    std::string out = "(case ";
    PslNode_ptr c = n;
    // The branches form a chain, and c ends on whatever follows the last one. A branch a : b with
    // the rest d gives "(case a : b; TRUE : d; esac)".
    for (; psl_node_is_case(c); c = psl_node_get_case_next(c)) {
      out += cat(expr(psl_node_get_case_cond(c)), " : ", expr(psl_node_get_case_then(c)), "; ");
    }
    // The parser ends the branches with the failure of a non-exhaustive
    // case; any other rest is the value when no condition holds.
    if (c != Nil && !sprint_is_kind(c, FAILURE)) out += cat("TRUE : ", expr(c), "; ");
    return cat(out, "esac)");
  }

  std::string replicator(PslNode_ptr n) {
    std::string out = sprint_is_kind(n, PSL_FORALL) ? "forall " : "forany ";
    out += expr(psl_node_get_replicator_id(n));
    if (psl_node_get_replicator_range(n) != Nil) out += cat(" [", expr(psl_node_get_replicator_range(n)), " ]");
    out += " in ";
    PslNode_ptr set = psl_node_get_replicator_value_set(n);
    // A boolean value set is written bare, as in "forall i in boolean"; other sets get braces
    // around their list.
    return cat(out, psl_node_is_boolean_type(set) ? expr(set) : cat(" {", expr(set), " }"));
  }

  // A SERE consequence is written as it is, strong with a "!"; the parser
  // reads a property consequence only in the strong form {r}(f).
  std::string suffix(PslNode_ptr n) {
    PslNode_ptr premise = psl_node_suffix_implication_get_premise(n);
    PslNode_ptr consequence = psl_node_suffix_implication_get_consequence(n);
    const bool strong = psl_node_get_right(n) != Nil;
    if (!psl_node_is_sere(consequence)) {
      // The form {r}(f) has no arrow, so the text could not tell PSL_SUFFIX_NEXT from
      // PSL_SUFFIX_OVERLAP; the former is refused rather than printed as the latter.
      if (sprint_is_kind(n, PSL_SUFFIX_NEXT)) {
        StreamMgr_print_error(streams_, "psl_node_sprint_expr: operator type not supported \"%d\"\n",
                              psl_node_get_op(n));
        throw Unsupported{};
      }
      return cat("(", sere(premise), "(", expr(consequence), "))");
    }
    // With SERE on both sides the arrow keeps the kind: a strong PSL_SUFFIX_NEXT from a to b gives
    // "({a}|=>{b}!)".
    return cat("(", sere(premise), (sprint_is_kind(n, PSL_SUFFIX_OVERLAP) ? "|->" : "|=>"), sere(consequence),
               (strong ? "!)" : ")"));
  }

  // Adds one pair of braces, and body drops the pair of a PSL_SERE_BRACES node in return, so
  // braces around a give "{a}" and not "{{a}}".
  std::string sere(PslNode_ptr n) { return cat("{", body(n), "}"); }

  // The text inside the braces of a SERE.
  std::string body(PslNode_ptr n) {
    PslNode_ptr l = psl_node_get_left(n);
    PslNode_ptr r = psl_node_get_right(n);
    switch (n == Nil ? 0 : psl_node_get_op(n)) {
      case PSL_SERE_BRACES:
        return psl_node_is_sere(l) ? sere(l) : expr(l);
      // For boolean elements, a concatenation nested to the right prints flat as "a ; b ; c", and
      // one nested to the left as "{a ; b} ; c".
      case PSL_SERE_CONCAT:
        // ";" groups to the right: a concatenation on the left keeps its
        // braces (which the parser reads as braces around it).
        return cat((sprint_is_kind(l, PSL_SERE_CONCAT) ? sere(l) : body(l)), " ; ", body(r));
      case PSL_SERE_FUSION:
        return cat(sere(l), " : ", sere(r));
      case PSL_SERE_COMPOUND: {
        // The operator node is the left child and carries both operands. Kinds other than && and &
        // are written as "|".
        const char* op = sprint_is_kind(l, PSL_DOUBLE_AMPERSAND) ? " && " : sprint_is_kind(l, AND) ? " & " : " | ";
        return cat(sere(psl_node_get_left(l)), op, sere(psl_node_get_right(l)));
      }
      case PSL_SERE_REPEAT:
        return repetition(n);
      // Goes back to expr, which sends SEREs here again. A kind that psl_node_is_sere accepts
      // therefore needs its own case above, or the two would call each other without end.
      default:
        return expr(n);
    }
  }

  std::string repetition(PslNode_ptr n) {
    // Two levels: the left child is the operator node, whose own left child is the repeated part,
    // and the right child is the count.
    PslNode_ptr opnode = psl_node_get_left(n);
    PslNode_ptr count = psl_node_get_right(n);
    PslNode_ptr e = psl_node_get_left(opnode);
    const int op = psl_node_get_op(opnode);
    std::string out;
    // A standalone repetition has no repeated part and prints just its suffix, such as "[*3]".
    if (e != Nil) {
      if (op == PSL_REPEAT_EQUAL || op == PSL_REPEAT_GOTO || !psl_node_is_sere(e)) {
        out = expr(e);
      } else {
        // A concatenation needs its braces here: "{a ; b}[*2]" repeats both elements, while "a ;
        // b[*2]" would repeat b alone.
        out = sprint_is_kind(e, PSL_SERE_CONCAT) ? sere(e) : body(e);
      }
    }
    switch (op) {
      case PSL_REPEAT_STAR:
        return cat(out, "[*", expr(count), "]");
      case PSL_REPEAT_EQUAL:
        return cat(out, "[=", expr(count), "]");
      case PSL_REPEAT_GOTO:
        return cat(out, "[->", expr(count), "]");
      case PSL_REPEAT_PLUS:
        return cat(out, "[+]");
      default:
        StreamMgr_print_error(streams_, "psl_node_sprint_expr: operator type not supported in repeated sere\"%d\"\n",
                              PSL_SERE_REPEAT);
        throw Unsupported{};
    }
  }

  // Borrowed from the environment for messages; the Printer does not release it.
  StreamMgr_ptr streams_;
};

}  // namespace

char* psl_node_sprint_expr(MarvoEnv_ptr env, PslNode_ptr node) {
  if (node == Nil) return nullptr;
  std::string text;
  try {
    // The assignment happens only when the whole tree has been printed, so a throw leaves no
    // partial text in it.
    text = Printer(env).expr(node);
  } catch (const Unsupported&) {
    // The throw has already unwound the Printer and its partial strings when the error manager
    // ends the command.
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", "");
  }
  char* out = nullptr;
  // Copies the result into an MMalloc string, the kind of memory the caller is expected to free.
  util_stringprint(&out, text.c_str());
  return out;
}
