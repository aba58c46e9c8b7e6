// Rewriters: the hierarchy and layer they work on, the variable ranges
// rebuilt with them, and the declaration of typed monitors.
#include "extension/core/time/wff/rewrite/BaseRewriter.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/simp/range_red/RangeExtract.h"
#include "extension/core/simp/range_red/VarDomain.h"
#include "extension/core/time/wff/rewrite/BaseRewriter_private.h"
#include "kit/Owned.h"

namespace {

MarvoEnv_ptr base_rewriter_env_of(BaseRewriter_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// Each derived rewriter must put its own function in this slot. The error call does not come back,
// which is why no result follows it.
int base_rewriter_visit(BaseNodeWalker_ptr self, node_ptr, int) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(self))), "pure virtual method\n");
}

// Installed in the finalize slot and reached through BaseRewriter_destroy. MMfree pairs with the
// MMalloc in BaseRewriter_create, so the record must have come from there. The deinit has to run
// first because it still reads the record's fields.
void base_rewriter_finalize(Object_ptr object, void*) {
  BaseRewriter_ptr self = BASE_REWRITER(object);
  base_rewriter_deinit(self);
  MMfree(self);
}

// Resetting the pointer makes a second call harmless and lets the other functions read null as "no
// ranges yet".
void free_ranges(BaseRewriter_ptr self) {
  if (self->ranges != nullptr) Simp_RangeRed_free_var_ranges(self->ranges);
  self->ranges = nullptr;
}

// The ranges of the hierarchy's variables, from a scalar machine of it.
void rebuild_ranges(BaseRewriter_ptr self) {
  // The old table goes before the early return, so that taking the hierarchy away leaves no ranges
  // of the previous model behind.
  free_ranges(self);
  if (self->hierarchy == nullptr) return;
  // The machine is needed only while the ranges are extracted; its owner destroys it when this
  // function ends.
  teld::Owned<SexpFsm_destroy> fsm(SexpFsm_create(self->hierarchy, FlatHierarchy_get_vars(self->hierarchy)));
  self->ranges = Simp_RangeRed_extract_var_ranges(base_rewriter_env_of(self), fsm.get(), 1);
}

bool is_boolean_constant(node_ptr v) { return v != Nil && (node_get_type(v) == TRUE || node_get_type(v) == FALSE); }

}  // namespace

// The walker's init comes first because the lines after it replace the finalize and visit slots of
// the object it sets up. The record is raw memory from MMalloc, so every field must be given a
// value here: free_ranges would otherwise release a garbage pointer.
void base_rewriter_init(BaseRewriter_ptr self, MarvoEnv_ptr env, const char* name) {
  base_node_walker_init(BASE_NODE_WALKER(self), env, name);
  OBJECT(self)->finalize = base_rewriter_finalize;
  BASE_NODE_WALKER(self)->visit = base_rewriter_visit;
  self->hierarchy = nullptr;
  self->layer = nullptr;
  self->ranges = nullptr;
}

void base_rewriter_deinit(BaseRewriter_ptr self) {
  free_ranges(self);
  base_node_walker_deinit(BASE_NODE_WALKER(self));
}

BaseRewriter_ptr BaseRewriter_create(MarvoEnv_ptr env, const char* name) {
  BaseRewriter_ptr self = static_cast<BaseRewriter_ptr>(MMalloc(sizeof(BaseRewriter_TAG)));
  base_rewriter_init(self, env, name);
  return self;
}

void BaseRewriter_destroy(BaseRewriter_ptr self) { Object_destroy(OBJECT(self), nullptr); }

FlatHierarchy_ptr base_rewriter_get_flat_hierarchy(BaseRewriter_ptr self) { return self->hierarchy; }

SymbTable_ptr base_rewriter_get_symb_table(BaseRewriter_ptr self) {
  return self->hierarchy != nullptr ? FlatHierarchy_get_symb_table(self->hierarchy) : nullptr;
}

SymbLayer_ptr base_rewriter_get_symb_layer(BaseRewriter_ptr self) { return self->layer; }

