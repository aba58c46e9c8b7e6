// Start-up and shutdown of the node package.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/node/node_env.h"
#include "checker/core/parser/psl/PrinterPsl.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/utils_io.h"

// Sets up the node package in an environment and takes it down again. Start-up stores the node
// manager, then builds three master printers and a normaliser, each filled with its walkers and
// kept under its own key. The steps are chained, so the first failed registration stops the rest,
// undoes the start-up and exits with status 1. Shutdown removes each value from the environment
// before destroying it, the node manager last.
void node_init(MarvoEnv_ptr env) { MarvoEnv_set_value(env, ENV_NODE_MGR, NodeMgr_create(env)); }

void node_quit(MarvoEnv_ptr env) {
  NodeMgr_ptr mgr = (NodeMgr_ptr)MarvoEnv_remove_value(env, ENV_NODE_MGR);
  if (mgr != nullptr) NodeMgr_destroy(mgr);
}

namespace {

// Creates a master under key unless the key holds a value already; the
// registration runs inside a protected region and returns false when a
// report ended it.
template <typename Create, typename Register>
bool install(MarvoEnv_ptr env, ErrorMgr_ptr errmgr, const char* key, Create create, Register register_walkers) {
  // A master that is already there counts as success and gets no further walkers.
  if (MarvoEnv_has_value(env, key)) return true;
  auto* master = create(env);
  // Stored before its walkers are registered, so that node_pkg_quit can find and destroy it when
  // registration fails.
  MarvoEnv_set_value(env, key, master);
  return ErrorMgr_protect(errmgr, [&] { register_walkers(master); });
}

}  // namespace

void node_pkg_init(MarvoEnv_ptr env) {
  node_init(env);

  // Messages print nodes ("%N") through the printers of this package.
  UtilsIO_set_node_sprinter(sprint_node);

  // Still used after node_pkg_quit on the failure path, which works because that function removes
  // just this package's values.
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  auto printer = [](MarvoEnv_ptr e) { return MasterPrinter_create(e); };
  auto reg = [](MasterPrinter_ptr m, NodeWalker_ptr w) { MasterNodeWalker_register_walker(MASTER_NODE_WALKER(m), w); };

  // The hybrid temporal logic's kinds get a least printer, so that messages
  // can print every parse tree.
  auto least_printers = [&](MasterPrinter_ptr m) {
    // Shared by the two wff printers; the s-expression printer does not get this walker.
    reg(m, NODE_WALKER(PrinterHreltlLeast_create(env, "HRELTL Least Printer")));
  };

  bool ok = install(env, errmgr, ENV_WFF_PRINTER, printer, [&](MasterPrinter_ptr m) {
    reg(m, NODE_WALKER(PrinterWffCore_create(env, "Core Wff Printer")));
    reg(m, NODE_WALKER(PrinterPsl_create(env, "PSL Printer")));
    least_printers(m);
  });
  // Once ok is false, the && skips install, so no later master is created.
  ok = ok && install(env, errmgr, ENV_IWFF_PRINTER, printer, [&](MasterPrinter_ptr m) {
         reg(m, NODE_WALKER(PrinterIWffCore_create(env, "Core IWff Printer")));
         reg(m, NODE_WALKER(PrinterPsl_create(env, "PSL Printer")));
         least_printers(m);
       });
  ok = ok && install(env, errmgr, ENV_SEXP_PRINTER, printer, [&](MasterPrinter_ptr m) {
         reg(m, NODE_WALKER(PrinterSexpCore_create(env, "Core Sexp Printer")));
       });
  // Has its own create function, so install passes the registration a MasterNormalizer_ptr rather
  // than a printer.
  ok = ok && install(
                 env, errmgr, ENV_NORMALIZER, [](MarvoEnv_ptr e) { return MasterNormalizer_create(e); },
                 [&](MasterNormalizer_ptr m) {
                   MasterNodeWalker_register_walker(MASTER_NODE_WALKER(m),
                                                    NODE_WALKER(NormalizerCore_create(env, "Core Normalizer")));
                   MasterNodeWalker_register_walker(MASTER_NODE_WALKER(m),
                                                    NODE_WALKER(NormalizerPsl_create(env, "Psl Normalizer")));
                 });
  if (!ok) {
    node_pkg_quit(env);
    ErrorMgr_marvo_exit(errmgr, 1);
  }
}

// Also serves a start-up that stopped halfway: a key without a master yields null and is passed
// over.
void node_pkg_quit(MarvoEnv_ptr env) {
  for (const char* key : {ENV_WFF_PRINTER, ENV_IWFF_PRINTER, ENV_SEXP_PRINTER}) {
    MasterPrinter_ptr p = MASTER_PRINTER(MarvoEnv_remove_value(env, key));
    if (p != nullptr) MasterPrinter_destroy(p);
  }
  MasterNormalizer_ptr n = MASTER_NORMALIZER(MarvoEnv_remove_value(env, ENV_NORMALIZER));
  if (n != nullptr) MasterNormalizer_destroy(n);
  // Comes last because nodes live until their manager is destroyed, and the masters should be gone
  // before the nodes they work on.
  node_quit(env);
}
