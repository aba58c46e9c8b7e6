// The formula-translation master, its rewriting walkers' base and the map
// they compute.
#include "tool/core/translate/MasterTransWff.h"

#include <cstdio>
#include <unordered_map>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeWalker_private.h"
#include "checker/core/opt/opt.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "tool/core/utils/TeldNames.h"

// ---- TransWffMap ---------------------------------------------------------------------

struct TransWffMap_TAG {
  // Declarations made by the walker, each a VAR, FROZENVAR or IVAR node whose car is a (name,
  // type) pair; mtw_add_symbol rejects other kinds.
  Set_t new_symbols;
  // Replacement for the node the walker was asked about. It starts as Nil and the master takes it
  // as it stands, so a walker that returns a map has to set it.
  node_ptr rewriting;
  // Conditions that have to hold at all times: a TRANS expression in hierarchy mode, otherwise a
  // premise put in front of the whole formula.
  Set_t global_constraints;
  // Condition tied to the place of the rewritten node, conjoined to the nearest boolean expression
  // around it; Nil means there is none.
  node_ptr local_constraint;
};

TransWffMap_ptr TransWffMap_create() {
  auto* self = new TransWffMap_TAG{Set_MakeEmpty(), Nil, Set_MakeEmpty(), Nil};
  return self;
}
void TransWffMap_destroy(TransWffMap_ptr self) {
  if (self == nullptr) return;
  // Only the two sets and the struct are released. The nodes they refer to stay, so the master can
  // go on using the rewriting after it destroys the map.
  Set_ReleaseSet(self->new_symbols);
  Set_ReleaseSet(self->global_constraints);
  delete self;
}
node_ptr TransWffMap_get_rewriting(TransWffMap_ptr self) { return self->rewriting; }
void TransWffMap_set_rewriting(TransWffMap_ptr self, node_ptr rewriting) { self->rewriting = rewriting; }
node_ptr TransWffMap_get_local_constraint(TransWffMap_ptr self) { return self->local_constraint; }
void TransWffMap_set_local_constraint(TransWffMap_ptr self, node_ptr c) { self->local_constraint = c; }
Set_t TransWffMap_get_global_constraints(TransWffMap_ptr self) { return self->global_constraints; }
Set_t TransWffMap_get_new_symbols(TransWffMap_ptr self) { return self->new_symbols; }
void TransWffMap_add_global_constraint(TransWffMap_ptr self, node_ptr c) {
  // Set_AddMember returns the set to use from then on, so its result has to be stored back; the
  // same holds for each other set in this file.
  self->global_constraints = Set_AddMember(self->global_constraints, c);
}
void TransWffMap_add_new_symbol(TransWffMap_ptr self, node_ptr decl) {
  self->new_symbols = Set_AddMember(self->new_symbols, decl);
}

// ---- TransWffBase --------------------------------------------------------------------

struct TransWffBase_TAG {
  // Has to stay the first member: the cast macros treat one pointer as the object, the node walker
  // and this type.
  NodeWalker_TAG parent;
  TransWffBase_compute_map_fn compute_map;
  TransWffBase_print_fn print;
};

namespace {

// Reports a walker whose callback was never set. Both dispatchers call through the null pointer
// right after it, so they rely on the internal error not returning.
void trans_wff_virtual(TransWffBase_ptr self) {
  std::printf("Virtual method non implemented");
  std::fflush(stdout);
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(self))),
                          "Virtual method non implemented");
}

void trans_wff_base_finalize(Object_ptr object, void*) {
  auto self = TRANS_WFF_BASE(object);
  node_walker_deinit(NODE_WALKER(self));
  MMfree(self);
}

}  // namespace

