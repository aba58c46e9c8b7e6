// The s-expression printer of the core kinds: a debugging dump of the tree.
#include <cstdio>

#include "bdd/util.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"

namespace {

// Thin wrapper over one printer. Each helper passes on the int result of the write, non-zero for
// success, so calls chained with && stop at the first failed write and the chain yields 0.
struct SexpOut {
  PrinterBase_ptr self;
  int s(const char* text) const { return printer_base_print_string(self, text); }
  // Children are sent with priority 0 because this printer writes explicit parentheses and does
  // not look at the priority.
  int n(node_ptr node) const { return printer_base_throw_print_node(self, node, 0); }
  int num(const char* fmt, int value) const {
    char buf[32];
    std::snprintf(buf, sizeof(buf), fmt, value);
    return s(buf);
  }
};

// Tells the generic tail of printer_sexp_core_print_node to leave out the right child. A kind that
// is not listed has its cdr printed even when it is Nil, which adds " Nil " to the dump.
bool has_one_child(int kind) {
  switch (kind) {
    case TRANS:
    case INVAR:
    case ASSIGN:
    case FAIRNESS:
    case JUSTICE:
    case SPEC:
    case LTLSPEC:
    case INVARSPEC:
    case COMPUTE:
    case DEFINE:
    case ISA:
    case CONSTRAINT:
    case PROCESS:
    case CONSTANTS:
    case SCALAR:
    case SIMPWFF:
    case NEXTWFF:
    case LTLWFF:
    case CTLWFF:
    case COMPWFF:
    case NOT:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case OP_NEXT:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case UMINUS:
    case SMALLINIT:
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WSIZEOF:
    case CAST_TOINT:
    case COMPID:
    case COUNT:
    case ITYPE:
    case TYPEOF:
      return true;
    default:
      return false;
  }
}

// Text before the opening parenthesis and after the closing one.
void framing(int kind, const char** before, const char** after) {
  *after = "";
  // Each path below sets before, and after stays empty unless a group sets it, so the caller may
  // pass uninitialised pointers.
  switch (kind) {
    case GOTO:
    case CONSTRAINT:
    case LAMBDA:
    case ATTIME:
    case FROZENVAR:
    case IVAR:
    case IFTHENELSE:
    case SIMPWFF:
    case NEXTWFF:
    case LTLWFF:
    case CTLWFF:
    case COMPWFF:
    case COMMA:
    case RANGE:
    case COMPID:
    case ARRAY_TYPE:
    case ARRAY_DEF:
      *before = "\n ";
      *after = "\n";
      return;
    case VAR:
      *before = "\n";
      *after = "\n";
      return;
    case EQDEF:
    case CAST_TO_UNSIGNED_WORD:
      *before = "\n\t";
      return;
    case SCALAR:
    case ATOM:
    case DOT:
    case UNSIGNED_WORD:
    case SIGNED_WORD:
    case BIT_SELECTION:
    case CONCATENATION:
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case EXTEND:
    case BOOLEAN:
    case FALSE:
    case TRUE:
    case SELF:
      *before = "";
      return;
    default:
      *before = "\n";
      return;
  }
}

// Lets print_syntax_error chain token and message without testing each for null.
const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

int sexp_core_print_failure(const SexpOut& o, MarvoEnv_ptr env, node_ptr n) {
  char line[20];
  char kind[20];
  // A 32-bit int needs at most 11 characters and the terminator, so 20 bytes are enough for either
  // number.
  int chars = std::snprintf(line, sizeof(line), "%d", node_env_failure_line(env, n));
  SNPRINTF_CHECK(chars, sizeof(line));
  chars = std::snprintf(kind, sizeof(kind), "%d", node_env_failure_kind(env, n));
  SNPRINTF_CHECK(chars, sizeof(kind));
  return o.s("(FAILURE line = ") && o.s(line) && o.s(", message = \"") && o.s(node_env_failure_msg(env, n)) &&
         o.s("\", kind = ") && o.s(kind) && o.s(")");
}

// The node holds two pairs. The file name is a string_ptr read through UStringMgr, whereas token
// and message are plain C strings stored in the node slots, so none of the three may be printed as
// a child node.
int print_syntax_error(const SexpOut& o, node_ptr n) {
  node_ptr where = car(n);  // COLON(file, line)
  node_ptr what = cdr(n);   // COLON(token text, message)
  // A Nil file gives an empty name; the line number is still written.
  const char* file = car(where) != Nil ? UStringMgr_get_string_text((string_ptr)car(where)) : "";
  return o.s("\n (SYNTAX_ERROR ") && o.s("(COLON ") && o.s(file) && o.num(" %d", NODE_TO_INT(cdr(where))) &&
         o.s(") (COLON ") && o.s(text_or_empty((const char*)car(what))) && o.s(text_or_empty((const char*)cdr(what))) &&
         o.s("))\n");
}

}  // namespace

// The count is last - first + 1 because both ends belong to the range: kinds 10 to 12 would give
// 3. print_node is assigned after printer_base_init so that the initialisation cannot overwrite
// it.
PrinterBase_ptr PrinterSexpCore_create(MarvoEnv_ptr env, const char* name) {
  PrinterBase_ptr self = (PrinterBase_ptr)MMalloc(sizeof(PrinterBase_TAG));
  printer_base_init(self, env, name, NODE_CORE_KIND_FIRST, NODE_CORE_KIND_LAST - NODE_CORE_KIND_FIRST + 1, true);
  self->print_node = printer_sexp_core_print_node;
  return self;
}