FlatHierarchy_ptr base_rewriter_set_flat_hierarchy(BaseRewriter_ptr self, FlatHierarchy_ptr hierarchy) {
  FlatHierarchy_ptr previous = self->hierarchy;
  if (previous != hierarchy) {
    self->hierarchy = hierarchy;
    // Runs after the new hierarchy is stored, since the rebuild reads the field and not the
    // argument. Setting the same hierarchy again skips this and keeps the table as it is.
    rebuild_ranges(self);
  }
  return previous;
}

SymbLayer_ptr base_rewriter_set_symb_layer(BaseRewriter_ptr self, SymbLayer_ptr layer) {
  SymbLayer_ptr previous = self->layer;
  if (previous != layer) {
    self->layer = layer;
    rebuild_ranges(self);
  }
  return previous;
}

bool base_rewriter_declare_state_var_monitor_for_expr(BaseRewriter_ptr self, node_ptr var, node_ptr expr) {
  MarvoEnv_ptr env = base_rewriter_env_of(self);
  SymbTable_ptr st = base_rewriter_get_symb_table(self);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  if (st == nullptr || self->layer == nullptr) {
    ErrorMgr_internal_error(errmgr, "monitor declared without a hierarchy or a layer\n");
  }
  // Ranges and type are both computed on the flattened form with DEFINEs expanded; expr itself is
  // kept for the error report.
  node_ptr flat =
      Compile_FlattenSexpExpandDefine(st, MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), expr), Nil);
  // Without ranges of its own (no hierarchy yet) the rewriter computes over
  // an empty table: the declared types alone.
  if (self->ranges == nullptr) self->ranges = new_assoc();
  teld::Owned<VarDomain_destroy> domain(Simp_range_compute_range(env, st, self->ranges, flat));
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), flat, Nil);
  // Owns a type made from the domain until the function returns. The pointer named type only
  // borrows, either from here or from the type checker.
  teld::Owned<SymbType_destroy> made(nullptr);
  // Reals and booleans keep the checker's type. Other expressions are typed by the values they can
  // take: with x in 0..3, x + 1 has the domain 1..4 and the monitor gets a type of those values,
  // where a plain integer type would be refused below as infinite.
  if (!SymbType_is_real(type) && !SymbType_is_boolean(type)) {
    if (!VarDomain_is_undef(domain.get())) {
      made.reset(VarDomain_get_symb_type(domain.get()));
      type = made.get();
    } else if (SymbType_is_enum(type) && SymbType_get_enum_type_values(type) == Nil) {
      type = SymbTablePkg_error_type(env);
    }
    // A domain holding a truth value is no domain of a number or a
    // symbol: the type of such a mixture cannot be written.
    VDIter it;
    for (VarDomain_first(domain.get(), &it); !SymbType_is_error(type) && VDIter_is_valid_interval(&it);
         VDIter_next_interval(&it)) {
      RRInterval_ptr interval = nullptr;
      node_ptr literal = Nil;
      VDIter_interval(&it, &interval, &literal);
      if (interval == nullptr && is_boolean_constant(literal)) type = SymbTablePkg_error_type(env);
    }
  }
  // This test precedes the one for an existing symbol, so a type that fails is fatal even when var
  // is declared already. Infinite types pass only in a model that has infinite-precision variables
  // itself.
  if (SymbType_is_error(type) ||
      (SymbType_is_infinite_precision(type) && !SymbTable_contains_infinite_precision_variables(st))) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                           "ERROR: failed to compute monitor type for: `%N`\ncannot declare infinite state variable "
                           "in finite state system.\n",
                           expr);
    ErrorMgr_marvo_exit(errmgr, 1);
  }
  // Nothing has been changed in the layer, the hierarchy or the range table at this point; the
  // computed domain is freed by its owner.
  if (SymbTable_is_symbol_declared(st, var)) return false;
  // The layer receives a copy because the type at hand is either freed with this call or belongs
  // to the type checker.
  SymbLayer_declare_state_var(self->layer, var, SymbType_copy(type));
  FlatHierarchy_add_var(self->hierarchy, var);
  // The table takes over the domain, hence the release. Later monitors whose expressions mention
  // var then compute their ranges from it.
  Simp_range_set_var_range(self->ranges, var, domain.release());
  return true;
}
