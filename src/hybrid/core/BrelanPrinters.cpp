// The normaliser, the infix printer and the s-expression printer of the
// hybrid node kinds (8000 to 8014).
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer_private.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/utils/brelan_expr.h"

namespace {

// Turns hybrid nodes back into text in two notations and rebuilds them in normal form, each
// through one callback hung on a walker for the same range of kinds, both ends included. The
// callbacks send children back through the base's throw functions, so that a subtree of another
// kind can find its own walker. The two printers share Pieces and chain its calls with &&: 1 means
// printed, and a 0 ends the chain at the first failed write. A kind without a case ends in an
// internal error instead of a 0.
constexpr int kKinds = NODE_BRELAN_KIND_LAST - NODE_BRELAN_KIND_FIRST + 1;

node_ptr normalizer_brelan_normalize_node(NormalizerBase_ptr self, node_ptr node) {
  NodeMgr_ptr nodes = node_env_node_mgr(EnvObject_get_environment(ENV_OBJECT(self)));
  // The right child first, as the core normaliser goes.
  node_ptr right = normalizer_base_throw_normalize_node(self, cdr(node));
  node_ptr left = normalizer_base_throw_normalize_node(self, car(node));
  // Works bottom up: both children are finished before the parent is looked up, and the parent
  // keeps its kind.
  return NodeMgr_find_node(nodes, node_get_type(node), left, right);
}

// Binds the printer and the priority of the node in hand, so that a case reads as one chain of
// pieces. A child prints at priority 0 unless the case passes p on.
struct Pieces {
  PrinterBase_ptr self;
  int p;
  int s(const char* text) const { return printer_base_print_string(self, text); }
  int n(node_ptr node, int priority = 0) const { return printer_base_throw_print_node(self, node, priority); }
};

// Does not return, which is why the switches that end in it need no value after their default
// case.
[[noreturn]] void unsupported(PrinterBase_ptr self, const char* where, node_ptr n) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(self))),
                          "%s: unsupported type = %d", where, node_get_type(n));
}

int print_condition(const Pieces& o, node_ptr node) {
  // A missing node and a node with an empty condition both count as printed, so CAN_DO can end its
  // chain with this call whether or not it has a condition.
  if (node == Nil || car(node) == Nil) return 1;
  node_ptr c = car(node);
  if (!o.s(" CONDITION ")) return 0;
  // A pair comes out as " CONDITION a, b", a single condition as " CONDITION a".
  if (c != Nil && node_get_type(c) == CONS) return o.n(car(c), o.p) && o.s(", ") && o.n(cdr(c), o.p);
  return o.n(c, o.p);
}

int brelan_printer_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  if (n == Nil) return 1;
  const Pieces o{self, priority};
  switch (node_get_type(n)) {
    case BRELAN_SYNC:
      return o.s("SYNC ") && o.n(brelan_expr_sync_get_p1_name(n)) && o.s(", ") &&
             o.n(brelan_expr_sync_get_p2_name(n)) && o.s(" ") && o.n(cdr(n)) && o.s("; ");
    case BRELAN_WEAK:
      return o.s("WEAK ") && o.n(brelan_expr_sync_get_p1_name(n)) && o.s(", ") &&
             o.n(brelan_expr_sync_get_p2_name(n)) && o.s(" ") && o.n(cdr(n)) && o.s("; ");
    case BRELAN_EVENTS:
      if (!(o.s(" EVENTS ") && o.n(brelan_expr_events_get_first(n)) && o.s(", ") &&
            o.n(brelan_expr_events_get_second(n)))) {
        return 0;
      }
      return cdr(n) == Nil || (o.s(" ") && o.n(cdr(n)));
    case BRELAN_CONDITION:
      return print_condition(o, n);
    case BRELAN_CAN_DO: {
      node_ptr e = car(n);
      return o.s("CAN_DO (") && o.n(brelan_expr_can_do_get_e1(e), o.p) && o.s(", ") &&
             o.n(brelan_expr_can_do_get_e2(e), o.p) && o.s(", ") && o.n(brelan_expr_can_do_get_guard1(e), o.p) &&
             o.s(", ") && o.n(brelan_expr_can_do_get_guard2(e), o.p) && o.s(")") && print_condition(o, cdr(n));
    }
    // The number of values decides the form: none gives "EVENT ", one gives "EVENT a" without
    // parentheses, and three give "EVENT (a, b, c)". The comma is left out after the last element,
    // the one whose cdr is Nil.
    case BRELAN_EVENT: {
      node_ptr list = car(n);
      if (!o.s("EVENT ")) return 0;
      if (list == Nil) return 1;
      if (cdr(list) == Nil) return o.n(car(list), o.p);
      if (!o.s("(")) return 0;
      for (node_ptr l = list; l != Nil; l = cdr(l)) {
        if (!(o.n(car(l), o.p) && (cdr(l) == Nil || o.s(", ")))) return 0;
      }
      return o.s(")");
    }
    case BRELAN_FLOW:
      return o.s("\nFLOW ") && o.n(car(n));
    case BRELAN_DERIVATIVE:
      return o.s("der (") && o.n(car(n)) && o.s(") ");
    case BRELAN_URGENT:
      return o.s("\nURGENT ") && o.n(car(n));
    case BRELAN_EXPLICIT_FLOW:
      return o.s("\nEXPLICIT_FLOW ") && o.n(car(n));
    // Hybrid properties print as written: their formula, and the name when
    // there is one.
    case BRELAN_HRELTLSPEC:
      if (!o.s("\nHRELTLSPEC ")) return 0;
      // The name sits in cdr: with one the text is "HRELTLSPEC NAME n := f", without one
      // "HRELTLSPEC f".
      if (cdr(n) != Nil && !(o.s("NAME ") && o.n(cdr(n)) && o.s(" := "))) return 0;
      return o.n(car(n));
    case BRELAN_HRELTLWFF:
      return o.n(car(n), o.p);
    case BRELAN_POWER:
      return o.n(car(n)) && o.s("^") && o.n(cdr(n));
    case BRELAN_COEF_TIMES:
      return o.n(car(n)) && o.s("*") && o.n(cdr(n));
    default:
      unsupported(self, "brelan_printer_print_node", n);
  }
}