// Builds a walker for the num node kinds starting at low. The two callbacks start as null and have
// to be set before the walker is used. Once registered with a master it belongs to that master,
// which destroys it in its own finalizer.
TransWffBase_ptr TransWffBase_create(MarvoEnv_ptr env, const char* name, int low, size_t num) {
  auto self = static_cast<TransWffBase_ptr>(MMalloc(sizeof(TransWffBase_TAG)));
  node_walker_init(NODE_WALKER(self), env, name, low, num, false);
  self->compute_map = nullptr;
  self->print = nullptr;
  // Set after node_walker_init so that this finalizer, which also frees the struct, is the one
  // Object_destroy runs.
  OBJECT(self)->finalize = trans_wff_base_finalize;
  return self;
}
void TransWffBase_set_compute_map(TransWffBase_ptr self, TransWffBase_compute_map_fn fn) { self->compute_map = fn; }
void TransWffBase_set_print(TransWffBase_ptr self, TransWffBase_print_fn fn) { self->print = fn; }
TransWffMap_ptr TransWffBase_compute_trans_wff_map(TransWffBase_ptr self, node_ptr node) {
  if (self->compute_map == nullptr) trans_wff_virtual(self);
  return self->compute_map(self, node);
}
void TransWffBase_print(TransWffBase_ptr self) {
  if (self->print == nullptr) trans_wff_virtual(self);
  self->print(self);
}
void TransWffBase_destroy(TransWffBase_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// ---- MasterTransWff ------------------------------------------------------------------

struct MasterTransWff_TAG {
  MasterNodeWalker_TAG parent;
  HrcNode_ptr hrc;
  // Results by normalised, define-expanded node, kept across calls of translate. It is held by
  // pointer because the struct comes from MMalloc, which runs no constructors.
  std::unordered_map<node_ptr, node_ptr>* cache;
  // Constraints collected from walkers that no boolean node has taken up yet; emptied as soon as
  // one does.
  Set_t local_constraints;
  Set_t global_constraints;
  // Declarations already added to the model, kept for the master's whole life so that none is
  // added twice.
  Set_t new_symbols;
  bool hierarchy_mode;
  SymbTable_ptr st;
};

namespace {

void master_trans_wff_finalize(Object_ptr object, void*) {
  auto self = MASTER_TRANS_WFF(object);
  // The master owns its rewriting walkers.
  while (!self->parent.walkers->empty()) {
    NodeWalker_ptr w = self->parent.walkers->back();
    // Unregistering comes before destroying, so the list never holds a freed walker; it also
    // shrinks the list, which is what ends the loop.
    master_node_walker_remove(MASTER_NODE_WALKER(self), w);
    TransWffBase_destroy(TRANS_WFF_BASE(w));
  }
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
  delete self->cache;
  Set_ReleaseSet(self->local_constraints);
  Set_ReleaseSet(self->global_constraints);
  Set_ReleaseSet(self->new_symbols);
  MMfree(self);
}

MarvoEnv_ptr mtw_env(MasterTransWff_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }

// Null unless the verbosity is at least 3 and the environment holds a logger, so callers have to
// test the result before they log or change the indentation.
Logger_ptr mtw_logger(MasterTransWff_ptr self) {
  MarvoEnv_ptr env = mtw_env(self);
  if (!opt_verbose_level_ge(OptsHandler_get_instance(env), 3) || !MarvoEnv_has_value(env, TELD_LOGGER_KEY)) {
    return nullptr;
  }
  return TeldEnv_get_logger(env);
}

template <typename... Args>
void mtw_log(MasterTransWff_ptr self, const char* where, const char* fmt, Args... args) {
  Logger_ptr logger = mtw_logger(self);
  if (logger == nullptr) return;
  Logger_log(logger, "%s: ", where);
  Logger_nlog(logger, MarvoEnv_get_wff_printer(mtw_env(self)), fmt, args...);
}

// Folds the set into one conjunction starting from TRUE, so an empty set gives TRUE.
node_ptr mtw_conjoin(MasterTransWff_ptr self, Set_t set) {
  node_ptr result = ExprMgr_true(MarvoEnv_get_expr_mgr(mtw_env(self)));
  Set_Iterator_t it;
  SET_FOREACH(set, it)
  result = ExprMgr_and(MarvoEnv_get_expr_mgr(mtw_env(self)), result, static_cast<node_ptr>(Set_GetMember(set, it)));
  return result;
}

// Adds one walker declaration to the model. In hierarchy mode the (name, type) pair goes to the
// hrc node as it is; otherwise the type is instantiated and the variable declared in the layer
// "model", which has to exist in the symbol table by then.
void mtw_add_symbol(MasterTransWff_ptr self, node_ptr decl) {
  int kind = node_get_type(decl);
  int mode = kind == VAR ? 0 : kind == FROZENVAR ? 1 : kind == IVAR ? 2 : -1;
  if (mode < 0) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(mtw_env(self)), "unexpected declaration kind %d", kind);
  }
  node_ptr pair = car(decl);
  if (self->hierarchy_mode) {
    if (mode == 0) HrcNode_add_state_variable(self->hrc, pair);
    if (mode == 1) HrcNode_add_frozen_variable(self->hrc, pair);
    if (mode == 2) HrcNode_add_input_variable(self->hrc, pair);
  } else {
    SymbLayer_ptr layer = SymbTable_get_layer(self->st, "model");
    SymbType_ptr type = Compile_InstantiateType(self->st, layer, car(pair), cdr(pair), Nil);
    Compile_DeclareVariable(self->st, layer, car(pair), type, Nil, mode);
  }
}

