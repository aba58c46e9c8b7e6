// The core packages of an environment, started in the order they depend on
// each other and stopped in reverse: for test fixtures and benchmarks that
// need a part of what CInit_init brings up.
#ifndef TELD_TESTS_CHECKER_CORE_CORE_PACKAGES_H
#define TELD_TESTS_CHECKER_CORE_CORE_PACKAGES_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"

// Streams, logger, strings, options, errors and nodes always; sets, word
// numbers and expressions, the symbol-table package and the decision-diagram
// wrapper as asked.
struct CorePackages {
  struct Parts {
    bool exprs = true;
    bool symb_table = false;
    bool dd = false;
  };

  CorePackages(MarvoEnv_ptr e, Parts p) : env(e), parts(p) {
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    node_pkg_init(env);
    if (parts.exprs) {
      set_pkg_init(env);
      WordNumber_init(env);
      ExprMgr_pkg_init(env);
    }
    if (parts.symb_table) SymbTablePkg_init(env);
    if (parts.dd) Dd_init(env);
  }

  ~CorePackages() {
    if (parts.dd) Dd_quit(env);
    if (parts.symb_table) SymbTablePkg_quit(env);
    if (parts.exprs) {
      ExprMgr_pkg_quit(env);
      WordNumber_quit(env);
      set_pkg_quit(env);
    }
    node_pkg_quit(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
  }

  CorePackages(const CorePackages&) = delete;
  CorePackages& operator=(const CorePackages&) = delete;

  MarvoEnv_ptr env;
  Parts parts;
};

#endif
