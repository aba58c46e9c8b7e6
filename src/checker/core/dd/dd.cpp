// The decision-diagram wrapper's life cycle: the manager with its leaf
// values and callbacks, leaf-operation calls, the package entry points, and
// the level, statistics and list helpers.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "checker/core/dd/VarsHandler.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/dd/dd.h"
#include "bdd/bdxExport.h"
#include "bdd/util.h"
#include "checker/core/dd/dd_private.h"
#include "checker/core/dd/operators.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Assert.h"

namespace {

node_ptr as_node(BdxValue v) { return reinterpret_cast<node_ptr>(v); }

// The manager's callbacks get the wrapper as their context: it leads to the
// environment and holds the pending-report flag.

void dd_manager_print_node_fun(BdxManager*, std::FILE* stream, BdxValue leaf, void* ctx) {
  print_node(MarvoEnv_get_wff_printer(DDMgr_get_environment(DD_MGR(ctx))), stream, as_node(leaf));
}

char* dd_manager_sprint_node_fun(BdxManager*, BdxValue leaf, void* ctx) {
  return sprint_node(MarvoEnv_get_wff_printer(DDMgr_get_environment(DD_MGR(ctx))), as_node(leaf));
}

// The two error callbacks print the report and leave its end to the
// wrapper operation that called the package (dd_referenced): the package
// then fails, releasing the nodes it held, before the report unwinds. Only
// the first report of an operation is printed.
void dd_manager_type_error_fun(BdxManager*, std::FILE* stream, BdxValue leaf, void* ctx) {
  DDMgr_ptr dd = DD_MGR(ctx);
  if (dd->state->report_pending) return;
  ErrorMgr_start_parsing_err(dd_error_manager(dd));
  std::fprintf(stream, "\ntype error: value = ");
  print_node(MarvoEnv_get_wff_printer(DDMgr_get_environment(dd)), stream, as_node(leaf));
  std::fprintf(stream, "\nExpected a boolean expression\n");
  dd->state->report_pending = true;
}

void dd_manager_fatal_error_fun(BdxManager*, std::FILE* stream, const char* message, void* ctx) {
  DDMgr_ptr dd = DD_MGR(ctx);
  if (dd->state->report_pending) return;
  ErrorMgr_start_parsing_err(dd_error_manager(dd));
  std::fprintf(stream, "\nFatal error: %s\n", message);
  dd->state->report_pending = true;
}

int dd_leaf_is_failure(BdxManager*, BdxValue leaf, void*) { return node_is_failure(as_node(leaf)) ? 1 : 0; }

// The memo key of a leaf-operation call: distinct for every operation and,
// for those that read them, every value of the division option and of the
// parser line stamped on the failures they make. So the package never
// serves a result computed under another setting.
BdxValue dd_leaf_op_key(BdxManager*, void* c) {
  auto call = static_cast<DdLeafCall*>(c);
  int ansi = -1;
  int line = 0;
  MarvoEnv_ptr env = DDMgr_get_environment(call->dd);
  if (node_leaf_op_reads_settings(call->op)) {
    auto opts = MarvoEnv_get_opts_handler(env);
    ansi = opts == nullptr || opt_use_ansi_c_div_op(opts) ? 1 : 0;
    line = marvo_yylineno;
  }
  auto& keys = call->dd->state->leaf_keys;
  auto found = keys.try_emplace(std::make_tuple(call->op, ansi, line), keys.size() + 1);
  return found.first->second;
}

void dd_mgr_finalize(Object_ptr object, void*) {
  DDMgr_ptr self = DD_MGR(object);
  Bdx_Quit(self->dd);
  delete self->state;
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

}  // namespace

BdxValue dd_leaf_call(BdxValue f, BdxValue g, void* c) {
  auto call = static_cast<DdLeafCall*>(c);
  if (call->error) return 0;
  try {
    return reinterpret_cast<BdxValue>(call->op(as_node(f), as_node(g), DDMgr_get_environment(call->dd)));
  } catch (...) {
    // Kept and rethrown by dd_leaf_call_finish once the package is out.
    call->error = std::current_exception();
    return 0;
  }
}

void dd_leaf_call_finish(DdLeafCall* call, DiagramNode* result) {
  if (!call->error) return;
  if (result != nullptr) {
    Bdx_Ref(result);
    Bdx_RecursiveDeref(call->dd->dd, result);
  }
  std::rethrow_exception(call->error);
}

ErrorMgr_ptr dd_error_manager(DDMgr_ptr self) { return MarvoEnv_get_error_mgr(DDMgr_get_environment(self)); }

DiagramNode* dd_referenced(DDMgr_ptr self, DiagramNode* result, const char* message) {
  if (result == nullptr && Bdx_ReadErrorCode(self->dd) == BDX_INTERRUPTED) {
    // The package stopped at the interrupt flag, its nodes released: the
    // running command ends as at any other poll.
    Bdx_ClearErrorCode(self->dd);
    self->state->report_pending = false;
    error_mgr_throw_interrupt();
  }
  if (result == nullptr) {
    if (self->state->report_pending) {
      self->state->report_pending = false;
      ErrorMgr_finish_parsing_err(dd_error_manager(self));
    }
    // The package ran out of memory (its own limit or the system's): the
    // user hears that, as from any other allocation of a command, not the
    // name of the wrapper that asked.
    const int code = Bdx_ReadErrorCode(self->dd);
    if (code == BDX_MEMORY_OUT || code == BDX_MAX_MEM_EXCEEDED) {
      Bdx_ClearErrorCode(self->dd);
      ErrorMgr_error_command_out_of_memory(dd_error_manager(self));
    }
    ErrorMgr_rpterr(dd_error_manager(self), "%s", message);
  }
  Bdx_Ref(result);
  return result;
}

DDMgr_ptr DDMgr_create(MarvoEnv_ptr env) {
  auto self = static_cast<DDMgr_ptr>(MMalloc(sizeof(DDMgr_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  self->state = new DdState;
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  auto value = [](node_ptr n) { return reinterpret_cast<BdxValue>(n); };
  self->dd = Bdx_Init(0, 0, 256, 262144, 0, value(ExprMgr_number(exprs, 0)), value(ExprMgr_number(exprs, 1)),
                      value(ExprMgr_false(exprs)), value(ExprMgr_true(exprs)), dd_manager_print_node_fun,
                      dd_manager_sprint_node_fun, dd_manager_type_error_fun, dd_manager_fatal_error_fun, self,
                      dd_leaf_is_failure, dd_leaf_op_key);
  if (self->dd == nullptr) {
    delete self->state;
    env_object_deinit(ENV_OBJECT(self));
    MMfree(self);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", "init_dd_package: Unable to initialize the manager.");
  }
  // Long operations stop at Ctrl-C (the flag the interpreter's handler raises).
  Bdx_SetInterruptFlag(self->dd, &error_mgr_interrupt_flag);

  OBJECT(self)->finalize = dd_mgr_finalize;
  return self;
}

void DDMgr_destroy(DDMgr_ptr self) { Object_destroy(OBJECT(self), nullptr); }

BdxManager* DDMgr_get_dd_manager(DDMgr_ptr self) { return self->dd; }

MarvoEnv_ptr DDMgr_get_environment(DDMgr_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

void Dd_init(MarvoEnv_ptr env) {
  DDMgr_ptr dd = DDMgr_create(env);
  MarvoEnv_set_value(env, ENV_DD_MGR, dd);
  MarvoEnv_set_value(env, ENV_DD_VARS_HANDLER, VarsHandler_create(dd));
}

void Dd_quit(MarvoEnv_ptr env) {
  // The handler's blocks live in the manager's group tree: it goes first.
  VarsHandler_ptr handler = VARS_HANDLER(MarvoEnv_remove_value(env, ENV_DD_VARS_HANDLER));
  DDMgr_ptr dd = DD_MGR(MarvoEnv_remove_value(env, ENV_DD_MGR));
  if (handler != nullptr) VarsHandler_destroy(handler);
  if (dd != nullptr) DDMgr_destroy(dd);
}

void dd_autodyn_enable(DDMgr_ptr dd, int method) { Bdx_AutodynEnable(dd->dd, method); }
void dd_autodyn_disable(DDMgr_ptr dd) { Bdx_AutodynDisable(dd->dd); }
unsigned dd_get_next_reordering(DDMgr_ptr dd) { return Bdx_ReadNextReordering(dd->dd); }
void dd_set_next_reordering(DDMgr_ptr dd, unsigned count) { Bdx_SetNextReordering(dd->dd, count); }

namespace {

unsigned times_capped(unsigned count, unsigned factor) {
  return count > std::numeric_limits<unsigned>::max() / factor ? std::numeric_limits<unsigned>::max() : count * factor;
}

}  // namespace

DdReorderingDeferred::DdReorderingDeferred(DDMgr_ptr dd, unsigned factor)
    : dd_(dd), saved_(Bdx_ReadNextReordering(dd->dd)), reorderings_(Bdx_ReadReorderings(dd->dd)) {
  TELD_ASSERT(factor > 0);
  const unsigned later = times_capped(Bdx_ReadKeys(dd->dd), factor);
  if (later <= saved_) return;
  raised_ = true;
  Bdx_SetNextReordering(dd->dd, later);
}

DdReorderingDeferred::~DdReorderingDeferred() {
  if (!raised_ || Bdx_ReadReorderings(dd_->dd) != reorderings_) return;
  Bdx_SetNextReordering(dd_->dd, std::max(saved_, times_capped(Bdx_ReadKeys(dd_->dd), 2)));
}

int dd_get_size(DDMgr_ptr dd) { return Bdx_ReadSize(dd->dd); }

int dd_get_index_at_level(DDMgr_ptr dd, int level) {
  const int index = Bdx_ReadInvPerm(dd->dd, level);
  if (index < 0) ErrorMgr_rpterr(dd_error_manager(dd), "dd_get_index_at_level: level %d out of bound.", level);
  return index;
}

int dd_get_level_at_index(DDMgr_ptr dd, int index) { return Bdx_ReadPerm(dd->dd, index); }
int dd_get_reorderings(DDMgr_ptr dd) { return Bdx_ReadReorderings(dd->dd); }
std::uint64_t dd_get_order_changes(DDMgr_ptr dd) { return Bdx_ReadOrderChanges(dd->dd); }
int get_dd_nodes_allocated(DDMgr_ptr dd) { return static_cast<int>(Bdx_ReadKeys(dd->dd)); }
int dd_checkzeroref(DDMgr_ptr dd) { return Bdx_CheckZeroRef(dd->dd); }
int dd_printminterm(DDMgr_ptr dd, bdd_handle f, int) { return Bdx_PrintMinterm(dd->dd, f); }

int dd_print_stats(MarvoEnv_ptr, DDMgr_ptr dd, std::FILE* stream) {
  const int res = Bdx_PrintInfo(dd->dd, stream);
  std::fprintf(stream, "\nMore detailed information about the semantics ");
  std::fprintf(stream, "and values of these parameters\n");
  std::fprintf(stream, "can be found in the documentation of the BDD package.\n");
  return res;
}

int dd_dump_dot(DDMgr_ptr dd, int n, add_handle* f, const char* const* inames, const char* const* onames,
                std::FILE* file) {
  return Bdx_DumpDot(dd->dd, n, f, inames, onames, file);
}

int dd_dump_davinci(DDMgr_ptr dd, int n, add_handle* f, const char* const* inames, const char* const* onames,
                    std::FILE* file) {
  return Bdx_DumpDaVinci(dd->dd, n, f, inames, onames, file);
}

void walk_dd(DDMgr_ptr dd, DdWalkFn f, node_ptr list) {
  for (; list != Nil; list = cdr(list)) f(dd, reinterpret_cast<bdd_handle>(car(list)));
}

node_ptr map_dd(DDMgr_ptr dd, DdMapFn f, node_ptr list) {
  if (list == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(DDMgr_get_environment(dd));
  node_ptr head = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(f(dd, reinterpret_cast<bdd_handle>(car(list)))), Nil);
  node_ptr tail = head;
  for (list = cdr(list); list != Nil; list = cdr(list)) {
    node_ptr cell =
        NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(f(dd, reinterpret_cast<bdd_handle>(car(list)))), Nil);
    setcdr(tail, cell);
    tail = cell;
  }
  return head;
}
