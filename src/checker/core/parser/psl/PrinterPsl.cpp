// The PSL printer.
#include "checker/core/parser/psl/PrinterPsl.h"

#include "bdd/util.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/parser/psl/psl_private.h"

namespace {

// PrinterPsl_create passes these two on as the low and num of the printer's node range; as a start
// and a count they cover 1000 to 1061.
constexpr int kPslFirst = 1000;
constexpr int kPslCount = 62;

// Writes through one printer; each call returns non-zero on success so that
// a failing write stops the whole print.
struct Out {
  PrinterBase_ptr self;
  // Handed on unchanged to each child. No case below compares it: grouping comes from the brackets
  // a case writes itself.
  int priority;
  int s(const char* text) const { return printer_base_print_string(self, text); }
  int n(node_ptr node) const {
    return printer_base_throw_print_node(self, PslNode_convert_to_node_ptr(node), priority);
  }
};

// Lets the text tables below end in a default branch without a return value, which relies on
// ErrorMgr_internal_error not coming back. The message goes through "%s", so a percent sign in it
// is not read as a format.
[[noreturn]] void internal_error(PrinterBase_ptr self, const char* message) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  ErrorMgr_internal_error(psl_env_errmgr(env), "%s", message);
}

// Takes the operator of the compound node's left child, not of the node itself. The blanks are
// part of the text because the caller adds none.
const char* compound_text(PrinterBase_ptr self, PslOp op) {
  switch (op) {
    case AND:
      return " & ";
    case OR:
      return " | ";
    case PSL_DOUBLE_AMPERSAND:
      return " && ";
    default:
      internal_error(self, "printer_psl_print_node: Unsupported sere compound operator");
  }
}

// Like compound_text, takes the operator stored in the left child; the result goes right after the
// opening "[".
const char* repeat_text(PrinterBase_ptr self, PslOp op) {
  switch (op) {
    case PSL_REPEAT_STAR:
      return "*";
    case PSL_REPEAT_EQUAL:
      return "=";
    case PSL_REPEAT_GOTO:
      return "->";
    case PSL_REPEAT_PLUS:
      return "+";
    default:
      internal_error(self, "printer_psl_print_node: Unsupported sere repeated operator");
  }
}

// A null result means the operator is not written infix, and printer_psl_print_node then reports
// it. The names come without added blanks, as the caller puts one on each side.
const char* binary_text(PslOp op) {
  switch (op) {
    case PSL_BEFORE_S:
    case PSL_BEFORE:
    case PSL_BEFORE_SU:
    case PSL_BEFORE_U:
    case PSL_UNTIL_S:
    case PSL_UNTIL:
    case PSL_UNTIL_SU:
    case PSL_UNTIL_U:
    case PSL_ABORT:
    case PSL_W:
    case PSL_DOUBLE_BAR:
    case PSL_DOUBLE_AMPERSAND:
    case PSL_OR:
    case PSL_CARET:
    case PSL_DOUBLE_EQUAL:
      return psl_op_name(op);
    default:
      return nullptr;
  }
}

// The literal texts carry their own blanks, while for the psl_op_name results the caller writes
// the separator. Every case that calls this has its operator listed here, so null never reaches
// Out::s; a new case needs an entry too.
const char* keyword(PslOp op) {
  switch (op) {
    case PSL_ALWAYS:
      return "always ";
    case PSL_NEVER:
      return "never ";
    case PSL_EVENTUALLY_S:
      return "eventually! ";
    case PSL_WITHIN_S:
    case PSL_WITHIN:
    case PSL_WITHIN_SU:
    case PSL_WITHIN_U:
    case PSL_WHILENOT_S:
    case PSL_WHILENOT:
    case PSL_WHILENOT_SU:
    case PSL_WHILENOT_U:
    case PSL_NEXT_EVENT_A_S:
    case PSL_NEXT_EVENT_A:
    case PSL_NEXT_EVENT_E_S:
    case PSL_NEXT_EVENT_E:
    case PSL_NEXT_EVENT_S:
    case PSL_NEXT_EVENT:
    case PSL_NEXT_A_S:
    case PSL_NEXT_E_S:
    case PSL_NEXT_A:
    case PSL_NEXT_E:
    case PSL_NEXT_S:
    case PSL_NEXT:
    case PSL_X_S:
    case PSL_X:
      return psl_op_name(op);
    case PSL_SUFFIX_OVERLAP:
      return " |-> ";
    case PSL_SUFFIX_DIAMOND:
      return " <>-> ";
    case PSL_SUFFIX_NEXT:
      return " |=> ";
    default:
      return nullptr;
  }
}

}  // namespace

