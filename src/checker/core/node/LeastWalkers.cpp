// Least printers and normalisers of kinds that layers not built yet own:
// the mathematical functions and pi, the extension layer's at-operators and
// infinity, and the few hybrid temporal logic kinds that parse trees carry.
// Messages print parse trees with "%N", so every kind a parser builds must
// have a printer; the owning layers replace these walkers with their own.
#include "bdd/util.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterNormalizer_private.h"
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

const char* math_name(int kind) {
  switch (kind) {
    case MATH_SIN:
      return "sin";
    case MATH_COS:
      return "cos";
    case MATH_TAN:
      return "tan";
    case MATH_LN:
      return "ln";
    case MATH_EXP:
      return "exp";
    case MATH_POW:
      return "pow";
    case MATH_ASIN:
      return "asin";
    case MATH_ACOS:
      return "acos";
    case MATH_ATAN:
      return "atan";
    case MATH_SQRT:
      return "sqrt";
    default:
      return nullptr;
  }
}

int print_math(PrinterBase_ptr self, node_ptr n, int) {
  const Out o{self};
  const int kind = node_get_type(n);
  if (kind == MATH_PI) return o.s("pi");
  const char* name = math_name(kind);
  if (name == nullptr) unsupported(self, n);
  if (!(o.s(name) && o.s("(") && o.n(car(n)))) return 0;
  if (kind == MATH_POW && !(o.s(", ") && o.n(cdr(n)))) return 0;
  return o.s(")");
}

int print_extension(PrinterBase_ptr self, node_ptr n, int) {
  const Out o{self};
  switch (node_get_type(n)) {
    case AT_NEXT:
      return o.s("(") && o.n(car(n)) && o.s(" at next ") && o.n(cdr(n)) && o.s(")");
    case AT_LAST:
      return o.s("(") && o.n(car(n)) && o.s(" at last ") && o.n(cdr(n)) && o.s(")");
    case PLUS_INFINITY:
      return o.s("+oo");
    default:
      unsupported(self, n);
  }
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

// Both children rebuilt, as the core does for its operators; the leaves of
// these ranges (pi, infinity) have no children.
node_ptr normalize_children(NormalizerBase_ptr self, node_ptr node) {
  if (node == Nil || node == NODE_NO_VALUE) return node;
  NodeMgr_ptr nodes = node_env_node_mgr(EnvObject_get_environment(ENV_OBJECT(self)));
  node_ptr right = normalizer_base_throw_normalize_node(self, cdr(node));
  node_ptr left = normalizer_base_throw_normalize_node(self, car(node));
  return NodeMgr_find_node(nodes, node_get_type(node), left, right);
}

NormalizerBase_ptr make_normalizer(MarvoEnv_ptr env, const char* name, int low, int high) {
  auto* self = static_cast<NormalizerBase_ptr>(MMalloc(sizeof(NormalizerBase_TAG)));
  normalizer_base_init(self, env, name, low, static_cast<size_t>(high - low + 1), false);
  self->normalize_node = normalize_children;
  return self;
}

}  // namespace

PrinterBase_ptr PrinterMath_create(MarvoEnv_ptr env, const char* name) {
  return make_printer(env, name, MATH_SIN, MATH_PI, print_math);
}

PrinterBase_ptr PrinterExtensionLeast_create(MarvoEnv_ptr env, const char* name) {
  return make_printer(env, name, AT_NEXT, PLUS_INFINITY, print_extension);
}

PrinterBase_ptr PrinterHreltlLeast_create(MarvoEnv_ptr env, const char* name) {
  return make_printer(env, name, NODE_HRELTL_KIND_FIRST, NODE_HRELTL_KIND_LAST, print_hreltl);
}

NormalizerBase_ptr NormalizerMath_create(MarvoEnv_ptr env, const char* name) {
  return make_normalizer(env, name, MATH_SIN, MATH_PI);
}

NormalizerBase_ptr NormalizerExtensionLeast_create(MarvoEnv_ptr env, const char* name) {
  return make_normalizer(env, name, AT_NEXT, PLUS_INFINITY);
}
