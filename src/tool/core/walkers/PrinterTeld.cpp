// The printer of the contract kinds: components, ports, contracts,
// connections, refinements and the iterative formulas, in QCT text.
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/walkers/TeldWalkers.h"

namespace {

// Bundles the printer with its two ways to write, a text and a child node. Both return an int that
// is nonzero on success, so results can be joined with & into one verdict. Children are printed
// with priority 0.
struct TeldPieces {
  PrinterBase_ptr self;
  int s(const char* text) const { return printer_base_print_string(self, text); }
  int n(node_ptr node) const { return printer_base_throw_print_node(self, node, 0); }
};

MarvoEnv_ptr env_of(PrinterBase_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// A guard is left out of the text when it is absent or simplifies to TRUE.
bool guard_shown(PrinterBase_ptr self, node_ptr guard) {
  // No simplification is tried on an absent guard.
  if (guard == Nil) return false;
  auto* em = MarvoEnv_get_expr_mgr(env_of(self));
  // The simplified form serves only this decision. Callers print the guard as it was written, even
  // if it could be shortened.
  return !ExprMgr_is_true(em, ExprMgr_simplify(em, nullptr, guard));
}

// lo <= i < hi and its siblings: the lower comparison as the core prints
// it, then the upper one's operator and bound.
int print_iteration_bound(const TeldPieces& o, node_ptr bound) {
  // The bound is a pair of comparisons. For 0 <= i and i < 4 the upper one is LT(i, 4): its left
  // side i is already in the lower comparison and is not repeated, so only the operator and 4 are
  // taken from it. Any kind other than LT is written as <=.
  node_ptr upper = cdr(bound);
  return o.n(car(bound)) & o.s(node_get_type(upper) == LT ? "< " : "<= ") & o.n(cdr(upper));
}

// A list printed as one item: its elements with ", " between them.
int print_list(const TeldPieces& o, node_ptr list, const char* separator) {
  int ok = 1;
  // An empty list writes nothing and counts as success.
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    if (l != list) ok &= o.s(separator);
    // A list may end in an element that is not wrapped in a CONS, or be a single such node. It is
    // printed as the last item, and the break below keeps the loop from following its cdr as if it
    // were a list.
    ok &= o.n(node_get_type(l) == CONS ? car(l) : l);
    if (node_get_type(l) != CONS) break;
  }
  return ok;
}

// A port's type as a QCT declaration writes it (the core printer knows no
// type words). Every ARRAY_TYPE level is written "array(n) of": the grammar
// reads "array(n)" as the indexes 0 to n - 1, so a literal upper bound is
// written plus one.
int print_port_type(const TeldPieces& o, node_ptr type) {
  if (type == Nil) return 1;
  switch (node_get_type(type)) {
    case ARRAY_TYPE: {
      // The car of the type is the index range, of which only the upper end is read.
      node_ptr upper = cdr(car(type));
      int ok = o.s("array(");
      if (upper != Nil && node_get_type(upper) == NUMBER) {
        // An upper bound of 3 covers the indexes 0 to 3 and is written as 4. A bound that is not a
        // literal number goes out unchanged.
        ok &= o.s(std::to_string(node_get_int(upper) + 1).c_str());
      } else {
        ok &= o.n(upper);
      }
      return ok & o.s(") of ") & print_port_type(o, cdr(type));
    }
    case INTARRAY_TYPE:
      // The element type sits in the car here, since there is no width to store. The word array
      // below has its width in the car and the element type in the cdr.
      return o.s("array integer of ") & print_port_type(o, car(type));
    case WORDARRAY_TYPE:
      return o.s("array word[") & o.n(car(type)) & o.s("] of ") & print_port_type(o, cdr(type));
    case BOOLEAN:
      return o.s("boolean");
    case INT:
      return o.s("integer");
    case REAL:
      return o.s("real");
    case CONTINUOUS:
      return o.s("continuous");
    case CLOCK:
      return o.s("clock");
    case HRELTL_EVENT_TYPE:
      return o.s("event");
    case NONCONTINUOUS:
      return print_port_type(o, car(type)) & o.s(" noncontinuous");
    case UNSIGNED_WORD:
      return o.s("unsigned word[") & o.n(car(type)) & o.s("]");
    case SIGNED_WORD:
      return o.s("signed word[") & o.n(car(type)) & o.s("]");
    case SCALAR: {
      // The reader keeps the values newest first: they are written back in
      // the order they were read.
      std::vector<node_ptr> values;
      // A list holding c, b, a is collected in that order and walked backwards below, which writes
      // {a, b, c}.
      for (node_ptr l = car(type); l != Nil && node_get_type(l) == CONS; l = cdr(l)) values.push_back(car(l));
      int ok = o.s("{");
      for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (it != values.rbegin()) ok &= o.s(", ");
        ok &= o.n(*it);
      }
      return ok & o.s("}");
    }
    default:
      // Other types, such as ranges or names, are left to the printers of their own kinds.
      return o.n(type);
  }
}