// Whether n is well formed and of boolean type. Well-formedness is tested first, so an ill-formed
// node counts as not boolean, as does one without a type.
bool mtw_is_boolean(MasterTransWff_ptr self, node_ptr n) {
  TypeChecker_ptr checker = SymbTable_get_type_checker(self->st);
  if (!TypeChecker_is_expression_wellformed(checker, n, Nil)) return false;
  SymbType_ptr type = TypeChecker_get_expression_type(checker, n, Nil);
  return type != nullptr && SymbType_is_boolean(type);
}

node_ptr mtw_translate_node(MasterTransWff_ptr self, node_ptr n);

// Translates the body of a define and stores it under the same name. The symbol itself is returned
// in every case, so the expressions that use it stay as they are and see the change through the
// define.
node_ptr mtw_translate_define(MasterTransWff_ptr self, node_ptr sym) {
  node_ptr body = SymbTable_get_define_flatten_body(self->st, sym);
  Logger_ptr logger = mtw_logger(self);
  if (logger != nullptr) Logger_inc_indent_size(logger);
  node_ptr translated = mtw_translate_node(self, body);
  if (logger != nullptr) Logger_dec_indent_size(logger);
  // Translation returns the very same pointer when nothing changed, so comparing pointers is
  // enough to leave the define alone.
  if (translated == body) return sym;
  if (self->hierarchy_mode) {
    for (Oiter it = HrcNode_get_defines_iter(self->hrc); !Oiter_is_end(it); it = Oiter_next(it)) {
      auto def = static_cast<node_ptr>(Oiter_element(it));
      if (car(def) == sym) {
        // The whole (name, body) pair is replaced in the list; the break follows because the
        // search is for this one name.
        Oiter_set_element(it, NodeMgr_cons(MarvoEnv_get_node_mgr(mtw_env(self)), sym, translated));
        mtw_log(self, "master_trans_wff_translate", "Updated body of define %N\n", sym);
        break;
      }
    }
  } else {
    // Layer and context are read before the symbol is removed, since both are looked up through
    // it. It is then declared again in that same layer and context.
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(self->st, sym);
    node_ptr context = SymbTable_get_define_context(self->st, sym);
    SymbLayer_remove_symbol(layer, sym);
    SymbLayer_declare_define(layer, sym, context, translated);
  }
  return sym;
}

