// Least printer of the few hybrid temporal logic kinds that parse trees
// carry. Messages print parse trees with "%N", so every kind a parser
// builds must have a printer; the owning layer replaces this one.
#include "bdd/util.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/node/node_env.h"

namespace {

struct Out {
  PrinterBase_ptr self;
  int s(const char* text) const { return printer_base_print_string(self, text); }
  int n(node_ptr node) const { return printer_base_throw_print_node(self, node, 0); }
};

[[noreturn]] void unsupported(PrinterBase_ptr self, node_ptr n) {
  node_env_internal_error(EnvObject_get_environment(ENV_OBJECT(self)), "%s: not supported type = %d",
                          NodeWalker_get_name(NODE_WALKER(self)), node_get_type(n));
}

int print_hreltl(PrinterBase_ptr self, node_ptr n, int) {
  const Out o{self};
  switch (node_get_type(n)) {
    case HRELTL_EVENT_TYPE:
      return o.s("event");
    case HRELTL_DER:
      return o.s("der(") && o.n(car(n)) && o.s(")");
    case HRELTL_TIME_UNTIL:
      return o.s("time_until(") && o.n(car(n)) && o.s(")");
    case HRELTL_TIME_SINCE:
      return o.s("time_since(") && o.n(car(n)) && o.s(")");
    default:
      unsupported(self, n);
  }
}

PrinterBase_ptr make_printer(MarvoEnv_ptr env, const char* name, int low, int high, PrinterBase_print_fun fn) {
  auto* self = static_cast<PrinterBase_ptr>(MMalloc(sizeof(PrinterBase_TAG)));
  printer_base_init(self, env, name, low, static_cast<size_t>(high - low + 1), false);
  self->print_node = fn;
  return self;
}

}  // namespace

PrinterBase_ptr PrinterHreltlLeast_create(MarvoEnv_ptr env, const char* name) {
  return make_printer(env, name, NODE_HRELTL_KIND_FIRST, NODE_HRELTL_KIND_LAST, print_hreltl);
}