// Returns non-zero on success and 0 once a write fails. Kinds with a layout of their own leave
// through the first switch; the others get a common opening and then their children.
int printer_sexp_core_print_node(PrinterBase_ptr self, node_ptr n, int) {
  const SexpOut o{self};
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));

  // Nil and NODE_NO_VALUE are dealt with before node_get_type is called on n.
  if (n == Nil) return o.s(" Nil ");
  if (n == NODE_NO_VALUE) return o.s("No value");

  const int kind = node_get_type(n);
  const char* name = node_kind_name(kind);
  // A kind without a name does not stop the dump: above 268 it prints nothing and counts as
  // success, otherwise a notice with the kind's number is written.
  if (name == nullptr) {
    if (kind > 268) return 1;
    return o.s("\n\n ********* No Match \n") && o.s("********** Descriptor: ") && o.num("%d \n", kind);
  }

  // These kinds return before framing is consulted, so each writes its complete text here.
  switch (kind) {
    case PSLSPEC:
      return o.s("\n(PSL specification)");
    case BDD:
      return o.s("(BDD TO BE PRINTED)");
    case NUMBER:
      return o.s("\n(NUMBER ") && o.num("%d", node_get_int(n)) && o.s(")");
    case ATOM:
      return o.s("(ATOM ") && o.s(UStringMgr_get_string_text((string_ptr)car(n))) && o.s(")");
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return o.s(UStringMgr_get_string_text((string_ptr)car(n)));
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: {
      char* text = node_env_word_number_to_string(env, car(n), kind == NUMBER_SIGNED_WORD);
      // The lines after this test use text unconditionally, so they rely on
      // node_env_internal_error not returning.
      if (text == nullptr) {
        node_env_internal_error(env,
                                "printer_sexp_core_print_node: word constants cannot be "
                                "printed\n");
      }
      // The result is kept because the text belongs to this function and must be freed after the
      // write, before returning.
      const int res = o.s(text);
      MMfree(text);
      return res;
    }
    case FAILURE:
      return o.s("\n") && sexp_core_print_failure(o, env, n);
    case SYNTAX_ERROR:
      return print_syntax_error(o, n);
    case NEXT:
      return o.s("\n(NEXT (") && o.n(car(n)) && o.s(")) ");
    case INTERNAL_ARRAY_STRUCT:
      return node_env_print_internal_array(self, n, true);
    default:
      break;
  }

  const char* before;
  const char* after;
  framing(kind, &before, &after);
  // From here on the opening parenthesis is written, so each branch below has to close it.
  if (!(o.s(before) && o.s("(") && o.s(name))) return 0;

  // Kinds whose children are absent, optional or not plain nodes; the rest fall to the generic
  // tail.
  switch (kind) {
    case BOOLEAN:
    case FALSE:
    case TRUE:
    case SELF:
      return o.s(")");
    case GOTO:
      // The cdr is an integer packed into the pointer and must not go to o.n. The format already
      // ends in the newline that framing gives for GOTO, so after is not written.
      return o.s(" ") && o.n(car(n)) && o.num(" %d)\n", NODE_TO_INT(cdr(n)));
    case BIT:
      return o.s(" ") && o.n(car(n)) && o.num(" %d)", NODE_TO_INT(cdr(n))) && o.s(after);
    case BIT_SELECTION:
      // The cdr is a pair whose two halves are printed directly, without an entry for the pair
      // itself.
      return o.s(" ") && o.n(car(n)) && o.n(car(cdr(n))) && o.n(cdr(cdr(n))) && o.s(")") && o.s(after);
    case CAST_TO_UNSIGNED_WORD:
      return o.s(" ") && o.n(car(n)) && o.s(",") && o.n(cdr(n)) && o.s(")") && o.s(after);
    case VAR:
    case FROZENVAR:
    case IVAR: {
      int res = o.s(" ");
      // With both sides set, a fixed text stands in for the car and only the cdr is followed. With
      // the car alone, the child appears unlabelled; otherwise the cdr is printed, even if Nil.
      if (car(n) != Nil && cdr(n) != Nil) {
        res = res && o.s("(CAR ") && o.s("(BDD TO BE PRINTED)") && o.s(")(CDR ") && o.n(cdr(n)) && o.s(")");
      } else if (car(n) != Nil) {
        res = res && o.n(car(n));
      } else {
        res = res && o.s("(CDR ") && o.n(cdr(n)) && o.s(")");
      }
      return res && o.s(")") && o.s(after);
    }
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_HISTORICAL:
    case OP_ONCE:
      // The cdr is the optional bound; a Nil one is skipped so that the unbounded form shows no "
      // Nil ".
      return o.s(" ") && o.n(car(n)) && (cdr(n) == Nil || o.n(cdr(n))) && o.s(")") && o.s(after);
    default:
      break;
  }

  if (!(o.s(" ") && o.n(car(n)))) return 0;
  // No separator goes between the children; spacing there comes from what each child writes before
  // its own parenthesis.
  if (!has_one_child(kind) && !o.n(cdr(n))) return 0;
  return o.s(kind == MODULE ? ") " : ")") && o.s(after);
}