// Rewrites n bottom-up: operands first, then the node itself through a walker, then any pending
// local constraints. Leaves and symbols return early and never reach a walker; a define is handled
// through its body. The result is n itself when nothing changed.
node_ptr mtw_translate_node(MasterTransWff_ptr self, node_ptr n) {
  MarvoEnv_ptr env = mtw_env(self);
  if (n == Nil) return n;
  if (node_get_type(n) == COLON) {
    Logger_ptr logger = mtw_logger(self);
    if (logger != nullptr) {
      Logger_log(logger, "%s: ", "master_trans_wff_translate");
      Logger_log(logger, "Traversing %s\n", "unprintable colon expression");
    }
  } else {
    mtw_log(self, "master_trans_wff_translate", "Traversing %N\n", n);
  }
  if (node_is_leaf(n)) return n;
  if (Node_is_symbol(n)) {
    if (SymbTable_is_symbol_define(self->st, n)) return mtw_translate_define(self, n);
    return n;
  }

  // Expanding defines and normalising lets different spellings share a cache entry: with d defined
  // as a & b, the nodes d | c and (a & b) | c get the same key. The key only serves the lookup;
  // the translation works on n, which keeps its define names.
  node_ptr key =
      MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), Compile_FlattenSexpExpandDefine(self->st, n, Nil));
  if (key == Nil) key = n;
  if (key != n && node_get_type(key) != COLON) {
    mtw_log(self, "master_trans_wff_translate", "Considering flattened %N\n", key);
  }
  node_ptr result;
  auto hit = self->cache->find(key);
  if (hit != self->cache->end()) {
    Logger_ptr logger = mtw_logger(self);
    if (logger != nullptr) {
      Logger_log(logger, "%s: ", "master_trans_wff_translate");
      Logger_log(logger, "%s\n", "Reusing cached value");
    }
    result = hit->second;
  } else {
    // Operands go first, so the walker sees a node whose parts are already rewritten. Rebuilding
    // only when one of them changed keeps the identity of untouched nodes, on which the pointer
    // comparisons here and in mtw_translate_define depend.
    node_ptr left = mtw_translate_node(self, car(n));
    node_ptr right = mtw_translate_node(self, cdr(n));
    result = (left != car(n) || right != cdr(n))
                 ? NodeMgr_find_node(MarvoEnv_get_node_mgr(mtw_env(self)), node_get_type(n), left, right)
                 : n;
    // Only the first walker that handles the kind is asked.
    for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(self))) {
      if (!NodeWalker_can_handle(w, result)) continue;
      // A null map means that the walker leaves the node as it is; the search still ends there,
      // and no later walker is tried.
      TransWffMap_ptr map = TransWffBase_compute_trans_wff_map(TRANS_WFF_BASE(w), result);
      if (map != nullptr) {
        mtw_log(self, "master_trans_wff_translate", "Processing %N\n", result);
        result = TransWffMap_get_rewriting(map);
        if (TransWffMap_get_local_constraint(map) != Nil) {
          self->local_constraints = Set_AddMember(self->local_constraints, TransWffMap_get_local_constraint(map));
        }
        Set_Iterator_t it;
        Set_t symbols = TransWffMap_get_new_symbols(map);
        SET_FOREACH(symbols, it) {
          auto decl = static_cast<node_ptr>(Set_GetMember(symbols, it));
          // Walkers may return the same declaration for several nodes; only the first one reaches
          // the model.
          if (Set_IsMember(self->new_symbols, decl)) continue;
          mtw_add_symbol(self, decl);
          self->new_symbols = Set_AddMember(self->new_symbols, decl);
          mtw_log(self, "master_trans_wff_translate", "added symbol %N\n", decl);
        }
        Set_t globals = TransWffMap_get_global_constraints(map);
        SET_FOREACH(globals, it) {
          auto c = static_cast<node_ptr>(Set_GetMember(globals, it));
          if (self->hierarchy_mode) {
            // The constraint becomes part of the model's transition relation, so the formula needs
            // no premise for it. Without a hierarchy it is wrapped in a globally operator and kept
            // until MasterTransWff_translate builds the premise.
            HrcNode_add_trans_expr(self->hrc, c);
            mtw_log(self, "master_trans_wff_add_global_constraint", "added trans %N\n", c);
          } else {
            self->global_constraints =
                Set_AddMember(self->global_constraints, Wff_make_globally(MarvoEnv_get_node_mgr(mtw_env(self)), c));
          }
        }
        TransWffMap_destroy(map);
      }
      break;
    }
  }
  // Pending constraints wait for the nearest node that can carry them.
  if (!Set_IsEmpty(self->local_constraints) && mtw_is_boolean(self, n)) {
    result = ExprMgr_and(MarvoEnv_get_expr_mgr(mtw_env(self)), result, mtw_conjoin(self, self->local_constraints));
    Set_ReleaseSet(self->local_constraints);
    self->local_constraints = Set_MakeEmpty();
  }
  (*self->cache)[key] = result;
  if (result != n) mtw_log(self, "master_trans_wff_translate", "rewritten as %N\n", result);
  return result;
}

}  // namespace