int brelan_sexp_printer_print_node(PrinterBase_ptr self, node_ptr n, int) {
  const Pieces o{self, 0};
  // Nil gets a text of its own here, which is why this printer is made with handles_null true and
  // the infix one with false.
  if (n == Nil) return o.s(" Nil ");
  if (n == NODE_NO_VALUE) return o.s("No value");
  const char* head = nullptr;
  // A case either returns its finished text, for the kinds where car alone is printed, or sets
  // head and leaves both children to the common last line.
  switch (node_get_type(n)) {
    case BRELAN_SYNC:
      head = "\n(SYNC ";
      break;
    case BRELAN_WEAK:
      head = "\n(WEAK ";
      break;
    case BRELAN_EVENTS:
      head = "\n(EVENTS ";
      break;
    case BRELAN_CONDITION:
      head = "\n(CONDITION ";
      break;
    case BRELAN_CAN_DO:
      head = "\n(CAN_DO ";
      break;
    case BRELAN_EVENT:
      head = "\n(EVENT ";
      break;
    case BRELAN_POWER:
      head = "\n(POWER ";
      break;
    case BRELAN_COEF_TIMES:
      head = "\n(COEF_TIMES ";
      break;
    case BRELAN_HRELTLSPEC:
      head = "\n(HRELTLSPEC ";
      break;
    case BRELAN_HRELTLWFF:
      head = "\n(HRELTLWFF ";
      break;
    case BRELAN_FLOW:
      return o.s("\n(FLOW ") && o.n(car(n)) && o.s(")");
    case BRELAN_EXPLICIT_FLOW:
      return o.s("\n(EXPLICIT_FLOW ") && o.n(car(n)) && o.s(")");
    case BRELAN_DERIVATIVE:
      return o.s("\n(DER (") && o.n(car(n)) && o.s(")) ");
    case BRELAN_URGENT:
      return o.s("\n(URGENT ") && o.n(car(n)) && o.s(")");
    default:
      unsupported(self, "brelan_sexp_printer_print_node", n);
  }
  // An absent child still shows, as " Nil ", so the reader sees two children for each of these
  // kinds: a formula f with nothing on its right ends in "f Nil )".
  return o.s(head) && o.n(car(n)) && o.n(cdr(n)) && o.s(")");
}

PrinterBase_ptr make_printer(MarvoEnv_ptr env, const char* name, bool handles_null, PrinterBase_print_fun fn) {
  auto* self = static_cast<PrinterBase_ptr>(MMalloc(sizeof(PrinterBase_TAG)));
  printer_base_init(self, env, name, NODE_BRELAN_KIND_FIRST, kKinds, handles_null);
  // Set after the base initialiser has run, so that nothing done there can replace the callback.
  self->print_node = fn;
  return self;
}

}  // namespace

NormalizerBase_ptr NormalizerBrelan_create(MarvoEnv_ptr env) {
  auto* self = static_cast<NormalizerBase_ptr>(MMalloc(sizeof(NormalizerBase_TAG)));
  normalizer_base_init(self, env, BRELAN_NORMALIZER_NAME, NODE_BRELAN_KIND_FIRST, kKinds, false);
  self->normalize_node = normalizer_brelan_normalize_node;
  return self;
}

PrinterBase_ptr BrelanPrinter_create(MarvoEnv_ptr env) {
  return make_printer(env, BRELAN_PRINTER_NAME, false, brelan_printer_print_node);
}

void BrelanPrinter_destroy(PrinterBase_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }

PrinterBase_ptr BrelanSexpPrinter_create(MarvoEnv_ptr env) {
  return make_printer(env, BRELAN_SEXP_PRINTER_NAME, true, brelan_sexp_printer_print_node);
}
