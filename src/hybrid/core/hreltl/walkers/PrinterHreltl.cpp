// The expression printer and the S-expression printer of the HRELTL kinds.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/hreltl/walkers/HreltlWalkers.h"

namespace {

// Prints HRELTL nodes in two notations, the operator syntax and S-expressions, each by a switch
// over the node kind. Both join string and child pieces with &&, so the result is nonzero when
// every piece was printed, and printing stops at the first piece that fails. Children go back
// through the base printer, which lets an operand be of a kind not handled here. One factory makes
// both printers; they differ in name, print function and whether Nil is accepted.
struct Pieces {
  PrinterBase_ptr self;
  int s(const char* text) const { return printer_base_print_string(self, text); }
  int n(node_ptr node) const { return printer_base_throw_print_node(self, node, 0); }
};

int printer_hreltl_print_node(PrinterBase_ptr self, node_ptr n, int) {
  const Pieces o{self};
  switch (node_get_type(n)) {
    case CONTINUOUS:
      return o.s("continuous");
    case HRELTL_EVENT_TYPE:
      return o.s("event");
    case HRELTL_STEP:
      return o.s("STEP");
    case HRELTL_EVOL:
      return o.s("EVOL");
    case HRELTL_DER:
      // For the operand x this gives "der(x) ", with a trailing space that separates it from what
      // follows.
      return o.s("der(") && o.n(car(n)) && o.s(") ");
    case HRELTL_CONSTRAINT:
      return o.s("CONSTRAINT\n") && o.n(car(n)) && o.s("\n");
    case HRELTL_TIME_UNTIL:
      return o.s("time_until(") && o.n(car(n)) && o.s(") ");
    case HRELTL_TIME_SINCE:
      return o.s("time_since(") && o.n(car(n)) && o.s(") ");
    case HRELTL_CONSTANT_TYPE:
      return o.s("constant");
    case HRELTL_INT_SYMBOLIC_ENUM_TYPE:
      return o.s("int_symbolic_enum_type");
    case HRELTL_PURE_SYMBOL_ENUM_TYPE:
      return o.s("pure_symbol_enum_type");
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(self))),
                              "%s:%d:%s: unsupported type = %d", __FILE__, __LINE__, "printer_hreltl_print_node",
                              node_get_type(n));
  }
}

int brelan_hreltl_sexp_printer_print_node(PrinterBase_ptr self, node_ptr n, int) {
  const Pieces o{self};
  // Nil and NODE_NO_VALUE must be caught before the kind is read, as neither is an ordinary node;
  // this printer is created with handles_null set, so Nil is expected here.
  if (n == Nil) return o.s(" Nil ");
  if (n == NODE_NO_VALUE) return o.s("No value");
  switch (node_get_type(n)) {
    case HRELTL_EVENT_TYPE:
      return o.s("(HRELTL_EVENT)");
    case HRELTL_STEP:
      return o.s("(HRELTL_STEP)");
    case HRELTL_EVOL:
      return o.s("(HRELTL_EVOL)");
    case HRELTL_DER:
      return o.s("\n(HRELTL_DER (") && o.n(car(n)) && o.s(")) ");
    case HRELTL_CONSTRAINT:
      return o.s("\n(HRELTL_CONSTRAINT ") && o.n(car(n)) && o.s(")");
    case HRELTL_TIME_UNTIL:
      return o.s("\n(HRELTL_TIME_UNTIL ") && o.n(car(n)) && o.s(")");
    case HRELTL_TIME_SINCE:
      return o.s("\n(HRELTL_TIME_SINCE ") && o.n(car(n)) && o.s(")");
    case HRELTL_CONSTANT_TYPE:
      return o.s("(HRELTL_CONSTANT)");
    case HRELTL_INT_SYMBOLIC_ENUM_TYPE:
      return o.s("(HRELTL_INT_SYMBOLIC_ENUM_TYPE)");
    case HRELTL_PURE_SYMBOL_ENUM_TYPE:
      return o.s("(HRELTL_PURE_SYMBOL_ENUM_TYPE)");
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(self))),
                              "brelan_hreltl_sexp_printer_print_node: unsupported type = %d", node_get_type(n));
  }
}

// handles_null must match fn: pass true only for a function that tests for Nil before it reads the
// kind. The kind range is inclusive at both ends, hence the + 1: the kinds 7000 to 7016 make 17.
PrinterBase_ptr make_hreltl_printer(MarvoEnv_ptr env, const char* name, bool handles_null, PrinterBase_print_fun fn) {
  auto* self = static_cast<PrinterBase_ptr>(MMalloc(sizeof(PrinterBase_TAG)));
  printer_base_init(self, env, name, NODE_HRELTL_KIND_FIRST, NODE_HRELTL_KIND_LAST - NODE_HRELTL_KIND_FIRST + 1,
                    handles_null);
  self->print_node = fn;
  return self;
}

}  // namespace

PrinterBase_ptr PrinterHreltl_create(MarvoEnv_ptr env, const char* name) {
  // False, because printer_hreltl_print_node reads the kind straight away.
  return make_hreltl_printer(env, name, false, printer_hreltl_print_node);
}

PrinterBase_ptr BrelanHreltlSexpPrinter_create(MarvoEnv_ptr env) {
  return make_hreltl_printer(env, HRELTL_SEXP_PRINTER_NAME, true, brelan_hreltl_sexp_printer_print_node);
}
