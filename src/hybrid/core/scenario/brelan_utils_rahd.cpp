// Real-arithmetic problems for RAHD: formulas rewritten into the kinds its
// printer writes, and the dump of a formula with its variables.
#include <cstdio>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/scenario/BrelanPrinterRAHD.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

constexpr const char* kRahdPrinterName = "RAHD Printer";
// Constants, state, input and frozen variables.
constexpr unsigned int kDependencyMask = 15u;

bool is_bit(node_ptr n) {
  if (n == Nil) return false;
  if (node_get_type(n) == ATTIME) return car(n) != Nil && node_get_type(car(n)) == BIT;
  return node_get_type(n) == BIT;
}

// The comparison that holds exactly when kind does not; 0 for none.
int opposite_comparison(int kind) {
  switch (kind) {
    case EQUAL:
      return NOTEQUAL;
    case NOTEQUAL:
      return EQUAL;
    case LT:
      return GE;
    case GT:
      return LE;
    case LE:
      return GT;
    case GE:
      return LT;
    default:
      return 0;
  }
}

node_ptr rahd(MarvoEnv_ptr env, node_ptr n) {
  if (n == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  auto number = [&](int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), Nil); };
  if (is_bit(n)) return NodeMgr_find_node(nodes, EQUAL, n, number(1));
  switch (node_get_type(n)) {
    case FAILURE:
    case ARRAY:
      return Nil;
    case AND:
    case OR:
      return NodeMgr_find_node(nodes, node_get_type(n), rahd(env, car(n)), rahd(env, cdr(n)));
    case NOT: {
      node_ptr arg = car(n);
      if (arg != Nil && (is_bit(arg) || Node_is_symbol(arg))) {
        // RAHD has no boolean connective on names: a false name is one
        // equal to 0 (the printer cannot write an equivalence).
        return NodeMgr_find_node(nodes, EQUAL, arg, number(0));
      }
      const int opposite = arg != Nil ? opposite_comparison(node_get_type(arg)) : 0;
      if (opposite != 0) return NodeMgr_find_node(nodes, opposite, car(arg), cdr(arg));
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "reached invalid code");
    }
    default:
      return n;
  }
}

// The master printer of one dump and its RAHD printer; both go when the
// dump ends, however it ends.
class RahdPrinters {
 public:
  explicit RahdPrinters(MarvoEnv_ptr env) : master_(MasterPrinter_create(env)) {
    printer_ = BrelanPrinterRAHD_create(env, kRahdPrinterName);
    MasterNodeWalker_install(MASTER_NODE_WALKER(master_), NODE_WALKER(printer_));
  }
  ~RahdPrinters() {
    MasterNodeWalker_uninstall(MASTER_NODE_WALKER(master_), kRahdPrinterName);
    MasterPrinter_destroy(master_);
  }
  RahdPrinters(const RahdPrinters&) = delete;
  RahdPrinters& operator=(const RahdPrinters&) = delete;

  MasterPrinter_ptr master() const { return master_; }
  BrelanPrinterRAHD_ptr printer() const { return printer_; }

 private:
  MasterPrinter_ptr master_;
  BrelanPrinterRAHD_ptr printer_;
};

// The dependency set, released on every path.
class DependencySet {
 public:
  explicit DependencySet(Set_t set) : set_(set) {}
  ~DependencySet() { Set_ReleaseSet(set_); }
  DependencySet(const DependencySet&) = delete;
  DependencySet& operator=(const DependencySet&) = delete;
  Set_t get() const { return set_; }

 private:
  Set_t set_;
};

}  // namespace

node_ptr brelan_utils_expr_to_rahd(MarvoEnv_ptr env, node_ptr expr) { return rahd(env, expr); }

void brelan_utils_dump_rahd(MarvoEnv_ptr env, node_ptr expr, std::FILE* out, std::FILE* declarations,
                            std::FILE* renaming) {
  RahdPrinters printers(env);
  DependencySet deps(Formula_GetDependenciesByType(MarvoEnv_get_symb_table(env), expr, Nil, kDependencyMask, true));
  Set_Iterator_t iter;
  SET_FOREACH(deps.get(), iter) {
    print_node(printers.master(), declarations, static_cast<node_ptr>(Set_GetMember(deps.get(), iter)));
    std::fputs(" ", declarations);
  }
  print_node(printers.master(), out, brelan_utils_expr_to_rahd(env, expr));
  if (renaming != nullptr) BrelanPrinterRAHD_print_renaming(printers.printer(), renaming);
}