PrinterBase_ptr PrinterPsl_create(MarvoEnv_ptr env, const char* name) {
  PrinterBase_ptr self = (PrinterBase_ptr)MMalloc(sizeof(PrinterBase_TAG));
  printer_psl_init(self, env, name, kPslFirst, kPslCount);
  return self;
}

// The two function pointers are set after printer_base_init so that these values are the ones that
// stay. low and num are parameters, so a caller can set up this printer for another node range.
void printer_psl_init(PrinterBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num) {
  printer_base_init(self, env, name, low, num, false);
  OBJECT(self)->finalize = printer_base_finalize;
  self->print_node = printer_psl_print_node;
}

// Returns non-zero on success and 0 at the first failed write, since the && chains stop there.
// What l and r hold depends on the operator: in several cases one of them is a pair, taken apart
// with car and cdr. Operators without a case leave the switch and are tried as infix ones.
int printer_psl_print_node(PrinterBase_ptr self, node_ptr node, int priority) {
  const Out o{self, priority};
  PslNode_ptr e = PslNode_convert_from_node_ptr(node);
  const PslOp op = psl_node_get_op(e);
  PslNode_ptr l = psl_node_get_left(e);
  PslNode_ptr r = psl_node_get_right(e);

  switch (op) {
    case PSL_SERE_BRACES:
      // Sequence, fusion, compound and repeat nodes write their own braces, so adding more would
      // turn {a; b} into {{a; b}}.
      if (psl_node_is_sere(l)) return o.n(l);
      return o.s("{") && o.n(l) && o.s("}");
    case PSL_SERE_CONCAT:
      return o.s("{") && o.n(l) && o.s("; ") && o.n(r) && o.s("}");
    case PSL_SERE_FUSION:
      return o.s("{") && o.n(l) && o.s(" : ") && o.n(r) && o.s("}");
    case PSL_SERE_COMPOUND:
      return o.s("{") && o.n(car(l)) && o.s(compound_text(self, psl_node_get_op(l))) && o.n(cdr(l)) && o.s("}");
    case PSL_SERE_REPEAT: {
      // The left child holds the operator and, in its car, the repeated expression; r is the
      // count. With star, a and 3 this prints {a[*3]}; a Nil count gives {a[*]}, and a Nil
      // expression {[*3]}.
      const char* text = repeat_text(self, psl_node_get_op(l));
      return o.s("{") && (car(l) == Nil || o.n(car(l))) && o.s("[") && o.s(text) && (r == Nil || o.n(r)) && o.s("]}");
    }
    case PSL_WORD_CONCAT:
      return o.s("{") && o.n(l) && o.s("}");
    case PSL_REPLICATED:
      return o.s("( ") && o.n(l) && o.s(" : ") && o.n(r) && o.s(" )");
    case PSL_INFINITY:
      return o.s("inf");
    case PSL_FORALL:
    case PSL_FORANY: {
      PslNode_ptr range = psl_node_get_replicator_range(e);
      PslNode_ptr set = psl_node_get_replicator_value_set(e);
      if (!(o.s(op == PSL_FORALL ? "forall " : "forany ") && o.n(psl_node_get_replicator_id(e)))) {
        return 0;
      }
      // The range is optional: with id i and range 0:3 the text so far is "forall i [0:3]",
      // without it "forall i".
      if (range != Nil && !(o.s(" [") && o.n(range) && o.s("]"))) return 0;
      if (!o.s(" in ")) return 0;
      if (psl_node_is_boolean_type(set)) return o.n(set);
      return o.s("{") && o.n(set) && o.s("}");
    }
    case PSL_SUFFIX_OVERLAP:
    case PSL_SUFFIX_DIAMOND:
    case PSL_SUFFIX_NEXT:
      // Both operands sit in l; r is only a flag, never printed itself. Any value but Nil adds the
      // mark, as in (a |-> b!).
      return o.s("(") && o.n(car(l)) && o.s(keyword(op)) && o.n(cdr(l)) && (r == Nil || o.s("!")) && o.s(")");
    case PSL_ALWAYS:
    case PSL_NEVER:
    case PSL_EVENTUALLY_S:
      if (!o.s(keyword(op))) return 0;
      if (psl_node_is_sere(l)) return o.n(l);
      return o.s("(") && o.n(l) && o.s(")");
    case PSL_WITHIN_S:
    case PSL_WITHIN:
    case PSL_WITHIN_SU:
    case PSL_WITHIN_U:
      return o.s(keyword(op)) && o.s(" (") && o.n(car(l)) && o.s(", ") && o.n(cdr(l)) && o.s(") ") && o.n(r);
    case PSL_WHILENOT_S:
    case PSL_WHILENOT:
    case PSL_WHILENOT_SU:
    case PSL_WHILENOT_U:
      return o.s(keyword(op)) && o.s(" (") && o.n(l) && o.s(") ") && o.n(r);
    case PSL_NEXT_EVENT_A_S:
    case PSL_NEXT_EVENT_A:
    case PSL_NEXT_EVENT_E_S:
    case PSL_NEXT_EVENT_E:
      // The printed order differs from the stored one: cdr(r) comes first, then car(r) in
      // brackets, and l last.
      return o.s(keyword(op)) && o.s(" (") && o.n(cdr(r)) && o.s(")") && o.s(" [") && o.n(car(r)) && o.s("]") &&
             o.s(" (") && o.n(l) && o.s(")");
    case PSL_NEXT_EVENT_S:
    case PSL_NEXT_EVENT:
      return o.s(keyword(op)) && o.s(" (") && o.n(cdr(r)) && o.s(")") &&
             (car(r) == Nil || (o.s(" [") && o.n(car(r)) && o.s("]"))) && o.s(" (") && o.n(l) && o.s(")");
    case PSL_NEXT_A_S:
    case PSL_NEXT_E_S:
    case PSL_NEXT_A:
    case PSL_NEXT_E:
    case PSL_NEXT_S:
    case PSL_NEXT:
      // r is tested before car(r), so car is not taken of a Nil r. Either being Nil leaves out the
      // bracketed part.
      return o.s(keyword(op)) && (r == Nil || car(r) == Nil || (o.s(" [") && o.n(car(r)) && o.s("]"))) && o.s(" (") &&
             o.n(l) && o.s(")");
    case PSL_X_S:
    case PSL_X:
      // The blank before the parenthesis belongs to the bracketed part: the operator name is
      // followed by "(p)" directly, or by " [2] (p)" when a count is given.
      return o.s(keyword(op)) && (r == Nil || (o.s(" [") && o.n(car(r)) && o.s("] "))) && o.s("(") && o.n(l) &&
             o.s(")");
    case PSL_TILDE:
      return o.s("(~ ") && o.n(l) && o.s(")");
    case PSL_RANGE:
      return o.n(l) && o.s(":") && o.n(r);
    case PSL_ITE:
      return o.n(psl_node_get_ite_cond(e)) && o.s(" ? ") && o.n(psl_node_get_ite_then(e)) && o.s(" : ") &&
             o.n(psl_node_get_ite_else(e));
    case PSL_SELECT:
      return o.s("select(") && o.n(l) && o.s(", ") && o.n(car(r)) && o.s(", ") && o.n(cdr(r)) && o.s(")");
    default:
      break;
  }
  // The parentheses keep the grouping of nested infix operators: an operand that is itself infix
  // prints as ((a op b) op c).
  if (const char* text = binary_text(op)) {
    return o.s("(") && o.n(l) && o.s(" ") && o.s(text) && o.s(" ") && o.n(r) && o.s(")");
  }
  internal_error(self, "printer_psl_print_node: not supported type");
}