// In hierarchy mode with an hrc node, that node's own symbol table is used and st is ignored. The
// hrc node and the table are borrowed: the finalizer releases neither.
MasterTransWff_ptr MasterTransWff_create(MarvoEnv_ptr env, HrcNode_ptr hrc, SymbTable_ptr st, bool hierarchy_mode) {
  auto self = static_cast<MasterTransWff_ptr>(MMalloc(sizeof(MasterTransWff_TAG)));
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  OBJECT(self)->finalize = master_trans_wff_finalize;
  OBJECT(self)->copy = node_walker_copy;
  self->hrc = hrc;
  self->cache = new std::unordered_map<node_ptr, node_ptr>();
  self->local_constraints = Set_MakeEmpty();
  self->global_constraints = Set_MakeEmpty();
  self->new_symbols = Set_MakeEmpty();
  self->hierarchy_mode = hierarchy_mode;
  self->st = hierarchy_mode && hrc != nullptr ? HrcNode_get_symbol_table(hrc) : st;
  return self;
}

void MasterTransWff_destroy(MasterTransWff_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Walkers are tried in the order of the master's list, and only the first that handles a node is
// used, so the order matters when the kinds of two walkers overlap.
bool MasterTransWff_register_walker(MasterTransWff_ptr self, TransWffBase_ptr walker) {
  return MasterNodeWalker_register_walker(MASTER_NODE_WALKER(self), NODE_WALKER(walker));
}

// Translates the formula and, without a hierarchy, makes it depend on the global constraints: with
// c1 and c2 collected and r as the rewritten formula, the result is (G c1 & G c2) -> r. In
// hierarchy mode r is returned alone, as the constraints are already in the hrc node.
node_ptr MasterTransWff_translate(MasterTransWff_ptr self, node_ptr formula) {
  node_ptr result = mtw_translate_node(self, formula);
  if (!self->hierarchy_mode) {
    node_ptr premise = ExprMgr_true(MarvoEnv_get_expr_mgr(mtw_env(self)));
    Set_Iterator_t it;
    SET_FOREACH(self->global_constraints, it) {
      auto c = static_cast<node_ptr>(Set_GetMember(self->global_constraints, it));
      mtw_log(self, "MasterTransWff_translate", "added global constraint %N\n", c);
      premise = ExprMgr_and(MarvoEnv_get_expr_mgr(mtw_env(self)), premise, c);
    }
    result = ExprMgr_implies(MarvoEnv_get_expr_mgr(mtw_env(self)), premise, result);
    Set_ReleaseSet(self->global_constraints);
    self->global_constraints = Set_MakeEmpty();
  }
  if (result != formula) mtw_log(self, "MasterTransWff_translate", "rewritten as %N\n", result);
  return result;
}

HrcNode_ptr MasterTransWff_get_hrc(MasterTransWff_ptr self) { return self->hrc; }
SymbTable_ptr MasterTransWff_get_symb_table(MasterTransWff_ptr self) { return self->st; }
// The set still belongs to the master, which releases it when destroyed; a later translation may
// add to it, so it should be fetched again after each one.
Set_t MasterTransWff_get_new_symbols(MasterTransWff_ptr self) { return self->new_symbols; }