// The priority is ignored: constructs of these kinds set no parentheses according to their
// surroundings.
int printer_teld_print_node(PrinterBase_ptr self, node_ptr n, int) {
  const TeldPieces o{self};
  switch (node_get_type(n)) {
    case DEFINE:
      return o.s("DEFINE ") & o.n(car(n)) & o.s(" := ") & o.n(cdr(n)) & o.s(";");
    case TELD_COMPONENT: {
      // Every item is written even after a refused write; the result says
      // whether all went out.
      int ok = o.s("COMPONENT ") & o.n(car(n)) & o.s("\n");
      node_ptr body = cdr(n);
      // The body pairs the interface items with the refinement. Either half may be empty, and its
      // heading is then left out, as are both for a component without a body.
      node_ptr items = body != Nil ? car(body) : Nil;
      node_ptr refinement = body != Nil ? cdr(body) : Nil;
      if (items != Nil) {
        ok &= o.s("INTERFACE\n");
        for (node_ptr l = items; l != Nil; l = cdr(l)) ok &= o.n(car(l)) & o.s("\n");
      }
      if (refinement != Nil) ok &= o.s("REFINEMENT\n") & print_list(o, car(refinement), ", ") & o.s("\n");
      return ok & o.s("\n");
    }
    case TELD_PORT:
      return o.s("PORT ") & o.n(car(n)) & o.s(" : ") & print_port_type(o, cdr(n));
    case TELD_PARAMETER:
      return o.s("PARAMETER \n") & o.n(car(n)) & o.n(cdr(n)) & o.s(";");
    case TELD_TIMER:
      return o.s("TIMER \n") & o.n(car(n)) & o.n(cdr(n)) & o.s(";");
    case TELD_DELAY:
      return o.s("DELAY \n") & o.n(car(n)) & o.n(cdr(n)) & o.s(";");
    case TELD_CONTRACT:
      // The cdr is a pair of the assumption and the guarantee.
      return o.s("CONTRACT ") & o.n(car(n)) & o.s("\nassume : ") & o.n(car(cdr(n))) & o.s(";\nguarantee : ") &
             o.n(cdr(cdr(n))) & o.s(";");
    case TELD_SUB:
      return o.s("SUB ") & o.n(car(n)) & o.s(" : ") & o.n(cdr(n));
    case TELD_CONNECTION:
      return o.s("CONNECTION ") & o.n(car(n)) & o.s(" := ") & o.n(cdr(n)) & o.s(";");
    case TELD_REFINE:
      return o.s("REFINE \n") & o.n(car(n)) & o.n(cdr(n)) & o.s(";");
    case TELD_CHANGE:
      return o.s("change \n") & o.n(car(n));
    case TELD_PROVIDED:
      return o.s("PROVIDED ") & o.n(car(n));
    case TELD_REQUIRED:
      return o.s("REQUIRED ") & o.n(car(n));
    case TELD_OPERATION_PORT:
      // The cdr pairs the parameter list with the result type.
      return o.s("OPERATION PORT ") & o.n(car(n)) & o.s("(") & print_list(o, car(cdr(n)), " , ") & o.s(") : ") &
             o.n(cdr(cdr(n))) & o.s(";");
    case TELD_VOID:
      return o.s("void");
    case TELD_IO_PORT: {
      // The car holds a plain number instead of a node, so it must not be printed or followed as
      // one. 2 and 3 give a direction word, and other values give none.
      const int direction = NODE_TO_INT(car(n));
      const char* word = direction == 2 ? "INPUT " : direction == 3 ? "OUTPUT " : "";
      return o.s(word) & o.n(cdr(n));
    }
    case TELD_CONSTRAINT:
      return o.s("CONSTRAINT\n") & o.n(car(n));
    case TELD_SYSTEM:
      return o.s("system ") & o.n(car(n));
    case TELD_REFINEMENT:
      return o.n(car(n));
    case TELD_ASYNC_REFINEMENT:
      return o.s("ASYNC ") & o.n(car(n));
    case TELD_DISCRETE_TIME:
      return o.s("@requires discrete-time");
    case TELD_HYBRID_TIME:
      return o.s("@requires hybrid-time");
    case TELD_SUB_ARRAY:
      return o.s("SUB ") & o.n(car(car(n))) & o.s(": array(") & o.n(cdr(car(cdr(n)))) & o.s(") of ") & o.n(cdr(car(n)));
    case TELD_GUARDED_SUB:
      // A guard that is not shown contributes 1, which leaves the joined result as it is.
      return o.n(car(n)) & (guard_shown(self, cdr(n)) ? o.s(" if (") & o.n(cdr(n)) & o.s(")") : 1);
    case TELD_GUARDED_DECL:
      return o.n(car(n)) & (guard_shown(self, cdr(n)) ? o.s(" if(") & o.n(cdr(n)) & o.s(")") : 1);
    case TELD_COUNT:
      // The body is in the car and the bound in the cdr, although the text names the bound first.
      // The two formulas below have the same layout.
      return o.s("count(") & o.s("for ") & print_iteration_bound(o, cdr(n)) & o.s(", ") & o.n(car(n)) & o.s(")");
    case TELD_BIG_OR:
      return o.s("big_or(") & o.s("for ") & print_iteration_bound(o, cdr(n)) & o.s(", ") & o.n(car(n)) & o.s(")");
    case TELD_BIG_AND:
      return o.s("big_and(") & o.s("for ") & print_iteration_bound(o, cdr(n)) & o.s(", ") & o.n(car(n)) & o.s(")");
    case TELD_REFINEDBY_BODY: {
      node_ptr head = car(n);
      // The head is either the bare name or a CONS of name and guard. Both forms are brought to a
      // name and a guard here, with Nil for a missing guard, so the rest need not tell them apart.
      const bool guarded = head != Nil && node_get_type(head) == CONS;
      node_ptr name = guarded ? car(head) : head;
      node_ptr guard = guarded ? cdr(head) : Nil;
      int ok = o.n(name);
      if (guard_shown(self, guard)) ok &= o.s(" if (") & o.n(guard) & o.s(")");
      // The iteration is optional, and its bound has the same pair form as in the iterative
      // formulas.
      if (cdr(n) != Nil) ok &= o.s(" for ") & print_iteration_bound(o, cdr(n));
      return ok;
    }
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)), "%s: unsupported type = %d",
                              "printer_teld_print_node", node_get_type(n));
  }
}

}  // namespace

PrinterBase_ptr PrinterTeld_create(MarvoEnv_ptr env) {
  auto* self = static_cast<PrinterBase_ptr>(MMalloc(sizeof(PrinterBase_TAG)));
  printer_base_init(self, env, TELD_PRINTER_NAME, TELD_KIND_FIRST, TELD_KIND_LAST - TELD_KIND_FIRST + 1, false);
  // Set after the base initialisation. No finalize hook is replaced, because this printer adds no
  // fields of its own to the base.
  self->print_node = printer_teld_print_node;
  return self;
}

void PrinterTeld_destroy(PrinterBase_ptr self) { NodeWalker_destroy(NODE_WALKER(self)); }
